// The VISCA camera object against the stateful camera simulator: every command number with the exact
// messages it sends, the limits, the pauses, exposure-mode gating, inquiries and the camera block,
// the VISCA-response setting around inquiries, busy objects and failed connections.
#include "camera/Connect.h"
#include "common/CtrlCmd.h"
#include "common/CtrlParam.h"
#include "camera/ProtocolFactoryVisca.h"
#include "store/DeviceInfo.h"
#include "tests/common/ProcessProbe.h"
#include "tests/visca/ViscaRig.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cmath>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Drives camera objects against a live simulator and compares three things: the return code, the
// CtrlParam fields the call changed, and the messages in the simulator's record. Tables of cases
// cover command numbers, speed limits, refused arguments and failed connections; the single tests
// cover timing, state and reconnecting. The simulator options set the scene: --set gives the
// camera's starting state, --reply and --script its answers, --delay-ms its slowness. The last
// argument of openCamera is the VISCA-response setting: with 1 a plain command waits for its
// reply, with 0 it returns without one.
enum Operation { OP_PTZ, OP_IMAGE, OP_MENU, OP_OTHER };

// The camera object has four entry points that share one range of command numbers. Keeping the
// entry point apart from the number lets a table send a number to the wrong method, as
// image_number_to_ptz does with a focus command, and expect CTRL_RESULT_FAIL.
int call(ProtocolFactory *camera, Operation op, int cmd, CtrlParam *param)
{
    switch (op) {
    case OP_PTZ:
        return camera->ptzCtrl(cmd, param);
    case OP_IMAGE:
        return camera->imageCtrl(cmd, param);
    case OP_MENU:
        return camera->menuCtrl(cmd, param);
    default:
        return camera->otherCtrl(cmd, param);
    }
}

// The values differ from each other so that a mixed-up field shows in the message. Pan 10 appears
// as 0A, tilt 8 as 08, zoom 5 as the low digit of 25 and 35, focus 3 as that of 23 and 33, preset
// 12 as 0C, preset speed 18 as 12 hex, and address 1 as the 01 in "88 30 01 FF". Changing a number
// here means changing the expected messages in kCommands.
CtrlParam standardParam()
{
    CtrlParam p;
    memset(&p, 0, sizeof(p));
    p.panSpeed = 10.0f;
    p.tiltSpeed = 8.0f;
    p.zoomSpeed = 5.0f;
    p.focusSpeed = 3.0f;
    p.preset = 12;
    p.presetSpeed = 18;
    p.address = 1;
    return p;
}

// One row of the command table. simArgs brings the simulated camera into the state the command
// needs, and messages lists what must arrive, in order and with nothing besides. An empty list
// therefore says that the command is turned down before anything is sent.
struct CommandCase {
    const char *label;
    Operation op;
    int cmd;
    std::vector<std::string> simArgs;
    int result;
    std::vector<std::string> messages; // without the 81 header and the FF terminator
    int inquiry;                       // expected CtrlParam result, 0: not an inquiry
};

// Starts the camera in manual exposure, where the iris, shutter and gain steps of the table are
// accepted. The braces belong to the macro, so it stands in a row as the whole simArgs list.
#define AE_MANUAL {"--set", "ae=03"}

