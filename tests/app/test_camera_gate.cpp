// The camera connection and the command gate of the controller, with stand-in cameras behind the
// connection factory and a real device store: result mapping, the gate as one table, interface
// choice, the reconnect fallbacks, the display requests of a connection, and commands racing with
// reconnections.
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

#include "app/ConnectMaps.h"
#include "status/SysStatus.h"
#include "common/LockGuard.h"
#include "input/KeyCode.h"
#include "store/Database.h"
#include "tests/app/ControllerFixture.h"

using namespace apptest;

namespace {

class Gate : public ::testing::Test {
protected:
    void SetUp() override
    {
        cameraScript().reset();
        kb.reset(new TestKeyboard(dir.file("devices.db")));
    }
    void TearDown() override
    {
        // The controller still owns its last camera, so it has to go before the count is read.
        kb.reset();
        EXPECT_EQ(cameraScript().alive, 0) << "every camera object is released with the controller";
    }
    SysStatus *status() { return kb->status(); }
    // A connection made through the real steps; the store holds the record first.
    int connectStored(DeviceInfo record)
    {
        EXPECT_EQ(storeDevice(kb->database(), &record), 0);
        return kb->connectDevice(&record);
    }

    storetest::TempDir dir;
    std::unique_ptr<TestKeyboard> kb;
};

} // namespace

TEST(ConnectMaps, ResultsModesAndPositions)
{
    // 1 and 12 share one state, while 2, 7 and -1 have none of their own and end in
    // CONNECT_STATUS_FAIL.
    const struct {
        int result;
        int state;
    } results[] = {{0, CONNECT_STATUS_SUCC},         {1, CONNECT_STATUS_AUTH_FAIL}, {12, CONNECT_STATUS_AUTH_FAIL},
                   {28, CONNECT_STATUS_TIMEOUT},     {401, CONNECT_STATUS_UNAUTHORIZED},
                   {-1, CONNECT_STATUS_FAIL},        {7, CONNECT_STATUS_FAIL},      {2, CONNECT_STATUS_FAIL}};
    for (const auto &row : results) {
        EXPECT_EQ(connectStatusOfResult(row.result), row.state) << "result " << row.result;
    }
    // The right-hand number is the position kept in the status. Automatic modes and values without
    // a position of their own both give 0, so 0 does not prove that the camera reported automatic.
    const int wb[][2] = {{INQ_WB_MANUAL, 4}, {INQ_WB_INDOOR, 1}, {INQ_WB_OUTDOOR, 2}, {INQ_WB_ONE_PUSH, 3},
                         {INQ_WB_AUTO, 0},   {INQ_WB_ATW, 0},    {INQ_RESULT_UNKNOWN, 0}, {0, 0}};
    for (const auto &row : wb) {
        EXPECT_EQ(whiteBalancePositionOf(row[0]), row[1]) << "white balance " << row[0];
    }
    const int ae[][2] = {{INQ_AE_MANUAL, 1}, {INQ_AE_SHUTTER_PRIORITY, 2}, {INQ_AE_IRIS_PRIORITY, 3},
                         {INQ_AE_BRIGHT, 4}, {INQ_AE_AUTO, 0},             {INQ_AE_MODE_0C, 0}, {99, 0}};
    for (const auto &row : ae) {
        EXPECT_EQ(exposurePositionOf(row[0]), row[1]) << "exposure " << row[0];
    }
}

TEST_F(Gate, EachFactoryResultGivesItsStateAndAFailureLeavesNoCamera)
{
    // Success stands last so that the loop leaves a connected camera behind for the command after
    // it.
    const struct {
        int result;
        int state;
    } rows[] = {{1, CONNECT_STATUS_AUTH_FAIL}, {12, CONNECT_STATUS_AUTH_FAIL}, {28, CONNECT_STATUS_TIMEOUT},
                {401, CONNECT_STATUS_UNAUTHORIZED}, {-1, CONNECT_STATUS_FAIL},  {7, CONNECT_STATUS_FAIL},
                {0, CONNECT_STATUS_SUCC}};
    // The record is not put in the store: connectDevice works from the record it is given.
    DeviceInfo record = pelcoRecord(1, 3);
    for (const auto &row : rows) {
        cameraScript().connectResult = row.result;
        EXPECT_EQ(kb->connectDevice(&record), row.result);
        EXPECT_EQ(status()->getConnectStatus(), row.state) << "result " << row.result;
        // Both directions are checked: a failure leaves no object, and a success leaves one.
        EXPECT_EQ(kb->protocol() == nullptr, row.result != 0) << "result " << row.result;
        if (row.result != 0) {
            testing::internal::CaptureStdout();
            EXPECT_EQ(kb->ptzCtrl(CTRL_PTZ_UP, nullptr, true), -1);
            std::string log = testing::internal::GetCapturedStdout();
            EXPECT_NE(log.find("connect != CONNECT_STATUS_SUCC"), std::string::npos) << log;
        }
    }
    EXPECT_EQ(kb->ptzCtrl(CTRL_PTZ_UP, nullptr, true), 0);
    // Six refused commands came before this one. Had the gate let one through, the list would hold
    // more than a single entry.
    EXPECT_EQ(cameraScript().commands(OP_PTZ), std::vector<int>({CTRL_PTZ_UP})) << "only the connected camera got one";
}

