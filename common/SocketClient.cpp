// IPv4 socket clients; see SocketClient.h.
#include "common/SocketClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
bool validTarget(const char *ip, int port, struct in_addr *out)
{
    if (ip == nullptr || port < 0 || port > 65535) {
        return false;
    }
    return inet_pton(AF_INET, ip, out) == 1;
}

// The port is stored in network byte order: 80 (0x0050) lies in memory as 00 50 on any processor.
void fillAddress(struct sockaddr_in *addr, struct in_addr ip, int port)
{
    memset(addr, 0, sizeof(*addr));
    addr->sin_family = AF_INET;
    addr->sin_port = htons(static_cast<uint16_t>(port));
    addr->sin_addr = ip;
}
} // namespace

// Connects in non-blocking mode so that select can bound the wait, then puts the saved flags back
// on both success paths. Every failure after socket() closes the descriptor.
int createTcpClient(const char *ip, int port)
{
    struct in_addr in;
    if (!validTarget(ip, port, &in)) {
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        perror("socket fail.");
        return -1;
    }
    struct sockaddr_in addr;
    fillAddress(&addr, in, port);
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (connect(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) == 0) {
        fcntl(fd, F_SETFL, flags);
        return fd;
    }
    if (errno != EINPROGRESS) {
        perror("connect errno is not EINPROGRESS.");
        close(fd);
        return -1;
    }
    // A finished connect makes the socket writable, and a refused one makes it ready as well.
    // Readiness therefore only says that the attempt is over, not that it succeeded.
    fd_set rfds;
    fd_set wfds;
    FD_ZERO(&rfds);
    FD_ZERO(&wfds);
    FD_SET(fd, &rfds);
    FD_SET(fd, &wfds);
    struct timeval tv = {3, 0};
    int n = select(fd + 1, &rfds, &wfds, nullptr, &tv);
    if (n == 0) {
        fprintf(stdout, "select timeout.\r\n");
        close(fd);
        return -1;
    }
    if (n < 0) {
        perror("select fail.");
        close(fd);
        return -1;
    }
    if (!FD_ISSET(fd, &rfds) && !FD_ISSET(fd, &wfds)) {
        perror("connect fail.");
        close(fd);
        return -1;
    }
    int soError = 0;
    socklen_t len = sizeof(soError);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) {
        perror("getsockopt fail.");
        close(fd);
        return -1;
    }
    // The second connect call tells the outcome: EISCONN means the connection stands, and any
    // other error is a failure.
    if (connect(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) == 0 || errno == EISCONN) {
        fcntl(fd, F_SETFL, flags);
        return fd;
    }
    perror("connect status is not EISCONN.");
    close(fd);
    return -1;
}

// Connecting a datagram socket sends nothing. It fixes the peer, so plain send works without an
// address and only that peer's datagrams are received.
int createUdpClient(const char *ip, int port)
{
    struct in_addr in;
    if (!validTarget(ip, port, &in)) {
        return -1;
    }
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        perror("socket fail.");
        return -1;
    }
    struct sockaddr_in addr;
    fillAddress(&addr, in, port);
    if (connect(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0) {
        perror("connect fail.");
    }
    return fd;
}

// Port 0 is accepted and lets the kernel pick a free port. Unlike a failed connect in
// createUdpClient, a failed bind closes the socket and returns -1.
int createUdpServer(int port)
{
    if (port < 0 || port > 65535) {
        return -1;
    }
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        perror("socket fail.");
        return -1;
    }
    struct sockaddr_in addr;
    struct in_addr any;
    any.s_addr = htonl(INADDR_ANY);
    fillAddress(&addr, any, port);
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0) {
        perror("bind fail.");
        close(fd);
        return -1;
    }
    return fd;
}
