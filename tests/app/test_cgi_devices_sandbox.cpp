// The camera-list and camera-control web requests over /tmp/CgiServer.sock, served by the controller
// with a real device store and stand-in cameras inside the sandbox: the sorted, masked list; saves
// that keep speeds and passwords and refuse a bad record; deletes; selection; presets; web page and
// matrix keys; the preset interface of outside controllers.
#include "tests/app/CgiServerFixture.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "app/CgiServer.h"
#include "common/CtrlCmd.h"
#include "common/Paths.h"
#include "status/CgiPayloads.h"
#include "status/SysStatus.h"
#include "store/Database.h"

using namespace apptest;
using namespace cgitest;

namespace {

// Ends in VALUES, so a case appends its rows in this column order: the two passwords come eleventh
// and twelfth, the three speeds last. Plain SQL lets a case fix the ids and field values without
// going through storeDevice().
const char kInsertColumns[] = "INSERT INTO VIDEO_CONFERENCE_DEVICES (ID, IP, CTRL_PORT, RTSP_PORT, ADDRESS, BAUDRATE, "
                              "NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE, CTRL_PASSWORD, "
                              "RTSP_PASSWORD, PAN_SPEED, TILT_SPEED, ZOOM_SPEED) VALUES ";

class CgiDevicesTest : public CgiServerFixture {
protected:
    // The base class goes first because status() works through kb. The control page is the
    // starting point since the page decides whether a save asks for a reconnect.
    void SetUp() override
    {
        CgiServerFixture::SetUp();
        status()->setActiveInterface(ACTIVE_INTERFACE_ANALOG);
        status()->setPage(MENU_PAGE_CONTROL);
    }

    SysStatus *status() { return kb->status(); }
    // sql() and query() work on the database file by its path, beside the controller's own store
    // object, so they see what was really written.
    bool sql(const std::string &text) { return storetest::execSql(dbPath, text); }
    std::string query(const std::string &text) { return storetest::querySql(dbPath, text); }
    // A stored camera made current and connected.
    DeviceInfo connected(int channel)
    {
        // One number serves as both channel and address. Cases that must tell the two apart build
        // their own record, such as pelcoRecord(2, 7).
        DeviceInfo d = pelcoRecord(channel, channel);
        EXPECT_EQ(storeDevice(kb->database(), &d), 0);
        EXPECT_EQ(kb->connectDevice(&d), 0);
        // Returned after storing, so that the delete case can use its id.
        return d;
    }
    // Counts refreshes only. Prompts use the same set of codes, REFRESH_MATRIX for one, so a code
    // alone does not tell which kind was posted; prompted() is the counterpart.
    bool asked(int refreshCode)
    {
        for (const DisplayRequest &r : kb->requests()) {
            if (r.kind == DISPLAY_REQUEST_REFRESH && r.code == refreshCode) {
                return true;
            }
        }
        return false;
    }
    bool prompted(int code)
    {
        for (const DisplayRequest &r : kb->requests()) {
            if (r.kind == DISPLAY_REQUEST_PROMPT && r.code == code) {
                return true;
            }
        }
        return false;
    }
    Answer setDevices(const std::vector<DeviceInfo> &records)
    {
        // No count is sent: the number of records follows from the payload's length.
        return ask(CGI_MSG_SET_DEVICES, records.data(), records.size() * sizeof(DeviceInfo));
    }

};

// A failed answer is a bare header naming the request's type. The code may be 0, as for selection
// and matrix keys, where success alone tells the outcome. The ASSERT leaves only this helper, so
// the calling case goes on after an unanswered request.
void expectFailed(const Answer &a, int32_t type, int32_t code)
{
    ASSERT_TRUE(a.answered) << type;
    EXPECT_EQ(a.header.msgType, type);
    EXPECT_EQ(a.header.msgLen, CGI_MSG_HEADER_LEN);
    EXPECT_EQ(a.header.success, 0);
    EXPECT_EQ(a.header.errorCode, code);
    EXPECT_TRUE(a.payload.empty());
}

} // namespace