TEST_F(Gate, ConnectInfoPerProtocol)
{
    DeviceInfo r = makeNewDeviceInfo();
    r.ctrlPort = 5678;
    r.address = 9;
    r.baudrate = 4800;
    r.domainType = 1;
    strcpy(r.ip, "cam-7.local");
    strcpy(r.ctrlUsername, "operator");
    strcpy(r.ctrlPassword, "secret");
    // Each row tells which of the filled record's fields may reach the factory. A network protocol
    // takes host and port, a serial one address and baud rate, and an unknown number such as 9 or
    // -3 gives protocol 0 with neither.
    const struct {
        int protocol;
        int infoProtocol;
        bool network;
        bool user;
        bool password;
    } rows[] = {
        {PROTOCOL_ONVIF, 1, true, true, true},          {PROTOCOL_VISCA_UDP, 2, true, false, false},
        {PROTOCOL_VISCA_TCP, 3, true, false, false},    {PROTOCOL_SONY_VISCA_UDP, 4, true, false, false},
        {PROTOCOL_VISCA_WEBSOCKET, 8, true, false, true}, {PROTOCOL_VISCA, 5, false, false, false},
        {PROTOCOL_PELCOD, 6, false, false, false},      {PROTOCOL_PELCOP, 7, false, false, false},
        {0, 0, false, false, false},                    {9, 0, false, false, false},
        {-3, 0, false, false, false},
    };
    for (const auto &row : rows) {
        ConnectInfo info;
        // The pattern makes a field that fillConnectInfo skips stand out: an untouched port would
        // read 0x5a5a5a5a, not 0.
        memset(&info, 0x5a, sizeof(info)); // whatever was there before is cleared
        kb->fillConnectInfo(row.protocol, &r, &info);
        SCOPED_TRACE("protocol " + std::to_string(row.protocol));
        EXPECT_EQ(info.protocol, row.infoProtocol);
        EXPECT_EQ(info.domainType, 1);
        EXPECT_EQ(info.port, row.network ? 5678 : 0);
        EXPECT_STREQ(info.host, row.network ? "cam-7.local" : "");
        EXPECT_STREQ(info.username, row.user ? "operator" : "");
        EXPECT_STREQ(info.password, row.password ? "secret" : "");
        // 5, 6 and 7 are the numbers of the serial protocols in this table, so 8, the websocket,
        // is on the network side although it comes after them.
        bool serial = row.infoProtocol >= 5 && row.infoProtocol <= 7;
        EXPECT_EQ(info.address, serial ? 9 : 0);
        EXPECT_EQ(info.baudrate, serial ? 4800 : 0);
    }
    // Texts are cut at their field, always terminated.
    memset(r.ip, 'h', sizeof(r.ip) - 1);
    ConnectInfo info;
    kb->fillConnectInfo(PROTOCOL_ONVIF, &r, &info);
    // The length equals the field less its terminator, so the text fills host to the last usable
    // byte and still ends inside it.
    EXPECT_EQ(strlen(info.host), sizeof(info.host) - 1);
}

