// The 41 web programs through the real lighttpd and curl inside the sandbox, against a scripted
// stand-in of the controller that grants the login and answers (or fails) every other request as a
// case says: what each program sends, and the one response it prints.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "status/CgiPayloads.h"
#include "tests/cgi/WebHarness.h"
#include "tests/system/SystemHarness.h"

using namespace webtest;

namespace {

class Programs : public WebServer {
protected:
    const char *cgiDir() const override { return PTZ_CGI_BUILD_DIR; }
};

std::vector<std::string> json(const std::string &body)
{
    return {"-H", "Content-Type: application/json", "--data-binary", body};
}

template <typename T> T payloadAs(const Received &r, size_t index = 0)
{
    T value;
    memset(&value, 0, sizeof(value));
    EXPECT_GE(r.payload.size(), (index + 1) * sizeof(T));
    if (r.payload.size() >= (index + 1) * sizeof(T)) {
        memcpy(&value, r.payload.data() + index * sizeof(T), sizeof(T));
    }
    return value;
}

template <typename T> std::vector<unsigned char> bytesOf(const T &value)
{
    std::vector<unsigned char> out(sizeof(T));
    memcpy(out.data(), &value, sizeof(T));
    return out;
}

// The requests after the login.
std::vector<Received> requests(StandIn &standIn)
{
    std::vector<Received> all = standIn.received();
    if (!all.empty() && all[0].type == CGI_MSG_LOGIN) {
        all.erase(all.begin());
    }
    return all;
}

std::vector<int32_t> requestTypes(StandIn &standIn)
{
    std::vector<int32_t> out;
    for (const Received &r : requests(standIn)) {
        out.push_back(r.type);
    }
    return out;
}

const char *kSettingsBody = "{\"networkType\":\"STATIC\",\"sound\":\"ON\",\"language\":\"EN\",\"panSpeedGrade\":\"5\","
                            "\"tiltSpeedGrade\":\"6\",\"zoomSpeedGrade\":\"7\",\"focusSpeedGrade\":\"3\","
                            "\"presetSpeedGrade\":\"9\",\"ip\":\"192.168.1.20\",\"mask\":\"255.255.255.0\","
                            "\"gateway\":\"192.168.1.1\",\"mac\":\"00:11:22:33:44:55\",\"oemMac\":\"OFF\"}";

struct ProgramCase {
    const char *program;
    std::string query;
    std::vector<std::string> extra;
    std::vector<int32_t> sent; // request types after the login
    std::string failBody;      // the body when the controller fails every request
};

std::vector<ProgramCase> allPrograms()
{
    const std::string fail = result(-1);
    const std::string dev = "{\"data\":[{\"channel\":5,\"ip\":\"10.0.0.5\"}]}";
    const std::string onvif = "{\"data\":[{\"camId\":5,\"ip\":\"10.0.0.5\"}]}";
    const std::string custom = "{\"item\":1,\"totalCommand\":1,\"totalButton\":8,\"httpCgi\":{\"enable\":1,\"url\":\"http://x/y\"},"
                               "\"data\":[{\"group\":0,\"camid\":1,\"preset\":2,\"enable\":1}]}";
    return {
        {"cgi_set_devices", "", json(dev), {CGI_MSG_GET_DEVICES, CGI_MSG_SET_DEVICES}, fail},
        {"cgi_get_devices", "", {}, {CGI_MSG_GET_DEVICES}, fail},
        {"cgi_add_onvif_devices", "", json(onvif), {CGI_MSG_GET_DEVICES, CGI_MSG_ADD_ONVIF_DEVICES}, fail},
        {"cgi_set_onvif_devices", "", json(onvif), {CGI_MSG_GET_DEVICES, CGI_MSG_SET_DEVICES}, fail},
        {"cgi_get_onvif_devices", "", {}, {CGI_MSG_GET_DEVICES}, fail},
        {"cgi_get_devices_by_key", "item=ip", {}, {CGI_MSG_GET_DEVICES_BY_IP}, fail},
        {"cgi_get_system_settings", "", {}, {CGI_MSG_GET_SYSTEM_SETTINGS}, fail},
        {"cgi_set_system_settings", "", json(kSettingsBody), {CGI_MSG_SET_SYSTEM_SETTINGS}, fail},
        {"cgi_get_users", "", {}, {CGI_MSG_GET_USERS}, fail},
        {"cgi_add_user", "", json("{\"username\":\"u\",\"password\":\"p\",\"permission\":\"guest\"}"), {CGI_MSG_ADD_USER}, fail},
        {"cgi_modify_users", "", json("{\"data\":[{\"id\":2,\"username\":\"u\"}]}"), {CGI_MSG_MODIFY_USERS}, fail},
        {"cgi_get_disable_func", "", {}, {CGI_MSG_GET_DISABLE_FUNC}, fail},
        {"cgi_set_disable_func", "disableTilt=1&disablePan=0&disableJoystickZoom=0&disableKnobZoom=1&disableFocus=0", {},
         {CGI_MSG_SET_DISABLE_FUNC}, fail},
        {"cgi_get_invert_tilt_pan", "", {}, {CGI_MSG_GET_INVERT_TILT_PAN}, fail},
        {"cgi_set_invert_tilt_pan", "", json("{\"invertTilt\":1,\"invertPan\":0}"), {CGI_MSG_SET_INVERT_TILT_PAN}, fail},
        {"cgi_set_serialnumber", "", json("{\"serialnumber\":\"SN1\"}"), {CGI_MSG_SET_SERIALNUMBER}, fail},
        {"cgi_set_mac", "", json("{\"mac\":\"00:11:22:33:44:55\"}"), {CGI_MSG_SET_MAC}, fail},
        {"cgi_get_version", "", {}, {CGI_MSG_GET_VERSION}, fail},
        {"cgi_get_joystick_x", "", {}, {CGI_MSG_GET_JOYSTICK_X}, fail},
        {"cgi_get_joystick_y", "", {}, {CGI_MSG_GET_JOYSTICK_Y}, fail},
        {"cgi_get_joystick_z", "", {}, {CGI_MSG_GET_JOYSTICK_Z}, fail},
        {"cgi_get_rocker_switch", "", {}, {CGI_MSG_GET_ROCKER_SWITCH}, fail},
        {"cgi_set_custom_http", "", json(custom), {CGI_MSG_SET_CUSTOM_1}, fail},
        {"cgi_get_custom_http", "item=1", {}, {CGI_MSG_GET_CUSTOM_1}, fail},
        {"cgi_set_custom", "item=2&totalButton=8&totalCommand=1&netType=http&arr1=hello", {}, {CGI_MSG_SET_CUSTOM_2}, fail},
        {"cgi_get_custom", "item=3", {}, {CGI_MSG_GET_CUSTOM_3}, fail},
        {"cgi_set_total_button", "totalButton=8", {}, {CGI_MSG_SET_TOTAL_BUTTON}, fail},
        {"cgi_joy_ctrl_presets", "f=presets&action=recall&preset=3&presetspeed=5", {}, {CGI_MSG_JOY_CTRL_PRESETS}, "FAIL"},
        {"cgi_select_camera", "camId=4", {}, {CGI_MSG_SELECT_CAMERA}, fail},
        {"cgi_get_selected_camera", "", {}, {CGI_MSG_GET_SELECTED_CAMERA}, fail},
        {"cgi_call_preset", "presetId=12", {}, {CGI_MSG_CALL_PRESET}, fail},
        {"cgi_press_matrix_key", "key=3", {}, {CGI_MSG_PRESS_MATRIX_KEY}, fail},
        {"cgi_set_web_page", "key=search", {}, {CGI_MSG_SET_WEB_PAGE}, fail},
        {"cgi_del_devices", "id=3", {}, {CGI_MSG_DEL_DEVICES}, fail},
        {"cgi_del_users", "id=3", {}, {CGI_MSG_DEL_USERS}, fail},
        {"cgi_start_search", "", {}, {CGI_MSG_START_SEARCH}, fail},
        {"cgi_get_search_status", "", {}, {CGI_MSG_GET_SEARCH_STATUS}, fail},
        {"cgi_get_search_results", "", {}, {CGI_MSG_GET_SEARCH_RESULTS}, fail},
        {"cgi_get_onvif_search_results", "", {}, {CGI_MSG_GET_SEARCH_RESULTS}, fail},
        // No production service in this sandbox: nothing answers on its socket.
        {"cgi_upgrade_from_server", "", json("{\"server ip\":\"10.0.0.9\",\"upgrade file name\":\"fw.bin\"}"), {}, fail},
        // Talks to nobody: the upload is stored whatever the controller does.
        {"cgi_upload_config", "", {"-F", "filesrc=@/etc/hostname"}, {}, result(0)},
    };
}

} // namespace

