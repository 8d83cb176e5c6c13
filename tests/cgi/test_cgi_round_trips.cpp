// Save-then-read round trips of the web programs through lighttpd against the real controller and
// its files: what a page saves is what it reads back.
#include <cjson/cJSON.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/cgi/WebHarness.h"
#include "tests/system/SystemHarness.h"

using namespace webtest;

namespace {

class RoundTrip : public WebServer {
protected:
    const char *cgiDir() const override { return PTZ_CGI_BUILD_DIR; }
    void SetUp() override
    {
        WebServer::SetUp();
        ASSERT_TRUE(unit.startLinks());
        ASSERT_TRUE(unit.start());
    }
    harness::Unit unit;
};

std::vector<std::string> json(const std::string &body)
{
    return {"-H", "Content-Type: application/json", "--data-binary", body};
}

// The parsed body of a read; null (and a failure) when it is no JSON.
cJSON *read(const std::string &program, const std::string &query = "", const std::string &user = "admin:admin")
{
    Response r = curl(program, query, user);
    EXPECT_TRUE(r.wellFormed) << program;
    cJSON *doc = cJSON_Parse(r.body.c_str());
    EXPECT_NE(doc, nullptr) << program << ": " << r.body;
    return doc;
}

std::string text(const cJSON *object, const char *name)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(item) ? item->valuestring : "<absent>";
}

int number(const cJSON *object, const char *name)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsNumber(item) ? item->valueint : -99999;
}

const cJSON *userNamed(const cJSON *list, const std::string &name)
{
    const cJSON *u = nullptr;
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
    std::string body = "{\"networkType\":\"DHCP\",\"sound\":\"OFF\",\"language\":\"EN\",\"panSpeedGrade\":\"5\","
                       "\"tiltSpeedGrade\":\"6\",\"zoomSpeedGrade\":\"7\",\"focusSpeedGrade\":\"3\",\"presetSpeedGrade\":\"9\","
                       "\"ip\":\"" + text(before, "ip") + "\",\"mask\":\"" + text(before, "mask") + "\",\"gateway\":\"" +
                       text(before, "gateway") + "\",\"mac\":\"" + mac + "\",\"oemMac\":\"OFF\"}";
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
    expectBody(curl("cgi_set_serialnumber", "", "admin:admin", json("{\"serialnumber\":\"K7-\\\"0042\"}")), result(0),
               "serial");
    cJSON *version = read("cgi_get_version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(text(version, "serialnumber"), "K7-\"0042");
    cJSON_Delete(version);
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
    for (int tilt = 0; tilt <= 1; tilt++) {
        for (int pan = 0; pan <= 1; pan++) {
            std::string body = "{\"invertTilt\":" + std::to_string(tilt) + ",\"invertPan\":" + std::to_string(pan) + "}";
            expectBody(curl("cgi_set_invert_tilt_pan", "", "admin:admin", json(body)), result(0), body);
            cJSON *doc = read("cgi_get_invert_tilt_pan");
            ASSERT_NE(doc, nullptr);
            const cJSON *data = cJSON_GetObjectItemCaseSensitive(doc, "data");
            EXPECT_EQ(number(data, "invertTilt"), tilt) << body;
            EXPECT_EQ(number(data, "invertPan"), pan) << body;
            cJSON_Delete(doc);
        }
    }
}
