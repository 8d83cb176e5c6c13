// Custom-button runs on the controller inside the sandbox (its /mnt/mtd holds a private copy of the
// shipped custom_button.xml, its /dev a camera line of our own): what loopback TCP, UDP and HTTP peers
// and the serial pty receive and when, the toggle over two runs, stops and restarts, the URL rebuild
// and the preset-recall URLs from the device store.
#include "tests/app/ControllerFixture.h"
#include "tests/app/RecordingPeers.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "app/CustomCommand.h"
#include "common/Paths.h"
#include "input/KeyCode.h"
#include "status/SysStatus.h"
#include "store/CustomButtonXml.h"
#include "tests/camera/SandboxOnly.h"

using namespace apptest;

namespace {

class CustomKeyboard : public TestKeyboard {
public:
    using TestKeyboard::TestKeyboard;
    bool running() const { return mCustomRunning != 0; }
    // Waits for the run to end by itself; true when it did within timeoutMs.
    bool waitIdle(int timeoutMs)
    {
        long long deadline = monotonicMs() + timeoutMs;
        while (running() && monotonicMs() < deadline) {
            usleep(10000);
        }
        return !running();
    }
    // The states the runs showed: {button, state} of every REFRESH_CUSTOM_BUTTON_STATE, {-1, -1}
    // for a blanked row.
    std::vector<std::pair<int, int>> states()
    {
        std::vector<std::pair<int, int>> out;
        for (const DisplayRequest &r : requests()) {
            if (r.kind != DISPLAY_REQUEST_REFRESH || r.code != REFRESH_CUSTOM_BUTTON_STATE) {
                continue;
            }
            if (r.data.size() != 8) {
                out.push_back({-1, -1});
                continue;
            }
            int32_t v[2];
            memcpy(v, r.data.data(), sizeof(v));
            out.push_back({v[0], v[1]});
        }
        return out;
    }
};

CustomButton makeButton(const char *type, int commands)
{
    CustomButton b;
    memset(&b, 0, sizeof(b));
    b.totalButton = 5;
    b.port = 80;
    b.baudrate = 115200;
    b.totalCommand = commands;
    strcpy(b.type, type);
    strcpy(b.enableToggle, "disable");
    strcpy(b.ip, "127.0.0.1");
    for (int i = 0; i < commands; i++) {
        CustomCommand &c = b.commandContent[i];
        c.enable = 1;
        c.port = 80;
        strcpy(c.ip, CUSTOM_CURRENT_CAM);
        strcpy(c.commandType, "string");
        strcpy(c.toggleValue, "on");
        snprintf(c.command, sizeof(c.command), "command %d", i + 1);
        c.byte = static_cast<int32_t>(strlen(c.command));
    }
    return b;
}

void setString(CustomCommand *c, const std::string &text)
{
    memset(c->command, 0, sizeof(c->command));
    memcpy(c->command, text.data(), text.size());
    c->byte = static_cast<int32_t>(text.size());
}

class CustomButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SANDBOX();
        ASSERT_TRUE(storetest::fileExists(PATH_CUSTOM_BUTTON_XML)) << "runs in the sandbox";
        cameraScript().reset();
        kb.reset(new CustomKeyboard(dir.file("devices.db")));
        SysStatus *s = kb->status();
        s->setPage(MENU_PAGE_CONTROL);
        // The current camera lives on loopback, where the peers are.
        DeviceInfo current = viscaNetworkRecord(3, "127.0.0.1", 52381);
        ASSERT_EQ(storeDevice(kb->database(), &current), 0);
        s->setCurrentDevice(&current);
        kb->forgetRequests();
    }
    void save(const CustomButton &b, int number) { ASSERT_EQ(modifyCustomButton(b, number), 0); }

    storetest::TempDir dir;
    std::unique_ptr<CustomKeyboard> kb;
};

