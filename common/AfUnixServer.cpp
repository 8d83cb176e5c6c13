// Local stream-socket server and client; see AfUnixServer.h.
//
// The serving loop reads every connection without blocking and keeps each one's progress, so a
// client that sends half a message and stalls holds up nobody: it is closed after its receive
// time-out, and the others are read and answered meanwhile. A message is handed to the callback
// only once all of it has arrived, in a zeroed buffer of its own exact length.
#include "common/AfUnixServer.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/Log.h"
#include "common/Utils.h"

namespace {

// The address record of path; false when the path does not fit it.
bool fillAddress(const char *path, struct sockaddr_un *addr)
{
    memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    if (strlen(path) >= sizeof(addr->sun_path)) {
        return false;
    }
    copyString(addr->sun_path, path, static_cast<int>(sizeof(addr->sun_path)));
    return true;
}

// A Unix-domain stream socket and the address record of path; -1 for a NULL path, one that does not
// fit the record, or no socket.
int openStreamSocket(const char *path, struct sockaddr_un *addr)
{
    if (path == nullptr || !fillAddress(path, addr)) {
        return -1;
    }
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

long long nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

uint32_t readLe32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void setIoTimeouts(int fd)
{
    struct timeval tv = {AF_UNIX_IO_TIMEOUT_SEC, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

// One accepted connection while its message arrives.
struct Connection {
    int fd;
    int got;    // bytes received so far, header included
    int total;  // from the header once it is complete, else 0
    unsigned char header[AF_UNIX_SERVER_MAX_HEADER_LEN];
    unsigned char *message; // total bytes, zeroed, once the header is complete
    long long lastMs;       // last time bytes came (or the connection was accepted)
};

class ServingLoop {
public:
    ServingLoop(AfUnixServer *server, int headerLen, void *user)
        : mServer(server), mHeaderLen(headerLen), mUser(user), mCount(0)
    {
    }
    ~ServingLoop()
    {
        while (mCount > 0) {
            drop(mCount - 1);
        }
    }

    void run()
    {
        while (afUnixServerRunning(mServer) == 1) {
            struct pollfd fds[AF_UNIX_SERVER_MAX_CONNECTIONS + 1];
            int n = 0;
            for (int i = 0; i < mCount; i++) {
                fds[n++] = {mConn[i].fd, POLLIN, 0};
            }
            // A full table leaves further clients in the listen queue: they are accepted, not lost,
            // once a connection ends.
            bool listening = mCount < AF_UNIX_SERVER_MAX_CONNECTIONS;
            if (listening) {
                fds[n++] = {mServer->listenFd, POLLIN, 0};
            }
            int rc = poll(fds, static_cast<nfds_t>(n), waitMs());
            if (afUnixServerRunning(mServer) != 1) {
                break;
            }
            if (rc < 0) {
                if (errno != EINTR) {
                    LOG_ERR("poll failed");
                    msleep(100);
                }
                continue;
            }
            // Connections first, from the last so that dropping one keeps the indices before it.
            int polled = mCount;
            for (int i = polled - 1; i >= 0; i--) {
                if (fds[i].revents != 0) {
                    readFrom(i);
                }
            }
            expireStalled();
            if (listening && fds[n - 1].revents != 0) {
                acceptOne();
            }
        }
    }

private:
    int waitMs() const
    {
        long long wait = AF_UNIX_IO_TIMEOUT_SEC * 1000LL;
        long long now = nowMs();
        for (int i = 0; i < mCount; i++) {
            long long left = mConn[i].lastMs + AF_UNIX_IO_TIMEOUT_SEC * 1000LL - now;
            if (left < wait) {
                wait = left < 0 ? 0 : left;
            }
        }
        return static_cast<int>(wait);
    }

    void acceptOne()
    {
        int fd = accept4(mServer->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EINTR && errno != EAGAIN && afUnixServerRunning(mServer) == 1) {
                LOG_ERR("accept socket failed");
                msleep(100); // out of descriptors: do not spin on a queue that stays readable
            }
            return;
        }
        setIoTimeouts(fd);
        int slot = findFreeClientSlot(mServer->clientFd);
        if (slot < 0) {
            // Served all the same; only the entries are full.
            LOG_ERR("too many clients");
        } else {
            mServer->clientFd[slot] = fd;
        }
        Connection &c = mConn[mCount++];
        c.fd = fd;
        c.got = 0;
        c.total = 0;
        c.message = nullptr;
        c.lastMs = nowMs();
    }

    void readFrom(int i)
    {
        Connection &c = mConn[i];
        for (;;) {
            unsigned char *dst;
            int want;
            if (c.got < mHeaderLen) {
                dst = c.header + c.got;
                want = mHeaderLen - c.got;
            } else {
                dst = c.message + c.got;
                want = c.total - c.got;
            }
            ssize_t r = recv(c.fd, dst, static_cast<size_t>(want), MSG_DONTWAIT);
            if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
                drop(i); // closed or failed before the whole message: no callback
                return;
            }
            if (r < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return; // nothing more for now
            }
            c.got += static_cast<int>(r);
            c.lastMs = nowMs();
            if (c.got == mHeaderLen && c.message == nullptr && !startMessage(c)) {
                drop(i);
                return;
            }
            if (c.message != nullptr && c.got == c.total) {
                dispatch(i);
                return;
            }
        }
    }

    // The header is complete: checks its total and makes the message buffer.
    bool startMessage(Connection &c)
    {
        uint32_t total = readLe32(c.header + 4);
        if (total > AF_UNIX_SERVER_RECV_BUF_LEN) {
            // Refused whole: a cut message would be handled as if it were all there was.
            LOG_ERR("nRecv > AF_UNIX_SERVER_RECV_BUF_LEN (%u)", total);
            return false;
        }
        if (total < static_cast<uint32_t>(mHeaderLen)) {
            LOG_ERR("message length %u below the header", total);
            return false;
        }
        c.message = static_cast<unsigned char *>(calloc(1, total));
        if (c.message == nullptr) {
            LOG_ERR("recvBuffer malloc failed");
            return false;
        }
        memcpy(c.message, c.header, static_cast<size_t>(mHeaderLen));
        c.total = static_cast<int>(total);
        return true;
    }

    void dispatch(int i)
    {
        Connection &c = mConn[i];
        mServer->callback(c.fd, c.message, c.total, mUser);
        drop(i);
        // Whoever waited while the callback ran did not stall: their time-outs start over.
        long long now = nowMs();
        for (int k = 0; k < mCount; k++) {
            mConn[k].lastMs = now;
        }
    }

    void expireStalled()
    {
        long long now = nowMs();
        for (int i = mCount - 1; i >= 0; i--) {
            if (now - mConn[i].lastMs >= AF_UNIX_IO_TIMEOUT_SEC * 1000LL) {
                LOG_ERR("client %d timed out after %d bytes", mConn[i].fd, mConn[i].got);
                drop(i);
            }
        }
    }

    // Closes connection i and frees its entry and buffer; the last connection takes its place.
    void drop(int i)
    {
        Connection &c = mConn[i];
        int slot = findClientSlot(mServer->clientFd, c.fd);
        if (slot >= 0) {
            mServer->clientFd[slot] = 0;
        }
        close(c.fd);
        free(c.message);
        mConn[i] = mConn[mCount - 1];
        mCount--;
    }

    AfUnixServer *mServer;
    int mHeaderLen;
    void *mUser;
    int mCount;
    Connection mConn[AF_UNIX_SERVER_MAX_CONNECTIONS];
};

} // namespace

int createAfUnixServer(const char *path)
{
    struct sockaddr_un addr;
    int fd = openStreamSocket(path, &addr);
    if (fd < 0) {
        LOG_ERR("create socket failed");
        return -1;
    }
    // A socket left by an earlier run.
    unlink(path);
    // The file is made 0600 from the start, not only after the chmod below: nobody else can
    // connect in between.
    mode_t old = umask(0177);
    int rc = bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr));
    umask(old);
    if (rc != 0) {
        LOG_ERR("bind socket failed");
        close(fd);
        return -1;
    }
    if (chmod(path, 0600) != 0) {
        LOG_ERR("chmod failed - %s", path);
        close(fd);
        return -1;
    }
    if (listen(fd, AF_UNIX_SERVER_MAX_CLIENTS) != 0) {
        LOG_ERR("listen socket failed");
        close(fd);
        return -1;
    }
    return fd;
}

