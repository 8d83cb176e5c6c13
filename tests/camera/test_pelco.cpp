// Pelco-D and Pelco-P cameras byte for byte over a pty, checked by the simulated camera: every
// command's frames, speed and preset limits, tours, refusals and a busy object.
#include <atomic>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

#include "common/SerialPortLock.h"
#include "tests/camera/PelcoTestBench.h"

namespace {

const int ADDRESS = 1;

// Names the camera method a table row is meant for, because a command number alone does not choose
// it: the same number can be handed to the wrong method, as CommandsItDoesNotHandle does.
enum Op { OP_PTZ, OP_IMAGE, OP_MENU, OP_OTHER };

int call(ProtocolFactory *camera, Op op, int cmd, CtrlParam *param)
{
    switch (op) {
    case OP_PTZ:
        return camera->ptzCtrl(cmd, param);
    case OP_IMAGE:
        return camera->imageCtrl(cmd, param);
    case OP_MENU:
        return camera->menuCtrl(cmd, param);
    case OP_OTHER:
        return camera->otherCtrl(cmd, param);
    }
    // Reached only by a value outside the four enumerators, since each case returns.
    return -1;
}

// Runs every test once for each protocol, with GetParam() giving the protocol. Each test gets its
// own bench with an opened port and a zeroed parameter block, so no frame or setting carries over
// from another test.
class PelcoTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        bench.reset(new PelcoBench(GetParam(), ADDRESS, 9600));
        ASSERT_EQ(bench->camera->init(), 0);
        memset(&param, 0, sizeof(param));
    }
    // Builds the expected frame from bytes 2 to 5 only. Protocol and address come from the
    // fixture, so one expectation serves both protocols wherever these four bytes agree.
    Bytes frame(uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5)
    {
        return pelcoFrame(GetParam(), ADDRESS, b2, b3, b4, b5);
    }
    bool isD() const { return GetParam() == PROTOCOL_PELCOD; }

    std::unique_ptr<PelcoBench> bench;
    CtrlParam param;
};

// Supplies the last part of the test name. GoogleTest wants these names unique and made of
// letters, digits and underscores, hence no hyphen.
std::string protocolName(const ::testing::TestParamInfo<int> &info)
{
    return info.param == PROTOCOL_PELCOD ? "PelcoD" : "PelcoP";
}

// The worked frames, literally.
TEST(PelcoFrames, WorkedExamples)
{
    // The bytes are written out in full, so these rows do not depend on the frame helper used
    // elsewhere. Pelco-D ends in the sum of the bytes after the first, modulo 256: 01 + 08 + 20 =
    // 29 in hex. Pelco-P ends in the XOR of all the bytes before it: A0 ^ 01 ^ 08 ^ 20 ^ AF = 26.
    struct Case {
        int protocol;
        int address;
        Op op;
        int cmd;
        Bytes expected;
    } cases[] = {
        {PROTOCOL_PELCOD, 1, OP_PTZ, CTRL_PTZ_UP, {0xFF, 0x01, 0x00, 0x08, 0x00, 0x20, 0x29}},
        {PROTOCOL_PELCOP, 1, OP_PTZ, CTRL_PTZ_UP, {0xA0, 0x01, 0x00, 0x08, 0x00, 0x20, 0xAF, 0x26}},
        {PROTOCOL_PELCOD, 5, OP_IMAGE, CTRL_IMAGE_FOCUS_FAR, {0xFF, 0x05, 0x00, 0x80, 0x00, 0x00, 0x85}},
        {PROTOCOL_PELCOP, 5, OP_IMAGE, CTRL_IMAGE_FOCUS_FAR, {0xA0, 0x05, 0x01, 0x00, 0x00, 0x00, 0xAF, 0x0B}},
    };
    for (const Case &c : cases) {
        PelcoBench bench(c.protocol, c.address, 9600);
        ASSERT_EQ(bench.camera->init(), 0);
        CtrlParam param;
        memset(&param, 0, sizeof(param));
        // Becomes the 0x20 in the two "up" frames. The focus rows get it too, and their frames
        // show it is not used there.
        param.tiltSpeed = 32.0f;
        EXPECT_EQ(call(bench.camera.get(), c.op, c.cmd, &param), CTRL_RESULT_SUCC);
        EXPECT_EQ(bench.frames(), std::vector<Bytes>{c.expected}) << c.protocol << " cmd " << c.cmd;
    }
}

