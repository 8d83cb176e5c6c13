// The CGI programs' form layer over real environments and standard input: query strings,
// urlencoded and multipart bodies, the body limit, line ends and bounded copies.
#include "cgi/WebForm.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Puts body on standard input through a pipe (small bodies fit its buffer; larger ones are written
// by a child) and sets the CGI environment.
class FormEnv {
public:
    // A null length announces the real size of the body, an empty string leaves CONTENT_LENGTH
    // unset, and other text is announced as it stands, even when it is wrong.
    FormEnv(const char *method, const char *type, const std::string &body, const char *length = nullptr)
    {
        // Kept so that the destructor can give the test process its own standard input back.
        savedStdin = dup(STDIN_FILENO);
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        // The child writes every body, whatever its size. A body larger than the pipe's buffer
        // would otherwise block the constructor, as nobody reads before webFormRead is called.
        writer = fork();
        if (writer == 0) {
            close(fds[0]);
            size_t off = 0;
            while (off < body.size()) {
                // write may take only part of the data, so the loop goes on from the offset
                // reached.
                ssize_t n = write(fds[1], body.data() + off, body.size() - off);
                if (n <= 0)
                    break;
                off += static_cast<size_t>(n);
            }
            // _exit skips the exit handlers and buffered output copied from the parent, so the
            // child leaves no trace in the test run.
            _exit(0);
        }
        // While the parent held a write end, a reader would never see the end of the body.
        close(fds[1]);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        setenv("REQUEST_METHOD", method, 1);
        if (type != nullptr)
            setenv("CONTENT_TYPE", type, 1);
        else
            unsetenv("CONTENT_TYPE");
        std::string len = length != nullptr ? length : std::to_string(body.size());
        if (length != nullptr && *length == '\0')
            unsetenv("CONTENT_LENGTH");
        else
            setenv("CONTENT_LENGTH", len.c_str(), 1);
        // A query left by an earlier test must not leak in. A test that wants one sets it after
        // constructing this object.
        unsetenv("QUERY_STRING");
    }
    ~FormEnv()
    {
        dup2(savedStdin, STDIN_FILENO);
        close(savedStdin);
        // The child may still be writing a body that was refused unread. It is killed first so
        // that waitpid cannot hang, then reaped.
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        // The parsed form is held by the module and not by this object, so it has to be cleared
        // between cases.
        webFormReset();
    }

private:
    int savedStdin;
    pid_t writer;
};

// The buffer is filled with x, so an absent field reads as empty only if webFormString really
// writes a terminator.
std::string field(const char *name, size_t size = 128)
{
    std::string buf(size, 'x');
    webFormString(name, &buf[0], size);
    return std::string(buf.c_str());
}

} // namespace

TEST(WebForm, QueryStringFieldsDecodeAndAbsentFieldsReadEmpty)
{
    FormEnv env("GET", nullptr, "");
    // %zz has no hex digits and %4 is cut short, so both stay as written; a bare name like flag
    // counts as empty.
    setenv("QUERY_STRING", "channel=12&name=a+b%2Fc&bad=%zz%4&empty=&flag", 1);
    ASSERT_EQ(webFormRead(), 0);
    EXPECT_EQ(field("channel"), "12");
    EXPECT_EQ(field("name"), "a b/c");
    EXPECT_EQ(field("bad"), "%zz%4");
    EXPECT_EQ(field("empty"), "");
    EXPECT_EQ(field("flag"), "");
    EXPECT_EQ(field("missing"), "");
    char small[4];
    // Four bytes hold three characters and the terminator, so "a b/c" becomes "a b" and the cut is
    // reported.
    EXPECT_EQ(webFormString("name", small, sizeof(small)), WEB_FORM_TRUNCATED);
    EXPECT_STREQ(small, "a b");
}

TEST(WebForm, LineEndRunsBecomeOneLineFeed)
{
    // CR LF and LF CR each count as one line end, as does a lone CR or LF. Two CRs in a row are
    // two line ends, hence the double feed at the end.
    FormEnv env("POST", "application/x-www-form-urlencoded", "t=a%0D%0Ab%0Dc%0Ad%0A%0De%0D%0D");
    ASSERT_EQ(webFormRead(), 0);
    EXPECT_EQ(field("t"), "a\nb\nc\nd\ne\n\n");
}

