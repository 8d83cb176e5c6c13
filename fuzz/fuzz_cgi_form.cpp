// The CGI programs' request layer as the web server hands a request over: the form (query string,
// urlencoded body, multipart body with its files), the JSON body, and the HTTP Basic credentials of
// the login, from the environment and standard input. Runs in the unit's sandbox, so the login's
// socket is the sandbox's own.
//
// Input: a mode byte (0 GET, 1 urlencoded POST, 2 multipart POST, 3 JSON POST, 4 login), then for the
// POST modes the content type up to a newline, then the query string, body or credentials.
#include "cgi/CgiCommon.h"
#include "cgi/WebForm.h"
#include "fuzz/FuzzSupport.h"

#include <cjson/cJSON.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    return 0;
}

// The program's own body is not part of the layer; the shared module names it.
int cgiMain()
{
    return 0;
}

extern char **environ;

namespace {

// The request's environment in storage of this program, replaced whole for each input: setenv keeps
// every string it was ever given, which ends a long run in memory exhaustion.
class RequestEnvironment {
public:
    void set(const char *name, const std::string &value) { mText[mCount++] = std::string(name) + "=" + value; }
    void install()
    {
        for (size_t i = 0; i < mCount; i++) {
            mPointers[i] = &mText[i][0];
        }
        mPointers[mCount] = nullptr;
        environ = mPointers;
    }
    void clear() { mCount = 0; }

private:
    static constexpr size_t kMax = 8;
    std::string mText[kMax];
    char *mPointers[kMax + 1] = {};
    size_t mCount = 0;
};

RequestEnvironment gEnvironment;

// Standard input holding exactly these bytes.
void setStdin(const uint8_t *data, size_t size)
{
    int fd = memfd_create("body", MFD_CLOEXEC);
    if (fd < 0 || (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) || lseek(fd, 0, SEEK_SET) != 0) {
        abort();
    }
    dup2(fd, STDIN_FILENO);
    close(fd);
}

void readForm()
{
    if (webFormRead() != 0) {
        return;
    }
    char text[64];
    for (const char *name : {"a", "name", "ip", "file", "", "username"}) {
        webFormString(name, text, sizeof(text));
        webFormString(name, text, 1);
    }
    size_t size = 0;
    webFormFileName("file", text, sizeof(text));
    webFormFileSize("file", &size);
    WebFormFile *file = nullptr;
    if (webFormFileOpen("file", &file) == WEB_FORM_OK) {
        char chunk[100];
        size_t got = 1;
        while (got > 0 && webFormFileRead(file, chunk, sizeof(chunk), &got) == WEB_FORM_OK) {
        }
        webFormFileClose(file);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    int mode = in.byte() % 5;
    std::string contentType;
    if (mode == 1 || mode == 2 || mode == 3) {
        while (in.left() > 0) {
            char c = static_cast<char>(in.byte());
            if (c == '\n') {
                break;
            }
            contentType += c;
        }
    }
    size_t len = 0;
    const uint8_t *rest = in.rest(&len);
    std::string text(reinterpret_cast<const char *>(rest), len);
    text = text.substr(0, text.find('\0')); // the environment holds texts
    contentType = contentType.substr(0, contentType.find('\0'));
    gEnvironment.clear();
    gEnvironment.set("REQUEST_METHOD", mode == 0 || mode == 4 ? "GET" : "POST");
    gEnvironment.set("CONTENT_TYPE", contentType);
    gEnvironment.set("CONTENT_LENGTH", std::to_string(len));
    if (mode == 0) {
        gEnvironment.set("QUERY_STRING", text);
    } else if (mode == 4) {
        gEnvironment.set("HTTP_AUTHORIZATION", text);
    }
    gEnvironment.install();
    setStdin(rest, len);
    switch (mode) {
    case 0:
    case 1:
    case 2:
        readForm();
        break;
    case 3: {
        cJSON *body = readJsonBody();
        int number = 0;
        char buf[32];
        jsonGetInt(body, "id", &number);
        jsonGetString(body, "username", buf, sizeof(buf));
        cJSON_Delete(body);
        break;
    }
    default:
        webAuthorize(WEB_ACCESS_USER);
        break;
    }
    webFormReset();
    return 0;
}
