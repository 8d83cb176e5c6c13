// Keypad microcontroller link; see InputSystemMcu.h.
#include "input/InputSystemMcu.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Uart.h"
#include "common/Utils.h"
#include "input/McuCmdParserR5K7.h"
#include "store/ConfigXml.h"

namespace {
// A frame write waits this long at most for room in the driver, so a full line never blocks the
// senders for long while they hold mMutex.
const int UART_WRITE_TIMEOUT_MS = 200;

// 1 when fd became readable within seconds, 0 on time-out, -1 on error (EINTR counts as time-out).
int waitReadable(int fd, int seconds)
{
    fd_set rfds;
    FD_ZERO(&rfds);
    FD_SET(fd, &rfds);
    struct timeval tv = {seconds, 0};
    int n = select(fd + 1, &rfds, nullptr, nullptr, &tv);
    if (n < 0) {
        return errno == EINTR ? 0 : -1;
    }
    return n > 0 && FD_ISSET(fd, &rfds) ? 1 : 0;
}
} // namespace

InputSystemMcu::InputSystemMcu(const char *configPath)
    : mCommitLed(0), mUartFd(-1), mJoyDir(0), mLastJoyDir(0), mJoyPan(0), mLastJoyPan(0), mJoyTilt(0),
      mLastJoyTilt(0), mParser(nullptr), mReceived(0), mWaiting(0)
{
    copyString(mConfigPath, configPath != nullptr ? configPath : PATH_CONFIG_XML, sizeof(mConfigPath));
    memset(mRecvBuf, 0, sizeof(mRecvBuf));
}

InputSystemMcu::~InputSystemMcu()
{
    deinit();
}

int InputSystemMcu::init(const char *device, int baudrate)
{
    if (device == nullptr) {
        return -1;
    }
    deinit();
    bool opened = false;
    {
        MutexLockGuard guard(&mMutex);
        mEventQueue = _initListQueue(INPUT_EVENT_QUEUE_MAX, 1);
        if (mEventQueue == nullptr) {
            LOG_ERR("_initListQueue fail");
        } else {
            mUartFd = initUart(device, baudrate, 8, 1, 'N');
            if (mUartFd < 0) {
                LOG_ERR("init uart fail");
            } else {
                // The keypad parser is made here rather than from whatever bytes of the hardware-type
                // answer happen to have arrived: the answer, when it comes, is read by the input
                // thread as a checked frame and replaces the parser again.
                createParser(MCU_HW_TYPE_KEYPAD);
                opened = true;
            }
        }
    }
    if (!opened) {
        deinit();
        return -1;
    }
    sendHello();
    queryFeatures();
    allLedsOff();
    int rc;
    {
        MutexLockGuard guard(&mMutex);
        rc = run();
    }
    if (rc != 0) {
        LOG_ERR("run fail");
        deinit();
        return -1;
    }
    return 0;
}

int InputSystemMcu::deinit()
{
    // The input thread takes mMutex to queue events: join it before taking the lock.
    stop();
    MutexLockGuard guard(&mMutex);
    _destroyListQueue(mEventQueue);
    mEventQueue = nullptr;
    if (mUartFd >= 0) {
        close(mUartFd);
        mUartFd = -1;
    }
    delete mParser;
    mParser = nullptr;
    return 0;
}

int InputSystemMcu::getJoystickX()
{
    queryJoystickX();
    return 0;
}

int InputSystemMcu::getJoystickY()
{
    queryJoystickY();
    return 0;
}

int InputSystemMcu::getJoystickZ()
{
    queryJoystickZ();
    return 0;
}

int InputSystemMcu::getRockerSwitch()
{
    queryRockerSwitch();
    return 0;
}

void InputSystemMcu::clearReceiveState()
{
    memset(mRecvBuf, 0, sizeof(mRecvBuf));
    mReceived = 0;
    mWaiting = 0;
}