TEST_F(CgiDevicesTest, TheListIsSortedStablyByChannelWithPasswordsMasked)
{
    // An empty store is a success with no records, not an error.
    Answer empty = ask(CGI_MSG_GET_DEVICES, nullptr, 0);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.header.msgLen, CGI_MSG_HEADER_LEN);

    ASSERT_TRUE(sql(std::string(kInsertColumns) +
                    "(10, '10.0.0.10', 80, '554', 1, 9600, 'visca tcp', 'visca', 1, 'ip', 'secret', '', 24, 20, 7), "
                    "(20, '10.0.0.20', 80, '554', 1, 9600, 'visca tcp', 'visca', 2, 'ip', '', 'rtsp-pw', 24, 20, 7), "
                    "(30, '10.0.0.30', 80, '554', 1, 9600, 'visca tcp', 'visca', 2, 'ip', '', '', 24, 20, 7), "
                    "(40, '10.0.0.40', 80, '554', 1, 9600, 'visca tcp', 'visca', 5, 'ip', '', '', 24, 20, 7)"));
    DeviceInfo *stored = nullptr;
    int n = 0;
    // The count comes back both as the result and in n. The array belongs to the caller, so it is
    // copied into a vector and then freed.
    ASSERT_EQ(kb->database()->getDevice(&stored, &n), 4);
    std::vector<DeviceInfo> store(stored, stored + n);
    free(stored);
    std::vector<int> storeChannels;
    // The order of the two cameras on channel 2 is taken from the store instead of being assumed;
    // a stable sort has to keep it.
    std::vector<int> channelTwoIds;
    for (const DeviceInfo &d : store) {
        storeChannels.push_back(d.channel);
        if (d.channel == 2) {
            channelTwoIds.push_back(d.id);
        }
    }
    // Guards the case itself: the store lists channels downwards, so the ascending list expected
    // below can only come from the server's sort.
    ASSERT_EQ(storeChannels, (std::vector<int>{5, 2, 2, 1})) << "the store lists its rows in this order";

    Answer a = ask(CGI_MSG_GET_DEVICES, nullptr, 0);
    ASSERT_TRUE(a.ok());
    // 376 is the size of one record on the wire, written out so that a change to the structure's
    // layout fails here; four of them make 1504 bytes after the header.
    EXPECT_EQ(a.header.msgLen, CGI_MSG_HEADER_LEN + 4 * 376);
    std::vector<DeviceInfo> list = a.records<DeviceInfo>();
    ASSERT_EQ(list.size(), 4u);
    std::vector<int> ids;
    for (const DeviceInfo &d : list) {
        ids.push_back(d.id);
    }
    EXPECT_EQ(ids, (std::vector<int>{10, channelTwoIds[0], channelTwoIds[1], 40})) << "equal channels in store order";
    EXPECT_STREQ(list[0].ctrlPassword, CGI_PASSWORD_MASK);
    EXPECT_STREQ(list[0].rtspPassword, "") << "an empty password stays empty";
    // Camera 20 may be at index 1 or 2, depending on the store's order for channel 2.
    const DeviceInfo &twenty = list[1].id == 20 ? list[1] : list[2];
    EXPECT_STREQ(twenty.rtspPassword, CGI_PASSWORD_MASK);
    EXPECT_STREQ(twenty.ip, "10.0.0.20");
    for (const DeviceInfo &d : list) {
        EXPECT_EQ(std::string(d.ctrlPassword).find("secret"), std::string::npos);
    }

    // One row the store cannot read fails the whole list.
    ASSERT_TRUE(sql("UPDATE VIDEO_CONFERENCE_DEVICES SET NETWORK_DEVICE_TYPE = 'visca' WHERE ID = 30"));
    expectFailed(ask(CGI_MSG_GET_DEVICES, nullptr, 0), CGI_MSG_GET_DEVICES, CGI_ERR_GET_DEVICE);
}