// A drive row reads as pan speed, tilt speed, then the two direction bytes: "up" with tilt 8 sends
// 00 08 03 01, the unused pan axis having speed 0 and direction 03. Menu moves use the same
// message but with 0E 0E, not the speeds of the parameter. Rows with two messages are commands
// made of two steps; manual_focus_first_step_fails shows that the second is not sent when the
// first gets an error. Where "09 04 39" comes first, the exposure mode is asked before the step,
// and a mode that does not allow the step ends with CTRL_RESULT_NOT_SUPPORT and no second message.
const std::vector<CommandCase> kCommands = {
    {"up", OP_PTZ, CTRL_PTZ_UP, {}, CTRL_RESULT_SUCC, {"01 06 01 00 08 03 01"}, 0},
    {"down", OP_PTZ, CTRL_PTZ_DOWN, {}, CTRL_RESULT_SUCC, {"01 06 01 00 08 03 02"}, 0},
    {"left", OP_PTZ, CTRL_PTZ_LEFT, {}, CTRL_RESULT_SUCC, {"01 06 01 0A 00 01 03"}, 0},
    {"right", OP_PTZ, CTRL_PTZ_RIGHT, {}, CTRL_RESULT_SUCC, {"01 06 01 0A 00 02 03"}, 0},
    {"up_left", OP_PTZ, CTRL_PTZ_UP_LEFT, {}, CTRL_RESULT_SUCC, {"01 06 01 0A 08 01 01"}, 0},
    {"up_right", OP_PTZ, CTRL_PTZ_UP_RIGHT, {}, CTRL_RESULT_SUCC, {"01 06 01 0A 08 02 01"}, 0},
    {"down_left", OP_PTZ, CTRL_PTZ_DOWN_LEFT, {}, CTRL_RESULT_SUCC, {"01 06 01 0A 08 01 02"}, 0},
    {"down_right", OP_PTZ, CTRL_PTZ_DOWN_RIGHT, {}, CTRL_RESULT_SUCC, {"01 06 01 0A 08 02 02"}, 0},
    {"stop", OP_PTZ, CTRL_PTZ_STOP, {}, CTRL_RESULT_SUCC, {"01 06 01 00 00 03 03"}, 0},
    {"zoom_tele", OP_PTZ, CTRL_PTZ_ZOOM_TELE, {}, CTRL_RESULT_SUCC, {"01 04 07 02"}, 0},
    {"zoom_wide", OP_PTZ, CTRL_PTZ_ZOOM_WIDE, {}, CTRL_RESULT_SUCC, {"01 04 07 03"}, 0},
    {"zoom_tele_speed", OP_PTZ, CTRL_PTZ_ZOOM_TELE_SPEED, {}, CTRL_RESULT_SUCC, {"01 04 07 25"}, 0},
    {"zoom_wide_speed", OP_PTZ, CTRL_PTZ_ZOOM_WIDE_SPEED, {}, CTRL_RESULT_SUCC, {"01 04 07 35"}, 0},
    {"zoom_stop_twice", OP_PTZ, CTRL_PTZ_ZOOM_STOP, {}, CTRL_RESULT_SUCC, {"01 04 07 00", "01 04 07 00"}, 0},
    {"home", OP_PTZ, CTRL_PTZ_HOME, {}, CTRL_RESULT_SUCC, {"01 06 04"}, 0},
    {"set_preset", OP_PTZ, CTRL_PTZ_SET_PRESET, {}, CTRL_RESULT_SUCC, {"01 04 3F 01 0C"}, 0},
    {"call_preset", OP_PTZ, CTRL_PTZ_CALL_PRESET, {}, CTRL_RESULT_SUCC, {"01 04 3F 02 0C"}, 0},
    {"clear_preset", OP_PTZ, CTRL_PTZ_CLEAR_PRESET, {}, CTRL_RESULT_SUCC, {"01 04 3F 00 0C"}, 0},
    {"preset_speed", OP_PTZ, CTRL_PTZ_PRESET_SPEED, {}, CTRL_RESULT_SUCC, {"01 06 01 12"}, 0},
    {"set_tour", OP_PTZ, CTRL_PTZ_SET_TOUR, {}, CTRL_RESULT_FAIL, {}, 0},
    {"call_tour", OP_PTZ, CTRL_PTZ_CALL_TOUR, {}, CTRL_RESULT_FAIL, {}, 0},
    {"stop_pattern", OP_PTZ, CTRL_PTZ_STOP_PATTERN, {}, CTRL_RESULT_FAIL, {}, 0},
    {"image_number_to_ptz", OP_PTZ, CTRL_IMAGE_FOCUS_AUTO, {}, CTRL_RESULT_FAIL, {}, 0},
    {"focus_auto", OP_IMAGE, CTRL_IMAGE_FOCUS_AUTO, {}, CTRL_RESULT_SUCC, {"01 04 38 02"}, 0},
    {"focus_manual", OP_IMAGE, CTRL_IMAGE_FOCUS_MANUAL, {}, CTRL_RESULT_SUCC, {"01 04 38 03"}, 0},
    {"focus_one_push", OP_IMAGE, CTRL_IMAGE_FOCUS_ONE_PUSH, {}, CTRL_RESULT_SUCC, {"01 04 38 04"}, 0},
    {"focus_far", OP_IMAGE, CTRL_IMAGE_FOCUS_FAR, {"--set", "focus=03"}, CTRL_RESULT_SUCC, {"01 04 08 02"}, 0},
    {"focus_far_in_auto_focus", OP_IMAGE, CTRL_IMAGE_FOCUS_FAR, {}, CTRL_RESULT_FAIL, {"01 04 08 02"}, 0},
    {"focus_near", OP_IMAGE, CTRL_IMAGE_FOCUS_NEAR, {"--set", "focus=03"}, CTRL_RESULT_SUCC, {"01 04 08 03"}, 0},
    {"focus_far_speed", OP_IMAGE, CTRL_IMAGE_FOCUS_FAR_SPEED, {"--set", "focus=03"}, CTRL_RESULT_SUCC, {"01 04 08 23"}, 0},
    {"focus_near_speed", OP_IMAGE, CTRL_IMAGE_FOCUS_NEAR_SPEED, {"--set", "focus=03"}, CTRL_RESULT_SUCC, {"01 04 08 33"}, 0},
    {"manual_focus_far", OP_IMAGE, CTRL_IMAGE_MANUAL_FOCUS_FAR, {}, CTRL_RESULT_SUCC, {"01 04 38 03", "01 04 08 02"}, 0},
    {"manual_focus_near", OP_IMAGE, CTRL_IMAGE_MANUAL_FOCUS_NEAR, {}, CTRL_RESULT_SUCC, {"01 04 38 03", "01 04 08 03"}, 0},
    {"manual_focus_far_speed", OP_IMAGE, CTRL_IMAGE_MANUAL_FOCUS_FAR_SPEED, {}, CTRL_RESULT_SUCC, {"01 04 38 03", "01 04 08 23"}, 0},
    {"manual_focus_near_speed", OP_IMAGE, CTRL_IMAGE_MANUAL_FOCUS_NEAR_SPEED, {}, CTRL_RESULT_SUCC, {"01 04 38 03", "01 04 08 33"}, 0},
    {"manual_focus_first_step_fails", OP_IMAGE, CTRL_IMAGE_MANUAL_FOCUS_FAR, {"--reply", "error-syntax"}, CTRL_RESULT_FAIL, {"01 04 38 03"}, 0},
    {"focus_stop", OP_IMAGE, CTRL_IMAGE_FOCUS_STOP, {}, CTRL_RESULT_SUCC, {"01 04 08 00"}, 0},
    {"focus_lock", OP_IMAGE, CTRL_IMAGE_FOCUS_LOCK, {}, CTRL_RESULT_SUCC, {"0A 04 68 02"}, 0},
    {"focus_unlock", OP_IMAGE, CTRL_IMAGE_FOCUS_UNLOCK, {}, CTRL_RESULT_SUCC, {"0A 04 68 03"}, 0},
    {"ae_auto", OP_IMAGE, CTRL_IMAGE_AE_AUTO, {}, CTRL_RESULT_SUCC, {"01 04 39 00"}, 0},
    {"ae_manual", OP_IMAGE, CTRL_IMAGE_AE_MANUAL, {}, CTRL_RESULT_SUCC, {"01 04 39 03"}, 0},
    {"ae_bright", OP_IMAGE, CTRL_IMAGE_AE_BRIGHT, {}, CTRL_RESULT_SUCC, {"01 04 39 0D"}, 0},
    {"ae_shutter_priority", OP_IMAGE, CTRL_IMAGE_AE_SHUTTER_PRIORITY, {}, CTRL_RESULT_SUCC, {"01 04 39 0A"}, 0},
    {"ae_iris_priority", OP_IMAGE, CTRL_IMAGE_AE_IRIS_PRIORITY, {}, CTRL_RESULT_SUCC, {"01 04 39 0B"}, 0},
    {"iris_up", OP_IMAGE, CTRL_IMAGE_IRIS_UP, AE_MANUAL, CTRL_RESULT_SUCC, {"01 04 0B 02"}, 0},
    {"iris_down", OP_IMAGE, CTRL_IMAGE_IRIS_DOWN, AE_MANUAL, CTRL_RESULT_SUCC, {"01 04 0B 03"}, 0},
    {"shutter_up", OP_IMAGE, CTRL_IMAGE_SHUTTER_UP, AE_MANUAL, CTRL_RESULT_SUCC, {"01 04 0A 02"}, 0},
    {"shutter_down", OP_IMAGE, CTRL_IMAGE_SHUTTER_DOWN, AE_MANUAL, CTRL_RESULT_SUCC, {"01 04 0A 03"}, 0},
    {"iris_open_manual", OP_IMAGE, CTRL_IMAGE_IRIS_OPEN, AE_MANUAL, CTRL_RESULT_SUCC, {"09 04 39", "01 04 0B 02"}, 0},
    {"iris_open_iris_priority", OP_IMAGE, CTRL_IMAGE_IRIS_OPEN, {"--set", "ae=0B"}, CTRL_RESULT_SUCC, {"09 04 39", "01 04 0B 02"}, 0},
    {"iris_open_full_auto", OP_IMAGE, CTRL_IMAGE_IRIS_OPEN, {}, CTRL_RESULT_NOT_SUPPORT, {"09 04 39"}, 0},
    {"iris_close_shutter_priority", OP_IMAGE, CTRL_IMAGE_IRIS_CLOSE, {"--set", "ae=0A"}, CTRL_RESULT_NOT_SUPPORT, {"09 04 39"}, 0},
    {"iris_close", OP_IMAGE, CTRL_IMAGE_IRIS_CLOSE, AE_MANUAL, CTRL_RESULT_SUCC, {"09 04 39", "01 04 0B 03"}, 0},
    {"shutter_fast", OP_IMAGE, CTRL_IMAGE_SHUTTER_FAST, {"--set", "ae=0A"}, CTRL_RESULT_SUCC, {"09 04 39", "01 04 0A 02"}, 0},
    {"shutter_slow", OP_IMAGE, CTRL_IMAGE_SHUTTER_SLOW, AE_MANUAL, CTRL_RESULT_SUCC, {"09 04 39", "01 04 0A 03"}, 0},
    {"shutter_slow_iris_priority", OP_IMAGE, CTRL_IMAGE_SHUTTER_SLOW, {"--set", "ae=0B"}, CTRL_RESULT_NOT_SUPPORT, {"09 04 39"}, 0},
    {"gain_up_mode_0C", OP_IMAGE, CTRL_IMAGE_GAIN_UP, {"--set", "ae=0C"}, CTRL_RESULT_SUCC, {"09 04 39", "01 04 0C 02"}, 0},
    {"gain_down", OP_IMAGE, CTRL_IMAGE_GAIN_DOWN, AE_MANUAL, CTRL_RESULT_SUCC, {"09 04 39", "01 04 0C 03"}, 0},
    {"gain_down_bright", OP_IMAGE, CTRL_IMAGE_GAIN_DOWN, {"--set", "ae=0D"}, CTRL_RESULT_NOT_SUPPORT, {"09 04 39"}, 0},
    {"exp_comp_on", OP_IMAGE, CTRL_IMAGE_EXP_COMP_ON, {}, CTRL_RESULT_SUCC, {"01 04 3E 02"}, 0},
    {"exp_comp_off", OP_IMAGE, CTRL_IMAGE_EXP_COMP_OFF, {}, CTRL_RESULT_SUCC, {"01 04 3E 03"}, 0},
    {"exp_comp_up", OP_IMAGE, CTRL_IMAGE_EXP_COMP_UP, {"--set", "expcomp=02"}, CTRL_RESULT_SUCC, {"01 04 0E 02"}, 0},
    {"exp_comp_down", OP_IMAGE, CTRL_IMAGE_EXP_COMP_DOWN, {"--set", "expcomp=02"}, CTRL_RESULT_SUCC, {"01 04 0E 03"}, 0},
    {"exp_comp_on_up", OP_IMAGE, CTRL_IMAGE_EXP_COMP_ON_UP, {}, CTRL_RESULT_SUCC, {"01 04 3E 02", "01 04 0E 02"}, 0},
    {"exp_comp_on_down", OP_IMAGE, CTRL_IMAGE_EXP_COMP_ON_DOWN, {}, CTRL_RESULT_SUCC, {"01 04 3E 02", "01 04 0E 03"}, 0},
    {"bright_up", OP_IMAGE, CTRL_IMAGE_BRIGHT_UP, {"--set", "ae=0D"}, CTRL_RESULT_SUCC, {"01 04 0D 02"}, 0},
    {"bright_down", OP_IMAGE, CTRL_IMAGE_BRIGHT_DOWN, {"--set", "ae=0D"}, CTRL_RESULT_SUCC, {"01 04 0D 03"}, 0},
    {"ae_bright_up", OP_IMAGE, CTRL_IMAGE_AE_BRIGHT_UP, {}, CTRL_RESULT_SUCC, {"01 04 39 0D", "01 04 0D 02"}, 0},
    {"ae_bright_down", OP_IMAGE, CTRL_IMAGE_AE_BRIGHT_DOWN, {}, CTRL_RESULT_SUCC, {"01 04 39 0D", "01 04 0D 03"}, 0},
    {"backlight_on", OP_IMAGE, CTRL_IMAGE_BACKLIGHT_ON, {}, CTRL_RESULT_SUCC, {"01 04 33 02"}, 0},
    {"backlight_off", OP_IMAGE, CTRL_IMAGE_BACKLIGHT_OFF, {}, CTRL_RESULT_SUCC, {"01 04 33 03"}, 0},
    {"wb_auto", OP_IMAGE, CTRL_IMAGE_WB_AUTO, {}, CTRL_RESULT_SUCC, {"01 04 35 00"}, 0},
    {"wb_manual", OP_IMAGE, CTRL_IMAGE_WB_MANUAL, {}, CTRL_RESULT_SUCC, {"01 04 35 05"}, 0},
    {"wb_indoor", OP_IMAGE, CTRL_IMAGE_WB_INDOOR, {}, CTRL_RESULT_SUCC, {"01 04 35 01"}, 0},
    {"wb_outdoor", OP_IMAGE, CTRL_IMAGE_WB_OUTDOOR, {}, CTRL_RESULT_SUCC, {"01 04 35 02"}, 0},
    {"wb_one_push", OP_IMAGE, CTRL_IMAGE_WB_ONE_PUSH, {}, CTRL_RESULT_SUCC, {"01 04 35 03"}, 0},
    {"wb_one_push_trigger", OP_IMAGE, CTRL_IMAGE_WB_ONE_PUSH_TRIGGER, {"--set", "wb=03"}, CTRL_RESULT_SUCC, {"01 04 10 05"}, 0},
    {"wb_atw", OP_IMAGE, CTRL_IMAGE_WB_ATW, {}, CTRL_RESULT_SUCC, {"01 04 35 04"}, 0},
    {"bgain_up", OP_IMAGE, CTRL_IMAGE_BGAIN_UP, {"--set", "wb=05"}, CTRL_RESULT_SUCC, {"01 04 04 02"}, 0},
    {"bgain_down", OP_IMAGE, CTRL_IMAGE_BGAIN_DOWN, {"--set", "wb=05"}, CTRL_RESULT_SUCC, {"01 04 04 03"}, 0},
    {"rgain_up", OP_IMAGE, CTRL_IMAGE_RGAIN_UP, {"--set", "wb=05"}, CTRL_RESULT_SUCC, {"01 04 03 02"}, 0},
    {"rgain_down", OP_IMAGE, CTRL_IMAGE_RGAIN_DOWN, {"--set", "wb=05"}, CTRL_RESULT_SUCC, {"01 04 03 03"}, 0},
    {"wb_manual_bgain_up", OP_IMAGE, CTRL_IMAGE_WB_MANUAL_BGAIN_UP, {}, CTRL_RESULT_SUCC, {"01 04 35 05", "01 04 04 02"}, 0},
    {"wb_manual_bgain_down", OP_IMAGE, CTRL_IMAGE_WB_MANUAL_BGAIN_DOWN, {}, CTRL_RESULT_SUCC, {"01 04 35 05", "01 04 04 03"}, 0},
    {"wb_manual_rgain_up", OP_IMAGE, CTRL_IMAGE_WB_MANUAL_RGAIN_UP, {}, CTRL_RESULT_SUCC, {"01 04 35 05", "01 04 03 02"}, 0},
    {"wb_manual_rgain_down", OP_IMAGE, CTRL_IMAGE_WB_MANUAL_RGAIN_DOWN, {}, CTRL_RESULT_SUCC, {"01 04 35 05", "01 04 03 03"}, 0},
    {"rgain_reset", OP_IMAGE, CTRL_IMAGE_RGAIN_RESET, {"--set", "wb=05"}, CTRL_RESULT_SUCC, {"01 04 03 00"}, 0},
    {"bgain_reset", OP_IMAGE, CTRL_IMAGE_BGAIN_RESET, {"--set", "wb=05"}, CTRL_RESULT_SUCC, {"01 04 04 00"}, 0},
    {"inq_focus_mode", OP_IMAGE, CTRL_IMAGE_INQ_FOCUS_MODE, {}, CTRL_RESULT_SUCC, {"09 04 38"}, INQ_FOCUS_AUTO},
    {"inq_focus_mode_10", OP_IMAGE, CTRL_IMAGE_INQ_FOCUS_MODE, {"--set", "focus=10"}, CTRL_RESULT_SUCC, {"09 04 38"}, INQ_FOCUS_MODE_10},
    {"inq_ae_mode", OP_IMAGE, CTRL_IMAGE_INQ_AE_MODE, {"--set", "ae=0D"}, CTRL_RESULT_SUCC, {"09 04 39"}, INQ_AE_BRIGHT},
    {"inq_ae_mode_1D_unknown", OP_IMAGE, CTRL_IMAGE_INQ_AE_MODE, {"--set", "ae=1D"}, CTRL_RESULT_SUCC, {"09 04 39"}, INQ_RESULT_UNKNOWN},
    {"inq_wb_mode", OP_IMAGE, CTRL_IMAGE_INQ_WB_MODE, {"--set", "wb=04"}, CTRL_RESULT_SUCC, {"09 04 35"}, INQ_WB_ATW},
    {"inq_backlight", OP_IMAGE, CTRL_IMAGE_INQ_BACKLIGHT, {}, CTRL_RESULT_SUCC, {"09 04 33"}, INQ_BACKLIGHT_OFF},
    {"inq_error", OP_IMAGE, CTRL_IMAGE_INQ_BACKLIGHT, {"--reply", "error-syntax"}, CTRL_RESULT_FAIL, {"09 04 33"}, INQ_RESULT_UNKNOWN},
    {"inq_camera_block", OP_IMAGE, CTRL_IMAGE_INQ_CAMERA_BLOCK, {}, CTRL_RESULT_SUCC, {"09 7E 7E 01"}, 0},
    {"image_number_89", OP_IMAGE, CTRL_MENU_INQ_STATE, {}, CTRL_RESULT_FAIL, {}, 0},
    {"menu_inq_state", OP_MENU, CTRL_MENU_INQ_STATE, {}, CTRL_RESULT_SUCC, {"09 06 06"}, INQ_MENU_OFF},
    {"menu_on", OP_MENU, CTRL_MENU_ON, {}, CTRL_RESULT_SUCC, {"01 06 06 02"}, 0},
    {"menu_off", OP_MENU, CTRL_MENU_OFF, {}, CTRL_RESULT_SUCC, {"01 06 06 03"}, 0},
    {"menu_enter", OP_MENU, CTRL_MENU_ENTER, {"--set", "menu=02"}, CTRL_RESULT_SUCC, {"01 06 06 05"}, 0},
    {"menu_back", OP_MENU, CTRL_MENU_BACK, {"--set", "menu=02"}, CTRL_RESULT_SUCC, {"01 06 06 04"}, 0},
    {"menu_up", OP_MENU, CTRL_MENU_UP, {}, CTRL_RESULT_SUCC, {"01 06 01 0E 0E 03 01"}, 0},
    {"menu_down", OP_MENU, CTRL_MENU_DOWN, {}, CTRL_RESULT_SUCC, {"01 06 01 0E 0E 03 02"}, 0},
    {"menu_left", OP_MENU, CTRL_MENU_LEFT, {}, CTRL_RESULT_SUCC, {"01 06 01 0E 0E 01 03"}, 0},
    {"menu_right", OP_MENU, CTRL_MENU_RIGHT, {}, CTRL_RESULT_SUCC, {"01 06 01 0E 0E 02 03"}, 0},
    {"menu_number_98", OP_MENU, CTRL_OTHER_SET_ADDRESS, {}, CTRL_RESULT_FAIL, {}, 0},
    {"set_address", OP_OTHER, CTRL_OTHER_SET_ADDRESS, {}, CTRL_RESULT_SUCC, {"@88 30 01 FF"}, 0},
    {"other_number_97", OP_OTHER, CTRL_MENU_RIGHT, {}, CTRL_RESULT_FAIL, {}, 0},
};

