// Module shared by every CGI program; see CgiCommon.h.
#include "cgi/CgiCommon.h"

#include <cerrno>
#include <cjson/cJSON.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "cgi/WebForm.h"
#include "common/AfUnixServer.h"
#include "common/Paths.h"

namespace {

// Cleared by the first header printed; a second one would end up inside the body.
bool gHeaderPending = true; // the HTTP header has not been printed yet

// The monotonic clock keeps deadlines right when the wall clock is set during a wait. 12 s and
// 345678901 ns give 12345.
int64_t nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits until fd is readable or the deadline passes: 1 readable, 0 time-out, -1 error.
int waitReadable(int fd, int64_t deadline)
{
    for (;;) {
        // Recomputed on every pass, so a wait interrupted by a signal goes on with the time left
        // and not with a fresh full time-out.
        int64_t left = deadline - nowMs();
        if (left <= 0)
            return 0;
        struct pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            return 0;
        // poll also returns for a hang-up or a socket error; that counts as readable, and the read
        // that follows finds the end or the error.
        return 1;
    }
}

// Reads exactly len bytes before the deadline; a WebResult.
int readExactly(int fd, void *buf, size_t len, int64_t deadline)
{
    char *p = static_cast<char *>(buf);
    size_t got = 0;
    // A stream socket may deliver a record in pieces, so reading goes on until len bytes are in,
    // all against the one deadline.
    while (got < len) {
        int w = waitReadable(fd, deadline);
        if (w < 0)
            return WEB_RESULT_SELECT_ERROR;
        if (w == 0)
            return WEB_RESULT_TIMEOUT;
        ssize_t n = read(fd, p + got, len - got);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the other side closed before len bytes came. The bytes read so far stay in
        // buf, so its content is of use only after WEB_RESULT_OK.
        if (n <= 0)
            return WEB_RESULT_FAIL;
        got += static_cast<size_t>(n);
    }
    return WEB_RESULT_OK;
}

void printHeaderOnce(const char *statusLine, const char *extraHeader, size_t bodyLen)
{
    if (!gHeaderPending)
        return;
    gHeaderPending = false;
    if (statusLine != nullptr)
        printf("%s\r\n", statusLine);
    if (extraHeader != nullptr)
        printf("%s\r\n", extraHeader);
    // The empty line ends the header. bodyLen must be the exact byte count of the body printed
    // next, since the client reads that many.
    printf("Content-Type:text/html\r\nContent-Length:%zu\r\n\r\n", bodyLen);
}

// Shared by printHttpText and printHttpStatus: the first answer wins and later ones are dropped
// silently, so an error must be printed before any success text.
bool gBodyPrinted = false; // exactly one body per run

} // namespace