// One command with its inputs and the frames it must produce, in order. An empty p means that
// Pelco-P uses the same four bytes as Pelco-D.
struct CommandCase {
    const char *label;
    Op op;
    int cmd;
    float pan;
    float tilt;
    int preset;
    // bytes 2..5 of each frame, Pelco-D; Pelco-P where it differs (focus drives)
    std::vector<std::array<uint8_t, 4>> d;
    std::vector<std::array<uint8_t, 4>> p;
};

// Pan 0x11 and tilt 0x22 differ so that swapped speeds show up. A single-axis move must send 0 for
// the other axis even though both speeds are set. Diagonals are the OR of two directions: up 0x08
// with left 0x04 gives 0x0C. The manual focus drives send a mode frame first and then the drive
// frame.
const CommandCase COMMAND_CASES[] = {
    {"up", OP_PTZ, CTRL_PTZ_UP, 0x11, 0x22, 0, {{0x00, 0x08, 0x00, 0x22}}, {}},
    {"down", OP_PTZ, CTRL_PTZ_DOWN, 0x11, 0x22, 0, {{0x00, 0x10, 0x00, 0x22}}, {}},
    {"left", OP_PTZ, CTRL_PTZ_LEFT, 0x11, 0x22, 0, {{0x00, 0x04, 0x11, 0x00}}, {}},
    {"right", OP_PTZ, CTRL_PTZ_RIGHT, 0x11, 0x22, 0, {{0x00, 0x02, 0x11, 0x00}}, {}},
    {"up left", OP_PTZ, CTRL_PTZ_UP_LEFT, 0x11, 0x22, 0, {{0x00, 0x0C, 0x11, 0x22}}, {}},
    {"up right", OP_PTZ, CTRL_PTZ_UP_RIGHT, 0x11, 0x22, 0, {{0x00, 0x0A, 0x11, 0x22}}, {}},
    {"down left", OP_PTZ, CTRL_PTZ_DOWN_LEFT, 0x11, 0x22, 0, {{0x00, 0x14, 0x11, 0x22}}, {}},
    {"down right", OP_PTZ, CTRL_PTZ_DOWN_RIGHT, 0x11, 0x22, 0, {{0x00, 0x12, 0x11, 0x22}}, {}},
    {"stop", OP_PTZ, CTRL_PTZ_STOP, 0, 0, 0, {{0x00, 0x00, 0x00, 0x00}}, {}},
    {"zoom tele", OP_PTZ, CTRL_PTZ_ZOOM_TELE, 0, 0, 0, {{0x00, 0x20, 0x00, 0x00}}, {}},
    {"zoom tele speed", OP_PTZ, CTRL_PTZ_ZOOM_TELE_SPEED, 0, 0, 0, {{0x00, 0x20, 0x00, 0x00}}, {}},
    {"zoom wide", OP_PTZ, CTRL_PTZ_ZOOM_WIDE, 0, 0, 0, {{0x00, 0x40, 0x00, 0x00}}, {}},
    {"zoom wide speed", OP_PTZ, CTRL_PTZ_ZOOM_WIDE_SPEED, 0, 0, 0, {{0x00, 0x40, 0x00, 0x00}}, {}},
    {"zoom stop", OP_PTZ, CTRL_PTZ_ZOOM_STOP, 0, 0, 0, {{0x00, 0x00, 0x00, 0x00}}, {}},
    {"set preset 0", OP_PTZ, CTRL_PTZ_SET_PRESET, 0, 0, 0, {{0x00, 0x03, 0x00, 0x00}}, {}},
    {"set preset 255", OP_PTZ, CTRL_PTZ_SET_PRESET, 0, 0, 255, {{0x00, 0x03, 0x00, 0xFF}}, {}},
    {"call preset 7", OP_PTZ, CTRL_PTZ_CALL_PRESET, 0, 0, 7, {{0x00, 0x07, 0x00, 0x07}}, {}},
    {"call preset 255", OP_PTZ, CTRL_PTZ_CALL_PRESET, 0, 0, 255, {{0x00, 0x07, 0x00, 0xFF}}, {}},
    {"clear preset 128", OP_PTZ, CTRL_PTZ_CLEAR_PRESET, 0, 0, 128, {{0x00, 0x05, 0x00, 0x80}}, {}},
    {"pattern start", OP_PTZ, CTRL_PTZ_PATTERN_START, 0, 0, 0, {{0x00, 0x1F, 0x00, 0x00}}, {}},
    {"pattern stop", OP_PTZ, CTRL_PTZ_PATTERN_STOP, 0, 0, 0, {{0x00, 0x21, 0x00, 0x00}}, {}},
    {"call pattern", OP_PTZ, CTRL_PTZ_CALL_PATTERN, 0, 0, 0, {{0x00, 0x23, 0x00, 0x00}}, {}},
    {"stop pattern", OP_PTZ, CTRL_PTZ_STOP_PATTERN, 0, 0, 0, {{0x00, 0x00, 0x00, 0x00}}, {}},
    {"focus auto", OP_IMAGE, CTRL_IMAGE_FOCUS_AUTO, 0, 0, 0, {{0x00, 0x2B, 0x00, 0x01}}, {}},
    {"focus far", OP_IMAGE, CTRL_IMAGE_FOCUS_FAR, 0, 0, 0, {{0x00, 0x80, 0x00, 0x00}}, {{0x01, 0x00, 0x00, 0x00}}},
    {"focus far speed", OP_IMAGE, CTRL_IMAGE_FOCUS_FAR_SPEED, 0, 0, 0, {{0x00, 0x80, 0x00, 0x00}},
     {{0x01, 0x00, 0x00, 0x00}}},
    {"focus near", OP_IMAGE, CTRL_IMAGE_FOCUS_NEAR, 0, 0, 0, {{0x01, 0x00, 0x00, 0x00}}, {{0x02, 0x00, 0x00, 0x00}}},
    {"focus near speed", OP_IMAGE, CTRL_IMAGE_FOCUS_NEAR_SPEED, 0, 0, 0, {{0x01, 0x00, 0x00, 0x00}},
     {{0x02, 0x00, 0x00, 0x00}}},
    {"manual focus far", OP_IMAGE, CTRL_IMAGE_MANUAL_FOCUS_FAR, 0, 0, 0,
     {{0x00, 0x2B, 0x00, 0x02}, {0x00, 0x80, 0x00, 0x00}}, {{0x00, 0x2B, 0x00, 0x02}, {0x01, 0x00, 0x00, 0x00}}},
    {"manual focus far speed", OP_IMAGE, CTRL_IMAGE_MANUAL_FOCUS_FAR_SPEED, 0, 0, 0,
     {{0x00, 0x2B, 0x00, 0x02}, {0x00, 0x80, 0x00, 0x00}}, {{0x00, 0x2B, 0x00, 0x02}, {0x01, 0x00, 0x00, 0x00}}},
    {"manual focus near", OP_IMAGE, CTRL_IMAGE_MANUAL_FOCUS_NEAR, 0, 0, 0,
     {{0x00, 0x2B, 0x00, 0x02}, {0x01, 0x00, 0x00, 0x00}}, {{0x00, 0x2B, 0x00, 0x02}, {0x02, 0x00, 0x00, 0x00}}},
    {"manual focus near speed", OP_IMAGE, CTRL_IMAGE_MANUAL_FOCUS_NEAR_SPEED, 0, 0, 0,
     {{0x00, 0x2B, 0x00, 0x02}, {0x01, 0x00, 0x00, 0x00}}, {{0x00, 0x2B, 0x00, 0x02}, {0x02, 0x00, 0x00, 0x00}}},
    {"focus stop twice", OP_IMAGE, CTRL_IMAGE_FOCUS_STOP, 0, 0, 0,
     {{0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}}, {}},
};

