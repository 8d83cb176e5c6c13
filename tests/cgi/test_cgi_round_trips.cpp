// Save-then-read round trips of the web programs through lighttpd against the real controller and
// its files: what a page saves is what it reads back.
#include <cjson/cJSON.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "store/DatabaseVideoConf.h"
#include "store/WebUserXml.h"
#include "tests/cgi/WebHarness.h"
#include "tests/system/SystemHarness.h"

using namespace webtest;

namespace {

// Every test gets its own web server and its own running controller, and reaches them through
// curl. A test saves with one program and reads back with a second one. Where a page hides a
// field, the test also opens the database file. A fatal failure in SetUp leaves the test body
// unrun.
class RoundTrip : public WebServer {
protected:
    const char *cgiDir() const override { return PTZ_CGI_BUILD_DIR; }
    void SetUp() override
    {
        // The guest that later reads log in as, viewer:look, is added before the web server and
        // the controller start.
        ASSERT_TRUE(addGuestViewer());
        WebServer::SetUp();
        ASSERT_TRUE(unit.startLinks());
        ASSERT_TRUE(unit.start());
    }
    // Being a member, it lives until the fixture is destroyed and goes before the WebServer base
    // does.
    harness::Unit unit;
};

// The parsed body of a read; null (and a failure) when it is no JSON.
cJSON *read(const std::string &program, const std::string &query = "", const std::string &user = "admin:admin")
{
    Response r = curl(program, query, user);
    // Only an expectation, so a badly framed response is still parsed and one run can report both
    // failures.
    EXPECT_TRUE(r.wellFormed) << program;
    cJSON *doc = cJSON_Parse(r.body.c_str());
    EXPECT_NE(doc, nullptr) << program << ": " << r.body;
    // The caller owns the tree and must pass it to cJSON_Delete. Items found in it are borrowed
    // and die with it.
    return doc;
}

// Returns a copy, so the result outlives the tree. A missing member, a null object and a member of
// another type all give "<absent>", which keeps them apart from a string that is present but
// empty.
std::string text(const cJSON *object, const char *name)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(item) ? item->valuestring : "<absent>";
}

// The counterpart for JSON numbers. A quoted number such as "5" is not accepted and gives -99999,
// as a missing member or a null object does; no test here expects that value.
int number(const cJSON *object, const char *name)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsNumber(item) ? item->valueint : -99999;
}

// Finds the first entry of the "data" array with this username. The pointer is borrowed from the
// list and is valid only until the list is deleted.
const cJSON *userNamed(const cJSON *list, const std::string &name)
{
    const cJSON *u = nullptr;
    // The macro accepts a null array, so a response without "data" ends in the null return below.
    cJSON_ArrayForEach(u, cJSON_GetObjectItemCaseSensitive(list, "data"))
    {
        if (text(u, "username") == name) {
            return u;
        }
    }
    return nullptr;
}

} // namespace

TEST_F(RoundTrip, KeyboardSettings)
{
    cJSON *before = read("cgi_get_system_settings");
    ASSERT_NE(before, nullptr);
    std::string mac = text(before, "mac");
    // The address fields go back just as they were read, so the save asks for no new ones. The
    // five grades are all different (5, 6, 7, 3, 9), so two swapped fields would show up in the
    // checks below.
    std::string body = "{\"networkType\":\"DHCP\",\"sound\":\"OFF\",\"language\":\"EN\",\"panSpeedGrade\":\"5\","
                       "\"tiltSpeedGrade\":\"6\",\"zoomSpeedGrade\":\"7\",\"focusSpeedGrade\":\"3\",\"presetSpeedGrade\":\"9\","
                       "\"ip\":\"" + text(before, "ip") + "\",\"mask\":\"" + text(before, "mask") + "\",\"gateway\":\"" +
                       text(before, "gateway") + "\",\"mac\":\"" + mac + "\",\"oemMac\":\"OFF\"}";
    // body and mac hold copies, so the tree can go before the save.
    cJSON_Delete(before);
    expectBody(curl("cgi_set_system_settings", "", "admin:admin", json(body)), result(0), "save");
    cJSON *after = read("cgi_get_system_settings");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(text(after, "networkType"), "DHCP");
    EXPECT_EQ(text(after, "sound"), "OFF");
    EXPECT_EQ(text(after, "language"), "EN");
    EXPECT_EQ(text(after, "panSpeedGrade"), "5");
    EXPECT_EQ(text(after, "tiltSpeedGrade"), "6");
    EXPECT_EQ(text(after, "zoomSpeedGrade"), "7");
    EXPECT_EQ(text(after, "focusSpeedGrade"), "3");
    EXPECT_EQ(text(after, "presetSpeedGrade"), "9");
    EXPECT_EQ(text(after, "mac"), mac);
    cJSON_Delete(after);
}

