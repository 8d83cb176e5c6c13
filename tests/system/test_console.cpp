// The run command's console in front of the running unit: every key of its legend is typed into the
// console program on a pty, goes through the keypad simulator into ptz_keyboard, and what the VISCA
// camera simulator on the serial line receives (or what the LCD shows) is what the legend promises:
// a digit calls its preset and P then a digit stores it, Back on the control page leaves the mode
// alone, an arrow drives the camera for a while and stops it, quick presses are one step each, and
// Ctrl-C ends the console with the terminal given back.
#include "tests/system/KeysSystem.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/ui/LcdPanelProbe.h"

using namespace harness;
using namespace keystest;

namespace {

const std::string kRecord = "/tmp/visca.rec";
const char *kLcd = "/dev/MyLcd";
// Camera 1's messages, spelled out from the VISCA command set.
const std::string kStop = "81 01 06 01 00 00 03 03 FF";
const std::string kMenuOn = "81 01 06 06 02 FF";
const std::string kMenuOff = "81 01 06 06 03 FF";
const std::string kMenuUp = "81 01 06 01 0E 0E 03 01 FF";
const std::string kMenuDown = "81 01 06 01 0E 0E 03 02 FF";
const std::string kZoomStop = "81 01 04 07 00 FF";
const std::string kManualFocus = "81 01 04 38 03 FF";
const std::string kFocusStop = "81 01 04 08 00 FF";
// The terminal's arrows.
const std::string kUp = "\033[A", kDown = "\033[B", kRight = "\033[C", kLeft = "\033[D";
// Presses further apart than the terminal's autorepeat, well within the 0.7 s an arrow drives.
const useconds_t kQuickGapUs = 400 * 1000;

std::string panelRow(int r)
{
    std::unique_ptr<LcdPanelFile> panel = readPanel(kLcd);
    return panel ? gridRow(*panel, r) : std::string();
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (done()) {
            return true;
        }
        usleep(20 * 1000);
    }
    return done();
}

bool endsWith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The lines a terminal shows of the console's output: escape sequences and carriage returns taken out.
std::vector<std::string> shownLines(const std::string &out)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < out.size(); i++) {
        if (out[i] == '\033' && i + 1 < out.size() && out[i + 1] == '[') {
            i += 2;
            while (i < out.size() && !(out[i] >= '@' && out[i] <= '~')) {
                i++;
            }
        } else if (out[i] == '\n') {
            lines.emplace_back();
        } else if (out[i] != '\r') {
            lines.back() += out[i];
        }
    }
    return lines;
}

