// The 41 web programs through the real lighttpd and curl inside the sandbox, against a scripted
// stand-in of the controller that grants the login and answers (or fails) every other request as a
// case says: what each program sends, and the one response it prints.
#include <algorithm>
#include <cjson/cJSON.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <vector>

#include "status/CgiPayloads.h"
#include "tests/cgi/WebHarness.h"
#include "tests/system/SystemHarness.h"

using namespace webtest;

namespace {

// Puts the built programs behind the fixture's lighttpd. The fixture starts no controller: each
// test adds its own StandIn, because the controller's behaviour is what the cases vary.
class Programs : public WebServer {
protected:
    const char *cgiDir() const override { return PTZ_CGI_BUILD_DIR; }
};

// A multipart form without the 100-continue round of large bodies.
std::vector<std::string> form(const std::string &field)
{
    // The empty header makes curl drop the one it would send. An interim 100 answer would be
    // printed first under -i, and parseResponse() would take it for the response, as it splits at
    // the first blank line.
    return {"-H", "Expect:", "-F", field};
}

// Copies the record at position index out of a payload: an int32_t at index 2 is bytes 8 to 11 and
// needs at least 12 bytes. memcpy avoids reading through an unaligned pointer. A short payload
// records a failure and gives zeros, so nothing is read past its end.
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

// Gives the raw memory of a record, padding included, which is the form in which records travel to
// and from the programs. T must be trivially copyable.
template <typename T> std::vector<unsigned char> bytesOf(const T &value)
{
    std::vector<unsigned char> out(sizeof(T));
    memcpy(out.data(), &value, sizeof(T));
    return out;
}

// The requests besides the logins.
std::vector<Received> requests(StandIn &standIn)
{
    std::vector<Received> out;
    // The loop walks the copy that received() returns, in order of arrival, so workers may append
    // meanwhile.
    for (const Received &r : standIn.received()) {
        if (r.type != CGI_MSG_LOGIN) {
            out.push_back(r);
        }
    }
    return out;
}

// Reduces a conversation to one comparable list. An empty list means that nothing but logins
// arrived, and a repeated request shows up as an extra entry.
std::vector<int32_t> requestTypes(StandIn &standIn)
{
    std::vector<int32_t> out;
    for (const Received &r : requests(standIn)) {
        out.push_back(r.type);
    }
    return out;
}

// A complete static save that the program accepts. settingsWith() derives other bodies from it by
// changing one member, so it has to stay valid: if it were refused itself, the refusal cases would
// pass for the wrong reason.
const char *kSettingsBody = "{\"networkType\":\"STATIC\",\"sound\":\"ON\",\"language\":\"EN\",\"panSpeedGrade\":\"5\","
                            "\"tiltSpeedGrade\":\"6\",\"zoomSpeedGrade\":\"7\",\"focusSpeedGrade\":\"3\","
                            "\"presetSpeedGrade\":\"9\",\"ip\":\"192.168.1.20\",\"mask\":\"255.255.255.0\","
                            "\"gateway\":\"192.168.1.1\",\"mac\":\"00:11:22:33:44:55\",\"oemMac\":\"OFF\"}";

// One program with input that it accepts. Were the input refused, the program would stop before
// its request and the controller's failure would never be exercised.
struct ProgramCase {
    const char *program;
    std::string query;
    // Further curl arguments, from json() or form(); when empty, the call is a plain GET.
    std::vector<std::string> extra;
    std::vector<int32_t> sent; // request types after the login
    std::string failBody;      // the body when the controller fails every request
};

// The table behind both the failure test and the guest test. A new program needs a row here, and
// then the fixed counts in those two tests, 41 and 18, have to follow.
std::vector<ProgramCase> allPrograms()
{
    const std::string fail = result(-1);
    const std::string dev = "{\"data\":[{\"channel\":5,\"ip\":\"10.0.0.5\"}]}";
    const std::string onvif = "{\"data\":[{\"camId\":5,\"ip\":\"10.0.0.5\"}]}";
    // Item 1 has a request type of its own, hence CGI_MSG_SET_CUSTOM_1 in its row;
    // PresetRecallButtons saves item 3 and expects the general CGI_MSG_SET_CUSTOM.
    const std::string custom = "{\"item\":1,\"totalCommand\":1,\"totalButton\":8,\"httpCgi\":{\"enable\":1,\"url\":\"http://x/y\"},"
                               "\"data\":[{\"group\":0,\"camid\":1,\"preset\":2,\"enable\":1}]}";
    return {
        {"cgi_set_devices", "", json(dev), {CGI_MSG_SET_DEVICES}, fail},
        {"cgi_get_devices", "", {}, {CGI_MSG_GET_DEVICES}, fail},
        {"cgi_add_onvif_devices", "", json(onvif), {CGI_MSG_ADD_ONVIF_DEVICES}, fail},
        {"cgi_set_onvif_devices", "", json(onvif), {CGI_MSG_SET_DEVICES}, fail},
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
        {"cgi_upload_config", "", form("filesrc=@/etc/hostname"), {}, result(0)},
    };
}

} // namespace