TEST_F(RoundTrip, SerialNumberAndMac)
{
    // Two layers of escaping: the C++ literal yields K7-\"0042 in the JSON text, which stands for
    // the value K7-"0042. The quote must survive parsing, storing and being escaped again in the
    // answer.
    expectBody(curl("cgi_set_serialnumber", "", "admin:admin", json("{\"serialnumber\":\"K7-\\\"0042\"}")), result(0),
               "serial");
    cJSON *version = read("cgi_get_version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(text(version, "serialnumber"), "K7-\"0042");
    cJSON_Delete(version);
    // The address is saved by one program and read back through the settings of another, so both
    // must use the same stored value.
    expectBody(curl("cgi_set_mac", "", "admin:admin", json("{\"mac\":\"02:12:34:56:78:9a\"}")), result(0), "mac");
    cJSON *settings = read("cgi_get_system_settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(text(settings, "mac"), "02:12:34:56:78:9a");
    cJSON_Delete(settings);
}

TEST_F(RoundTrip, Users)
{
    expectBody(curl("cgi_add_user", "", "admin:admin",
                    json("{\"username\":\"eve\",\"password\":\"first\",\"permission\":\"guest\"}")),
               result(0), "add");
    expectBody(curl("cgi_add_user", "", "admin:admin",
                    json("{\"username\":\"eve\",\"password\":\"again\",\"permission\":\"guest\"}")),
               result(-1), "a name that exists");
    cJSON *list = read("cgi_get_users");
    ASSERT_NE(list, nullptr);
    const cJSON *eve = userNamed(list, "eve");
    ASSERT_NE(eve, nullptr);
    int id = number(eve, "id");
    EXPECT_EQ(text(eve, "permission"), "guest");
    EXPECT_EQ(text(eve, "password"), ""); // never sent back
    cJSON_Delete(list);
    // The new user logs in as a guest: reads, changes nothing.
    cJSON *asGuest = read("cgi_get_version", "", "eve:first");
    EXPECT_EQ(text(asGuest, "result"), "0");
    cJSON_Delete(asGuest);
    expectRefused(curl("cgi_get_users", "", "eve:first"), "guest lists users");
    // A modify without a password keeps it.
    expectBody(curl("cgi_modify_users", "", "admin:admin",
                    json("{\"data\":[{\"id\":" + std::to_string(id) + ",\"username\":\"eve\",\"permission\":\"admin\"}]}")),
               result(0), "modify");
    list = read("cgi_get_users", "", "eve:first");
    ASSERT_NE(list, nullptr);
    eve = userNamed(list, "eve");
    ASSERT_NE(eve, nullptr);
    EXPECT_EQ(text(eve, "permission"), "admin");
    cJSON_Delete(list);
    // The only admin made a guest is refused, web.xml unchanged; with another admin it is not.
    const std::string before = harness::readFile(PATH_WEB_XML);
    expectBody(curl("cgi_modify_users", "", "admin:admin",
                    json("{\"data\":[{\"id\":1,\"username\":\"admin\",\"permission\":\"guest\"},{\"id\":" +
                         std::to_string(id) + ",\"username\":\"eve\",\"permission\":\"guest\"}]}")),
               result(-1), "no admin left");
    EXPECT_EQ(harness::readFile(PATH_WEB_XML), before);
    expectBody(curl("cgi_modify_users", "", "eve:first",
                    json("{\"data\":[{\"id\":1,\"username\":\"admin\",\"permission\":\"guest\"}]}")),
               result(0), "eve stays admin");
    expectRefused(curl("cgi_get_users", "", "admin:admin"), "admin is a guest now");
    expectBody(curl("cgi_modify_users", "", "eve:first",
                    json("{\"data\":[{\"id\":" + std::to_string(id) + ",\"username\":\"eve\",\"permission\":\"guest\"}]}")),
               result(-1), "the last admin");
    expectBody(curl("cgi_modify_users", "", "eve:first",
                    json("{\"data\":[{\"id\":1,\"username\":\"admin\",\"permission\":\"admin\"}]}")),
               result(0), "admin again");
    // Deleted, the user is gone and cannot log in.
    expectBody(curl("cgi_del_users", "id=" + std::to_string(id)), result(0), "delete");
    list = read("cgi_get_users");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(userNamed(list, "eve"), nullptr);
    cJSON_Delete(list);
    expectRefused(curl("cgi_get_version", "", "eve:first"), "deleted user");
}

TEST_F(RoundTrip, DisableAndInvertSwitches)
{
    // The second row is the complement of the first, so each switch is seen both on and off and a
    // fixed default cannot pass both rows. The values stand in the order of names below.
    const struct {
        const char *form;
        int values[5];
    } rows[] = {
        {"disableTilt=1&disablePan=0&disableJoystickZoom=1&disableKnobZoom=0&disableFocus=1", {1, 0, 1, 0, 1}},
        {"disableTilt=0&disablePan=1&disableJoystickZoom=0&disableKnobZoom=1&disableFocus=0", {0, 1, 0, 1, 0}},
    };
    const char *names[] = {"disableTilt", "disablePan", "disableJoystickZoom", "disableKnobZoom", "disableFocus"};
    for (const auto &row : rows) {
        expectBody(curl("cgi_set_disable_func", row.form), result(0), row.form);
        cJSON *doc = read("cgi_get_disable_func");
        ASSERT_NE(doc, nullptr);
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(number(doc, names[i]), row.values[i]) << row.form << " " << names[i];
        }
        cJSON_Delete(doc);
    }
    // All four combinations are tried, so a swap of tilt and pan shows up when they differ.
    for (int tilt = 0; tilt <= 1; tilt++) {
        for (int pan = 0; pan <= 1; pan++) {
            std::string body = "{\"invertTilt\":" + std::to_string(tilt) + ",\"invertPan\":" + std::to_string(pan) + "}";
            expectBody(curl("cgi_set_invert_tilt_pan", "", "admin:admin", json(body)), result(0), body);
            cJSON *doc = read("cgi_get_invert_tilt_pan");
            ASSERT_NE(doc, nullptr);
            // These two switches are nested in a "data" object, while the disable switches above
            // stand at the top level.
            const cJSON *data = cJSON_GetObjectItemCaseSensitive(doc, "data");
            EXPECT_EQ(number(data, "invertTilt"), tilt) << body;
            EXPECT_EQ(number(data, "invertPan"), pan) << body;
            cJSON_Delete(doc);
        }
    }
}