TEST_F(CgiDevicesTest, ASaveKeepsEveryStoredCamerasSpeedsAndMaskedPasswords)
{
    ASSERT_TRUE(sql(std::string(kInsertColumns) +
                    "(3, '10.0.0.3', 80, '554', 1, 9600, 'visca tcp', 'visca', 3, 'ip', 'cam-pw', 'rtsp-pw', 11, 12, 5), "
                    "(8, '10.0.0.8', 80, '554', 1, 9600, 'visca tcp', 'visca', 8, 'ip', 'old', 'old', 9, 8, 2)"));
    // As the page sends them: ids and speeds zero, masked passwords where it showed masks.
    std::vector<DeviceInfo> records(4, makeNewDeviceInfo());
    for (DeviceInfo &d : records) {
        d.panSpeed = d.tiltSpeed = d.zoomSpeed = 0;
        strcpy(d.ctrlPassword, CGI_PASSWORD_MASK);
        strcpy(d.rtspPassword, CGI_PASSWORD_MASK);
    }
    records[0].channel = 8;
    strcpy(records[0].ctrlPassword, "changed"); // a new password typed on the page
    strcpy(records[0].rtspPassword, CGI_PASSWORD_MASK "x"); // a password that only begins like the mask
    records[1].channel = 3;
    strcpy(records[1].ip, "10.0.0.33");
    records[2].channel = 7;                    // new cameras
    records[3].channel = 9;
    records[3].panSpeed = records[3].tiltSpeed = records[3].zoomSpeed = 1;
    Answer a = setDevices(records);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a.header.msgLen, CGI_MSG_HEADER_LEN);

    EXPECT_EQ(query("SELECT IP || ' ' || CTRL_PASSWORD || ' ' || RTSP_PASSWORD || ' ' || PAN_SPEED || '/' || "
                    "TILT_SPEED || '/' || ZOOM_SPEED FROM VIDEO_CONFERENCE_DEVICES WHERE CHANNEL = 3"),
              "10.0.0.33 cam-pw rtsp-pw 11/12/5");
    EXPECT_EQ(query("SELECT CTRL_PASSWORD || ' ' || RTSP_PASSWORD || ' ' || PAN_SPEED || '/' || TILT_SPEED || '/' || "
                    "ZOOM_SPEED FROM VIDEO_CONFERENCE_DEVICES WHERE CHANNEL = 8"),
              "changed ********x 9/8/2");
    for (int channel : {7, 9}) {
        EXPECT_EQ(query("SELECT PAN_SPEED || '/' || TILT_SPEED || '/' || ZOOM_SPEED FROM VIDEO_CONFERENCE_DEVICES "
                        "WHERE CHANNEL = " + std::to_string(channel)),
                  "24/20/7")
            << "new camera " << channel;
    }
    EXPECT_EQ(query("SELECT COUNT(*) FROM VIDEO_CONFERENCE_DEVICES"), "4");
}

TEST_F(CgiDevicesTest, ASaveWithARejectedRecordStoresNothing)
{
    DeviceInfo good = makeNewDeviceInfo();
    good.channel = 4;
    DeviceInfo bad = makeNewDeviceInfo();
    // 300 is too high for a channel; 255 is still stored in the direct preset case.
    bad.channel = 300;
    // Both orders are needed. With the bad record last, a server that stores as it goes would
    // leave the good one behind; with it first, one that skips bad records would.
    for (const auto &records : {std::vector<DeviceInfo>{good, bad}, std::vector<DeviceInfo>{bad, good}}) {
        expectFailed(setDevices(records), CGI_MSG_SET_DEVICES, CGI_ERR_ADD_DEVICE);
        EXPECT_EQ(query("SELECT COUNT(*) FROM VIDEO_CONFERENCE_DEVICES"), "0");
    }
    // A payload that is not made of whole records gets the general error, unlike a whole record
    // with a bad value, which gets CGI_ERR_ADD_DEVICE.
    expectFailed(ask(CGI_MSG_SET_DEVICES, nullptr, 0), CGI_MSG_SET_DEVICES, CGI_ERR_GENERAL);
    expectFailed(ask(CGI_MSG_SET_DEVICES, &good, sizeof(good) - 1), CGI_MSG_SET_DEVICES, CGI_ERR_GENERAL);
}

TEST_F(CgiDevicesTest, ASaveOfTheCurrentCameraAsksForAReconnect)
{
    DeviceInfo current = connected(3);
    // Not stored beforehand, so the first row adds it and the second saves it again next to the
    // current camera.
    DeviceInfo other = pelcoRecord(4, 4);
    // The prompt needs two things: the current camera among the saved records, and the control
    // page or the reserved page showing. The last row saves the same camera from a menu page and
    // expects silence, though the save itself succeeds.
    const struct {
        const char *label;
        int page;
        std::vector<DeviceInfo> records;
        bool prompt;
    } rows[] = {
        {"another camera", MENU_PAGE_CONTROL, {other}, false},
        {"the current camera", MENU_PAGE_CONTROL, {other, current}, true},
        {"the current camera, reserved page", MENU_PAGE_RESERVED_1, {current}, true},
        {"the current camera, a menu", MENU_PAGE_CONTROL + 5, {current}, false},
    };
    for (const auto &row : rows) {
        status()->setPage(row.page);
        // Without this, the request posted for the second row would still be found in the last
        // one.
        kb->forgetRequests();
        ASSERT_TRUE(setDevices(row.records).ok()) << row.label;
        EXPECT_EQ(asked(REFRESH_PLEASE_RECONNECT_THE_DEVICE), row.prompt) << row.label;
    }
}

