// What the web programs share beyond the frame: form numbers and texts, one request with its
// result, one request with its data, and the texts of format-built JSON.
#pragma once

#include <cstddef>
#include <string>

#include "cgi/CgiCommon.h"

// The decimal value of a form field read into a buffer of size bytes (the usual text-to-integer
// conversion: no digits gives 0, an absent field too).
int formInt(const char *name, size_t size = 128);
// The field's text into buf; true when the field is present and not empty.
bool formText(const char *name, char *buf, size_t size);

// A request whose answer carries no data: WEB_RESULT_OK when the controller carried it out,
// WEB_RESULT_FAIL when it did not, or a waiting result. reply (may be null) gets the answer's header.
int cgiRequest(int msgType, const void *payload, int payloadLen, CgiMsgHeader *reply = nullptr);

// A request whose answer is data: WEB_RESULT_OK with *got bytes in payload when the controller
// carried it out and sent a payload; WEB_RESULT_FAIL otherwise; or a waiting result.
int cgiFetch(int msgType, const void *request, int requestLen, void *payload, size_t payloadMax, size_t *got);

// cgiFetch of one whole record of size bytes (zeroed first); a shorter answer is a failure.
int cgiFetchRecord(int msgType, const void *request, int requestLen, void *record, size_t size);

// A list into a reply buffer of its own: the buffer (the caller frees it) with *got bytes (0 for an
// empty list), or null with the result to print in *result.
void *cgiFetchAll(int msgType, const void *request, int requestLen, size_t *got, int *result);

// The programs that report a failed wait as a plain failure.
int waitFailIsFail(int result);

// Prints the result of a request without data: 0, -1, or the waiting result.
void printRequestResult(int msgType, const void *payload, int payloadLen);

// A fixed-width field (width bytes, terminated or not) as JSON string contents: the double quote, the
// backslash and control characters escaped.
std::string jsonEscaped(const char *field, size_t width);