int connectUnixSocket(const char *path)
{
    // A path as long as sun_path is refused too, because the terminator needs the last byte; this
    // check is what lets the strcpy below fit.
    if (path == nullptr || strlen(path) >= sizeof(sockaddr_un::sun_path))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, path);
    if (connect(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int connectLinesideAgent()
{
    return connectUnixSocket(PATH_LINESIDE_AGENT_SOCK);
}

// Writes header and payload one after the other on the caller's descriptor, which stays open.
// After -1 the stream may hold half a message and cannot be used for another request.
int sendCgiRequest(int fd, int msgType, const void *payload, int payloadLen)
{
    if (payloadLen < 0 || (payloadLen > 0 && payload == nullptr))
        return -1;
    CgiMsgHeader header;
    memset(&header, 0, sizeof(header));
    header.msgType = msgType;
    // msgLen counts the header as well; recvReply subtracts it again to find the payload size.
    header.msgLen = CGI_MSG_HEADER_LEN + payloadLen;
    if (sendAllBytes(fd, &header, sizeof(header)) != 0)
        return -1;
    if (payloadLen > 0 && sendAllBytes(fd, payload, static_cast<size_t>(payloadLen)) != 0)
        return -1;
    return 0;
}

void printHttpText(const char *body)
{
    if (gBodyPrinted)
        return;
    gBodyPrinted = true;
    if (body == nullptr)
        body = "";
    printHeaderOnce(nullptr, nullptr, strlen(body));
    fputs(body, stdout);
    fflush(stdout);
}

void printHttpResult(int code)
{
    // The longest int has 11 characters, which makes a body of 26, so 48 bytes cannot cut it.
    char body[48];
    snprintf(body, sizeof(body), "{\"result\":\"%d\"}\r\n", code);
    printHttpText(body);
}

void printHttpStatus(int status, const char *reason, const char *extraHeader, const char *body)
{
    if (gBodyPrinted)
        return;
    gBodyPrinted = true;
    if (body == nullptr)
        body = "";
    char line[96];
    // A CGI program reports its status to the web server through this header line, so it is
    // printed first. Without one, as in printHttpText, the server answers 200.
    snprintf(line, sizeof(line), "Status: %d %s", status, reason != nullptr ? reason : "");
    printHeaderOnce(line, extraHeader, strlen(body));
    fputs(body, stdout);
    fflush(stdout);
}

// Empties the set first, so descriptors added earlier are lost. fd must be below FD_SETSIZE.
void fdSetOne(fd_set *set, int fd)
{
    FD_ZERO(set);
    FD_SET(fd, set);
}

void setTimeval(struct timeval *tv, long sec, long usec)
{
    tv->tv_sec = sec;
    tv->tv_usec = usec;
}

namespace {

// recvCgiReply; with allowEmpty a reply without payload is read as an empty one.
int recvReply(int fd, CgiMsgHeader *header, void *payload, size_t payloadMax, size_t *payloadLen, bool allowEmpty)
{
    if (header == nullptr)
        return WEB_RESULT_FAIL;
    memset(header, 0, sizeof(*header));
    if (payloadLen != nullptr)
        *payloadLen = 0;
    const int64_t deadline = nowMs() + CGI_REPLY_TIMEOUT_SEC * 1000;
    // The first wait tells a select failure and a silent controller apart.
    int w = waitReadable(fd, deadline);
    if (w < 0)
        return WEB_RESULT_SELECT_ERROR;
    if (w == 0)
        return WEB_RESULT_TIMEOUT;
    int r = readExactly(fd, header, sizeof(*header), deadline);
    if (r != WEB_RESULT_OK)
        return r == WEB_RESULT_TIMEOUT ? WEB_RESULT_FAIL : r;
    if (payload == nullptr)
        return WEB_RESULT_OK;
    if (header->msgLen <= CGI_MSG_HEADER_LEN)
        return allowEmpty && header->msgLen == CGI_MSG_HEADER_LEN ? WEB_RESULT_OK : WEB_RESULT_FAIL;
    size_t announced = static_cast<size_t>(header->msgLen) - CGI_MSG_HEADER_LEN;
    if (announced > CGI_REPLY_PAYLOAD_MAX)
        announced = CGI_REPLY_PAYLOAD_MAX;
    size_t want = announced < payloadMax ? announced : payloadMax;
    r = readExactly(fd, payload, want, deadline);
    // A caller that keeps less than announced (one record) still needs the whole payload to arrive:
    // a controller that closes part way has not answered.
    char rest[4096];
    for (size_t left = announced - want; r == WEB_RESULT_OK && left > 0;) {
        size_t n = left < sizeof(rest) ? left : sizeof(rest);
        r = readExactly(fd, rest, n, deadline);
        left -= n;
    }
    if (r != WEB_RESULT_OK)
        return r == WEB_RESULT_TIMEOUT ? WEB_RESULT_FAIL : r;
    if (payloadLen != nullptr)
        *payloadLen = want;
    return WEB_RESULT_OK;
}

int exchange(int msgType, const void *request, int requestLen, CgiMsgHeader *header, void *payload,
             size_t payloadMax, size_t *payloadLen, bool allowEmpty)
{
    // The caller may read the header whatever the result: no connection leaves it zeroed.
    if (header != nullptr)
        memset(header, 0, sizeof(*header));
    int fd = connectUnixSocket(PATH_CGI_SERVER_SOCK);
    if (fd < 0)
        return WEB_RESULT_FAIL;
    int result = WEB_RESULT_FAIL;
    if (sendCgiRequest(fd, msgType, request, requestLen) == 0)
        result = recvReply(fd, header, payload, payloadMax, payloadLen, allowEmpty);
    close(fd);
    return result;
}

} // namespace

int recvCgiReply(int fd, CgiMsgHeader *header, void *payload, size_t payloadMax, size_t *payloadLen)
{
    return recvReply(fd, header, payload, payloadMax, payloadLen, false);
}

int cgiExchangeList(int msgType, const void *request, int requestLen, size_t recordSize, void *payload,
                    size_t payloadMax, size_t *count)
{
    if (count == nullptr || recordSize == 0 || payload == nullptr)
        return WEB_RESULT_FAIL;
    *count = 0;
    CgiMsgHeader header;
    size_t got = 0;
    // Never more than whole records: a list cut at the buffer still ends on a record.
    size_t room = payloadMax - payloadMax % recordSize;
    // With a 100-byte buffer and 24-byte records room is 96, so at most four records are read. The
    // last argument lets a list without entries succeed with count 0.
    int r = exchange(msgType, request, requestLen, &header, payload, room, &got, true);
    if (r != WEB_RESULT_OK)
        return r;
    // The remainder test catches a payload that does not end on a record, for instance one sent
    // with a different record size.
    if (header.success != 1 || got % recordSize != 0)
        return WEB_RESULT_FAIL;
    *count = got / recordSize;
    return WEB_RESULT_OK;
}

// WEB_RESULT_OK says only that a reply arrived. The success flag in header is not looked at here,
// so the caller has to check it, as webAuthorize does.
int cgiExchange(int msgType, const void *request, int requestLen, CgiMsgHeader *header, void *payload,
                size_t payloadMax, size_t *payloadLen)
{
    return exchange(msgType, request, requestLen, header, payload, payloadMax, payloadLen, false);
}

// Consumes standard input, so it can be used once per run. The caller owns the returned tree and
// frees it with cJSON_Delete; null stands for a bad length, no memory or text that does not parse.
cJSON *readJsonBody()
{
    int64_t length = webContentLength();
    // The limit is applied before the allocation, so the length claimed by the request cannot make
    // the program reserve more than the form limit.
    if (length <= 0 || length > webFormBodyLimit())
        return nullptr;
    char *text = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
    if (text == nullptr)
        return nullptr;
    size_t got = 0;
    while (got < static_cast<size_t>(length)) {
        ssize_t n = read(STDIN_FILENO, text + got, static_cast<size_t>(length) - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // parsed from what arrived
        got += static_cast<size_t>(n);
    }
    text[got] = '\0';
    cJSON *root = cJSON_Parse(text);
    free(text);
    return root;
}

bool jsonGetInt(const cJSON *object, const char *name, int *value)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, name);
    // A missing member gives a null item, which cJSON_IsNumber rejects, so absent and wrongly
    // typed members are treated alike and value keeps its old content.
    if (!cJSON_IsNumber(item) || value == nullptr)
        return false;
    *value = item->valueint;
    return true;
}

bool jsonGetString(const cJSON *object, const char *name, char *buf, size_t size)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, name);
    if (!cJSON_IsString(item) || item->valuestring == nullptr || buf == nullptr || size == 0)
        return false;
    // Text that is too long is cut to size - 1 characters and the result is still true.
    snprintf(buf, size, "%s", item->valuestring);
    return true;
}

