// Exact bytes of the VISCA command set, taken through the external-I/O hook of a serial client: one
// table row per builder (every builder the camera control calls, and each group of the others),
// and a table of inquiry answers with what the builders read from them.
#include "camera/visca/ViscaCameraCommands.h"
#include "camera/visca/ViscaClient.h"
#include "camera/visca/ViscaCommands.h"
#include "camera/visca/ViscaInquiries.h"
#include "camera/visca/ViscaMotionCommands.h"
#include "tests/visca/ViscaRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The hook's callbacks know the client only by its user data, so the one client of a test lives here.
VISCAClient_t *gClient = nullptr;
// One hex text per call of the write hook, in order. A test compares the complete list, so an
// extra, missing or divided write fails it just as a wrong byte does.
std::vector<std::string> gWritten;
// Each entry feeds one read. An answer spread over two entries therefore reaches the client in two
// pieces, which is how the split-answer row works.
std::deque<std::vector<uint8_t>> gReplies;
// What the write hook returns: 0 lets a command succeed, and -1 makes it fail.
int gWriteResult = 0;

// Records the bytes before returning the preset result, so a write that is reported as failed
// still appears in gWritten. The user data and baud rate are ignored, since one client at a time
// is enough here.
int writeHook(const uint8_t *bytes, int length, int userData, int baudrate)
{
    gWritten.push_back(hexText(bytes, length));
    return gWriteResult;
}

// Delivers the next scripted reply by placing it straight into the client's receive area and
// reporting its size through rxLength. The return value is 0 with or without data, so an empty
// queue looks like a quiet line and not like a read error; the silent inquiry row ends in
// VISCA_TIMEOUT this way.
int readHook(int *rxLength, int userData)
{
    // The null test matters while the client is being created: gClient is assigned when
    // VISCA_creat_client returns, so a read during creation would have no receive area to fill.
    if (gReplies.empty() || gClient == nullptr) {
        return 0;
    }
    // Copied out before the pop, because a reference to the front entry would dangle afterwards.
    std::vector<uint8_t> reply = gReplies.front();
    gReplies.pop_front();
    // Each reply starts at the beginning of the area and there is no bounds check, so scripted
    // replies must fit into it. The longest one in the tables has 16 bytes: two leading bytes, 13
    // of data and the FF.
    memcpy(gClient->rxArea, reply.data(), reply.size());
    *rxLength = static_cast<int>(reply.size());
    return 0;
}

// Gives each test a fresh serial client whose traffic runs through the two hooks. Tests may
// therefore change fields of the client, such as its address or broadcast flag, without restoring
// them.
class HookedClient : public testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlive a test, so they are reset here. This happens before creation, which
        // means that anything written while creating the client would show up as an extra message
        // in the comparisons.
        gWritten.clear();
        gReplies.clear();
        gWriteResult = 0;
        // Creation is handed an open descriptor although the messages travel through the hooks;
        // /dev/null supplies one without any serial hardware.
        mFd = open("/dev/null", O_RDWR);
        VISCAClientParam_t p;
        // Clears the fields that are not assigned below, among them the network ones, so that
        // creation does not see leftover stack contents.
        memset(&p, 0, sizeof(p));
        p.commType = VISCA_COMM_UART;
        p.baudrate = 9600;
        p.address = 1;
        p.ioMode = 1;
        // An arbitrary value: neither hook looks at it, because both reach their state through the
        // globals.
        p.userData = 7;
        p.writeCallback = writeHook;
        p.readCallback = readHook;
        gClient = VISCA_creat_client(&p, mFd, 1);
        // A fatal failure in SetUp skips the test body, so no test runs with a null client.
        // TearDown still runs, and it copes with null.
        ASSERT_NE(nullptr, gClient);
        VISCA_set_io_enable(gClient, 1);
        // The silent inquiry has to wait this timeout out, so a small value keeps the run short.
        VISCA_set_timeout(gClient, 1);
    }

    // The client is destroyed before its descriptor is closed. Destroying also sets gClient back
    // to null, which the read hook relies on during the next creation.
    void TearDown() override
    {
        VISCA_destroy_client(&gClient);
        close(mFd);
    }

    int mFd = -1;
};

// The builders differ in their parameters, so a lambda hides them behind one signature. Rows that
// expect a refusal turn VISCA_FAILURE into 0 and anything else into 1; since the test compares the
// result with VISCA_SUCCESS, these rows count on that constant being 0.
struct BytesCase {
    const char *label;
    std::function<int(VISCAClient_t *)> call;
    const char *bytes; // the whole message; "" when nothing may be written
};