// The gate as one table: the states that allow a command, the camera's answer, the page and
// showResult, against what reaches the camera, the result and what the display is asked to show.
TEST_F(Gate, CommandGateTable)
{
    DeviceInfo record = pelcoRecord(1, 1);
    // One connection serves the whole table. The rows change the status and the script but not the
    // camera object, so a refusal comes from the gate and not from a missing camera.
    ASSERT_EQ(kb->connectDevice(&record), 0);
    // Eleven rows run through four kinds of command, 44 cases in all. A command is sent when the
    // connection has succeeded and the active interface is analog or the network is set up.
    // Failures are shown if the caller asks for it and the control page is up; the return value is
    // -1 in either case.
    const struct {
        const char *label;
        int connect;
        int active;
        int network;
        int page;
        int cameraResult;
        bool show;
        bool sent;
        int rc;
        const char *shown; // refresh codes queued; 84 carries the result
        const char *log;
    } rows[] = {
        {"connected, analog", CONNECT_STATUS_SUCC, ACTIVE_INTERFACE_ANALOG, NETWORK_STATUS_SETUP_FAIL,
         MENU_PAGE_CONTROL, CTRL_RESULT_SUCC, true, true, 0, "", nullptr},
        {"connected, network set up", CONNECT_STATUS_SUCC, ACTIVE_INTERFACE_NETWORK, NETWORK_STATUS_SETUP_SUCC,
         MENU_PAGE_CONTROL, CTRL_RESULT_SUCC, true, true, 0, "", nullptr},
        {"network not set up", CONNECT_STATUS_SUCC, ACTIVE_INTERFACE_NETWORK, NETWORK_STATUS_LINK_UP,
         MENU_PAGE_CONTROL, CTRL_RESULT_SUCC, true, false, -1, "", "network != NETWORK_STATUS_SETUP_SUCC"},
        {"connecting", CONNECT_STATUS_CONNECTING, ACTIVE_INTERFACE_ANALOG, NETWORK_STATUS_SETUP_SUCC,
         MENU_PAGE_CONTROL, CTRL_RESULT_SUCC, true, false, -1, "", "connect != CONNECT_STATUS_SUCC"},
        {"timed out", CONNECT_STATUS_TIMEOUT, ACTIVE_INTERFACE_ANALOG, NETWORK_STATUS_SETUP_SUCC,
         MENU_PAGE_CONTROL, CTRL_RESULT_SUCC, true, false, -1, "", "connect != CONNECT_STATUS_SUCC"},
        {"camera fails, shown", CONNECT_STATUS_SUCC, ACTIVE_INTERFACE_ANALOG, NETWORK_STATUS_SETUP_FAIL,
         MENU_PAGE_CONTROL, CTRL_RESULT_FAIL, true, true, -1, "84:2", nullptr},
        {"camera times out, shown", CONNECT_STATUS_SUCC, ACTIVE_INTERFACE_ANALOG, NETWORK_STATUS_SETUP_FAIL,
         MENU_PAGE_CONTROL, CTRL_RESULT_TIMEOUT, true, true, -1, "84:3", nullptr},
        {"not supported, shown", CONNECT_STATUS_SUCC, ACTIVE_INTERFACE_NETWORK, NETWORK_STATUS_SETUP_SUCC,
         MENU_PAGE_CONTROL, CTRL_RESULT_NOT_SUPPORT, true, true, -1, "84:5", nullptr},
        {"camera fails, not asked to show", CONNECT_STATUS_SUCC, ACTIVE_INTERFACE_ANALOG, NETWORK_STATUS_SETUP_FAIL,
         MENU_PAGE_CONTROL, CTRL_RESULT_FAULT, false, true, -1, "", nullptr},
        {"camera fails on a menu page", CONNECT_STATUS_SUCC, ACTIVE_INTERFACE_ANALOG, NETWORK_STATUS_SETUP_FAIL,
         MENU_PAGE_SETTINGS, CTRL_RESULT_FAIL, true, true, -1, "", nullptr},
        {"camera fails on the reserved page", CONNECT_STATUS_SUCC, ACTIVE_INTERFACE_ANALOG,
         NETWORK_STATUS_SETUP_FAIL, MENU_PAGE_RESERVED_1, CTRL_RESULT_FAIL, true, true, -1, "", nullptr},
    };
    // menuCtrl takes a number where the others take a CtrlParam, so it does not fit this pointer
    // type; its entry holds nullptr and the loop calls it by name.
    typedef int (Keyboard::*Wrapper)(int, CtrlParam *, bool);
    const struct {
        int op;
        int cmd;
        Wrapper call;
    } wrappers[] = {{OP_PTZ, CTRL_PTZ_HOME, &Keyboard::ptzCtrl},
                    {OP_IMAGE, CTRL_IMAGE_FOCUS_AUTO, &Keyboard::imageCtrl},
                    {OP_OTHER, CTRL_OTHER_SET_ADDRESS, &Keyboard::otherCtrl},
                    {OP_MENU, CTRL_MENU_ON, nullptr}};
    for (const auto &row : rows) {
        for (const auto &w : wrappers) {
            SCOPED_TRACE(std::string(row.label) + ", op " + std::to_string(w.op));
            cameraScript().calls.clear();
            cameraScript().commandResult = row.cameraResult;
            status()->setConnectStatus(row.connect);
            status()->setActiveInterface(row.active);
            status()->setNetworkStatus(row.network);
            status()->setPage(row.page);
            // Done after the status is set, so that what is compared below was queued by the
            // command alone.
            kb->forgetRequests();
            CtrlParam param;
            memset(&param, 0, sizeof(param));
            testing::internal::CaptureStdout();
            int rc = w.call != nullptr ? ((*kb).*w.call)(w.cmd, &param, row.show) : kb->menuCtrl(w.cmd, 0, row.show);
            std::string log = testing::internal::GetCapturedStdout();
            EXPECT_EQ(rc, row.rc);
            std::vector<int> sent = cameraScript().commands(w.op);
            EXPECT_EQ(sent, row.sent ? std::vector<int>({w.cmd}) : std::vector<int>());
            // Joins codes and 4-byte values without a space: code 84 carrying result 2 gives
            // "84:2". A clearing would add a "0" and fail the comparison, so the rows also check
            // that a command leaves the queues alone.
            std::string shown;
            for (const DisplayRequest &r : kb->requests()) {
                shown += std::to_string(r.code);
                if (r.data.size() == 4) {
                    shown += ":" + std::to_string(TestKeyboard::intData(r));
                }
            }
            EXPECT_EQ(shown, row.shown);
            if (row.log != nullptr) {
                EXPECT_NE(log.find(row.log), std::string::npos) << log;
            }
        }
    }
}

