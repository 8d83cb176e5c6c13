// What the web programs share beyond the frame; see CgiProgram.h.
#include "cgi/CgiProgram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cgi/WebForm.h"

// Turns form fields into numbers and text, runs one exchange with the controller, and prepares
// results and strings for printing. cgiRequest and cgiFetch both go through cgiExchange and then
// fold the header's success flag into the result, so a reply that arrived intact can still end as
// WEB_RESULT_FAIL. cgiFetchRecord adds a length check on top of cgiFetch. The form functions
// search the entries webFormRead has stored, so the form must be read before they are called.
int formInt(const char *name, size_t size)
{
    std::vector<char> buf(size);
    webFormString(name, buf.data(), size);
    return atoi(buf.data());
}

bool formText(const char *name, char *buf, size_t size)
{
    if (buf == nullptr || size == 0)
        return false;
    buf[0] = '\0';
    int r = webFormString(name, buf, size);
    // A value cut to fit buf still counts as present; an absent or empty one gives false.
    return (r == WEB_FORM_OK || r == WEB_FORM_TRUNCATED) && buf[0] != '\0';
}

int cgiRequest(int msgType, const void *payload, int payloadLen, CgiMsgHeader *reply)
{
    CgiMsgHeader header;
    int r = cgiExchange(msgType, payload, payloadLen, &header, nullptr, 0, nullptr);
    if (reply != nullptr)
        *reply = header;
    if (r != WEB_RESULT_OK)
        return r;
    return header.success == 1 ? WEB_RESULT_OK : WEB_RESULT_FAIL;
}

int cgiFetch(int msgType, const void *request, int requestLen, void *payload, size_t payloadMax, size_t *got)
{
    CgiMsgHeader header;
    int r = cgiExchange(msgType, request, requestLen, &header, payload, payloadMax, got);
    if (r != WEB_RESULT_OK)
        return r;
    return header.success == 1 ? WEB_RESULT_OK : WEB_RESULT_FAIL;
}

int waitFailIsFail(int result)
{
    // -2 and -3 become -1, while other codes such as WEB_RESULT_DEVICE_REFUSED (-4) pass through
    // unchanged.
    return result == WEB_RESULT_SELECT_ERROR || result == WEB_RESULT_TIMEOUT ? WEB_RESULT_FAIL : result;
}

void printRequestResult(int msgType, const void *payload, int payloadLen)
{
    printHttpResult(cgiRequest(msgType, payload, payloadLen));
}

int cgiFetchRecord(int msgType, const void *request, int requestLen, void *record, size_t size)
{
    memset(record, 0, size);
    size_t got = 0;
    int r = cgiFetch(msgType, request, requestLen, record, size, &got);
    // A short reply would leave the record's tail zeroed and look complete, so it becomes a
    // failure; an earlier error keeps its own code.
    return r == WEB_RESULT_OK && got < size ? WEB_RESULT_FAIL : r;
}

// The record size of 1 lets any byte count pass as whole records, so the caller must divide *got
// by its own record size.
void *cgiFetchAll(int msgType, const void *request, int requestLen, size_t *got, int *result)
{
    void *buf = calloc(1, CGI_REPLY_PAYLOAD_MAX);
    // A list the controller answers without payload is an empty list, printed as one, not a failure.
    *result = buf != nullptr ? cgiExchangeList(msgType, request, requestLen, 1, buf, CGI_REPLY_PAYLOAD_MAX, got)
                             : WEB_RESULT_FAIL;
    if (*result != WEB_RESULT_OK) {
        free(buf);
        return nullptr;
    }
    return buf;
}

std::string jsonEscaped(const char *field, size_t width)
{
    std::string out;
    size_t len = strnlen(field, width);
    for (size_t i = 0; i < len; i++) {
        unsigned char c = static_cast<unsigned char>(field[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            snprintf(esc, sizeof(esc), "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