// Pauses of 1 and 2 s between the commands; the 9 s after the last are not waited.
TEST_F(CustomButtons, TcpCommandsKeepTheirDelaysAndTheLastIsNotWaited)
{
    RecordingPeer peer(RecordingPeer::TCP);
    CustomButton b = makeButton("tcp", 3);
    const int delays[] = {1, 2, 9};
    for (int i = 0; i < 3; i++) {
        b.commandContent[i].port = peer.port();
        b.commandContent[i].delay = delays[i];
    }
    save(b, 5);
    long long start = monotonicMs();
    ASSERT_EQ(kb->startCustomButton(KEYCODE_JOY_BUTTON, 5), 0);
    ASSERT_TRUE(kb->waitIdle(8000));
    long long end = monotonicMs();
    // The last command is sent and its socket closed without an answer: the peer may read it later.
    ASSERT_TRUE(peer.waitFor(3, 2000));
    std::vector<PeerRecord> got = peer.records();
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(got[i].data, "command " + std::to_string(i + 1));
    }
    long long gap1 = got[1].ms - got[0].ms;
    long long gap2 = got[2].ms - got[1].ms;
    EXPECT_GE(gap1, 950);
    EXPECT_LT(gap1, 1900);
    EXPECT_GE(gap2, 1950);
    EXPECT_LT(gap2, 2900);
    EXPECT_LT(end - got[2].ms, 1500);
    EXPECT_LT(got[0].ms - start, 1000);
    // Normal mode shows "running" (state 2); the end asks for the status row to be cleared.
    EXPECT_EQ(kb->states(), (std::vector<std::pair<int, int>>{{5, 2}}));
    EXPECT_NE(kb->requestText().find("P83"), std::string::npos) << kb->requestText();
    EXPECT_EQ(kb->status()->customKey, KEYCODE_JOY_BUTTON);
}

TEST_F(CustomButtons, RefusedTcpCommandEndsTheRun)
{
    RecordingPeer peer(RecordingPeer::TCP);
    CustomButton b = makeButton("tcp", 3);
    b.commandContent[0].port = peer.port();
    b.commandContent[1].port = closedTcpPort();
    b.commandContent[2].port = peer.port();
    save(b, 2);
    ASSERT_EQ(kb->startCustomButton(KEYCODE_JOY_BUTTON, 2), 0);
    ASSERT_TRUE(kb->waitIdle(5000));
    usleep(200000);
    std::vector<PeerRecord> got = peer.records();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, "command 1");
}

// Commands tagged on, off, on: the first run (toggle 1) sends 1 and 3, the second (toggle 0) sends 2.
TEST_F(CustomButtons, ToggleAlternatesOverTwoRuns)
{
    RecordingPeer peer(RecordingPeer::UDP);
    CustomButton b = makeButton("udp", 3);
    strcpy(b.enableToggle, "enable");
    const char *tags[] = {"on", "off", "on"};
    for (int i = 0; i < 3; i++) {
        b.commandContent[i].port = peer.port();
        b.commandContent[i].delay = 1;
        strcpy(b.commandContent[i].toggleValue, tags[i]);
    }
    save(b, 7);
    long long start = monotonicMs();
    ASSERT_EQ(kb->startCustomButton(KEYCODE_JOY_BUTTON, 7), 0);
    ASSERT_TRUE(kb->waitIdle(5000));
    ASSERT_TRUE(peer.waitFor(2, 2000));
    // The pause before a skipped command ends at once.
    EXPECT_LT(monotonicMs() - start, 900);
    ASSERT_EQ(kb->startCustomButton(KEYCODE_JOY_BUTTON, 7), 0);
    ASSERT_TRUE(kb->waitIdle(5000));
    ASSERT_TRUE(peer.waitFor(3, 2000));
    usleep(100000);
    std::vector<PeerRecord> got = peer.records();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].data, "command 1");
    EXPECT_EQ(got[1].data, "command 3");
    EXPECT_EQ(got[2].data, "command 2");
    EXPECT_EQ(kb->states(), (std::vector<std::pair<int, int>>{{7, 1}, {7, 0}}));
    EXPECT_EQ(kb->customToggles()[6], 0);
}

