// cgi_get_system_settings: network, versions and keyboard settings as JSON.
#include <cjson/cJSON.h>
#include <cstdio>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "status/CgiPayloads.h"

// Fetches one settings record and flattens its network, version and keyboard parts into a single
// JSON object. Speed grades go out as decimal strings, and the network type, sound and language
// codes as words. A failed fetch prints only a result code, before the uninitialised record is
// read.
int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    CgiSystemInfo info;
    int r = waitFailIsFail(cgiFetchRecord(CGI_MSG_GET_SYSTEM_SETTINGS, nullptr, 0, &info, sizeof(info)));
    if (r != WEB_RESULT_OK) {
        printHttpResult(r);
        return 0;
    }
    const CgiNetworkInfo &net = info.networkInfo;
    const CgiVersionInfo &ver = info.versionInfo;
    const CgiSettingInfo &set = info.settingInfo;
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddStringToObject(doc, "result", "0");
    jsonAddField(doc, "ip", net.ip, sizeof(net.ip));
    jsonAddField(doc, "mask", net.mask, sizeof(net.mask));
    jsonAddField(doc, "gateway", net.gateway, sizeof(net.gateway));
    jsonAddField(doc, "dns1", net.dns1, sizeof(net.dns1));
    jsonAddField(doc, "dns2", net.dns2, sizeof(net.dns2));
    cJSON_AddStringToObject(doc, "networkType", net.networkType != 0 ? "STATIC" : "DHCP");
    jsonAddField(doc, "mac", net.mac, sizeof(net.mac));
    jsonAddField(doc, "software", ver.software, sizeof(ver.software));
    jsonAddField(doc, "hardware", ver.hardware, sizeof(ver.hardware));
    jsonAddField(doc, "web", ver.web, sizeof(ver.web));
    // Pairs each JSON name with its value so that one loop formats them all; a new grade needs
    // only a new row.
    const struct {
        const char *name;
        int value;
    } grades[] = {{"panSpeedGrade", set.panSpeedGrade},
                  {"tiltSpeedGrade", set.tiltSpeedGrade},
                  {"zoomSpeedGrade", set.zoomSpeedGrade},
                  {"focusSpeedGrade", set.focusSpeedGrade},
                  {"presetSpeedGrade", set.presetSpeedGrade}};
    for (const auto &g : grades) {
        // Sixteen bytes hold the longest int with its sign and terminator. cJSON copies the
        // string, so the buffer may end with each pass.
        char text[16];
        snprintf(text, sizeof(text), "%d", g.value);
        cJSON_AddStringToObject(doc, g.name, text);
    }
    // The stored value is inverted: 0 means the sound is on.
    cJSON_AddStringToObject(doc, "sound", set.sound != 0 ? "OFF" : "ON");
    // Only 1 reads as "EN"; other values become "CN".
    cJSON_AddStringToObject(doc, "language", set.language == 1 ? "EN" : "CN");
    printJsonDocument(doc);
    cJSON_Delete(doc);
    return 0;
}