TEST_F(Programs, EveryProgramAnswersOnceWhenTheControllerFailsOrCloses)
{
    std::vector<ProgramCase> cases = allPrograms();
    ASSERT_EQ(cases.size(), 41u);
    for (RequestMode mode : {REQ_FAIL, REQ_CLOSE, REQ_147}) {
        for (const ProgramCase &c : cases) {
            StandIn standIn;
            standIn.requestMode = mode;
            ASSERT_TRUE(standIn.start());
            std::string label = std::string(c.program) + " mode " + std::to_string(mode);
            Response r = curl(c.program, c.query, "admin:admin", c.extra);
            expectBody(r, c.failBody, label);
            EXPECT_EQ(requestTypes(standIn), c.sent) << label;
            EXPECT_EQ(headerValue(r.headers, "content-type"), "text/html") << label;
        }
    }
}

TEST_F(Programs, AGuestReadsAndDrivesButChangesNothing)
{
    const std::vector<std::string> guestPrograms = {
        "cgi_get_devices", "cgi_get_onvif_devices", "cgi_get_devices_by_key", "cgi_get_system_settings",
        "cgi_get_disable_func", "cgi_get_invert_tilt_pan", "cgi_get_version", "cgi_get_joystick_x",
        "cgi_get_joystick_y", "cgi_get_joystick_z", "cgi_get_rocker_switch", "cgi_get_custom_http", "cgi_get_custom",
        "cgi_joy_ctrl_presets", "cgi_select_camera", "cgi_get_selected_camera", "cgi_call_preset",
        "cgi_press_matrix_key", "cgi_set_web_page", "cgi_start_search", "cgi_get_search_status",
        "cgi_get_search_results", "cgi_get_onvif_search_results"};
    int admins = 0;
    for (const ProgramCase &c : allPrograms()) {
        StandIn standIn;
        standIn.requestMode = REQ_FAIL;
        ASSERT_TRUE(standIn.start());
        Response r = curl(c.program, c.query, "viewer:look", c.extra);
        bool guest = std::find(guestPrograms.begin(), guestPrograms.end(), c.program) != guestPrograms.end();
        if (guest) {
            expectBody(r, c.failBody, c.program);
            EXPECT_EQ(requestTypes(standIn), c.sent) << c.program;
        } else {
            admins++;
            expectRefused(r, c.program);
            EXPECT_TRUE(requestTypes(standIn).empty()) << c.program;
        }
    }
    EXPECT_EQ(admins, 18);
}