// A press during a run stops it (the runner is joined, the row blanked) and starts it again.
TEST_F(CustomButtons, StartDuringARunStopsAndStartsAgain)
{
    RecordingPeer peer(RecordingPeer::UDP);
    CustomButton b = makeButton("udp", 2);
    for (int i = 0; i < 2; i++) {
        b.commandContent[i].port = peer.port();
        b.commandContent[i].delay = 30;
    }
    save(b, 5);
    InputEvent press;
    clearInputEvent(&press);
    press.keyCode = KEYCODE_JOY_BUTTON;
    ASSERT_EQ(kb->onJoystickButtonShortPress(&press), 0);
    ASSERT_TRUE(peer.waitFor(1, 2000));
    long long before = monotonicMs();
    ASSERT_EQ(kb->onJoystickButtonShortPress(&press), 0);
    EXPECT_LT(monotonicMs() - before, 1000); // the pause ends within a step
    ASSERT_TRUE(peer.waitFor(2, 2000));
    EXPECT_TRUE(kb->running());
    EXPECT_EQ(kb->stopCustomButton(KEYCODE_JOY_BUTTON), 0);
    EXPECT_FALSE(kb->running());
    EXPECT_EQ(kb->stopCustomButton(KEYCODE_JOY_BUTTON), 0); // nothing left to stop or join
    std::vector<PeerRecord> got = peer.records();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].data, "command 1");
    EXPECT_EQ(kb->states(), (std::vector<std::pair<int, int>>{{5, 2}, {-1, -1}, {5, 2}, {-1, -1}}));
}

// The short press of the joystick button (key 91) runs button 5; a camera connection runs the button
// its record names (1 handed over as 0), and a failed connection runs nothing.
TEST_F(CustomButtons, JoystickButtonAndConnectionStartRuns)
{
    RecordingPeer peer(RecordingPeer::UDP);
    for (int number : {1, 4, 5}) {
        CustomButton b = makeButton("udp", 1);
        b.commandContent[0].port = peer.port();
        setString(&b.commandContent[0], "button " + std::to_string(number));
        save(b, number);
    }
    InputEvent press;
    clearInputEvent(&press);
    press.keyCode = KEYCODE_JOY_BUTTON;
    kb->handleShortOrLongPress(false, &press);
    ASSERT_TRUE(peer.waitFor(1, 3000));
    ASSERT_TRUE(kb->waitIdle(3000));

    DeviceInfo named = viscaNetworkRecord(4, "127.0.0.1", 52381);
    named.customNum = 4;
    ASSERT_EQ(storeDevice(kb->database(), &named), 0);
    kb->status()->setActiveInterface(ACTIVE_INTERFACE_NETWORK);
    kb->status()->setNetworkStatus(NETWORK_STATUS_SETUP_SUCC);
    ASSERT_EQ(kb->connectDevice(&named), 0);
    ASSERT_TRUE(peer.waitFor(2, 3000));
    ASSERT_TRUE(kb->waitIdle(3000));

    DeviceInfo first = viscaNetworkRecord(5, "127.0.0.1", 52381);
    first.customNum = 1;
    ASSERT_EQ(storeDevice(kb->database(), &first), 0);
    ASSERT_EQ(kb->connectDevice(&first), 0);
    ASSERT_TRUE(peer.waitFor(3, 3000));
    ASSERT_TRUE(kb->waitIdle(3000));

    cameraScript().connectResult = -1;
    kb->connectDevice(&named);
    usleep(300000);
    std::vector<PeerRecord> got = peer.records();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].data, "button 5");
    EXPECT_EQ(got[1].data, "button 4");
    EXPECT_EQ(got[2].data, "button 1");
}