// GoogleTest finds this by the argument type and prints the label when a case fails, instead of
// the raw bytes of the struct.
void PrintTo(const CommandCase &c, std::ostream *os)
{
    *os << c.label;
}

// The whole message: "81 " + command + " FF", or as written after an '@'.
std::string message(const std::string &text)
{
    // The '@' is for messages that do not start with 81: "@88 30 01 FF" gives the broadcast "88 30
    // 01 FF", while "01 06 04" becomes "81 01 06 04 FF".
    return text[0] == '@' ? text.substr(1) : "81 " + text + " FF";
}

// The parameter is a row of kCommands. The fixture holds no state; the test body makes its own
// rig, so a mode changed by one row cannot reach the next.
class CameraCommands : public testing::TestWithParam<CommandCase> {};

TEST_P(CameraCommands, Table)
{
    const CommandCase &c = GetParam();
    ViscaRig rig;
    // The response setting is 1, so call returns after the exchange with the simulator and its
    // record can be compared right away, without a wait.
    ASSERT_TRUE(rig.openCamera(RIG_UDP, c.simArgs, 1));
    CtrlParam param = standardParam();
    // A marker the camera code is not expected to write. If it is still there afterwards, the
    // command left the result field alone.
    param.result = -7;
    EXPECT_EQ(c.result, call(rig.camera(), c.op, c.cmd, &param));
    std::vector<std::string> expected;
    for (const std::string &m : c.messages) {
        expected.push_back(message(m));
    }
    // Compares whole lists, so an extra, missing or reordered message fails as well as a wrong
    // byte.
    EXPECT_EQ(expected, rig.received());
    // A row with inquiry 0 must leave the marker -7 in place. That includes inq_camera_block,
    // which keeps its answer in the camera object and is read through getWbMode and getAeMode.
    EXPECT_EQ(c.inquiry != 0 ? c.inquiry : -7, param.result);
}

