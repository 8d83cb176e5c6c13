// cgi_set_mac: the unit's MAC address from a JSON body; a text that is no unicast MAC is not sent.
#include <cjson/cJSON.h>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "common/MacAddr.h"

int cgiMain()
{
    cJSON *body = readJsonBody();
    char mac[32];
    memset(mac, 0, sizeof(mac));
    bool ok = body != nullptr && jsonGetString(body, "mac", mac, sizeof(mac)) && checkMacText(mac) == MAC_TEXT_OK;
    cJSON_Delete(body);
    printHttpResult(ok ? waitFailIsFail(cgiRequest(CGI_MSG_SET_MAC, mac, sizeof(mac))) : WEB_RESULT_FAIL);
    return 0;
}
