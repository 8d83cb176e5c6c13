// The LCD of the real ptz_keyboard in its sandbox: the control page that start-up paints for the
// current camera, and the result of a failed camera command on the prompt row, read from the
// software panel's text grid (/dev/MyLcd). Camera 1 is a VISCA camera on the serial line.
#include "tests/system/KeysSystem.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/ui/LcdPanelProbe.h"

using namespace harness;
using namespace keystest;

namespace {

const std::string kViscaRecord = "/tmp/visca.rec";
const std::string kBlockInquiry = "RX 81 09 7E 7E 01 FF";

std::string padded(const std::string &text)
{
    std::string s = text;
    s.resize(LCD_PANEL_COLUMNS, ' ');
    return s;
}

// Row r of the panel's text grid, or "" when the panel cannot be read.
std::string gridText(int r)
{
    std::unique_ptr<LcdPanelFile> p = readPanel("/dev/MyLcd");
    return p ? gridRow(*p, r) : std::string();
}

// Polls until row r shows text (40 bytes); false after timeoutMs.
bool waitForRow(int r, const std::string &text, int timeoutMs = 10000)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (gridText(r) == padded(text)) {
            return true;
        }
        usleep(20 * 1000);
    }
    return false;
}

std::string screen()
{
    std::string s;
    for (int r = 1; r <= LCD_PANEL_ROWS; r++) {
        s += "|" + gridText(r) + "|\n";
    }
    return s;
}

class DisplaySystemTest : public ::testing::Test {
protected:
    // Camera 1 on the analog interface, VISCA on /dev/ttyAMA1 at address 1, with VISCA response on
    // so a command waits for the camera; cameraScript: how the camera answers its messages in turn.
    void startWith(const std::string &cameraScript)
    {
        ASSERT_EQ(runSql(DEVICES_DB, "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, ADDRESS, "
                                     "BAUDRATE, NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) "
                                     "VALUES ('192.168.5.171', 1259, '554', 1, 9600, 'visca udp', 'visca', 1, 'ip');"),
                  "");
        ASSERT_TRUE(replaceInFile(CONFIG_XML, "<activeInterface>NETWORK</activeInterface>",
                                  "<activeInterface>ANALOG</activeInterface>"));
        ASSERT_TRUE(replaceInFile(CONFIG_XML, "<viscaResponse>DISABLE</viscaResponse>",
                                  "<viscaResponse>ENABLE</viscaResponse>"));
        std::vector<std::string> argv = {buildDir() + "/sim/visca/visca_sim", "--transport", "pty", "--link",
                                         "/dev/ttyAMA1", "--record", kViscaRecord};
        if (!cameraScript.empty()) {
            argv.push_back("--script");
            argv.push_back(cameraScript);
        }
        camera = startProcess(argv, "/tmp/visca_sim.out");
        ASSERT_GT(camera, 0);
        ASSERT_TRUE(waitForPath("/dev/ttyAMA1", 3000));
        ASSERT_TRUE(unit.start(2)) << readFile(APP_LOG);
        // Each of the two connections ends with the camera-block inquiry.
        ASSERT_EQ(waitRecords(kViscaRecord, 0, kBlockInquiry, 2).size(), 2u);
    }

    void TearDown() override
    {
        unit.stop();
        stopProcess(camera);
    }

    KeysUnit unit;
    pid_t camera = -1;
};

} // namespace

TEST_F(DisplaySystemTest, StartUpShowsTheControlPageOfTheCurrentCamera)
{
    startWith("");
    ASSERT_TRUE(waitForRow(3, "      Native IP   : 192.168.5.180")) << screen();
    EXPECT_EQ(gridText(4), padded("      Camera      : 1")) << screen();
    EXPECT_EQ(gridText(5), padded("      Network I/F : VISCA(UDP)"));
    EXPECT_EQ(gridText(6), padded("      IP/DOMAIN   : 192.168.5.171"));
    EXPECT_EQ(gridText(7), padded("      Target Port : 1259"));
    EXPECT_EQ(gridText(8), padded("      Analog I/F  : VISCA"));
    EXPECT_EQ(gridText(9), padded("      Baudrate    : 9600"));
    EXPECT_EQ(gridText(10), padded("      Address     : 1"));
    EXPECT_EQ(gridText(11), padded("      Active I/F  : Analog"));
    EXPECT_TRUE(waitForRow(12, "")) << "connected: no connection text\n" << screen();
    EXPECT_EQ(gridText(13), padded("      NORMAL"));
    std::string log = readFile(APP_LOG);
    EXPECT_EQ(countOf(log, "open ili9340 fail") + countOf(log, "Data is illegal"), 0u) << log;
}

TEST_F(DisplaySystemTest, FailedCameraCommandShowsItsResultOnThePromptRow)
{
    // The camera answers both connections' inquiries, then stays silent.
    startWith("normal,normal,silent");
    ASSERT_TRUE(waitForRow(11, "      Active I/F  : Analog")) << screen();
    ASSERT_TRUE(unit.send(joy(JOY_UP, 0x08)));
    // The move's own text on the status row, then the camera's silence on the prompt row.
    ASSERT_TRUE(waitForRow(14, "      UP")) << screen();
    ASSERT_TRUE(waitForRow(15, "      Timeout waiting for cam resp.", 15000)) << screen();
    ASSERT_TRUE(unit.send(joy(JOY_CENTER, 0)));
    // The stop succeeds; the result stays until something else clears the row.
    ASSERT_TRUE(waitForRow(14, "")) << screen();
    EXPECT_EQ(gridText(15), padded("      Timeout waiting for cam resp.")) << screen();
}