TEST_P(PelcoTest, EveryCommandSendsItsFrames)
{
    for (const CommandCase &c : COMMAND_CASES) {
        // Cleared for each row, because a command may write a limited speed back into the block.
        memset(&param, 0, sizeof(param));
        param.panSpeed = c.pan;
        param.tiltSpeed = c.tilt;
        param.preset = c.preset;
        EXPECT_EQ(call(bench->camera.get(), c.op, c.cmd, &param), CTRL_RESULT_SUCC) << c.label;
        // Focus drives are where the protocols part: "focus far" is 00 80 in Pelco-D but 01 00 in
        // Pelco-P.
        const auto &bodies = (!isD() && !c.p.empty()) ? c.p : c.d;
        std::vector<Bytes> expected;
        for (const auto &b : bodies) {
            expected.push_back(frame(b[0], b[1], b[2], b[3]));
        }
        // Expects this row's frames alone, so it relies on frames() handing over only what arrived
        // since the previous call.
        EXPECT_EQ(bench->frames(), expected) << c.label;
    }
}

// Speeds are limited to 0..63 while still floats, and the limited value is written back to the
// caller. Converting NaN or 1e10 straight to an integer would be undefined in C++. A value in
// range keeps its fraction in the block and is cut only for the wire: 12.7 sends 12 and stays
// 12.7, while 63.5 is over the limit and becomes 63.0.
TEST_P(PelcoTest, SpeedsAreClampedAsFloats)
{
    struct Case {
        float in;
        uint8_t sent;
        float after; // what the caller's block holds afterwards
    } cases[] = {
        {30.0f, 30, 30.0f},   {12.7f, 12, 12.7f}, {2.9f, 2, 2.9f},        {-5.0f, 0, 0.0f},
        {NAN, 0, 0.0f},       {1e10f, 63, 63.0f}, {100.0f, 63, 63.0f},    {63.0f, 63, 63.0f},
        {63.5f, 63, 63.0f},   {INFINITY, 63, 63.0f}, {-INFINITY, 0, 0.0f}, {0.0f, 0, 0.0f},
    };
    for (const Case &c : cases) {
        memset(&param, 0, sizeof(param));
        param.tiltSpeed = c.in;
        param.panSpeed = c.in;
        EXPECT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_UP, &param), CTRL_RESULT_SUCC);
        // Only tilt is checked after "up"; pan is checked after the diagonal, the first command
        // here that uses it.
        EXPECT_EQ(param.tiltSpeed, c.after) << c.in;
        EXPECT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_DOWN_RIGHT, &param), CTRL_RESULT_SUCC);
        EXPECT_EQ(param.panSpeed, c.after) << c.in;
        // The diagonal runs on the tilt value already limited by "up", so limiting twice must
        // change nothing.
        EXPECT_EQ(bench->frames(),
                  (std::vector<Bytes>{frame(0x00, 0x08, 0x00, c.sent), frame(0x00, 0x12, c.sent, c.sent)}))
            << c.in;
    }
}

