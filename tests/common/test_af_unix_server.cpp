// The local stream-socket server on a temporary path, with the header lengths of both channels, and
// the display's client calls: every way a client can send (or fail to send) its one message.
#include "common/AfUnixServer.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The fixture tests run the server loop on its own thread and play the clients from the test
// thread, once for each header length. The callback stores each message in a shared list under a
// mutex and only then answers with its length, so a client holding its answer can look the message
// up. The server has to be initialised and marked running before its thread starts, and closed
// before its socket file and directory go. The later tests turn to the client calls, with a second
// callback that acknowledges or reports failure, and to argument checks that need no thread.
struct Received {
    int total;
    std::vector<unsigned char> bytes;
};

// Guards gReceived, which the callback fills on the server's side while the test thread reads it.
std::mutex gMutex;
std::vector<Received> gReceived;

// Records the message and answers with its total length (4 bytes).
int recordAndAnswer(int clientFd, void *message, int totalLen, void *)
{
    {
        // The inner block drops the lock before the answer goes out. Storing first matters: a test
        // that sent its answer first could look into gReceived too early.
        std::lock_guard<std::mutex> lock(gMutex);
        const unsigned char *p = static_cast<const unsigned char *>(message);
        gReceived.push_back({totalLen, std::vector<unsigned char>(p, p + totalLen)});
    }
    int32_t answer = totalLen;
    // Without MSG_NOSIGNAL a client that has already gone would raise SIGPIPE and end the test
    // process.
    send(clientFd, &answer, sizeof(answer), MSG_NOSIGNAL);
    return 0;
}