TEST_F(Gate, PresetCallRemembersThePresetOnlyWhenCarriedOut)
{
    DeviceInfo record = pelcoRecord(1, 1);
    ASSERT_EQ(kb->connectDevice(&record), 0);
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    // Each later attempt uses preset 9 or no block at all, so a 7 that is still there shows that
    // the attempt did not overwrite it.
    param.preset = 7;
    EXPECT_EQ(kb->ptzCtrl(CTRL_PTZ_CALL_PRESET, &param, true), 0);
    EXPECT_EQ(status()->getLastPreset(), 7);
    param.preset = 9;
    EXPECT_EQ(kb->ptzCtrl(CTRL_PTZ_SET_PRESET, &param, true), 0);
    EXPECT_EQ(status()->getLastPreset(), 7) << "storing a preset is not calling it";
    cameraScript().commandResult = CTRL_RESULT_TIMEOUT;
    EXPECT_EQ(kb->ptzCtrl(CTRL_PTZ_CALL_PRESET, &param, true), -1);
    EXPECT_EQ(status()->getLastPreset(), 7);
    cameraScript().commandResult = CTRL_RESULT_SUCC;
    // The command is sent and succeeds, but without a block there is no preset number to remember.
    EXPECT_EQ(kb->ptzCtrl(CTRL_PTZ_CALL_PRESET, nullptr, true), 0) << "a call without a block";
    EXPECT_EQ(status()->getLastPreset(), 7);
}

TEST_F(Gate, InquiryHasNoGateAndNoDisplay)
{
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    EXPECT_EQ(kb->inquireImage(CTRL_IMAGE_INQ_FOCUS_MODE, &param), -1) << "no camera object";
    DeviceInfo record = pelcoRecord(1, 1);
    ASSERT_EQ(kb->connectDevice(&record), 0);
    // In this state the gate refuses a command, so the 0 below shows that an inquiry goes past it.
    // The control page is set for the same reason: a failing command would show its result there.
    status()->setConnectStatus(CONNECT_STATUS_TIMEOUT);
    status()->setPage(MENU_PAGE_CONTROL);
    kb->forgetRequests();
    EXPECT_EQ(kb->inquireImage(CTRL_IMAGE_INQ_FOCUS_MODE, &param), 0);
    cameraScript().commandResult = CTRL_RESULT_FAIL;
    EXPECT_EQ(kb->inquireImage(CTRL_IMAGE_INQ_FOCUS_MODE, &param), -1);
    EXPECT_EQ(kb->requestText(), "");
    // Both inquiries reached the camera, the failing one as well; the one made before the
    // connection had no object to reach.
    EXPECT_EQ(cameraScript().commands(OP_IMAGE).size(), 2u);
}

TEST_F(Gate, ConnectionShowsTheCameraThenItsStateAndResetsTheRun)
{
    DeviceInfo record = pelcoRecord(4, 2);
    record.customNum = 3;
    // The menu flag and two toggles far apart are set beforehand, since a reset of values that are
    // already zero would prove nothing.
    status()->setCamMenuOn(true);
    int32_t *toggles = kb->customToggles();
    toggles[0] = 1;
    toggles[31] = 1;
    long long start = monotonicMs();
    testing::internal::CaptureStdout();
    ASSERT_EQ(kb->connectDevice(&record), 0);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_GE(monotonicMs() - start, 800) << "the LCD shows the camera before the connection";
    EXPECT_FALSE(status()->isCamMenuOn());
    for (int i = 0; i < KEYBOARD_CUSTOM_BUTTON_MAX; i++) {
        EXPECT_EQ(toggles[i], 0) << i;
    }
    std::vector<DisplayRequest> shown = kb->requests();
    // The exact count matters: the clearing, the page and the state, with nothing else queued in
    // between.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].kind, DISPLAY_REQUEST_CLEAR) << "older texts go before the page change";
    EXPECT_EQ(shown[1].code, REFRESH_SHOW_CONTROL_PAGE);
    ASSERT_EQ(shown[1].data.size(), sizeof(DeviceInfo));
    // The page request carries the whole record byte for byte, so the display can draw the camera
    // without asking the store.
    EXPECT_EQ(memcmp(shown[1].data.data(), &record, sizeof(DeviceInfo)), 0);
    EXPECT_EQ(shown[2].code, REFRESH_CONNECT_STATE);
    EXPECT_TRUE(shown[2].data.empty());
    EXPECT_EQ(status()->getCurrentChannel(), 4);
    EXPECT_EQ(status()->getConnectStatus(), CONNECT_STATUS_SUCC);
    EXPECT_NE(log.find("custom button 3 for key 91"), std::string::npos) << "the record's button starts";
    EXPECT_TRUE(cameraScript().commands(OP_IMAGE).empty()) << "no camera-block inquiry for a Pelco record";

    cameraScript().connectResult = 28;
    // The record still names a button, so its absence from the log is due to the failed connection
    // and not to a record without one.
    record.customNum = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(kb->connectDevice(&record), 28);
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("custom button"), std::string::npos) << "no button after a failed connection";
}