// Makes 3 x 41 = 123 calls. requestMode does not touch the login, so the failure hits the
// program's own request: a complete refusal, a hang-up without reply, or a header one byte short.
// The page must get the same body in all three cases.
TEST_F(Programs, EveryProgramAnswersOnceWhenTheControllerFailsOrCloses)
{
    std::vector<ProgramCase> cases = allPrograms();
    // Keeps a program from dropping out of the table unnoticed.
    ASSERT_EQ(cases.size(), 41u);
    for (RequestMode mode : {REQ_FAIL, REQ_CLOSE, REQ_147}) {
        for (const ProgramCase &c : cases) {
            StandIn standIn;
            standIn.requestMode = mode;
            ASSERT_TRUE(standIn.start());
            std::string label = std::string(c.program) + " mode " + std::to_string(mode);
            Response r = curl(c.program, c.query, "admin:admin", c.extra);
            expectBody(r, c.failBody, label);
            // The whole list is compared, so a program that repeats its request after a failure,
            // or sends another one as well, is caught even if its body is right.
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
        // Names that are not in the list count as admin programs, so a misspelt name makes its
        // program look refused and the checks below fail.
        bool guest = std::find(guestPrograms.begin(), guestPrograms.end(), c.program) != guestPrograms.end();
        if (guest) {
            expectBody(r, c.failBody, c.program);
            EXPECT_EQ(requestTypes(standIn), c.sent) << c.program;
        } else {
            admins++;
            expectRefused(r, c.program);
            // The refusal has to come before the work: a 401 printed after the request had gone
            // out would still have changed something.
            EXPECT_TRUE(requestTypes(standIn).empty()) << c.program;
        }
    }
    // 41 programs less the 23 names above leave 18.
    EXPECT_EQ(admins, 18);
}

// ---- payload tables: what each program sends for its input ----

TEST_F(Programs, PresetsIdsPagesAndSearchTypes)
{
    // The payloads in this table are plain int32 arrays, so a row can state a request completely:
    // {3, 7, 0, 12} stands for 16 bytes.
    struct Row {
        const char *program;
        std::string query;
        std::string body;              // expected body
        int32_t type;                  // expected request type, 0 for none
        std::vector<int32_t> payload;  // expected int32 payload
    };
    const std::string ok = result(0);
    const std::string fail = result(-1);
    // Text that is no number goes out as 0, as with presetId=abc and the x in the id list, while
    // an empty id list is refused. For f=presets the group and camid of the query are replaced by
    // 0; f=directpresets passes them on. Button totals of 4 and 32 pass, 3 and 33 do not.
    const std::vector<Row> rows = {
        {"cgi_call_preset", "presetId=7", ok, CGI_MSG_CALL_PRESET, {7}},
        {"cgi_call_preset", "presetId=123", ok, CGI_MSG_CALL_PRESET, {123}},
        {"cgi_call_preset", "presetId=1234", fail, 0, {}}, // refused, never cut to 123
        {"cgi_call_preset", "presetId=abc", ok, CGI_MSG_CALL_PRESET, {0}},
        {"cgi_select_camera", "camId=17", ok, CGI_MSG_SELECT_CAMERA, {17}},
        {"cgi_press_matrix_key", "key=-4", ok, CGI_MSG_PRESS_MATRIX_KEY, {-4}},
        {"cgi_joy_ctrl_presets", "f=directpresets&action=recall&group=1&camid=2&preset=3&presetspeed=4", "OK",
         CGI_MSG_JOY_CTRL_DIRECT_PRESETS, {1, 2, 3, 4}},
        {"cgi_joy_ctrl_presets", "f=presets&action=recall&group=9&camid=9&preset=30&presetspeed=24", "OK",
         CGI_MSG_JOY_CTRL_PRESETS, {0, 0, 30, 24}},
        {"cgi_joy_ctrl_presets", "f=presets&action=status", "FAIL", 0, {}},
        {"cgi_joy_ctrl_presets", "f=directpresets&action=call", "FAIL", 0, {}},
        {"cgi_joy_ctrl_presets", "f=other&action=recall", "FAIL", 0, {}},
        {"cgi_del_devices", "id=3,%20%207,x,12", ok, CGI_MSG_DEL_DEVICES, {3, 7, 0, 12}},
        {"cgi_del_users", "id=5", ok, CGI_MSG_DEL_USERS, {5}},
        {"cgi_del_devices", "id=", fail, 0, {}},
        {"cgi_del_devices", "", fail, 0, {}},
        {"cgi_set_web_page", "key=devices", ok, CGI_MSG_SET_WEB_PAGE, {WEB_PAGE_DEVICES}},
        {"cgi_set_web_page", "key=control", ok, CGI_MSG_SET_WEB_PAGE, {WEB_PAGE_CONTROL}},
        {"cgi_set_web_page", "key=matrix%20mode", ok, CGI_MSG_SET_WEB_PAGE, {WEB_PAGE_MATRIX_MODE}},
        {"cgi_set_web_page", "key=keyboard+setting", ok, CGI_MSG_SET_WEB_PAGE, {WEB_PAGE_KEYBOARD_SETTING}},
        {"cgi_set_web_page", "key=custom", ok, CGI_MSG_SET_WEB_PAGE, {WEB_PAGE_CUSTOM}},
        {"cgi_set_web_page", "key=search", ok, CGI_MSG_SET_WEB_PAGE, {WEB_PAGE_SEARCH}},
        {"cgi_set_web_page", "key=Search", fail, 0, {}},
        {"cgi_set_web_page", "key=", fail, 0, {}},
        {"cgi_start_search", "type=ndi", ok, CGI_MSG_START_NDI_SEARCH, {}},
        {"cgi_start_search", "type=upgrade", ok, CGI_MSG_START_SEARCH, {}},
        {"cgi_get_search_results", "type=ndi", fail, 0, {}},
        {"cgi_set_total_button", "totalButton=4", ok, CGI_MSG_SET_TOTAL_BUTTON, {4}},
        {"cgi_set_total_button", "totalButton=32", ok, CGI_MSG_SET_TOTAL_BUTTON, {32}},
        {"cgi_set_total_button", "totalButton=3", fail, 0, {}},
        {"cgi_set_total_button", "totalButton=33", fail, 0, {}},
        {"cgi_get_custom", "item=0", fail, 0, {}},
        {"cgi_get_custom_http", "item=-2", fail, 0, {}},
    };
    for (const Row &row : rows) {
        StandIn standIn;
        standIn.requestMode = REQ_OK;
        ASSERT_TRUE(standIn.start());
        std::string label = std::string(row.program) + "?" + row.query;
        expectBody(curl(row.program, row.query), row.body, label);
        std::vector<Received> got = requests(standIn);
        // A refusal must show in the request list as well as in the body. The row ends here, since
        // got[0] does not exist.
        if (row.type == 0) {
            EXPECT_TRUE(got.empty()) << label;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << label;
        EXPECT_EQ(got[0].type, row.type) << label;
        // The size is compared exactly, so a surplus value behind the expected ones fails too. The
        // check is an ASSERT because the loop below indexes by the expected length.
        ASSERT_EQ(got[0].payload.size(), row.payload.size() * 4) << label;
        for (size_t i = 0; i < row.payload.size(); i++) {
            EXPECT_EQ(payloadAs<int32_t>(got[0], i), row.payload[i]) << label << " value " << i;
        }
    }
    // At most 256 ids go out.
    std::string many = "id=1";
    // Builds the ids 1 to 300. The program sends the first 256 places only, 1024 bytes in one
    // request, and still answers 0.
    for (int i = 2; i <= 300; i++) {
        many += "," + std::to_string(i);
    }
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    expectBody(curl("cgi_del_devices", many), result(0), "300 ids");
    ASSERT_EQ(requests(standIn).size(), 1u);
    EXPECT_EQ(requests(standIn)[0].payload.size(), 256u * 4);
}

// Each row scripts the reply to one request type. requestMode is REQ_FAIL, so a program that asks
// for a different type gets a refusal instead of an empty success and its row fails.
TEST_F(Programs, AnswersTheControllerScripts)
{
    CgiPresetInfo inquiry = {1, 5, 9, 0};
    SearchResultInfo found;
    // Cleared first, because bytesOf() sends the whole record, including the bytes behind each
    // text.
    memset(&found, 0, sizeof(found));
    strcpy(found.ip, "192.168.5.90");
    strcpy(found.version, "V1.2");
    strcpy(found.model, "K7");
    CgiVersionInfo versions;
    memset(&versions, 0, sizeof(versions));
    // The quote and the backslash test the escaping: H"1 has to be printed as H\"1 and S\2 as
    // S\\2, or the page could not parse the reply. The serial number stays zero and is printed as
    // an empty text.
    strcpy(versions.hardware, "H\"1");
    strcpy(versions.software, "S\\2");
    strcpy(versions.web, "W3");
    CgiJoystickValue joy = {"123"};
    // A reply can report success and still carry an error as its text: -11 has to become result -1
    // and must not be printed as a position.
    CgiJoystickValue joyError = {"-11"};
    int32_t channel = 12;
    // A list the controller answers without payload is an empty list.
    const std::string kEmptyList = "{\n\t\"result\":\t\"0\",\n\t\"data\":\t[]\n}";
    struct Row {
        const char *program;
        std::string query;
        int32_t type;
        Scripted answer;
        std::string body;
    };
    // Bodies are compared byte for byte, tabs and blanks included. Two rows report a failure and
    // still carry a payload, an inquiry and a selected camera, and that payload must not be
    // printed. A search in progress has the result 3, a failed one -1.
    const std::vector<Row> rows = {
        {"cgi_joy_ctrl_presets", "f=inquiry&action=status", CGI_MSG_JOY_CTRL_INQUIRY, {1, 0, bytesOf(inquiry)},
         "{\n\t\"group\":\t1,\n\t\"camid\":\t5,\n\t\"preset\":\t9\n}"},
        {"cgi_joy_ctrl_presets", "f=inquiry&action=status", CGI_MSG_JOY_CTRL_INQUIRY, {0, 0, bytesOf(inquiry)}, "FAIL"},
        {"cgi_get_search_status", "", CGI_MSG_GET_SEARCH_STATUS, {1, 0, {}}, result(0)},
        {"cgi_get_search_status", "", CGI_MSG_GET_SEARCH_STATUS, {0, CGI_ERR_SEARCH_IN_PROGRESS, {}}, result(3)},
        {"cgi_get_search_status", "", CGI_MSG_GET_SEARCH_STATUS, {0, CGI_ERR_SEARCH_FAILED, {}}, result(-1)},
        {"cgi_get_search_results", "", CGI_MSG_GET_SEARCH_RESULTS, {1, 0, bytesOf(found)},
         "{\n\t\"result\":\t\"0\",\n\t\"data\":\t[{\n\t\t\t\"ip\":\t\"192.168.5.90\",\n\t\t\t\"version\":\t\"V1.2\",\n"
         "\t\t\t\"model\":\t\"K7\"\n\t\t}]\n}"},
        {"cgi_get_onvif_search_results", "", CGI_MSG_GET_SEARCH_RESULTS, {1, 0, bytesOf(found)},
         "{\n\t\"result\":\t\"0\",\n\t\"data\":\t[{\n\t\t\t\"isAdd\":\t0,\n\t\t\t\"ip\":\t\"192.168.5.90\",\n"
         "\t\t\t\"ctrlPort\":\t0,\n\t\t\t\"model\":\t\"\"\n\t\t}]\n}"},
        {"cgi_get_search_results", "", CGI_MSG_GET_SEARCH_RESULTS, {1, 0, {}}, kEmptyList},
        {"cgi_get_onvif_search_results", "", CGI_MSG_GET_SEARCH_RESULTS, {1, 0, {}}, kEmptyList},
        {"cgi_get_devices", "", CGI_MSG_GET_DEVICES, {1, 0, {}}, kEmptyList},
        {"cgi_get_onvif_devices", "", CGI_MSG_GET_DEVICES, {1, 0, {}}, kEmptyList},
        {"cgi_get_users", "", CGI_MSG_GET_USERS, {1, 0, {}}, kEmptyList},
        {"cgi_get_version", "", CGI_MSG_GET_VERSION, {1, 0, bytesOf(versions)},
         "{\"result\":\"0\",\"hardware\":\"H\\\"1\",\"software\":\"S\\\\2\",\"web\":\"W3\",\"serialnumber\":\"\"}"},
        {"cgi_get_joystick_x", "", CGI_MSG_GET_JOYSTICK_X, {1, 0, bytesOf(joy)},
         "{\n\t\"result\":\t\"0\",\n\t\"joystickX\":\t\"123\"\n}"},
        {"cgi_get_rocker_switch", "", CGI_MSG_GET_ROCKER_SWITCH, {1, 0, bytesOf(joy)},
         "{\n\t\"result\":\t\"0\",\n\t\"rockerswitch\":\t\"123\"\n}"},
        {"cgi_get_joystick_z", "", CGI_MSG_GET_JOYSTICK_Z, {1, 0, bytesOf(joyError)}, result(-1)},
        {"cgi_get_selected_camera", "", CGI_MSG_GET_SELECTED_CAMERA, {1, 0, bytesOf(channel)},
         "{\"result\":\"0\", \"camId\":\"12\"}"},
        {"cgi_get_selected_camera", "", CGI_MSG_GET_SELECTED_CAMERA, {0, 0, bytesOf(channel)}, result(-1)},
    };
    for (const Row &row : rows) {
        StandIn standIn;
        standIn.requestMode = REQ_FAIL;
        // Filled in before start(), because the workers look into the map from then on.
        standIn.scripted[row.type] = row.answer;
        ASSERT_TRUE(standIn.start());
        expectBody(curl(row.program, row.query), row.body, std::string(row.program) + "?" + row.query);
    }
}

TEST_F(Programs, AOneRecordAnswerThatEndsBeforeItsAnnouncedLengthIsAFailure)
{
    // Each reader keeps one record; the controller announces a byte more than the record and closes.
    struct Row {
        const char *program;
        std::string query;
        int32_t type;
        size_t record;
        std::string body;
    };
    const std::vector<Row> rows = {
        {"cgi_get_system_settings", "", CGI_MSG_GET_SYSTEM_SETTINGS, sizeof(CgiSystemInfo), result(-1)},
        {"cgi_get_disable_func", "", CGI_MSG_GET_DISABLE_FUNC, sizeof(DisableFunc), result(-1)},
        {"cgi_get_invert_tilt_pan", "", CGI_MSG_GET_INVERT_TILT_PAN, sizeof(CgiInvertInfo), result(-1)},
        {"cgi_get_version", "", CGI_MSG_GET_VERSION, sizeof(CgiVersionInfo), result(-1)},
        {"cgi_get_joystick_y", "", CGI_MSG_GET_JOYSTICK_Y, sizeof(CgiJoystickValue), result(-1)},
        {"cgi_get_selected_camera", "", CGI_MSG_GET_SELECTED_CAMERA, sizeof(int32_t), result(-1)},
        {"cgi_get_custom", "item=3", CGI_MSG_GET_CUSTOM_3, sizeof(CgiCustomButtonInfo), result(-1)},
        {"cgi_joy_ctrl_presets", "f=inquiry&action=status", CGI_MSG_JOY_CTRL_INQUIRY, sizeof(CgiPresetInfo), "FAIL"},
    };
    for (const Row &row : rows) {
        for (int32_t unsent : {1, 0}) {
            StandIn standIn;
            standIn.requestMode = REQ_FAIL;
            Scripted answer;
            answer.payload.assign(row.record, row.type == CGI_MSG_GET_CUSTOM_3 ? '\0' : '1');
            answer.unsent = unsent;
            standIn.scripted[row.type] = answer;
            ASSERT_TRUE(standIn.start());
            std::string label = std::string(row.program) + " unsent " + std::to_string(unsent);
            Response r = curl(row.program, row.query);
            if (unsent > 0) {
                expectBody(r, row.body, label);
            } else {
                EXPECT_NE(r.body, row.body) << label << ": the whole record is an answer";
            }
        }
    }
}

// ---- camera lists ----

namespace {

// Makes a camera as the controller would hold it. The id is the channel plus 100, so channel 7 has
// id 107 and a program that prints one for the other is caught. The quote in the password tests
// the escaping.
DeviceInfo storedDevice(int channel, int protocol)
{
    DeviceInfo d = DeviceInfo();
    // Also clears the padding, which bytesOf() copies along with the fields.
    memset(static_cast<void *>(&d), 0, sizeof(d));
    d.id = channel + 100;
    d.channel = channel;
    d.networkProtocol = protocol;
    d.analogProtocol = PROTOCOL_PELCOD;
    d.ctrlPort = 52381;
    strcpy(d.ip, "10.0.0.7");
    strcpy(d.ctrlUsername, "admin");
    strcpy(d.ctrlPassword, "pw\"1");
    d.panSpeed = 10;
    d.tiltSpeed = 11;
    d.zoomSpeed = 3;
    return d;
}

// Strings the records of the matching requests together in order of arrival, so that a list sent
// in batches reads as one. A payload that is no whole number of records is reported as a failure,
// and the odd bytes at its end are left out.
std::vector<DeviceInfo> sentDevices(StandIn &standIn, int32_t type)
{
    std::vector<DeviceInfo> out;
    for (const Received &r : requests(standIn)) {
        if (r.type != type) {
            continue;
        }
        EXPECT_EQ(r.payload.size() % sizeof(DeviceInfo), 0u);
        for (size_t off = 0; off + sizeof(DeviceInfo) <= r.payload.size(); off += sizeof(DeviceInfo)) {
            DeviceInfo d = DeviceInfo();
            memcpy(static_cast<void *>(&d), r.payload.data() + off, sizeof(d));
            out.push_back(d);
        }
    }
    return out;
}

} // namespace

// Follows a camera list from the page's JSON to the records that the controller receives. Each
// block keeps its StandIn in a scope of its own, because the socket must be gone before the next
// one opens it.
TEST_F(Programs, CameraListsAreSentWhole)
{
    {
        StandIn standIn;
        standIn.requestMode = REQ_OK;
        ASSERT_TRUE(standIn.start());
        // The first record holds usable values, the second ones that the program has to replace.
        // There ctrlPort -3 and customnum -1 become 0, the unknown protocol x becomes VISCA over
        // UDP and the missing domaintype means an IP. The id 99 is not taken over; both records
        // leave with id 0.
        std::string body = "{\"count\":2,\"data\":[{\"editDevType\":\"analogType\",\"channel\":5,\"protocol\":\"SONY VISCA(UDP)\","
                           "\"ip\":\"cam.local\",\"ctrlPort\":52381,\"rtspPort\":554,\"ctrlUser\":\"u\",\"ctrlPwd\":\"p\","
                           "\"rtspUser\":\"ru\",\"rtspPwd\":\"rp\",\"rtspUrl\":\"/live\",\"analogProtocol\":\"PELCO P\","
                           "\"analogBaudrate\":2400,\"analogAddress\":3,\"domaintype\":\"domain\",\"customnum\":4},"
                           "{\"channel\":0,\"ctrlPort\":-3,\"protocol\":\"x\",\"analogProtocol\":\"PELCO-D\","
                           "\"customnum\":-1,\"id\":99}]}";
        expectBody(curl("cgi_set_devices", "", "admin:admin", json(body)), result(0), "two records");
        std::vector<DeviceInfo> sent = sentDevices(standIn, CGI_MSG_SET_DEVICES);
        // An ASSERT, since both records are indexed below.
        ASSERT_EQ(sent.size(), 2u);
        const DeviceInfo &a = sent[0];
        EXPECT_EQ(a.editDevType, EDIT_DEV_TYPE_ANALOG);
        EXPECT_EQ(a.channel, 5);
        EXPECT_EQ(a.networkProtocol, PROTOCOL_SONY_VISCA_UDP);
        EXPECT_STREQ(a.ip, "cam.local");
        EXPECT_EQ(a.ctrlPort, 52381);
        EXPECT_EQ(a.rtspPort, 554);
        EXPECT_STREQ(a.ctrlUsername, "u");
        EXPECT_STREQ(a.ctrlPassword, "p");
        EXPECT_STREQ(a.rtspUsername, "ru");
        EXPECT_STREQ(a.rtspPassword, "rp");
        EXPECT_STREQ(a.rtspUrl, "/live");
        EXPECT_EQ(a.analogProtocol, PROTOCOL_PELCOP);
        EXPECT_EQ(a.baudrate, 2400);
        EXPECT_EQ(a.address, 3);
        EXPECT_EQ(a.domainType, DOMAIN_TYPE_DOMAIN_NAME);
        EXPECT_EQ(a.customNum, 4);
        EXPECT_EQ(a.id, 0);
        EXPECT_EQ(a.panSpeed, 0); // the controller keeps the stored speeds or gives the defaults
        const DeviceInfo &b = sent[1];
        EXPECT_EQ(b.channel, 0);
        EXPECT_EQ(b.ctrlPort, 0);
        EXPECT_EQ(b.networkProtocol, PROTOCOL_VISCA_UDP);
        EXPECT_EQ(b.analogProtocol, PROTOCOL_VISCA); // only "PELCO D" is Pelco-D
        EXPECT_EQ(b.customNum, 0);
        EXPECT_EQ(b.domainType, DOMAIN_TYPE_IP);
        EXPECT_EQ(b.id, 0);
    }
    // Refusals send nothing.
    const std::vector<std::string> refused = {
        "{\"data\":[{\"channel\":1,\"domaintype\":\"Domain Name\"}]}",
        "{\"data\":[{\"channel\":1},{\"channel\":2,\"domaintype\":\"IP\"}]}",
        "{\"data\":[]}",
        "{\"data\":{\"channel\":1}}",
        "{\"count\":1}",
        "not json",
    };
    // A list is taken whole or not at all. In the second body the first record is fine, yet the
    // domaintype of the other one refuses both. The spellings IP and Domain Name are not accepted,
    // and data has to be an array with at least one element.
    for (const std::string &body : refused) {
        StandIn standIn;
        standIn.requestMode = REQ_OK;
        ASSERT_TRUE(standIn.start());
        expectBody(curl("cgi_set_devices", "", "admin:admin", json(body)), result(-1), body);
        EXPECT_TRUE(sentDevices(standIn, CGI_MSG_SET_DEVICES).empty()) << body;
    }
    // A list longer than one request goes out in batches, never cut.
    {
        StandIn standIn;
        standIn.requestMode = REQ_OK;
        ASSERT_TRUE(standIn.start());
        std::string body = "{\"data\":[";
        // The channels run from 1 to 200, so each record can be told by its number.
        for (int i = 1; i <= 200; i++) {
            body += std::string(i > 1 ? "," : "") + "{\"channel\":" + std::to_string(i) + "}";
        }
        body += "]}";
        expectBody(curl("cgi_set_devices", "", "admin:admin", json(body)), result(0), "200 records");
        std::vector<int32_t> types = requestTypes(standIn);
        EXPECT_EQ(types, (std::vector<int32_t>{CGI_MSG_SET_DEVICES, CGI_MSG_SET_DEVICES}));
        std::vector<Received> got = requests(standIn);
        ASSERT_EQ(got.size(), 2u);
        // The 200 records leave as 108 and 92. Put together again they must number 200 and end
        // with channel 200, which shows that nothing was lost where the list was split.
        EXPECT_EQ(got[0].payload.size(), 108u * sizeof(DeviceInfo));
        EXPECT_EQ(got[1].payload.size(), 92u * sizeof(DeviceInfo));
        std::vector<DeviceInfo> sent = sentDevices(standIn, CGI_MSG_SET_DEVICES);
        ASSERT_EQ(sent.size(), 200u);
        EXPECT_EQ(sent[199].channel, 200);
    }
    // The ONVIF form: the protocol is always ONVIF, "domain" is a domain name, -238 is its own result.
    {
        StandIn standIn;
        standIn.requestMode = REQ_OK;
        ASSERT_TRUE(standIn.start());
        // The protocol in this body is VISCA(TCP), and ONVIF goes out all the same. Fields that
        // the form does not have arrive with fixed values: RTSP port 554, 9600 baud, address 1 and
        // VISCA as the analog protocol.
        std::string body = "{\"data\":[{\"camId\":3,\"ip\":\"cam\",\"ctrlPort\":80,\"type\":\"domain\",\"ctrlUser\":\"a\","
                           "\"ctrlPwd\":\"b\",\"protocol\":\"VISCA(TCP)\"}]}";
        expectBody(curl("cgi_set_onvif_devices", "", "admin:admin", json(body)), result(0), "onvif");
        std::vector<DeviceInfo> sent = sentDevices(standIn, CGI_MSG_SET_DEVICES);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].networkProtocol, PROTOCOL_ONVIF);
        EXPECT_EQ(sent[0].channel, 3);
        EXPECT_EQ(sent[0].domainType, DOMAIN_TYPE_DOMAIN_NAME);
        EXPECT_EQ(sent[0].ctrlPort, 80);
        EXPECT_STREQ(sent[0].ctrlPassword, "b");
        EXPECT_EQ(sent[0].rtspPort, 554);
        EXPECT_EQ(sent[0].baudrate, 9600);
        EXPECT_EQ(sent[0].address, 1);
        EXPECT_EQ(sent[0].analogProtocol, PROTOCOL_VISCA);
    }
    // A device that the controller refuses has the result -4, a general error -1, so the page can
    // tell the two apart.
    for (int32_t code : {CGI_ERR_DEVICE_REFUSED, CGI_ERR_GENERAL}) {
        StandIn standIn;
        standIn.requestMode = REQ_OK;
        standIn.scripted[CGI_MSG_ADD_ONVIF_DEVICES] = {0, code, {}};
        ASSERT_TRUE(standIn.start());
        expectBody(curl("cgi_add_onvif_devices", "", "admin:admin", json("{\"data\":[{\"camId\":3}]}")),
                   result(code == CGI_ERR_DEVICE_REFUSED ? -4 : -1), std::to_string(code));
    }
}

