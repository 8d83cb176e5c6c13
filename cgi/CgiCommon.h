// Module shared by every CGI program: the connection to the controller (or the production service),
// one request and its reply under one deadline, the HTTP answer printed exactly once, the JSON body
// of the request, and the login every program passes before it sends anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/select.h>
#include <sys/time.h>

#include "common/CgiMsg.h"

struct cJSON;

#define CGI_REPLY_TIMEOUT_SEC 5
#define CGI_REPLY_BUF_LEN 512000
#define CGI_REPLY_PAYLOAD_MAX (CGI_REPLY_BUF_LEN - CGI_MSG_HEADER_LEN)

enum WebResult {
    WEB_RESULT_OK = 0,
    WEB_RESULT_FAIL = -1,
    WEB_RESULT_SELECT_ERROR = -2,
    WEB_RESULT_TIMEOUT = -3,
    WEB_RESULT_DEVICE_REFUSED = -4,
    WEB_RESULT_SEARCHING = 3,
    WEB_RESULT_NO_FILE_NAME = -5,
    WEB_RESULT_NO_FILE_SIZE = -6,
    WEB_RESULT_FILE_TOO_LARGE = -7,
    WEB_RESULT_FILE_OPEN_FAIL = -8,
    WEB_RESULT_SAVE_FAIL = -9,
};

// What a program needs of the user who asks.
enum WebAccess {
    WEB_ACCESS_USER = 1,  // any valid web user: reading and camera control
    WEB_ACCESS_ADMIN = 2, // changes, user management, production values, secrets
};

int connectUnixSocket(const char *path);
int connectLinesideAgent();
int sendCgiRequest(int fd, int msgType, const void *payload, int payloadLen);
void printHttpText(const char *body);
void printHttpResult(int code);
void fdSetOne(fd_set *set, int fd);
void setTimeval(struct timeval *tv, long sec, long usec);

// Prints a whole answer with a status line of its own (401, 500); once, like the others.
void printHttpStatus(int status, const char *reason, const char *extraHeader, const char *body);

// Waits for and reads one reply on fd under one deadline of CGI_REPLY_TIMEOUT_SEC over the whole
// reply. The header lands in *header; with payload non-null the payload (msgLen - 148 bytes, at
// most payloadMax) lands there and its length in *payloadLen, and a reply without payload is a
// failure. WEB_RESULT_OK, WEB_RESULT_FAIL (short header, peer closed early),
// WEB_RESULT_SELECT_ERROR or WEB_RESULT_TIMEOUT. success is not looked at.
int recvCgiReply(int fd, CgiMsgHeader *header, void *payload, size_t payloadMax, size_t *payloadLen);

// One whole exchange with the controller: connect, send, read the reply as recvCgiReply, close.
int cgiExchange(int msgType, const void *request, int requestLen, CgiMsgHeader *header, void *payload,
                size_t payloadMax, size_t *payloadLen);

// One exchange whose answer is a list of recordSize-byte records: WEB_RESULT_OK with *count records
// in payload (0 for a successful answer without payload); WEB_RESULT_FAIL for a failed answer or a
// payload that is not a whole number of records; or the waiting results of recvCgiReply.
int cgiExchangeList(int msgType, const void *request, int requestLen, size_t recordSize, void *payload,
                    size_t payloadMax, size_t *count);

// The request's JSON body (CONTENT_LENGTH bytes of standard input, at most the body limit); null
// when absent, too long, unreadable or not JSON. The caller deletes it.
cJSON *readJsonBody();

// JSON members of the expected type; false when absent or of another type.
bool jsonGetInt(const cJSON *object, const char *name, int *value);
bool jsonGetString(const cJSON *object, const char *name, char *buf, size_t size);

// Prints the document with cJSON's formatted printer through printHttpText; when it cannot be
// printed, "Failed to print monitor." on standard error and the result -1. The caller deletes it.
void printJsonDocument(const cJSON *document);

// Adds the text of a fixed-width field (width bytes, terminated or not) as the string member name;
// false when it cannot be added.
bool jsonAddField(cJSON *object, const char *name, const char *field, size_t width);

// The access the running program needs: WEB_ACCESS_ADMIN unless the program defines its own.
int cgiProgramAccess();

// Checks the request's HTTP Basic credentials with the controller. 0 when granted; otherwise the
// 401 (or a failure) has been printed and the program must stop.
int webAuthorize(int access);

// The program's own body, called once the form is read and the user authorised.
int cgiMain();