namespace {

// Returns a borrowed entry of "data", or null. The member to compare can be chosen because the
// ONVIF list numbers its cameras under "camId". An entry without that member reads as -99999 and
// does not match.
const cJSON *cameraOnChannel(const cJSON *list, int channel, const char *member = "channel")
{
    const cJSON *d = nullptr;
    cJSON_ArrayForEach(d, cJSON_GetObjectItemCaseSensitive(list, "data"))
    {
        if (number(d, member) == channel) {
            return d;
        }
    }
    return nullptr;
}

// Reads the record from the database file itself, past the web programs, so a test can check what
// the pages do not show, such as the stored password.
DeviceInfo storedOnChannel(int channel)
{
    DatabaseVideoConf db(PATH_DEVICES_DB);
    // Starts from a defined value, so a failed lookup records a failure and returns no stray
    // memory.
    DeviceInfo d = DeviceInfo();
    EXPECT_EQ(db.init(), 0);
    EXPECT_EQ(db.getDeviceByChannel(&d, channel), 1) << channel;
    db.deinit();
    return d;
}

} // namespace

TEST_F(RoundTrip, CameraList)
{
    // The two cameras differ on purpose: 31 is a network camera with a login, 32 an analog one
    // with a host name and without the login and RTSP fields. No speeds are sent for either.
    const std::string body =
        "{\"count\":2,\"data\":[{\"editDevType\":\"netType\",\"channel\":31,\"protocol\":\"VISCA(TCP)\","
        "\"ip\":\"192.168.7.31\",\"ctrlPort\":5678,\"rtspPort\":554,\"ctrlUser\":\"op\",\"ctrlPwd\":\"cam-pw\","
        "\"rtspUser\":\"\",\"rtspPwd\":\"\",\"rtspUrl\":\"\",\"analogProtocol\":\"VISCA\",\"analogBaudrate\":9600,"
        "\"analogAddress\":1,\"domaintype\":\"ip\",\"customnum\":2},"
        "{\"editDevType\":\"analogType\",\"channel\":32,\"protocol\":\"VISCA(UDP)\",\"ip\":\"cam32.local\","
        "\"ctrlPort\":1259,\"analogProtocol\":\"PELCO D\",\"analogBaudrate\":2400,\"analogAddress\":7,"
        "\"domaintype\":\"domain name\",\"customnum\":0}]}";
    expectBody(curl("cgi_set_devices", "", "admin:admin", json(body)), result(0), "save");
    // Read as the guest, so this also checks that a guest may see the list.
    cJSON *list = read("cgi_get_devices", "", "viewer:look");
    ASSERT_NE(list, nullptr);
    const cJSON *a = cameraOnChannel(list, 31);
    const cJSON *b = cameraOnChannel(list, 32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(text(a, "protocol"), "VISCA(TCP)");
    EXPECT_EQ(text(a, "ip"), "192.168.7.31");
    EXPECT_EQ(number(a, "ctrlPort"), 5678);
    EXPECT_EQ(number(a, "customnum"), 2);
    EXPECT_EQ(text(a, "ctrlUser"), "op");
    EXPECT_NE(text(a, "ctrlPwd"), "cam-pw"); // never shown
    // Sent as "PELCO D" with a space and read back with a hyphen, so the answer is not an echo of
    // the text that was sent.
    EXPECT_EQ(text(b, "analogProtocol"), "PELCO-D");
    EXPECT_EQ(number(b, "analogBaudrate"), 2400);
    EXPECT_EQ(number(b, "analogAddress"), 7);
    EXPECT_EQ(text(b, "domaintype"), "domain name");
    EXPECT_EQ(text(b, "editDevType"), "analogType");
    int idB = number(b, "id");
    // What the page read, saved back with its own mask, keeps the password and the speeds.
    DeviceInfo before = storedOnChannel(31);
    // The password is stored in full although the list shows something else in its place.
    EXPECT_STREQ(before.ctrlPassword, "cam-pw");
    cJSON *again = cJSON_CreateObject();
    cJSON *data = cJSON_AddArrayToObject(again, "data");
    // A deep copy, because the original entry belongs to list and an item cannot hang in two
    // trees. Once added to data, the copy is owned by again and is freed with it.
    cJSON *copy = cJSON_Duplicate(a, 1);
    cJSON_ReplaceItemInObjectCaseSensitive(copy, "ctrlPort", cJSON_CreateNumber(5679));
    cJSON_AddItemToArray(data, copy);
    char *againText = cJSON_PrintUnformatted(again);
    expectBody(curl("cgi_set_devices", "", "admin:admin", json(againText)), result(0), "save what was read");
    // The printed text is a separate allocation that deleting the tree does not free.
    cJSON_free(againText);
    cJSON_Delete(again);
    DeviceInfo after = storedOnChannel(31);
    // The new port proves that the second save took effect; without it, an ignored save would also
    // leave the password and speeds unchanged.
    EXPECT_EQ(after.ctrlPort, 5679);
    EXPECT_STREQ(after.ctrlPassword, "cam-pw");
    EXPECT_EQ(after.panSpeed, before.panSpeed);
    EXPECT_EQ(after.tiltSpeed, before.tiltSpeed);
    EXPECT_EQ(after.zoomSpeed, before.zoomSpeed);
    EXPECT_EQ(before.panSpeed, 24); // a new camera's speeds
    EXPECT_EQ(before.tiltSpeed, 20);
    EXPECT_EQ(before.zoomSpeed, 7);
    // Held until here because a and b point into it.
    cJSON_Delete(list);
    // Deleted by id, the camera is gone from the list.
    expectBody(curl("cgi_del_devices", "id=" + std::to_string(idB)), result(0), "delete");
    list = read("cgi_get_devices");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(cameraOnChannel(list, 32), nullptr);
    // The other camera must still be there, so a delete that empties the whole list would fail.
    EXPECT_NE(cameraOnChannel(list, 31), nullptr);
    cJSON_Delete(list);
    // The ONVIF page's form.
    expectBody(curl("cgi_set_onvif_devices", "", "admin:admin",
                    json("{\"data\":[{\"camId\":33,\"ip\":\"192.168.7.33\",\"ctrlPort\":80,\"type\":\"ip\","
                         "\"ctrlUser\":\"admin\",\"ctrlPwd\":\"x\"}]}")),
               result(0), "onvif save");
    list = read("cgi_get_onvif_devices");
    ASSERT_NE(list, nullptr);
    const cJSON *o = cameraOnChannel(list, 33, "camId");
    ASSERT_NE(o, nullptr);
    // The form named no protocol, so this value comes from the program that saved it.
    EXPECT_EQ(text(o, "protocol"), "ONVIF");
    EXPECT_EQ(text(o, "ip"), "192.168.7.33");
    cJSON_Delete(list);
}

TEST_F(RoundTrip, CustomButtons)
{
    expectBody(curl("cgi_set_total_button", "totalButton=5"), result(0), "total");
    std::string form = "item=2&totalButton=5&totalCommand=2&netType=tcp&ip=10.1.1.1&port=5000&delay=1,2"
                       "&commandTypeStr=hex,string&commandSize=3,0&iparr=10.0.0.1%2610.0.0.2&portarr=7000,7001"
                       "&arr1=01,a0,ff&arr2=hello";
    expectBody(curl("cgi_set_custom", form), result(0), "save general");
    Response r = curl("cgi_get_custom", "item=2", "viewer:look");
    EXPECT_TRUE(r.wellFormed);
    cJSON *doc = cJSON_Parse(r.body.c_str());
    ASSERT_NE(doc, nullptr) << r.body;
    EXPECT_EQ(text(doc, "netType"), "tcp");
    EXPECT_EQ(text(doc, "ip"), "10.1.1.1");
    EXPECT_EQ(text(doc, "port"), "5000");
    EXPECT_EQ(text(doc, "totalButton"), "5");
    EXPECT_EQ(text(doc, "commandTypeStr"), "hex,string");
    EXPECT_EQ(text(doc, "iparr"), "10.0.0.1&10.0.0.2");
    EXPECT_EQ(text(doc, "portarr"), "7000,7001");
    EXPECT_EQ(text(doc, "delay"), "1,2");
    // Not part of the form, yet read back as one "on" for each of the two commands.
    EXPECT_EQ(text(doc, "togglearr"), "on,on");
    EXPECT_EQ(text(doc, "arr1"), "01,a0,ff");
    EXPECT_EQ(text(doc, "arr2"), "hello");
    // No password was sent, and the field must be present and empty.
    EXPECT_EQ(text(doc, "pwd"), "");
    cJSON_Delete(doc);

    // The two entries differ in camera, preset and enable, so mixed-up entries would be noticed.
    std::string recall = "{\"item\":1,\"totalCommand\":2,\"totalButton\":5,\"httpCgi\":{\"enable\":1,"
                         "\"url\":\"http://10.0.0.9/cgi-bin/go\"},\"data\":[{\"group\":1,\"camid\":3,\"preset\":4,\"enable\":1},"
                         "{\"group\":1,\"camid\":5,\"preset\":6,\"enable\":0}]}";
    expectBody(curl("cgi_set_custom_http", "", "admin:admin", json(recall)), result(0), "save recall");
    doc = read("cgi_get_custom_http", "item=1", "viewer:look");
    ASSERT_NE(doc, nullptr);
    // A JSON number here, whereas cgi_get_custom above returns the same total as the string "5".
    EXPECT_EQ(number(doc, "totalButton"), 5);
    const cJSON *http = cJSON_GetObjectItemCaseSensitive(doc, "httpCgi");
    EXPECT_EQ(text(http, "url"), "http://10.0.0.9/cgi-bin/go");
    EXPECT_EQ(number(http, "enable"), 1);
    const cJSON *data = cJSON_GetObjectItemCaseSensitive(doc, "data");
    ASSERT_EQ(cJSON_GetArraySize(data), 2);
    // Entry 0 must be camera 3 and entry 1 must hold preset 6, so the saved order is kept too.
    EXPECT_EQ(number(cJSON_GetArrayItem(data, 0), "camid"), 3);
    EXPECT_EQ(number(cJSON_GetArrayItem(data, 1), "preset"), 6);
    EXPECT_EQ(number(cJSON_GetArrayItem(data, 1), "enable"), 0);
    cJSON_Delete(doc);
}

// ---- a real browser ----

TEST_F(RoundTrip, ABrowserLogsInSavesAndReadsTheCameraList)
{
    // Placed in the web directory so that lighttpd serves it, and the browser loads it from the
    // same origin as the programs it calls.
    const std::string page = "/mnt/mtd/oem/web/html/camera_list_check.html";
    ASSERT_EQ(system("mkdir -p /mnt/mtd/oem/web/html"), 0);
    ASSERT_TRUE(harness::writeFile(page, harness::readFile(PTZ_BROWSER_PAGE)));
    // The virtual time budget lets the page's timers and requests run before --dump-dom prints the
    // resulting document, which is then read from the output file.
    std::vector<std::string> argv = {"/usr/bin/chromium", "--headless", "--disable-gpu", "--no-first-run",
                                     "--user-data-dir=/tmp/chromium-profile", "--virtual-time-budget=20000",
                                     "--dump-dom", "http://127.0.0.1:" + std::to_string(kWebPort) + "/camera_list_check.html"};
    if (geteuid() == 0) {
        // Inserted at index 1, because the first element must remain the program.
        argv.insert(argv.begin() + 1, "--no-sandbox"); // the browser's own sandbox refuses to run as root
    }
    pid_t browser = harness::startProcess(argv, "/tmp/chromium.out");
    int status = 0;
    ASSERT_TRUE(harness::waitExit(browser, 60000, &status)) << harness::readFile("/tmp/chromium.out");
    std::string dom = harness::readFile("/tmp/chromium.out");
    // The match includes the tags, so the page must report this whole line and nothing more:
    // channel, address, protocol, control port and analog protocol.
    EXPECT_NE(dom.find("<pre id=\"outcome\">saved read 9 192.168.7.9 VISCA(TCP) 5678 PELCO-D</pre>"), std::string::npos)
        << dom;
    // Checks the stored record as well, independently of what the page displayed.
    DeviceInfo stored = storedOnChannel(9);
    EXPECT_STREQ(stored.ip, "192.168.7.9");
    EXPECT_EQ(stored.analogProtocol, PROTOCOL_PELCOD);
}
