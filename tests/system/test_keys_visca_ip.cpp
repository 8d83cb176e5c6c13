// The main road end to end on a network camera: the real ptz_keyboard in its sandbox, the joystick of
// the keypad simulator, and the VISCA-over-IP camera simulator in the sandbox's camera namespace
// (the peer of eth0). Every datagram the camera receives is compared byte for byte, header included.
#include "tests/system/KeysSystem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace harness;
using namespace keystest;

namespace {

const std::string kRecord = "/tmp/visca-ip.rec";
const std::string kCameraIp = "192.168.5.170";

// A command datagram: payload type 01 00, the payload length, then the sequence number.
std::string commandDatagram(uint32_t sequence, const std::string &payload)
{
    int length = static_cast<int>((payload.size() + 1) / 3);
    char header[64];
    snprintf(header, sizeof(header), "01 00 %02X %02X %02X %02X %02X %02X ", length >> 8, length & 0xFF,
             (sequence >> 24) & 0xFF, (sequence >> 16) & 0xFF, (sequence >> 8) & 0xFF, sequence & 0xFF);
    return header + payload;
}

// The sequence number of a datagram's hex text: bytes 4..7 of the header.
uint32_t sequenceOf(const std::string &datagram)
{
    std::string digits;
    for (size_t i = 12; i < 24 && i < datagram.size(); i++) {
        if (datagram[i] != ' ') {
            digits += datagram[i];
        }
    }
    return static_cast<uint32_t>(strtoul(digits.c_str(), nullptr, 16));
}

class ViscaIpKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(runSql(DEVICES_DB, "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, ADDRESS, "
                                     "BAUDRATE, NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) "
                                     "VALUES ('" +
                                         kCameraIp + "', 52381, '554', 1, 9600, 'sony visca udp', 'visca', 1, 'ip');"),
                  "");
        ASSERT_TRUE(replaceInFile(CONFIG_XML, "<activeInterface>ANALOG</activeInterface>",
                                  "<activeInterface>NETWORK</activeInterface>") ||
                    readFile(CONFIG_XML).find("<activeInterface>NETWORK</activeInterface>") != std::string::npos);
        camera = startProcess({std::string(getenv("PTZ_REPO")) + "/platform/sandbox-cam", buildDir() + "/sim/visca/visca_sim",
                               "--transport", "visca-ip", "--bind", kCameraIp, "--port", "52381", "--record", kRecord},
                              "/tmp/visca_sim.out");
        ASSERT_GT(camera, 0);
        ASSERT_TRUE(waitForText(kRecord, "READY", 5000)) << readFile("/tmp/visca_sim.out");
        ASSERT_TRUE(unit.start(2)) << readFile(APP_LOG);
        // Each of the two connections ends with the camera-block inquiry (payload type 01 10).
        ASSERT_EQ(waitRecords(kRecord, 0, "RX 01 10 00 06 ", 2).size(), 2u) << readFile(kRecord);
        from = readFile(kRecord).size();
    }

    void TearDown() override
    {
        unit.stop();
        stopProcess(camera);
    }

    // The command datagrams (payload type 01 00) the camera received since the start, once there are
    // at least n.
    std::vector<std::string> received(size_t n)
    {
        std::vector<std::string> lines = waitRecords(kRecord, from, "RX 01 00 ", n);
        for (std::string &line : lines) {
            line = "01 00 " + line;
        }
        return lines;
    }
    bool send(const std::string &line) { return unit.send(line); }

    KeysUnit unit;
    pid_t camera = -1;
    size_t from = 0;
};

} // namespace

TEST_F(ViscaIpKeys, JoystickDrivesAndCentreStopsOverTheNetwork)
{
    ASSERT_TRUE(send(joy(JOY_UP, 0x08)));
    ASSERT_EQ(received(1).size(), 1u);
    ASSERT_TRUE(send(joy(JOY_UP_RIGHT, 0x44)));
    ASSERT_EQ(received(2).size(), 2u);
    ASSERT_TRUE(send(joy(JOY_CENTER, 0)));
    std::vector<std::string> got = received(3);
    ASSERT_EQ(got.size(), 3u);
    // Same speeds as on the serial line: the protocol family is VISCA on every transport.
    const std::vector<std::string> payloads = {
        "81 01 06 01 00 14 03 01 FF", // up, tilt capped at 20
        "81 01 06 01 0C 08 02 01 FF", // up-right, half deflection
        "81 01 06 01 00 00 03 03 FF", // stop
    };
    uint32_t first = sequenceOf(got[0]);
    EXPECT_GT(first, 0u);
    for (size_t i = 0; i < payloads.size(); i++) {
        EXPECT_EQ(got[i], commandDatagram(first + static_cast<uint32_t>(i), payloads[i])) << "datagram " << i;
    }
    EXPECT_TRUE(unit.keypadErrors().empty());
}
