// The control-page key handlers on a controller with a real device store: what each sequence of
// events asks of the camera (a stand-in that records the commands, or a real Pelco-D camera object
// on a pty whose receiver checks every frame) and of the display, and what the stores keep.
#include "tests/app/ControllerFixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "status/SysStatus.h"
#include "camera/ProtocolFactoryPelcoD.h"
#include "common/LockGuard.h"
#include "input/InputEvent.h"
#include "input/McuFrame.h"
#include "sim/pelco/PelcoReceiver.h"
#include "store/Database.h"

using namespace apptest;

namespace {

typedef std::vector<uint8_t> Bytes;

// The controller with a camera object handed in directly (no 800 ms connection pause).
class KeysKeyboard : public TestKeyboard {
public:
    using TestKeyboard::TestKeyboard;
    // The controller's previous camera is deleted and the new pointer takes its place, so pass a
    // heap object that nobody else deletes, and never the one already installed. The write lock
    // keeps the swap apart from code that holds the same lock while using the camera.
    void useCamera(ProtocolFactory *camera)
    {
        WriteLockGuard guard(&mRwLock);
        delete mProtocol;
        mProtocol = camera;
    }
};

// Clearing first gives the fields not set here a defined content. Joystick and knob turn events
// keep the default state NONE, and a joystick's deflection travels in value.
InputEvent event(int kind, int keyCode, int keyState = KEY_STATE_NONE, int value = 0)
{
    InputEvent e;
    clearInputEvent(&e);
    e.kind = kind;
    e.keyCode = keyCode;
    e.keyState = keyState;
    e.value = value;
    return e;
}

InputEvent keyPress(int code) { return event(MCU_CMD_KEY, code, KEY_STATE_PRESSED); }
InputEvent keyRelease(int code) { return event(MCU_CMD_KEY, code, KEY_STATE_RELEASED); }
InputEvent joystick(int code, int deflection) { return event(MCU_CMD_JOYSTICK, code, KEY_STATE_NONE, deflection); }
InputEvent knobTurn(int code) { return event(MCU_CMD_KNOB_ROTATE, code); }
InputEvent knobPush(int code) { return event(MCU_CMD_KNOB_PRESS, code, KEY_STATE_PRESSED); }
InputEvent knobRelease(int code) { return event(MCU_CMD_KNOB_PRESS, code, KEY_STATE_RELEASED); }

class KeyHandlers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The camera script is shared by all tests, so what an earlier test recorded or set, such
        // as a forced timeout result, has to go before anything else happens.
        cameraScript().reset();
        kb.reset(new KeysKeyboard(dir.file("devices.db")));
        SysStatus *s = kb->status();
        s->setPage(MENU_PAGE_CONTROL);
        s->setActiveInterface(ACTIVE_INTERFACE_ANALOG);
        s->setConnectStatus(CONNECT_STATUS_SUCC);
        current = pelcoRecord(1, 1);
        // The expected values further down are worked out from these speeds: 24 and 20 scale the
        // pan and tilt bytes of the Pelco frames, 24 is also the upper bound in the pan speed step
        // test, and the zoom speed steps from 7 to 6.
        current.panSpeed = 24;
        current.tiltSpeed = 20;
        current.zoomSpeed = 7;
        ASSERT_EQ(storeDevice(kb->database(), &current), 0);
        s->setCurrentDevice(&current);
        ProtocolFactory *camera = nullptr;
        ASSERT_EQ(standInConnect(&camera, &info, 0), 0);
        kb->useCamera(camera);
        // Requests made during the setup are dropped last, so that requestText() in a test starts
        // with that test's own first event.
        kb->forgetRequests();
    }

    // As the input loop does it: the page's key table, then the joystick memory.
    void dispatch(const InputEvent &e)
    {
        // The page is read anew for each event, so a handler that changes the page also changes
        // the table used for the next event.
        kb->dispatchKey(kb->status()->getPage(), &e);
        // This comes second so that, while a handler runs, the memory still holds the joystick
        // event before the present one.
        kb->rememberJoystickKey(&e);
    }

    // The real Pelco-D camera object on a pty in place of the stand-in.
    void usePelcoCamera()
    {
        // The receiver has to be started before slavePath() is used, since the camera object opens
        // the pty under that name.
        receiver.reset(new PelcoReceiver(PELCO_VARIANT_D));
        ASSERT_EQ(receiver->start(), 0);
        ConnectInfo ci;
        memset(&ci, 0, sizeof(ci));
        ci.protocol = PROTOCOL_PELCOD;
        ci.address = current.address;
        ci.baudrate = current.baudrate;
        ProtocolFactory *camera = new ProtocolFactoryPelcoD(&ci, receiver->slavePath().c_str());
        ASSERT_EQ(camera->init(), 0);
        kb->useCamera(camera);
    }

    std::vector<Bytes> frames()
    {
        // The bytes cross a pty, so the receiver must come to rest before its records are read.
        // EXPECT is used because the ASSERT macros cannot return from a function that has a
        // result.
        EXPECT_TRUE(receiver->settle(5000));
        std::vector<Bytes> out;
        for (const PelcoRecord &r : receiver->records()) {
            EXPECT_EQ(r.kind, PELCO_RECORD_FRAME) << pelcoRecordKindName(r.kind);
            out.push_back(r.bytes);
        }
        // Clearing makes each call return only what arrived since the last one, which lets a test
        // check that a later event sent nothing.
        receiver->clear();
        return out;
    }

    std::vector<int> commands(int op) { return cameraScript().commands(op); }

    // Members are destroyed in reverse order, so the controller goes first, while the pty and the
    // directory with its database file still exist. Keep kb below both.
    storetest::TempDir dir;
    std::unique_ptr<PelcoReceiver> receiver;
    std::unique_ptr<KeysKeyboard> kb;
    DeviceInfo current;
    ConnectInfo info{};
};