int initAfUnixServer(const char *path, AfUnixServer *server, AfUnixServerCallback callback)
{
    if (path == nullptr || server == nullptr || callback == nullptr) {
        return -1;
    }
    int fd = createAfUnixServer(path);
    if (fd < 0) {
        return -1;
    }
    server->listenFd = fd;
    server->callback = callback;
    return 0;
}

int waitMessage(AfUnixServer *server, int headerLen, void *user)
{
    if (server == nullptr || server->callback == nullptr || headerLen < 8 ||
        headerLen > AF_UNIX_SERVER_MAX_HEADER_LEN) {
        return -1;
    }
    ServingLoop *loop = new (std::nothrow) ServingLoop(server, headerLen, user);
    if (loop == nullptr) {
        LOG_ERR("recvBuffer malloc failed");
        return -1;
    }
    loop->run();
    delete loop; // closes what is still open
    return 0;
}

void wakeAfUnixServer(AfUnixServer *server)
{
    if (server != nullptr && server->listenFd > 0) {
        // A shut-down listening socket reads as ready, so the poll returns and the loop sees its
        // running word; the socket itself is closed later by closeAfUnixServer.
        shutdown(server->listenFd, SHUT_RDWR);
    }
}

void closeAfUnixServer(AfUnixServer *server)
{
    if (server == nullptr) {
        return;
    }
    if (afUnixServerRunning(server) == 1) {
        setAfUnixServerRunning(server, 0);
        wakeAfUnixServer(server);
        pthread_join(server->thread, nullptr);
    }
    closeAfUnixClients(server);
}