TEST_P(PelcoTest, EveryPresetOfTheByte)
{
    std::vector<Bytes> expected;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int preset = 0; preset <= 255; preset++) {
        param.preset = preset;
        ASSERT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_SET_PRESET, &param), CTRL_RESULT_SUCC);
        ASSERT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_CALL_PRESET, &param), CTRL_RESULT_SUCC);
        ASSERT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_CLEAR_PRESET, &param), CTRL_RESULT_SUCC);
        uint8_t n = static_cast<uint8_t>(preset);
        expected.push_back(frame(0x00, 0x03, 0x00, n));
        expected.push_back(frame(0x00, 0x07, 0x00, n));
        expected.push_back(frame(0x00, 0x05, 0x00, n));
    }
    // 256 presets with three commands each make 768 frames, compared in the order they were sent.
    EXPECT_EQ(bench->frames(expected.size()), expected);
}

TEST_P(PelcoTest, PresetsOutsideAByteAreRefused)
{
    // Each bad value would look valid if it were cut to a byte first: 256 and INT32_MIN become 0,
    // while -1 and 511 become 255. The range check therefore has to come before the conversion.
    for (int cmd : {CTRL_PTZ_SET_PRESET, CTRL_PTZ_CALL_PRESET, CTRL_PTZ_CLEAR_PRESET}) {
        for (int preset : {256, -1, 511, INT32_MIN}) {
            param.preset = preset;
            EXPECT_EQ(bench->camera->ptzCtrl(cmd, &param), CTRL_RESULT_FAIL) << cmd << " " << preset;
        }
    }
    param.tour = 256;
    EXPECT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_CALL_TOUR, &param), CTRL_RESULT_FAIL);
    // Checked once for all 13 refusals, so a single stray frame from any of them fails the test.
    EXPECT_TRUE(bench->frames().empty());
}