bool InputSystemMcu::readFrameRest()
{
    while (mReceived < MCU_FRAME_LEN) {
        int ready = waitReadable(mUartFd, MCU_FIRST_BYTE_WAIT_S);
        if (ready < 0) {
            return false;
        }
        if (ready == 0) {
            // Nothing yet: keep waiting while the thread runs, so that stop still returns.
            if (!mRunning.load()) {
                return false;
            }
            continue;
        }
        if (ioctl(mUartFd, FIONREAD, &mWaiting) != 0 || mWaiting <= 0) {
            return false;
        }
        int want = MCU_FRAME_LEN - mReceived;
        if (want > mWaiting) {
            want = mWaiting;
        }
        ssize_t got = read(mUartFd, mRecvBuf + mReceived, static_cast<size_t>(want));
        if (got <= 0) {
            return false;
        }
        mReceived += static_cast<int>(got);
    }
    return true;
}

int InputSystemMcu::onInput(InputEvent *out)
{
    if (mUartFd < 0 || out == nullptr) {
        msleep(INPUT_POLL_PERIOD_MS);
        return -1;
    }
    int rc = -1;
    // A checked frame or a quiet line (the wait timed out) is followed by the next wait at once;
    // anything else (a failed wait or read, a port that reports readable without data, junk, a bad
    // frame) pauses one period first: no busy loop, and junk logs at most one line per period.
    bool pause = true;
    int ready = waitReadable(mUartFd, MCU_FIRST_BYTE_WAIT_S);
    if (ready == 0) {
        pause = false;
    } else if (ready == 1 && read(mUartFd, mRecvBuf, 1) == 1) {
        if (mRecvBuf[0] != MCU_FRAME_HEAD) {
            // Dropped; the next call hunts for the head again, one byte per call.
            LOG_ERR("Header is not 0xff");
        } else {
            mReceived = 1;
            if (readFrameRest()) {
                McuFrame frame;
                mcuFrameFromBytes(mRecvBuf, &frame);
                if (mcuFrameSum(&frame) == frame.checksum) {
                    pause = false;
                    rc = parseFrame(&frame, out);
                }
            }
        }
    }
    clearReceiveState();
    if (pause) {
        msleep(INPUT_POLL_PERIOD_MS);
    }
    return rc;
}

int InputSystemMcu::parseFrame(const McuFrame *frame, InputEvent *out)
{
    return dispatchMcuFrame(frame, out);
}

int InputSystemMcu::dispatchJoystick(const McuFrame *frame, InputEvent *out)
{
    mJoyDir = frame->param2;
    mJoyPan = frame->param3 >> 4;
    mJoyTilt = frame->param3 & 0x0F;
    // The firmware repeats the joystick position while it is held; only changes become events.
    if (mJoyDir == mLastJoyDir && mJoyPan == mLastJoyPan && mJoyTilt == mLastJoyTilt) {
        return -1;
    }
    out->keyCode = mParser->parseJoystick(frame->param2);
    mLastJoyDir = mJoyDir;
    mLastJoyPan = mJoyPan;
    mLastJoyTilt = mJoyTilt;
    return 0;
}

int InputSystemMcu::storeCalibration(const McuFrame *frame)
{
    int value = frame->param1 != 0 ? frame->param2 * 256 + frame->param3 : 0;
    // A failed write is not reported: the web handler reads back whatever the file holds.
    switch (frame->cmd) {
    case MCU_CMD_JOYSTICK_X_VALUE:
        printf("joystickX:%d\n", value);
        xmlModifyJoystickX(mConfigPath, value);
        break;
    case MCU_CMD_JOYSTICK_Y_VALUE:
        printf("joysticky:%d\n", value);
        xmlModifyJoystickY(mConfigPath, value);
        break;
    default:
        printf("joystickZ:%d\n", value);
        xmlModifyJoystickZ(mConfigPath, value);
        break;
    }
    fflush(stdout);
    return -1;
}