void closeAfUnixClients(AfUnixServer *server)
{
    if (server == nullptr) {
        return;
    }
    for (int &fd : server->clientFd) {
        if (fd > 0) {
            close(fd);
            fd = 0;
        }
    }
    if (server->listenFd > 0) {
        close(server->listenFd);
        server->listenFd = 0;
    }
}

int findFreeClientSlot(const int clientFd[AF_UNIX_SERVER_MAX_CLIENTS])
{
    return findClientSlot(clientFd, 0);
}

int findClientSlot(const int clientFd[AF_UNIX_SERVER_MAX_CLIENTS], int fd)
{
    for (int i = 0; i < AF_UNIX_SERVER_MAX_CLIENTS; i++) {
        if (clientFd[i] == fd) {
            return i;
        }
    }
    return -1;
}

int connectAfUnixServer(const char *path)
{
    struct sockaddr_un addr;
    int fd = openStreamSocket(path, &addr);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int sendAllBytes(int fd, const void *data, size_t len)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    while (len > 0) {
        ssize_t n = send(fd, p, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return -1;
        }
        p += n;
        len -= static_cast<size_t>(n);
    }
    return 0;
}

int sendAfUnixMessage(int fd, void *header, const void *payload, int len)
{
    if (fd < 0 || header == nullptr || len < 0 || (len > 0 && payload == nullptr) ||
        len > AF_UNIX_SERVER_RECV_BUF_LEN - AF_UNIX_DISP_EV_HEADER_LEN) {
        return -1;
    }
    uint32_t total = static_cast<uint32_t>(AF_UNIX_DISP_EV_HEADER_LEN + len);
    unsigned char *h = static_cast<unsigned char *>(header);
    for (int i = 0; i < 4; i++) {
        h[4 + i] = static_cast<unsigned char>(total >> (8 * i));
    }
    if (sendAllBytes(fd, h, AF_UNIX_DISP_EV_HEADER_LEN) != 0) {
        return -1;
    }
    if (len > 0 && sendAllBytes(fd, payload, static_cast<size_t>(len)) != 0) {
        return -1;
    }
    return 0;
}

int waitAfUnixReadable(int fd, int timeoutSec)
{
    if (fd < 0) {
        return -1;
    }
    long long deadline = nowMs() + (timeoutSec > 0 ? timeoutSec : 0) * 1000LL;
    for (;;) {
        long long left = deadline - nowMs();
        struct pollfd p = {fd, POLLIN, 0};
        int rc = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (rc > 0) {
            return 0;
        }
        if (rc == 0 || errno != EINTR) {
            return -1;
        }
    }
}

int recvAfUnixBytes(int fd, void *buf, int len, int timeoutMs)
{
    if (fd < 0 || buf == nullptr || len <= 0) {
        return 0;
    }
    unsigned char *p = static_cast<unsigned char *>(buf);
    long long deadline = nowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    int got = 0;
    while (got < len) {
        long long left = deadline - nowMs();
        struct pollfd pfd = {fd, POLLIN, 0};
        int rc = poll(&pfd, 1, left > 0 ? static_cast<int>(left) : 0);
        if (rc < 0 && errno == EINTR) {
            continue;
        }
        if (rc <= 0) {
            if (rc == 0) {
                errno = ETIMEDOUT;
            }
            break;
        }
        ssize_t n = recv(fd, p + got, static_cast<size_t>(len - got), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ECONNRESET;
            }
            break;
        }
        got += static_cast<int>(n);
    }
    return got;
}

int waitAfUnixAck(int fd, int timeoutSec)
{
    if (waitAfUnixReadable(fd, timeoutSec) != 0) {
        return -1;
    }
    unsigned char header[AF_UNIX_DISP_EV_HEADER_LEN];
    if (recvAfUnixBytes(fd, header, sizeof(header), timeoutSec * 1000) != static_cast<int>(sizeof(header))) {
        return -1;
    }
    return header[9] == 0 ? 0 : -1;
}

void closeAfUnixClient(int fd)
{
    if (fd >= 0) {
        close(fd);
    }
}
