// cgi_upgrade_from_server: asks the production service to fetch an upgrade from a server. The
// address and the file name, empty ones included, must fit their fields and hold no control
// characters: they are refused, never cut into another name.
#include <cjson/cJSON.h>
#include <cstring>
#include <unistd.h>

#include "cgi/CgiProgram.h"
#include "common/Paths.h"
#include "status/CgiPayloads.h"

namespace {

// Copies the string member name into field (size bytes); false when absent, too long or not clean.
// What an empty text means is the production service's business.
bool getCleanText(const cJSON *body, const char *name, char *field, size_t size)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(body, name);
    if (!cJSON_IsString(item) || item->valuestring == nullptr)
        return false;
    size_t len = strlen(item->valuestring);
    if (len >= size)
        return false;
    for (size_t i = 0; i < len; i++) {
        unsigned char c = static_cast<unsigned char>(item->valuestring[i]);
        if (c < 0x20 || c == 0x7f)
            return false;
    }
    memcpy(field, item->valuestring, len + 1);
    return true;
}

} // namespace

int cgiMain()
{
    cJSON *body = readJsonBody();
    CgiServerUpgradeInfo info;
    memset(&info, 0, sizeof(info));
    bool ok = body != nullptr && getCleanText(body, "server ip", info.serverIp, sizeof(info.serverIp)) &&
              getCleanText(body, "upgrade file name", info.upgradeFileName, sizeof(info.upgradeFileName));
    cJSON_Delete(body);
    if (!ok) {
        printHttpResult(WEB_RESULT_FAIL);
        return 0;
    }
    int fd = connectUnixSocket(PATH_LINESIDE_AGENT_SOCK);
    int r = WEB_RESULT_FAIL;
    if (fd >= 0 && sendCgiRequest(fd, CGI_MSG_UPGRADE_FROM_SERVER, &info, sizeof(info)) == 0) {
        CgiMsgHeader reply;
        r = waitFailIsFail(recvCgiReply(fd, &reply, nullptr, 0, nullptr));
        if (r == WEB_RESULT_OK && reply.success != 1)
            r = WEB_RESULT_FAIL;
    }
    if (fd >= 0)
        close(fd);
    printHttpResult(r);
    return 0;
}
