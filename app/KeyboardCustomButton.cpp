// Custom-button runs of the controller: the start and stop protocol, the runner thread CUSTOM_BUTTON
// with its pauses and toggle rule, HTTP commands over libcurl, and the preset-recall URLs of
// "supprehttp" buttons. One run at a time; a start while a run is active stops it and starts again.
#include "app/Keyboard.h"

#include <cstring>
#include <curl/curl.h>

#include "app/CustomCommand.h"
#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Utils.h"
#include "input/InputEvent.h"
#include "input/KeyCode.h"
#include "status/SysStatus.h"
#include "store/CustomButtonXml.h"
#include "store/Database.h"

namespace {

#define CUSTOM_STATE_RUNNING 2
#define CUSTOM_PAUSE_STEP_MS 100
#define CURL_REPLY_KEEP 200

void *customButtonThread(void *arg)
{
    if (arg != nullptr) {
        static_cast<Keyboard *>(arg)->doCustomButtonThreadBody();
    }
    return nullptr;
}

// Where the first bytes of a reply land; nothing reads them.
struct CurlReply {
    char data[CURL_REPLY_KEEP];
};

long long monotonicMs()
{
    struct timeval tv;
    getMonotonicTime(&tv);
    return static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// In toggle mode a command tagged "off" is skipped while the toggle is 1, one tagged "on" while it is 0.
bool skippedByToggle(bool toggleMode, int toggle, const CustomCommand *c)
{
    if (!toggleMode) {
        return false;
    }
    if (strcmp(c->toggleValue, "off") == 0) {
        return toggle == 1;
    }
    if (strcmp(c->toggleValue, "on") == 0) {
        return toggle == 0;
    }
    return false;
}

// The whole reply is taken (and all but its first bytes dropped): refusing a long chunk made libcurl
// fail a transfer the device had already carried out.
size_t curlWriteCallback(void *data, size_t size, size_t count, void *user)
{
    size_t len = size * count;
    if (user != nullptr && data != nullptr) {
        CurlReply *reply = static_cast<CurlReply *>(user);
        memcpy(reply->data, data, len < sizeof(reply->data) ? len : sizeof(reply->data));
    }
    return len;
}

} // namespace

int Keyboard::startCustomButton(int key, int number)
{
    LOG_INFO("custom button %d for key %d", number, key);
    MutexLockGuard control(&mCustomControlMutex);
    if (stopCustomButton(key) == 1) {
        return 1;
    }
    int rc;
    {
        MutexLockGuard guard(&mCustomMutex);
        rc = handleCustomStart(key, number);
    }
    if (rc != 0) {
        clearCustomRunning();
        return -1;
    }
    return 0;
}

int Keyboard::onJoystickButtonShortPress(const InputEvent *event)
{
    // The joystick button's short press runs button 5.
    return startCustomButton(event != nullptr ? event->keyCode : 0, 5);
}

int Keyboard::stopCustomButton(int key)
{
    MutexLockGuard control(&mCustomControlMutex);
    if (mCustomRunning == 0) {
        joinCustomThread(); // a runner that ended by itself
        return 0;
    }
    clearCustomRunning();
    joinCustomThread();
    refreshUi(REFRESH_CUSTOM_BUTTON_STATE, nullptr, 0);
    return (mStatus == nullptr || key != mStatus->customKey) ? 1 : 0;
}

void Keyboard::stopCustomButtonQuietly()
{
    MutexLockGuard control(&mCustomControlMutex);
    clearCustomRunning();
    joinCustomThread();
}

void Keyboard::clearCustomRunning()
{
    MutexLockGuard guard(&mCustomMutex);
    mCustomRunning = 0;
}

void Keyboard::joinCustomThread()
{
    MutexLockGuard control(&mCustomControlMutex);
    if (mCustomJoinable) {
        pthread_join(mCustomThread, nullptr);
        mCustomJoinable = false;
    }
}

int Keyboard::handleCustomStart(int key, int number)
{
    if (mCustomRunning == 1) {
        return 0;
    }
    // A runner that is not joinable any more has passed its last use of mCustomMutex: joining it
    // here cannot wait on the lock this start holds.
    joinCustomThread();
    memset(&mCustomButton, 0, sizeof(mCustomButton));
    if (number <= 1) {
        if (key != KEYCODE_JOY_BUTTON) {
            return -1;
        }
        number = 1;
    }
    if (number > KEYBOARD_CUSTOM_BUTTON_MAX) {
        LOG_ERR("custom button %d out of range", number);
        return -1;
    }
    if (getCustomButton(&mCustomButton, number) != 0 || mCustomButton.totalCommand < 1) {
        return 0;
    }
    mCustomRunning = 1;
    int32_t &toggle = mCustomToggle[number - 1];
    toggle = (toggle == 1) ? 0 : 1;
    mCustomNumber = number;
    mCustomState.number = number;
    mCustomState.state = (strcmp(mCustomButton.enableToggle, "enable") == 0) ? toggle : CUSTOM_STATE_RUNNING;
    if (mStatus != nullptr) {
        mStatus->customKey = key;
    }
    refreshUi(REFRESH_CUSTOM_BUTTON_STATE, &mCustomState, static_cast<int>(sizeof(mCustomState)));
    if (pthread_create(&mCustomThread, nullptr, customButtonThread, this) != 0) {
        LOG_ERR("pthread_create fail");
        return -1;
    }
    mCustomJoinable = true;
    return 0;
}

void Keyboard::doCustomButtonThreadBody()
{
    DeviceInfo camera = makeNewDeviceInfo();
    {
        ReadLockGuard guard(&mRwLock);
        if (mDatabase != nullptr && mStatus != nullptr) {
            if (mDatabase->getDeviceByID(&camera, mStatus->getCurrentDeviceId()) != 1) {
                mDatabase->getDeviceByID(&camera, 1);
            }
        }
    }
    pthread_setname_np(pthread_self(), "CUSTOM_BUTTON");

    CustomButton &b = mCustomButton;
    bool toggleMode = strcmp(b.enableToggle, "enable") == 0;
    int toggle;
    {
        // A camera connection may clear the toggles meanwhile; this run keeps the one it started with.
        MutexLockGuard guard(&mCustomMutex);
        toggle = mCustomToggle[mCustomNumber - 1];
    }
    int total = b.totalCommand < CUSTOM_COMMAND_MAX ? b.totalCommand : CUSTOM_COMMAND_MAX;
    bool stopped = false;
    for (int i = 0; i < total; i++) {
        if (mCustomRunning == 0) {
            stopped = true;
            break;
        }
        CustomCommand *c = &b.commandContent[i];
        if (skippedByToggle(toggleMode, toggle, c)) {
            continue;
        }
        if (runCustomCommand(c, camera.ip) != 0) {
            break;
        }
        if (i == total - 1) {
            break;
        }
        if (skippedByToggle(toggleMode, toggle, &b.commandContent[i + 1])) {
            continue;
        }
        long long pauseMs = static_cast<long long>(c->delay) * 1000;
        long long start = monotonicMs();
        while (monotonicMs() - start < pauseMs && mCustomRunning != 0) {
            msleep(CUSTOM_PAUSE_STEP_MS);
        }
    }
    if (!stopped) {
        clearCustomRunning();
    }
    setPromptMsg(REFRESH_CLEAR_STATUS, PROMPT_CLEAR_LATER, nullptr, 0);
}

int Keyboard::runCustomCommand(CustomCommand *c, const char *cameraIp)
{
    const char *type = mCustomButton.type;
    if (strcmp(type, "http") == 0 || strcmp(type, "supprehttp") == 0) {
        if (strcmp(type, "supprehttp") == 0 && (c->enable != 1 || strcmp(c->command, "null") == 0)) {
            return 0;
        }
        char url[sizeof(c->command)];
        copyString(url, c->command, sizeof(url));
        substituteUrlHost(url, sizeof(url), cameraIp);
        if (curlHttpGet(url) != 0) {
            LOG_ERR("custom button %d: http command fail", mCustomNumber);
        }
        return 0;
    }
    if (strcmp(type, "tcp") == 0) {
        return sendCustomTcp(c, cameraIp);
    }
    if (strcmp(type, "udp") == 0) {
        return sendCustomUdp(c, cameraIp);
    }
    if (strcmp(type, "uart") == 0) {
        return sendCustomUart(c, PATH_TTY_CAMERA, mCustomButton.baudrate);
    }
    LOG_ERR("custom button type %s unknown", type);
    return -1;
}

int Keyboard::curlHttpGet(const char *url)
{
    if (url == nullptr) {
        return -1;
    }
    CURL *curl = curl_easy_init();
    if (curl == nullptr) {
        LOG_ERR("curl_easy_init fail");
        return -1;
    }
    CurlReply reply;
    // No signals (the runner is one thread among many), and only the web protocols, whatever the
    // stored text names.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 3L);
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, curlWriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        LOG_ERR("curl_easy_perform() failed: %s", curl_easy_strerror(rc));
        return -1;
    }
    return 0;
}

int Keyboard::buildSuppreHttpCommands(CustomButton *button)
{
    if (button == nullptr || button->totalCommand < 0 || button->totalCommand > CUSTOM_COMMAND_MAX) {
        return -1;
    }
    // The last command is the button's own and keeps its text.
    for (int i = 0; i < button->totalCommand - 1; i++) {
        CustomCommand *c = &button->commandContent[i];
        DeviceInfo device;
        memset(static_cast<void *>(&device), 0, sizeof(device));
        int found;
        {
            ReadLockGuard guard(&mRwLock);
            found = (mDatabase != nullptr) ? mDatabase->getDeviceByChannel(&device, c->camid) : -1;
        }
        if (found < 0) {
            continue;
        }
        device.ip[sizeof(device.ip) - 1] = '\0';
        snprintf(c->command, sizeof(c->command), "http://%s/cgi-bin/ptzctrl.cgi?ptzcmd&poscall&%d", device.ip,
                 c->preset);
        c->byte = static_cast<int32_t>(strlen(c->command));
    }
    return 0;
}