// Button 3 in the test before keeps its number, while 1 turns into 0 on the way.
TEST_F(Gate, ButtonOneIsHandedOverAsZero)
{
    DeviceInfo record = pelcoRecord(2, 2);
    record.customNum = 1;
    testing::internal::CaptureStdout();
    ASSERT_EQ(kb->connectDevice(&record), 0);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("custom button 0 for key 91"), std::string::npos) << log;
}

TEST_F(Gate, NetworkViscaRecordReadsTheCameraModesAfterConnecting)
{
    cameraScript().wbMode = INQ_WB_OUTDOOR;
    cameraScript().aeMode = INQ_AE_IRIS_PRIORITY;
    // The result of a failed inquiry is shown on the control page alone, which the last check of
    // this test depends on.
    status()->setPage(MENU_PAGE_CONTROL);
    // The active interface is analog: the serial protocol connects, and the inquiry still goes out
    // because the record names a network VISCA protocol.
    DeviceInfo record = viscaNetworkRecord(3, "10.1.1.9", 52381);
    record.analogProtocol = PROTOCOL_PELCOP;
    ASSERT_EQ(kb->connectDevice(&record), 0);
    ASSERT_EQ(cameraScript().connects.size(), 1u);
    EXPECT_EQ(cameraScript().connects[0].protocol, PROTOCOL_PELCOP);
    EXPECT_EQ(cameraScript().commands(OP_IMAGE), std::vector<int>({CTRL_IMAGE_INQ_CAMERA_BLOCK}));
    // INQ_WB_OUTDOOR is stored as position 2 and INQ_AE_IRIS_PRIORITY as 3, the positions from the
    // ConnectMaps table and not the raw values.
    EXPECT_EQ(status()->getWhiteBalanceMode(), 2);
    EXPECT_EQ(status()->getExposureMode(), 3);

    // A camera that cannot answer the inquiry leaves the modes and shows its result.
    cameraScript().commandResult = CTRL_RESULT_NOT_SUPPORT;
    // Manual would be stored as position 4, so the 2 found afterwards shows that the failed
    // inquiry was not used.
    cameraScript().wbMode = INQ_WB_MANUAL;
    kb->forgetRequests();
    // The connection still counts as made: a failed inquiry does not change its result.
    ASSERT_EQ(kb->connectDevice(&record), 0);
    EXPECT_EQ(status()->getWhiteBalanceMode(), 2);
    EXPECT_EQ(status()->getExposureMode(), 3);
    // In order: queues cleared, control page, connection state, and then the inquiry's result,
    // which comes last because the modes are read after the camera is connected.
    EXPECT_EQ(kb->requestText(), "C 78 86 84");
}

TEST_F(Gate, ReadingCameraModesWithoutACameraChangesNothing)
{
    // Values other than 0, because 0 is also what an unknown answer maps to and would hide an
    // overwrite.
    status()->setWhiteBalanceMode(3);
    status()->setExposureMode(2);
    kb->readCameraModes();
    EXPECT_EQ(status()->getWhiteBalanceMode(), 3);
    EXPECT_EQ(status()->getExposureMode(), 2);
}

TEST_F(Gate, InterfaceChoosesTheProtocol)
{
    DeviceInfo record = viscaNetworkRecord(5, "10.2.2.2", 1259);
    record.analogProtocol = PROTOCOL_PELCOD;

    // Choosing the network is not enough; it must also be set up, or the controller does not call
    // the factory, as the last part shows.
    status()->setActiveInterface(ACTIVE_INTERFACE_NETWORK);
    status()->setNetworkStatus(NETWORK_STATUS_SETUP_SUCC);
    ASSERT_EQ(kb->connectDevice(&record), 0);
    ASSERT_EQ(cameraScript().connects.size(), 1u);
    EXPECT_EQ(cameraScript().connects[0].protocol, PROTOCOL_VISCA_UDP);
    EXPECT_STREQ(cameraScript().connects[0].host, "10.2.2.2");

    status()->setActiveInterface(ACTIVE_INTERFACE_ANALOG);
    // The same record connects a second time and only the interface differs, so the change of
    // protocol comes from the interface.
    ASSERT_EQ(kb->connectDevice(&record), 0);
    ASSERT_EQ(cameraScript().connects.size(), 2u);
    EXPECT_EQ(cameraScript().connects[1].protocol, PROTOCOL_PELCOD);

    // Network interface without an address: the record is remembered, nothing connects, and the
    // previous camera is let go.
    DeviceInfo other = viscaNetworkRecord(6, "10.2.2.3", 1259);
    status()->setActiveInterface(ACTIVE_INTERFACE_NETWORK);
    status()->setNetworkStatus(NETWORK_STATUS_LINK_UP);
    EXPECT_EQ(kb->connectDevice(&other), -1);
    // Still two: the factory was not called. The old camera is therefore released by the
    // controller itself and not by the factory's clearing of the slot.
    EXPECT_EQ(cameraScript().connects.size(), 2u);
    EXPECT_EQ(status()->getCurrentChannel(), 6);
    EXPECT_EQ(status()->getConnectStatus(), CONNECT_STATUS_FAIL);
    EXPECT_EQ(kb->protocol(), nullptr);
}