// The last byte is the sum of the bytes after 0xFF, cut to eight bits: for pelcoD(1, 0x00, 0x08,
// 0x00, 61) it is 1 + 8 + 61 = 70.
Bytes pelcoD(int address, uint8_t c1, uint8_t c2, uint8_t d1, uint8_t d2)
{
    uint8_t a = static_cast<uint8_t>(address);
    return Bytes{0xFF, a, c1, c2, d1, d2, static_cast<uint8_t>(a + c1 + c2 + d1 + d2)};
}

TEST_F(KeyHandlers, TablesHoldEveryControlKey)
{
    int count = 0;
    const KeyTableRow *table = Keyboard::keyTableOf(MENU_PAGE_CONTROL, &count);
    ASSERT_NE(table, nullptr);
    // This agrees with the loop below: codes 1 to 110 without the three that have no row leave
    // 107, so a row added twice would show up here.
    EXPECT_EQ(count, 107);
    for (int code = 1; code <= 110; code++) {
        bool none = (code == 11 || code == KEYCODE_ENTER || code == KEYCODE_BACK);
        EXPECT_EQ(Keyboard::findKeyRow(MENU_PAGE_CONTROL, code) == nullptr, none) << code;
    }
    Keyboard::keyTableOf(MENU_PAGE_RESERVED_1, &count);
    EXPECT_EQ(count, 20);
    // A page without a table gives null and also sets the count to 0, so the 20 from the call
    // before does not linger.
    EXPECT_EQ(Keyboard::keyTableOf(MENU_PAGE_SETTINGS, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Keyboard::findKeyRow(MENU_PAGE_CONTROL, 0), nullptr);
}

TEST_F(KeyHandlers, CameraMenuMovesOncePerDeflection)
{
    dispatch(keyPress(KEYCODE_CAM_MENU));
    dispatch(keyRelease(KEYCODE_CAM_MENU));
    EXPECT_TRUE(kb->status()->isCamMenuOn());
    // The second UP at the same deflection sends nothing. Only after the stick has been back at
    // the centre does UP move the menu again, hence two CTRL_MENU_UP for three UP events.
    dispatch(joystick(KEYCODE_JOY_UP, 0x08));
    dispatch(joystick(KEYCODE_JOY_UP, 0x08));
    dispatch(joystick(KEYCODE_JOY_CENTER, 0));
    dispatch(joystick(KEYCODE_JOY_UP, 0x08));
    EXPECT_EQ(commands(OP_MENU), (std::vector<int>{CTRL_MENU_ON, CTRL_MENU_UP, CTRL_MENU_UP}));
    // The centre still sends a stop to the camera while its menu is on.
    EXPECT_EQ(commands(OP_PTZ), (std::vector<int>{CTRL_PTZ_STOP}));
    // Menu on, clear; menu up; centre clears; menu up.
    EXPECT_EQ(kb->requestText(), "P50 P83 P56 P83 P56");

    // The menu key again switches it off, and the joystick drives the camera once more.
    dispatch(keyPress(KEYCODE_CAM_MENU));
    EXPECT_FALSE(kb->status()->isCamMenuOn());
    // The stick was last seen at UP and has not been centred since, yet this UP is sent: the once
    // per deflection rule holds for the menu, not for driving the camera.
    dispatch(joystick(KEYCODE_JOY_UP, 0x08));
    EXPECT_EQ(commands(OP_MENU).back(), CTRL_MENU_OFF);
    EXPECT_EQ(commands(OP_PTZ).back(), CTRL_PTZ_UP);
}

TEST_F(KeyHandlers, PelcoJoystickFramesAndStop)
{
    usePelcoCamera();
    dispatch(joystick(KEYCODE_JOY_UP, 0x88));
    dispatch(joystick(KEYCODE_JOY_RIGHT, 0x88));
    dispatch(joystick(KEYCODE_JOY_UP_LEFT, 0x44));
    dispatch(joystick(KEYCODE_JOY_CENTER, 0));
    // Tilt drops its fraction before the offset is added: 160 div 3 = 53, and 53 + 8 = 61. Pan
    // drops it at the end. In the diagonal frame pan is 27.43 + 4, cut to 31, and tilt is 26 + 4 =
    // 30; its command byte 0x0C joins 0x08 for up and 0x04 for left.
    std::vector<Bytes> expected = {
        pelcoD(1, 0x00, 0x08, 0x00, 61),  // tilt (8 * 20) div 3 + 8
        pelcoD(1, 0x00, 0x02, 62, 0x00),  // pan 8 * 24 / 3.5 + 8 = 62.857, truncated
        pelcoD(1, 0x00, 0x0C, 31, 30),    // pan 4 * 24 / 3.5 + 4, tilt 80 div 3 + 4
        pelcoD(1, 0x00, 0x00, 0x00, 0x00),
    };
    EXPECT_EQ(frames(), expected);
    EXPECT_EQ(kb->requestText(), "P1 P4 P5 P83");
}

TEST_F(KeyHandlers, InvertAndDisableReachTheCamera)
{
    usePelcoCamera();
    SysStatus *s = kb->status();
    s->setInvertTilt(true);
    // The low four bits carry the tilt deflection: 0x08 gives the same 61 as 0x88 does in the test
    // above. With tilt inverted the command byte is 0x10, not 0x08.
    dispatch(joystick(KEYCODE_JOY_UP, 0x08));
    s->setInvertPan(true);
    dispatch(joystick(KEYCODE_JOY_UP_LEFT, 0x88));
    // With both axes off neither of the next two moves sends a frame, while the centre's stop
    // still goes out. The diagonal move shows only the pan message, so one refused event gives one
    // prompt.
    DisableFunc off{1, 1, 0, 0, 0}; // tilt, pan
    s->setDisableFunc(off);
    dispatch(joystick(KEYCODE_JOY_DOWN_RIGHT, 0x88));
    dispatch(joystick(KEYCODE_JOY_DOWN, 0x08));
    dispatch(joystick(KEYCODE_JOY_CENTER, 0));
    std::vector<Bytes> expected = {
        pelcoD(1, 0x00, 0x10, 0x00, 61),
        pelcoD(1, 0x00, 0x12, 62, 61),
        pelcoD(1, 0x00, 0x00, 0x00, 0x00),
    };
    EXPECT_EQ(frames(), expected);
    // "DOWN", "RIGHT DOWN", "PAN IS DISABLED", "TILT IS DISABLED", clear.
    EXPECT_EQ(kb->requestText(), "P2 P8 P110 P109 P83");
}

TEST_F(KeyHandlers, ZoomDisableStopsStartsNotStops)
{
    SysStatus *s = kb->status();
    DisableFunc off{0, 0, 1, 1, 0}; // joystick zoom, knob zoom
    s->setDisableFunc(off);
    // The first two events are refused, each with its own message, because the joystick and the
    // knob have separate switches. The stop passes although both are off; otherwise a zoom already
    // running could not be ended.
    dispatch(event(MCU_CMD_JOYSTICK_ZOOM, KEYCODE_TELE, KEY_STATE_NONE, 7));
    dispatch(event(MCU_CMD_ZOOM_SPEED, KEYCODE_WIDE, KEY_STATE_NONE, 3));
    dispatch(event(MCU_CMD_JOYSTICK_ZOOM, KEYCODE_ZOOM_STOP));
    dispatch(keyPress(KEYCODE_TELE)); // keys are never refused
    dispatch(keyRelease(KEYCODE_TELE));
    EXPECT_EQ(commands(OP_PTZ), (std::vector<int>{CTRL_PTZ_ZOOM_STOP, CTRL_PTZ_ZOOM_TELE_SPEED, CTRL_PTZ_ZOOM_STOP}));
    EXPECT_EQ(kb->requestText(), "P111 P112 P83 P11 P83");
}

TEST_F(KeyHandlers, FocusKnobStepIsAShortMove)
{
    usePelcoCamera();
    // A single turn event yields the whole sequence of start and stop, as no later event is sent
    // to end the move.
    dispatch(knobTurn(KEYCODE_FOCUS_FAR));
    Bytes stop = pelcoD(1, 0, 0, 0, 0);
    // Manual focus, far, then the stop the Pelco camera sends twice.
    std::vector<Bytes> expected = {pelcoD(1, 0x00, 0x2B, 0x00, 0x02), pelcoD(1, 0x00, 0x80, 0x00, 0x00), stop, stop};
    EXPECT_EQ(frames(), expected);
    DisableFunc off{0, 0, 0, 0, 1};
    kb->status()->setDisableFunc(off);
    dispatch(knobTurn(KEYCODE_FOCUS_NEAR));
    // The focus key is refused along with the knob, unlike the zoom keys, which ignore their
    // switches.
    dispatch(keyPress(KEYCODE_FOCUS_NEAR));
    EXPECT_TRUE(frames().empty()) << "a refused focus sends no stop either";
    EXPECT_EQ(kb->requestText(), "P14 P113 P113");
}

TEST_F(KeyHandlers, WhiteBalanceCycleAndOnePushTrigger)
{
    dispatch(keyPress(KEYCODE_WB_ONE_PUSH_TRIGGER));
    EXPECT_EQ(kb->requestText(), "") << "before the cycle reached one push: nothing, not even a prompt";
    for (int i = 0; i < 3; i++) {
        dispatch(keyPress(KEYCODE_WB_MODE));
        dispatch(keyRelease(KEYCODE_WB_MODE));
    }
    EXPECT_EQ(kb->status()->getWhiteBalanceMode(), 3);
    dispatch(keyPress(KEYCODE_WB_ONE_PUSH_TRIGGER));
    // These presses have no releases between them, and the cycle still advances 3, 4, 0, 1: the
    // press alone moves it. The trigger sent before them left the position at 3.
    for (int i = 0; i < 3; i++) {
        dispatch(keyPress(KEYCODE_WB_MODE));
    }
    EXPECT_EQ(commands(OP_IMAGE), (std::vector<int>{CTRL_IMAGE_WB_INDOOR, CTRL_IMAGE_WB_OUTDOOR, CTRL_IMAGE_WB_ONE_PUSH,
                                                    CTRL_IMAGE_WB_ONE_PUSH_TRIGGER, CTRL_IMAGE_WB_MANUAL,
                                                    CTRL_IMAGE_WB_AUTO, CTRL_IMAGE_WB_INDOOR}));
    EXPECT_EQ(kb->status()->getWhiteBalanceMode(), 1);
}

TEST_F(KeyHandlers, ExposureCycleMovesOnWhateverTheCameraSays)
{
    // Every command now times out. The position must advance all the same, 4, 2, 3, 1, 0, 4, or
    // each press would send the first mode again.
    cameraScript().commandResult = CTRL_RESULT_TIMEOUT;
    for (int i = 0; i < 6; i++) {
        dispatch(keyPress(KEYCODE_AE_MODE));
    }
    EXPECT_EQ(commands(OP_IMAGE), (std::vector<int>{CTRL_IMAGE_AE_BRIGHT, CTRL_IMAGE_AE_SHUTTER_PRIORITY,
                                                    CTRL_IMAGE_AE_IRIS_PRIORITY, CTRL_IMAGE_AE_MANUAL,
                                                    CTRL_IMAGE_AE_AUTO, CTRL_IMAGE_AE_BRIGHT}));
    EXPECT_EQ(kb->status()->getExposureMode(), 4);
    // Each failure is shown by the gate beside the mode's own prompt (the paint requests come first
    // in the text: the display's queues keep no order between them).
    EXPECT_EQ(kb->requestText(), "84 84 84 84 84 84 P40 P41 P42 P39 P38 P40");
}

TEST_F(KeyHandlers, ExposureKnobFollowsTheSelector)
{
    dispatch(knobPush(KEYCODE_EXPOSURE_SELECT)); // 9 at start: shutter
    dispatch(knobRelease(KEYCODE_EXPOSURE_SELECT));
    dispatch(knobTurn(KEYCODE_EXPOSURE_ITEM_UP));
    dispatch(knobPush(KEYCODE_EXPOSURE_SELECT)); // gain
    dispatch(knobTurn(KEYCODE_EXPOSURE_ITEM_DOWN));
    dispatch(knobPush(KEYCODE_EXPOSURE_SELECT)); // iris
    dispatch(knobTurn(KEYCODE_EXPOSURE_ITEM_UP));
    EXPECT_EQ(commands(OP_IMAGE),
              (std::vector<int>{CTRL_IMAGE_SHUTTER_FAST, CTRL_IMAGE_GAIN_DOWN, CTRL_IMAGE_IRIS_OPEN}));
    // Only the first push is released, so P83 appears once. The rest alternates between the prompt
    // of the item selected and the prompt of the step made on it.
    EXPECT_EQ(kb->requestText(), "P74 P83 P34 P75 P37 P73 P32");
    // Key presses of the knob's codes are not knob turns.
    dispatch(keyPress(KEYCODE_EXPOSURE_ITEM_UP));
    // The code does have a row in the table, so the event reaches a handler; it is the event's
    // kind that stops it, and the count stays at 3.
    EXPECT_EQ(commands(OP_IMAGE).size(), 3u);
}

TEST_F(KeyHandlers, SpeedStepAtABoundStoresNothing)
{
    SysStatus *s = kb->status();
    dispatch(knobPush(KEYCODE_SPEED_SELECT)); // 4 -> 5 pan speed
    ASSERT_EQ(s->getSpeedItem(), 5);
    kb->forgetRequests();
    // The row is edited from elsewhere meanwhile; a step at the bound leaves it alone.
    std::string db = dir.file("devices.db");
    // The SQL goes round the controller, whose current device still has address 1. If the step
    // wrote that whole record back, the 9 would be lost.
    ASSERT_TRUE(storetest::execSql(db, "UPDATE VIDEO_CONFERENCE_DEVICES SET ADDRESS = 9 WHERE CHANNEL = 1"));
    dispatch(knobTurn(KEYCODE_SPEED_ITEM_UP));
    std::vector<DisplayRequest> r = kb->requests();
    // This and the size check below are assertions because the lines after them index and copy
    // from the result.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].code, REFRESH_PAN_SPEED_GRADE);
    EXPECT_EQ(r[0].type, PROMPT_SHOW_TRANSIENT);
    ASSERT_EQ(r[0].data.size(), 4u);
    int32_t shown;
    memcpy(&shown, r[0].data.data(), 4);
    EXPECT_EQ(shown, 24);
    DeviceInfo row;
    // The call returns the number of rows found: 1 here, and 0 in the next test once the row is
    // deleted.
    ASSERT_EQ(kb->database()->getDeviceByChannel(&row, 1), 1);
    EXPECT_EQ(row.panSpeed, 24);
    EXPECT_EQ(row.address, 9);

    // A step down stores only the pan speed into the row as it is now.
    dispatch(knobTurn(KEYCODE_SPEED_ITEM_DOWN));
    ASSERT_EQ(kb->database()->getDeviceByChannel(&row, 1), 1);
    EXPECT_EQ(row.panSpeed, 23);
    EXPECT_EQ(row.address, 9) << "the edit made elsewhere survives";
    EXPECT_EQ(s->getCurrentPanSpeed(), 23);
}

TEST_F(KeyHandlers, SpeedStepOfADeletedCameraBringsNothingBack)
{
    std::string db = dir.file("devices.db");
    ASSERT_TRUE(storetest::execSql(db, "DELETE FROM VIDEO_CONFERENCE_DEVICES WHERE CHANNEL = 1"));
    // No selector push is needed, since the speed item starts at zoom speed. The value in the
    // status changes even though there is no row to store it in.
    dispatch(knobTurn(KEYCODE_SPEED_ITEM_DOWN)); // zoom speed 7 -> 6
    EXPECT_EQ(kb->status()->getCurrentZoomSpeed(), 6);
    DeviceInfo row;
    // A store that inserted a missing row would bring the deleted camera back, and this would
    // return 1.
    EXPECT_EQ(kb->database()->getDeviceByChannel(&row, 1), 0);
}

TEST_F(KeyHandlers, KnobSelectorsShowTheirItem)
{
    // Three pushes take the item from 4 through 5 and 6 back to 4, shown as P69, P70 and P71.
    dispatch(knobPush(KEYCODE_SPEED_SELECT));
    dispatch(knobPush(KEYCODE_SPEED_SELECT));
    dispatch(knobPush(KEYCODE_SPEED_SELECT));
    dispatch(knobPush(KEYCODE_COLOR_GAIN_SELECT));
    // The same knob acts on blue here and on red after the next push, so the order of pushes and
    // turns decides which gain command is sent.
    dispatch(knobTurn(KEYCODE_COLOR_GAIN_UP));
    dispatch(knobPush(KEYCODE_COLOR_GAIN_SELECT));
    dispatch(knobTurn(KEYCODE_COLOR_GAIN_DOWN));
    dispatch(knobRelease(KEYCODE_COLOR_GAIN_SELECT));
    EXPECT_EQ(kb->requestText(), "P69 P70 P71 P66 P22 P67 P21 P83");
    EXPECT_EQ(commands(OP_IMAGE), (std::vector<int>{CTRL_IMAGE_BGAIN_UP, CTRL_IMAGE_RGAIN_DOWN}));
}

TEST_F(KeyHandlers, FocusModeKnobAndToggles)
{
    dispatch(knobPush(KEYCODE_FOCUS_MODE)); // 11 at start: auto
    dispatch(knobRelease(KEYCODE_FOCUS_MODE));
    dispatch(knobPush(KEYCODE_FOCUS_MODE));
    dispatch(keyPress(KEYCODE_BACKLIGHT));
    dispatch(keyPress(KEYCODE_BACKLIGHT));
    dispatch(keyPress(KEYCODE_AF_LOCK));
    EXPECT_EQ(commands(OP_IMAGE),
              (std::vector<int>{CTRL_IMAGE_FOCUS_AUTO, CTRL_IMAGE_FOCUS_MANUAL, CTRL_IMAGE_BACKLIGHT_ON,
                                CTRL_IMAGE_BACKLIGHT_OFF, CTRL_IMAGE_FOCUS_LOCK}));
    // Two pushes bring the mode back to manual, 11, and the lock key pressed afterwards does not
    // change it; the lock is kept as a flag of its own.
    EXPECT_EQ(kb->status()->getFocusMode(), 11);
    EXPECT_TRUE(kb->status()->isAfLockOn());
}

TEST_F(KeyHandlers, CameraKeyConnectsItsChannel)
{
    // Channel 3 has address 4, so a mix-up of the two numbers cannot pass the checks at the end.
    DeviceInfo third = pelcoRecord(3, 4);
    ASSERT_EQ(storeDevice(kb->database(), &third), 0);
    dispatch(keyPress(KEYCODE_CAM_3));
    std::vector<DisplayRequest> r = kb->requests();
    // The page change first drops what the display still had queued, the camera number it was
    // asked for a moment before included; the control page shows the new camera.
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0].kind, DISPLAY_REQUEST_CLEAR);
    EXPECT_EQ(r[1].code, REFRESH_SHOW_CONTROL_PAGE);
    // The payload is a whole DeviceInfo as raw bytes, so its size must match before it is copied
    // out.
    ASSERT_EQ(r[1].data.size(), sizeof(DeviceInfo));
    DeviceInfo shown;
    memcpy(&shown, r[1].data.data(), sizeof(shown));
    EXPECT_EQ(shown.channel, 3);
    EXPECT_EQ(kb->status()->getCurrentChannel(), 3);
    ASSERT_FALSE(cameraScript().connects.empty());
    EXPECT_EQ(cameraScript().connects.back().address, 4);
}

