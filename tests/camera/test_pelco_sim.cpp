// The pelco_sim program as the whole-program tests use it: it links its pty where it is told,
// records every frame and every fault with a time stamp, and stops on SIGTERM by its pid.
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "camera/ProtocolFactoryPelcoP.h"
#include "store/DeviceInfo.h"
#include "tests/system/SystemHarness.h"

namespace {

TEST(PelcoSim, RecordsFramesAndFaults)
{
    char dir[] = "/tmp/pelcosimXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string link = std::string(dir) + "/ttyAMA1";
    std::string record = std::string(dir) + "/frames.log";
    std::string out = std::string(dir) + "/out.log";
    pid_t sim = harness::startProcess({PELCO_SIM_PATH, "-p", "p", "-l", link, "-o", record, "-g", "100"}, out);
    ASSERT_GT(sim, 0);
    ASSERT_TRUE(harness::waitForText(out, "pty /dev/pts/", 5000));
    ASSERT_TRUE(harness::waitForPath(link, 5000));

    ConnectInfo info;
    memset(&info, 0, sizeof(info));
    info.protocol = PROTOCOL_PELCOP;
    info.address = 5;
    info.baudrate = 4800;
    ProtocolFactoryPelcoP camera(&info, link.c_str());
    ASSERT_EQ(camera.init(), 0);
    EXPECT_EQ(camera.imageCtrl(CTRL_IMAGE_FOCUS_FAR, nullptr), CTRL_RESULT_SUCC);
    EXPECT_TRUE(harness::waitForText(record, " FRAME 4800 a0 05 01 00 00 00 af 0b\n", 5000))
        << harness::readFile(record);

    // Junk, a frame with a wrong end byte and a frame cut short, written past the unit.
    int raw = open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(raw, 0);
    const uint8_t junk[] = {0x12, 0xA0, 0x05, 0x00, 0x00, 0x00, 0x00, 0xAE, 0x0B, 0xA0, 0x05};
    ASSERT_EQ(write(raw, junk, sizeof(junk)), static_cast<ssize_t>(sizeof(junk)));
    close(raw);
    EXPECT_TRUE(harness::waitForText(record, " SHORT 0 a0 05\n", 5000)) << harness::readFile(record);
    std::string text = harness::readFile(record);
    EXPECT_NE(text.find(" STRAY 4800 12\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" BAD_END 4800 a0 05 00 00 00 00 ae 0b\n"), std::string::npos) << text;

    EXPECT_TRUE(harness::stopProcess(sim, 3000));
    EXPECT_FALSE(harness::fileExists(link)) << "the link goes with the simulator";
    unlink(record.c_str());
    unlink(out.c_str());
    rmdir(dir);
}

} // namespace
