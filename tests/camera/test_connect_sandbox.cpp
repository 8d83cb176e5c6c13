// The connection factory inside the sandbox, where /dev/ttyAMA1 is linked to a simulated Pelco
// camera: successes replace the object, failures leave the slot empty and no descriptor open.
#include "camera/Connect.h"

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "common/Paths.h"
#include "sim/pelco/PelcoReceiver.h"
#include "store/DeviceInfo.h"
#include "tests/camera/SandboxOnly.h"
#include "tests/common/ProcessProbe.h"

namespace {

// Tests of createConnect and destroyConnect that work through one slot pointer while
// PATH_TTY_CAMERA is a symlink to the pty of a PelcoReceiver. SetUp starts the receiver before
// linking it, since the link needs the receiver's slave path. Results are judged from three sides:
// the slot, the frames the receiver recorded, and openFdCount before and after. The counts are
// plain totals for the process, so starting or stopping a receiver between two of them shifts the
// result.
ConnectInfo serialInfo(int protocol, int address, int baudrate)
{
    ConnectInfo info;
    // Fields a test does not set, such as host, are then zero instead of stack contents.
    memset(&info, 0, sizeof(info));
    info.protocol = protocol;
    info.address = address;
    info.baudrate = baudrate;
    return info;
}

class ConnectSandbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at this point, so the test body does not run and no link
        // is made.
        REQUIRE_SANDBOX();
        ASSERT_EQ(receiverD.start(), 0);
        link(receiverD);
    }
    void TearDown() override { unlink(PATH_TTY_CAMERA); }
    void link(PelcoReceiver &r)
    {
        // symlink fails with EEXIST when the name is taken, so the earlier link goes first. A port
        // already open stays on its old pty; only later opens follow the new link.
        unlink(PATH_TTY_CAMERA);
        ASSERT_EQ(symlink(r.slavePath().c_str(), PATH_TTY_CAMERA), 0);
    }
    // A connected Pelco-D camera in the slot, as the controller would hold one.
    void connectFirst()
    {
        ConnectInfo info = serialInfo(PROTOCOL_PELCOD, 3, 9600);
        ASSERT_EQ(createConnect(&slot, &info, 0), 0);
        ASSERT_NE(slot, nullptr);
    }

    PelcoReceiver receiverD{PELCO_VARIANT_D};
    // The fixture does not free it: a test that leaves a camera here calls destroyConnect itself.
    ProtocolFactory *slot = nullptr;
};

TEST_F(ConnectSandbox, SerialCameraIsConnectedAndReplaced)
{
    // Includes the descriptors of receiverD, which stays open until after the last comparison.
    int before = openFdCount();
    connectFirst();
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.preset = 4;
    EXPECT_EQ(slot->ptzCtrl(CTRL_PTZ_CALL_PRESET, &param), CTRL_RESULT_SUCC);
    ASSERT_TRUE(receiverD.settle(3000));
    std::vector<PelcoRecord> records = receiverD.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, PELCO_RECORD_FRAME);
    // The last byte is the sum of those after 0xFF: 0x03 + 0x07 + 0x04 = 0x0E.
    EXPECT_EQ(records[0].bytes, (std::vector<uint8_t>{0xFF, 0x03, 0x00, 0x07, 0x00, 0x04, 0x0E}));
    EXPECT_EQ(records[0].baud, 9600);

    // Another camera on the line: the old object and its port are released first.
    PelcoReceiver receiverP(PELCO_VARIANT_P);
    ASSERT_EQ(receiverP.start(), 0);
    link(receiverP);
    // Counted while the first camera's port is still open, so one close and one open leave the
    // number unchanged; an old port left open would show as one more.
    int withP = openFdCount(); // the new receiver's descriptors
    ConnectInfo info = serialInfo(PROTOCOL_PELCOP, 7, 2400);
    ASSERT_EQ(createConnect(&slot, &info, 1), 0);
    EXPECT_EQ(openFdCount(), withP) << "the old port was closed, the new one opened";
    EXPECT_EQ(slot->ptzCtrl(CTRL_PTZ_STOP, &param), CTRL_RESULT_SUCC);
    ASSERT_TRUE(receiverP.settle(3000));
    records = receiverP.records();
    ASSERT_EQ(records.size(), 1u);
    // The last byte is the XOR of those before it: 0xA0 ^ 0x07 ^ 0xAF = 0x08.
    EXPECT_EQ(records[0].bytes, (std::vector<uint8_t>{0xA0, 0x07, 0x00, 0x00, 0x00, 0x00, 0xAF, 0x08}));
    EXPECT_EQ(records[0].baud, 2400);

    EXPECT_EQ(destroyConnect(&slot), 0);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(destroyConnect(&slot), -1);
    EXPECT_EQ(destroyConnect(nullptr), -1);
    // Its descriptors were not part of the first count and must be gone before the last one.
    receiverP.stop();
    EXPECT_EQ(openFdCount(), before);
}