// The label becomes part of the test name, so it must be unique within the table and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Numbers, CameraCommands, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<CommandCase> &info) { return std::string(info.param.label); });

// Speeds go in as pan, tilt and zoom. sent is the expected message without header and terminator,
// and the three After fields are what the caller's CtrlParam must hold once the call is over.
struct SpeedCase {
    const char *label;
    int cmd;
    float pan;
    float tilt;
    float zoom;
    const char *sent;
    float panAfter;
    float tiltAfter;
    float zoomAfter;
};

void PrintTo(const SpeedCase &c, std::ostream *os)
{
    *os << c.label;
}

// Takes rows of SpeedCase. They differ from the command table in checking what the call writes
// back into the parameter.
class CameraSpeeds : public testing::TestWithParam<SpeedCase> {};

// ptzCtrl receives the parameter by pointer and stores a speed cut down to its upper limit back
// into it, so both the message and the structure are checked. A value below zero or a NaN is
// different: it goes out as 0, but the structure keeps what the caller gave.
TEST_P(CameraSpeeds, ClampedAsFloatsFirst)
{
    const SpeedCase &c = GetParam();
    ViscaRig rig;
    ASSERT_TRUE(rig.openCamera(RIG_UDP, {}, 1));
    CtrlParam param = standardParam();
    param.panSpeed = c.pan;
    param.tiltSpeed = c.tilt;
    param.zoomSpeed = c.zoom;
    EXPECT_EQ(CTRL_RESULT_SUCC, rig.camera()->ptzCtrl(c.cmd, &param));
    EXPECT_EQ(std::vector<std::string>{message(c.sent)}, rig.received());
    // NaN is unequal to itself, so EXPECT_EQ could not pass for that row.
    if (std::isnan(c.panAfter)) {
        EXPECT_TRUE(std::isnan(param.panSpeed));
    } else {
        EXPECT_EQ(c.panAfter, param.panSpeed);
    }
    EXPECT_EQ(c.tiltAfter, param.tiltSpeed);
    EXPECT_EQ(c.zoomAfter, param.zoomSpeed);
}

