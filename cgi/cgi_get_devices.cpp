// cgi_get_devices: prints the controller's camera list as JSON.
#include <cjson/cJSON.h>
#include <cstdlib>

#include "cgi/DeviceLists.h"

// Fetches the camera list into one buffer, converts it record by record into JSON rows and prints
// the document, or a result code. deviceObject translates the numeric protocol codes through two
// lookup functions and returns null when a code has no text. One such record stops the loop and
// fails the whole answer, so the page gets the complete list or none of it.
int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

namespace {

const char *networkProtocolText(int protocol)
{
    switch (protocol) {
    case PROTOCOL_ONVIF:
        return "ONVIF";
    case PROTOCOL_VISCA_UDP:
        return "VISCA(UDP)";
    case PROTOCOL_VISCA_TCP:
        return "VISCA(TCP)";
    case PROTOCOL_SONY_VISCA_UDP:
        return "SONY VISCA(UDP)";
    case PROTOCOL_VISCA_WEBSOCKET:
        return "VISCA WEBSOCKET";
    default:
        // Null tells deviceObject to refuse the record; a new protocol needs a case here, or one
        // camera using it makes the whole list fail.
        return nullptr;
    }
}

const char *analogProtocolText(int protocol)
{
    switch (protocol) {
    case PROTOCOL_VISCA:
        return "VISCA";
    case PROTOCOL_PELCOD:
        return "PELCO-D";
    case PROTOCOL_PELCOP:
        return "PELCO-P";
    default:
        return nullptr;
    }
}

// One record's object; null for a record whose codes have no text.
cJSON *deviceObject(const DeviceInfo &d)
{
    const char *protocol = networkProtocolText(d.networkProtocol);
    const char *analog = analogProtocolText(d.analogProtocol);
    // These checks come before the row is created, so the early return has nothing to free. The
    // domain type is tested here because the text chosen for it below would turn an unknown value
    // into "ip".
    if (protocol == nullptr || analog == nullptr ||
        (d.domainType != DOMAIN_TYPE_IP && d.domainType != DOMAIN_TYPE_DOMAIN_NAME))
        return nullptr;
    cJSON *row = cJSON_CreateObject();
    cJSON_AddNumberToObject(row, "channel", d.channel);
    jsonAddField(row, "ip", d.ip, sizeof(d.ip));
    cJSON_AddStringToObject(row, "protocol", protocol);
    cJSON_AddNumberToObject(row, "ctrlPort", d.ctrlPort);
    cJSON_AddNumberToObject(row, "rtspPort", d.rtspPort);
    cJSON_AddNumberToObject(row, "customnum", d.customNum);
    jsonAddField(row, "ctrlUser", d.ctrlUsername, sizeof(d.ctrlUsername));
    jsonAddField(row, "ctrlPwd", d.ctrlPassword, sizeof(d.ctrlPassword));
    jsonAddField(row, "rtspUser", d.rtspUsername, sizeof(d.rtspUsername));
    jsonAddField(row, "rtspPwd", d.rtspPassword, sizeof(d.rtspPassword));
    jsonAddField(row, "rtspUrl", d.rtspUrl, sizeof(d.rtspUrl));
    cJSON_AddStringToObject(row, "analogProtocol", analog);
    cJSON_AddStringToObject(row, "domaintype", d.domainType == DOMAIN_TYPE_DOMAIN_NAME ? "domain name" : "ip");
    cJSON_AddNumberToObject(row, "analogBaudrate", d.baudrate);
    cJSON_AddNumberToObject(row, "analogAddress", d.address);
    cJSON_AddNumberToObject(row, "id", d.id);
    // This code is not checked: a value other than EDIT_DEV_TYPE_ANALOG goes out as "netType".
    cJSON_AddStringToObject(row, "editDevType", d.editDevType == EDIT_DEV_TYPE_ANALOG ? "analogType" : "netType");
    return row;
}

} // namespace

int cgiMain()
{
    size_t got = 0;
    int r = WEB_RESULT_FAIL;
    DeviceInfo *list = static_cast<DeviceInfo *>(cgiFetchAll(CGI_MSG_GET_DEVICES, nullptr, 0, &got, &r));
    if (list == nullptr) {
        printHttpResult(r);
        return 0;
    }
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddStringToObject(doc, "result", "0");
    cJSON *data = cJSON_AddArrayToObject(doc, "data");
    // Without the array the loop is skipped and the failure code is printed.
    bool ok = data != nullptr;
    // got counts bytes, so the division yields whole records and ignores a partial one at the end.
    for (size_t i = 0; ok && i < got / sizeof(DeviceInfo); i++) {
        cJSON *row = deviceObject(list[i]);
        ok = row != nullptr;
        // Once added, the row belongs to data and is released with doc.
        if (ok)
            cJSON_AddItemToArray(data, row);
    }
    free(list);
    if (ok)
        printJsonDocument(doc);
    else
        printHttpResult(WEB_RESULT_FAIL);
    cJSON_Delete(doc);
    return 0;
}
