// Custom-button command transports; see CustomCommand.h.
#include "app/CustomCommand.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "camera/HostResolve.h"
#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/SerialPortLock.h"
#include "common/SocketClient.h"
#include "common/Uart.h"
#include "common/Utils.h"

namespace {

// An empty text does not count as digits, so a colon with nothing behind it is not taken for a
// port. The cast is needed because isdigit is undefined for negative char values.
bool allDigits(const char *text)
{
    if (*text == '\0') {
        return false;
    }
    for (; *text != '\0'; text++) {
        if (!isdigit(static_cast<unsigned char>(*text))) {
            return false;
        }
    }
    return true;
}

int sendOverSocket(bool tcp, CustomCommand *c, const char *cameraIp)
{
    // The placeholder has to be replaced before the lookup, which would otherwise be given the
    // braces as a name. Afterwards c->ip no longer holds the placeholder, so a command sent again
    // from the same struct stays with this camera.
    replaceAll(c->ip, sizeof(c->ip), CUSTOM_CURRENT_CAM, cameraIp);
    getIpByDomain(c->ip);
    int fd = tcp ? createTcpClient(c->ip, c->port) : createUdpClient(c->ip, c->port);
    if (fd < 0) {
        LOG_ERR("%s client %s:%d fail", tcp ? "tcp" : "udp", c->ip, c->port);
        return -1;
    }
    const char *p = c->command;
    size_t left = static_cast<size_t>(customCommandLength(c));
    // A TCP send may take only part of the bytes: of 10 bytes with 4 taken, the next round sends
    // the remaining 6. A length of 0 opens and closes the channel without sending.
    while (left > 0) {
        // With MSG_NOSIGNAL a connection closed by the peer shows up as an error return instead of
        // SIGPIPE.
        ssize_t n = send(fd, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            LOG_ERR("send fail: %s", strerror(errno));
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
        if (!tcp) {
            break; // one datagram
        }
    }
    close(fd);
    return 0;
}

} // namespace

void replaceAll(char *text, int size, const char *pattern, const char *replacement)
{
    if (text == nullptr || size < 1 || pattern == nullptr || pattern[0] == '\0' || replacement == nullptr) {
        return;
    }
    size_t patternLen = strlen(pattern);
    std::string out;
    // The result grows in a separate string, since it may be longer than text. Inserted text is
    // not scanned again, so a replacement that contains the pattern cannot loop.
    for (const char *p = text; *p != '\0';) {
        if (strncmp(p, pattern, patternLen) == 0) {
            out += replacement;
            p += patternLen;
        } else {
            out += *p++;
        }
    }
    copyString(text, out.c_str(), size);
}

void substituteUrlHost(char *url, int size, const char *cameraIp)
{
    if (url == nullptr || size < 1 || cameraIp == nullptr) {
        return;
    }
    char host[HOST_TEXT_SIZE];
    getHostFromUrl(url, host);
    if (host[0] == '\0') {
        return;
    }
    // Adding 3 skips "://". This relies on the empty-host return above to cover a URL without it,
    // for which strstr gives null.
    const char *start = strstr(url, "://") + 3;
    size_t hostLen = strcspn(start, "/");
    if (hostLen != strlen(host)) {
        return; // cut by the host field: rebuilding would lose part of it
    }
    char resolved[HOST_TEXT_SIZE];
    copyString(resolved, host, sizeof(resolved));
    replaceAll(resolved, sizeof(resolved), CUSTOM_CURRENT_CAM, cameraIp);
    // Only the name is resolved: "user@" in front and ":port" behind it stay as they are.
    char *name = strrchr(resolved, '@');
    name = (name != nullptr) ? name + 1 : resolved;
    std::string port;
    char *colon = strrchr(name, ':');
    // Only a last colon followed by nothing but digits starts a port. The port is copied before
    // the colon is overwritten, because the copy reads on to the end of the text.
    if (colon != nullptr && allDigits(colon + 1)) {
        port = colon;
        *colon = '\0';
    }
    char address[HOST_TEXT_SIZE];
    copyString(address, name, sizeof(address));
    getIpByDomain(address);
    // For the host part user@cam:80, hostLen is 11, name points at cam and port is ":80". The
    // pieces are then the scheme with "://", "user@", the address, ":80" and whatever follows the
    // host. url is still unchanged while they are gathered and is overwritten only by the last
    // copy.
    std::string out(url, static_cast<size_t>(start - url));
    out.append(resolved, static_cast<size_t>(name - resolved));
    out += address;
    out += port;
    out += start + hostLen;
    copyString(url, out.c_str(), size);
}

int customCommandLength(const CustomCommand *command)
{
    // The result is never negative, so the casts to size_t in the senders cannot turn it into a
    // huge length.
    int len = command->byte;
    if (len < 0) {
        return 0;
    }
    return len > static_cast<int>(sizeof(command->command)) ? static_cast<int>(sizeof(command->command)) : len;
}

int sendCustomTcp(CustomCommand *command, const char *cameraIp)
{
    return sendOverSocket(true, command, cameraIp);
}

int sendCustomUdp(CustomCommand *command, const char *cameraIp)
{
    return sendOverSocket(false, command, cameraIp);
}

int sendCustomUart(const CustomCommand *command, const char *device, int baudrate)
{
    // The serial camera shares the line: its frames and ours never interleave, and it finds the port
    // at its own speed again.
    MutexLockGuard guard(getSerialPortLock(device));
    ssize_t rc = uartWriteWithSettings(device, baudrate, 8, 1, 'N', command->command,
                                       static_cast<size_t>(customCommandLength(command)));
    // Only -1 means the port did not open; any other negative value is a failed write, which is
    // logged and still returns 0.
    if (rc == -1) {
        LOG_ERR("initUart fail");
        return -1;
    }
    if (rc < 0) {
        LOG_ERR("uart write fail");
    }
    return 0;
}