TEST_F(Gate, ChannelWithoutARecordChangesNothing)
{
    DeviceInfo record = pelcoRecord(1, 1);
    ASSERT_EQ(storeDevice(kb->database(), &record), 0);
    ASSERT_EQ(kb->onConnectDev(1), 0);
    // The pointer is kept to show that the very same object survives, not just that some camera is
    // connected.
    ProtocolFactory *before = kb->protocol();
    kb->forgetRequests();
    EXPECT_EQ(kb->onConnectDev(2), -1);
    EXPECT_EQ(kb->connectMatrixChannel(2), -1);
    EXPECT_EQ(kb->protocol(), before);
    EXPECT_EQ(status()->getConnectStatus(), CONNECT_STATUS_SUCC);
    EXPECT_EQ(kb->requestText(), "");

    cameraScript().connectResult = 28;
    // Unlike connectDevice, onConnectDev does not pass on the factory's 28; a caller who needs the
    // outcome has to read the connection state.
    EXPECT_EQ(kb->onConnectDev(1), 0) << "a record was found; the outcome is in the state";
    EXPECT_EQ(status()->getConnectStatus(), CONNECT_STATUS_TIMEOUT);
}

TEST_F(Gate, MatrixConnectionKeepsTheCurrentCamera)
{
    DeviceInfo first = pelcoRecord(1, 1);
    DeviceInfo second = pelcoRecord(2, 7);
    ASSERT_EQ(storeDevice(kb->database(), &first), 0);
    ASSERT_EQ(storeDevice(kb->database(), &second), 0);
    ASSERT_EQ(kb->onConnectDev(1), 0);
    // The camera of channel 2 is connected while channel 1 stays current, so a later reconnect by
    // current device goes back to the first one.
    EXPECT_EQ(kb->connectMatrixChannel(2), 0);
    EXPECT_EQ(status()->getCurrentChannel(), 1);
    EXPECT_EQ(cameraScript().connects.back().address, 7);
    cameraScript().connectResult = 401;
    // Here the factory's own result comes back, in contrast to onConnectDev, which answers 0 once
    // a record is found.
    EXPECT_EQ(kb->connectMatrixChannel(2), 401);
    EXPECT_EQ(status()->getConnectStatus(), CONNECT_STATUS_UNAUTHORIZED);
    EXPECT_EQ(status()->getCurrentChannel(), 1);
    status()->setActiveInterface(ACTIVE_INTERFACE_NETWORK);
    EXPECT_EQ(kb->connectMatrixChannel(2), -1) << "network without an address";
    EXPECT_EQ(status()->getConnectStatus(), CONNECT_STATUS_FAIL);
    EXPECT_EQ(status()->getCurrentChannel(), 1);
}

TEST_F(Gate, ReconnectFallsBackToIdOneThenToTheDefaults)
{
    DeviceInfo one = pelcoRecord(1, 11);
    DeviceInfo five = pelcoRecord(5, 55);
    ASSERT_EQ(storeDevice(kb->database(), &one), 0);
    ASSERT_EQ(storeDevice(kb->database(), &five), 0);
    // The fallback looks for id 1, so the test is meaningful only if the first record stored in
    // the empty database got that id.
    ASSERT_EQ(one.id, 1);
    ASSERT_EQ(kb->onConnectDev(5), 0);
    EXPECT_EQ(kb->reconnectCurrentDevice(), 0);
    EXPECT_EQ(cameraScript().connects.back().address, 55) << "the current camera as stored";

    // storeDevice put the id into five, so the deletion can name the stored record. The status
    // still holds channel 5, which now has nothing behind it.
    ASSERT_EQ(kb->database()->deleteDevice(&five, sizeof(five)), 0);
    EXPECT_EQ(kb->reconnectCurrentDevice(), 0);
    EXPECT_EQ(cameraScript().connects.back().address, 11) << "deleted: camera id 1";
    EXPECT_EQ(status()->getCurrentChannel(), 1);

    ASSERT_EQ(kb->database()->deleteDevice(&one, sizeof(one)), 0);
    EXPECT_EQ(kb->reconnectCurrentDevice(), 0);
    DeviceInfo defaults = makeNewDeviceInfo();
    const ConnectInfo &last = cameraScript().connects.back();
    // The analog protocol is compared because this test leaves the interface at its analog
    // setting.
    EXPECT_EQ(last.protocol, defaults.analogProtocol) << "both gone: a new record's defaults";
    EXPECT_EQ(last.address, defaults.address);
    EXPECT_EQ(last.baudrate, defaults.baudrate);
    DeviceInfo current;
    status()->getCurrentDevice(&current);
    // The defaults also become the current device, so the status does not go on naming a deleted
    // camera.
    EXPECT_EQ(memcmp(&current, &defaults, sizeof(current)), 0);
}

