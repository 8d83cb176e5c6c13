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

// Fills info from the body; false when a member is missing or a value is not valid.
bool readSettings(const cJSON *body, CgiSystemInfo *info)
{
    char text[64];
    if (!jsonGetString(body, "networkType", text, sizeof(text)))
        return false;
    info->networkInfo.networkType = strstr(text, "DHCP") != nullptr ? 0 : 1;
    if (!jsonGetString(body, "sound", text, sizeof(text)))
        return false;
    info->settingInfo.sound = strstr(text, "ON") != nullptr ? 0 : 1;
    if (!jsonGetString(body, "language", text, sizeof(text)))
        return false;
    info->settingInfo.language = strstr(text, "CN") != nullptr ? 0 : 1;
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
    if (!jsonGetString(body, "oemMac", text, sizeof(text)))
        return false;
    info->oemMac = strstr(text, "ON") != nullptr ? 1 : 0;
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