TEST_P(PelcoTest, CallTourFrame)
{
    param.tour = 2;
    EXPECT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_CALL_TOUR, &param), CTRL_RESULT_SUCC);
    // The tour number travels in the last byte.
    EXPECT_EQ(bench->frames(), std::vector<Bytes>{frame(0x00, 0x4F, 0x01, 0x02)});
}

// Gives each point its own values: point 0 has preset 1, stay 10 and speed 20, point 1 has 2, 11
// and 21. The count is stored as given, even when negative or too large, but the loop stops at the
// array's end, so a test can ask for 33 points without writing past it.
void fillTour(CtrlParam *param, int tour, int count)
{
    param->pelcoTour.tour = tour;
    param->pelcoTour.count = count;
    for (int i = 0; i < count && i < PELCO_TOUR_MAX_POINTS; i++) {
        param->pelcoTour.points[i].preset = i + 1;
        param->pelcoTour.points[i].stayTime = 10 + i;
        param->pelcoTour.points[i].speed = 20 + i;
    }
}

TEST_P(PelcoTest, TourOfThreePointsIsFiveFrames)
{
    fillTour(&param, 1, 3);
    EXPECT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_SET_TOUR, &param), CTRL_RESULT_SUCC);
    // An opening frame carries the tour number, then each point has a frame of preset, 0x49, speed
    // and stay time, and a closing frame ends it. Speed goes before stay time on the wire: the
    // second point is 2, 0x49, 21, 11.
    EXPECT_EQ(bench->frames(),
              (std::vector<Bytes>{frame(0x00, 0x47, 0x00, 0x01), frame(1, 0x49, 20, 10), frame(2, 0x49, 21, 11),
                                  frame(3, 0x49, 22, 12), frame(0x00, 0x4B, 0x00, 0x00)}));
}

TEST_P(PelcoTest, TourOfThirtyTwoPoints)
{
    fillTour(&param, 4, 32);
    EXPECT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_SET_TOUR, &param), CTRL_RESULT_SUCC);
    std::vector<Bytes> frames = bench->frames();
    // An ASSERT, because the lines below index into the list. 32 points plus the opening and
    // closing frames make 34.
    ASSERT_EQ(frames.size(), 34u);
    EXPECT_EQ(frames[0], frame(0x00, 0x47, 0x00, 0x04));
    // Frame 32 is the last point, index 31: preset 31 + 1 = 32, speed 20 + 31 = 51, stay 10 + 31 =
    // 41.
    EXPECT_EQ(frames[32], frame(32, 0x49, 51, 41));
    EXPECT_EQ(frames[33], frame(0x00, 0x4B, 0x00, 0x00));
}