// The values are picked to show how they are packed. In the cam_73_params row, 0x13 goes out as
// one byte, 13, and not as two nibbles, while 0x104 is cut to its low byte, 04.
VISCATextParam_t textParam()
{
    VISCATextParam_t t;
    memset(&t, 0, sizeof(t));
    t.value1 = 1;
    t.value2 = 2;
    t.value3 = 0x13;
    t.value4 = 0x104;
    // Exactly twenty letters are copied and no terminator, which fills the two messages of ten
    // characters in TextGoesOutAsTwoMessages.
    memcpy(t.text, "ABCDEFGHIJKLMNOPQRST", 20);
    return t;
}

// Wide values travel as nibbles, one per byte: 0x1234 becomes 01 02 03 04. Zoom speed 9 is masked
// with 7 to 1 and added to 0x20, giving 21. In cam_22_value_unmasked the top part keeps its extra
// bits: 0x31234 shifted right by 12 is 31. The cam_70 row sends decimal digits, so 24 becomes 02
// 04. For a dialect without a command of its own, some builders send a bare 81 01 FF or 81 FF, and
// VISCA_set_ext_0203 sends nothing yet succeeds. The last rows alter the client itself, which is
// fresh for each row.
const std::vector<BytesCase> kBytes = {
    // Builders of the camera control.
    {"pantilt_up", [](VISCAClient_t *c) { return VISCA_set_pantilt_up(c, 0, 20); }, "81 01 06 01 00 14 03 01 FF"},
    {"pantilt_down", [](VISCAClient_t *c) { return VISCA_set_pantilt_down(c, 0, 5); }, "81 01 06 01 00 05 03 02 FF"},
    {"pantilt_left", [](VISCAClient_t *c) { return VISCA_set_pantilt_left(c, 24, 0); }, "81 01 06 01 18 00 01 03 FF"},
    {"pantilt_right", [](VISCAClient_t *c) { return VISCA_set_pantilt_right(c, 1, 0); }, "81 01 06 01 01 00 02 03 FF"},
    {"pantilt_upleft", [](VISCAClient_t *c) { return VISCA_set_pantilt_upleft(c, 12, 3); }, "81 01 06 01 0C 03 01 01 FF"},
    {"pantilt_upright", [](VISCAClient_t *c) { return VISCA_set_pantilt_upright(c, 2, 3); }, "81 01 06 01 02 03 02 01 FF"},
    {"pantilt_downleft", [](VISCAClient_t *c) { return VISCA_set_pantilt_downleft(c, 2, 3); }, "81 01 06 01 02 03 01 02 FF"},
    {"pantilt_downright", [](VISCAClient_t *c) { return VISCA_set_pantilt_downright(c, 2, 3); }, "81 01 06 01 02 03 02 02 FF"},
    {"pantilt_stop", [](VISCAClient_t *c) { return VISCA_set_pantilt_stop(c, 0, 0); }, "81 01 06 01 00 00 03 03 FF"},
    {"pantilt_home", [](VISCAClient_t *c) { return VISCA_set_pantilt_home(c); }, "81 01 06 04 FF"},
    {"zoom_tele", [](VISCAClient_t *c) { return VISCA_set_zoom_tele(c); }, "81 01 04 07 02 FF"},
    {"zoom_wide", [](VISCAClient_t *c) { return VISCA_set_zoom_wide(c); }, "81 01 04 07 03 FF"},
    {"zoom_stop", [](VISCAClient_t *c) { return VISCA_set_zoom_stop(c); }, "81 01 04 07 00 FF"},
    {"zoom_tele_speed_9_is_masked", [](VISCAClient_t *c) { return VISCA_set_zoom_tele_speed(c, 9); }, "81 01 04 07 21 FF"},
    {"zoom_wide_speed", [](VISCAClient_t *c) { return VISCA_set_zoom_wide_speed(c, 7); }, "81 01 04 07 37 FF"},
    {"focus_far", [](VISCAClient_t *c) { return VISCA_set_focus_far(c); }, "81 01 04 08 02 FF"},
    {"focus_near", [](VISCAClient_t *c) { return VISCA_set_focus_near(c); }, "81 01 04 08 03 FF"},
    {"focus_stop", [](VISCAClient_t *c) { return VISCA_set_focus_stop(c); }, "81 01 04 08 00 FF"},
    {"focus_far_speed", [](VISCAClient_t *c) { return VISCA_set_focus_far_speed(c, 5); }, "81 01 04 08 25 FF"},
    {"focus_near_speed", [](VISCAClient_t *c) { return VISCA_set_focus_near_speed(c, 2); }, "81 01 04 08 32 FF"},
    {"focus_auto", [](VISCAClient_t *c) { return VISCA_set_focus_auto(c, 2); }, "81 01 04 38 02 FF"},
    {"focus_manual", [](VISCAClient_t *c) { return VISCA_set_focus_auto(c, 3); }, "81 01 04 38 03 FF"},
    {"focus_one_push_dialect_2", [](VISCAClient_t *c) { return VISCA_set_focus_one_push(c, 2); }, "81 01 04 38 04 FF"},
    {"focus_one_push_dialect_5", [](VISCAClient_t *c) { return VISCA_set_focus_one_push(c, 5); }, "81 01 04 38 04 FF"},
    {"focus_one_push_dialect_0", [](VISCAClient_t *c) { return VISCA_set_focus_one_push(c, 0); }, "81 01 04 18 01 FF"},
    {"focus_lock", [](VISCAClient_t *c) { return VISCA_set_focus_lock(c, 2); }, "81 0A 04 68 02 FF"},
    {"memory_set", [](VISCAClient_t *c) { return VISCA_memory_set(c, 3); }, "81 01 04 3F 01 03 FF"},
    {"memory_recall_254", [](VISCAClient_t *c) { return VISCA_memory_recall(c, 254); }, "81 01 04 3F 02 FE FF"},
    {"memory_reset", [](VISCAClient_t *c) { return VISCA_memory_reset(c, 7); }, "81 01 04 3F 00 07 FF"},
    {"preset_speed_dialect_2", [](VISCAClient_t *c) { return VISCA_set_preset_speed(c, 17, 18, 2); }, "81 01 06 01 12 FF"},
    {"preset_speed_dialect_4", [](VISCAClient_t *c) { return VISCA_set_preset_speed(c, 17, 18, 4); }, "81 01 7E 01 0B 01 12 FF"},
    {"preset_speed_dialect_3", [](VISCAClient_t *c) { return VISCA_set_preset_speed(c, 17, 18, 3); }, "81 01 FF"},
    {"auto_exp_mode", [](VISCAClient_t *c) { return VISCA_set_auto_exp_mode(c, 0x0D); }, "81 01 04 39 0D FF"},
    {"iris_up", [](VISCAClient_t *c) { return VISCA_set_iris_up(c); }, "81 01 04 0B 02 FF"},
    {"iris_down", [](VISCAClient_t *c) { return VISCA_set_iris_down(c); }, "81 01 04 0B 03 FF"},
    {"shutter_up", [](VISCAClient_t *c) { return VISCA_set_shutter_up(c); }, "81 01 04 0A 02 FF"},
    {"shutter_down", [](VISCAClient_t *c) { return VISCA_set_shutter_down(c); }, "81 01 04 0A 03 FF"},
    {"gain_up", [](VISCAClient_t *c) { return VISCA_set_gain_up(c); }, "81 01 04 0C 02 FF"},
    {"gain_down", [](VISCAClient_t *c) { return VISCA_set_gain_down(c); }, "81 01 04 0C 03 FF"},
    {"bright_up", [](VISCAClient_t *c) { return VISCA_set_bright_up(c); }, "81 01 04 0D 02 FF"},
    {"bright_down", [](VISCAClient_t *c) { return VISCA_set_bright_down(c); }, "81 01 04 0D 03 FF"},
    {"exp_comp_power", [](VISCAClient_t *c) { return VISCA_set_exp_comp_power(c, 2); }, "81 01 04 3E 02 FF"},
    {"exp_comp_up", [](VISCAClient_t *c) { return VISCA_set_exp_comp_up(c); }, "81 01 04 0E 02 FF"},
    {"exp_comp_down", [](VISCAClient_t *c) { return VISCA_set_exp_comp_down(c); }, "81 01 04 0E 03 FF"},
    {"backlight_comp", [](VISCAClient_t *c) { return VISCA_set_backlight_comp(c, 3); }, "81 01 04 33 03 FF"},
    {"whitebal_mode", [](VISCAClient_t *c) { return VISCA_set_whitebal_mode(c, 5); }, "81 01 04 35 05 FF"},
    {"whitebal_trigger", [](VISCAClient_t *c) { return VISCA_set_whitebal_trigger(c); }, "81 01 04 10 05 FF"},
    {"rgain_up", [](VISCAClient_t *c) { return VISCA_set_rgain_up(c); }, "81 01 04 03 02 FF"},
    {"rgain_down", [](VISCAClient_t *c) { return VISCA_set_rgain_down(c); }, "81 01 04 03 03 FF"},
    {"rgain_reset", [](VISCAClient_t *c) { return VISCA_set_rgain_reset(c); }, "81 01 04 03 00 FF"},
    {"bgain_up", [](VISCAClient_t *c) { return VISCA_set_bgain_up(c); }, "81 01 04 04 02 FF"},
    {"bgain_down", [](VISCAClient_t *c) { return VISCA_set_bgain_down(c); }, "81 01 04 04 03 FF"},
    {"bgain_reset", [](VISCAClient_t *c) { return VISCA_set_bgain_reset(c); }, "81 01 04 04 00 FF"},
    {"menu_mode_on_dialect_0", [](VISCAClient_t *c) { return VISCA_set_menu_mode(c, 2, 0); }, "81 01 06 06 02 FF"},
    {"menu_mode_off_dialect_0", [](VISCAClient_t *c) { return VISCA_set_menu_mode(c, 3, 0); }, "81 01 06 06 03 FF"},
    {"menu_mode_dialect_1", [](VISCAClient_t *c) { return VISCA_set_menu_mode(c, 2, 1); }, "81 01 09 02 FF"},
    {"menu_mode_dialect_3", [](VISCAClient_t *c) { return VISCA_set_menu_mode(c, 2, 3); }, "81 01 04 3F 02 5F FF"},
    {"menu_mode_off_dialect_7", [](VISCAClient_t *c) { return VISCA_set_menu_mode(c, 3, 7); }, "81 01 04 3F 02 60 FF"},
    {"menu_mode_05_dialect_7", [](VISCAClient_t *c) { return VISCA_set_menu_mode(c, 5, 7); }, "81 01 FF"},
    {"menu_mode_05_dialect_13", [](VISCAClient_t *c) { return VISCA_set_menu_mode(c, 5, 13); }, "81 01 FF"},
    {"menu_enter_dialect_2", [](VISCAClient_t *c) { return VISCA_set_menu_enter(c, 2); }, "81 01 06 06 05 FF"},
    {"menu_enter_dialect_4", [](VISCAClient_t *c) { return VISCA_set_menu_enter(c, 4); }, "81 01 7E 01 02 00 01 FF"},
    {"menu_enter_dialect_7", [](VISCAClient_t *c) { return VISCA_set_menu_enter(c, 7); }, "81 01 04 0E 02 FF"},
    {"menu_enter_dialect_9", [](VISCAClient_t *c) { return VISCA_set_menu_enter(c, 9); }, "81 01 06 04 FF"},
    {"menu_enter_dialect_14", [](VISCAClient_t *c) { return VISCA_set_menu_enter(c, 14); }, "81 01 04 0B 02 FF"},
    {"menu_back_dialect_2", [](VISCAClient_t *c) { return VISCA_set_menu_back(c, 2); }, "81 01 06 06 04 FF"},
    {"menu_back_dialect_6", [](VISCAClient_t *c) { return VISCA_set_menu_back(c, 6); }, "81 01 06 06 10 FF"},
    {"menu_back_dialect_12", [](VISCAClient_t *c) { return VISCA_set_menu_back(c, 12); }, "81 01 04 0B 02 FF"},
    {"menu_back_dialect_0", [](VISCAClient_t *c) { return VISCA_set_menu_back(c, 0); }, "81 01 04 0B 03 FF"},
    {"menu_up", [](VISCAClient_t *c) { return VISCA_set_menu_up(c); }, "81 01 06 01 0E 0E 03 01 FF"},
    {"menu_down", [](VISCAClient_t *c) { return VISCA_set_menu_down(c); }, "81 01 06 01 0E 0E 03 02 FF"},
    {"menu_left", [](VISCAClient_t *c) { return VISCA_set_menu_left(c); }, "81 01 06 01 0E 0E 01 03 FF"},
    {"menu_right", [](VISCAClient_t *c) { return VISCA_set_menu_right(c); }, "81 01 06 01 0E 0E 02 03 FF"},
    // The other builders, a few of each group.
    {"power", [](VISCAClient_t *c) { return VISCA_set_power(c, 3); }, "81 01 04 00 03 FF"},
    {"slow_shutter", [](VISCAClient_t *c) { return VISCA_set_slow_shutter(c, 2); }, "81 01 04 5A 02 FF"},
    {"cam_74", [](VISCAClient_t *c) { return VISCA_set_cam_74(c, 1); }, "81 01 04 74 01 FF"},
    {"freeze_dialect_8", [](VISCAClient_t *c) { return VISCA_set_freeze(c, 2, 8); }, "81 01 04 76 02 FF"},
    {"freeze", [](VISCAClient_t *c) { return VISCA_set_freeze(c, 2, 0); }, "81 01 04 62 02 FF"},
    {"focus_infinity", [](VISCAClient_t *c) { return VISCA_set_focus_infinity(c); }, "81 01 04 18 02 FF"},
    {"cam_A0_10", [](VISCAClient_t *c) { return VISCA_set_cam_A0_10(c); }, "81 01 04 A0 10 FF"},
    {"exp_comp_reset", [](VISCAClient_t *c) { return VISCA_set_exp_comp_reset(c); }, "81 01 04 0E 00 FF"},
    {"aperture_down", [](VISCAClient_t *c) { return VISCA_set_aperture_down(c); }, "81 01 04 02 03 FF"},
    {"whitebal_0B", [](VISCAClient_t *c) { return VISCA_set_whitebal_0B(c); }, "81 01 04 35 0B FF"},
    {"zoom_value", [](VISCAClient_t *c) { return VISCA_set_zoom_value(c, 0x1234); }, "81 01 04 47 01 02 03 04 FF"},
    {"iris_value", [](VISCAClient_t *c) { return VISCA_set_iris_value(c, 0x0F); }, "81 01 04 4B 00 00 00 0F FF"},
    {"cam_22_value_unmasked", [](VISCAClient_t *c) { return VISCA_set_cam_22_value(c, 0x31234); }, "81 01 04 22 31 02 03 04 FF"},
    {"zoom_and_focus", [](VISCAClient_t *c) { return VISCA_set_zoom_and_focus_value(c, 0x1234, 0xABCD); },
     "81 01 04 47 01 02 03 04 0A 0B 0C 0D FF"},
    {"register", [](VISCAClient_t *c) { return VISCA_set_register(c, 0x52, 0x3C); }, "81 01 04 24 52 03 0C FF"},
    {"cam_29_position", [](VISCAClient_t *c) { return VISCA_set_cam_29_position(c, 0x12, 0xAB); }, "81 01 04 29 01 02 0A 0B FF"},
    {"cam_70_digits", [](VISCAClient_t *c) { return VISCA_set_cam_70_digits(c, 24, 5, 17, 9, 30); },
     "81 01 04 70 02 04 00 05 01 07 00 09 03 00 FF"},
    {"cam_73_params", [](VISCAClient_t *c) { VISCATextParam_t t = textParam(); return VISCA_set_cam_73_params(c, &t); },
     "81 01 04 73 00 01 02 13 04 00 00 00 00 00 00 FF"},
    {"raw", [](VISCAClient_t *c) { VISCARawCommand_t r = {3, {0x01, 0x04, 0x07}}; return VISCA_send_raw(c, &r); },
     "81 01 04 07 FF"},
    {"pantilt_absolute", [](VISCAClient_t *c) { return VISCA_set_pantilt_absolute_position(c, 0x18, 0x14, 0xFF00, 0x0120); },
     "81 01 06 02 18 14 0F 0F 00 00 00 01 02 00 FF"},
    {"pantilt_relative", [](VISCAClient_t *c) { return VISCA_set_pantilt_relative_position(c, 1, 2, 0x0001, 0x0002); },
     "81 01 06 03 01 02 00 00 00 01 00 00 00 02 FF"},
    {"pantilt_limit_upright", [](VISCAClient_t *c) { return VISCA_set_pantilt_limit_upright(c, 0x1234, 0x5678); },
     "81 01 06 07 00 01 01 02 03 04 05 06 07 08 FF"},
    {"pantilt_limit_downleft", [](VISCAClient_t *c) { return VISCA_set_pantilt_limit_downleft(c, 0x1234, 0x5678); },
     "81 01 06 07 00 00 01 02 03 04 05 06 07 08 FF"},
    {"clear_limit_upright", [](VISCAClient_t *c) { return VISCA_clear_pantilt_limit_upright(c); },
     "81 01 06 07 01 01 07 0F 0F 0F 07 0F 0F 0F FF"},
    {"pantilt_left_slow", [](VISCAClient_t *c) { return VISCA_set_pantilt_left_slow(c); }, "81 01 06 01 01 01 01 03 FF"},
    {"pantilt_20_07_21", [](VISCAClient_t *c) { return VISCA_set_pantilt_20_07_21(c); }, "81 01 06 20 07 21 FF"},
    {"menu_onoff", [](VISCAClient_t *c) { return VISCA_set_menu_onoff(c); }, "81 01 06 06 10 FF"},
    {"menu_toggle_dialect_2", [](VISCAClient_t *c) { return VISCA_set_menu_toggle(c, 2); }, "81 01 04 3F 02 5F FF"},
    {"set_07_15", [](VISCAClient_t *c) { return VISCA_set_07_15(c, 4); }, "81 01 07 15 04 FF"},
    {"toggle_07_0A", [](VISCAClient_t *c) { return VISCA_toggle_07_0A(c); }, "81 01 07 0A 10 FF"},
    {"set_07_26", [](VISCAClient_t *c) { return VISCA_set_07_26(c, 9); }, "81 01 07 26 00 09 FF"},
    {"set_07_09", [](VISCAClient_t *c) { return VISCA_set_07_09(c); }, "81 01 07 09 FF"},
    {"vendor_7E_02", [](VISCAClient_t *c) { return VISCA_set_vendor_7E_02(c); }, "81 01 7E 01 02 00 01 FF"},
    {"vendor_1B_03_dialect_8", [](VISCAClient_t *c) { return VISCA_set_vendor_1B_03(c, 8); }, "81 01 7E 01 1B 03 FF"},
    {"vendor_1B_03_other", [](VISCAClient_t *c) { return VISCA_set_vendor_1B_03(c, 2); }, "81 01 FF"},
    {"vendor_0A_0002_dialect_11", [](VISCAClient_t *c) { return VISCA_set_vendor_0A_0002(c, 11); }, "81 01 7E 01 0A 00 00 02 FF"},
    {"ext_03_dialect_11", [](VISCAClient_t *c) { return VISCA_set_ext_03(c, 11); }, "81 0A 01 32 00 00 03 00 FF"},
    {"ext_02_other", [](VISCAClient_t *c) { return VISCA_set_ext_02(c, 0); }, "81 0A 11 54 02 FF"},
    {"ext_0204_01_dialect_14", [](VISCAClient_t *c) { return VISCA_set_ext_0204_01(c, 14); }, "81 0A 02 04 01 FF"},
    {"ext_0204_01_other_is_empty", [](VISCAClient_t *c) { return VISCA_set_ext_0204_01(c, 0); }, "81 FF"},
    {"ext_0203_dialect_14", [](VISCAClient_t *c) { return VISCA_set_ext_0203(c, 14); }, "81 0A 02 03 00 FF"},
    {"ext_0203_other_sends_nothing", [](VISCAClient_t *c) { return VISCA_set_ext_0203(c, 0); }, ""},
    {"set_address_0_sends_nothing", [](VISCAClient_t *c) { return VISCA_set_address(c, 0) == VISCA_FAILURE ? 0 : 1; }, ""},
    {"raw_empty_sends_nothing", [](VISCAClient_t *c) { VISCARawCommand_t r = {0, {}}; return VISCA_send_raw(c, &r) == VISCA_FAILURE ? 0 : 1; }, ""},
    {"raw_too_long_sends_nothing", [](VISCAClient_t *c) { VISCARawCommand_t r = {VISCA_RAW_MAX + 1, {}}; return VISCA_send_raw(c, &r) == VISCA_FAILURE ? 0 : 1; }, ""},
    {"broadcast_header", [](VISCAClient_t *c) { c->broadcast = 1; return VISCA_set_zoom_stop(c); }, "88 01 04 07 00 FF"},
    {"address_8_sends_nothing", [](VISCAClient_t *c) { c->address = 8; return VISCA_set_zoom_stop(c) == VISCA_FAILURE ? 0 : 1; }, ""},
    {"sender_8_sends_nothing", [](VISCAClient_t *c) { c->sender = 8; return VISCA_set_zoom_stop(c) == VISCA_FAILURE ? 0 : 1; }, ""},
};