TEST_F(CgiDevicesTest, DeletesTellTheLcdOnlyOfACameraThatIsGone)
{
    DeviceInfo current = connected(3);
    DeviceInfo other = pelcoRecord(4, 4);
    ASSERT_EQ(storeDevice(kb->database(), &other), 0);
    expectFailed(ask(CGI_MSG_DEL_DEVICES, nullptr, 0), CGI_MSG_DEL_DEVICES, CGI_ERR_GENERAL);

    // A store that cannot be written: the delete fails and the LCD says nothing.
    std::string good = storetest::readFile(dbPath);
    // The file no longer holds a database, so the delete must fail. The saved copy is put back
    // afterwards, with both cameras still in it.
    ASSERT_TRUE(storetest::writeFile(dbPath, std::string(4096, 'x')));
    kb->forgetRequests();
    // The current camera is in the list on purpose: if the LCD stays silent, it is because the
    // delete failed and not because another camera was meant.
    int32_t ids[] = {other.id, current.id};
    expectFailed(ask(CGI_MSG_DEL_DEVICES, ids, sizeof(ids)), CGI_MSG_DEL_DEVICES, CGI_ERR_DEL_DEVICE);
    EXPECT_FALSE(asked(REFRESH_DEV_HAS_BEEN_DELETED));
    ASSERT_TRUE(storetest::writeFile(dbPath, good));

    kb->forgetRequests();
    ASSERT_TRUE(ask(CGI_MSG_DEL_DEVICES, &other.id, sizeof(other.id)).ok());
    EXPECT_FALSE(asked(REFRESH_DEV_HAS_BEEN_DELETED)) << "not the current camera";
    // An id that is not in the store does not fail the request, and the id after it is still
    // deleted.
    int32_t missing[] = {999, current.id};
    Answer a = ask(CGI_MSG_DEL_DEVICES, missing, sizeof(missing));
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a.header.msgLen, CGI_MSG_HEADER_LEN);
    EXPECT_TRUE(asked(REFRESH_DEV_HAS_BEEN_DELETED));
    // Both real cameras are gone, one by each successful request.
    EXPECT_EQ(query("SELECT COUNT(*) FROM VIDEO_CONFERENCE_DEVICES"), "0");
}

TEST_F(CgiDevicesTest, TheHooksOfOtherEditionsAnswerAGeneralFailure)
{
    DeviceInfo d = makeNewDeviceInfo();
    // A complete record is sent with each type, so the refusal is not due to a short payload. The
    // empty table at the end shows that the adding type stores nothing either.
    for (int32_t type : {CGI_MSG_GET_DEVICES_BY_IP, CGI_MSG_GET_DEVICES_BY_CHANNEL, CGI_MSG_RESERVED_17,
                         CGI_MSG_RESERVED_22, CGI_MSG_ADD_ONVIF_DEVICES}) {
        expectFailed(ask(type, &d, sizeof(d)), type, CGI_ERR_GENERAL);
    }
    EXPECT_EQ(query("SELECT COUNT(*) FROM VIDEO_CONFERENCE_DEVICES"), "0");
}