// The release stops a run in its pause and joins the runner; nothing is sent afterwards.
TEST_F(CustomButtons, ReleaseJoinsARunningButton)
{
    RecordingPeer peer(RecordingPeer::UDP);
    CustomButton b = makeButton("udp", 2);
    b.commandContent[0].port = peer.port();
    b.commandContent[0].delay = 2;
    b.commandContent[1].port = peer.port();
    save(b, 5);
    ASSERT_EQ(kb->startCustomButton(KEYCODE_JOY_BUTTON, 5), 0);
    ASSERT_TRUE(peer.waitFor(1, 2000));
    long long before = monotonicMs();
    kb.reset();
    EXPECT_LT(monotonicMs() - before, 1500);
    usleep(2500000);
    EXPECT_EQ(peer.records().size(), 1u);
}

TEST_F(CustomButtons, RefusedStarts)
{
    CustomButton b = makeButton("udp", 1);
    save(b, 1);
    struct {
        int key;
        int number;
        int result;
    } const cases[] = {
        {KEYCODE_JOY_BUTTON, 33, -1}, // beyond the toggle table
        {KEYCODE_JOY_BUTTON, 1000, -1},
        {12, 0, -1},   // button 1 only through the joystick button
        {12, 1, -1},
        {KEYCODE_JOY_BUTTON, 9, 0}, // shipped with no commands: nothing runs
    };
    for (const auto &row : cases) {
        EXPECT_EQ(kb->startCustomButton(row.key, row.number), row.result) << row.number;
        EXPECT_FALSE(kb->running());
    }
    EXPECT_TRUE(kb->states().empty());
    for (int i = 0; i < KEYBOARD_CUSTOM_BUTTON_MAX; i++) {
        EXPECT_EQ(kb->customToggles()[i], 0);
    }
}

TEST_F(CustomButtons, HttpRequestsRebuildOnlyTheHost)
{
    RecordingPeer peer(RecordingPeer::HTTP, 5000); // longer than the reply buffer
    std::string port = std::to_string(peer.port());
    CustomButton b = makeButton("http", 4);
    setString(&b.commandContent[0], "http://" CUSTOM_CURRENT_CAM ":" + port + "/a?cam=" CUSTOM_CURRENT_CAM);
    setString(&b.commandContent[1], "http://localhost:" + port + "/localhost:" + port + "/x");
    setString(&b.commandContent[2], "127.0.0.1:" + port + "/plain");
    setString(&b.commandContent[3], "http://127.0.0.1:" + port + "/last");
    save(b, 3);
    testing::internal::CaptureStdout();
    ASSERT_EQ(kb->startCustomButton(KEYCODE_JOY_BUTTON, 3), 0);
    ASSERT_TRUE(kb->waitIdle(15000));
    std::string log = testing::internal::GetCapturedStdout();
    std::vector<PeerRecord> got = peer.records();
    ASSERT_EQ(got.size(), 4u) << log;
    EXPECT_EQ(got[0].data, "GET /a?cam=" CUSTOM_CURRENT_CAM " HTTP/1.1");
    EXPECT_EQ(got[0].host, "127.0.0.1:" + port);
    EXPECT_EQ(got[1].data, "GET /localhost:" + port + "/x HTTP/1.1");
    EXPECT_EQ(got[1].host, "127.0.0.1:" + port);
    EXPECT_EQ(got[2].data, "GET /plain HTTP/1.1");
    EXPECT_EQ(got[3].data, "GET /last HTTP/1.1");
    // A long answer is read to its end, not taken for a failed transfer.
    EXPECT_EQ(log.find("curl_easy_perform() failed"), std::string::npos) << log;
}

