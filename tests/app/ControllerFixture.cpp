// A controller for tests of the camera gate and the input loop; see ControllerFixture.h.
#include "tests/app/ControllerFixture.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "status/SysStatus.h"
#include "camera/Connect.h"
#include "common/LockGuard.h"
#include "common/Utils.h"
#include "store/DatabaseVideoConf.h"

namespace apptest {

// Stands in for the hardware around a real controller, so that a test can feed it keys and cameras
// and read back what it did. standInConnect makes cameras that log each accepted command in the
// one CameraScript behind cameraScript(), whose mutex guards the results to give as well as the
// log. QueueDisplay leaves the controller's requests in the queues, where requests() copies them
// out; forget() has to run before the part under test, since its two marks are how a later
// clearing is noticed. TestKeyboard joins these pieces, and QueueInput supplies key events, which
// may be backdated.
long long monotonicMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

QueueInput::QueueInput()
{
    mEventQueue = _initListQueue(INPUT_EVENT_QUEUE_MAX, 1);
}

QueueInput::~QueueInput()
{
    // The queue goes and its pointer becomes null under mMutex, so a thread that takes the same
    // lock finds a whole queue or none.
    MutexLockGuard guard(&mMutex);
    _destroyListQueue(mEventQueue);
    mEventQueue = nullptr;
}

// The event is malloc'ed because the queue takes it over: once the push returns 0 it is no longer
// this method's to free.
void QueueInput::inject(int kind, int keyCode, int keyState, int value, int ageMs)
{
    InputEvent *e = static_cast<InputEvent *>(malloc(sizeof(InputEvent)));
    clearInputEvent(e);
    e->kind = kind;
    e->keyCode = keyCode;
    e->keyState = keyState;
    e->value = value;
    getMonotonicTime(&e->timestamp);
    // The age is taken off one microsecond total so that it can borrow from the seconds: 5 s
    // 200000 us with ageMs 500 becomes 4700000, that is 4 s 700000 us. Subtracting from tv_usec
    // alone would go negative.
    long long us = e->timestamp.tv_sec * 1000000LL + e->timestamp.tv_usec - ageMs * 1000LL;
    e->timestamp.tv_sec = static_cast<time_t>(us / 1000000);
    e->timestamp.tv_usec = static_cast<suseconds_t>(us % 1000000);
    if (pushInputEvent(e) != 0) {
        free(e);
    }
}

// alive is left as it is: a camera from before the reset still counts itself down when destroyed,
// and a zeroed count would then end below zero.
void CameraScript::reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    connectResult = 0;
    connects.clear();
    commandResult = CTRL_RESULT_SUCC;
    slowCommand = 0;
    slowMs = 0;
    wbMode = 0;
    aeMode = 0;
    made = 0;
    calls.clear();
}

std::vector<CameraCall> CameraScript::callsCopy()
{
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
}

// Filters a copy, so the script's mutex is free again while the list is built; cmd values keep the
// order in which the cameras got them.
std::vector<int> CameraScript::commands(int op)
{
    std::vector<int> out;
    for (const CameraCall &c : callsCopy()) {
        if (c.op == op) {
            out.push_back(c.cmd);
        }
    }
    return out;
}

CameraScript &cameraScript()
{
    static CameraScript script;
    return script;
}

namespace {

// A camera that carries out every command after the script's delay and answers the script's result.
class StandInCamera : public ProtocolFactory {
public:
    StandInCamera()
    {
        CameraScript &s = cameraScript();
        std::lock_guard<std::mutex> lock(s.mutex);
        mSerial = ++s.made;
        s.alive++;
    }
    ~StandInCamera() override
    {
        CameraScript &s = cameraScript();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.alive--;
    }
    int init() override { return 0; }
    int deinit() override { return 0; }
    int ptzCtrl(int cmd, CtrlParam *param) override { return command(OP_PTZ, cmd, param); }
    int imageCtrl(int cmd, CtrlParam *param) override { return command(OP_IMAGE, cmd, param); }
    int menuCtrl(int cmd, CtrlParam *param) override { return command(OP_MENU, cmd, param); }
    int otherCtrl(int cmd, CtrlParam *param) override { return command(OP_OTHER, cmd, param); }

private:
    int command(int op, int cmd, CtrlParam *param)
    {
        // The guard does not wait: while another command holds this object the answer is
        // CTRL_RESULT_FAIL, and since that return comes before the push, a refused command leaves
        // no entry in calls.
        CommandLockGuard guard(&mLock, cmd);
        if (!guard.held()) {
            return CTRL_RESULT_FAIL;
        }
        CameraScript &s = cameraScript();
        // The delay is picked under the script's mutex but slept after its release, so tests and
        // other cameras can use the script meanwhile. The object's own mLock stays held, which is
        // what makes a slow camera busy.
        int delay = 0;
        int result;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            // A null param is logged as preset -1, which tells it apart from a block holding
            // preset 0.
            s.calls.push_back({mSerial, op, cmd, param != nullptr ? param->preset : -1, monotonicMs()});
            if (cmd == s.slowCommand) {
                delay = s.slowMs;
            }
            result = s.commandResult;
            // The modes are filled in for a successful camera block inquiry alone; after a failed
            // one mImageStatus holds what it held before.
            if (cmd == CTRL_IMAGE_INQ_CAMERA_BLOCK && result == CTRL_RESULT_SUCC) {
                mImageStatus[PROTOCOL_IMAGE_STATUS_WB] = s.wbMode;
                mImageStatus[PROTOCOL_IMAGE_STATUS_AE] = s.aeMode;
            }
        }
        if (delay > 0) {
            usleep(static_cast<useconds_t>(delay) * 1000);
        }
        return result;
    }

