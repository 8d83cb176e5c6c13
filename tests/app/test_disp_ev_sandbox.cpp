// The display-event handlers on the controller inside the sandbox (its /mnt/mtd is a private copy of
// the factory tree), reached over a real socket served by the real server: every type at its
// smallest length and one byte below, lookups, settings in config.xml and in the status, and stops
// that meet a camera busy with a menu's preset call.
#include "tests/app/ControllerFixture.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "common/DispEvMsg.h"
#include "common/Paths.h"
#include "status/SysStatus.h"
#include "store/SettingsRecords.h"

using namespace apptest;

namespace {

// header and payload mean something only when answered is true. A timeout, a close without a reply
// and a reply shorter than a header all leave it false, so a test can't tell these apart.
struct Answer {
    bool answered = false;
    DispEvMsgHeader header{};
    std::vector<unsigned char> payload;
};

// Reads the file afresh on every call, so it shows what the handler has just written and not an
// earlier copy.
std::string configLeaf(const char *name)
{
    return storetest::leafText(storetest::readFile(PATH_CONFIG_XML), name);
}

// The test thread plays the display and a second thread serves the socket, so handlers run
// alongside the test. A test looks at the status or the file after the reply has come, because the
// reply marks the end of the handler's work.
class DispEv : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before everything else because the tests change and even delete this file under
        // its absolute path. Outside the sandbox a fatal failure here keeps the test body from
        // running.
        ASSERT_TRUE(storetest::fileExists(PATH_CONFIG_XML)) << "runs in the sandbox";
        cameraScript().reset();
        kb.reset(new TestKeyboard(dir.file("devices.db")));
        kb->setDefaultStatus();
        kb->status()->setPage(MENU_PAGE_CONTROL);
        DeviceInfo camera = pelcoRecord(1, 1);
        ASSERT_EQ(storeDevice(kb->database(), &camera), 0);
        // Copied after storeDevice, not before, so that it holds the id of the stored row. The
        // lookup test compares this id and the deletion needs it.
        stored = camera;
        mPath = dir.file("disp.sock");
        memset(&server, 0, sizeof(server));
        ASSERT_EQ(initAfUnixServer(mPath.c_str(), &server, onDispSysEv), 0);
        // The running flag is set before the thread exists, so the thread can't find it still at
        // zero.
        setAfUnixServerRunning(&server, 1);
        ASSERT_EQ(pthread_create(&server.thread, nullptr, serve, this), 0);
    }

    void TearDown() override
    {
        // The server is closed before the controller is destroyed, because its thread was handed
        // kb as a plain pointer.
        closeAfUnixServer(&server);
        kb.reset();
    }

    // Static because pthread_create takes a plain function; the fixture comes in through arg.
    static void *serve(void *arg)
    {
        DispEv *self = static_cast<DispEv *>(arg);
        waitMessage(&self->server, DISP_EV_HEADER_LEN, self->kb.get());
        return nullptr;
    }

    // One request of type with payload (its length decides evLen), and what came back.
    Answer ask(int32_t type, const std::vector<unsigned char> &payload, int timeoutSec = 10)
    {
        Answer a;
        int fd = connectAfUnixServer(mPath.c_str());
        EXPECT_GE(fd, 0);
        // EXPECT_GE only records the failure and goes on, so the bad descriptor needs its own
        // return.
        if (fd < 0) {
            return a;
        }
        DispEvMsgHeader request;
        // Clears the reserved bytes too, so no stack contents go over the socket.
        memset(&request, 0, sizeof(request));
        request.evType = type;
        request.evRequest = 1;
        if (payload.empty()) {
            EXPECT_EQ(sendAfUnixMessage(fd, &request, nullptr, 0), 0);
        } else {
            EXPECT_EQ(sendAfUnixMessage(fd, &request, payload.data(), static_cast<int>(payload.size())), 0);
        }
        // Reads until the server closes, so each connection carries one request and one reply. The
        // next request needs a new connection.
        a = readAnswer(fd, timeoutSec);
        close(fd);
        return a;
    }

    // A request whose header says total (below 144: the header itself is cut to total bytes).
    Answer askRaw(int32_t type, int total, int timeoutSec = 10)
    {
        int fd = connectAfUnixServer(mPath.c_str());
        EXPECT_GE(fd, 0);
        // The buffer never gets smaller than a header, so the fixed writes below stay inside it
        // even when total is 143. The rest stays zero, which makes an all-zero payload.
        std::vector<unsigned char> bytes(static_cast<size_t>(total > DISP_EV_HEADER_LEN ? total : DISP_EV_HEADER_LEN));
        memcpy(bytes.data(), &type, 4);
        // Written by hand because sendAfUnixMessage takes the length from the payload, while here
        // the header must state a length that is too small.
        memcpy(bytes.data() + 4, &total, 4);
        // Lowest byte of the four-byte request field at offset 8; on a little-endian machine the
        // field then reads 1.
        bytes[8] = 1;
        size_t n = static_cast<size_t>(total);
        // Sends exactly total bytes. For DISP_EV_CONNECT_CHANNEL one below the smallest is 144 + 4
        // - 1 = 147, a whole header and three of the four payload bytes. MSG_NOSIGNAL turns a
        // connection already closed by the server into an error instead of a fatal signal.
        EXPECT_EQ(send(fd, bytes.data(), n, MSG_NOSIGNAL), static_cast<ssize_t>(n));
        // Ends the sending side only. A server still waiting for the missing byte of a cut header
        // sees the end of the stream, and the reply can still be read.
        shutdown(fd, SHUT_WR);
        Answer a = readAnswer(fd, timeoutSec);
        close(fd);
        return a;
    }

    static Answer readAnswer(int fd, int timeoutSec)
    {
        Answer a;
        // The timeout covers the wait for the first data or the close; the reads after it block
        // until the server closes.
        if (waitAfUnixReadable(fd, timeoutSec) != 0) {
            return a;
        }
        unsigned char buf[DISP_EV_HEADER_LEN + 1024];
        size_t got = 0;
        for (;;) {
            // A stream may deliver the reply in pieces, so each read appends behind what has
            // already come.
            ssize_t n = recv(fd, buf + got, sizeof(buf) - got, 0);
            // 0 is the server's close and a negative value an error. Both end the reading, and the
            // number of bytes got so far decides whether there was an answer.
            if (n <= 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        if (got >= DISP_EV_HEADER_LEN) {
            a.answered = true;
            memcpy(&a.header, buf, DISP_EV_HEADER_LEN);
            // With exactly 144 bytes received both ends are equal and the payload is empty.
            a.payload.assign(buf + DISP_EV_HEADER_LEN, buf + got);
        }
        return a;
    }

    // Keeps the host's byte order, which fits because both ends of the socket run on the same
    // machine.
    static std::vector<unsigned char> intPayload(int32_t v)
    {
        std::vector<unsigned char> p(4);
        memcpy(p.data(), &v, 4);
        return p;
    }

    // Declared before kb, so it is destroyed after it: the database file and the socket live in
    // this directory.
    storetest::TempDir dir;
    std::unique_ptr<TestKeyboard> kb;
    DeviceInfo stored;
    std::string mPath;
    AfUnixServer server;
};

// A reply as the channel defines it: the request's type, the length of what came, 0 in request.
void expectReply(const Answer &a, int type, bool failed, const std::string &label)
{
    // A fatal failure leaves only this function, not the calling test. It stands first because the
    // checks below would otherwise judge an all-zero header.
    ASSERT_TRUE(a.answered) << label;
    EXPECT_EQ(a.header.evType, type) << label;
    // Compares the length the reply states with the bytes that really arrived, so a payload cut
    // short or too long shows up here.
    EXPECT_EQ(a.header.evLen, static_cast<int>(DISP_EV_HEADER_LEN + a.payload.size())) << label;
    EXPECT_EQ(a.header.evRequest, 0) << label;
    EXPECT_EQ(a.header.evFailed, failed ? 1 : 0) << label;
    // The result is checked for failures only. A reply that did not fail may still say found or
    // not found, which the lookup tests check themselves.
    if (failed) {
        EXPECT_EQ(a.header.evResult, DISP_EV_RESULT_FAIL) << label;
    }
    static const unsigned char zero[128] = {};
    EXPECT_EQ(memcmp(a.header.reserved1, zero, sizeof(zero)), 0) << label;
}

TEST_F(DispEv, EveryTypeAtItsSmallestLengthAndOneByteBelow)
{
    const int H = DISP_EV_HEADER_LEN;
    const int ctrl = H + static_cast<int>(sizeof(CtrlParam));
    const int dev = H + static_cast<int>(sizeof(DeviceInfo));
    // type, smallest evLen, failed at the smallest (no camera connected: the commands but the
    // pattern start are answered as carried out; this edition's store has no IP or address lookup,
    // address fill or interface switch).
    const struct {
        int type;
        int minLen;
        bool failedAtMin;
    } rows[] = {
        {DISP_EV_RUN_TOUR, ctrl, false},
        {DISP_EV_SET_TOUR, ctrl, false},
        {DISP_EV_START_PATTERN_RECORD, ctrl, true},
        {DISP_EV_RUN_PATTERN, ctrl, false},
        {DISP_EV_SET_PRESET, ctrl, false},
        {DISP_EV_CALL_PRESET, ctrl, false},
        {DISP_EV_CLEAR_PRESET, ctrl, false},
        {DISP_EV_CONNECT_CHANNEL, H + 4, true}, // channel 0 holds no camera
        {DISP_EV_RELOAD_DEVICE_LIST, H, false},
        {DISP_EV_GET_DEVICE_BY_IP, H + 16, true},
        {DISP_EV_GET_DEVICE_BY_CHANNEL, H + 4, false},
        {DISP_EV_GET_DEVICE_BY_ADDRESS, H + 4, true},
        {DISP_EV_ADD_DEVICE, dev, true}, // a zero record is no camera
        {DISP_EV_SET_ALL_ADDRESSES, dev, true},
        {DISP_EV_DELETE_DEVICE, dev, false}, // no row has id 0: nothing to delete
        {DISP_EV_SWITCH_INTERFACE, H, true},
        {DISP_EV_SOUND_ON, H, false},
        {DISP_EV_SOUND_OFF, H, false},
        {DISP_EV_SET_LANGUAGE, H + 4, false},
        {DISP_EV_SET_STATIC_IP, H + 80, true}, // empty texts are no address
        {DISP_EV_SET_DHCP, H, false},
        {DISP_EV_VISCA_RESPONSE_ON, H, false},
        {DISP_EV_VISCA_RESPONSE_OFF, H, false},
        {DISP_EV_INVERT_TILT_ON, H, false},
        {DISP_EV_INVERT_TILT_OFF, H, false},
        {DISP_EV_INVERT_PAN_ON, H, false},
        {DISP_EV_INVERT_PAN_OFF, H, false},
        {DISP_EV_JOYSTICK_BUTTON_ON, H, false},
        {DISP_EV_JOYSTICK_BUTTON_OFF, H, false},
        {DISP_EV_CONNECT_DEVICE, dev, true}, // a zero record names no protocol
        {DISP_EV_RECONNECT, H, false},
    };
    for (const auto &row : rows) {
        std::string label = "type " + std::to_string(row.type);
        cameraScript().connectResult = row.type == DISP_EV_CONNECT_DEVICE ? -1 : 0;
        Answer below = askRaw(row.type, row.minLen - 1);
        if (row.minLen == H) {
            EXPECT_FALSE(below.answered) << label << ": a cut header is no request";
        } else {
            expectReply(below, row.type, true, label + " below");
        }
        Answer at = ask(row.type, std::vector<unsigned char>(static_cast<size_t>(row.minLen - H)));
        expectReply(at, row.type, row.failedAtMin, label);
    }
    // A lookup by IP needs its whole text field, also when what came is as long as a number.
    for (int carried = 4; carried < 16; carried++) {
        expectReply(askRaw(DISP_EV_GET_DEVICE_BY_IP, H + carried), DISP_EV_GET_DEVICE_BY_IP, true,
                    "lookup by IP of " + std::to_string(carried) + " bytes");
    }
    // Nothing short reached the camera: the stand-in factory saw only the connections asked for.
    for (const CameraCall &call : cameraScript().callsCopy()) {
        EXPECT_NE(call.cmd, CTRL_PTZ_CALL_TOUR);
    }
}

TEST_F(DispEv, UnknownTypesCloseWithoutAnAnswer)
{
    for (int32_t type : {32, -1, 1000}) {
        Answer a = ask(type, {});
        EXPECT_FALSE(a.answered) << type;
    }
    // A normal request afterwards shows that the unknown types closed only their own connections
    // and the serving thread goes on.
    expectReply(ask(DISP_EV_SOUND_ON, {}), DISP_EV_SOUND_ON, false, "served after them");
}

TEST_F(DispEv, LookupsFoundAndNotFound)
{
    Answer found = ask(DISP_EV_GET_DEVICE_BY_CHANNEL, intPayload(1));
    expectReply(found, DISP_EV_GET_DEVICE_BY_CHANNEL, false, "found");
    // A lookup reports its outcome in evResult while evFailed stays 0, whether or not a record was
    // found.
    EXPECT_EQ(found.header.evResult, DISP_EV_RESULT_FOUND);
    // Must be fatal, since the memcpy below reads a whole DeviceInfo from the payload.
    ASSERT_EQ(found.payload.size(), sizeof(DeviceInfo));
    DeviceInfo got;
    memcpy(static_cast<void *>(&got), found.payload.data(), sizeof(got));
    EXPECT_EQ(got.channel, 1);
    EXPECT_EQ(got.id, stored.id);
    EXPECT_EQ(got.analogProtocol, PROTOCOL_PELCOD);

    Answer missing = ask(DISP_EV_GET_DEVICE_BY_CHANNEL, intPayload(77));
    expectReply(missing, DISP_EV_GET_DEVICE_BY_CHANNEL, false, "not found");
    EXPECT_EQ(missing.header.evResult, DISP_EV_RESULT_NOT_FOUND);
    // A miss still carries a full-size record, all zeros, so the display can read the same length
    // in both cases.
    EXPECT_EQ(missing.payload, std::vector<unsigned char>(sizeof(DeviceInfo), 0));

    // Add and delete go through the store: the record appears and goes again.
    DeviceInfo second = pelcoRecord(5, 9);
    std::vector<unsigned char> rec(sizeof(second));
    memcpy(rec.data(), &second, sizeof(second));
    expectReply(ask(DISP_EV_ADD_DEVICE, rec), DISP_EV_ADD_DEVICE, false, "add");
    Answer added = ask(DISP_EV_GET_DEVICE_BY_CHANNEL, intPayload(5));
    ASSERT_EQ(added.header.evResult, DISP_EV_RESULT_FOUND);
    // The record for the deletion is the one the lookup returned, because it carries the id given
    // by the store. The local second never went through storeDevice here and has no such id.
    memcpy(rec.data(), added.payload.data(), sizeof(DeviceInfo));
    expectReply(ask(DISP_EV_DELETE_DEVICE, rec), DISP_EV_DELETE_DEVICE, false, "delete");
    EXPECT_EQ(ask(DISP_EV_GET_DEVICE_BY_CHANNEL, intPayload(5)).header.evResult, DISP_EV_RESULT_NOT_FOUND);

    // The device list of the menus.
    expectReply(ask(DISP_EV_RELOAD_DEVICE_LIST, {}), DISP_EV_RELOAD_DEVICE_LIST, false, "list");
    // Channel 5 has been deleted again, so only the camera from SetUp is counted.
    EXPECT_EQ(kb->status()->getDeviceCount(), 1);
    memcpy(rec.data(), &stored, sizeof(stored));
    expectReply(ask(DISP_EV_DELETE_DEVICE, rec), DISP_EV_DELETE_DEVICE, false, "delete the last");
    // With the last row gone the reload itself is a failure, unlike a lookup that finds nothing.
    expectReply(ask(DISP_EV_RELOAD_DEVICE_LIST, {}), DISP_EV_RELOAD_DEVICE_LIST, true, "empty list");
}

TEST_F(DispEv, SettingsGoToConfigAndStatus)
{
    SysStatus *s = kb->status();
    const struct {
        int type;
        std::vector<unsigned char> payload;
        const char *leaf;
        const char *text;
        // A function and not a value, so the status is read after the request has been handled.
        std::function<int()> status;
        int value;
    } rows[] = {
        {DISP_EV_SET_LANGUAGE, intPayload(1), "language", "CHINESE", [s] { return s->getLanguage(); }, LANGUAGE_CHINESE},
        {DISP_EV_SET_LANGUAGE, intPayload(5), "language", "ENGLISH", [s] { return s->getLanguage(); }, LANGUAGE_ENGLISH},
        {DISP_EV_SOUND_OFF, {}, "sound", "OFF", [s] { return s->getSound(); }, SOUND_OFF},
        {DISP_EV_SOUND_ON, {}, "sound", "ON", [s] { return s->getSound(); }, SOUND_ON},
        {DISP_EV_VISCA_RESPONSE_ON, {}, "viscaResponse", "ENABLE", [s] { return s->getViscaResponse() ? 1 : 0; }, 1},
        {DISP_EV_VISCA_RESPONSE_OFF, {}, "viscaResponse", "DISABLE", [s] { return s->getViscaResponse() ? 1 : 0; }, 0},
        {DISP_EV_INVERT_TILT_ON, {}, "invertTilt", "ENABLE", [s] { return s->getInvertTilt() ? 1 : 0; }, 1},
        {DISP_EV_INVERT_PAN_ON, {}, "invertPan", "ENABLE", [s] { return s->getInvertPan() ? 1 : 0; }, 1},
        {DISP_EV_JOYSTICK_BUTTON_OFF, {}, "joystickbuttom", "DISABLE", [s] { return s->getJoystickbuttom() ? 1 : 0; }, 0},
    };
    // The order of the rows matters where a setting appears twice: CHINESE comes before the
    // unknown language 5, so falling back to ENGLISH is a visible change, and sound goes off
    // before it goes on.
    for (const auto &row : rows) {
        std::string label = std::string(row.leaf) + "=" + row.text;
        expectReply(ask(row.type, row.payload), row.type, false, label);
        EXPECT_EQ(configLeaf(row.leaf), row.text) << label;
        EXPECT_EQ(row.status(), row.value) << label;
    }

    // The network: a static address from the 80-byte block, each text cut within its 16 bytes.
    std::vector<unsigned char> block(80, 0);
    // The texts start at offsets 0, 16 and 32. The zeros already in the block end the first two,
    // and bytes 48 to 79 stay empty.
    memcpy(block.data(), "192.168.5.77", 12);
    memcpy(block.data() + 16, "255.255.0.0", 11);
    memset(block.data() + 32, '9', 16); // unterminated
    memcpy(block.data() + 32, "192.168.5.1", 11);
    // The gateway text has 11 characters, so its end is at 32 + 11 = 43. The nines left in bytes
    // 44 to 47 must not appear in the stored address.
    block[43] = '\0';
    expectReply(ask(DISP_EV_SET_STATIC_IP, block), DISP_EV_SET_STATIC_IP, false, "static");
    NetworkInfo net;
    s->getNetInfo(&net);
    EXPECT_EQ(net.type, NETWORK_TYPE_STATIC);
    EXPECT_STREQ(net.ip, "192.168.5.77");
    EXPECT_STREQ(net.mask, "255.255.0.0");
    EXPECT_STREQ(net.gateway, "192.168.5.1");
    std::string xml = storetest::readFile(PATH_CONFIG_XML);
    EXPECT_EQ(storetest::leafText(xml, "type"), "STATIC");
    EXPECT_EQ(storetest::leafText(xml, "ip"), "192.168.5.77");
    EXPECT_EQ(storetest::leafText(xml, "mask"), "255.255.0.0");

    expectReply(ask(DISP_EV_SET_DHCP, {}), DISP_EV_SET_DHCP, false, "dhcp");
    s->getNetInfo(&net);
    EXPECT_EQ(net.type, NETWORK_TYPE_DHCP);
    EXPECT_EQ(storetest::leafText(storetest::readFile(PATH_CONFIG_XML), "type"), "DHCP");

    // A write that fails is reported; the unit acts on the value all the same.
    ASSERT_EQ(unlink(PATH_CONFIG_XML), 0);
    // A directory in the file's place makes the write fail even for root, whom missing permissions
    // would not stop.
    ASSERT_EQ(mkdir(PATH_CONFIG_XML, 0755), 0);
    expectReply(ask(DISP_EV_SOUND_OFF, {}), DISP_EV_SOUND_OFF, true, "write failed");
    // Sound was left on by the table above, so OFF here proves that the status changed although
    // the write failed.
    EXPECT_EQ(s->getSound(), SOUND_OFF);
    expectReply(ask(DISP_EV_INVERT_PAN_OFF, {}), DISP_EV_INVERT_PAN_OFF, true, "write failed");
    EXPECT_FALSE(s->getInvertPan());
    rmdir(PATH_CONFIG_XML);
}

// The pattern start is the one camera command whose outcome the display learns.
TEST_F(DispEv, PatternStartRecordsOnlyWhenTheCameraTookIt)
{
    // Connects the camera of channel 1 first; without a connection the pattern start fails anyway
    // and the camera's answer would not be tested.
    ASSERT_EQ(kb->onConnectDev(1), 0);
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.pattern = 3;
    std::vector<unsigned char> payload(sizeof(param));
    memcpy(payload.data(), &param, sizeof(param));
    // The refusal is tried before the success, so the recording flag can't be left over from a
    // recording that had started.
    cameraScript().commandResult = CTRL_RESULT_FAIL;
    expectReply(ask(DISP_EV_START_PATTERN_RECORD, payload), DISP_EV_START_PATTERN_RECORD, true, "refused");
    EXPECT_FALSE(kb->status()->isPatternRecording());
    cameraScript().commandResult = CTRL_RESULT_SUCC;
    expectReply(ask(DISP_EV_START_PATTERN_RECORD, payload), DISP_EV_START_PATTERN_RECORD, false, "taken");
    EXPECT_TRUE(kb->status()->isPatternRecording());
    EXPECT_EQ(kb->status()->getPatternNumber(), 3);
}

// A menu's preset call keeps the camera busy for a second: the stops sent meanwhile wait for it and
// go out; any other command is refused at once as before.
TEST_F(DispEv, StopsWaitForAMenusPresetCall)
{
    ASSERT_EQ(kb->onConnectDev(1), 0);
    cameraScript().slowCommand = CTRL_PTZ_CALL_PRESET;
    cameraScript().slowMs = 1000;
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.preset = 7;
    std::vector<unsigned char> payload(sizeof(param));
    memcpy(payload.data(), &param, sizeof(param));
    Answer menu;
    // ask blocks until the preset call has ended, so it needs its own thread for the test to send
    // commands meanwhile.
    std::thread display([&] { menu = ask(DISP_EV_CALL_PRESET, payload); });
    long long deadline = monotonicMs() + 3000;
    // An entry in the call list shows that the camera has the preset command and is now busy;
    // commands sent earlier could slip in before it.
    while (cameraScript().callsCopy().empty() && monotonicMs() < deadline) {
        usleep(5000);
    }
    ASSERT_FALSE(cameraScript().callsCopy().empty());
    long long start = monotonicMs();
    EXPECT_EQ(kb->ptzCtrl(CTRL_PTZ_UP, nullptr, true), -1) << "a move is refused at once";
    // Half of the second the camera is busy: a move that waited for the preset call would take
    // longer than this.
    EXPECT_LT(monotonicMs() - start, 500);
    // This call blocks for the rest of the preset call and then goes out. The two stops after it
    // find the camera free again.
    EXPECT_EQ(kb->ptzCtrl(CTRL_PTZ_STOP, nullptr, true), 0);
    EXPECT_EQ(kb->ptzCtrl(CTRL_PTZ_ZOOM_STOP, nullptr, true), 0);
    EXPECT_EQ(kb->imageCtrl(CTRL_IMAGE_FOCUS_STOP, nullptr, true), 0);
    // Joined before menu is read, because the other thread writes it.
    display.join();
    expectReply(menu, DISP_EV_CALL_PRESET, false, "preset");
    std::vector<CameraCall> calls = cameraScript().callsCopy();
    // One preset call and three stops; a fifth entry would mean that the refused move had reached
    // the camera after all.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].cmd, CTRL_PTZ_CALL_PRESET);
    EXPECT_EQ(calls[0].preset, 7);
    EXPECT_EQ(calls[1].cmd, CTRL_PTZ_STOP);
    // The preset call takes 1000 ms; the 100 ms less allow for inexact timing.
    EXPECT_GE(calls[1].ms - calls[0].ms, 900) << "the stop waited for the preset call";
    EXPECT_EQ(calls[2].cmd, CTRL_PTZ_ZOOM_STOP);
    EXPECT_EQ(calls[3].cmd, CTRL_IMAGE_FOCUS_STOP);
}

} // namespace