// Camera 1 is a VISCA camera on the serial line; the console runs on a pty of its own as the
// terminal's program, the test typing on the pty's other side.
class ConsoleKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        camera = startSerialViscaCamera(kRecord);
        ASSERT_GT(camera, 0);
        ASSERT_TRUE(unit.start(2)) << readFile(APP_LOG);
        ASSERT_TRUE(waitUntil([] { return panelRow(13).find("NORMAL") != std::string::npos; })) << panelRow(13);
        startConsole();
        ASSERT_FALSE(HasFatalFailure());
        mark();
    }

    void TearDown() override
    {
        if (console > 0) {
            // Ctrl-C on the console's terminal: the console ends by itself and gives the terminal back.
            type("\003");
            int status = 0;
            bool ended = waitExit(console, 3000, &status);
            EXPECT_TRUE(ended) << "the console outlived Ctrl-C";
            if (!ended) {
                stopProcess(console);
            } else {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            }
            console = -1;
        }
        if (reader.joinable()) {
            close(master);
            reader.join();
        }
        std::string out = output();
        EXPECT_TRUE(endsWith(out, "\033[?25h")) << "the cursor is not given back";
        EXPECT_EQ(out.find("last: key"), std::string::npos) << "a keypad number instead of a key's name";
        for (const std::string &line : shownLines(out)) {
            EXPECT_LE(line.size(), 80u) << line;
        }
        for (const std::string &line : recordLines(kRecord, 0)) {
            EXPECT_NE(line.rfind("REJECT", 0), 0u) << line;
        }
        std::vector<std::string> errors = unit.keypadErrors();
        EXPECT_TRUE(errors.empty()) << errors.front();
        unit.stop();
        stopProcess(camera);
    }

    void startConsole()
    {
        int slave = -1;
        struct winsize size = {24, 80, 0, 0};
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
        console = fork();
        ASSERT_GE(console, 0);
        if (console == 0) {
            // The console's own session with the pty as its terminal, so that Ctrl-C reaches it.
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            close(slave);
            close(master);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            std::string program = buildDir() + "/platform/unit_console";
            execl(program.c_str(), program.c_str(), "--panel", kLcd, "--control", KEYPAD_SIM_SOCK,
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        close(slave);
        reader = std::thread([this] {
            char buf[4096];
            for (;;) {
                ssize_t n = read(master, buf, sizeof(buf));
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    return; // EIO once the console has ended
                }
                std::lock_guard<std::mutex> guard(outMutex);
                out.append(buf, static_cast<size_t>(n));
            }
        });
        // Its first screen is drawn after it has put the terminal into single keys.
        ASSERT_TRUE(waitShown("last: ready")) << output();
    }

    std::string output()
    {
        std::lock_guard<std::mutex> guard(outMutex);
        return out;
    }
    bool waitShown(const std::string &text)
    {
        return waitUntil([&] { return output().find(text) != std::string::npos; });
    }
    void type(const std::string &keys) { ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    // What the camera received since the last mark: at least n messages (waited for), or fewer.
    void mark() { from = readFile(kRecord).size(); }
    std::vector<std::string> received(size_t n, int timeoutMs = 5000)
    {
        return waitRecords(kRecord, from, "RX ", n, timeoutMs);
    }
    // Nothing more arrives within ms.
    void expectNoMoreThan(size_t n, int ms)
    {
        usleep(static_cast<useconds_t>(ms) * 1000);
        std::vector<std::string> got = received(0, 0);
        EXPECT_EQ(got.size(), n) << (got.empty() ? std::string() : got.back());
    }

    KeysUnit unit;
    pid_t camera = -1;
    pid_t console = -1;
    int master = -1;
    std::thread reader;
    std::mutex outMutex;
    std::string out;
    size_t from = 0;
};

std::string presetMessage(int operation, int preset)
{
    char text[40];
    snprintf(text, sizeof(text), "81 01 04 3F %02X %02X FF", operation, preset);
    return text;
}

TEST_F(ConsoleKeys, EachDigitCallsItsPresetAndPThenADigitStoresIt)
{
    for (int digit = 0; digit <= 9; digit++) {
        SCOPED_TRACE("digit " + std::to_string(digit));
        mark();
        type(std::to_string(digit));
        std::vector<std::string> got = received(1);
        ASSERT_EQ(got.size(), 1u) << output();
        EXPECT_EQ(got[0], presetMessage(0x02, digit));
        ASSERT_TRUE(waitShown("last: " + std::to_string(digit) + "\r\n"));
        // The prompt of the call is cleared before the next key.
        usleep(300 * 1000);
    }
    mark();
    type("P5");
    ASSERT_TRUE(waitShown("last: P then 5: store preset (held 2.3 s)"));
    std::vector<std::string> got = received(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], presetMessage(0x01, 5));
    ASSERT_TRUE(waitShown("last: P then 5: store preset (released)"));
    // A digit after the store is a call again, and nothing else follows (a press the unit saw end
    // after its release would still store 2 s later).
    usleep(300 * 1000);
    type("5");
    got = received(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], presetMessage(0x02, 5));
    expectNoMoreThan(2, 2600);
}

TEST_F(ConsoleKeys, BackAndBackspaceOnTheControlPageLeaveTheModeAsItWas)
{
    for (const char *back : {"b", "\177"}) {
        type(back);
        ASSERT_TRUE(waitShown("last: Back"));
        // Past the long press, which would switch the unit to matrix mode.
        usleep(2600 * 1000);
        EXPECT_NE(panelRow(13).find("NORMAL"), std::string::npos) << panelRow(13);
    }
    type("2");
    std::vector<std::string> got = received(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], presetMessage(0x02, 2));
    expectNoMoreThan(1, 500);
}

// The pan-tilt drive of one arrow ends in its direction bytes.
void expectDrive(const std::string &line, const std::string &direction)
{
    EXPECT_EQ(line.rfind("81 01 06 01 ", 0), 0u) << line;
    EXPECT_TRUE(endsWith(line, direction + " FF")) << line;
}