// Tilt 30 is cut to 20 and sent as 14 hex; zoom 9 is cut to 7 and sent as 27. Pan 12.7 and tilt
// 3.9 lie within the limits, so they stay as they are in the structure and only lose their
// fraction in the message: 0C and 03. Pan 1e30 does not fit an int, and converting it directly
// would be undefined, so the limit has to be applied to the float: 24, sent as 18 hex. The speeds
// a row does not test are 1.
INSTANTIATE_TEST_SUITE_P(
    Limits, CameraSpeeds,
    testing::Values(SpeedCase{"tilt_30_becomes_20", CTRL_PTZ_UP, 1, 30, 1, "01 06 01 00 14 03 01", 1, 20, 1},
                    SpeedCase{"truncated", CTRL_PTZ_UP_LEFT, 12.7f, 3.9f, 1, "01 06 01 0C 03 01 01", 12.7f, 3.9f, 1},
                    SpeedCase{"negative_goes_out_as_0", CTRL_PTZ_LEFT, -5, 1, 1, "01 06 01 00 00 01 03", -5, 1, 1},
                    SpeedCase{"nan_goes_out_as_0", CTRL_PTZ_RIGHT, NAN, 1, 1, "01 06 01 00 00 02 03", NAN, 1, 1},
                    SpeedCase{"huge_pan_becomes_24", CTRL_PTZ_DOWN_RIGHT, 1e30f, 1, 1, "01 06 01 18 01 02 02", 24, 1, 1},
                    SpeedCase{"zoom_9_becomes_7", CTRL_PTZ_ZOOM_TELE_SPEED, 1, 1, 9, "01 04 07 27", 1, 1, 7}),
    [](const testing::TestParamInfo<SpeedCase> &info) { return std::string(info.param.label); });

// A call that must fail before anything is sent. The fields other than the one under test hold
// acceptable values, so the refusal can be put down to a single cause. nullParam replaces the
// whole parameter by a null pointer, whatever the other fields say.
struct RefusedCase {
    const char *label;
    Operation op;
    int cmd;
    int preset;
    int presetSpeed;
    int address;
    bool nullParam;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.label;
}

// Takes rows of RefusedCase, which share one expectation: failure and silence on the line.
class CameraRefuses : public testing::TestWithParam<RefusedCase> {};

// An empty record alone would prove little, since a stray datagram could still be on its way when
// the record is read. The home command that follows settles it: it waits for its reply, and its
// message must be the single one recorded. It also shows that home works with a null parameter and
// that a refusal leaves the camera object usable.
TEST_P(CameraRefuses, NothingSent)
{
    const RefusedCase &c = GetParam();
    ViscaRig rig;
    ASSERT_TRUE(rig.openCamera(RIG_UDP, {}, 1));
    CtrlParam param = standardParam();
    param.preset = c.preset;
    param.presetSpeed = static_cast<uint8_t>(c.presetSpeed);
    param.address = static_cast<uint8_t>(c.address);
    EXPECT_EQ(CTRL_RESULT_FAIL, call(rig.camera(), c.op, c.cmd, c.nullParam ? nullptr : &param));
    // A command sent afterwards is the first thing the camera sees.
    EXPECT_EQ(CTRL_RESULT_SUCC, rig.camera()->ptzCtrl(CTRL_PTZ_HOME, nullptr));
    EXPECT_EQ(std::vector<std::string>{"81 01 06 04 FF"}, rig.received());
}