TEST_F(CustomButtons, HttpFailureIsLoggedAndTheRunGoesOn)
{
    RecordingPeer peer(RecordingPeer::HTTP);
    CustomButton b = makeButton("supprehttp", 4);
    setString(&b.commandContent[0], "http://127.0.0.1:" + std::to_string(closedTcpPort()) + "/gone");
    setString(&b.commandContent[1], "ftp://127.0.0.1:" + std::to_string(peer.port()) + "/never");
    setString(&b.commandContent[2], "null"); // a supprehttp slot without a URL
    setString(&b.commandContent[3], "http://127.0.0.1:" + std::to_string(peer.port()) + "/sent");
    save(b, 4);
    testing::internal::CaptureStdout();
    ASSERT_EQ(kb->startCustomButton(KEYCODE_JOY_BUTTON, 4), 0);
    ASSERT_TRUE(kb->waitIdle(15000));
    std::string log = testing::internal::GetCapturedStdout();
    std::vector<PeerRecord> got = peer.records();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, "GET /sent HTTP/1.1");
    EXPECT_NE(log.find("curl_easy_perform() failed: Couldn't connect"), std::string::npos) << log;
    EXPECT_NE(log.find("curl_easy_perform() failed: Unsupported protocol"), std::string::npos) << log;
}

// The serial command goes out at the button's speed and the camera finds the line at its own again.
TEST_F(CustomButtons, UartCommandRestoresTheCameraLine)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave = ptsname(master);
    unlink(PATH_TTY_CAMERA);
    ASSERT_EQ(symlink(slave.c_str(), PATH_TTY_CAMERA), 0);
    int camera = open(PATH_TTY_CAMERA, O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(camera, 0);
    struct termios t;
    ASSERT_EQ(tcgetattr(camera, &t), 0);
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    t.c_cflag |= CSTOPB; // a frame format the custom command does not use (a pty keeps no parity)
    ASSERT_EQ(tcsetattr(camera, TCSANOW, &t), 0);

    CustomButton b = makeButton("uart", 1);
    b.baudrate = 115200;
    CustomCommand &c = b.commandContent[0];
    strcpy(c.commandType, "hex");
    const unsigned char bytes[] = {0x81, 0x01, 0x04, 0x07, 0x02, 0xff};
    memset(c.command, 0, sizeof(c.command));
    memcpy(c.command, bytes, sizeof(bytes));
    c.byte = sizeof(bytes);
    save(b, 6);
    ASSERT_EQ(kb->startCustomButton(KEYCODE_JOY_BUTTON, 6), 0);
    ASSERT_TRUE(kb->waitIdle(5000));

    std::string got;
    char buf[64];
    struct pollfd p = {master, POLLIN, 0};
    while (got.size() < sizeof(bytes) && poll(&p, 1, 2000) > 0) {
        ssize_t n = read(master, buf, sizeof(buf));
        if (n <= 0) {
            break;
        }
        got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, std::string(reinterpret_cast<const char *>(bytes), sizeof(bytes)));
    struct termios after;
    ASSERT_EQ(tcgetattr(camera, &after), 0);
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B9600));
    EXPECT_NE(after.c_cflag & CSTOPB, 0u);
    close(camera);
    close(master);
    unlink(PATH_TTY_CAMERA);
}

TEST_F(CustomButtons, UartWithoutThePortEndsTheRun)
{
    unlink(PATH_TTY_CAMERA);
    CustomButton b = makeButton("uart", 2);
    b.commandContent[0].delay = 5;
    save(b, 6);
    long long start = monotonicMs();
    ASSERT_EQ(kb->startCustomButton(KEYCODE_JOY_BUTTON, 6), 0);
    ASSERT_TRUE(kb->waitIdle(3000));
    EXPECT_LT(monotonicMs() - start, 2000); // no pause after the failed command
}