// The document stays with the caller. If it is null or cannot be rendered, the failure result is
// printed instead, so the request still gets a body.
void printJsonDocument(const cJSON *document)
{
    char *text = document != nullptr ? cJSON_Print(document) : nullptr;
    if (text == nullptr) {
        fputs("Failed to print monitor.\n", stderr);
        printHttpResult(WEB_RESULT_FAIL);
        return;
    }
    printHttpText(text);
    // The text came from cJSON's allocator and has to go back through its matching free.
    cJSON_free(text);
}

bool jsonAddField(cJSON *object, const char *name, const char *field, size_t width)
{
    if (object == nullptr || name == nullptr || field == nullptr)
        return false;
    // Record fields may fill their whole width without a terminator, so the length is bounded by
    // width and a terminated copy is made for cJSON, which copies it again.
    size_t len = strnlen(field, width);
    char *text = static_cast<char *>(malloc(len + 1));
    if (text == nullptr)
        return false;
    memcpy(text, field, len);
    text[len] = '\0';
    bool added = cJSON_AddStringToObject(object, name, text) != nullptr;
    free(text);
    return added;
}

// Weak default: a program that defines its own cgiProgramAccess replaces it at link time. One that
// does not is open to administrators only, so forgetting the definition errs on the strict side.
__attribute__((weak)) int cgiProgramAccess()
{
    return WEB_ACCESS_ADMIN;
}
