// The display-event socket of the running unit in its sandbox: types without a handler, the factory
// restore and its restart, and a stop from the joystick while a menu's preset call keeps a slow VISCA
// camera busy.
#include "tests/system/KeysSystem.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/CtrlParam.h"
#include "common/DispEvMsg.h"

using namespace harness;
using namespace keystest;

namespace {

const char *kSocket = "/tmp/DispEv.sock";

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One request; true with the reply header in *reply, false when the connection closed without one.
bool ask(int32_t type, const void *payload, int len, DispEvMsgHeader *reply, int timeoutSec = 10)
{
    int fd = connectAfUnixServer(kSocket);
    if (fd < 0) {
        ADD_FAILURE() << "no display-event socket";
        return false;
    }
    DispEvMsgHeader request;
    memset(&request, 0, sizeof(request));
    request.evType = type;
    request.evRequest = 1;
    bool got = false;
    if (sendAfUnixMessage(fd, &request, payload, len) == 0 && waitAfUnixReadable(fd, timeoutSec) == 0) {
        got = recv(fd, reply, sizeof(*reply), MSG_WAITALL) == static_cast<ssize_t>(sizeof(*reply));
    }
    close(fd);
    return got;
}

TEST(DisplayEvents, TypesWithoutAHandlerAreClosedUnanswered)
{
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    DispEvMsgHeader reply;
    for (int32_t type : {32, -1}) {
        EXPECT_FALSE(ask(type, nullptr, 0, &reply)) << type;
    }
    EXPECT_TRUE(waitForText(APP_LOG, "Unknow display event -1", 3000));
    ASSERT_TRUE(ask(DISP_EV_INVERT_TILT_ON, nullptr, 0, &reply));
    EXPECT_EQ(reply.evType, DISP_EV_INVERT_TILT_ON);
    EXPECT_EQ(reply.evFailed, 0);
}

TEST(DisplayEvents, FactoryRestoreAnswersThenCopiesAndRestarts)
{
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    const std::string config = "/mnt/mtd/param/config/config.xml";
    const std::string factory = "/mnt/mtd/param/default/config.xml";
    DispEvMsgHeader reply;
    int32_t chinese = 1;
    ASSERT_TRUE(ask(DISP_EV_SET_LANGUAGE, &chinese, 4, &reply));
    ASSERT_NE(readFile(config), readFile(factory));

    ASSERT_TRUE(ask(DISP_EV_FACTORY_RESET, nullptr, 0, &reply));
    long long answered = nowMs();
    EXPECT_EQ(reply.evType, DISP_EV_FACTORY_RESET);
    EXPECT_EQ(reply.evLen, DISP_EV_HEADER_LEN);
    EXPECT_EQ(reply.evFailed, 0);
    EXPECT_EQ(countOf(readFile(STANDIN_LOG), "reboot\n"), 0u) << "answered before the restart";
    ASSERT_TRUE(waitForText(STANDIN_LOG, "reboot\n", 5000));
    EXPECT_GE(nowMs() - answered, 800) << "the copy has a second before the restart";
    EXPECT_EQ(readFile(config), readFile(factory));
}

// A camera that takes 1.5 s to complete each command, with the unit waiting for completions: the
// joystick's move during a menu's preset call is refused, its stop waits and goes out after the call.
TEST(DisplayEvents, JoystickStopWaitsForAMenusPresetCall)
{
    const std::string record = "/tmp/visca.rec";
    pid_t camera = startSlowViscaCamera(record, 1500);
    ASSERT_GT(camera, 0);
    KeysUnit unit;
    ASSERT_TRUE(unit.start(2)) << readFile(APP_LOG);
    size_t from = readFile(record).size();

    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.preset = 3;
    DispEvMsgHeader reply;
    bool answered = false;
    std::thread display([&] { answered = ask(DISP_EV_CALL_PRESET, &param, sizeof(param), &reply); });
    std::vector<std::string> preset = waitRecords(record, from, "RX 81 01 04 3F 02", 1, 3000);
    ASSERT_EQ(preset.size(), 1u);
    EXPECT_TRUE(unit.send(joy(JOY_UP, 0x08)));
    EXPECT_TRUE(unit.send(joy(JOY_CENTER, 0)));
    display.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(reply.evFailed, 0);

    std::vector<std::string> stops = waitRecords(record, from, "RX 81 01 06 01", 1, 5000);
    ASSERT_EQ(stops.size(), 1u) << "the move was refused, the stop went out";
    EXPECT_EQ(stops[0].substr(stops[0].size() - 8), "03 03 FF");
    // In the camera's record the stop comes after the completion of the preset call.
    std::vector<std::string> lines = recordLines(record, from);
    size_t presetAt = lines.size();
    size_t stopAt = lines.size();
    size_t completionAt = lines.size();
    for (size_t i = 0; i < lines.size(); i++) {
        if (presetAt == lines.size() && lines[i].rfind("RX 81 01 04 3F 02", 0) == 0) {
            presetAt = i;
        } else if (presetAt < i && completionAt == lines.size() && lines[i].rfind("TX 90 5", 0) == 0) {
            completionAt = i;
        } else if (stopAt == lines.size() && lines[i].rfind("RX 81 01 06 01", 0) == 0) {
            stopAt = i;
        }
    }
    EXPECT_LT(presetAt, completionAt);
    EXPECT_LT(completionAt, stopAt);
    unit.stop();
    stopProcess(camera);
}

} // namespace