    int mSerial;
};

} // namespace

int standInConnect(ProtocolFactory **slot, ConnectInfo *info, uint8_t viscaResponse)
{
    if (slot == nullptr || info == nullptr) {
        return -1;
    }
    // The old camera goes before the result is looked at, so a scripted failure leaves the slot
    // without a camera.
    destroyConnect(slot);
    CameraScript &s = cameraScript();
    int result;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Logged ahead of the result, so connects also counts the attempts that fail.
        s.connects.push_back(*info);
        result = s.connectResult;
    }
    if (result != 0) {
        return result;
    }
    *slot = new StandInCamera();
    return 0;
}

TestKeyboard::TestKeyboard(const std::string &dbPath)
{
    // An existing file is kept with its records, so a second TestKeyboard on the same path sees
    // what the first one stored.
    if (!storetest::fileExists(dbPath)) {
        storetest::makeDatabase(dbPath, storetest::readFile(std::string(PTZ_FACTORY_DIR) + "/devices.sql"));
    }
    mStatus = new SysStatus();
    DatabaseVideoConf *db = new DatabaseVideoConf(dbPath.c_str());
    db->init();
    mDatabase = db;
    QueueDisplay *display = new QueueDisplay(mStatus);
    // The marks are laid before the controller gets the display; without them the first requests()
    // would report a clearing that did not happen.
    display->forget();
    mDisplay = display;
    setConnectFactory(standInConnect);
}

void TestKeyboard::startInputLoop()
{
    mInputRunning = 1;
    pthread_create(&mInputThread, nullptr, inputThread, this);
}

void TestKeyboard::stopInputLoop()
{
    // The flag drops before the post, so the woken thread finds it down, and the join means the
    // loop has ended on return. A second call does nothing.
    if (mInputRunning) {
        mInputRunning = 0;
        mInputWake.post();
        pthread_join(mInputThread, nullptr);
    }
}

// Data of another size than 4 bytes gives -1, so a stored -1 cannot be told from no value.
int32_t TestKeyboard::intData(const DisplayRequest &request)
{
    int32_t value = -1;
    if (request.data.size() == sizeof(value)) {
        memcpy(&value, request.data.data(), sizeof(value));
    }
    return value;
}

std::vector<DisplayRequest> TestKeyboard::requests()
{
    QueueDisplay *d = dynamic_cast<QueueDisplay *>(display());
    return d != nullptr ? d->requests() : std::vector<DisplayRequest>();
}

std::string TestKeyboard::requestText()
{
    // A cleared queue holding refresh 78 and prompt 82 reads "C 78 P82"; a menu key of type 5 and
    // state 1 would read "I5/1".
    std::string text;
    for (const DisplayRequest &r : requests()) {
        if (!text.empty()) {
            text += " ";
        }
        switch (r.kind) {
        case DISPLAY_REQUEST_REFRESH:
            text += std::to_string(r.code);
            break;
        case DISPLAY_REQUEST_PROMPT:
            text += "P" + std::to_string(r.code);
            break;
        case DISPLAY_REQUEST_INPUT:
            text += "I" + std::to_string(r.code) + "/" + std::to_string(r.type);
            break;
        default:
            text += "C";
            break;
        }
    }
    return text;
}

void TestKeyboard::forgetRequests()
{
    QueueDisplay *d = dynamic_cast<QueueDisplay *>(display());
    if (d != nullptr) {
        d->forget();
    }
}

