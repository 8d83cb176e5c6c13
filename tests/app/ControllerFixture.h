// A controller for tests of the camera gate and the input loop: the real KeyboardVideoConf with a
// status store, a device store on a temporary SQLite file, the real display with its queues but
// without its threads and LCD (so what the controller asked for waits in the queues for the test to
// read), and stand-in cameras made by a stand-in connection factory. The cameras keep the one-command-at-a-time rule of
// the real ones (a busy object answers CTRL_RESULT_FAIL at once) and record what they were asked.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/KeyboardVideoConf.h"
#include "camera/ConnectInfo.h"
#include "common/CtrlCmd.h"
#include "common/CtrlParam.h"
#include "camera/ProtocolFactory.h"
#include "input/InputSystem.h"
#include "tests/store/StoreTestUtil.h"
#include "ui/Display320240VideoConf.h"

namespace apptest {

// What waits in the display's queues. The relative order of the three queues is not kept: a request
// list holds the clearing mark first (the queues were cleared since the last forgetRequests), then
// the paint requests, the prompts and the menu keys, each in their queue's order.
enum DisplayRequestKind {
    DISPLAY_REQUEST_REFRESH = 1,
    DISPLAY_REQUEST_PROMPT = 2,
    DISPLAY_REQUEST_INPUT = 3,
    DISPLAY_REQUEST_CLEAR = 4, // clearUiQueues ran
};

// The refresh or prompt code (or the input type), the prompt type (or the input state), the data.
struct DisplayRequest {
    int kind;
    int code;
    int type;
    std::vector<uint8_t> data;
};

// The real display, not started: its queues exist, nothing takes the nodes off. forget() empties
// them and leaves one stale paint request and one stale prompt behind; when both are gone, the
// controller cleared the queues.
class QueueDisplay : public Display320240VideoConf {
public:
    explicit QueueDisplay(SysStatus *status);
    void forget();
    std::vector<DisplayRequest> requests();
};

enum CameraOp { OP_PTZ = 1, OP_IMAGE = 2, OP_MENU = 3, OP_OTHER = 4 };

struct CameraCall {
    int object; // serial number of the camera object that got it
    int op;     // CameraOp
    int cmd;
    int preset;
    long long ms; // monotonic time the camera received it
};

// The script and the record of every stand-in camera and of the factory, for one test at a time.
struct CameraScript {
    std::mutex mutex;
    int connectResult = 0;                 // the factory's next result
    std::vector<ConnectInfo> connects;     // every request the factory got
    int commandResult = CTRL_RESULT_SUCC;  // the answer to every command
    int slowCommand = 0;                   // this CtrlCmd takes slowMs before the camera answers
    int slowMs = 0;
    int wbMode = 0;                        // camera block of the inquiry (InquiryResult values)
    int aeMode = 0;
    int made = 0;                          // objects made so far
    int alive = 0;                         // objects not yet destroyed
    std::vector<CameraCall> calls;

    void reset();
    std::vector<CameraCall> callsCopy();
    std::vector<int> commands(int op);
};

CameraScript &cameraScript();
// The stand-in factory: releases the old object like createConnect, then makes a camera when the
// script's result is 0.
int standInConnect(ProtocolFactory **slot, ConnectInfo *info, uint8_t viscaResponse);

long long monotonicMs();

// An input system without a device: the test queues the events a keypad would have made, stamped
// now or as if they had been queued ageMs ago.
class QueueInput : public InputSystem {
public:
    QueueInput();
    ~QueueInput() override;
    void inject(int kind, int keyCode, int keyState, int value = 0, int ageMs = 0);
    int queued() { return getInputEventCount(); }
};

class TestKeyboard : public KeyboardVideoConf {
public:
    // Makes the status, the device store on dbPath (created from the shipped SQL when missing) and
    // the display; the factory is the stand-in.
    explicit TestKeyboard(const std::string &dbPath);
    SysStatus *status() { return mStatus; }
    Database *database() { return mDatabase; }
    ProtocolFactory *protocol() { return mProtocol; }
    DisplaySystem *display() { return mDisplay.load(); }
    void setDisplay(DisplaySystem *display) { mDisplay = display; }
    void setInput(InputSystem *input) { mInput = input; }
    void startInputLoop();
    void stopInputLoop();
    const int32_t *customToggles() const { return mCustomToggle; }
    int32_t *customToggles() { return mCustomToggle; }
    LoginCache &loginCache() { return mLoginCache; }

    // What the display was asked for; intData is a request's 4-byte value, -1 when it has none.
    static int32_t intData(const DisplayRequest &request);
    std::vector<DisplayRequest> requests();
    // The refresh codes (and prompt codes with "P" in front) in order, as one text: "78 86 P82".
    std::string requestText();
    void forgetRequests();
};

// A camera record stored under its channel; the id the store gave it comes back in id.
DeviceInfo pelcoRecord(int channel, int address);
DeviceInfo viscaNetworkRecord(int channel, const char *ip, int port);
int storeDevice(Database *db, DeviceInfo *record);

} // namespace apptest