TEST_F(CgiDevicesTest, SelectionConnectsTheCameraOfAChannel)
{
    // Channel and address differ, so address 7 in the connection proves that the camera was looked
    // up by its channel.
    DeviceInfo two = pelcoRecord(2, 7);
    ASSERT_EQ(storeDevice(kb->database(), &two), 0);

    Answer a = askInt(CGI_MSG_SELECT_CAMERA, 2);
    ASSERT_TRUE(a.ok());
    // ASSERT, because the next line indexes the first connection and must not run on an empty
    // list.
    ASSERT_EQ(cameraScript().connects.size(), 1u);
    EXPECT_EQ(cameraScript().connects[0].address, 7);
    Answer sel = ask(CGI_MSG_GET_SELECTED_CAMERA, nullptr, 0);
    ASSERT_TRUE(sel.ok());
    // The header plus one four-byte channel number, which makes the header 148 bytes.
    EXPECT_EQ(sel.header.msgLen, 152);
    EXPECT_EQ(sel.records<int32_t>(), (std::vector<int32_t>{2}));

    // A channel without a camera: the LCD still shows the number, the answer is a failure.
    kb->forgetRequests();
    expectFailed(askInt(CGI_MSG_SELECT_CAMERA, 9), CGI_MSG_SELECT_CAMERA, 0);
    bool shown = false;
    // Looks for the number as well as the code: a refresh that still showed channel 2 would not
    // count.
    for (const DisplayRequest &r : kb->requests()) {
        shown = shown || (r.code == REFRESH_CAM && TestKeyboard::intData(r) == 9);
    }
    EXPECT_TRUE(shown);
    kb->forgetRequests();
    // A negative channel is refused earlier than an unused one: not even the number on the LCD
    // changes.
    expectFailed(askInt(CGI_MSG_SELECT_CAMERA, -1), CGI_MSG_SELECT_CAMERA, 0);
    EXPECT_FALSE(asked(REFRESH_CAM));
    // Still the one connection from the first selection, so neither failure reached a camera.
    EXPECT_EQ(cameraScript().connects.size(), 1u);
}

TEST_F(CgiDevicesTest, CallPresetRefusesNumbersOutsideAByteAndAnswersTheCamera)
{
    connected(1);
    // ok and sent are separate because a failure has two forms: -1 and 256 are refused before the
    // camera is called, while preset 7 is sent and the camera itself fails. Preset 0 is valid
    // here, unlike in the outside controllers' requests.
    const struct {
        int32_t preset;
        int cameraResult;
        bool ok;
        bool sent;
    } rows[] = {
        {-1, CTRL_RESULT_SUCC, false, false}, {0, CTRL_RESULT_SUCC, true, true},     {1, CTRL_RESULT_SUCC, true, true},
        {255, CTRL_RESULT_SUCC, true, true},  {256, CTRL_RESULT_SUCC, false, false}, {7, CTRL_RESULT_FAIL, false, true},
    };
    for (const auto &row : rows) {
        cameraScript().commandResult = row.cameraResult;
        // The script keeps the calls of earlier rows, so each row looks only at the growth.
        size_t before = cameraScript().callsCopy().size();
        Answer a = askInt(CGI_MSG_CALL_PRESET, row.preset);
        ASSERT_TRUE(a.answered) << row.preset;
        EXPECT_EQ(a.header.success, row.ok ? 1 : 0) << row.preset;
        EXPECT_EQ(a.header.errorCode, 0) << row.preset;
        std::vector<CameraCall> calls = cameraScript().callsCopy();
        EXPECT_EQ(calls.size() - before, row.sent ? 1u : 0u) << row.preset;
        // The size is tested again because a failed EXPECT does not stop the case, and back() on
        // an empty vector is undefined.
        if (row.sent && calls.size() > before) {
            EXPECT_EQ(calls.back().cmd, CTRL_PTZ_CALL_PRESET);
            EXPECT_EQ(calls.back().preset, row.preset);
        }
    }
    // Preset 7 was sent after 255 but the camera failed it, so it must not be remembered.
    EXPECT_EQ(status()->getLastPreset(), 255) << "the last preset the camera recalled";
}