TEST_F(Programs, CameraListsPrintAsTheControllerHoldsThem)
{
    DeviceInfo d = storedDevice(7, PROTOCOL_VISCA_TCP);
    std::vector<unsigned char> two = bytesOf(d);
    DeviceInfo e = storedDevice(8, PROTOCOL_ONVIF);
    e.domainType = DOMAIN_TYPE_DOMAIN_NAME;
    e.editDevType = EDIT_DEV_TYPE_ANALOG;
    std::vector<unsigned char> second = bytesOf(e);
    // The payload is now channel 7 followed directly by channel 8, with no count or separator; the
    // reader has to divide it by the record size.
    two.insert(two.end(), second.begin(), second.end());
    {
        StandIn standIn;
        standIn.scripted[CGI_MSG_GET_DEVICES] = {1, 0, two};
        ASSERT_TRUE(standIn.start());
        Response r = curl("cgi_get_devices");
        EXPECT_TRUE(r.wellFormed);
        const std::string first = "{\n\t\t\t\"channel\":\t7,\n\t\t\t\"ip\":\t\"10.0.0.7\",\n\t\t\t\"protocol\":\t\"VISCA(TCP)\",\n"
                                  "\t\t\t\"ctrlPort\":\t52381,\n\t\t\t\"rtspPort\":\t0,\n\t\t\t\"customnum\":\t0,\n"
                                  "\t\t\t\"ctrlUser\":\t\"admin\",\n\t\t\t\"ctrlPwd\":\t\"pw\\\"1\",\n\t\t\t\"rtspUser\":\t\"\",\n"
                                  "\t\t\t\"rtspPwd\":\t\"\",\n\t\t\t\"rtspUrl\":\t\"\",\n\t\t\t\"analogProtocol\":\t\"PELCO-D\",\n"
                                  "\t\t\t\"domaintype\":\t\"ip\",\n\t\t\t\"analogBaudrate\":\t0,\n\t\t\t\"analogAddress\":\t0,\n"
                                  "\t\t\t\"id\":\t107,\n\t\t\t\"editDevType\":\t\"netType\"\n\t\t}";
        // rfind() from position 0 is a starts-with test. It checks the first record in full and,
        // through the closing ", {", that another one follows. Of the second record only the two
        // texts that differ in kind are looked for.
        EXPECT_EQ(r.body.rfind("{\n\t\"result\":\t\"0\",\n\t\"data\":\t[" + first + ", {", 0), 0u) << r.body;
        EXPECT_NE(r.body.find("\"domaintype\":\t\"domain name\""), std::string::npos);
        EXPECT_NE(r.body.find("\"editDevType\":\t\"analogType\""), std::string::npos);
    }
    {
        StandIn standIn;
        standIn.scripted[CGI_MSG_GET_DEVICES] = {1, 0, two};
        ASSERT_TRUE(standIn.start());
        Response r = curl("cgi_get_onvif_devices");
        // A camera with a protocol other than ONVIF is listed as well, but with a single blank in
        // place of its protocol.
        EXPECT_EQ(r.body, "{\n\t\"result\":\t\"0\",\n\t\"data\":\t[{\n\t\t\t\"id\":\t107,\n\t\t\t\"camId\":\t7,\n"
                          "\t\t\t\"type\":\t\"ip\",\n\t\t\t\"ip\":\t\"10.0.0.7\",\n\t\t\t\"protocol\":\t\" \",\n"
                          "\t\t\t\"ctrlPort\":\t52381,\n\t\t\t\"ctrlUser\":\t\"admin\",\n\t\t\t\"ctrlPwd\":\t\"pw\\\"1\"\n\t\t}, {\n"
                          "\t\t\t\"id\":\t108,\n\t\t\t\"camId\":\t8,\n\t\t\t\"type\":\t\"domain\",\n\t\t\t\"ip\":\t\"10.0.0.7\",\n"
                          "\t\t\t\"protocol\":\t\"ONVIF\",\n\t\t\t\"ctrlPort\":\t52381,\n\t\t\t\"ctrlUser\":\t\"admin\",\n"
                          "\t\t\t\"ctrlPwd\":\t\"pw\\\"1\"\n\t\t}]\n}");
    }
    {
        StandIn standIn;
        standIn.scripted[CGI_MSG_GET_DEVICES_BY_CHANNEL] = {1, 0, bytesOf(d)};
        ASSERT_TRUE(standIn.start());
        Response r = curl("cgi_get_devices_by_key", "item=camID");
        EXPECT_NE(r.body.find("\"camID\":\t7"), std::string::npos) << r.body;
        expectBody(curl("cgi_get_devices_by_key", "item=mac"), result(-1), "unknown key");
    }
    // A record with a serial protocol code as its network protocol spoils the whole list.
    DeviceInfo bad = storedDevice(9, PROTOCOL_VISCA);
    {
        StandIn standIn;
        standIn.scripted[CGI_MSG_GET_DEVICES] = {1, 0, bytesOf(bad)};
        ASSERT_TRUE(standIn.start());
        expectBody(curl("cgi_get_devices"), result(-1), "bad list");
    }
}