// The whole tour must be checked before anything is sent. With "last point preset 256", checking
// point by point while sending would already have put the opening frame and two good points on the
// line, leaving the camera with half a tour.
TEST_P(PelcoTest, BadToursAreRefusedBeforeTheFirstFrame)
{
    struct Case {
        const char *label;
        int count;
        int point; // index of the point to spoil, -1 none
        int preset, speed, stay;
        int tour;
    } cases[] = {
        {"no points", 0, -1, 0, 0, 0, 0},
        {"negative count", -1, -1, 0, 0, 0, 0},
        {"33 points", 33, -1, 0, 0, 0, 0},
        {"last point preset 256", 3, 2, 256, 20, 10, 0},
        {"first point preset -1", 3, 0, -1, 20, 10, 0},
        {"speed 300", 3, 1, 5, 300, 10, 0},
        {"stay 256 s", 3, 1, 5, 20, 256, 0},
        {"tour 256", 3, -1, 0, 0, 0, 256},
    };
    for (const Case &c : cases) {
        memset(&param, 0, sizeof(param));
        fillTour(&param, c.tour, c.count);
        if (c.point >= 0) {
            // The initialiser takes preset, stay, speed, while the table lists speed before stay.
            // Keep the two orders apart when adding rows.
            param.pelcoTour.points[c.point] = PelcoTourPoint{c.preset, c.stay, c.speed};
        }
        EXPECT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_SET_TOUR, &param), CTRL_RESULT_FAIL) << c.label;
        EXPECT_TRUE(bench->frames().empty()) << c.label;
    }
}

TEST_P(PelcoTest, CommandsItDoesNotHandle)
{
    // An unknown command answers NOT_SUPPORT, also when its number belongs to another method.
    // Setting the address is the exception in this table and answers FAIL.
    struct Case {
        Op op;
        int cmd;
        int result;
    } cases[] = {
        {OP_PTZ, CTRL_PTZ_HOME, CTRL_RESULT_NOT_SUPPORT},
        {OP_PTZ, CTRL_PTZ_PRESET_SPEED, CTRL_RESULT_NOT_SUPPORT},
        {OP_PTZ, CTRL_IMAGE_FOCUS_AUTO, CTRL_RESULT_NOT_SUPPORT}, // a number given to the wrong operation
        {OP_PTZ, 0, CTRL_RESULT_NOT_SUPPORT},
        {OP_IMAGE, CTRL_IMAGE_FOCUS_MANUAL, CTRL_RESULT_NOT_SUPPORT},
        {OP_IMAGE, CTRL_IMAGE_FOCUS_ONE_PUSH, CTRL_RESULT_NOT_SUPPORT},
        {OP_IMAGE, CTRL_IMAGE_AE_AUTO, CTRL_RESULT_NOT_SUPPORT},
        {OP_IMAGE, CTRL_PTZ_UP, CTRL_RESULT_NOT_SUPPORT},
        {OP_MENU, CTRL_MENU_ON, CTRL_RESULT_NOT_SUPPORT},
        {OP_MENU, CTRL_MENU_ENTER, CTRL_RESULT_NOT_SUPPORT},
        {OP_OTHER, CTRL_OTHER_SET_ADDRESS, CTRL_RESULT_FAIL},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(call(bench->camera.get(), c.op, c.cmd, &param), c.result) << c.cmd;
    }
    EXPECT_TRUE(bench->frames().empty());
}

TEST_P(PelcoTest, MissingBlock)
{
    // These commands take a speed, preset or tour from the block, so without one they must fail
    // before sending.
    for (int cmd : {CTRL_PTZ_UP, CTRL_PTZ_LEFT, CTRL_PTZ_DOWN_RIGHT, CTRL_PTZ_SET_PRESET, CTRL_PTZ_SET_TOUR,
                    CTRL_PTZ_CALL_TOUR}) {
        EXPECT_EQ(bench->camera->ptzCtrl(cmd, nullptr), CTRL_RESULT_FAIL) << cmd;
    }
    EXPECT_TRUE(bench->frames().empty());
    // The stop commands need nothing from the block and must work without it.
    EXPECT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_STOP, nullptr), CTRL_RESULT_SUCC);
    EXPECT_EQ(bench->camera->imageCtrl(CTRL_IMAGE_FOCUS_STOP, nullptr), CTRL_RESULT_SUCC);
    // One frame from the PTZ stop and two from the focus stop, which sends its frame twice.
    EXPECT_EQ(bench->frames().size(), 3u);
}