// HookedClient already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base. The parameter is an index and
// not the row, because a row holds a std::function, which has no readable printed form.
class CommandBytes : public HookedClient, public testing::WithParamInterface<size_t> {};

// No replies are queued here, so a set command has to succeed on the strength of its write alone.
// The result and the written bytes are checked separately: a builder that sends the right bytes
// but returns an error fails too.
TEST_P(CommandBytes, Table)
{
    const BytesCase &c = kBytes[GetParam()];
    EXPECT_EQ(VISCA_SUCCESS, c.call(gClient));
    std::vector<std::string> expected;
    // An empty text in the table means an empty list of writes. Pushing it would instead demand
    // one message of zero length.
    if (c.bytes[0] != '\0') {
        expected.push_back(c.bytes);
    }
    EXPECT_EQ(expected, gWritten);
}

// Covers the table from its first to its last row, so a new row in kBytes becomes a test without
// any change here.
std::vector<size_t> byteIndexes()
{
    std::vector<size_t> v;
    for (size_t i = 0; i < kBytes.size(); i++) {
        v.push_back(i);
    }
    return v;
}

// Each label turns into a test name, so within the table it must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Builders, CommandBytes, testing::ValuesIn(byteIndexes()),
                         [](const testing::TestParamInfo<size_t> &info) { return std::string(kBytes[info.param].label); });