// Presets fail at -1 and 255, preset speeds at 0 and 25, addresses at 0 and 8, the values next to
// VISCA's camera addresses 1 to 7. The last four rows pass no parameter to commands that need one:
// a drive command takes its speeds from it, and the inquiries are given it for their answer.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CameraRefuses,
    testing::Values(RefusedCase{"preset_255", OP_PTZ, CTRL_PTZ_CALL_PRESET, 255, 1, 1, false},
                    RefusedCase{"preset_negative", OP_PTZ, CTRL_PTZ_SET_PRESET, -1, 1, 1, false},
                    RefusedCase{"preset_speed_0", OP_PTZ, CTRL_PTZ_PRESET_SPEED, 1, 0, 1, false},
                    RefusedCase{"preset_speed_25", OP_PTZ, CTRL_PTZ_PRESET_SPEED, 1, 25, 1, false},
                    RefusedCase{"address_0", OP_OTHER, CTRL_OTHER_SET_ADDRESS, 1, 1, 0, false},
                    RefusedCase{"address_8", OP_OTHER, CTRL_OTHER_SET_ADDRESS, 1, 1, 8, false},
                    RefusedCase{"drive_without_param", OP_PTZ, CTRL_PTZ_UP, 1, 1, 1, true},
                    RefusedCase{"inquiry_without_param", OP_IMAGE, CTRL_IMAGE_INQ_AE_MODE, 1, 1, 1, true},
                    RefusedCase{"block_without_param", OP_IMAGE, CTRL_IMAGE_INQ_CAMERA_BLOCK, 1, 1, 1, true},
                    RefusedCase{"menu_state_without_param", OP_MENU, CTRL_MENU_INQ_STATE, 1, 1, 1, true}),
    [](const testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.label); });

// The counterpart of the preset_255 row: 254 is still accepted and goes out as FE. Its neighbour
// 255, which is what getMaxPresetNumber returns, is the first number refused.
TEST(CameraControl, PresetLimits)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.openCamera(RIG_UDP, {}, 1));
    CtrlParam param = standardParam();
    param.preset = 254;
    EXPECT_EQ(CTRL_RESULT_SUCC, rig.camera()->ptzCtrl(CTRL_PTZ_CALL_PRESET, &param));
    EXPECT_EQ(std::vector<std::string>{"81 01 04 3F 02 FE FF"}, rig.received());
    EXPECT_EQ(255, rig.camera()->getMaxPresetNumber());
}

// The response setting is 0 here, so the spacing seen in the record comes from the pause between
// the two copies and not from waiting for the first reply.
TEST(CameraControl, ZoomStopGoesOutTwice20MsApart)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.openCamera(RIG_UDP, {}, 0));
    EXPECT_EQ(CTRL_RESULT_SUCC, rig.camera()->ptzCtrl(CTRL_PTZ_ZOOM_STOP, nullptr));
    // Without a reply to wait for, ptzCtrl can return before the simulator has recorded the second
    // copy.
    ASSERT_TRUE(rig.sim().waitFor("RX", 2, 2000));
    std::vector<SimLine> rx;
    for (const SimLine &l : rig.sim().lines()) {
        if (l.kind == "RX") {
            rx.push_back(l);
        }
    }
    // An assertion, not an expectation, because the lines below index both entries.
    ASSERT_EQ(2u, rx.size());
    EXPECT_EQ("81 01 04 07 00 FF", rx[1].text);
    EXPECT_GE(rx[1].ms - rx[0].ms, 15); // the pause is 20 ms; the camera's clock reading jitters a little
}

// With the response setting at 1 the first copy runs into the reply timeout. The repetition is
// then dropped and the timeout is what the caller gets, so a dead camera costs one waiting time
// and not two.
TEST(CameraControl, ZoomStopToASilentCameraGoesOutOnce)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.openCamera(RIG_UDP, {"--reply", "silent"}, 1));
    EXPECT_EQ(CTRL_RESULT_TIMEOUT, rig.camera()->ptzCtrl(CTRL_PTZ_ZOOM_STOP, nullptr));
    EXPECT_EQ(std::vector<std::string>{"81 01 04 07 00 FF"}, rig.received());
}

// The VISCA-response setting is back after an inquiry or a mode check: with it off, a command to a
// camera that stays silent returns at once instead of waiting the reply timeout.
void expectResponseOff(ViscaRig &rig)
{
    // The caller must have scripted the simulator to be silent by the time this message arrives.
    // With the setting still on, home would then end in CTRL_RESULT_TIMEOUT after the wait, so the
    // result and the time both give it away.
    long long start = monoMs();
    EXPECT_EQ(CTRL_RESULT_SUCC, rig.camera()->ptzCtrl(CTRL_PTZ_HOME, nullptr));
    EXPECT_LT(monoMs() - start, 1000);
}

// The script answers the mode inquiry normally and leaves the next message unanswered. The camera
// starts in full auto exposure, so the iris step is turned down after the inquiry. That inquiry
// needs its answer although the setting is 0, so the setting is switched for it and has to be put
// back on the refusal path too.
TEST(CameraControl, GatedCommandRestoresTheResponseSetting)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.openCamera(RIG_UDP, {"--script", "normal,silent"}, 0));
    CtrlParam param = standardParam();
    EXPECT_EQ(CTRL_RESULT_NOT_SUPPORT, rig.camera()->imageCtrl(CTRL_IMAGE_IRIS_OPEN, &param));
    expectResponseOff(rig);
    // Home returned without waiting for the camera, so its arrival has to be awaited before the
    // record is compared.
    ASSERT_TRUE(rig.sim().waitFor("RX", 2, 2000));
    EXPECT_EQ((std::vector<std::string>{"81 09 04 39 FF", "81 01 06 04 FF"}), rig.received());
}

// The three script entries belong to the mode inquiry, the gain step and the home command of
// expectResponseOff. Exposure mode 0C allows gain, so this covers the path where the step is
// really sent, next to the refusal path of the test before.
TEST(CameraControl, GatedStepWaitsForItsCompletionAfter20Ms)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.openCamera(RIG_UDP, {"--set", "ae=0C", "--script", "normal,normal,silent"}, 0));
    EXPECT_EQ(CTRL_RESULT_SUCC, rig.camera()->imageCtrl(CTRL_IMAGE_GAIN_UP, nullptr));
    std::vector<SimLine> rx;
    for (const SimLine &l : rig.sim().lines()) {
        if (l.kind == "RX") {
            rx.push_back(l);
        }
    }
    // No waitFor is needed before reading the record, unlike in the zoom stop test: the call came
    // back after the completion of the second message.
    ASSERT_EQ(2u, rx.size());
    EXPECT_EQ("81 01 04 0C 02 FF", rx[1].text);
    EXPECT_GE(rx[1].ms - rx[0].ms, 15); // the pause is 20 ms; the camera's clock reading jitters a little
    // The step's completion was awaited: the camera has sent it before the call returned.
    EXPECT_EQ(3u, rig.sim().texts("TX").size());
    expectResponseOff(rig);
}