TEST_F(ConnectSandbox, FailuresLeaveTheSlotEmptyAndNoDescriptor)
{
    struct Case {
        const char *label;
        ConnectInfo info;
        const char *log;
    } cases[] = {
        {"protocol 0", serialInfo(0, 1, 9600), "unknow protocol type"},
        {"protocol 9", serialInfo(9, 1, 9600), "unknow protocol type"},
        {"protocol -1", serialInfo(-1, 1, 9600), "unknow protocol type"},
        {"57600 baud", serialInfo(PROTOCOL_PELCOD, 1, 57600), "init fail"},
        {"address 256", serialInfo(PROTOCOL_PELCOP, 256, 9600), "address illegal"},
        {"address -1", serialInfo(PROTOCOL_PELCOD, -1, 9600), "address illegal"},
    };
    for (Case &c : cases) {
        // Each case starts with an occupied slot, so a null slot afterwards shows that a failed
        // request also gives up the camera held before.
        connectFirst();
        int withCamera = openFdCount();
        testing::internal::CaptureStdout();
        EXPECT_EQ(createConnect(&slot, &c.info, 0), -1) << c.label;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(slot, nullptr) << c.label;
        // A failed attempt that kept its own port open would bring the count back up to
        // withCamera.
        EXPECT_EQ(openFdCount(), withCamera - 1) << c.label << ": only the previous camera's port closed";
        EXPECT_NE(out.find(c.log), std::string::npos) << c.label << ": " << out;
    }
}

// Unlike a request with bad values, a null one is refused before the held camera is released.
TEST_F(ConnectSandbox, NullRequestLeavesTheSlotAlone)
{
    connectFirst();
    ProtocolFactory *held = slot;
    EXPECT_EQ(createConnect(&slot, nullptr, 0), -1);
    EXPECT_EQ(slot, held);
    EXPECT_EQ(createConnect(nullptr, nullptr, 0), -1);
    destroyConnect(&slot);
}

TEST_F(ConnectSandbox, MissingPortFails)
{
    unlink(PATH_TTY_CAMERA);
    int before = openFdCount();
    ConnectInfo info = serialInfo(PROTOCOL_PELCOD, 1, 9600);
    EXPECT_EQ(createConnect(&slot, &info, 0), -1);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(openFdCount(), before);
}

// A serial camera has no host: its text is not resolved (and not touched).
TEST_F(ConnectSandbox, SerialCamerasSkipResolution)
{
    // Emptied first, so an avahi-resolve entry found below comes from this createConnect.
    std::ofstream("/tmp/standin-calls.log", std::ios::trunc).close();
    ConnectInfo info = serialInfo(PROTOCOL_PELCOD, 1, 9600);
    strcpy(info.host, "cam.local");
    ASSERT_EQ(createConnect(&slot, &info, 0), 0);
    EXPECT_STREQ(info.host, "cam.local");
    std::ifstream calls("/tmp/standin-calls.log");
    std::stringstream s;
    s << calls.rdbuf();
    EXPECT_EQ(s.str().find("avahi-resolve"), std::string::npos);
    destroyConnect(&slot);
}

} // namespace