TEST_F(ConsoleKeys, ArrowsDriveAndStopZoomAndFocusKeysMoveTheLens)
{
    // One press: a drive, and its stop without another key.
    type(kUp);
    std::vector<std::string> got = received(2);
    ASSERT_EQ(got.size(), 2u);
    expectDrive(got[0], "03 01");
    EXPECT_EQ(got[1], kStop);
    EXPECT_TRUE(waitShown("last: Up (drives 0.7 s)"));

    // Quick presses are one drive each, each stopped.
    mark();
    type(kDown);
    usleep(kQuickGapUs);
    type(kDown);
    got = received(4);
    ASSERT_EQ(got.size(), 4u);
    expectDrive(got[0], "03 02");
    EXPECT_EQ(got[1], kStop);
    expectDrive(got[2], "03 02");
    EXPECT_EQ(got[3], kStop);

    // The terminal's autorepeat of a held arrow is one drive.
    mark();
    type(kRight + kRight + kRight);
    got = received(2);
    ASSERT_EQ(got.size(), 2u);
    expectDrive(got[0], "02 03");
    EXPECT_EQ(got[1], kStop);
    expectNoMoreThan(2, 1000);

    // Space stops a drive at once; the console then sends no second stop.
    mark();
    type(kLeft);
    ASSERT_EQ(received(1).size(), 1u);
    type(" ");
    got = received(2);
    ASSERT_EQ(got.size(), 2u);
    expectDrive(got[0], "01 03");
    EXPECT_EQ(got[1], kStop);
    EXPECT_TRUE(waitShown("last: stop"));
    expectNoMoreThan(2, 1000);

    // Zoom: a move, then its stop (which the unit sends twice) once the key stops coming.
    for (const char *zoom : {"+", "-"}) {
        SCOPED_TRACE(zoom);
        mark();
        type(zoom);
        got = received(3);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].rfind(zoom[0] == '+' ? "81 01 04 07 2" : "81 01 04 07 3", 0), 0u) << got[0];
        EXPECT_EQ(got[1], kZoomStop);
        EXPECT_EQ(got[2], kZoomStop);
        expectNoMoreThan(3, 500);
    }

    // Focus: a step of the focus knob, far or near and its stop.
    struct Focus {
        const char *key;
        const char *move;
        const char *shown;
    } focus[] = {{"f", "81 01 04 08 02 FF", "last: focus far"}, {"n", "81 01 04 08 03 FF", "last: focus near"}};
    for (const Focus &f : focus) {
        SCOPED_TRACE(f.key);
        mark();
        type(f.key);
        ASSERT_TRUE(waitShown(f.shown));
        ASSERT_FALSE(waitRecords(kRecord, from, "RX " + kFocusStop, 1).empty()) << output();
        got = received(0, 0);
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[got.size() - 2], f.move);
        for (size_t i = 0; i + 2 < got.size(); i++) {
            EXPECT_EQ(got[i], kManualFocus);
        }
    }
}

TEST_F(ConsoleKeys, ArrowsStepTheCameraMenuOncePerPressAlsoWhenQuick)
{
    type("m");
    std::vector<std::string> got = received(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], kMenuOn);
    ASSERT_TRUE(waitShown("last: camera menu"));
    type(kUp);
    usleep(kQuickGapUs);
    type(kUp);
    usleep(kQuickGapUs);
    type(kDown);
    got = received(7);
    std::vector<std::string> expected = {kMenuOn, kMenuUp, kStop, kMenuUp, kStop, kMenuDown, kStop};
    EXPECT_EQ(got, expected);
    type("m");
    expected.push_back(kMenuOff);
    EXPECT_EQ(received(8), expected);
}

TEST_F(ConsoleKeys, SetupMenuRowsMoveOnePerQuickPressEnterSavesAndBackLeaves)
{
    auto cursorRow = [] {
        for (int r = 3; r <= 14; r++) {
            if (panelRow(r)[6] == '>') {
                return r;
            }
        }
        return 0;
    };
    type("s");
    ASSERT_TRUE(waitUntil([] { return panelRow(2).find("Keyboard Settings") != std::string::npos; })) << output();
    ASSERT_TRUE(waitUntil([&] { return cursorRow() == 3; }));
    // The controller's input thread rests a second after it opened the menu.
    usleep(1300 * 1000);
    for (int i = 0; i < 5; i++) {
        type(kDown);
        usleep(kQuickGapUs);
    }
    ASSERT_TRUE(waitUntil([&] { return cursorRow() == 8; })) << "cursor on row " << cursorRow();
    type(kUp);
    ASSERT_TRUE(waitUntil([&] { return cursorRow() == 7; })) << "cursor on row " << cursorRow();
    usleep(kQuickGapUs);
    type(kDown);
    ASSERT_TRUE(waitUntil([&] { return cursorRow() == 8; })) << "cursor on row " << cursorRow();
    // Row 8 is the sound: Left switches it, Enter stores it.
    usleep(kQuickGapUs);
    type(kLeft);
    ASSERT_TRUE(waitUntil([] { return panelRow(8).compare(30, 3, "Off") == 0; })) << panelRow(8);
    type("\r");
    ASSERT_TRUE(waitUntil([] { return xmlLeaf(readFile(CONFIG_XML), "sound") == "OFF"; })) << readFile(CONFIG_XML);
    ASSERT_TRUE(waitUntil([] { return panelRow(15) == std::string(LCD_PANEL_COLUMNS, ' '); })) << panelRow(15);
    type("b");
    EXPECT_TRUE(waitUntil([] { return panelRow(4).find("Camera") != std::string::npos; })) << panelRow(4);
    EXPECT_TRUE(waitShown("last: Setup"));
    EXPECT_TRUE(waitShown("last: Enter"));
}

} // namespace
