// The web login of every CGI program: the request's HTTP Basic credentials are checked by the
// controller against its web users before anything else is sent; only its success flag is trusted.
// Failed logins are throttled per source address and name (LoginThrottle.h).
#include "cgi/CgiCommon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <time.h>

#include "cgi/LoginThrottle.h"
#include "common/Paths.h"
#include "status/CgiPayloads.h"

namespace {

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Decodes standard base64 (padding optional) into out; -1 on a bad character or no room.
int base64Decode(const char *in, char *out, size_t outSize)
{
    size_t n = 0;
    unsigned bits = 0;
    int count = 0;
    for (const char *p = in; *p != '\0'; p++) {
        if (*p == '=')
            break;
        int v = base64Value(*p);
        if (v < 0)
            return -1;
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            if (n + 1 >= outSize)
                return -1;
            out[n++] = static_cast<char>((bits >> count) & 0xFF);
        }
    }
    out[n] = '\0';
    return static_cast<int>(n);
}

void refuse()
{
    printHttpStatus(401, "Unauthorized", "WWW-Authenticate: Basic realm=\"ptz_keyboard\"",
                    "{\"result\":\"-1\"}\r\n");
}

// A login turned away unchecked: the client may ask again after the given seconds.
void refuseForNow(int seconds)
{
    char retry[32];
    snprintf(retry, sizeof(retry), "Retry-After: %d", seconds);
    printHttpStatus(429, "Too Many Requests", retry, "{\"result\":\"-1\"}\r\n");
}

int64_t monotonicMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

int webAuthorize(int access)
{
    const char *header = getenv("HTTP_AUTHORIZATION");
    if (header == nullptr || strncasecmp(header, "Basic ", 6) != 0) {
        refuse();
        return -1;
    }
    const char *encoded = header + 6;
    while (*encoded == ' ')
        encoded++;
    char decoded[128];
    if (base64Decode(encoded, decoded, sizeof(decoded)) < 0) {
        refuse();
        return -1;
    }
    char *colon = strchr(decoded, ':');
    CgiLoginInfo login;
    memset(&login, 0, sizeof(login));
    // A name or password that does not fit its field is refused, never cut into another account's.
    if (colon == nullptr || colon == decoded || static_cast<size_t>(colon - decoded) >= sizeof(login.user.username) ||
        strlen(colon + 1) >= sizeof(login.user.password)) {
        explicit_bzero(decoded, sizeof(decoded));
        refuse();
        return -1;
    }
    memcpy(login.user.username, decoded, static_cast<size_t>(colon - decoded));
    strcpy(login.user.password, colon + 1);
    explicit_bzero(decoded, sizeof(decoded));

    LoginTicket ticket;
    int wait = loginThrottleAdmit(PATH_WEB_LOGIN_THROTTLE, getenv("REMOTE_ADDR"), login.user.username, monotonicMs(),
                                  &ticket);
    if (wait > 0) {
        explicit_bzero(&login, sizeof(login));
        refuseForNow(wait);
        return -1;
    }
    CgiMsgHeader reply;
    CgiLoginInfo answer;
    memset(&answer, 0, sizeof(answer));
    size_t got = 0;
    int result = cgiExchange(CGI_MSG_LOGIN, &login, sizeof(login), &reply, &answer, sizeof(answer), &got);
    explicit_bzero(&login, sizeof(login));
    if (result != WEB_RESULT_OK) {
        loginThrottleAbandon(PATH_WEB_LOGIN_THROTTLE, &ticket, monotonicMs());
        printHttpResult(result);
        return -1;
    }
    // The password was right whatever the account may reach: only a refused one counts as a guess.
    loginThrottleReport(PATH_WEB_LOGIN_THROTTLE, &ticket, reply.success == 1, monotonicMs());
    answer.user.permission[sizeof(answer.user.permission) - 1] = '\0';
    bool granted = reply.success == 1 && got == sizeof(answer) &&
                   (strcmp(answer.user.permission, "admin") == 0 ||
                    (access == WEB_ACCESS_USER && strcmp(answer.user.permission, "guest") == 0));
    if (!granted) {
        refuse();
        return -1;
    }
    return 0;
}