// Without an answer the exposure mode is unknown, and the gate treats that like a mode that
// forbids the step: the shutter message is not sent. The result is CTRL_RESULT_NOT_SUPPORT and not
// a timeout, so a caller cannot tell a silent camera from a wrong mode here. The setting must be
// restored after the failed inquiry as well.
TEST(CameraControl, UnansweredModeInquiryIsNotSupported)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.openCamera(RIG_UDP, {"--reply", "silent"}, 0));
    EXPECT_EQ(CTRL_RESULT_NOT_SUPPORT, rig.camera()->imageCtrl(CTRL_IMAGE_SHUTTER_FAST, nullptr));
    EXPECT_EQ(std::vector<std::string>{"81 09 04 39 FF"}, rig.received());
    expectResponseOff(rig);
}

// An inquiry is of no use without its answer, so it waits even with the setting at 0.
// INQ_AE_MANUAL in the parameter, from the ae=03 the camera started with, proves that the reply
// was read. The second script entry is the silence that expectResponseOff relies on.
TEST(CameraControl, InquiryWaitsWithResponseOffAndRestoresIt)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.openCamera(RIG_UDP, {"--set", "ae=03", "--script", "normal,silent"}, 0));
    CtrlParam param = standardParam();
    EXPECT_EQ(CTRL_RESULT_SUCC, rig.camera()->imageCtrl(CTRL_IMAGE_INQ_AE_MODE, &param));
    EXPECT_EQ(INQ_AE_MANUAL, param.result);
    expectResponseOff(rig);
}

// The block inquiry brings several settings in one exchange and keeps them in the camera object,
// where getWbMode and getAeMode read them. The camera starts with wb=05 and ae=0A, giving manual
// white balance and shutter priority. After both are changed by commands, a second block inquiry
// must give the new pair, which shows that the values come from the camera's present state.
TEST(CameraControl, CameraBlockFollowsTheCameraState)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.openCamera(RIG_UDP, {"--set", "wb=05", "--set", "ae=0A"}, 1));
    CtrlParam param = standardParam();
    EXPECT_EQ(CTRL_RESULT_SUCC, rig.camera()->imageCtrl(CTRL_IMAGE_INQ_CAMERA_BLOCK, &param));
    EXPECT_EQ(INQ_WB_MANUAL, rig.camera()->getWbMode());
    EXPECT_EQ(INQ_AE_SHUTTER_PRIORITY, rig.camera()->getAeMode());
    EXPECT_EQ(CTRL_RESULT_SUCC, rig.camera()->imageCtrl(CTRL_IMAGE_WB_OUTDOOR, &param));
    EXPECT_EQ(CTRL_RESULT_SUCC, rig.camera()->imageCtrl(CTRL_IMAGE_AE_IRIS_PRIORITY, &param));
    EXPECT_EQ(CTRL_RESULT_SUCC, rig.camera()->imageCtrl(CTRL_IMAGE_INQ_CAMERA_BLOCK, &param));
    EXPECT_EQ(INQ_WB_OUTDOOR, rig.camera()->getWbMode());
    EXPECT_EQ(INQ_AE_IRIS_PRIORITY, rig.camera()->getAeMode());
    // The same state through the single inquiries.
    EXPECT_EQ(CTRL_RESULT_SUCC, rig.camera()->imageCtrl(CTRL_IMAGE_INQ_WB_MODE, &param));
    // Checked against the block's white balance, so that the two ways of asking cannot drift apart
    // in how they translate the camera's code.
    EXPECT_EQ(INQ_WB_OUTDOOR, param.result);
}

// The first block inquiry is answered so that both modes hold something; otherwise zeros at the
// end would prove nothing. The second meets silence and must fail and reset both modes to 0, so
// that a caller does not go on with values from before the camera stopped answering.
TEST(CameraControl, UnansweredCameraBlockFailsAndClearsTheModes)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.openCamera(RIG_UDP, {"--set", "wb=05", "--set", "ae=0A", "--script", "normal,silent"}, 1));
    CtrlParam param = standardParam();
    ASSERT_EQ(CTRL_RESULT_SUCC, rig.camera()->imageCtrl(CTRL_IMAGE_INQ_CAMERA_BLOCK, &param));
    ASSERT_EQ(INQ_WB_MANUAL, rig.camera()->getWbMode());
    EXPECT_EQ(CTRL_RESULT_FAIL, rig.camera()->imageCtrl(CTRL_IMAGE_INQ_CAMERA_BLOCK, &param));
    EXPECT_EQ(0, rig.camera()->getWbMode());
    EXPECT_EQ(0, rig.camera()->getAeMode());
}

// The camera object handles one command at a time. The simulator holds its replies back for 1500
// ms, which keeps the first home command in flight long enough for another thread to meet it. An
// ordinary command is turned away within 200 ms instead of queueing, while a stop has to get
// through, because a moving camera must not miss it.
TEST(CameraControl, SecondCommandWhileOneIsInFlightFailsAtOnce)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.openCamera(RIG_UDP, {"--delay-ms", "1500"}, 1));
    // Written by the thread and read after join, which is what makes the plain int sufficient.
    int first = 0;
    std::thread slow([&] { first = rig.camera()->ptzCtrl(CTRL_PTZ_HOME, nullptr); });
    // The first message must be with the camera before the second call is made; otherwise the
    // second could get in first and be the one accepted.
    ASSERT_TRUE(rig.sim().waitFor("RX", 1, 2000));
    long long start = monoMs();
    EXPECT_EQ(CTRL_RESULT_FAIL, rig.camera()->ptzCtrl(CTRL_PTZ_HOME, nullptr));
    EXPECT_LT(monoMs() - start, 200);
    // A stop is never refused: it waits for the command in flight and then goes out.
    EXPECT_EQ(CTRL_RESULT_SUCC, rig.camera()->ptzCtrl(CTRL_PTZ_STOP, nullptr));
    EXPECT_GE(monoMs() - start, 1000);
    slow.join();
    EXPECT_EQ(CTRL_RESULT_SUCC, first);
    std::vector<std::string> got = rig.received();
    // Two messages for three calls: the refused home command never reached the camera.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "81 01 06 04 FF");
    // Only the beginning is compared, because the stop was given no parameter and its speed bytes
    // are of no concern here.
    EXPECT_EQ(got[1].rfind("81 01 06 01", 0), 0u) << got[1];
}

