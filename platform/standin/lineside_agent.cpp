// Stand-in of the production service lineside_agent: logs its start like the other board tools,
// then serves /tmp/LinesideAgent.sock, one request per connection. Each request is written as one
// line to the agent's log (LINESIDE_AGENT_LOG, default /tmp/lineside-agent.log) and answered with a
// header whose success is 1 for a whole server-upgrade request and 0 for anything else. With
// LINESIDE_AGENT_SILENT set it reads and logs but never answers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "common/AfUnixServer.h"
#include "common/Paths.h"
#include "status/CgiPayloads.h"

namespace {

const char *envOr(const char *name, const char *fallback)
{
    const char *v = getenv(name);
    return v != nullptr && v[0] != '\0' ? v : fallback;
}

void appendLine(const char *path, const std::string &line)
{
    FILE *f = fopen(path, "a");
    if (f == nullptr)
        return;
    fputs(line.c_str(), f);
    fputc('\n', f);
    fclose(f);
}

bool readExactly(int fd, void *buf, size_t len)
{
    char *p = static_cast<char *>(buf);
    size_t got = 0;
    while (got < len) {
        struct pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, 5000) <= 0)
            return false;
        ssize_t n = recv(fd, p + got, len - got, 0);
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// The text of a fixed field with anything unprintable shown as '?', so that the log stays one line.
std::string printable(const char *field, size_t width)
{
    std::string out;
    for (size_t i = 0; i < width && field[i] != '\0'; i++)
        out += (field[i] >= 0x20 && field[i] < 0x7f) ? field[i] : '?';
    return out;
}

void serve(int c, const char *log)
{
    CgiMsgHeader h;
    if (!readExactly(c, &h, sizeof(h)) || h.msgLen < CGI_MSG_HEADER_LEN || h.msgLen > CGI_MSG_HEADER_LEN + 4096) {
        appendLine(log, "bad header");
        return;
    }
    std::string payload(static_cast<size_t>(h.msgLen - CGI_MSG_HEADER_LEN), '\0');
    if (!payload.empty() && !readExactly(c, &payload[0], payload.size())) {
        appendLine(log, "short payload");
        return;
    }
    bool whole = h.msgType == CGI_MSG_UPGRADE_FROM_SERVER && payload.size() == sizeof(CgiServerUpgradeInfo);
    std::string line = "type " + std::to_string(h.msgType) + " length " + std::to_string(payload.size());
    if (whole) {
        CgiServerUpgradeInfo info;
        memcpy(&info, payload.data(), sizeof(info));
        line += " server ip \"" + printable(info.serverIp, sizeof(info.serverIp)) + "\" upgrade file name \"" +
                printable(info.upgradeFileName, sizeof(info.upgradeFileName)) + "\"";
    }
    appendLine(log, line);
    if (getenv("LINESIDE_AGENT_SILENT") != nullptr) {
        char b;
        struct pollfd pfd = {c, POLLIN, 0};
        while (poll(&pfd, 1, 10000) > 0 && recv(c, &b, 1, 0) > 0) {
        }
        return;
    }
    CgiMsgHeader reply;
    memset(&reply, 0, sizeof(reply));
    reply.msgType = h.msgType;
    reply.msgLen = CGI_MSG_HEADER_LEN;
    reply.success = whole ? 1 : 0;
    sendAllBytes(c, &reply, sizeof(reply));
}

} // namespace

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    std::string start = "lineside_agent";
    for (int i = 1; i < argc; i++)
        start += std::string(" ") + argv[i];
    appendLine(envOr("STANDIN_LOG", "/tmp/standin-calls.log"), start);
    const char *log = envOr("LINESIDE_AGENT_LOG", "/tmp/lineside-agent.log");
    int fd = createAfUnixServer(PATH_LINESIDE_AGENT_SOCK);
    if (fd < 0) {
        perror("lineside_agent: " PATH_LINESIDE_AGENT_SOCK);
        return 1;
    }
    for (;;) {
        int c = accept(fd, nullptr, nullptr);
        if (c < 0)
            continue;
        serve(c, log);
        close(c);
    }
}