int InputSystemMcu::dispatchMcuFrame(const McuFrame *frame, InputEvent *out)
{
    if (frame == nullptr || out == nullptr) {
        return -1;
    }
    out->kind = frame->cmd;
    out->value = frame->param3;
    switch (frame->cmd) {
    case MCU_CMD_HARDWARE_TYPE: {
        MutexLockGuard guard(&mMutex);
        destroyParser();
        createParser(frame->param1);
        return 0;
    }
    case MCU_CMD_FEATURES:
        if (frame->param1 == MCU_FEATURE_COMMIT_LED) {
            mCommitLed = 1;
        }
        return 0;
    case MCU_CMD_HELLO_REQUEST:
        // sendUartCmd takes mMutex itself; nothing is held here.
        sendHello();
        return 0;
    case MCU_CMD_JOYSTICK_X_VALUE:
    case MCU_CMD_JOYSTICK_Y_VALUE:
    case MCU_CMD_JOYSTICK_Z_VALUE:
        return storeCalibration(frame);
    default:
        break;
    }
    if (frame->cmd < MCU_CMD_KEY || frame->cmd > MCU_CMD_ZOOM_SPEED || mParser == nullptr) {
        return -1;
    }
    switch (frame->cmd) {
    case MCU_CMD_KEY:
        out->keyCode = mParser->parseKey(frame->param1);
        out->keyState = frame->param2;
        return 0;
    case MCU_CMD_JOYSTICK:
        return dispatchJoystick(frame, out);
    case MCU_CMD_JOYSTICK_ZOOM:
        out->keyCode = mParser->parseJoystickZoom(frame->param2);
        return 0;
    case MCU_CMD_JOYSTICK_BUTTON:
        out->keyCode = mParser->parseJoystickButton();
        out->keyState = frame->param2;
        return 0;
    case MCU_CMD_ZOOM:
        out->keyCode = mParser->parseZoom(frame->param2);
        return 0;
    case MCU_CMD_FOCUS:
        out->keyCode = mParser->parseFocus(frame->param2);
        return 0;
    case MCU_CMD_KNOB_ROTATE:
        out->keyCode = mParser->parseKnobRotate(frame->param1, frame->param2);
        return 0;
    case MCU_CMD_KNOB_PRESS:
        out->keyCode = mParser->parseKnobPress(frame->param1);
        out->keyState = frame->param2;
        return 0;
    default: // MCU_CMD_ZOOM_SPEED
        out->keyCode = mParser->parseZoomSpeed(frame->param2);
        return 0;
    }
}

int InputSystemMcu::handleFrame(const McuFrame *frame)
{
    InputEvent event;
    clearInputEvent(&event);
    if (dispatchMcuFrame(frame, &event) == 0) {
        setInputEvent(&event);
    }
    return 0;
}

McuCmdParser *InputSystemMcu::getParser()
{
    return mParser;
}

void InputSystemMcu::createParser(int hardwareType)
{
    // Every hardware type gets the product's keypad parser.
    mParser = new McuCmdParserR5K7();
}

void InputSystemMcu::destroyParser()
{
    delete mParser;
    mParser = nullptr;
}

int InputSystemMcu::keyOfKeyCode(int keyCode)
{
    MutexLockGuard guard(&mMutex);
    return mParser != nullptr ? mParser->getMcuKey(keyCode) : -1;
}

bool InputSystemMcu::isCommitLed() const
{
    return mCommitLed.load() == 1;
}

int InputSystemMcu::sendUartCmd(McuFrame *frame, int length)
{
    if (frame == nullptr || length != MCU_FRAME_LEN) {
        return -1;
    }
    setMcuFrameChecksum(frame);
    uint8_t bytes[MCU_FRAME_LEN];
    mcuFrameToBytes(frame, bytes);
    ssize_t written = -1;
    {
        MutexLockGuard guard(&mMutex);
        if (mUartFd >= 0) {
            written = uartWriteAll(mUartFd, bytes, sizeof(bytes), UART_WRITE_TIMEOUT_MS);
        }
    }
    if (written != MCU_FRAME_LEN) {
        LOG_ERR("write fail");
        return -1;
    }
    return 0;
}