TEST_F(Gate, RefreshClearsTheQueuesBeforeAPageChange)
{
    // The first four codes change the page and clear what waits; the last three paint on the page
    // that is there, and clearing for them would lose requests still to be shown.
    const struct {
        RefreshCode code;
        const char *shown;
    } rows[] = {{REFRESH_SHOW_CONTROL_PAGE, "C 78"}, {REFRESH_CAM, "C 81"},     {REFRESH_SEARCHING, "C 90"},
                {REFRESH_SHOW_DEVICE_LIST, "C 94"},  {REFRESH_CONNECT_STATE, "86"}, {REFRESH_CLEAR_STATUS, "83"},
                {REFRESH_DEVICE_LIST_RELOAD, "79"}};
    for (const auto &row : rows) {
        // Lays the marks again for each row. Without this, one clearing would put a "C" in front
        // of the rows that follow.
        kb->forgetRequests();
        kb->refreshUi(row.code, nullptr, 0);
        EXPECT_EQ(kb->requestText(), row.shown) << row.code;
    }
    kb->forgetRequests();
    long long start = monotonicMs();
    kb->refreshUi(REFRESH_SHOW_SETTINGS, nullptr, 0);
    EXPECT_GE(monotonicMs() - start, 1000) << "the settings page is given a second";
    EXPECT_EQ(kb->requestText(), "C 77");
    int32_t value = 12;
    kb->setPromptMsg(REFRESH_PRESET, PROMPT_SHOW_ALWAYS, &value, 4);
    std::vector<DisplayRequest> r = kb->requests();
    // The clearing and request 77 are still listed beside the prompt, so a prompt does not clear
    // the queues.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2].kind, DISPLAY_REQUEST_PROMPT);
    EXPECT_EQ(r[2].type, PROMPT_SHOW_ALWAYS);
    EXPECT_EQ(r[2].data.size(), 4u);
    // A length without data is refused; the early return leaves the caller with -1 and not with an
    // empty prompt.
    EXPECT_EQ(kb->setPromptMsg(REFRESH_PRESET, PROMPT_SHOW_ALWAYS, nullptr, 4), -1) << "data missing";
}

TEST_F(Gate, DeviceListReloadLoadsTheListFirst)
{
    DeviceInfo a = pelcoRecord(1, 1);
    DeviceInfo b = pelcoRecord(9, 2);
    ASSERT_EQ(storeDevice(kb->database(), &a), 0);
    ASSERT_EQ(storeDevice(kb->database(), &b), 0);
    kb->refreshUi(REFRESH_DEVICE_LIST_RELOAD, nullptr, 0);
    // The count is right as soon as refreshUi returns, though nothing takes requests off the queue
    // here: the controller loads the list itself before it asks for the repaint.
    EXPECT_EQ(status()->getDeviceCount(), 2);
}

TEST_F(Gate, ForwardersWaitForTheDisplayAndGiveUpAtTheRelease)
{
    // setDisplay swaps the pointer and nothing else, so the test has to keep the display and hand
    // it back before the controller is released.
    DisplaySystem *display = kb->display();
    kb->setDisplay(nullptr);
    std::atomic<bool> done(false);
    std::thread early([&] {
        kb->refreshUi(REFRESH_CONNECT_STATE, nullptr, 0);
        done = true;
    });
    // 50 ms lets the thread reach its wait; done would be true by now if the call had returned
    // without a display.
    usleep(50 * 1000);
    EXPECT_FALSE(done) << "a caller before the display waits for it";
    kb->setDisplay(display);
    early.join();
    EXPECT_EQ(kb->requestText(), "86");

    kb->setDisplay(nullptr);
    done = false;
    std::thread stuck([&] {
        kb->refreshUi(REFRESH_CONNECT_STATE, nullptr, 0);
        // The refresh before it has no result to check, so this call reports the giving up. It
        // also shows that a call made once the release has begun does not wait again.
        EXPECT_EQ(kb->setPromptMsg(REFRESH_UP, PROMPT_SHOW_ALWAYS, nullptr, 0), -1);
        done = true;
    });
    usleep(50 * 1000);
    long long start = monotonicMs();
    kb->stopThreads(); // the release starts
    stuck.join();
    EXPECT_LT(monotonicMs() - start, 1000);
    kb->setDisplay(display);
    // This is the request from the first half, as the queue was not emptied in between. A late one
    // would make it "86 86".
    EXPECT_EQ(kb->requestText(), "86") << "nothing was queued after the release began";
}

