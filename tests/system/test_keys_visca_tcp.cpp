// A VISCA-over-TCP camera that announces itself: the real ptz_keyboard in its sandbox, the keypad
// simulator, and the VISCA camera simulator on TCP in the sandbox's camera namespace, greeting every
// connection with 88 38 FF and sending 90 38 FF before its answers. The unit waits for the camera's
// replies (VISCA response on), so what it makes of them shows.
#include "tests/system/KeysSystem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace harness;
using namespace keystest;

namespace {

const std::string kRecord = "/tmp/visca-tcp.rec";
const std::string kCameraIp = "192.168.5.170";
const std::string kReceived = "RX ";
const std::string kBlockInquiry = "81 09 7E 7E 01 FF";

// Key numbers of the keypad's key map.
const int kKeyWbMode = 2;
const int kKeyDigit5 = 19;

class ViscaTcpKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(runSql(DEVICES_DB, "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, ADDRESS, "
                                     "BAUDRATE, NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) "
                                     "VALUES ('" +
                                         kCameraIp + "', 5678, '554', 1, 9600, 'visca tcp', 'visca', 1, 'ip');"),
                  "");
        ASSERT_TRUE(replaceInFile(CONFIG_XML, "<viscaResponse>DISABLE</viscaResponse>",
                                  "<viscaResponse>ENABLE</viscaResponse>"));
        // Indoor white balance, and only presets 0..3: a call of preset 5 is refused.
        camera = startProcess({std::string(getenv("PTZ_REPO")) + "/platform/sandbox-cam", buildDir() + "/sim/visca/visca_sim",
                               "--transport", "tcp", "--bind", kCameraIp, "--port", "5678", "--greet", "--presets", "4",
                               "--set", "wb=01", "--record", kRecord},
                              "/tmp/visca_sim.out");
        ASSERT_GT(camera, 0);
        ASSERT_TRUE(waitForText(kRecord, "READY", 5000)) << readFile("/tmp/visca_sim.out");
        ASSERT_TRUE(unit.start(2)) << readFile(APP_LOG);
        // Each of the two connections ends with the camera-block inquiry.
        ASSERT_EQ(waitRecords(kRecord, 0, kReceived + kBlockInquiry, 2).size(), 2u) << readFile(kRecord);
        from = readFile(kRecord).size();
    }

    void TearDown() override
    {
        EXPECT_TRUE(unit.keypadErrors().empty());
        for (const std::string &line : recordLines(kRecord, 0)) {
            EXPECT_NE(line.rfind("REJECT", 0), 0u) << line;
        }
        unit.stop();
        stopProcess(camera);
    }

    void press(int mcuKey)
    {
        ASSERT_TRUE(unit.send(key(mcuKey, 1)));
        ASSERT_TRUE(unit.send(key(mcuKey, 0)));
    }
    std::vector<std::string> received(size_t n) { return waitRecords(kRecord, from, kReceived, n); }

    KeysUnit unit;
    pid_t camera = -1;
    size_t from = 0;
};

} // namespace

TEST_F(ViscaTcpKeys, CameraBlockInquiryIsAnsweredThroughTheAnnouncements)
{
    // The inquiry of the connection read indoor white balance: the cycle goes on to outdoor (after a
    // failed inquiry it would start again from auto, at indoor).
    press(kKeyWbMode);
    std::vector<std::string> got = received(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "81 01 04 35 02 FF");
    std::string log = readFile(APP_LOG);
    EXPECT_EQ(countOf(log, "camera error"), 0u) << log;
    EXPECT_EQ(countOf(log, "Select timeout"), 0u) << log;
}

TEST_F(ViscaTcpKeys, PresetErrorOfTheCameraIsLogged)
{
    press(kKeyDigit5);
    std::vector<std::string> got = received(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rfind("81 01 04 3F 02 ", 0), 0u) << got[0];
    EXPECT_TRUE(waitForText(APP_LOG, "camera error 60 02", 5000)) << readFile(APP_LOG);
}
