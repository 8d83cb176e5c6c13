// The CGI programs' form layer: reads the request's form once (query string, urlencoded body or a
// multipart body with at most one file per field) and answers field lookups. Bodies are refused
// before anything is read when CONTENT_LENGTH is above the program's limit, so no request can make a
// program allocate more than that. One request per process: the state is process-wide.
#pragma once

#include <cstddef>
#include <cstdint>

// Body limit of form and JSON bodies.
#define WEB_FORM_BODY_LIMIT (256 * 1024)
// The configuration upload: its file, and the body that carries it with the multipart framing, so
// that a file somewhat above the file limit is still read and answered with its own result code.
#define WEB_UPLOAD_FILE_LIMIT 1048576
#define WEB_UPLOAD_BODY_LIMIT (WEB_UPLOAD_FILE_LIMIT + 64 * 1024)

enum WebFormResult {
    WEB_FORM_OK = 0,
    WEB_FORM_NOT_FOUND = 1,    // no such field
    WEB_FORM_TRUNCATED = 2,    // the text was cut to the buffer
    WEB_FORM_NO_FILE = 3,      // the field holds no uploaded file
    WEB_FORM_IO = 4,           // the form could not be read
};

// The largest body the running program accepts; programs that take a bigger one (the configuration
// upload) define their own, the others take WEB_FORM_BODY_LIMIT.
int64_t webFormBodyLimit();

// Reads the form from the CGI environment (REQUEST_METHOD, QUERY_STRING, CONTENT_TYPE,
// CONTENT_LENGTH) and standard input. A POST of another content type is left unread on standard
// input (JSON bodies). 0, or -1 when the form cannot be read.
int webFormRead();
// Forgets the form (tests read several forms in one process).
void webFormReset();

// Copies field name's text into buf (size bytes, always terminated): CR/LF pairs and lone CRs become
// one LF. An absent field reads as the empty text.
int webFormString(const char *name, char *buf, size_t size);

// The client-side file name of an uploaded file field.
int webFormFileName(const char *name, char *buf, size_t size);
int webFormFileSize(const char *name, size_t *size);

// Sequential reads of an uploaded file.
struct WebFormFile;
int webFormFileOpen(const char *name, WebFormFile **file);
// Copies up to size bytes; *got 0 at the end. WEB_FORM_OK while bytes come.
int webFormFileRead(WebFormFile *file, char *buf, size_t size, size_t *got);
void webFormFileClose(WebFormFile *file);

// CONTENT_LENGTH as a number: -1 when absent, not a decimal number, or negative.
int64_t webContentLength();