TEST(CustomUrl, HostRebuildTable)
{
    struct {
        const char *url;
        const char *expected;
    } const cases[] = {
        {"http://{{CURRENT_CAM}}/cgi-bin/x?a=1", "http://192.168.5.170/cgi-bin/x?a=1"},
        {"http://{{CURRENT_CAM}}:8080/p/{{CURRENT_CAM}}", "http://192.168.5.170:8080/p/{{CURRENT_CAM}}"},
        {"https://user:pw@{{CURRENT_CAM}}:81/", "https://user:pw@192.168.5.170:81/"},
        {"http://10.0.0.1/10.0.0.1?h=10.0.0.1", "http://10.0.0.1/10.0.0.1?h=10.0.0.1"},
        {"http://localhost:99/localhost/q?localhost", "http://127.0.0.1:99/localhost/q?localhost"},
        {"http://localhost", "http://127.0.0.1"},
        {"{{CURRENT_CAM}}/no/scheme", "{{CURRENT_CAM}}/no/scheme"},
        {"", ""},
    };
    for (const auto &row : cases) {
        char url[512];
        strcpy(url, row.url);
        substituteUrlHost(url, sizeof(url), "192.168.5.170");
        EXPECT_STREQ(url, row.expected) << row.url;
    }
    // A host longer than the host field is left alone rather than cut.
    std::string longHost = "http://" + std::string(80, 'h') + "/p";
    char url[512];
    strcpy(url, longHost.c_str());
    substituteUrlHost(url, sizeof(url), "1.2.3.4");
    EXPECT_EQ(std::string(url), longHost);
}

TEST(CustomText, ReplaceAllTable)
{
    struct {
        const char *text;
        int size;
        const char *pattern;
        const char *replacement;
        const char *expected;
    } const cases[] = {
        {"{{CURRENT_CAM}}", 64, CUSTOM_CURRENT_CAM, "10.0.0.1", "10.0.0.1"},
        {"a{{CURRENT_CAM}}b{{CURRENT_CAM}}", 64, CUSTOM_CURRENT_CAM, "x", "axbx"},
        {"aaa", 64, "aa", "b", "ba"},
        {"abc", 64, "", "zzz", "abc"},
        {"ab", 4, "b", "123456", "a12"},
    };
    for (const auto &row : cases) {
        char text[64];
        strcpy(text, row.text);
        replaceAll(text, row.size, row.pattern, row.replacement);
        EXPECT_STREQ(text, row.expected) << row.text;
    }
}

// The preset-recall URLs come from the device store: every command but the last gets the address of
// the camera on its camid's channel (empty when there is none).
TEST(CustomSuppreHttp, UrlsFromTheDeviceStore)
{
    storetest::TempDir dir;
    CustomKeyboard kb(dir.file("devices.db"));
    DeviceInfo cam = viscaNetworkRecord(12, "10.1.2.3", 52381);
    ASSERT_EQ(storeDevice(kb.database(), &cam), 0);
    CustomButton b = makeButton("supprehttp", 3);
    b.commandContent[0].camid = 12;
    b.commandContent[0].preset = 7;
    b.commandContent[1].camid = 99;
    b.commandContent[1].preset = 1;
    setString(&b.commandContent[2], "http://10.9.9.9/own");
    ASSERT_EQ(kb.buildSuppreHttpCommands(&b), 0);
    EXPECT_STREQ(b.commandContent[0].command, "http://10.1.2.3/cgi-bin/ptzctrl.cgi?ptzcmd&poscall&7");
    EXPECT_EQ(b.commandContent[0].byte, static_cast<int32_t>(strlen(b.commandContent[0].command)));
    EXPECT_STREQ(b.commandContent[1].command, "http:///cgi-bin/ptzctrl.cgi?ptzcmd&poscall&1");
    EXPECT_STREQ(b.commandContent[2].command, "http://10.9.9.9/own");

    CustomButton before = makeButton("supprehttp", 1);
    for (int total : {-1, 11}) {
        CustomButton bad = before;
        bad.totalCommand = total;
        EXPECT_EQ(kb.buildSuppreHttpCommands(&bad), -1);
        EXPECT_EQ(memcmp(&bad.commandContent, &before.commandContent, sizeof(bad.commandContent)), 0);
    }
    EXPECT_EQ(kb.buildSuppreHttpCommands(nullptr), -1);
}

} // namespace