TEST_F(CgiDevicesTest, WebPageAndMatrixKeys)
{
    connected(1);
    DeviceInfo two = pelcoRecord(2, 22);
    ASSERT_EQ(storeDevice(kb->database(), &two), 0);
    // Taken after connected(), so the counts below cover only what the web requests cause.
    size_t connects = cameraScript().connects.size();

    for (int32_t page : {0, 7, -3}) {
        expectFailed(askInt(CGI_MSG_SET_WEB_PAGE, page), CGI_MSG_SET_WEB_PAGE, 0);
    }
    expectFailed(askInt(CGI_MSG_PRESS_MATRIX_KEY, 5), CGI_MSG_PRESS_MATRIX_KEY, 0); // not in matrix mode
    kb->forgetRequests();
    ASSERT_TRUE(askInt(CGI_MSG_SET_WEB_PAGE, WEB_PAGE_CONTROL).ok());
    // Both the request queue and the connection count are checked, since leaving matrix mode would
    // reconnect the selected camera.
    EXPECT_EQ(kb->requestText(), "") << "normal already: nothing changes";
    EXPECT_EQ(cameraScript().connects.size(), connects);

    ASSERT_TRUE(askInt(CGI_MSG_SET_WEB_PAGE, WEB_PAGE_MATRIX_MODE).ok());
    EXPECT_EQ(status()->getMatrixMode(), MATRIX_MODE_MATRIX);
    EXPECT_TRUE(prompted(REFRESH_MATRIX));
    // The keys just outside 1 to 9 are refused even in matrix mode, so the refusal of key 5 above
    // was due to the mode and these are due to the number.
    for (int32_t key : {0, 10}) {
        expectFailed(askInt(CGI_MSG_PRESS_MATRIX_KEY, key), CGI_MSG_PRESS_MATRIX_KEY, 0);
    }
    size_t before = cameraScript().callsCopy().size();
    // One key press does two things: it connects to camera 2, stored with address 22, and recalls
    // preset 2 there.
    ASSERT_TRUE(askInt(CGI_MSG_PRESS_MATRIX_KEY, 5).ok());
    ASSERT_EQ(cameraScript().connects.size(), connects + 1);
    EXPECT_EQ(cameraScript().connects.back().address, 22) << "key 5 is camera 2";
    std::vector<CameraCall> calls = cameraScript().callsCopy();
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().cmd, CTRL_PTZ_CALL_PRESET);
    EXPECT_EQ(calls.back().preset, 2);
    // The status holds 6 after key 5, one more than the key pressed, and goes to 0 when matrix
    // mode ends.
    EXPECT_EQ(status()->getMatrixKey(), 6);
    // Leaving matrix mode depends on this: the reconnection further down goes back to the camera
    // that is still selected.
    EXPECT_EQ(status()->getCurrentChannel(), 1) << "matrix keys keep the selected camera";

    kb->forgetRequests();
    // The search page ends matrix mode as well, so it is not only the control page that does.
    ASSERT_TRUE(askInt(CGI_MSG_SET_WEB_PAGE, WEB_PAGE_SEARCH).ok());
    EXPECT_EQ(status()->getMatrixMode(), MATRIX_MODE_NORMAL);
    EXPECT_EQ(status()->getMatrixKey(), 0);
    // Its prompt (REFRESH_NORMAL) is cleared from these undrained queues by the reconnection that
    // follows; the whole-program test reads it on the LCD.
    ASSERT_EQ(cameraScript().connects.size(), connects + 2);
    EXPECT_EQ(cameraScript().connects.back().address, 1) << "back to the selected camera";
}

TEST_F(CgiDevicesTest, DirectPresetsAsABoundaryTable)
{
    DeviceInfo five = pelcoRecord(5, 15);
    ASSERT_EQ(storeDevice(kb->database(), &five), 0);
    // Channel 255 is the highest one the table accepts, and it needs a real camera for that row to
    // succeed.
    DeviceInfo last = pelcoRecord(255, 55);
    ASSERT_EQ(storeDevice(kb->database(), &last), 0);
    // The numbers in info are group, camid, preset and presetspeed, so {1, 5, 1, 25} is camera 5,
    // preset 1, speed 25. connects counts attempts: a refused connection still gives 1, while a
    // value out of range or a channel without a camera gives 0.
    const struct {
        const char *label;
        CgiPresetInfo info;
        int connectResult;
        int cameraResult;
        bool ok;
        int connects;
    } rows[] = {
        {"lowest", {1, 5, 1, 1}, 0, CTRL_RESULT_SUCC, true, 1},
        {"highest", {1, 255, 255, 24}, 0, CTRL_RESULT_SUCC, true, 1},
        {"camera 0", {1, 0, 1, 1}, 0, CTRL_RESULT_SUCC, false, 0},
        {"camera 256", {1, 256, 1, 1}, 0, CTRL_RESULT_SUCC, false, 0},
        {"preset 0", {1, 5, 0, 1}, 0, CTRL_RESULT_SUCC, false, 0},
        {"preset 256", {1, 5, 256, 1}, 0, CTRL_RESULT_SUCC, false, 0},
        {"speed 0", {1, 5, 1, 0}, 0, CTRL_RESULT_SUCC, false, 0},
        {"speed 25", {1, 5, 1, 25}, 0, CTRL_RESULT_SUCC, false, 0},
        {"no camera on the channel", {1, 6, 1, 1}, 0, CTRL_RESULT_SUCC, false, 0},
        {"connection fails", {1, 5, 3, 3}, -1, CTRL_RESULT_SUCC, false, 1},
        {"recall fails", {1, 5, 3, 3}, 0, CTRL_RESULT_FAIL, false, 1},
    };
    for (const auto &row : rows) {
        // Resets first and sets the results afterwards, so every row starts with empty lists and
        // its own outcome.
        cameraScript().reset();
        cameraScript().connectResult = row.connectResult;
        cameraScript().commandResult = row.cameraResult;
        Answer a = ask(CGI_MSG_JOY_CTRL_DIRECT_PRESETS, &row.info, sizeof(row.info));
        ASSERT_TRUE(a.answered) << row.label;
        EXPECT_EQ(a.header.success, row.ok ? 1 : 0) << row.label;
        EXPECT_EQ(a.header.errorCode, 0) << row.label;
        EXPECT_EQ(a.header.msgLen, CGI_MSG_HEADER_LEN) << row.label;
        EXPECT_EQ(cameraScript().connects.size(), static_cast<size_t>(row.connects)) << row.label;
        std::vector<CameraCall> calls = cameraScript().callsCopy();
        // On an open connection the speed goes out before the recall, so that it is set by the
        // time the camera moves. The "recall fails" row expects both calls too, although the
        // script answers failure.
        if (row.connects == 1 && row.connectResult == 0) {
            ASSERT_EQ(calls.size(), 2u) << row.label;
            EXPECT_EQ(calls[0].cmd, CTRL_PTZ_PRESET_SPEED) << row.label;
            EXPECT_EQ(calls[1].cmd, CTRL_PTZ_CALL_PRESET) << row.label;
            EXPECT_EQ(calls[1].preset, row.info.preset) << row.label;
        } else {
            EXPECT_TRUE(calls.empty()) << row.label << ": the camera is not touched";
        }
    }
}