namespace {
int sendFrame(InputSystemMcu *obj, uint8_t cmd, uint8_t param1 = 0, uint8_t param2 = 0, uint8_t param3 = 0)
{
    // Each call builds its own frame, so senders on different threads never share a buffer.
    McuFrame frame = makeMcuFrame(cmd, param1, param2, param3);
    return obj->sendUartCmd(&frame, MCU_FRAME_LEN);
}
} // namespace

int InputSystemMcu::sendHello()
{
    return sendFrame(this, MCU_CMD_HELLO);
}

int InputSystemMcu::queryFeatures()
{
    return sendFrame(this, MCU_CMD_QUERY_FEATURES);
}

int InputSystemMcu::queryJoystickX()
{
    return sendFrame(this, MCU_CMD_QUERY_JOYSTICK_X);
}

int InputSystemMcu::queryJoystickY()
{
    return sendFrame(this, MCU_CMD_QUERY_JOYSTICK_Y);
}

int InputSystemMcu::queryJoystickZ()
{
    return sendFrame(this, MCU_CMD_QUERY_JOYSTICK_Z);
}

int InputSystemMcu::queryRockerSwitch()
{
    return sendFrame(this, MCU_CMD_QUERY_ROCKER_SWITCH);
}

int InputSystemMcu::setKeyLed(uint8_t mcuKey, bool on, uint8_t value)
{
    return sendFrame(this, MCU_CMD_KEY_LED, mcuKey, on ? 1 : 0, value);
}

int InputSystemMcu::setButtonTone(bool on)
{
    return sendFrame(this, MCU_CMD_BUTTON_TONE, on ? MCU_TONE_ON : MCU_TONE_OFF);
}

int InputSystemMcu::commitLeds()
{
    if (!isCommitLed()) {
        return 0;
    }
    return sendFrame(this, MCU_CMD_COMMIT_LED);
}

int InputSystemMcu::allLedsOff()
{
    int rc = setKeyLed(MCU_KEY_ALL, false, 0);
    int commit = commitLeds();
    return rc != 0 ? rc : commit;
}

int InputSystemMcu::allLedsOn()
{
    int rc = setKeyLed(MCU_KEY_ALL, true, 0);
    int commit = commitLeds();
    return rc != 0 ? rc : commit;
}

int mcuKeyOfKeyCode(InputSystemMcu *obj, int keyCode)
{
    return obj != nullptr ? obj->keyOfKeyCode(keyCode) : -1;
}

int mcuSendHello(InputSystemMcu *obj)
{
    return obj != nullptr ? obj->sendHello() : 0;
}

int mcuCommitLeds(InputSystemMcu *obj)
{
    return obj != nullptr ? obj->commitLeds() : 0;
}

int mcuSetKeyLedOn(InputSystemMcu *obj, int mcuKey, int value)
{
    return obj != nullptr ? obj->setKeyLed(static_cast<uint8_t>(mcuKey), true, static_cast<uint8_t>(value)) : 0;
}

int mcuSetKeyLedOff(InputSystemMcu *obj, int mcuKey, int value)
{
    return obj != nullptr ? obj->setKeyLed(static_cast<uint8_t>(mcuKey), false, static_cast<uint8_t>(value)) : 0;
}

int mcuAllLedsOn(InputSystemMcu *obj)
{
    return obj != nullptr ? obj->allLedsOn() : 0;
}

int mcuAllLedsOff(InputSystemMcu *obj)
{
    return obj != nullptr ? obj->allLedsOff() : 0;
}

int mcuButtonToneOff(InputSystemMcu *obj)
{
    return obj != nullptr ? obj->setButtonTone(false) : 0;
}

int mcuButtonToneOn(InputSystemMcu *obj)
{
    return obj != nullptr ? obj->setButtonTone(true) : 0;
}

int mcuQueryFeatures(InputSystemMcu *obj)
{
    return obj != nullptr ? obj->queryFeatures() : 0;
}
