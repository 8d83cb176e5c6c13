// cgi_set_system_settings: network and keyboard settings from a JSON body. The MAC, and for a static
// address the address, mask and gateway, are checked here so that nothing half-valid is sent.
#include <arpa/inet.h>
#include <cjson/cJSON.h>
#include <cstdlib>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "common/MacAddr.h"
#include "status/CgiPayloads.h"

namespace {

bool isIpv4(const char *text)
{
    struct in_addr addr;
    return inet_pton(AF_INET, text, &addr) == 1;
}

// Whether the string member name holds word anywhere in its whole text (*present false when the
// member is absent or no string).
bool memberContains(const cJSON *body, const char *name, const char *word, bool *present)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(body, name);
    *present = cJSON_IsString(item) && item->valuestring != nullptr;
    return *present && strstr(item->valuestring, word) != nullptr;
}

// Fills info from the body; false when a member is missing or a value is not valid.
bool readSettings(const cJSON *body, CgiSystemInfo *info)
{
    char text[64];
    bool present = false;
    info->networkInfo.networkType = memberContains(body, "networkType", "DHCP", &present) ? 0 : 1;
    if (!present)
        return false;
    info->settingInfo.sound = memberContains(body, "sound", "ON", &present) ? 0 : 1;
    if (!present)
        return false;
    info->settingInfo.language = memberContains(body, "language", "CN", &present) ? 0 : 1;
    if (!present)
        return false;
    int32_t *grades[] = {&info->settingInfo.panSpeedGrade, &info->settingInfo.tiltSpeedGrade,
                         &info->settingInfo.zoomSpeedGrade, &info->settingInfo.focusSpeedGrade,
                         &info->settingInfo.presetSpeedGrade};
    const char *gradeNames[] = {"panSpeedGrade", "tiltSpeedGrade", "zoomSpeedGrade", "focusSpeedGrade",
                                "presetSpeedGrade"};
    for (int i = 0; i < 5; i++) {
        if (!jsonGetString(body, gradeNames[i], text, sizeof(text)))
            return false;
        *grades[i] = atoi(text);
    }
    CgiNetworkInfo &net = info->networkInfo;
    if (!jsonGetString(body, "ip", net.ip, sizeof(net.ip)) || !jsonGetString(body, "mask", net.mask, sizeof(net.mask)) ||
        !jsonGetString(body, "gateway", net.gateway, sizeof(net.gateway)) ||
        !jsonGetString(body, "mac", net.mac, sizeof(net.mac)))
        return false;
    info->oemMac = memberContains(body, "oemMac", "ON", &present) ? 1 : 0;
    if (!present)
        return false;
    if (checkMacText(net.mac) != MAC_TEXT_OK)
        return false;
    // A DHCP save carries whatever the page shows for the addresses; only a static one uses them.
    if (net.networkType != 0 && (!isIpv4(net.ip) || !isIpv4(net.mask) || !isIpv4(net.gateway)))
        return false;
    return true;
}

} // namespace

int cgiMain()
{
    cJSON *body = readJsonBody();
    CgiSystemInfo info;
    memset(&info, 0, sizeof(info));
    bool ok = body != nullptr && readSettings(body, &info);
    cJSON_Delete(body);
    if (!ok) {
        printHttpResult(WEB_RESULT_FAIL);
        return 0;
    }
    printHttpResult(waitFailIsFail(cgiRequest(CGI_MSG_SET_SYSTEM_SETTINGS, &info, sizeof(info))));
    return 0;
}