namespace {
// The stale requests forget() leaves: a code the controller never sends through both queues at once.
constexpr int STALE_CODE = REFRESH_UI_EVENT_91;
constexpr int STALE_LEN = 3;

std::vector<uint8_t> nodeData(const void *data, int len)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    return len > 0 && bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + len) : std::vector<uint8_t>();
}

// Copies of a queue's nodes, under the queue's own lock (controller threads may push meanwhile).
template <typename Node, typename Fn> void eachNode(ListQueue *queue, Fn fn)
{
    if (queue == nullptr) {
        return;
    }
    // fn runs with the queue locked, so it must not push to or pop from that queue. The cast
    // relies on each node type starting with its ListQueueNode.
    pthread_mutex_lock(&queue->mutex);
    for (ListQueueNode *n = queue->head; n != nullptr; n = n->next) {
        fn(*reinterpret_cast<Node *>(n));
    }
    pthread_mutex_unlock(&queue->mutex);
}
} // namespace

QueueDisplay::QueueDisplay(SysStatus *status) : Display320240VideoConf(status, 0)
{
    initQueue();
}

void QueueDisplay::forget()
{
    clearUiQueues();
    void *node;
    while ((node = _popListQueue(mInputQueue)) != nullptr) {
        free(node);
    }
    static const uint8_t stale[STALE_LEN] = {1, 2, 3};
    // Both marks go in after the emptying, or they would be swept away with the old nodes.
    refreshUi(static_cast<RefreshCode>(STALE_CODE), stale, STALE_LEN);
    setPromptMsg(static_cast<RefreshCode>(STALE_CODE), PROMPT_SHOW_ALWAYS, stale, STALE_LEN);
}

std::vector<DisplayRequest> QueueDisplay::requests()
{
    std::vector<DisplayRequest> refreshes;
    std::vector<DisplayRequest> prompts;
    std::vector<DisplayRequest> inputs;
    bool staleRefresh = false;
    bool stalePrompt = false;
    eachNode<RefreshNode>(mRefreshQueue, [&](const RefreshNode &n) {
        // Code and length must both match, so a real request with this code but other data is
        // still listed.
        if (n.code == STALE_CODE && n.dataLen == STALE_LEN) {
            staleRefresh = true;
            return;
        }
        refreshes.push_back({DISPLAY_REQUEST_REFRESH, n.code, 0, nodeData(n.data, n.dataLen)});
    });
    eachNode<PromptNode>(mPromptQueue, [&](const PromptNode &n) {
        if (n.code == STALE_CODE && n.dataLen == STALE_LEN) {
            stalePrompt = true;
            return;
        }
        prompts.push_back({DISPLAY_REQUEST_PROMPT, n.code, n.type, nodeData(n.data, n.dataLen)});
    });
    eachNode<DisplayInputNode>(mInputQueue, [&](const DisplayInputNode &n) {
        inputs.push_back({DISPLAY_REQUEST_INPUT, n.type, n.state, {}});
    });
    std::vector<DisplayRequest> out;
    // One missing mark is not enough: a clearing takes both queues, so the entry is added when
    // neither mark is found.
    if (!staleRefresh && !stalePrompt) {
        out.push_back({DISPLAY_REQUEST_CLEAR, 0, 0, {}});
    }
    out.insert(out.end(), refreshes.begin(), refreshes.end());
    out.insert(out.end(), prompts.begin(), prompts.end());
    out.insert(out.end(), inputs.begin(), inputs.end());
    return out;
}

DeviceInfo pelcoRecord(int channel, int address)
{
    DeviceInfo r = makeNewDeviceInfo();
    r.channel = channel;
    r.address = address;
    r.baudrate = 2400;
    r.analogProtocol = PROTOCOL_PELCOD;
    r.networkProtocol = PROTOCOL_ONVIF;
    r.editDevType = EDIT_DEV_TYPE_ANALOG;
    return r;
}

DeviceInfo viscaNetworkRecord(int channel, const char *ip, int port)
{
    DeviceInfo r = makeNewDeviceInfo();
    r.channel = channel;
    r.networkProtocol = PROTOCOL_VISCA_UDP;
    r.analogProtocol = PROTOCOL_VISCA;
    r.ctrlPort = port;
    strncpy(r.ip, ip, sizeof(r.ip) - 1);
    return r;
}

// The id is known only to the store, so the record is read back by its channel. On failure the
// result is -1 and record->id keeps its old value.
int storeDevice(Database *db, DeviceInfo *record)
{
    if (db->addDevice(record, sizeof(*record)) != 0) {
        return -1;
    }
    DeviceInfo back;
    if (db->getDeviceByChannel(&back, record->channel) != 1) {
        return -1;
    }
    record->id = back.id;
    return 0;
}

} // namespace apptest