// ---- settings and users ----

namespace {

std::string settingsWith(const std::string &member, const char *value, const std::string &base = kSettingsBody)
{
    cJSON *doc = cJSON_Parse(base.c_str());
    if (value == nullptr) {
        cJSON_DeleteItemFromObjectCaseSensitive(doc, member.c_str());
    } else {
        cJSON *item = cJSON_CreateString(value);
        if (!cJSON_ReplaceItemInObjectCaseSensitive(doc, member.c_str(), item)) {
            cJSON_AddItemToObject(doc, member.c_str(), item);
        }
    }
    char *text = cJSON_PrintUnformatted(doc);
    std::string out = text;
    cJSON_free(text);
    cJSON_Delete(doc);
    return out;
}

} // namespace

TEST_F(Programs, SettingsAreCheckedBeforeTheyAreSent)
{
    struct Row {
        std::string body;
        bool sent;
        const char *label;
    };
    const std::vector<Row> rows = {
        {kSettingsBody, true, "static"},
        {settingsWith("mac", "00:11:22:33:44"), false, "short MAC"},
        {settingsWith("mac", "01:11:22:33:44:55"), false, "multicast MAC"},
        {settingsWith("mac", "00:00:00:00:00:00"), false, "zero MAC"},
        {settingsWith("ip", "192.168.1.300"), false, "static with a bad address"},
        {settingsWith("mask", "mask"), false, "static with a bad mask"},
        {settingsWith("gateway", ""), false, "static without gateway"},
        {settingsWith("oemMac", nullptr), false, "no oemMac"},
        {settingsWith("dns1", "x"), true, "name servers are not the page's"},
    };
    for (const Row &row : rows) {
        StandIn standIn;
        standIn.requestMode = REQ_OK;
        ASSERT_TRUE(standIn.start());
        expectBody(curl("cgi_set_system_settings", "", "admin:admin", json(row.body)), result(row.sent ? 0 : -1),
                   row.label);
        EXPECT_EQ(requests(standIn).size(), row.sent ? 1u : 0u) << row.label;
    }
    // A DHCP save goes through whatever the address fields hold; the texts are substring tests.
    std::string dhcp = settingsWith("networkType", "DHCP");
    cJSON *doc = cJSON_Parse(dhcp.c_str());
    cJSON_ReplaceItemInObjectCaseSensitive(doc, "ip", cJSON_CreateString("none"));
    cJSON_ReplaceItemInObjectCaseSensitive(doc, "sound", cJSON_CreateString("off"));
    cJSON_ReplaceItemInObjectCaseSensitive(doc, "language", cJSON_CreateString("CN"));
    cJSON_ReplaceItemInObjectCaseSensitive(doc, "oemMac", cJSON_CreateString("ON"));
    char *text = cJSON_PrintUnformatted(doc);
    dhcp = text;
    cJSON_free(text);
    cJSON_Delete(doc);
    StandIn standIn;
    standIn.requestMode = REQ_OK;
    ASSERT_TRUE(standIn.start());
    expectBody(curl("cgi_set_system_settings", "", "admin:admin", json(dhcp)), result(0), "dhcp");
    ASSERT_EQ(requests(standIn).size(), 1u);
    CgiSystemInfo info = payloadAs<CgiSystemInfo>(requests(standIn)[0]);
    EXPECT_EQ(info.networkInfo.networkType, 0);
    EXPECT_STREQ(info.networkInfo.ip, "none");
    EXPECT_STREQ(info.networkInfo.mac, "00:11:22:33:44:55");
    EXPECT_STREQ(info.networkInfo.dns1, "");
    EXPECT_EQ(info.settingInfo.sound, 1); // "off" holds no "ON"
    EXPECT_EQ(info.settingInfo.language, 0);
    EXPECT_EQ(info.settingInfo.panSpeedGrade, 5);
    EXPECT_EQ(info.settingInfo.presetSpeedGrade, 9);
    EXPECT_EQ(info.oemMac, 1);

    // The word tests look at the whole text, not at its first 63 characters.
    const std::string pad(70, 'x');
    std::string longTexts = settingsWith("networkType", (pad + "DHCP").c_str());
    for (const char *member : {"sound", "oemMac"}) {
        longTexts = settingsWith(member, (pad + "ON").c_str(), longTexts);
    }
    longTexts = settingsWith("language", (pad + "CN").c_str(), longTexts);
    StandIn whole;
    whole.requestMode = REQ_OK;
    ASSERT_TRUE(whole.start());
    expectBody(curl("cgi_set_system_settings", "", "admin:admin", json(longTexts)), result(0), "long texts");
    ASSERT_EQ(requests(whole).size(), 1u);
    info = payloadAs<CgiSystemInfo>(requests(whole)[0]);
    EXPECT_EQ(info.networkInfo.networkType, 0);
    EXPECT_EQ(info.settingInfo.sound, 0);
    EXPECT_EQ(info.settingInfo.language, 0);
    EXPECT_EQ(info.oemMac, 1);

    // The invert save tells a controller that does not answer from one that refused.
    StandIn silent;
    silent.requestMode = REQ_STALL;
    ASSERT_TRUE(silent.start());
    expectBody(curl("cgi_set_invert_tilt_pan", "", "admin:admin", json("{\"invertTilt\":1,\"invertPan\":0}")),
               result(-3), "invert, no answer");

    // The MAC alone, and the other small records.
    struct Small {
        const char *program;
        std::string query;
        std::string body;
        int code;
        size_t payloadLen;
    };
    const std::vector<Small> small = {
        {"cgi_set_mac", "", "{\"mac\":\"0a:1B:22:33:44:55\"}", 0, 32},
        {"cgi_set_mac", "", "{\"mac\":\"0a:1B:22:33:44:55\\n\"}", -1, 0},
        {"cgi_set_mac", "", "{\"mac\":5}", -1, 0},
        {"cgi_set_serialnumber", "", "{\"serialnumber\":\"SN-42\"}", 0, 64},
        {"cgi_set_invert_tilt_pan", "", "{\"invertTilt\":1,\"invertPan\":0}", 0, 8},
        {"cgi_set_invert_tilt_pan", "", "{\"invertTilt\":-1,\"invertPan\":0}", -1, 0},
        {"cgi_set_invert_tilt_pan", "", "{\"invertTilt\":\"1\",\"invertPan\":0}", -1, 0},
        {"cgi_add_user", "", "{\"username\":\"eve\",\"password\":\"pw\",\"permission\":\"guest\"}", 0, 100},
        {"cgi_add_user", "", "{\"username\":\"eve\",\"permission\":\"guest\"}", -1, 0},
        {"cgi_set_disable_func", "disableTilt=1&disablePan=0&disableJoystickZoom=1&disableKnobZoom=0&disableFocus=1", "", 0,
         20},
        {"cgi_set_disable_func", "disableTilt=1&disablePan=0&disableJoystickZoom=1&disableKnobZoom=0&disableFocus=", "", -1,
         0},
    };
    for (const Small &s : small) {
        StandIn one;
        one.requestMode = REQ_OK;
        ASSERT_TRUE(one.start());
        std::vector<std::string> extra = s.body.empty() ? std::vector<std::string>() : json(s.body);
        std::string label = std::string(s.program) + " " + s.query + s.body;
        expectBody(curl(s.program, s.query, "admin:admin", extra), result(s.code), label);
        std::vector<Received> got = requests(one);
        ASSERT_EQ(got.size(), s.payloadLen > 0 ? 1u : 0u) << label;
        if (s.payloadLen > 0) {
            EXPECT_EQ(got[0].payload.size(), s.payloadLen) << label;
        }
    }
}

