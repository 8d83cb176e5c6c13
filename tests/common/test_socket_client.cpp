// TCP and UDP clients on loopback: bounded connect, refusal, argument checks, datagram peers.
#include "common/SocketClient.h"

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/common/ProcessProbe.h"

namespace {

// A loopback socket of the given type bound to a free port; listening with the given backlog for TCP.
int boundSocket(int type, int *port, int backlog = 8)
{
    int fd = socket(AF_INET, type, 0);
    struct sockaddr_in a;
    // The port stays zero after the memset, which asks bind for a free one. getsockname then reads
    // back the number the kernel chose, in network byte order.
    memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<struct sockaddr *>(&a), sizeof(a)) != 0) {
        return -1;
    }
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<struct sockaddr *>(&a), &len);
    *port = ntohs(a.sin_port);
    // A datagram socket can receive as soon as it is bound, so listen is for streams alone.
    if (type == SOCK_STREAM && listen(fd, backlog) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(TcpClient, ConnectsInBlockingMode)
{
    int port = 0;
    int server = boundSocket(SOCK_STREAM, &port);
    ASSERT_GE(server, 0);
    int fd = createTcpClient("127.0.0.1", port);
    ASSERT_GE(fd, 0);
    // The connect is bounded in time, yet the descriptor handed back must have O_NONBLOCK clear,
    // so that the caller's reads and writes block as usual.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    // The kernel finishes the handshake from the backlog, so the client could return before this
    // accept ran, all in one thread.
    int peer = accept(server, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(write(fd, "ping", 4), 4);
    char buf[8];
    EXPECT_EQ(read(peer, buf, sizeof(buf)), 4);
    close(peer);
    close(fd);
    close(server);
}

TEST(TcpClient, ClosedPortFailsFast)
{
    int port = 0;
    int probe = boundSocket(SOCK_STREAM, &port);
    ASSERT_GE(probe, 0);
    close(probe); // nothing listens there any more
    testing::internal::CaptureStderr();
    // A closed loopback port answers with a reset, so the failure must come well inside the 3
    // seconds an unanswered connect takes.
    long long start = monoMs();
    EXPECT_EQ(createTcpClient("127.0.0.1", port), -1);
    EXPECT_LT(monoMs() - start, 2000);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("connect"), std::string::npos);
}

// A listener whose accept queue is full drops further handshakes, so the connect never completes:
// the client gives up after its 3 seconds.
TEST(TcpClient, UnansweredConnectEndsAfterThreeSeconds)
{
    int port = 0;
    // With a backlog of 0 Linux still queues one finished connection, as the queue is full once it
    // holds more than the backlog. That is why the first client connects though nobody accepts.
    int server = boundSocket(SOCK_STREAM, &port, 0);
    ASSERT_GE(server, 0);
    int first = createTcpClient("127.0.0.1", port); // fills the queue
    ASSERT_GE(first, 0);
    testing::internal::CaptureStdout();
    long long start = monoMs();
    EXPECT_EQ(createTcpClient("127.0.0.1", port), -1);
    long long took = monoMs() - start;
    EXPECT_NE(testing::internal::GetCapturedStdout().find("select timeout.\r\n"), std::string::npos);
    // The lower edge proves a real wait and not a refusal; the upper one leaves room for a loaded
    // machine.
    EXPECT_GE(took, 2500);
    EXPECT_LT(took, 8000);
    close(first);
    close(server);
}

TEST(TcpClient, BadArgumentsFailAtOnce)
{
    const struct {
        const char *ip;
        int port;
    } cases[] = {{nullptr, 80}, {"127.0.0.1", 65536}, {"127.0.0.1", -1}, {"localhost", 80},
                 {"127.0.0.256", 80}, {"", 80}, {"::1", 80}};
    for (const auto &c : cases) {
        EXPECT_EQ(createTcpClient(c.ip, c.port), -1) << (c.ip ? c.ip : "null") << ":" << c.port;
        EXPECT_EQ(createUdpClient(c.ip, c.port), -1) << (c.ip ? c.ip : "null") << ":" << c.port;
    }
}

TEST(UdpClient, SendsToItsPeer)
{
    int port = 0;
    int server = boundSocket(SOCK_DGRAM, &port);
    ASSERT_GE(server, 0);
    int fd = createUdpClient("127.0.0.1", port);
    ASSERT_GE(fd, 0);
    // send names no address, so it works because createUdpClient has already tied the socket to
    // its peer.
    ASSERT_EQ(send(fd, "\x81\x01\x06\x01", 4, 0), 4);
    char buf[16];
    EXPECT_EQ(recv(server, buf, sizeof(buf), 0), 4);
    close(fd);
    close(server);
}

TEST(UdpServer, BindsAndRefusesATakenPort)
{
    int port = 0;
    int taken = boundSocket(SOCK_DGRAM, &port);
    ASSERT_GE(taken, 0);
    close(taken);
    int fd = createUdpServer(port);
    ASSERT_GE(fd, 0);
    testing::internal::CaptureStderr();
    // fd still holds the port, so this second bind has to fail.
    EXPECT_EQ(createUdpServer(port), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bind fail."), std::string::npos);
    EXPECT_EQ(createUdpServer(65536), -1);
    EXPECT_EQ(createUdpServer(-1), -1);
    close(fd);
}

} // namespace