TEST_P(PelcoTest, Capabilities)
{
    ProtocolFactory *c = bench->camera.get();
    EXPECT_EQ(c->isPresetTourSupported(), 1);
    EXPECT_EQ(c->isPatternSupported(), 1);
    EXPECT_EQ(c->isAuxCommandSupported(), 1);
    EXPECT_EQ(c->getCapabilityWord(), 0);
    EXPECT_EQ(c->getMaxPresetTourNumber(), 5);
    EXPECT_EQ(c->getMaxPresetNumber(), 255);
    // Agrees with the tour check, where a stay time of 256 is refused.
    EXPECT_EQ(c->getMaxStayTime(), 255);
    EXPECT_EQ(c->getMinStayTime(), 1);
}

// After deinit commands fail, and after a new init they work again on the same object.
TEST_P(PelcoTest, ClosedPortFailsAndSendsNothing)
{
    EXPECT_EQ(bench->camera->deinit(), 0);
    EXPECT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_STOP, &param), CTRL_RESULT_FAIL);
    EXPECT_EQ(bench->camera->imageCtrl(CTRL_IMAGE_FOCUS_STOP, &param), CTRL_RESULT_FAIL);
    EXPECT_TRUE(bench->frames().empty());
    // init may be called again and reopens the port
    ASSERT_EQ(bench->camera->init(), 0);
    EXPECT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_STOP, &param), CTRL_RESULT_SUCC);
    // Exactly one frame: the commands refused while the port was closed were not kept for later.
    EXPECT_EQ(bench->frames().size(), 1u);
}

// While one command waits for the port (another writer holds the port's lock), a second command on
// the object answers at once and sends nothing.
TEST_P(PelcoTest, BusyObjectAnswersFailAtOnce)
{
    pthread_mutex_t *port = getSerialPortLock(bench->receiver.slavePath().c_str());
    ASSERT_NE(port, nullptr);
    pthread_mutex_lock(port);
    std::atomic<int> first{0};
    std::thread t([&] {
        CtrlParam p;
        memset(&p, 0, sizeof(p));
        p.preset = 9;
        // The probe below takes the object's lock for a moment to look at it; a call that meets it
        // there is refused at once, sending nothing, and is made again.
        int rc = CTRL_RESULT_FAIL;
        for (int i = 0; i < 1000 && (rc = bench->camera->ptzCtrl(CTRL_PTZ_CALL_PRESET, &p)) == CTRL_RESULT_FAIL; i++) {
            usleep(1000);
        }
        first = rc;
    });
    // A generous bound: under qemu-arm on a loaded machine the thread may be long in coming.
    bool inFlight = false;
    for (int i = 0; i < 20000 && !(inFlight = bench->inFlight(bench->camera.get())); i++) {
        usleep(1000);
    }
    if (!inFlight) {
        pthread_mutex_unlock(port);
        t.join();
        FAIL() << "the first command never waited for the port";
    }
    EXPECT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_STOP, &param), CTRL_RESULT_FAIL);
    EXPECT_EQ(bench->camera->imageCtrl(CTRL_IMAGE_FOCUS_STOP, &param), CTRL_RESULT_FAIL);
    EXPECT_EQ(bench->camera->menuCtrl(CTRL_MENU_ON, &param), CTRL_RESULT_FAIL);
    pthread_mutex_unlock(port);
    t.join();
    EXPECT_EQ(first.load(), CTRL_RESULT_SUCC);
    EXPECT_EQ(bench->frames(), std::vector<Bytes>{frame(0x00, 0x07, 0x00, 0x09)});
}

// A camera that stops reading: the port fills, and a write gives up within its bound instead of
// hanging the caller; once the camera reads again, the next command's frame arrives whole.
TEST_P(PelcoTest, StalledLineFailsWithinItsBound)
{
    bench->receiver.setMode(SIM_MODE_SILENT);
    int result = CTRL_RESULT_SUCC;
    int sent = 0;
    // Sends until a write fails. The cap of 200000 commands, 1.4 MB at 7 bytes each, ends the loop
    // if none ever does.
    for (; sent < 200000 && result == CTRL_RESULT_SUCC; sent++) {
        result = bench->camera->ptzCtrl(CTRL_PTZ_STOP, &param);
    }
    EXPECT_EQ(result, CTRL_RESULT_FAIL);
    bench->receiver.setMode(SIM_MODE_NORMAL);
    // Lets the receiver read what piled up in the line before it is cleared. Otherwise old frames,
    // or the piece of one cut short, would mix with the frame checked below.
    ASSERT_TRUE(bench->receiver.settle(10000));
    bench->receiver.clear();
    param.preset = 3;
    EXPECT_EQ(bench->camera->ptzCtrl(CTRL_PTZ_CALL_PRESET, &param), CTRL_RESULT_SUCC);
    EXPECT_EQ(bench->frames(), std::vector<Bytes>{frame(0x00, 0x07, 0x00, 0x03)});
}