// One call has to produce two complete messages in this order. The byte after 73 numbers the part,
// 01 or 02, and ten characters follow it: 41 to 4A for A to J, then 4B to 54 for K to T. With
// header and FF each message is 16 bytes long.
TEST_F(HookedClient, TextGoesOutAsTwoMessages)
{
    VISCATextParam_t t = textParam();
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_cam_73_text(gClient, &t));
    EXPECT_EQ((std::vector<std::string>{"81 01 04 73 01 41 42 43 44 45 46 47 48 49 4A FF",
                                        "81 01 04 73 02 4B 4C 4D 4E 4F 50 51 52 53 54 FF"}),
              gWritten);
}

TEST_F(HookedClient, FailedWriteIsReported)
{
    // Set after SetUp has created the client and reset the hook result, so just the command below
    // meets the failing write.
    gWriteResult = -1;
    EXPECT_EQ(VISCA_FAILURE, VISCA_set_zoom_stop(gClient));
}

// A row scripts the camera's answer and states what the inquiry returns, sends and reads. Where an
// output must survive a failure, the lambda presets it to 0xEE, so an untouched value reads as
// 238. This separates a kept output from one that was overwritten with 0.
struct AnswerCase {
    const char *label;
    std::vector<std::vector<uint8_t>> replies; // one read each
    std::function<int(VISCAClient_t *, std::string *)> call; // writes what it read
    int expected;
    const char *sent;
    const char *read; // "" when the output must stay untouched
};