TEST_F(Gate, CameraStateLightsFollowInquiriesAndCommands)
{
    EXPECT_EQ(kb->updateFocusLed(), -1) << "no camera";
    EXPECT_FALSE(status()->isAutoFocus());
    DeviceInfo record = pelcoRecord(1, 1);
    ASSERT_EQ(kb->connectDevice(&record), 0);
    EXPECT_EQ(kb->updateExposureLed(), 0);
    EXPECT_FALSE(status()->isAutoExposure()) << "the stand-in leaves the answer unknown";

    // The rows build on each other. 26, 40 and 67 return again and again to switch their light on,
    // so that the next command has something to switch off: without the second 26, command 35
    // would find focus already off and prove nothing.
    const struct {
        int cmd;
        int focus;
        int exposure;
        int wb; // -1 unchanged
    } rows[] = {{26, 1, -1, -1}, {27, 0, -1, -1}, {26, 1, -1, -1}, {35, 0, -1, -1}, {40, -1, 1, -1},
                {44, -1, 0, -1}, {40, -1, 1, -1}, {63, -1, 0, -1}, {67, -1, -1, 1}, {73, -1, -1, 0},
                {67, -1, -1, 1}, {81, -1, -1, 0}, {67, -1, -1, 1}, {72, -1, -1, 1}, {1, -1, -1, 1}};
    for (const auto &row : rows) {
        // The state before the command is what a -1 column is compared with, so each row also
        // checks that the other lights stay as they were.
        bool focus = status()->isAutoFocus();
        bool exposure = status()->isAutoExposure();
        bool wb = status()->isAutoWhiteBalance();
        kb->updateLedsForCommand(row.cmd);
        EXPECT_EQ(status()->isAutoFocus(), row.focus < 0 ? focus : row.focus == 1) << row.cmd;
        EXPECT_EQ(status()->isAutoExposure(), row.exposure < 0 ? exposure : row.exposure == 1) << row.cmd;
        EXPECT_EQ(status()->isAutoWhiteBalance(), row.wb < 0 ? wb : row.wb == 1) << row.cmd;
    }
}

// Commands from three threads while a fourth replaces the camera object again and again: no command
// runs on a released object, each answers at once (busy or not), and nothing deadlocks. The lock
// check of the sanitizer builds aborts on a read-to-write upgrade.
TEST_F(Gate, CommandsRaceWithReconnections)
{
    DeviceInfo record = pelcoRecord(1, 1);
    ASSERT_EQ(storeDevice(kb->database(), &record), 0);
    ASSERT_EQ(kb->onConnectDev(1), 0);
    std::atomic<bool> stop(false);
    std::atomic<int> carried(0);
    std::vector<std::thread> senders;
    for (int t = 0; t < 3; t++) {
        senders.emplace_back([&, t] {
            // Each thread has a block of its own; a shared one would add a race of the test's
            // making.
            CtrlParam param;
            memset(&param, 0, sizeof(param));
            while (!stop) {
                param.preset = t;
                int rc = (t == 0) ? kb->ptzCtrl(CTRL_PTZ_CALL_PRESET, &param, true)
                                  : (t == 1) ? kb->imageCtrl(CTRL_IMAGE_FOCUS_AUTO, &param, true)
                                             : kb->menuCtrl(CTRL_MENU_UP, 0, false);
                // Refusals are expected, as the object may be busy or the gate closed, so they are
                // not counted and not treated as errors.
                if (rc == 0) {
                    carried++;
                }
                // Inquiries pass the gate, so they keep reaching for the camera object even while
                // the state says connecting.
                kb->inquireImage(CTRL_IMAGE_INQ_AE_MODE, &param);
            }
        });
    }
    for (int i = 0; i < 50; i++) {
        // Puts the state back to connecting for every round, so that the senders meet a closed
        // gate around the exchange as well as an open one.
        status()->setConnectStatus(CONNECT_STATUS_CONNECTING);
        EXPECT_EQ(kb->connectByInterface(&record), 0);
    }
    EXPECT_EQ(kb->reconnectCurrentDevice(), 0) << "and once through every step";
    // The senders loop until they see this, so it has to be set before the joins.
    stop = true;
    for (std::thread &t : senders) {
        t.join();
    }
    // How many commands get through depends on the timing of the threads; at least one must, or
    // the race did not take place.
    EXPECT_GT(carried.load(), 0);
    // One object from onConnectDev, 50 from the loop and one from the reconnect make 52. With a
    // single one alive, the 51 before it were released.
    EXPECT_EQ(cameraScript().made, 52);
    EXPECT_EQ(cameraScript().alive, 1);
}

#ifdef PTZ_LOCK_CHECKS
// A connection asked for by a thread that holds the component lock for reading would wait for
// itself; the checked builds stop the program at once instead.
TEST_F(Gate, ConnectionUnderTheReadLockAborts)
{
    DeviceInfo record = pelcoRecord(1, 1);
    // The block runs in a child process, so the abort and the lock it holds do not touch the
    // controller that TearDown releases.
    EXPECT_DEATH(
        {
            ReadLockGuard guard(kb->getComponentLock());
            kb->connectByInterface(&record);
        },
        "write lock requested while holding the read lock");
}
#endif
