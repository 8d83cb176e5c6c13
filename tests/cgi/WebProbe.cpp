// A test-only web program over the shared module and entry, built twice: for any valid user
// (PROBE_ANY_USER) and for admins. It sends one request of the query field "type" (CGI_MSG_NOOP when
// absent) with, for a JSON body, its number "value" as an int32 payload. With "record=N" the
// reply is a list of N-byte records, printed as {"result":"0","data":[{"text":...}]} with each record's
// first 32 bytes as a text field; otherwise the result code is printed.
#include <cjson/cJSON.h>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cgi/CgiCommon.h"
#include "cgi/WebForm.h"

#ifdef PROBE_ANY_USER
int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}
#endif

namespace {

int formInt(const char *name, int fallback)
{
    char text[32];
    webFormString(name, text, sizeof(text));
    return text[0] != '\0' ? atoi(text) : fallback;
}

} // namespace

int cgiMain()
{
    int type = formInt("type", CGI_MSG_NOOP);
    int record = formInt("record", 0);
    int32_t value = 0;
    int payloadLen = 0;
    const char *contentType = getenv("CONTENT_TYPE");
    if (contentType != nullptr && strcmp(contentType, "application/json") == 0) {
        cJSON *body = readJsonBody();
        int v = 0;
        bool got = body != nullptr && jsonGetInt(body, "value", &v);
        cJSON_Delete(body);
        if (!got) {
            printHttpResult(WEB_RESULT_FAIL);
            return 0;
        }
        value = v;
        payloadLen = sizeof(value);
    }
    CgiMsgHeader reply;
    if (record <= 0) {
        int r = cgiExchange(type, &value, payloadLen, &reply, nullptr, 0, nullptr);
        printHttpResult(r != WEB_RESULT_OK ? r : (reply.success == 1 ? WEB_RESULT_OK : WEB_RESULT_FAIL));
        return 0;
    }
    std::vector<char> payload(CGI_REPLY_PAYLOAD_MAX);
    size_t count = 0;
    int r = cgiExchangeList(type, &value, payloadLen, static_cast<size_t>(record), payload.data(), payload.size(),
                            &count);
    if (r != WEB_RESULT_OK) {
        printHttpResult(r);
        return 0;
    }
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddStringToObject(doc, "result", "0");
    cJSON *data = cJSON_AddArrayToObject(doc, "data");
    for (size_t off = 0; off < count * static_cast<size_t>(record); off += static_cast<size_t>(record)) {
        cJSON *row = cJSON_CreateObject();
        jsonAddField(row, "text", payload.data() + off, record < 32 ? static_cast<size_t>(record) : 32);
        cJSON_AddItemToArray(data, row);
    }
    printJsonDocument(doc);
    cJSON_Delete(doc);
    return 0;
}