// Taking a long gives the uint8_t, uint16_t and int outputs of the inquiries the same decimal
// form, which the expected texts use.
std::string num(long v)
{
    return std::to_string(v);
}

// Data is decoded in several ways. The nibbles 01 02 03 04 of a zoom answer give 0x1234, or 4660,
// while the status answer has whole bytes, 12 34, with the same result. Pan ends in four nibbles
// F, which read as a signed 16-bit number are -1; tilt 00 00 01 00 is 0x10, or 16. The register
// nibbles 03 0C make 0x3C, or 60. In the group 07 rows just the low nibble counts, so 35 gives 5
// and 33 gives 3. Bytes in front of a reply are skipped up to their FF.
const std::vector<AnswerCase> kAnswers = {
    {"ae_mode", {{0x90, 0x50, 0x0A, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { uint8_t v = 0xEE; int r = VISCA_get_auto_exp_mode(c, &v); *out = num(v); return r; },
     VISCA_SUCCESS, "81 09 04 39 FF", "10"},
    {"ae_mode_error_keeps_output", {{0x90, 0x60, 0x02, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { uint8_t v = 0xEE; int r = VISCA_get_auto_exp_mode(c, &v); *out = num(v); return r; },
     VISCA_INQUIRY_FAILURE, "81 09 04 39 FF", "238"},
    {"ae_mode_without_data_is_refused", {{0x90, 0x50, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { uint8_t v = 0xEE; int r = VISCA_get_auto_exp_mode(c, &v); *out = num(v); return r; },
     VISCA_FAILURE, "81 09 04 39 FF", "238"},
    {"ae_mode_split_answer", {{0x90, 0x50}, {0x0B, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { uint8_t v = 0xEE; int r = VISCA_get_auto_exp_mode(c, &v); *out = num(v); return r; },
     VISCA_SUCCESS, "81 09 04 39 FF", "11"},
    {"ae_mode_junk_in_front", {{0x12, 0x34, 0xFF, 0x90, 0x50, 0x03, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { uint8_t v = 0xEE; int r = VISCA_get_auto_exp_mode(c, &v); *out = num(v); return r; },
     VISCA_SUCCESS, "81 09 04 39 FF", "3"},
    // The address byte of a reply is not judged: the first answer counts, whoever it names.
    {"answer_from_another_address_counts", {{0xA0, 0x50, 0x02, 0xFF, 0x90, 0x50, 0x03, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { uint8_t v = 0xEE; int r = VISCA_get_focus_auto(c, &v); *out = num(v); return r; },
     VISCA_SUCCESS, "81 09 04 38 FF", "2"},
    {"camera_block", {{0x90, 0x50, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0xFF}},
     [](VISCAClient_t *c, std::string *out) {
         // Zeroed first, so the text made from the buffer is defined even when the inquiry refuses
         // the answer.
         uint8_t b[VISCA_CAMERA_BLOCK_SIZE] = {};
         // The result is held back because the buffer must be turned into text after the call and
         // before the lambda returns.
         int r = VISCA_get_camera_block(c, b);
         *out = hexText(b, sizeof(b));
         return r;
     },
     VISCA_SUCCESS, "81 09 7E 7E 01 FF", "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D"},
    {"camera_block_short_is_refused", {{0x90, 0x50, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xFF}},
     [](VISCAClient_t *c, std::string *out) {
         // Here the reply carries 12 data bytes where 13 are needed. The buffer must remain all
         // zero, which shows that a short answer is refused before any part of it is copied.
         uint8_t b[VISCA_CAMERA_BLOCK_SIZE] = {};
         int r = VISCA_get_camera_block(c, b);
         *out = hexText(b, sizeof(b));
         return r;
     },
     VISCA_FAILURE, "81 09 7E 7E 01 FF", "00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {"pantilt_position", {{0x90, 0x50, 0x01, 0x0F, 0x0F, 0x0F, 0x0F, 0x00, 0x00, 0x01, 0x00, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { int p = 0, t = 0; int r = VISCA_get_pantilt_position(c, &p, &t); *out = num(p) + " " + num(t); return r; },
     VISCA_SUCCESS, "81 09 06 12 FF", "-1 16"},
    {"zoom_value", {{0x90, 0x50, 0x01, 0x02, 0x03, 0x04, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { uint16_t v = 0; int r = VISCA_get_zoom_value(c, &v); *out = num(v); return r; },
     VISCA_SUCCESS, "81 09 04 47 FF", "4660"},
    {"gain_value", {{0x90, 0x50, 0x00, 0x00, 0x01, 0x02, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { uint16_t v = 0; int r = VISCA_get_gain_value(c, &v); *out = num(v); return r; },
     VISCA_SUCCESS, "81 09 04 4C FF", "18"},
    {"pantilt_status", {{0x90, 0x50, 0x12, 0x34, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { uint16_t v = 0; int r = VISCA_get_pantilt_status(c, &v); *out = num(v); return r; },
     VISCA_SUCCESS, "81 09 06 10 FF", "4660"},
    {"maxspeed", {{0x90, 0x50, 0x18, 0x14, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { uint8_t p = 0, t = 0; int r = VISCA_get_pantilt_maxspeed(c, &p, &t); *out = num(p) + " " + num(t); return r; },
     VISCA_SUCCESS, "81 09 06 11 FF", "24 20"},
    {"group_07_0B", {{0x90, 0x50, 0x00, 0x35, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { uint8_t v = 0; int r = VISCA_get_07_0B(c, &v); *out = num(v); return r; },
     VISCA_SUCCESS, "81 09 07 0B FF", "5"},
    {"group_07_20", {{0x90, 0x50, 0x01, 0x02, 0x33, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { uint8_t a = 0, b = 0, d = 0; int r = VISCA_get_07_20(c, &a, &b, &d); *out = num(a) + " " + num(b) + " " + num(d); return r; },
     VISCA_SUCCESS, "81 09 07 20 FF", "1 2 3"},
    {"register", {{0x90, 0x50, 0x03, 0x0C, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { uint8_t v = 0; int r = VISCA_get_register(c, 0x52, &v); *out = num(v); return r; },
     VISCA_SUCCESS, "81 09 04 24 52 FF", "60"},
    {"version", {{0x90, 0x50, 0x00, 0x20, 0x04, 0x0A, 0x01, 0x00, 0x02, 0xFF}},
     [](VISCAClient_t *c, std::string *out) {
         // This inquiry has no output parameters: it stores what it read in the client, so the
         // text is built from the client's fields. The values are two bytes each with the high
         // byte first, so 04 0A is 1034 and 01 00 is 256; the socket count is the single last
         // byte.
         int r = VISCA_get_camera_info(c);
         *out = num(c->vendor) + " " + num(c->model) + " " + num(c->romVersion) + " " + num(c->socketCount);
         return r;
     },
     VISCA_SUCCESS, "81 09 00 02 FF", "32 1034 256 2"},
    {"address_set_on_two_cameras", {{0x88, 0x30, 0x05, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { int r = VISCA_set_address(c, 3); *out = num(c->broadcast); return r; },
     VISCA_SUCCESS, "88 30 03 FF", "0"},
    {"address_set_bad_next_address", {{0x88, 0x30, 0x09, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { int r = VISCA_set_address(c, 3); *out = num(c->broadcast); return r; },
     VISCA_FAILURE, "88 30 03 FF", "0"},
    {"interface_clear", {{0x90, 0x50, 0xFF}},
     [](VISCAClient_t *c, std::string *out) { *out = ""; return VISCA_clear(c); },
     VISCA_SUCCESS, "81 01 00 01 FF", ""},
    {"silent_inquiry_times_out", {},
     [](VISCAClient_t *c, std::string *out) { uint8_t v = 0xEE; int r = VISCA_get_menu_mode(c, &v); *out = num(v); return r; },
     VISCA_TIMEOUT, "81 09 06 06 FF", "238"},
};

// Uses the same index scheme as CommandBytes, on top of a fresh client. The two address_set rows
// depend on that client's state as well: the message goes out with the broadcast header 88, and
// the flag must be back at 0 afterwards, both for the accepted next address 5 and for the refused
// 9.
class InquiryAnswers : public HookedClient, public testing::WithParamInterface<size_t> {};

TEST_P(InquiryAnswers, Table)
{
    const AnswerCase &c = kAnswers[GetParam()];
    // The replies must be queued before the call, because the inquiry sends its message and reads
    // the answer within the same call, with no point in between where a test could add them.
    for (const auto &r : c.replies) {
        gReplies.push_back(r);
    }
    std::string read;
    // The lambda fills read while the inquiry's result is compared, so the text may be checked no
    // earlier than after this line.
    EXPECT_EQ(c.expected, c.call(gClient, &read));
    // One message is expected whatever the outcome, so an inquiry that is refused or times out
    // must not send its request again.
    EXPECT_EQ(std::vector<std::string>{c.sent}, gWritten);
    EXPECT_EQ(c.read, read);
}

// The counterpart of byteIndexes for kAnswers. The two tables have different lengths, so their
// index lists cannot be swapped: an index beyond the end would read outside the vector.
std::vector<size_t> answerIndexes()
{
    std::vector<size_t> v;
    for (size_t i = 0; i < kAnswers.size(); i++) {
        v.push_back(i);
    }
    return v;
}

// The labels follow the same naming rule as those of the byte table. They need to be unique among
// the answers only, since the suite name is part of the full test name: the label zoom_value
// occurs in both tables.
INSTANTIATE_TEST_SUITE_P(Inquiries, InquiryAnswers, testing::ValuesIn(answerIndexes()),
                         [](const testing::TestParamInfo<size_t> &info) { return std::string(kAnswers[info.param].label); });

} // namespace