TEST_F(CgiDevicesTest, PresetsOfTheSelectedCameraAndTheInquiry)
{
    // Asked before a camera is connected: the inquiry still succeeds, and a preset of -1 marks
    // that nothing was recalled.
    Answer first = ask(CGI_MSG_JOY_CTRL_INQUIRY, nullptr, 0);
    ASSERT_TRUE(first.ok());
    // The 148-byte header plus the four 32-bit numbers of one CgiPresetInfo.
    EXPECT_EQ(first.header.msgLen, 164);
    std::vector<CgiPresetInfo> info = first.records<CgiPresetInfo>();
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].group, 1);
    EXPECT_EQ(info[0].preset, -1) << "no recall yet";
    EXPECT_EQ(info[0].presetspeed, 0);

    connected(4);
    size_t connects = cameraScript().connects.size();
    // These requests go to the camera already connected. An accepted one makes two calls, speed
    // and recall, and a refused one makes none. Preset 0 and speed 25 are refused as in the direct
    // requests, but camid 99 and camid 0 pass.
    const struct {
        CgiPresetInfo info;
        int cameraResult;
        bool ok;
        size_t calls;
    } rows[] = {
        {{1, 99, 9, 24}, CTRL_RESULT_SUCC, true, 2}, // camid is not looked at
        {{1, 0, 0, 1}, CTRL_RESULT_SUCC, false, 0},
        {{1, 0, 1, 25}, CTRL_RESULT_SUCC, false, 0},
        {{1, 0, 12, 5}, CTRL_RESULT_FAIL, false, 2},
    };
    for (const auto &row : rows) {
        cameraScript().commandResult = row.cameraResult;
        size_t before = cameraScript().callsCopy().size();
        Answer a = ask(CGI_MSG_JOY_CTRL_PRESETS, &row.info, sizeof(row.info));
        ASSERT_TRUE(a.answered);
        EXPECT_EQ(a.header.success, row.ok ? 1 : 0) << row.info.preset;
        EXPECT_EQ(cameraScript().callsCopy().size() - before, row.calls) << row.info.preset;
    }
    EXPECT_EQ(cameraScript().connects.size(), connects) << "no connection";
    info = ask(CGI_MSG_JOY_CTRL_INQUIRY, nullptr, 0).records<CgiPresetInfo>();
    ASSERT_EQ(info.size(), 1u);
    // The inquiry reports the selected camera, not the 99 that came with the successful request.
    EXPECT_EQ(info[0].camid, 4);
    // Still 9, because the later recall of preset 12 reached the camera but failed.
    EXPECT_EQ(info[0].preset, 9);
}
