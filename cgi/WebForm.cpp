// Form layer of the CGI programs; see WebForm.h.
#include "cgi/WebForm.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

// Parses the query string or the POST body into a list of named entries held in memory, then
// answers lookups from it. webFormRead clears the list and fills it through parseUrlEncoded or
// parseMultipart; the text and file functions find their entry by name and copy from it. Uploaded
// files are kept whole in memory, so an open WebFormFile is just a pointer to an entry and an
// offset. That pointer ties the two together: the list must not be reset or read again while a
// file is open.
struct Entry {
    std::string name;
    std::string value;    // text, or the file's bytes
    std::string fileName; // client-side name of an uploaded file
    bool isFile;
};

std::vector<Entry> gEntries;

const Entry *findEntry(const char *name)
{
    if (name == nullptr)
        return nullptr;
    // The first entry wins when a name occurs twice. The pointer refers into the vector and
    // becomes invalid once entries are added or cleared.
    for (const Entry &e : gEntries)
        if (e.name == name)
            return &e;
    return nullptr;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string urlDecode(const char *s, size_t len)
{
    std::string out;
    out.reserve(len);
    for (size_t i = 0; i < len; i++) {
        // "a+b%2Fc" becomes "a b/c". A percent sign without two hex digits after it, as in "50%"
        // or "%zz", is kept as ordinary text.
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < len && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

void parseUrlEncoded(const char *s, size_t len)
{
    size_t start = 0;
    // Empty pieces, as in "a=1&&b=2", are skipped. Splitting comes before decoding, so an encoded
    // %26 stays part of its value and does not end the field.
    while (start <= len) {
        size_t end = start;
        while (end < len && s[end] != '&')
            end++;
        if (end > start) {
            const char *eq = static_cast<const char *>(memchr(s + start, '=', end - start));
            Entry e;
            e.isFile = false;
            // A piece without an equals sign becomes a name with an empty value. Only the first
            // equals sign separates, so "a=b=c" gives the value "b=c".
            if (eq == nullptr) {
                e.name = urlDecode(s + start, end - start);
            } else {
                size_t nameLen = static_cast<size_t>(eq - (s + start));
                e.name = urlDecode(s + start, nameLen);
                e.value = urlDecode(eq + 1, end - start - nameLen - 1);
            }
            gEntries.push_back(e);
        }
        start = end + 1;
    }
}

// Reads exactly len bytes of standard input; false when it ends first.
bool readBody(std::string &body, size_t len)
{
    body.resize(len);
    size_t got = 0;
    while (got < len) {
        // read may return fewer bytes than asked for, as on a pipe, so the loop continues from got
        // until the whole length is in.
        ssize_t n = read(STDIN_FILENO, &body[got], len - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Value of a header parameter (name="value" or name=value) in a header line; false when absent.
bool headerParam(const std::string &line, const char *param, std::string &out)
{
    size_t plen = strlen(param);
    size_t pos = 0;
    while ((pos = line.find(param, pos)) != std::string::npos) {
        // The match must start the line or follow a separator; otherwise looking for name would
        // also hit the end of filename.
        bool atStart = pos == 0 || line[pos - 1] == ' ' || line[pos - 1] == ';' || line[pos - 1] == '\t';
        size_t after = pos + plen;
        if (!atStart || after >= line.size() || line[after] != '=') {
            // Resuming after the rejected match keeps the search moving forward, so the loop ends.
            pos = after;
            continue;
        }
        after++;
        if (after < line.size() && line[after] == '"') {
            size_t close = line.find('"', after + 1);
            if (close == std::string::npos)
                return false;
            out = line.substr(after + 1, close - after - 1);
        } else {
            size_t close = line.find_first_of("; \t", after);
            out = line.substr(after, close == std::string::npos ? std::string::npos : close - after);
        }
        return true;
    }
    return false;
}

// Walks the body from delimiter to delimiter and returns 0 only on reaching the closing one; a
// malformed or cut-off body gives -1. Parts stored before the error remain in gEntries, which is
// why webFormRead resets the list on failure.
int parseMultipart(const std::string &body, const std::string &boundary)
{
    const std::string delim = "--" + boundary;
    size_t pos = body.find(delim);
    if (pos == std::string::npos)
        return -1;
    pos += delim.size();
    for (;;) {
        // At this point pos is just past a delimiter: two dashes end the body, a line break starts
        // another part.
        if (body.compare(pos, 2, "--") == 0)
            return 0; // closing delimiter
        if (body.compare(pos, 2, "\r\n") != 0)
            return -1;
        pos += 2;
        size_t headersEnd = body.find("\r\n\r\n", pos);
        if (headersEnd == std::string::npos)
            return -1;
        Entry e;
        e.isFile = false;
        bool named = false;
        size_t lineStart = pos;
        while (lineStart < headersEnd) {
            size_t lineEnd = body.find("\r\n", lineStart);
            // The last header line ends where the blank line begins, so the search is held to
            // headersEnd and cannot run into the part's data.
            if (lineEnd == std::string::npos || lineEnd > headersEnd)
                lineEnd = headersEnd;
            std::string line = body.substr(lineStart, lineEnd - lineStart);
            if (strncasecmp(line.c_str(), "Content-Disposition:", 20) == 0) {
                named = headerParam(line, "name", e.name);
                // The presence of a filename makes the part a file, even when the name is empty,
                // as browsers send it when no file was chosen.
                if (headerParam(line, "filename", e.fileName))
                    e.isFile = true;
            }
            lineStart = lineEnd + 2;
        }
        size_t dataStart = headersEnd + 4;
        // The line break before a delimiter belongs to the delimiter, so it is left out of the
        // value, while line breaks inside a file are kept.
        size_t next = body.find("\r\n" + delim, dataStart);
        if (next == std::string::npos)
            return -1;
        e.value = body.substr(dataStart, next - dataStart);
        // A part without a name could not be looked up, so it is passed over without failing the
        // form.
        if (named)
            gEntries.push_back(e);
        pos = next + 2 + delim.size();
    }
}

int copyText(const std::string &text, char *buf, size_t size, bool lineEnds)
{
    if (buf == nullptr || size == 0)
        return WEB_FORM_TRUNCATED;
    size_t out = 0;
    bool cut = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (lineEnds && (c == '\r' || c == '\n')) {
            // CR LF, LF CR, a lone CR or a lone LF: one line end.
            char other = c == '\r' ? '\n' : '\r';
            if (i + 1 < text.size() && text[i + 1] == other)
                i++;
            c = '\n';
        }
        // One byte is held back for the terminator: with size 4, "abcde" is stored as "abc" and
        // reported as truncated, while "abc" fits exactly.
        if (out + 1 >= size) {
            cut = true;
            break;
        }
        buf[out++] = c;
    }
    buf[out] = '\0';
    return cut ? WEB_FORM_TRUNCATED : WEB_FORM_OK;
}

} // namespace

// A read position in an uploaded file; the entry still belongs to gEntries, so only this small
// object is freed on close.
struct WebFormFile {
    const Entry *entry;
    size_t offset;
};

// Weak, so a program that needs another limit can define its own function of this name and the
// linker takes that one.
__attribute__((weak)) int64_t webFormBodyLimit()
{
    return WEB_FORM_BODY_LIMIT;
}

int64_t webContentLength()
{
    const char *text = getenv("CONTENT_LENGTH");
    if (text == nullptr || *text == '\0')
        return -1;
    int64_t value = 0;
    for (const char *p = text; *p != '\0'; p++) {
        if (*p < '0' || *p > '9')
            return -1;
        // Checked before multiplying, so that ten times the value plus a digit of up to 9 still
        // fits in int64_t.
        if (value > (INT64_MAX - 9) / 10)
            return -1;
        value = value * 10 + (*p - '0');
    }
    return value;
}

void webFormReset()
{
    gEntries.clear();
}

int webFormRead()
{
    webFormReset();
    const char *method = getenv("REQUEST_METHOD");
    if (method == nullptr || strcasecmp(method, "POST") != 0) {
        const char *query = getenv("QUERY_STRING");
        if (query != nullptr)
            parseUrlEncoded(query, strlen(query));
        return 0;
    }
    const char *type = getenv("CONTENT_TYPE");
    if (type == nullptr)
        return 0;
    bool urlencoded = strncasecmp(type, "application/x-www-form-urlencoded", 33) == 0;
    bool multipart = strncasecmp(type, "multipart/form-data", 19) == 0;
    if (!urlencoded && !multipart)
        return 0; // JSON and other bodies stay on standard input for the program
    int64_t length = webContentLength();
    // An absent length means an empty body, but one that is set and unreadable, such as "12x",
    // fails the form.
    if (length < 0) {
        if (getenv("CONTENT_LENGTH") != nullptr)
            return -1;
        length = 0;
    }
    // The limit is tested before readBody allocates the full length.
    if (length > webFormBodyLimit())
        return -1;
    std::string body;
    if (!readBody(body, static_cast<size_t>(length)))
        return -1;
    if (urlencoded) {
        parseUrlEncoded(body.data(), body.size());
        return 0;
    }
    std::string boundary;
    if (!headerParam(type, "boundary", boundary) || boundary.empty())
        return -1;
    // Dropping the parts already stored keeps a program from acting on half a form.
    if (parseMultipart(body, boundary) != 0) {
        webFormReset();
        return -1;
    }
    return 0;
}

int webFormString(const char *name, char *buf, size_t size)
{
    const Entry *e = findEntry(name);
    // A file part counts as not found here, and buf still gets an empty string, so callers can use
    // it without checking the result.
    if (e == nullptr || e->isFile) {
        copyText(std::string(), buf, size, false);
        return WEB_FORM_NOT_FOUND;
    }
    return copyText(e->value, buf, size, true);
}

int webFormFileName(const char *name, char *buf, size_t size)
{
    const Entry *e = findEntry(name);
    if (e == nullptr || !e->isFile) {
        copyText(std::string(), buf, size, false);
        return e == nullptr ? WEB_FORM_NOT_FOUND : WEB_FORM_NO_FILE;
    }
    // Unlike field text, the client's file name is copied without changing line ends.
    return copyText(e->fileName, buf, size, false);
}

int webFormFileSize(const char *name, size_t *size)
{
    const Entry *e = findEntry(name);
    if (size == nullptr)
        return WEB_FORM_IO;
    if (e == nullptr || !e->isFile)
        return e == nullptr ? WEB_FORM_NOT_FOUND : WEB_FORM_NO_FILE;
    *size = e->value.size();
    return WEB_FORM_OK;
}

int webFormFileOpen(const char *name, WebFormFile **file)
{
    if (file == nullptr)
        return WEB_FORM_IO;
    *file = nullptr;
    const Entry *e = findEntry(name);
    if (e == nullptr || !e->isFile)
        return e == nullptr ? WEB_FORM_NOT_FOUND : WEB_FORM_NO_FILE;
    *file = new WebFormFile{e, 0};
    return WEB_FORM_OK;
}

int webFormFileRead(WebFormFile *file, char *buf, size_t size, size_t *got)
{
    if (file == nullptr || buf == nullptr || got == nullptr)
        return WEB_FORM_IO;
    // The offset never passes the file's size, so this cannot wrap. At the end *got is 0 with
    // WEB_FORM_OK, which is how a reading loop knows to stop.
    size_t left = file->entry->value.size() - file->offset;
    size_t n = left < size ? left : size;
    memcpy(buf, file->entry->value.data() + file->offset, n);
    file->offset += n;
    *got = n;
    return WEB_FORM_OK;
}

void webFormFileClose(WebFormFile *file)
{
    delete file;
}