TEST_F(KeyHandlers, ViscaAddressOnlyForAnAnalogViscaCamera)
{
    dispatch(keyPress(KEYCODE_VISCA_ADDRESS_SET)); // Pelco camera
    current.analogProtocol = PROTOCOL_VISCA;
    current.address = 0x1203;
    kb->status()->setCurrentDevice(&current);
    kb->status()->setActiveInterface(ACTIVE_INTERFACE_NETWORK);
    dispatch(keyPress(KEYCODE_VISCA_ADDRESS_SET));
    // Each press so far met only one of the two conditions: the first had the analog interface but
    // a Pelco camera, the second a VISCA camera but the network interface.
    EXPECT_TRUE(commands(OP_OTHER).empty());
    kb->status()->setActiveInterface(ACTIVE_INTERFACE_ANALOG);
    dispatch(keyPress(KEYCODE_VISCA_ADDRESS_SET));
    dispatch(keyRelease(KEYCODE_VISCA_ADDRESS_SET));
    EXPECT_EQ(commands(OP_OTHER), (std::vector<int>{CTRL_OTHER_SET_ADDRESS}));
}

TEST_F(KeyHandlers, MatrixCycle)
{
    SysStatus *s = kb->status();
    size_t connects = cameraScript().connects.size();
    // A key number other than 0 is set before each step, so that a reset to 0 can be seen.
    // Entering matrix and basic mode resets it; entering normal mode keeps the 7.
    s->setMatrixKey(5);
    kb->forgetRequests();
    kb->cycleMatrixMode();
    EXPECT_EQ(s->getMatrixMode(), MATRIX_MODE_MATRIX);
    EXPECT_EQ(s->getMatrixKey(), 0);
    EXPECT_EQ(kb->requestText(), "P107");
    s->setMatrixKey(6);
    kb->forgetRequests();
    kb->cycleMatrixMode();
    EXPECT_EQ(s->getMatrixMode(), MATRIX_MODE_BASIC);
    EXPECT_EQ(s->getMatrixKey(), 0);
    EXPECT_EQ(cameraScript().connects.size(), connects + 1) << "basic mode reconnects the current camera";
    // The reconnection's page change drops the mode prompt still waiting and repaints the page,
    // whose matrix row shows the mode.
    EXPECT_EQ(kb->requestText(), "C 78 86");
    s->setMatrixKey(7);
    kb->forgetRequests();
    kb->cycleMatrixMode();
    EXPECT_EQ(s->getMatrixMode(), MATRIX_MODE_NORMAL);
    EXPECT_EQ(s->getMatrixKey(), 7);
    // A mode outside the cycle is left as it is and prompts nothing. The requests are not
    // forgotten in between, so the one P106 belongs to the step into normal mode.
    s->setMatrixMode(9);
    kb->cycleMatrixMode();
    EXPECT_EQ(s->getMatrixMode(), 9);
    EXPECT_EQ(kb->requestText(), "P106");
}