// The header carries the address of the camera: 80 hex plus 3 gives 83 for home. Setting addresses
// is a broadcast to the whole chain and starts with 88 whatever the camera's own address. The
// camera object is built directly on the simulator's pty. It is declared after the rig, so it is
// destroyed first, while the simulator still runs.
TEST(CameraControl, SerialCameraOnItsAddressAndAddressSetOnTheChain)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.startSim(RIG_PTY, {"--set", "address=3", "--chain", "2"}));
    ConnectInfo info;
    memset(&info, 0, sizeof(info));
    info.protocol = PROTOCOL_VISCA;
    info.baudrate = 9600;
    info.address = 3;
    ProtocolFactoryVisca camera(&info, rig.param().device);
    camera.setViscaResponse(1);
    // init opens the line; the constructor reports nothing, so this is where a failure would show.
    ASSERT_EQ(0, camera.init());
    EXPECT_EQ(CTRL_RESULT_SUCC, camera.ptzCtrl(CTRL_PTZ_HOME, nullptr));
    CtrlParam param = standardParam();
    param.address = 1;
    EXPECT_EQ(CTRL_RESULT_SUCC, camera.otherCtrl(CTRL_OTHER_SET_ADDRESS, &param));
    EXPECT_EQ((std::vector<std::string>{"83 01 06 04 FF", "88 30 01 FF"}), rig.received());
}

// Connection data that createConnect must refuse. Fields a protocol does not use are 0.
struct ConnectCase {
    const char *label;
    int protocol;
    int baudrate;
    int address;
    int port;
};

void PrintTo(const ConnectCase &c, std::ostream *os)
{
    *os << c.label;
}

// Takes rows of ConnectCase. No rig is involved, because the connection is expected to fail before
// a camera would matter.
class CameraConnectFails : public testing::TestWithParam<ConnectCase> {};

TEST_P(CameraConnectFails, SlotStaysEmpty)
{
    const ConnectCase &c = GetParam();
    // Something else holds the VISCA-over-IP reply port.
    int blocker = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in a;
    memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_port = htons(52381);
    // The address was zeroed, which means all local interfaces, so the blocker holds the port on
    // loopback as well. It is bound for all the rows, though the first three already carry a value
    // of their own that is refused.
    ASSERT_EQ(0, bind(blocker, reinterpret_cast<struct sockaddr *>(&a), sizeof(a)));
    ConnectInfo info;
    memset(&info, 0, sizeof(info));
    info.protocol = c.protocol;
    info.baudrate = c.baudrate;
    info.address = c.address;
    info.port = c.port;
    snprintf(info.host, sizeof(info.host), "127.0.0.1");
    // Starts empty and must still be empty after the failure, so a caller can tell from the slot
    // alone that there is no camera to use or destroy.
    ProtocolFactory *slot = nullptr;
    EXPECT_EQ(-1, createConnect(&slot, &info, 1));
    EXPECT_EQ(nullptr, slot);
    // The rows may run in one process, and the next one binds the same port again.
    close(blocker);
}

// Each of the first three rows has one unacceptable value: baud rate 57600, address 8, and port
// 65536, one more than 16 bits can hold. The last has usable values and fails because the reply
// port is taken.
INSTANTIATE_TEST_SUITE_P(Connections, CameraConnectFails,
                         testing::Values(ConnectCase{"serial_57600", PROTOCOL_VISCA, 57600, 1, 0},
                                         ConnectCase{"serial_address_8", PROTOCOL_VISCA, 9600, 8, 0},
                                         ConnectCase{"udp_port_65536", PROTOCOL_VISCA_UDP, 0, 0, 65536},
                                         ConnectCase{"reply_port_taken", PROTOCOL_SONY_VISCA_UDP, 0, 0, 52381}),
                         [](const testing::TestParamInfo<ConnectCase> &info) { return std::string(info.param.label); });

// The class is used directly because createConnect would open the board's own serial port instead
// of the path given here. After the failed init the object still exists, and a command on it must
// return CTRL_RESULT_FAIL rather than touch a port that was never opened.
TEST(CameraControl, SerialPortThatCannotBeOpenedFailsInit)
{
    ConnectInfo info;
    memset(&info, 0, sizeof(info));
    info.protocol = PROTOCOL_VISCA;
    info.baudrate = 9600;
    info.address = 1;
    ProtocolFactoryVisca camera(&info, "/nonexistent/ttyAMA1");
    EXPECT_EQ(-1, camera.init());
    EXPECT_EQ(CTRL_RESULT_FAIL, camera.ptzCtrl(CTRL_PTZ_HOME, nullptr));
}

// Nothing listens on port 1 in the private network namespace. createConnect succeeds all the same,
// so success there does not mean that a TCP camera is present; the first command shows it. That
// command fails even though the response setting is 0, because the message cannot be sent at all.
TEST(CameraControl, TcpCameraConnectsEvenWhenUnreachable)
{
    ConnectInfo info;
    memset(&info, 0, sizeof(info));
    info.protocol = PROTOCOL_VISCA_TCP;
    info.port = 1;
    snprintf(info.host, sizeof(info.host), "127.0.0.1");
    ProtocolFactory *slot = nullptr;
    ASSERT_EQ(0, createConnect(&slot, &info, 0));
    EXPECT_EQ(CTRL_RESULT_FAIL, slot->ptzCtrl(CTRL_PTZ_HOME, nullptr));
    // There is no rig to clean up here, so the test destroys the camera object itself.
    EXPECT_EQ(0, destroyConnect(&slot));
}

// Passing the rig's own slot makes createConnect replace the object in place, and the rig's close
// later destroys the new one. The simulator keeps running throughout.
TEST(CameraControl, ReconnectingAWebSocketCameraReplacesTheLink)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.openCamera(RIG_WS, {}, 1));
    ConnectInfo info;
    memset(&info, 0, sizeof(info));
    info.protocol = PROTOCOL_VISCA_WEBSOCKET;
    info.port = RIG_WS_PORT;
    snprintf(info.host, sizeof(info.host), "127.0.0.1");
    // The old object goes first, so that the new link can be made.
    ASSERT_EQ(0, createConnect(rig.cameraSlot(), &info, 1));
    // createConnect returns before the link is up, so a command sent at once would find no
    // connection.
    ASSERT_TRUE(waitWebSocketConnected());
    // camera() is called again after the exchange: a pointer taken earlier would belong to the
    // destroyed object.
    EXPECT_EQ(CTRL_RESULT_SUCC, rig.camera()->ptzCtrl(CTRL_PTZ_HOME, nullptr));
    EXPECT_EQ((std::vector<std::string>{"81 01 06 04 FF"}), rig.received());
}

} // namespace
