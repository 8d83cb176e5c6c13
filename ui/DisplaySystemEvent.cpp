// One display-event exchange; see DisplaySystemEvent.h.
//
// The reply is read whole (header, then the body the caller expects) within one time-out, in as
// many reads as the stream takes: a reply cut short is a failure, never a half-filled record.
#include "ui/DisplaySystemEvent.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/AfUnixServer.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Utils.h"

namespace {

// Carries one request to the controller over a local socket and reads the reply into a heap block
// that the object owns. set connects if there is no socket, sends header and payload and waits
// until the socket is readable; onAck then reads the header, checks its length word and reads the
// body the caller asked for. The static accessors pick fields out of that block and accept NULL.
// The block is freed by the destructor or by a later onAck that gets past its argument check, so
// pointers into it must not be kept longer.
int32_t readLe32(const uint8_t *p)
{
    // Built from single bytes, so neither host byte order nor alignment matters: 90 00 00 00 (hex)
    // gives 144. The casts come before the shifts because a plain int shifted by 24 could run into
    // the sign bit.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

long long monotonicMs()
{
    struct timeval now;
    getMonotonicTime(&now);
    // 1000LL makes the product 64-bit; a 32-bit tv_sec would overflow it beyond 2,147,483 seconds.
    return now.tv_sec * 1000LL + now.tv_usec / 1000;
}

} // namespace

DisplaySystemEvent::DisplaySystemEvent() : fd(-1), reply(nullptr) {}

DisplaySystemEvent::~DisplaySystemEvent()
{
    closeSocket();
    free(reply);
    reply = nullptr;
}

void DisplaySystemEvent::closeSocket()
{
    if (fd >= 0) {
        closeAfUnixClient(fd);
        // With -1 a second close does nothing and the next set connects afresh.
        fd = -1;
    }
}

int DisplaySystemEvent::set(DispEvType type, const void *payload, int len)
{
    if (fd < 0) {
        fd = connectAfUnixServer(PATH_DISP_EV_SOCK);
        if (fd < 0) {
            LOG_ERR("fd < 0");
            return -1;
        }
    }
    DispEvMsgHeader header;
    memset(&header, 0, sizeof(header));
    header.evType = type;
    header.evRequest = 1;
    header.evFailed = 0;
    if (sendAfUnixMessage(fd, &header, payload, len) != 0) {
        LOG_ERR("sendAfUnixMessage fail (type %d)", static_cast<int>(type));
        closeSocket();
        return -1;
    }
    if (waitAfUnixReadable(fd, DISP_EVENT_TIMEOUT_SEC) != 0) {
        LOG_ERR("no answer to display event %d", static_cast<int>(type));
        // A late answer is dropped with this connection; otherwise the next set could take it for
        // its own.
        closeSocket();
        return -1;
    }
    return 0;
}

uint8_t *DisplaySystemEvent::onAck(int expected)
{
    if (fd < 0 || expected < DISP_EV_HEADER_LEN || expected > AF_UNIX_SERVER_RECV_BUF_LEN) {
        return nullptr;
    }
    free(reply);
    reply = static_cast<uint8_t *>(calloc(1, static_cast<size_t>(expected)));
    if (reply == nullptr) {
        LOG_ERR("malloc fail");
        return nullptr;
    }
    // One time-out for the whole reply: a peer that drips bytes cannot hold the menus longer.
    long long deadline = monotonicMs() + DISP_EVENT_TIMEOUT_SEC * 1000LL;
    int got = recvAfUnixBytes(fd, reply, DISP_EV_HEADER_LEN, static_cast<int>(deadline - monotonicMs()));
    if (got < DISP_EV_HEADER_LEN) {
        LOG_ERR("Recv less than header");
        perror("read");
        free(reply);
        reply = nullptr;
        return nullptr;
    }
    int32_t evLen = readLe32(reply + offsetof(DispEvMsgHeader, evLen));
    if (expected == DISP_EV_HEADER_LEN || evLen == DISP_EV_HEADER_LEN) {
        return reply;
    }
    if (evLen > AF_UNIX_SERVER_RECV_BUF_LEN) {
        LOG_ERR("nRecv > AF_UNIX_SERVER_RECV_BUF_LEN");
        // The cap cannot make the next check fail, since expected is held to the same limit above.
        evLen = AF_UNIX_SERVER_RECV_BUF_LEN;
    }
    int wanted = expected - DISP_EV_HEADER_LEN;
    // With expected 160, wanted is 16: an evLen of 152 announces 8 body bytes and fails, while 200
    // announces 56 and passes, of which 16 are read. An evLen of 0 gives -144 and fails too.
    if (evLen - DISP_EV_HEADER_LEN < wanted) {
        LOG_ERR("reply body %d bytes, %d expected", evLen - DISP_EV_HEADER_LEN, wanted);
        free(reply);
        reply = nullptr;
        return nullptr;
    }
    // The body gets only what the header left of the time-out: after 1200 ms, 3800 remain. A spent
    // deadline becomes 0, never a negative time-out.
    long long left = deadline - monotonicMs();
    got = recvAfUnixBytes(fd, reply + DISP_EV_HEADER_LEN, wanted, left > 0 ? static_cast<int>(left) : 0);
    if (got < wanted) {
        if (got <= 0) {
            LOG_ERR("nRecv <= 0");
        } else {
            LOG_ERR("Recv less than body (%d of %d bytes)", got, wanted);
        }
        perror("read");
        free(reply);
        reply = nullptr;
        return nullptr;
    }
    return reply;
}

uint8_t *DisplaySystemEvent::getAckBody(uint8_t *reply)
{
    return reply != nullptr ? reply + DISP_EV_HEADER_LEN : nullptr;
}

bool DisplaySystemEvent::isAckOk(const uint8_t *reply)
{
    return reply != nullptr && reply[offsetof(DispEvMsgHeader, evFailed)] == 0;
}

int32_t DisplaySystemEvent::getAckResult(const uint8_t *reply)
{
    // 0 can be a real result or a missing reply; isAckOk tells a missing one apart.
    return reply != nullptr ? readLe32(reply + offsetof(DispEvMsgHeader, evResult)) : 0;
}

int32_t DisplaySystemEvent::getAckLength(const uint8_t *reply)
{
    return reply != nullptr ? readLe32(reply + offsetof(DispEvMsgHeader, evLen)) : 0;
}