TEST_F(Programs, UsersAndSwitchesTravelFieldByField)
{
    StandIn standIn;
    standIn.requestMode = REQ_OK;
    UserRecord users[2];
    memset(users, 0, sizeof(users));
    users[0].id = 1;
    strcpy(users[0].username, "admin");
    strcpy(users[0].permission, "admin");
    users[1].id = 2;
    strcpy(users[1].username, "viewer");
    strcpy(users[1].permission, "guest");
    std::vector<unsigned char> list(sizeof(users));
    memcpy(list.data(), users, sizeof(users));
    standIn.scripted[CGI_MSG_GET_USERS] = {1, 0, list};
    // Neighbouring switches have different values, so two that were swapped would change the
    // printed text. The two invert flags below differ for the same reason.
    DisableFunc f = {1, 0, 1, 0, 1};
    standIn.scripted[CGI_MSG_GET_DISABLE_FUNC] = {1, 0, bytesOf(f)};
    CgiInvertInfo inv = {0, 1};
    standIn.scripted[CGI_MSG_GET_INVERT_TILT_PAN] = {1, 0, bytesOf(inv)};
    ASSERT_TRUE(standIn.start());
    expectBody(curl("cgi_get_users"),
               "{\n\t\"result\":\t\"0\",\n\t\"data\":\t[{\n\t\t\t\"id\":\t1,\n\t\t\t\"username\":\t\"admin\",\n"
               "\t\t\t\"password\":\t\"\",\n\t\t\t\"permission\":\t\"admin\"\n\t\t}, {\n\t\t\t\"id\":\t2,\n"
               "\t\t\t\"username\":\t\"viewer\",\n\t\t\t\"password\":\t\"\",\n\t\t\t\"permission\":\t\"guest\"\n\t\t}]\n}",
               "users");
    expectBody(curl("cgi_get_disable_func"),
               "{\n\t\"result\":\t\"0\",\n\t\"disableTilt\":\t1,\n\t\"disablePan\":\t0,\n\t\"disableJoystickZoom\":\t1,\n"
               "\t\"disableKnobZoom\":\t0,\n\t\"disableFocus\":\t1\n}",
               "switches");
    expectBody(curl("cgi_get_invert_tilt_pan"),
               "{\n\t\"result\":\t\"0\",\n\t\"data\":\t{\n\t\t\"invertTilt\":\t0,\n\t\t\"invertPan\":\t1\n\t}\n}", "invert");
    // A modify without "id" sends id 0, without "password" an empty one (the stored one is kept).
    expectBody(curl("cgi_modify_users", "", "admin:admin",
                    json("{\"data\":[{\"username\":\"a\",\"password\":\"b\",\"permission\":\"guest\"},"
                         "{\"id\":2,\"username\":\"viewer\",\"permission\":\"admin\"}]}")),
               result(0), "modify");
    std::vector<Received> got = requests(standIn);
    // back() on an empty list would be undefined, so the test stops here if nothing came.
    ASSERT_FALSE(got.empty());
    // The requests of the three reads before it are in the same list, so the modify request is the
    // last one.
    ASSERT_EQ(got.back().type, CGI_MSG_MODIFY_USERS);
    // Two user records of 100 bytes each.
    ASSERT_EQ(got.back().payload.size(), 200u);
    UserRecord a = payloadAs<UserRecord>(got.back(), 0);
    UserRecord b = payloadAs<UserRecord>(got.back(), 1);
    EXPECT_EQ(a.id, 0);
    EXPECT_STREQ(a.password, "b");
    EXPECT_EQ(b.id, 2);
    EXPECT_STREQ(b.password, "");
    EXPECT_STREQ(b.permission, "admin");
}