TEST_F(KeyHandlers, ReservedPagePassesKeysToTheDisplay)
{
    // Changing the page in the status is enough to bring the other table into use, as dispatch()
    // looks it up from there.
    kb->status()->setPage(MENU_PAGE_RESERVED_1);
    dispatch(joystick(KEYCODE_JOY_UP, 0x08));
    dispatch(joystick(KEYCODE_JOY_CENTER, 0));
    dispatch(keyPress(KEYCODE_ENTER));
    dispatch(keyPress(KEYCODE_BACK));
    dispatch(joystick(KEYCODE_JOY_UP_LEFT, 0x88)); // no row on that page
    EXPECT_EQ(kb->requestText(), "79 I11/2 I15/2 I16/1");
    // Even the joystick events must not reach the camera while this page is up.
    EXPECT_TRUE(cameraScript().callsCopy().empty());
}

TEST_F(KeyHandlers, PageKeysAndNoEventHooks)
{
    dispatch(keyPress(KEYCODE_SET_PRESET));
    dispatch(keyPress(KEYCODE_GOTO_PRESET));
    dispatch(keyPress(KEYCODE_DELETE_PRESET));
    dispatch(keyPress(KEYCODE_CAM_ID));
    dispatch(keyPress(KEYCODE_108));
    dispatch(keyRelease(KEYCODE_SET_PRESET));
    // Five presses give five page requests in the order pressed; the release at the end adds none.
    EXPECT_EQ(kb->requestText(), "97 98 99 96 93");
    // The handlers are called directly here, without the table, and with no event. They must
    // return without a camera command.
    kb->onKey37(nullptr);
    kb->onJoyUp(nullptr);
    kb->onTele(nullptr);
    kb->onWbModeKey(nullptr);
    kb->onKnobReleaseEvent(nullptr);
    EXPECT_TRUE(cameraScript().callsCopy().empty());
}

} // namespace
