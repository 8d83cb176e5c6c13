// cgi_set_devices: stores the cameras of a JSON list with the controller.
#include <cjson/cJSON.h>
#include <cstdlib>
#include <cstring>

#include "cgi/DeviceLists.h"

namespace {

// Fills d from one element; false when the element makes the whole request fail.
bool readDevice(const cJSON *element, DeviceInfo *d)
{
    char text[64];
    int v = 0;
    // When this member cannot be read, the field stays as allocDeviceRecords left it. Any text
    // other than "analogType" selects the network type.
    if (jsonGetString(element, "editDevType", text, sizeof(text)))
        d->editDevType = strcmp(text, "analogType") == 0 ? EDIT_DEV_TYPE_ANALOG : EDIT_DEV_TYPE_NET;
    // Zero and negative numbers are passed over like an absent member and do not fail the request;
    // the ports, baud rate and address below follow the same rule.
    if (jsonGetInt(element, "channel", &v) && v > 0)
        d->channel = v;
    if (jsonGetString(element, "protocol", text, sizeof(text))) {
        if (strcmp(text, "VISCA(TCP)") == 0)
            d->networkProtocol = PROTOCOL_VISCA_TCP;
        else if (strcmp(text, "SONY VISCA(UDP)") == 0)
            d->networkProtocol = PROTOCOL_SONY_VISCA_UDP;
        else if (strcmp(text, "ONVIF") == 0)
            d->networkProtocol = PROTOCOL_ONVIF;
        else if (strcmp(text, "VISCA WEBSOCKET") == 0)
            d->networkProtocol = PROTOCOL_VISCA_WEBSOCKET;
        else
            d->networkProtocol = PROTOCOL_VISCA_UDP;
    }
    // The result is ignored here and for the user names, passwords and URL below, so none of these
    // members is required.
    jsonGetString(element, "ip", d->ip, sizeof(d->ip));
    if (jsonGetInt(element, "ctrlPort", &v) && v > 0)
        d->ctrlPort = v;
    if (jsonGetInt(element, "rtspPort", &v) && v > 0)
        d->rtspPort = v;
    jsonGetString(element, "ctrlUser", d->ctrlUsername, sizeof(d->ctrlUsername));
    jsonGetString(element, "ctrlPwd", d->ctrlPassword, sizeof(d->ctrlPassword));
    jsonGetString(element, "rtspUser", d->rtspUsername, sizeof(d->rtspUsername));
    jsonGetString(element, "rtspPwd", d->rtspPassword, sizeof(d->rtspPassword));
    jsonGetString(element, "rtspUrl", d->rtspUrl, sizeof(d->rtspUrl));
    if (jsonGetString(element, "analogProtocol", text, sizeof(text))) {
        // The comparison is exact, case included: "Pelco D" ends up as VISCA.
        if (strcmp(text, "PELCO D") == 0)
            d->analogProtocol = PROTOCOL_PELCOD;
        else if (strcmp(text, "PELCO P") == 0)
            d->analogProtocol = PROTOCOL_PELCOP;
        else
            d->analogProtocol = PROTOCOL_VISCA;
    }
    if (jsonGetInt(element, "analogBaudrate", &v) && v > 0)
        d->baudrate = v;
    if (jsonGetInt(element, "analogAddress", &v) && v > 0)
        d->address = v;
    // The one member that can refuse a device: it may be absent, but an unknown text fails the
    // whole request.
    if (jsonGetString(element, "domaintype", text, sizeof(text))) {
        // The list programs print "domain" for a domain name; a page that saves what it read sends it back.
        if (strcmp(text, "domain name") == 0 || strcmp(text, "domain") == 0)
            d->domainType = DOMAIN_TYPE_DOMAIN_NAME;
        else if (strcmp(text, "ip") == 0)
            d->domainType = DOMAIN_TYPE_IP;
        else
            return false;
    }
    // Zero is a valid value here, unlike for the numbers above.
    if (jsonGetInt(element, "customnum", &v) && v >= 0)
        d->customNum = v;
    return true;
}

} // namespace

int cgiMain()
{
    cJSON *body = readJsonBody();
    // The lookup accepts a NULL body and returns NULL, so a body that could not be read simply
    // gives n = 0.
    const cJSON *data = cJSON_GetObjectItemCaseSensitive(body, "data");
    int n = cJSON_IsArray(data) ? cJSON_GetArraySize(data) : 0;
    DeviceInfo *records = allocDeviceRecords(n);
    bool ok = records != nullptr;
    int i = 0;
    const cJSON *element = nullptr;
    cJSON_ArrayForEach(element, data)
    {
        // ok is tested first so that a failed allocation is never indexed.
        if (!ok || !readDevice(element, &records[i++])) {
            ok = false;
            break;
        }
    }
    cJSON_Delete(body);
    int r = WEB_RESULT_FAIL;
    if (ok) {
        // Sent only after the whole list has been converted: if the third device is refused, the
        // first two are not stored either.
        r = sendDeviceBatches(CGI_MSG_SET_DEVICES, records, n, nullptr);
    }
    if (records != nullptr) {
        // The records hold control and RTSP passwords. explicit_bzero is used because a plain
        // memset just before free may be optimised away; it also runs when the request failed.
        explicit_bzero(records, static_cast<size_t>(n) * sizeof(DeviceInfo));
        free(records);
    }
    printHttpResult(r);
    return 0;
}