// ---- custom buttons ----

namespace {

// Expects exactly one request besides the login. If none came, it records a failure and returns an
// empty record, so the caller's checks run on defined data.
CgiCustomButtonInfo sentButton(StandIn &standIn)
{
    std::vector<Received> got = requests(standIn);
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? CgiCustomButtonInfo() : payloadAs<CgiCustomButtonInfo>(got[0]);
}

// Lacks only commandSize and arr1, which the rows append. The empty ip and the port 0 make the
// program fill in its defaults, and GeneralButtonsFromTheForm checks those.
const std::string kHexForm = "item=2&totalButton=8&totalCommand=1&netType=tcp&ip=&port=0&commandTypeStr=hex";

} // namespace

// commandSize has to match the number of tokens in arr1, from 1 to 16. Size 3 with 01,a0,ff gives
// the bytes 1, 160 and 255, whereas size 3 with 01,a0 is refused and not padded.
TEST_F(Programs, HexCommandsAreExactlyTheirBytes)
{
    struct Row {
        std::string size;
        std::string text;
        std::vector<unsigned char> bytes; // empty: refused
    };
    // A token may have a single digit and either case, so 1,A,f stands for 1, 10 and 15.
    const std::vector<Row> rows = {
        {"3", "01,a0,ff", {0x01, 0xa0, 0xff}},
        {"3", "1,A,f", {0x01, 0x0a, 0x0f}},
        {"2", "81%2C%2001", {0x81, 0x01}}, // a blank after the comma
        {"1", "00", {0x00}},
        {"16", "0,1,2,3,4,5,6,7,8,9,a,b,c,d,e,f", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"3", "01,100,ff", {}},  // above FF
        {"3", "01,a0", {}},      // fewer tokens than bytes
        {"2", "01,a0,ff", {}},   // more tokens than bytes
        {"3", "01,,ff", {}},     // an empty token
        {"3", "01,a0,fg", {}},   // not hexadecimal
        {"3", "01,a0,ff,", {}},  // a comma at the end
        {"17", "0,1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10", {}},
        {"0", "", {}},
    };
    for (const Row &row : rows) {
        StandIn standIn;
        standIn.requestMode = REQ_OK;
        ASSERT_TRUE(standIn.start());
        std::string label = row.size + ":" + row.text;
        expectBody(curl("cgi_set_custom", kHexForm + "&commandSize=" + row.size + "&arr1=" + row.text),
                   result(row.bytes.empty() ? -1 : 0), label);
        if (row.bytes.empty()) {
            EXPECT_TRUE(requests(standIn).empty()) << label;
            // sentButton() expects a request, so a refused row must not get there.
            continue;
        }
        CgiCustomButtonInfo info = sentButton(standIn);
        const CustomCommand &c = info.button.commandContent[0];
        EXPECT_EQ(c.byte, static_cast<int>(row.bytes.size())) << label;
        // Compared as memory over the stated length, because a command may hold zero bytes: the
        // single byte 00 would look like an empty text to a string comparison.
        EXPECT_EQ(memcmp(c.command, row.bytes.data(), row.bytes.size()), 0) << label;
        // Nothing of the typed text is left behind the bytes.
        for (size_t i = row.bytes.size(); i < sizeof(c.command); i++) {
            // The typed 01,a0,ff is eight characters long but only three bytes count, so remains
            // of the text would lie from byte 3 on.
            ASSERT_EQ(c.command[i], 0) << label << " byte " << i;
        }
    }
}

// Covers the values a form leaves out, a form with its lists filled, and forms that are refused.
TEST_F(Programs, GeneralButtonsFromTheForm)
{
    {
        StandIn standIn;
        standIn.requestMode = REQ_OK;
        ASSERT_TRUE(standIn.start());
        expectBody(curl("cgi_set_custom", kHexForm + "&commandSize=3&arr1=01,a0,ff"), result(0), "tcp defaults");
        CgiCustomButtonInfo info = sentButton(standIn);
        EXPECT_EQ(requestTypes(standIn), std::vector<int32_t>{CGI_MSG_SET_CUSTOM_2});
        EXPECT_EQ(info.item, 2);
        EXPECT_STREQ(info.button.ip, "192.168.5.170");
        EXPECT_EQ(info.button.port, 80);
        EXPECT_STREQ(info.button.type, "tcp");
        EXPECT_STREQ(info.button.enableToggle, "disable");
        // Walks the whole array and not only the one command of totalCommand: the unused slots
        // carry the defaults as well.
        for (const CustomCommand &c : info.button.commandContent) {
            EXPECT_STREQ(c.toggleValue, "on");
            EXPECT_STREQ(c.ip, "192.168.5.170");
            EXPECT_EQ(c.port, 80);
        }
    }
    {
        StandIn standIn;
        standIn.requestMode = REQ_OK;
        ASSERT_TRUE(standIn.start());
        // The lists are matched by position, so the second command is hex with size 2, toggle off,
        // delay 2 and port 7001. The addresses are joined by an ampersand, written as %26 because
        // a bare one would end the field; the other lists use commas.
        std::string form = "item=7&totalButton=8&totalCommand=2&netType=udp&ip=10.1.1.1&port=5000&enToggle=enable"
                           "&togglearr=on,off&delay=1,2,3&commandTypeStr=string,hex&commandSize=5,2&iparr=10.0.0.1%2610.0.0.2"
                           "&portarr=7000,7001&arr1=hello&arr2=ab,cd";
        expectBody(curl("cgi_set_custom", form), result(0), "udp");
        // Item 7 goes out with the general request type, whereas item 2 above had one of its own.
        EXPECT_EQ(requestTypes(standIn), std::vector<int32_t>{CGI_MSG_SET_CUSTOM});
        CgiCustomButtonInfo info = sentButton(standIn);
        const CustomCommand *c = info.button.commandContent;
        EXPECT_EQ(info.item, 7);
        EXPECT_STREQ(info.button.enableToggle, "enable");
        EXPECT_STREQ(c[0].command, "hello");
        EXPECT_EQ(c[0].byte, 5);
        EXPECT_EQ(c[1].byte, 2);
        // Without the cast, a signed char would turn 0xab into -85 and the comparison would fail.
        EXPECT_EQ(static_cast<unsigned char>(c[1].command[0]), 0xab);
        EXPECT_STREQ(c[0].toggleValue, "on");
        EXPECT_STREQ(c[1].toggleValue, "off");
        EXPECT_EQ(c[0].delay, 1);
        EXPECT_EQ(c[1].delay, 2);
        EXPECT_EQ(c[2].delay, 0); // beyond totalCommand
        EXPECT_STREQ(c[1].ip, "10.0.0.2");
        EXPECT_EQ(c[1].port, 7001);
    }
    const std::vector<std::string> refused = {
        "item=9&totalButton=8&totalCommand=0&netType=http",   // item above the total
        "item=0&totalButton=8&totalCommand=0&netType=http",   // no button 0
        "item=1&totalButton=33&totalCommand=0&netType=http",  // too many buttons
        "item=1&totalButton=8&totalCommand=11&netType=http",  // too many commands
        "item=1&totalButton=8&totalCommand=0&netType=smtp",   // no such kind
        "item=1&totalButton=8&totalCommand=1&netType=tcp&commandTypeStr=text&arr1=x",
    };
    // Each form is refused as a whole before anything is sent. The last one has valid totals and a
    // valid netType; what fails it is the command kind "text", which is neither string nor hex.
    for (const std::string &form : refused) {
        StandIn standIn;
        standIn.requestMode = REQ_OK;
        ASSERT_TRUE(standIn.start());
        expectBody(curl("cgi_set_custom", form), result(-1), form);
        EXPECT_TRUE(requests(standIn).empty()) << form;
    }
}

