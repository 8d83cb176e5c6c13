// The camera-list programs' shared parts; see DeviceLists.h.
#include "cgi/DeviceLists.h"

#include <cjson/cJSON.h>
#include <cstdlib>
#include <cstring>

#include "cgi/WebForm.h"

// Moves camera records between JSON and the controller's fixed-size DeviceInfo images, and sends
// lists of ids to delete. On the way in, runSetOnvifDevices builds zeroed records from the request
// body and passes them to sendDeviceBatches, which splits them over several requests. On the way
// out, runGetOnvifDevices takes one reply buffer from cgiFetchAll and prints a JSON row per whole
// record. runDeleteIds uses form text instead of JSON and sends its ids in a single request.
DeviceInfo *allocDeviceRecords(int n)
{
    return n > 0 ? static_cast<DeviceInfo *>(calloc(static_cast<size_t>(n), sizeof(DeviceInfo))) : nullptr;
}

int sendDeviceBatches(int msgType, const DeviceInfo *records, int n, CgiMsgHeader *reply)
{
    // One record more than CGI_DEVICES_PER_REQUEST makes two requests, the second with a single
    // record. Batches already carried out are not undone when a later one fails, and n of 0 sends
    // nothing and returns WEB_RESULT_OK.
    for (int first = 0; first < n; first += CGI_DEVICES_PER_REQUEST) {
        int batch = n - first < CGI_DEVICES_PER_REQUEST ? n - first : CGI_DEVICES_PER_REQUEST;
        int r = cgiRequest(msgType, records + first, batch * static_cast<int>(sizeof(DeviceInfo)), reply);
        if (r != WEB_RESULT_OK)
            return r;
    }
    return WEB_RESULT_OK;
}

void runSetOnvifDevices(int msgType)
{
    cJSON *body = readJsonBody();
    const cJSON *data = cJSON_GetObjectItemCaseSensitive(body, "data");
    // cJSON lookups accept null, so a missing body, a missing "data" and a "data" that is not an
    // array all give n = 0, and the null records below lead to the failure answer.
    int n = cJSON_IsArray(data) ? cJSON_GetArraySize(data) : 0;
    DeviceInfo *records = allocDeviceRecords(n);
    if (records == nullptr) {
        cJSON_Delete(body);
        printHttpResult(WEB_RESULT_FAIL);
        return;
    }
    int i = 0;
    const cJSON *element = nullptr;
    cJSON_ArrayForEach(element, data)
    {
        // The index stays below n because records was sized from the same array this loop walks.
        DeviceInfo *d = &records[i++];
        // The store refuses a record without a valid stream port and serial set-up, so the fields
        // this form does not carry get the values of a new camera instead of zero.
        d->rtspPort = CGI_DEVICE_DEFAULT_RTSP_PORT;
        d->baudrate = CGI_DEVICE_DEFAULT_BAUDRATE;
        d->address = CGI_DEVICE_DEFAULT_ADDRESS;
        d->analogProtocol = PROTOCOL_VISCA;
        char type[64];
        int v = 0;
        jsonGetString(element, "ip", d->ip, sizeof(d->ip));
        // A missing, zero or negative port leaves the zero from calloc; camId below follows the
        // same rule.
        if (jsonGetInt(element, "ctrlPort", &v) && v > 0)
            d->ctrlPort = v;
        // Both "domain name" and "domain" are accepted, the second being what runGetOnvifDevices
        // prints; any other text means an IP address.
        if (jsonGetString(element, "type", type, sizeof(type)))
            d->domainType = strcmp(type, "domain name") == 0 || strcmp(type, "domain") == 0 ? DOMAIN_TYPE_DOMAIN_NAME
                                                                                              : DOMAIN_TYPE_IP;
        jsonGetString(element, "ctrlUser", d->ctrlUsername, sizeof(d->ctrlUsername));
        jsonGetString(element, "ctrlPwd", d->ctrlPassword, sizeof(d->ctrlPassword));
        if (jsonGetInt(element, "camId", &v) && v > 0)
            d->channel = v;
        d->networkProtocol = PROTOCOL_ONVIF;
    }
    cJSON_Delete(body);
    CgiMsgHeader reply;
    memset(&reply, 0, sizeof(reply));
    int r = sendDeviceBatches(msgType, records, n, &reply);
    // The records hold camera passwords, so they are wiped before the memory goes back to the
    // heap; explicit_bzero is not optimised away as a plain memset before free could be.
    explicit_bzero(records, static_cast<size_t>(n) * sizeof(DeviceInfo));
    free(records);
    // Only a plain failure is refined into -4, and only when the controller gave that error code;
    // a timeout or select error is printed as it is.
    if (r == WEB_RESULT_FAIL && reply.success != 1 && reply.errorCode == CGI_ERR_DEVICE_REFUSED)
        r = WEB_RESULT_DEVICE_REFUSED;
    printHttpResult(r);
}

void runGetOnvifDevices(int msgType, const char *channelName)
{
    size_t got = 0;
    int r = WEB_RESULT_FAIL;
    DeviceInfo *list = static_cast<DeviceInfo *>(cgiFetchAll(msgType, nullptr, 0, &got, &r));
    if (list == nullptr) {
        printHttpResult(r);
        return;
    }
    // Integer division drops an incomplete record at the end, so the loop never reads past the
    // received bytes.
    size_t n = got / sizeof(DeviceInfo);
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddStringToObject(doc, "result", "0");
    cJSON *data = cJSON_AddArrayToObject(doc, "data");
    for (size_t i = 0; i < n && data != nullptr; i++) {
        const DeviceInfo &d = list[i];
        cJSON *row = cJSON_CreateObject();
        cJSON_AddNumberToObject(row, "id", d.id);
        cJSON_AddNumberToObject(row, channelName, d.channel);
        cJSON_AddStringToObject(row, "type",
                                d.domainType == DOMAIN_TYPE_IP            ? "ip"
                                : d.domainType == DOMAIN_TYPE_DOMAIN_NAME ? "domain"
                                                                          : " ");
        // The width goes along because a full field may have no terminator.
        jsonAddField(row, "ip", d.ip, sizeof(d.ip));
        cJSON_AddStringToObject(row, "protocol", d.networkProtocol == PROTOCOL_ONVIF ? "ONVIF" : " ");
        cJSON_AddNumberToObject(row, "ctrlPort", d.ctrlPort);
        jsonAddField(row, "ctrlUser", d.ctrlUsername, sizeof(d.ctrlUsername));
        jsonAddField(row, "ctrlPwd", d.ctrlPassword, sizeof(d.ctrlPassword));
        cJSON_AddItemToArray(data, row);
    }
    free(list);
    printJsonDocument(doc);
    cJSON_Delete(doc);
}

void runDeleteIds(int msgType)
{
    char text[4096];
    webFormString("id", text, sizeof(text));
    int32_t ids[256];
    int n = 0;
    char *save = nullptr;
    // strtok_r skips empty pieces, so "3,,7" gives the two ids 3 and 7. The bound of 256 keeps n
    // inside ids.
    for (char *part = strtok_r(text, ",", &save); part != nullptr && n < 256; part = strtok_r(nullptr, ",", &save)) {
        char word[64];
        // Emptied on each pass because sscanf writes nothing for a piece of blanks, which then
        // becomes 0 instead of repeating the id before it.
        word[0] = '\0';
        sscanf(part, "%63s", word);
        ids[n++] = atoi(word);
    }
    if (n == 0) {
        printHttpResult(WEB_RESULT_FAIL);
        return;
    }
    printRequestResult(msgType, ids, n * static_cast<int>(sizeof(int32_t)));
}
