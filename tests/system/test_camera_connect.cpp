// The real ptz_keyboard in its sandbox reaching a real serial camera: camera 1 of the device store
// is a Pelco-D camera on /dev/ttyAMA1 (the Pelco receiver simulator), connected at start-up and
// driven from the keypad simulator's number keys.
#include "tests/system/SystemHarness.h"

#include "sim/keypad/KeypadSimClient.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace harness;

namespace {

const std::string kConfig = "/mnt/mtd/param/config/config.xml";
const std::string kDevices = "/mnt/mtd/param/config/devices.db";
const std::string kPelcoRecord = "/tmp/pelco.rec";


// The Pelco-D receiver linked at /dev/ttyAMA1, recording every frame into kPelcoRecord.
pid_t startPelcoCamera()
{
    pid_t pid = startProcess({buildDir() + "/sim/pelco/pelco_sim", "-p", "d", "-l", "/dev/ttyAMA1", "-o", kPelcoRecord},
                             "/tmp/pelco_sim.out");
    if (pid > 0 && !waitForPath("/dev/ttyAMA1", 3000)) {
        stopProcess(pid);
        return -1;
    }
    return pid;
}

// The keypad's key of number key 5 (KEYCODE_DIGIT_5 on this keypad).
const int kMcuKeyDigit5 = 19;

// Polls until the record holds the frame; the record text.
bool waitForFrame(const std::string &hex, int timeoutMs)
{
    return waitForText(kPelcoRecord, "FRAME 2400 " + hex, timeoutMs);
}

// Is one of the process's descriptors open on the file the link points to?
bool holdsOpen(pid_t pid, const std::string &link)
{
    char target[PATH_MAX];
    ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
    if (n <= 0) {
        return false;
    }
    target[n] = '\0';
    std::string fdDir = "/proc/" + std::to_string(pid) + "/fd/";
    for (int fd = 0; fd < 256; fd++) {
        char open[PATH_MAX];
        ssize_t m = readlink((fdDir + std::to_string(fd)).c_str(), open, sizeof(open) - 1);
        if (m > 0 && std::string(open, static_cast<size_t>(m)) == target) {
            return true;
        }
    }
    return false;
}

class SerialCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(runSql(kDevices, "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, ADDRESS, "
                                     "BAUDRATE, NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) "
                                     "VALUES ('192.168.5.171', 1259, '554', 5, 2400, 'onvif', 'pelcod', 1, 'ip');"),
                  "");
        ASSERT_TRUE(replaceInFile(kConfig, "<activeInterface>NETWORK</activeInterface>",
                                  "<activeInterface>ANALOG</activeInterface>"));
        camera = startPelcoCamera();
        ASSERT_GT(camera, 0);
        ASSERT_TRUE(unit.startLinks(true, false));
        ASSERT_TRUE(unit.start());
    }
    void TearDown() override
    {
        unit.stop();
        stopProcess(camera);
    }

    Unit unit;
    pid_t camera = -1;
};

} // namespace

TEST_F(SerialCamera, StartUpConnectsCameraOneOnTheSerialLine)
{
    ASSERT_TRUE(waitForText(APP_LOG, "camera 1 connected (protocol 6)", 5000)) << readFile(APP_LOG);
    EXPECT_TRUE(holdsOpen(unit.pid, "/dev/ttyAMA1")) << "the Pelco camera holds the serial line open";
    std::string log = readFile(APP_LOG);
    EXPECT_EQ(log.find("getDeviceByChannel fail"), std::string::npos);
    EXPECT_EQ(log.find("connect fail"), std::string::npos) << log;
    EXPECT_EQ(countOf(readFile(kPelcoRecord), "BAD_SUM"), 0u);
}

TEST_F(SerialCamera, NumberKeysCallAndStorePresets)
{
    // Keys are dropped while a connection is made: wait for the start-up connection and the one
    // that follows the network set-up.
    const std::string connected = "camera 1 connected (protocol 6)";
    ASSERT_TRUE(waitForText(APP_LOG, connected, 5000));
    size_t first = readFile(APP_LOG).find(connected);
    ASSERT_TRUE(waitForText(APP_LOG, connected, 5000, first + connected.size())) << readFile(APP_LOG);
    KeypadSimClient keypad;
    ASSERT_EQ(keypad.attach(KEYPAD_SIM_SOCK), 0);
    const std::string key = "key " + std::to_string(kMcuKeyDigit5);

    // A short press calls preset 5 of the camera at address 5.
    ASSERT_EQ(keypad.command(key + " 1"), 0);
    ASSERT_EQ(keypad.command(key + " 0"), 0);
    ASSERT_TRUE(waitForFrame("ff 05 00 07 00 05 11", 5000)) << readFile(kPelcoRecord);
    EXPECT_EQ(countOf(readFile(kPelcoRecord), "00 03 00 05"), 0u) << "a short press stores nothing";

    // Held past 2 s it stores preset 5, without waiting for the release.
    ASSERT_EQ(keypad.command(key + " 1"), 0);
    ASSERT_TRUE(waitForFrame("ff 05 00 03 00 05 0d", 5000)) << readFile(kPelcoRecord);
    ASSERT_EQ(keypad.command(key + " 0"), 0);
    std::string record = readFile(kPelcoRecord);
    EXPECT_EQ(countOf(record, "FRAME 2400 ff 05 00 07 00 05 11"), 1u) << record;
    EXPECT_EQ(countOf(record, "BAD_SUM") + countOf(record, "STRAY") + countOf(record, "SHORT"), 0u) << record;
}