// Builds a stored button by hand and reads it through both button pages. It has a password on
// purpose of the check: only then does the empty pwd in the answer prove anything.
TEST_F(Programs, ButtonsReadBackWithoutTheirPassword)
{
    CgiCustomButtonInfo info;
    memset(&info, 0, sizeof(info));
    info.item = 3;
    CustomButton &b = info.button;
    b.totalButton = 8;
    b.totalCommand = 2;
    b.port = 80;
    b.baudrate = 9600;
    strcpy(b.type, "udp");
    strcpy(b.enableToggle, "disable");
    strcpy(b.ip, "10.1.1.1");
    strcpy(b.username, "op\"1");
    strcpy(b.password, "secret");
    CustomCommand &h = b.commandContent[0];
    strcpy(h.commandType, "hex");
    strcpy(h.toggleValue, "on");
    strcpy(h.ip, "10.0.0.1");
    h.port = 7000;
    h.byte = 20; // longer than the page sends, within what the file holds
    for (int i = 0; i < 20; i++) {
        // Byte 1 is 0xa0, which is negative in a signed char and must still be printed as the two
        // digits a0. The other bytes equal their position, so the list ends with 13, hexadecimal
        // for 19.
        h.command[i] = static_cast<char>(i == 1 ? 0xa0 : i);
    }
    CustomCommand &s = b.commandContent[1];
    strcpy(s.commandType, "string");
    strcpy(s.toggleValue, "off");
    strcpy(s.ip, "10.0.0.2");
    s.port = 7001;
    s.delay = 2;
    // The quotes have to be escaped in the answer. They count towards the length as single
    // characters, which makes 8.
    strcpy(s.command, "go \"now\"");
    s.byte = 8;
    {
        StandIn standIn;
        standIn.scripted[CGI_MSG_GET_CUSTOM_3] = {1, 0, bytesOf(info)};
        ASSERT_TRUE(standIn.start());
        Response r = curl("cgi_get_custom", "item=3");
        EXPECT_TRUE(r.wellFormed);
        // The values of the commands are joined in their order, with ampersands between the
        // addresses and commas elsewhere, as cgi_set_custom takes them. The first command has no
        // delay set, hence 0,2.
        EXPECT_EQ(r.body, "{\"result\":\"0\",\"item\":\"3\",\"totalButton\":\"8\",\"netType\":\"udp\",\"ip\":\"10.1.1.1\","
                          "\"port\":\"80\",\"uname\":\"op\\\"1\",\"pwd\":\"\",\"ibaud\":\"9600\",\"enToggle\":\"disable\","
                          "\"commandTypeStr\":\"hex,string\",\"togglearr\":\"on,off\",\"iparr\":\"10.0.0.1&10.0.0.2\","
                          "\"portarr\":\"7000,7001\",\"delay\":\"0,2\",\"arr1\":\"00,a0,02,03,04,05,06,07,08,09,0a,0b,0c,"
                          "0d,0e,0f,10,11,12,13\",\"arr2\":\"go \\\"now\\\"\"}");
        EXPECT_EQ(r.body.find("secret"), std::string::npos);
        // The request carries nothing but the button number, as one int32.
        EXPECT_EQ(requests(standIn)[0].payload.size(), 4u);
        EXPECT_EQ(payloadAs<int32_t>(requests(standIn)[0]), 3);
    }
    // No commands, or fewer buttons than asked: the short form.
    CgiCustomButtonInfo none = info;
    // Button 3 now lies above the total of 2, so the answer stops after netType although the
    // record still holds two commands.
    none.button.totalButton = 2;
    {
        StandIn standIn;
        standIn.scripted[CGI_MSG_GET_CUSTOM_3] = {1, 0, bytesOf(none)};
        ASSERT_TRUE(standIn.start());
        expectBody(curl("cgi_get_custom", "item=3"),
                   "{\"result\":\"0\",\"item\":\"3\",\"totalButton\":\"2\",\"netType\":\"udp\"}", "short form");
    }
    // A hex length beyond what the file holds cannot be shown.
    CgiCustomButtonInfo bad = info;
    bad.button.commandContent[0].byte = 257;
    {
        StandIn standIn;
        standIn.scripted[CGI_MSG_GET_CUSTOM_3] = {1, 0, bytesOf(bad)};
        ASSERT_TRUE(standIn.start());
        expectBody(curl("cgi_get_custom", "item=3"), result(-1), "hex 257");
    }
    // The preset-recall page reads only its own kind of button.
    {
        StandIn standIn;
        // This program asks for item 3 with the general CGI_MSG_GET_CUSTOM, where cgi_get_custom
        // used CGI_MSG_GET_CUSTOM_3, so the script has to stand under that type. The record is of
        // type udp, not supprehttp, and is refused.
        standIn.scripted[CGI_MSG_GET_CUSTOM] = {1, 0, bytesOf(info)};
        ASSERT_TRUE(standIn.start());
        expectBody(curl("cgi_get_custom_http", "item=3"), result(-1), "udp on the http page");
    }
}

// Saves a button of preset recalls, keeps the record that the controller received and hands it to
// the read program, so that writing and reading are checked against each other.
TEST_F(Programs, PresetRecallButtons)
{
    // Element i recalls preset i + 10 on camera i + 1, so nine elements hold the presets 10 to 18.
    // The totalCommand of 5 does not change with the number of elements.
    auto body = [](int item, int elements) {
        std::string data;
        for (int i = 0; i < elements; i++) {
            data += std::string(i > 0 ? "," : "") + "{\"group\":1,\"camid\":" + std::to_string(i + 1) +
                    ",\"preset\":" + std::to_string(i + 10) + ",\"enable\":1}";
        }
        return "{\"item\":" + std::to_string(item) + ",\"totalCommand\":5,\"totalButton\":8,"
               "\"httpCgi\":{\"enable\":0,\"url\":\"http://10.0.0.9/go\"},\"data\":[" + data + "]}";
    };
    CgiCustomButtonInfo saved;
    {
        StandIn standIn;
        standIn.requestMode = REQ_OK;
        ASSERT_TRUE(standIn.start());
        expectBody(curl("cgi_set_custom_http", "", "admin:admin", json(body(3, 9))), result(0), "nine recalls");
        EXPECT_EQ(requestTypes(standIn), std::vector<int32_t>{CGI_MSG_SET_CUSTOM});
        saved = sentButton(standIn);
        EXPECT_EQ(saved.item, 3);
        // Nine recalls and the httpCgi call make 10 commands; the 5 stated in the body is not
        // used.
        EXPECT_EQ(saved.button.totalCommand, 10);
        EXPECT_STREQ(saved.button.type, "supprehttp");
        // A recall is stored as a finished URL that ends with its preset, 10 for the first
        // element.
        EXPECT_STREQ(saved.button.commandContent[0].command,
                     "http://192.168.100.88/cgi-bin/ptzctrl.cgi?ptzcmd&poscall&10");
        EXPECT_EQ(saved.button.commandContent[0].byte, static_cast<int>(strlen(saved.button.commandContent[0].command)));
        // The httpCgi call takes the slot behind the nine recalls and keeps its own enable value,
        // 0 here, while the elements have 1.
        EXPECT_STREQ(saved.button.commandContent[9].command, "http://10.0.0.9/go");
        EXPECT_EQ(saved.button.commandContent[9].enable, 0);
    }
    // Ten recalls leave no slot for the httpCgi call. The others are a button 0, an empty list,
    // and a body without httpCgi whose only element has no members.
    for (const std::string &refused : {body(3, 10), body(0, 1), body(1, 0),
                                        std::string("{\"item\":1,\"totalCommand\":1,\"totalButton\":8,\"data\":[{}]}")}) {
        StandIn standIn;
        standIn.requestMode = REQ_OK;
        ASSERT_TRUE(standIn.start());
        expectBody(curl("cgi_set_custom_http", "", "admin:admin", json(refused)), result(-1), refused);
        EXPECT_TRUE(requests(standIn).empty()) << refused;
    }
    // What was saved reads back in the page's form.
    StandIn standIn;
    standIn.scripted[CGI_MSG_GET_CUSTOM] = {1, 0, bytesOf(saved)};
    ASSERT_TRUE(standIn.start());
    Response r = curl("cgi_get_custom_http", "item=3");
    cJSON *doc = cJSON_Parse(r.body.c_str());
    // Stops the test if the answer is not JSON, before its members are dereferenced.
    ASSERT_NE(doc, nullptr) << r.body;
    // The ten stored commands come back as nine rows, with the httpCgi call apart from them again.
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(doc, "data")), 9);
    EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetObjectItem(doc, "httpCgi"), "url")->valuestring, "http://10.0.0.9/go");
    // Row 8 is the last one: 8 + 10 = 18.
    EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(doc, "data"), 8), "preset")->valueint, 18);
    cJSON_Delete(doc);
}