TEST(WebForm, BodyLengthTable)
{
    struct Case {
        const char *label;
        std::string body;
        const char *length;
        int expect;
    } cases[] = {
        {"exact", "a=1", nullptr, 0},
        {"shorter body than announced", "a=1", "10", -1},
        {"non-numeric", "a=1", "3x", -1},
        {"negative", "a=1", "-3", -1},
        {"10^12 refused before reading", "a=1", "1000000000000", -1},
        {"above the limit", "a=1", "262145", -1},
        {"a whole body one byte above the limit", "a=" + std::string(WEB_FORM_BODY_LIMIT - 1, 'x'), nullptr, -1},
        {"a whole body of the limit", "a=" + std::string(WEB_FORM_BODY_LIMIT - 2, 'x'), nullptr, 0},
        {"absent reads no body", "a=1", "", 0},
    };
    for (const Case &c : cases) {
        FormEnv env("POST", "application/x-www-form-urlencoded", c.body, c.length);
        EXPECT_EQ(webFormRead(), c.expect) << c.label;
    }
}

TEST(WebForm, JsonBodyIsLeftOnStandardInput)
{
    FormEnv env("POST", "application/json", "{\"a\":1}");
    ASSERT_EQ(webFormRead(), 0);
    char buf[16] = {};
    // All 7 bytes must still be in the pipe after webFormRead. One byte of the zeroed buffer is
    // held back as terminator.
    ASSERT_EQ(read(STDIN_FILENO, buf, sizeof(buf) - 1), 7);
    EXPECT_STREQ(buf, "{\"a\":1}");
}

TEST(WebForm, MultipartFileAndTextFields)
{
    // The length is explicit because the data starts with a zero byte. The 28 bytes are 27
    // characters plus the literal's closing zero, so the file also ends in one. The inner line
    // looks like a delimiter but is not.
    std::string file("\x00\x01\r\n--not-the-boundary\r\nend", 28);
    std::string body = "--XyZ\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n"
                       "--XyZ\r\nContent-Disposition: form-data; name=\"filesrc\"; filename=\"backup.tgz\"\r\n"
                       "Content-Type: application/octet-stream\r\n\r\n" +
                       file + "\r\n--XyZ--\r\n";
    FormEnv env("POST", "multipart/form-data; boundary=XyZ", body);
    ASSERT_EQ(webFormRead(), 0);
    EXPECT_EQ(field("note"), "hello");
    char name[256];
    ASSERT_EQ(webFormFileName("filesrc", name, sizeof(name)), WEB_FORM_OK);
    EXPECT_STREQ(name, "backup.tgz");
    size_t size = 0;
    ASSERT_EQ(webFormFileSize("filesrc", &size), WEB_FORM_OK);
    EXPECT_EQ(size, file.size());
    WebFormFile *f = nullptr;
    ASSERT_EQ(webFormFileOpen("filesrc", &f), WEB_FORM_OK);
    std::string read;
    char piece[5];
    size_t got = 0;
    // The 5-byte piece is smaller than the file, so it takes at least six reads; a successful read
    // of 0 bytes marks the end.
    while (webFormFileRead(f, piece, sizeof(piece), &got) == WEB_FORM_OK && got > 0)
        read.append(piece, got);
    webFormFileClose(f);
    EXPECT_EQ(read, file);
    EXPECT_NE(webFormFileName("note", name, sizeof(name)), WEB_FORM_OK);
    EXPECT_NE(webFormFileOpen("missing", &f), WEB_FORM_OK);
}

TEST(WebForm, BrokenMultipartBodiesAreRefused)
{
    const char *bodies[] = {
        "no delimiter at all",
        "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nnever closed",
        "--XyZ\r\nContent-Disposition: form-data; name=\"a\"", // headers never end
    };
    for (const char *b : bodies) {
        FormEnv env("POST", "multipart/form-data; boundary=XyZ", b);
        EXPECT_EQ(webFormRead(), -1) << b;
    }
    // The body is a proper closing delimiter, but the content type names no boundary to look for.
    FormEnv env("POST", "multipart/form-data", "--XyZ--\r\n");
    EXPECT_EQ(webFormRead(), -1) << "no boundary";
}