// More bytes than the pty holds while the camera is briefly not reading: every write that meets a
// full port continues with the bytes not yet written, so every frame arrives whole.
TEST_P(PelcoTest, PartialWritesContinue)
{
    bench->receiver.setMode(SIM_MODE_SILENT);
    std::thread wake([&] {
        // The camera starts reading again after 300 ms, while the main thread is still sending.
        // The pause has to stay shorter than the time a blocked write is allowed, or commands
        // would fail.
        usleep(300 * 1000);
        bench->receiver.setMode(SIM_MODE_NORMAL);
    });
    const int count = 20000; // about 140 KB, more than the line buffers
    int failures = 0;
    for (int i = 0; i < count; i++) {
        param.preset = i & 0xFF;
        if (bench->camera->ptzCtrl(CTRL_PTZ_CALL_PRESET, &param) != CTRL_RESULT_SUCC) {
            // Counted and not asserted, because an ASSERT would leave the function before the
            // join, and destroying a std::thread that is still joinable ends the program.
            failures++;
        }
    }
    wake.join();
    EXPECT_EQ(failures, 0);
    std::vector<Bytes> frames = bench->frames(count);
    ASSERT_EQ(frames.size(), static_cast<size_t>(count));
    // The presets run through 0..255 again and again, so the last one is 19999 & 0xFF = 31. A lost
    // or torn frame would already have changed the count above.
    EXPECT_EQ(frames[count - 1], frame(0x00, 0x07, 0x00, (count - 1) & 0xFF));
}

// Gives names such as Both/PelcoTest.CallTourFrame/PelcoD.
INSTANTIATE_TEST_SUITE_P(Both, PelcoTest, ::testing::Values(PROTOCOL_PELCOD, PROTOCOL_PELCOP), protocolName);

// init accepts the addresses 0 and 255 and refuses 256 and -1. It takes 9600 and 2400 baud but not
// 57600 or 0.
TEST(PelcoInit, AddressAndSpeedAreChecked)
{
    struct Case {
        int address;
        int baud;
        int rc;
    } cases[] = {{0, 9600, 0}, {255, 2400, 0}, {256, 9600, -1}, {-1, 9600, -1}, {1, 57600, -1}, {1, 0, -1}};
    for (const Case &c : cases) {
        PelcoBench bench(PROTOCOL_PELCOD, c.address, c.baud);
        EXPECT_EQ(bench.camera->init(), c.rc) << c.address << " " << c.baud;
        CtrlParam param;
        memset(&param, 0, sizeof(param));
        // A failed init leaves the object closed: commands still return, but with FAIL and without
        // a frame.
        EXPECT_EQ(bench.camera->ptzCtrl(CTRL_PTZ_STOP, &param), c.rc == 0 ? CTRL_RESULT_SUCC : CTRL_RESULT_FAIL);
        EXPECT_EQ(bench.frames().size(), c.rc == 0 ? 1u : 0u);
    }
}

// Building the object without connection data must not crash. It acts like a closed port, init
// reports -1, and deinit succeeds although nothing was ever opened.
TEST(PelcoInit, NullConnectInfoBuildsAClosedObject)
{
    ProtocolFactoryPelcoP camera(nullptr, "/nonexistent/tty");
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    EXPECT_EQ(camera.ptzCtrl(CTRL_PTZ_STOP, &param), CTRL_RESULT_FAIL);
    EXPECT_EQ(camera.init(), -1);
    EXPECT_EQ(camera.deinit(), 0);
}

} // namespace