// ---- the configuration upload ----

namespace {

// Where cgi_upload_config stores the file, whatever name the upload had.
const char *kBackup = "/tmp/upload/configBackup";


// Fills the file with the letters a to w over and over. The period of 23 divides neither 512 nor
// 4096, so a block stored in the wrong place would differ from what is expected there.
std::string makeFile(const std::string &path, size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; i++) {
        data[i] = static_cast<char>('a' + i % 23);
    }
    EXPECT_TRUE(harness::writeFile(path, data));
    return data;
}

} // namespace

// The steps build on each other. The first upload makes the folder and the backup, the refused
// ones must leave that backup alone, and the link and full-disk cases each need the path cleared
// before them, so the order has to stay.
TEST_F(Programs, UploadTable)
{
    StandIn standIn; // the login only
    ASSERT_TRUE(standIn.start());
    // The limit is 1048576 bytes of file content. The multipart framing comes on top, so a request
    // somewhat larger than the limit must still be accepted.
    const std::string exact = makeFile("/tmp/exact.bin", 1048576);
    makeFile("/tmp/over.bin", 1048577);
    makeFile("/tmp/huge.bin", 1300000);
    makeFile("/tmp/small.bin", 3000);

    // Stored whole at exactly the limit, into a folder made on the way.
    ASSERT_NE(access("/tmp/upload", F_OK), 0);
    expectBody(curl("cgi_upload_config", "", "admin:admin", form("filesrc=@/tmp/exact.bin")), result(0), "exact");
    EXPECT_EQ(harness::readFile(kBackup), exact);
    struct stat st;
    ASSERT_EQ(stat(kBackup, &st), 0);
    // The mask picks the owner's bits: the stored file must be readable, writable and executable
    // for its owner.
    EXPECT_EQ(st.st_mode & 0700, 0700u);

    struct Row {
        std::vector<std::string> fields;
        int code;
        const char *label;
    };
    // The result -7 stands for a file that is too large, -5 for a form without a file in the field
    // filesrc.
    const std::vector<Row> rows = {
        {form("filesrc=@/tmp/over.bin"), -7, "one byte above the limit"},
        {form("filesrc=just text"), -5, "a text field"},
        {form("other=@/tmp/small.bin"), -5, "another field"},
    };
    for (const Row &row : rows) {
        expectBody(curl("cgi_upload_config", "", "admin:admin", row.fields), result(row.code), row.label);
        EXPECT_EQ(harness::readFile(kBackup), exact) << row.label << ": the stored backup is untouched";
    }
    // A body far above the limit is refused before it is read.
    Response huge = curl("cgi_upload_config", "", "admin:admin", form("filesrc=@/tmp/huge.bin"));
    // Unlike over.bin, which gets a normal page with -7, this upload ends in an HTTP error, and
    // that answer too must have a correct length.
    EXPECT_EQ(huge.status, 500);
    EXPECT_TRUE(huge.wellFormed);
    EXPECT_EQ(harness::readFile(kBackup), exact);

    // Never through a link.
    ASSERT_EQ(unlink(kBackup), 0);
    ASSERT_TRUE(harness::writeFile("/tmp/precious", "keep"));
    // If the program followed the link, the upload would overwrite /tmp/precious, so the text in
    // that file is what decides.
    ASSERT_EQ(symlink("/tmp/precious", kBackup), 0);
    expectBody(curl("cgi_upload_config", "", "admin:admin", form("filesrc=@/tmp/small.bin")), result(-9), "link");
    EXPECT_EQ(harness::readFile("/tmp/precious"), "keep");
    // Removes the link itself and not the file behind it.
    ASSERT_EQ(unlink(kBackup), 0);

    // A write that fails leaves no partial backup: a folder with room for a part of the file only.
    ASSERT_EQ(mount("small", "/tmp/upload", "tmpfs", 0, "size=64k"), 0) << strerror(errno);
    expectBody(curl("cgi_upload_config", "", "admin:admin", form("filesrc=@/tmp/exact.bin")), result(-9), "full");
    EXPECT_NE(access(kBackup, F_OK), 0);
    // Remains of the failed upload, under whatever name, would still fill the 64 KiB and make this
    // one fail as well.
    expectBody(curl("cgi_upload_config", "", "admin:admin", form("filesrc=@/tmp/small.bin")), result(0), "fits");
    EXPECT_EQ(harness::readFile(kBackup).size(), 3000u);
    // Uncovers the real folder again; the 3000 bytes just stored vanish with the mount.
    ASSERT_EQ(umount("/tmp/upload"), 0);

    // Nothing of the upload went to the controller.
    EXPECT_TRUE(requests(standIn).empty());
}

// ---- the server upgrade through the production service ----

TEST_F(Programs, ServerUpgradeReachesTheProductionService)
{
    StandIn standIn; // the login
    ASSERT_TRUE(standIn.start());
    const std::string log = "/tmp/agent.log";
    setenv("LINESIDE_AGENT_LOG", log.c_str(), 1);
    pid_t agent = harness::startProcess({PATH_LINESIDE_AGENT}, "/tmp/agent.console");
    ASSERT_GT(agent, 0);
    for (int i = 0; i < 200 && access(PATH_LINESIDE_AGENT_SOCK, F_OK) != 0; i++) {
        usleep(10000);
    }
    struct Row {
        std::string body;
        int code;
        std::string logged; // "" when nothing may reach the service
    };
    const std::vector<Row> rows = {
        {"{\"server ip\":\"192.168.100.200\",\"upgrade file name\":\"keyboard_v4.bin\"}", 0,
         "type 31 length 80 server ip \"192.168.100.200\" upgrade file name \"keyboard_v4.bin\""},
        // Strings, empty ones included, are the service's to judge.
        {"{\"server ip\":\"\",\"upgrade file name\":\"\"}", 0, "type 31 length 80 server ip \"\" upgrade file name \"\""},
        {"{\"server ip\":\"10.0.0.1\",\"upgrade file name\":\"\"}", 0,
         "type 31 length 80 server ip \"10.0.0.1\" upgrade file name \"\""},
        {"{\"server ip\":\"192.168.100.2001\",\"upgrade file name\":\"a.bin\"}", -1, ""},
        {"{\"server ip\":\"10.0.0.1\",\"upgrade file name\":\"" + std::string(64, 'f') + "\"}", -1, ""},
        {"{\"server ip\":\"10.0.0.1\",\"upgrade file name\":\"a.bin\\nrm\"}", -1, ""},
        {"{\"server ip\":\"10.0.0.1\\u0001\",\"upgrade file name\":\"a.bin\"}", -1, ""},
        {"{\"server ip\":\"10.0.0.1\"}", -1, ""},
        {"{\"server ip\":10,\"upgrade file name\":\"a.bin\"}", -1, ""},
    };
    for (const Row &row : rows) {
        unlink(log.c_str());
        expectBody(curl("cgi_upgrade_from_server", "", "admin:admin", json(row.body)), result(row.code), row.body);
        std::string got = harness::readFile(log);
        EXPECT_EQ(got, row.logged.empty() ? "" : row.logged + "\n") << row.body;
    }
    harness::stopProcess(agent);
    // A service that never answers: -1 after the wait.
    setenv("LINESIDE_AGENT_SILENT", "1", 1);
    agent = harness::startProcess({PATH_LINESIDE_AGENT}, "/tmp/agent.console");
    unsetenv("LINESIDE_AGENT_SILENT");
    for (int i = 0; i < 200 && harness::readFile("/tmp/standin-calls.log").find("lineside_agent") == std::string::npos;
         i++) {
        usleep(10000);
    }
    usleep(100000);
    Response r = curl("cgi_upgrade_from_server", "", "admin:admin",
                      json("{\"server ip\":\"10.0.0.1\",\"upgrade file name\":\"a.bin\"}"));
    expectBody(r, result(-1), "silent service");
    EXPECT_GE(r.ms, 4500);
    harness::stopProcess(agent);
    EXPECT_TRUE(requests(standIn).empty());
}
