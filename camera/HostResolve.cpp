// Host-name resolution for camera addresses; see HostResolve.h.
#include "camera/HostResolve.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/ShellCommand.h"
#include "common/Utils.h"


namespace {

bool isIpv4Text(const char *text)
{
    struct in_addr addr;
    return inet_pton(AF_INET, text, &addr) == 1;
}

long long monotonicMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits for the child; with SIGCHLD ignored the kernel reaps it itself and waitpid answers ECHILD
// once it is gone, which is as good an end as a status.
void reapChild(pid_t pid)
{
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

int running_command(const char *const argv[], char *output, int outputSize, int timeoutMs)
{
    if (output == nullptr || outputSize < 1) {
        return -1;
    }
    output[0] = '\0';
    int fds[2];
    if (argv == nullptr || argv[0] == nullptr || pipe2(fds, O_CLOEXEC) != 0) {
        fprintf(stderr, "%s %s %d was error\n", __FILE__, "running_command", __LINE__);
        return -1;
    }
    pid_t pid = -1;
    SpawnOptions options;
    options.stdoutFd = fds[1];
    options.stdinNull = true;
    options.ownProcessGroup = true;
    if (spawnClean(argv, options, &pid) != 0) {
        close(fds[0]);
        close(fds[1]);
        fprintf(stderr, "%s %s %d was error\n", __FILE__, "running_command", __LINE__);
        return -1;
    }
    close(fds[1]);

    int used = 0;
    long long deadline = monotonicMs() + timeoutMs;
    for (;;) {
        long long left = deadline - monotonicMs();
        if (left <= 0) {
            break;
        }
        struct pollfd pfd = {fds[0], POLLIN, 0};
        int n = poll(&pfd, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        char chunk[256];
        ssize_t got = read(fds[0], chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break; // end of its output
        }
        // Keep what fits, but go on reading so a talkative tool is not blocked on a full pipe.
        int room = outputSize - 1 - used;
        int take = static_cast<int>(got) < room ? static_cast<int>(got) : room;
        if (take > 0) {
            memcpy(output + used, chunk, static_cast<size_t>(take));
            used += take;
        }
    }
    output[used] = '\0';
    close(fds[0]);
    // The output has ended (or the time is up); give the tool the rest of its time to exit.
    while (monotonicMs() < deadline) {
        pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            return 0; // ended (ECHILD: SIGCHLD is ignored and the kernel reaped it)
        }
        if (r < 0 && errno != EINTR) {
            break;
        }
        msleep(5);
    }
    // Still running at the limit: stop it and whatever it started, then reap it.
    kill(-pid, SIGKILL);
    reapChild(pid);
    return 0;
}

void getIpByLocalDomainWith(const char *tool, const char *name, char *output)
{
    if (output == nullptr) {
        return;
    }
    if (tool == nullptr || name == nullptr) {
        output[0] = '\0';
        return;
    }
    char nameCopy[HOST_TEXT_SIZE];
    copyString(nameCopy, name, sizeof(nameCopy));
    output[0] = '\0';

    // "--" ends the options, so a name that starts with "-" is still taken as a name.
    const char *argv[] = {tool, "-n", "-4", "--", nameCopy, nullptr};
    char text[RUNNING_COMMAND_OUTPUT_SIZE];
    if (running_command(argv, text, sizeof(text), RUNNING_COMMAND_TIMEOUT_MS) != 0) {
        return;
    }
    // The tool prints "name<whitespace>address" on its first line.
    char *line = text;
    line[strcspn(line, "\n")] = '\0';
    char *field = line + strspn(line, " \t");
    field += strcspn(field, " \t");
    field += strspn(field, " \t");
    size_t len = strspn(field, "0123456789.");
    if (len > HOST_TEXT_SIZE - 1) {
        len = HOST_TEXT_SIZE - 1;
    }
    memcpy(output, field, len);
    output[len] = '\0';
}

void getIpByLocalDomain(const char *name, char *output)
{
    getIpByLocalDomainWith(PATH_AVAHI_RESOLVE, name, output);
}

void getIpByDomain(char *host)
{
    if (host == nullptr) {
        return;
    }
    char name[HOST_TEXT_SIZE];
    copyString(name, host, sizeof(name));

    if (strstr(name, ".local") != nullptr) {
        char address[HOST_TEXT_SIZE];
        getIpByLocalDomain(name, address);
        if (isIpv4Text(address)) {
            copyString(host, address, HOST_TEXT_SIZE);
        } else {
            LOG_ERR("resolve %s by multicast DNS fail", name);
        }
        return;
    }

    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET; // the camera classes speak IPv4 only
    hints.ai_socktype = SOCK_DGRAM;
    struct addrinfo *list = nullptr;
    int rc = getaddrinfo(name, nullptr, &hints, &list);
    if (rc != 0) {
        LOG_ERR("Failed to resolve hostname: %s", gai_strerror(rc));
        return;
    }
    char address[INET_ADDRSTRLEN] = "";
    for (struct addrinfo *p = list; p != nullptr; p = p->ai_next) {
        if (p->ai_family != AF_INET || p->ai_addr == nullptr) {
            continue;
        }
        char text[INET_ADDRSTRLEN];
        const struct sockaddr_in *in = reinterpret_cast<const struct sockaddr_in *>(p->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)) != nullptr) {
            copyString(address, text, sizeof(address)); // the last entry of the list stands
        }
    }
    freeaddrinfo(list);
    if (isIpv4Text(address)) {
        copyString(host, address, HOST_TEXT_SIZE);
    }
}

void getHostFromUrl(const char *url, char *output)
{
    if (output == nullptr) {
        return;
    }
    output[0] = '\0';
    if (url == nullptr) {
        return;
    }
    const char *start = strstr(url, "://");
    if (start == nullptr) {
        return;
    }
    start += 3;
    size_t len = strcspn(start, "/");
    if (len > HOST_TEXT_SIZE - 1) {
        len = HOST_TEXT_SIZE - 1;
    }
    memcpy(output, start, len);
    output[len] = '\0';
}