long long nowMs()
{
    // The steady clock does not jump when the wall clock is set, so differences between two calls
    // can be used as bounds.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A header of headerLen bytes saying total, with type and a recognisable pattern in the rest.
std::vector<unsigned char> message(int headerLen, uint32_t total, int payload)
{
    // The size comes from payload alone and the stated length from total, so a test can make the
    // two disagree.
    std::vector<unsigned char> m(static_cast<size_t>(headerLen + payload));
    for (size_t i = 0; i < m.size(); i++) {
        // The value depends only on the index and wraps at 256: byte 36 is 253, byte 37 is 4. The
        // same header length and total therefore rebuild the same bytes for a later comparison.
        m[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    // Has to follow the fill, which would overwrite it. Bytes 4 to 7 hold the total in host byte
    // order.
    memcpy(m.data() + 4, &total, 4);
    return m;
}

bool writeBytes(int fd, const unsigned char *p, size_t n)
{
    // A partial send counts as a failure too.
    return send(fd, p, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
}

// The 4-byte answer, or -1 when the server closed the connection without one (or nothing came in
// timeoutMs).
int readAnswer(int fd, int timeoutMs)
{
    struct pollfd p = {fd, POLLIN, 0};
    // Silence gives -2, kept apart from the -1 of a closed connection, so a test expecting a close
    // fails if the server merely stays quiet.
    if (poll(&p, 1, timeoutMs) != 1) {
        return -2;
    }
    int32_t answer = 0;
    // MSG_WAITALL gathers all 4 bytes even if they come in pieces. End of stream gives 0 and an
    // error -1, and both end up as -1.
    ssize_t n = recv(fd, &answer, sizeof(answer), MSG_WAITALL);
    return n == sizeof(answer) ? answer : -1;
}

class AfUnixServerTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char dir[] = "/tmp/afunix.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        mDir = dir;
        mPath = mDir + "/test.sock";
        {
            std::lock_guard<std::mutex> lock(gMutex);
            gReceived.clear();
        }
        memset(&mServer, 0, sizeof(mServer));
    }

    void start()
    {
        ASSERT_EQ(initAfUnixServer(mPath.c_str(), &mServer, recordAndAnswer), 0);
        // Set before the thread exists, so the loop cannot start and find the flag still down.
        setAfUnixServerRunning(&mServer, 1);
        ASSERT_EQ(pthread_create(&mServer.thread, nullptr, serve, this), 0);
    }

    void TearDown() override
    {
        // One test has already closed the server itself, so this may be a second close. The socket
        // file goes next because rmdir takes only an empty directory.
        closeAfUnixServer(&mServer);
        unlink(mPath.c_str());
        rmdir(mDir.c_str());
    }

    // Static because pthread_create takes a plain function; the fixture comes in through arg.
    static void *serve(void *arg)
    {
        AfUnixServerTest *self = static_cast<AfUnixServerTest *>(arg);
        self->mLoopResult = waitMessage(&self->mServer, GetParam(), nullptr);
        return nullptr;
    }

    std::vector<Received> received()
    {
        // Returns a copy made under the lock, so the caller can inspect it while the server goes
        // on.
        std::lock_guard<std::mutex> lock(gMutex);
        return gReceived;
    }

    int client() { return connectAfUnixServer(mPath.c_str()); }

    std::string mDir;
    std::string mPath;
    AfUnixServer mServer;
    // Starts at 99, which no test accepts, so a 0 shows that waitMessage has returned.
    std::atomic<int> mLoopResult{99};
};

// One client's whole exchange: what it sends, and the total the callback must see (0: none). A
// refused client is closed by the server once it ends its side, or at once when the header alone
// refuses it.
struct ServerCase {
    const char *label;
    std::function<void(int fd, int headerLen)> sendFn;
    std::function<int(int headerLen)> expectedTotal;
    bool closedAtOnce = false;
};

TEST_P(AfUnixServerTest, EveryClientIsHandledOnceWhole)
{
    start();
    const ServerCase cases[] = {
        {"header only",
         [](int fd, int h) {
             auto m = message(h, static_cast<uint32_t>(h), 0);
             writeBytes(fd, m.data(), m.size());
         },
         [](int h) { return h; }},
        {"payload 50 ms after the header",
         [](int fd, int h) {
             auto m = message(h, static_cast<uint32_t>(h + 376), 376);
             writeBytes(fd, m.data(), static_cast<size_t>(h));
             usleep(50000);
             writeBytes(fd, m.data() + h, 376);
         },
         [](int h) { return h + 376; }},
        {"header split across writes",
         [](int fd, int h) {
             auto m = message(h, static_cast<uint32_t>(h + 4), 4);
             writeBytes(fd, m.data(), 3);
             usleep(30000);
             writeBytes(fd, m.data() + 3, 3);
             usleep(30000);
             writeBytes(fd, m.data() + 6, m.size() - 6);
         },
         [](int h) { return h + 4; }},
        {"largest message",
         [](int fd, int h) {
             auto m = message(h, AF_UNIX_SERVER_RECV_BUF_LEN, AF_UNIX_SERVER_RECV_BUF_LEN - h);
             writeBytes(fd, m.data(), m.size());
         },
         [](int) { return AF_UNIX_SERVER_RECV_BUF_LEN; }},
        {"oversize refused",
         [](int fd, int h) {
             auto m = message(h, 200000, 1000);
             writeBytes(fd, m.data(), m.size());
         },
         [](int) { return 0; }},
        {"total below the header",
         [](int fd, int h) {
             auto m = message(h, static_cast<uint32_t>(h - 1), 0);
             writeBytes(fd, m.data(), m.size());
         },
         [](int) { return 0; }},
        {"length field 8, within the header",
         [](int fd, int h) {
             auto m = message(h, 8, 0);
             writeBytes(fd, m.data(), m.size());
         },
         [](int) { return 0; }, true},
        {"short header then close", [](int fd, int h) { writeBytes(fd, message(h, h, 0).data(), 8); },
         [](int) { return 0; }},
        {"payload cut short then close",
         [](int fd, int h) {
             auto m = message(h, static_cast<uint32_t>(h + 100), 100);
             writeBytes(fd, m.data(), m.size() - 1);
         },
         [](int) { return 0; }},
        {"connect and close", [](int, int) {}, [](int) { return 0; }},
    };
    const int h = GetParam();
    for (const ServerCase &c : cases) {
        size_t before = received().size();
        int fd = client();
        ASSERT_GE(fd, 0) << c.label;
        c.sendFn(fd, h);
        int want = c.expectedTotal(h);
        if (want == 0 && !c.closedAtOnce) {
            shutdown(fd, SHUT_WR); // ends what the client sends: the server must close without a call
        }
        int answer = readAnswer(fd, 3000);
        close(fd);
        std::vector<Received> got = received();
        if (want == 0) {
            EXPECT_EQ(answer, -1) << c.label; // closed, no answer
            EXPECT_EQ(got.size(), before) << c.label;
            continue;
        }
        ASSERT_EQ(answer, want) << c.label;
        ASSERT_EQ(got.size(), before + 1) << c.label;
        const Received &r = got.back();
        EXPECT_EQ(r.total, want) << c.label;
        EXPECT_EQ(r.bytes, message(h, static_cast<uint32_t>(want), want - h)) << c.label;
    }
    // Every connection was closed and its entry freed.
    usleep(100000);
    for (int fd : mServer.clientFd) {
        EXPECT_EQ(fd, 0);
    }
}

TEST_P(AfUnixServerTest, ElevenClientsAtOnceAreAllServed)
{
    start();
    const int h = GetParam();
    std::vector<int> fds;
    for (int i = 0; i < 11; i++) {
        int fd = client();
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
    }
    usleep(100000); // all accepted before any sends: more connections than client entries
    for (size_t i = 0; i < fds.size(); i++) {
        // Client i adds i payload bytes, so with 144 the totals run from 144 to 154 and an answer
        // sent to the wrong client shows.
        auto m = message(h, static_cast<uint32_t>(h + i), static_cast<int>(i));
        ASSERT_TRUE(writeBytes(fds[i], m.data(), m.size()));
    }
    for (size_t i = 0; i < fds.size(); i++) {
        EXPECT_EQ(readAnswer(fds[i], 3000), h + static_cast<int>(i)) << i;
        close(fds[i]);
    }
    EXPECT_EQ(received().size(), 11u);
}

TEST_P(AfUnixServerTest, AStalledClientHoldsUpNobodyAndIsClosedAfterItsTimeout)
{
    start();
    const int h = GetParam();
    int stalled = client();
    ASSERT_GE(stalled, 0);
    auto promise = message(h, static_cast<uint32_t>(h + 100), 100);
    ASSERT_TRUE(writeBytes(stalled, promise.data(), static_cast<size_t>(h))); // header, no payload
    usleep(100000);

    long long start = nowMs();
    int other = client();
    auto m = message(h, static_cast<uint32_t>(h), 0);
    ASSERT_TRUE(writeBytes(other, m.data(), m.size()));
    EXPECT_EQ(readAnswer(other, 3000), h);
    EXPECT_LT(nowMs() - start, 2000);
    close(other);

    // The stalled one is closed without a call once its receive time-out has passed.
    EXPECT_EQ(readAnswer(stalled, (AF_UNIX_IO_TIMEOUT_SEC + 3) * 1000), -1);
    // The stalled client sent its header about 100 ms before start was taken, so the lower bound
    // is one second short of the full time-out.
    EXPECT_GE(nowMs() - start, (AF_UNIX_IO_TIMEOUT_SEC - 1) * 1000LL);
    close(stalled);
    EXPECT_EQ(received().size(), 1u);
}

TEST_P(AfUnixServerTest, StopIsPromptWhileAClientStalls)
{
    start();
    int stalled = client();
    ASSERT_GE(stalled, 0);
    // Ten bytes include the total but not the whole header, so the server is left waiting in the
    // middle of it.
    ASSERT_TRUE(writeBytes(stalled, message(GetParam(), 1000, 0).data(), 10));
    usleep(100000);
    long long start = nowMs();
    closeAfUnixServer(&mServer);
    EXPECT_LT(nowMs() - start, 1000);
    // Read straight after the close, so the loop must have ended by the time closeAfUnixServer
    // returns.
    EXPECT_EQ(mLoopResult.load(), 0);
    EXPECT_EQ(readAnswer(stalled, 1000), -1);
    close(stalled);
}

TEST_P(AfUnixServerTest, SocketFileIsReplacedAndPrivate)
{
    // A file left behind by an earlier run.
    FILE *stale = fopen(mPath.c_str(), "w");
    ASSERT_NE(stale, nullptr);
    fclose(stale);
    start();
    struct stat st;
    ASSERT_EQ(stat(mPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask leaves the permission bits: read and write for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int fd = client();
    ASSERT_GE(fd, 0);
    auto m = message(GetParam(), static_cast<uint32_t>(GetParam()), 0);
    ASSERT_TRUE(writeBytes(fd, m.data(), m.size()));
    EXPECT_EQ(readAnswer(fd, 3000), GetParam());
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(HeaderLengths, AfUnixServerTest, ::testing::Values(144, 148));

// The display's side against a server that answers with the same framing.
int ackWithFailureByte(int clientFd, void *message, int, void *)
{
    unsigned char header[144] = {};
    // Bytes 0 to 3 are echoed from the request. The total is left to sendAfUnixMessage, which
    // writes it.
    memcpy(header, message, 4);
    header[9] = static_cast<const unsigned char *>(message)[144]; // the payload's first byte asks it
    sendAfUnixMessage(clientFd, header, nullptr, 0);
    return 0;
}

TEST(AfUnixClient, FramingAndAcknowledgement)
{
    std::string path = "/tmp/afunix-client-" + std::to_string(getpid()) + ".sock";
    AfUnixServer server;
    memset(&server, 0, sizeof(server));
    ASSERT_EQ(initAfUnixServer(path.c_str(), &server, ackWithFailureByte), 0);
    setAfUnixServerRunning(&server, 1);
    ASSERT_EQ(pthread_create(&server.thread, nullptr,
                             [](void *arg) -> void * {
                                 waitMessage(static_cast<AfUnixServer *>(arg), 144, nullptr);
                                 return nullptr;
                             },
                             &server),
              0);
    // Both rounds use the same server, one connection each: payload 0 is acknowledged as success,
    // payload 1 as failure.
    for (unsigned char failed : {0, 1}) {
        int fd = connectAfUnixServer(path.c_str());
        ASSERT_GE(fd, 0);
        unsigned char header[144] = {};
        header[4] = 0xEE; // overwritten with the real total
        unsigned char payload[1] = {failed};
        ASSERT_EQ(sendAfUnixMessage(fd, header, payload, 1), 0);
        // 144 header bytes plus 1 of payload; 145 fits in the low byte, which comes first on a
        // little-endian machine.
        EXPECT_EQ(header[4], 145);
        EXPECT_EQ(waitAfUnixAck(fd, 3), failed ? -1 : 0);
        closeAfUnixClient(fd);
    }
    EXPECT_EQ(connectAfUnixServer("/tmp/no-such-dir/x.sock"), -1);
    EXPECT_EQ(connectAfUnixServer(nullptr), -1);
    closeAfUnixServer(&server);
    unlink(path.c_str());
}

TEST(AfUnixClient, ReadableWaitEndsAtItsTimeout)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    long long start = nowMs();
    EXPECT_EQ(waitAfUnixReadable(pair[0], 1), -1);
    // Somewhat under the full second, to leave room for timer rounding.
    EXPECT_GE(nowMs() - start, 900);
    ASSERT_EQ(write(pair[1], "x", 1), 1);
    EXPECT_EQ(waitAfUnixReadable(pair[0], 1), 0);
    EXPECT_EQ(waitAfUnixReadable(-1, 1), -1);
    close(pair[0]);
    close(pair[1]);
}

TEST(AfUnixServerArgs, NullsAndBadLengthsAreRefused)
{
    AfUnixServer server;
    memset(&server, 0, sizeof(server));
    EXPECT_EQ(createAfUnixServer(nullptr), -1);
    EXPECT_EQ(initAfUnixServer("/tmp/x.sock", nullptr, recordAndAnswer), -1);
    EXPECT_EQ(initAfUnixServer("/tmp/x.sock", &server, nullptr), -1);
    EXPECT_EQ(waitMessage(nullptr, 144, nullptr), -1);
    EXPECT_EQ(waitMessage(&server, 144, nullptr), -1); // no callback
    // With a callback in place, the next refusal can only come from the header length: 4 bytes end
    // before the total field begins.
    server.callback = recordAndAnswer;
    EXPECT_EQ(waitMessage(&server, 4, nullptr), -1);
    // The remaining entries are zero as well, so index 1 shows that the first free one is chosen.
    int entries[AF_UNIX_SERVER_MAX_CLIENTS] = {5, 0, 7};
    EXPECT_EQ(findFreeClientSlot(entries), 1);
    EXPECT_EQ(findClientSlot(entries, 7), 2);
    EXPECT_EQ(findClientSlot(entries, 9), -1);
    closeAfUnixServer(nullptr);
}

} // namespace
