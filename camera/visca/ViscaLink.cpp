// Framing, sending and reply reading of VISCA messages; see ViscaLink.h. Replies are untrusted: every
// read is bounded by resp, junk in front of a message is dropped, and a reply counts only when it
// belongs to the message in flight (VISCA-over-IP sequence number, the socket of the acknowledgement).
// Announcements (z0 38 FF, sent after a change on the line or when a connection opens) answer nothing.
#include "camera/visca/ViscaLink.h"

#include "camera/visca/ViscaWebSocket.h"
#include "common/Log.h"
#include "common/Uart.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/select.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

const int kDrainRounds = 64; // a peer that keeps talking cannot hold a command forever
// A datagram larger than this is dropped whole, not used in part; see takeDatagram.
const int kDatagramSize = 2048;
// 400 polls of 5 ms bound the wait to about 2 seconds of sleeping, even when the reply deadline is
// later.
const int kExternalPolls = 400;
const int kExternalPollMs = 5;

// Valid only before _VISCA_send_packet has put the VISCA-over-IP header in front; after that,
// bytes[1] belongs to the payload type.
bool isInquiry(const VISCAPacket_t *packet)
{
    return packet->length > 1 && packet->bytes[1] == 0x09;
}

// Only a broadcast counts. The result decides whether _VISCA_get_reply accepts a 0x30 reply as the
// answer or reads past it.
bool isAddressSet(const VISCAClient_t *client, const VISCAPacket_t *packet)
{
    return client->broadcast == 1 && packet->length > 1 && packet->bytes[1] == 0x30;
}

bool usesDescriptor(const VISCAClient_t *client)
{
    return client->commType != VISCA_COMM_WEBSOCKET && !(client->ioMode == 1 && client->ioEnable == 1);
}

void putBe16(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

void putBe32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint32_t getBe16(const uint8_t *p)
{
    return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}

// The bytes are widened to unsigned before shifting, since a first byte of 0x80 or more shifted by
// 24 would not fit a signed int.
uint32_t getBe32(const uint8_t *p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The monotonic clock keeps a change of the system time from stretching or cutting the wait.
// _VISCA_get_reply sets the deadline once per reply, so dropped messages and repeated reads share
// one budget of timeout seconds.
void startDeadline(VISCAClient_t *client)
{
    clock_gettime(CLOCK_MONOTONIC, &client->replyDeadline);
    client->replyDeadline.tv_sec += client->timeout;
}

// Milliseconds left until the reply deadline, 0 when it has passed.
long remainingMs(const VISCAClient_t *client)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and then corrects the seconds: with 12.1 s as the
    // deadline and 11.9 s now, 1000 - 800 leaves 200 ms.
    long ms = (client->replyDeadline.tv_sec - now.tv_sec) * 1000L +
              (client->replyDeadline.tv_nsec - now.tv_nsec) / 1000000L;
    return ms > 0 ? ms : 0;
}

// Removes bytes from the front and zeroes the places they free at the end, so no remains of a
// dropped message lie behind respBytes. With 7 bytes and count 3, four bytes move to the front and
// indexes 4 to 6 are cleared.
void dropFront(VISCAClient_t *client, int count)
{
    if (count >= client->respBytes) {
        memset(client->resp, 0, sizeof(client->resp));
        client->respBytes = 0;
        return;
    }
    memmove(client->resp, client->resp + count, client->respBytes - count);
    memset(client->resp + client->respBytes - count, 0, count);
    client->respBytes -= count;
}

// A reply starts with its sender's address byte: the top bit set, and never the terminator.
void dropJunk(VISCAClient_t *client)
{
    // For 00 FF 90 50 FF the first two bytes go and 90 becomes the front. Only the front is
    // examined, so a whole message that starts with a valid address byte is left alone.
    int skip = 0;
    while (skip < client->respBytes && ((client->resp[skip] & 0x80) == 0 || client->resp[skip] == 0xFF)) {
        skip++;
    }
    if (skip > 0) {
        LOG_ERR("%d bytes of junk dropped", skip);
        dropFront(client, skip);
    }
}

// Takes one VISCA-over-IP datagram: 0 payload appended to resp, 1 not ours (stale sequence number,
// control reply), -1 malformed.
int _VISCA_remove_udp_sony_header(VISCAClient_t *client, const uint8_t *datagram, int length)
{
    // A header without any payload is refused too.
    if (length <= VISCA_IP_HEADER_SIZE) {
        LOG_ERR("client->respBytes not the expected value");
        return -1;
    }
    // The header is big-endian: two bytes of type, two of payload length, four of sequence number,
    // with the payload from byte 8 on.
    uint32_t type = getBe16(datagram);
    uint32_t payload = getBe16(datagram + 2);
    uint32_t sequence = getBe32(datagram + 4);
    if (type == VISCA_IP_TYPE_CONTROL_REPLY) {
        // 0F xx: the camera refused our message (sequence number or message abnormal).
        if (payload >= 2 && length >= VISCA_IP_HEADER_SIZE + 2 && datagram[8] == 0x0F &&
            sequence == client->ipSentSequence) {
            LOG_ERR("camera refused the message: 0F %02X", datagram[9]);
            return -1;
        }
        // Returning 1 makes _VISCA_get_packet go on waiting, so the confirmation of a sequence
        // reset does not end the wait for a real reply.
        LOG_INFO("control reply, sequence %u", sequence);
        return 1;
    }
    if (type != VISCA_IP_TYPE_REPLY) {
        LOG_ERR("payload type %04X is no reply", type);
        return -1;
    }
    // The announced length must equal what arrived: an 11-byte datagram has to announce 3. This
    // bounds payload before it is used as a copy size below.
    if (payload != static_cast<uint32_t>(length - VISCA_IP_HEADER_SIZE)) {
        LOG_ERR("client->respBytes not the expected value");
        return -1;
    }
    // Typically the late answer to a message that already timed out. It is passed over and not
    // treated as a failure, because the right answer may still follow.
    if (sequence != client->ipSentSequence) {
        LOG_ERR("reply of sequence %u dropped, waiting for %u", sequence, client->ipSentSequence);
        return 1;
    }
    // The payload is appended behind bytes already in resp, so the room is measured from
    // respBytes.
    if (client->respBytes + static_cast<int>(payload) > VISCA_RESP_SIZE) {
        LOG_ERR("reply too long");
        return -1;
    }
    memcpy(client->resp + client->respBytes, datagram + VISCA_IP_HEADER_SIZE, payload);
    client->respBytes += static_cast<int>(payload);
    return 0;
}

// Polls the caller's read callback in place of a descriptor. The data is taken from rxArea and its
// size from rxLength.
int getExternalPacket(VISCAClient_t *client)
{
    if (client->readCallback == nullptr) {
        return VISCA_FAILURE;
    }
    for (int i = 0; i < kExternalPolls && remainingMs(client) > 0; i++) {
        usleep(kExternalPollMs * 1000);
        client->readCallback(&client->rxLength, client->userData);
        // A nonzero first byte is the sign that something arrived.
        if (client->rxArea[0] == 0) {
            continue;
        }
        int length = client->rxLength;
        // The length comes from the callback, so it is clamped to 0..VISCA_RX_AREA_SIZE before it
        // serves as a copy size.
        length = length < 0 ? 0 : length;
        length = length > VISCA_RX_AREA_SIZE ? VISCA_RX_AREA_SIZE : length;
        if (client->respBytes + length > VISCA_RESP_SIZE) {
            LOG_ERR("reply too long");
            return VISCA_FAILURE;
        }
        memcpy(client->resp + client->respBytes, client->rxArea, length);
        client->respBytes += length;
        // Without this reset the next poll would find the first byte still set and take the same
        // bytes again.
        memset(client->rxArea, 0, sizeof(client->rxArea));
        client->rxLength = 0;
        return VISCA_SUCCESS;
    }
    LOG_ERR("Select timeout");
    return VISCA_TIMEOUT;
}

int getWebSocketPacket(VISCAClient_t *client)
{
    if (client->wsContext == nullptr) {
        LOG_ERR("The context is NULL");
        return VISCA_FAILURE;
    }
    int room = VISCA_RESP_SIZE - client->respBytes;
    // The shared deadline is passed down, so the wait ends with that of the whole reply. A result
    // of 0 is taken as the timeout and a negative one as a lost link.
    int n = _VISCA_ws_receive(client->resp + client->respBytes, room, &client->replyDeadline);
    if (n == 0) {
        LOG_ERR("Select timeout");
        return VISCA_TIMEOUT;
    }
    if (n < 0) {
        LOG_ERR("WebSocket link lost");
        return VISCA_FAILURE;
    }
    client->respBytes += n;
    return VISCA_SUCCESS;
}

// One datagram from a UDP transport: 0 bytes appended, 1 nothing for us yet, or a failure code.
int takeDatagram(VISCAClient_t *client, int fd)
{
    uint8_t datagram[kDatagramSize];
    // MSG_TRUNC makes recv return the datagram's real length even when it exceeds the buffer,
    // which is how the oversize test below can notice a cut datagram.
    ssize_t n = recv(fd, datagram, sizeof(datagram), MSG_TRUNC);
    if (n <= 0) {
        perror("read");
        LOG_ERR("read fail");
        return VISCA_FAILURE;
    }
    if (n > static_cast<ssize_t>(sizeof(datagram))) {
        LOG_ERR("datagram of %zd bytes dropped", n);
        return 1;
    }
    if (client->commType == VISCA_COMM_SONY_UDP) {
        int r = _VISCA_remove_udp_sony_header(client, datagram, static_cast<int>(n));
        // Passes 0 and 1 through unchanged. The caller reads 1 as a request to wait again, so
        // VISCA_SUCCESS has to be 0 and no failure code may be 1.
        return r < 0 ? VISCA_FAILURE : r;
    }
    if (client->respBytes + n > VISCA_RESP_SIZE) {
        LOG_ERR("reply too long");
        return VISCA_FAILURE;
    }
    memcpy(client->resp + client->respBytes, datagram, n);
    client->respBytes += static_cast<int>(n);
    return VISCA_SUCCESS;
}

// A stream has no message borders: one read may bring part of a message or several. The bytes are
// just appended, and _VISCA_get_reply looks for the terminator and reads again if it is missing.
int takeStream(VISCAClient_t *client, int fd)
{
    int room = VISCA_RESP_SIZE - client->respBytes;
    if (room <= 0) {
        LOG_ERR("reply too long");
        return VISCA_FAILURE;
    }
    ssize_t n = read(fd, client->resp + client->respBytes, room);
    // Nothing was read but the link is intact, so the caller waits again within the same deadline.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return 1;
    }
    // Zero bytes means the peer closed the stream, which ends the wait as a failure.
    if (n <= 0) {
        perror("read");
        LOG_ERR("read fail");
        return VISCA_FAILURE;
    }
    client->respBytes += static_cast<int>(n);
    return VISCA_SUCCESS;
}

// select on the transport's descriptor and, on VISCA-over-IP, the reply port's socket.
int waitReadable(const VISCAClient_t *client, fd_set *rfds, long ms)
{
    // select overwrites the set with its result, so it is rebuilt for each call.
    FD_ZERO(rfds);
    FD_SET(client->fd, rfds);
    int maxFd = client->fd;
    if (client->serverFd >= 0) {
        FD_SET(client->serverFd, rfds);
        maxFd = client->serverFd > maxFd ? client->serverFd : maxFd;
    }
    // 1500 ms becomes 1 s and 500000 us. With 0 ms select only polls, which _VISCA_clear_input
    // relies on.
    struct timeval tv = {ms / 1000, (ms % 1000) * 1000};
    return select(maxFd + 1, rfds, nullptr, nullptr, &tv);
}

// Runs one exchange: open the link if it is TCP, set the flags that tell _VISCA_get_reply what to
// accept, drop old input, send, and wait if an answer is wanted. When no wait is due, success
// means only that the message was written.
int sendAndWait(VISCAClient_t *client, VISCAPacket_t *packet, bool readReply, bool drain)
{
    if (client == nullptr || packet == nullptr) {
        return VISCA_FAILURE;
    }
    // On TCP a connection lasts for one message: it is opened here and closed at the end.
    if (client->commType == VISCA_COMM_TCP) {
        client->fd = _VISCA_creat_tcp_client(client->ip, client->port);
    }
    if (client->fd < 0) {
        return VISCA_FAILURE;
    }
    // Both flags are taken before sending, because sending may shift the message behind an IP
    // header. Without drain the inquiry flag stays 0, so a camera error then comes back as
    // VISCA_FAILURE and not as VISCA_INQUIRY_FAILURE.
    client->inquiryFlag = (drain && isInquiry(packet)) ? 1 : 0;
    client->addressSetFlag = isAddressSet(client, packet) ? 1 : 0;
    // An inquiry without its answer is worth nothing, so it always waits.
    bool wait = readReply || client->waitReply == 1 || client->inquiryFlag == 1;
    // Draining has to precede the send; afterwards it could throw away the answer to this very
    // message.
    if (wait && drain && !(client->ioMode == 1 && client->ioEnable == 1)) {
        _VISCA_clear_input(client);
    }
    int result = VISCA_SUCCESS;
    // A failed send is kept in result and not returned at once, so that the TCP connection below
    // is still closed.
    if (_VISCA_send_packet(client, packet) != VISCA_SUCCESS) {
        result = VISCA_FAILURE;
    } else if (wait) {
        result = _VISCA_get_reply(client);
    }
    if (client->commType == VISCA_COMM_TCP) {
        close(client->fd);
        // Marks the descriptor as gone; its number may be reused by the system for something else.
        client->fd = -1;
    }
    return result;
}

} // namespace

// Waits for the answer if the client's waitReply is 1 or the packet is an inquiry.
int _VISCA_send_packet_with_reply(VISCAClient_t *client, VISCAPacket_t *packet)
{
    return sendAndWait(client, packet, false, true);
}

// Waits whatever waitReply says and leaves pending input in place, so a reply that has already
// arrived can be the one it returns.
int _VISCA_send_packet_read_reply(VISCAClient_t *client, VISCAPacket_t *packet)
{
    return sendAndWait(client, packet, true, false);
}

// Completes the packet in place and writes it. The caller fills bytes from index 1 and counts
// index 0 in length, but not the terminator. Since length grows and the bytes may move, a packet
// must be built anew before it is sent again.
int _VISCA_send_packet(VISCAClient_t *client, VISCAPacket_t *packet)
{
    if (client == nullptr || packet == nullptr) {
        return VISCA_FAILURE;
    }
    // The unsigned casts turn negative values into huge ones, so a single comparison checks both
    // ends of each range.
    if (static_cast<uint32_t>(client->sender) > 7 || static_cast<uint32_t>(client->address) > 7 ||
        static_cast<uint32_t>(client->broadcast) > 1) {
        return VISCA_FAILURE;
    }
    bool overIp = client->commType == VISCA_COMM_SONY_UDP;
    // One byte is kept for the terminator and, on VISCA-over-IP, the header's size as well.
    int room = VISCA_PACKET_SIZE - 1 - (overIp ? VISCA_IP_HEADER_SIZE : 0);
    if (packet->length < 1 || packet->length > room) {
        LOG_ERR("message of %d bytes does not fit", packet->length);
        return VISCA_FAILURE;
    }
    if (client->broadcast == 1) {
        packet->bytes[0] = static_cast<uint8_t>(0x88 + client->sender * 16);
    } else {
        // Sender 0 to address 1 gives 0x81. With both limited to 7 the highest value is 0xF7, or
        // 0xF8 for a broadcast, so this byte cannot be mistaken for the terminator 0xFF.
        packet->bytes[0] = static_cast<uint8_t>(0x80 + client->sender * 16 + client->address);
    }
    packet->bytes[packet->length] = 0xFF;
    packet->length++;
    if (overIp) {
        // The type has to be found before the move below, while bytes[1] is still the VISCA byte.
        // The ranges of that move overlap, hence memmove.
        uint32_t type = isInquiry(packet) ? VISCA_IP_TYPE_INQUIRY : VISCA_IP_TYPE_COMMAND;
        memmove(packet->bytes + VISCA_IP_HEADER_SIZE, packet->bytes, packet->length);
        // The number sent is remembered for matching the reply. The counter advances even if the
        // write then fails, so the next message gets a new number.
        client->ipSentSequence = client->ipSequence++;
        putBe16(packet->bytes, type);
        // The length field covers the message with its terminator but not the header: 6 bytes are
        // announced as 6 and leave as a 14-byte datagram.
        putBe16(packet->bytes + 2, static_cast<uint32_t>(packet->length));
        putBe32(packet->bytes + 4, client->ipSentSequence);
        packet->length += VISCA_IP_HEADER_SIZE;
    }
    if (_VISCA_write_packet_data(client, packet) != VISCA_SUCCESS) {
        LOG_ERR("_VISCA_write_packet_data fail");
        return VISCA_FAILURE;
    }
    return VISCA_SUCCESS;
}

// Picks the way out in a fixed order: WebSocket, then the caller's write callback, then the
// descriptor. The descriptor is not checked for the first two because they do not use it.
int _VISCA_write_packet_data(VISCAClient_t *client, VISCAPacket_t *packet)
{
    if (client == nullptr || packet == nullptr || packet->length <= 0 || packet->length > VISCA_PACKET_SIZE) {
        return VISCA_FAILURE;
    }
    if (client->commType == VISCA_COMM_WEBSOCKET) {
        if (client->wsContext == nullptr) {
            LOG_ERR("context is NULL");
            return VISCA_FAILURE;
        }
        return _VISCA_ws_send(packet->bytes, packet->length);
    }
    if (client->ioMode == 1 && client->ioEnable == 1) {
        // Only a negative result of the callback counts as a failure; a short count is not
        // examined.
        if (client->writeCallback == nullptr ||
            client->writeCallback(packet->bytes, packet->length, client->userData, client->baudrate) < 0) {
            LOG_ERR("write fail");
            return VISCA_FAILURE;
        }
        return VISCA_SUCCESS;
    }
    if (client->fd < 0) {
        return VISCA_FAILURE;
    }
    if (client->commType == VISCA_COMM_UART) {
        if (uartWriteAll(client->fd, packet->bytes, packet->length) != packet->length) {
            LOG_ERR("write fail");
            return VISCA_FAILURE;
        }
        return VISCA_SUCCESS;
    }
    // send may accept just part of the bytes, so the loop continues from where it stopped.
    // MSG_NOSIGNAL turns a closed peer into an error result where a SIGPIPE could end the process.
    int done = 0;
    while (done < packet->length) {
        ssize_t n = send(client->fd, packet->bytes + done, packet->length - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            LOG_ERR("write fail");
            return VISCA_FAILURE;
        }
        done += static_cast<int>(n);
    }
    return VISCA_SUCCESS;
}

// Reads until a message settles the one in flight, passing over acknowledgements, announcements
// and replies of other commands. On success the accepted message stands at the front of resp, with
// its data from resp[2], and further bytes may follow it.
int _VISCA_get_reply(VISCAClient_t *client)
{
    if (client == nullptr) {
        return VISCA_FAILURE;
    }
    memset(client->resp, 0, sizeof(client->resp));
    client->respBytes = 0;
    startDeadline(client);
    // -1 means no acknowledgement seen yet; until then a command accepts a completion on any
    // socket.
    int ackSocket = -1;
    for (;;) {
        dropJunk(client);
        int length = _VISCA_reply_length(client);
        if (length == 0) {
            if (client->respBytes > 0) {
                LOG_INFO("read again");
            }
            int r = _VISCA_get_packet(client);
            // Timeouts and link failures leave the loop here; they are the only end when no
            // fitting message arrives.
            if (r != VISCA_SUCCESS) {
                return r;
            }
            continue;
        }
        // Whatever the address byte: a camera may answer from another address than the one it was
        // given, and on a chain only the addressed camera answers.
        if (length < 3) {
            LOG_ERR("reply of %d bytes from %02X dropped", length, client->resp[0]);
            dropFront(client, length);
            continue;
        }
        // The second byte holds the kind in its upper half and the socket in its lower: 0x52 is a
        // completion on socket 2.
        int kind = client->resp[1] & 0xF0;
        int socket = client->resp[1] & 0x0F;
        client->respType = kind;
        switch (kind) {
        case 0x40:
            // Inquiries are never acknowledged: an acknowledgement now belongs to an earlier command.
            if (client->inquiryFlag != 1) {
                // From here on the command is tied to this socket: after 90 41 FF, a 90 52 FF is
                // dropped and 90 51 FF completes it.
                ackSocket = socket;
            }
            dropFront(client, length);
            continue;
        case 0x50:
            // An inquiry is answered on socket 0; a command completes on the socket it was acknowledged on.
            if ((client->inquiryFlag == 1 && socket != 0) || (ackSocket >= 0 && socket != ackSocket)) {
                LOG_ERR("completion of socket %d dropped, the command is on socket %d", socket, ackSocket);
                dropFront(client, length);
                continue;
            }
            return VISCA_SUCCESS;
        case 0x30:
            // 0x38 is passed over even while an address-set reply is awaited, because it is the
            // announcement code.
            if (client->resp[1] != 0x38 && client->addressSetFlag == 1) {
                return VISCA_SUCCESS;
            }
            // A network-change announcement, or an address-set reply nobody asked for.
            LOG_INFO("%02X %02X read past", client->resp[0], client->resp[1]);
            dropFront(client, length);
            continue;
        case 0x60:
            // An inquiry's error comes on socket 0; one on a socket is an earlier command's. On
            // VISCA-over-IP the sequence number already tells whose it is: any socket counts.
            if (client->commType != VISCA_COMM_SONY_UDP &&
                ((client->inquiryFlag == 1 && socket != 0) || (ackSocket >= 0 && socket != 0 && socket != ackSocket))) {
                LOG_ERR("error of socket %d dropped, the command is on socket %d", socket, ackSocket);
                dropFront(client, length);
                continue;
            }
            LOG_ERR("camera error %02X %02X", client->resp[1], client->resp[2]);
            // A separate code lets callers tell a refused inquiry from other failures.
            return client->inquiryFlag ? VISCA_INQUIRY_FAILURE : VISCA_FAILURE;
        default:
            LOG_ERR("unknown reply %02X", client->resp[1]);
            return VISCA_FAILURE;
        }
    }
}

// Waits for one portion of input and appends it to resp; it does not judge whether the message is
// complete. The reply deadline must have been started before.
int _VISCA_get_packet(VISCAClient_t *client)
{
    if (client == nullptr) {
        return VISCA_FAILURE;
    }
    if (client->commType == VISCA_COMM_WEBSOCKET) {
        return getWebSocketPacket(client);
    }
    if (client->ioMode == 1) {
        return getExternalPacket(client);
    }
    if (client->respBytes >= VISCA_RESP_SIZE) {
        LOG_ERR("reply too long");
        return VISCA_FAILURE;
    }
    for (;;) {
        // Recomputed on each pass, so signals and datagrams meant for others cannot extend the
        // wait.
        long ms = remainingMs(client);
        if (ms <= 0) {
            LOG_ERR("Select timeout");
            return VISCA_TIMEOUT;
        }
        fd_set rfds;
        int n = waitReadable(client, &rfds, ms);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            LOG_ERR("Select error");
            return VISCA_FAILURE;
        }
        if (n == 0) {
            LOG_ERR("Select timeout");
            return VISCA_TIMEOUT;
        }
        // If both sockets are readable the main one is served first; the other stays readable for
        // the next call.
        int fd = FD_ISSET(client->fd, &rfds) ? client->fd : client->serverFd;
        if (fd < 0 || !FD_ISSET(fd, &rfds)) {
            LOG_ERR("Get packet error");
            return VISCA_FAILURE;
        }
        bool datagrams = client->commType == VISCA_COMM_UDP || client->commType == VISCA_COMM_SONY_UDP;
        int r = datagrams ? takeDatagram(client, fd) : takeStream(client, fd);
        if (r != 1) {
            return r;
        }
    }
}

// Throws away input that arrived before the next command, so it is not taken for that command's
// reply. The result is 0 on each path and carries no information.
int _VISCA_clear_input(VISCAClient_t *client)
{
    if (client == nullptr) {
        return 0;
    }
    if (client->commType == VISCA_COMM_WEBSOCKET) {
        _VISCA_ws_clear_received();
        return 0;
    }
    if (!usesDescriptor(client) || client->fd < 0) {
        return 0;
    }
    if (client->commType == VISCA_COMM_UART) {
        // Input only: a command written just before must still go out.
        tcflush(client->fd, TCIFLUSH);
        return 0;
    }
    uint8_t scratch[4096];
    for (int round = 0; round < kDrainRounds; round++) {
        fd_set rfds;
        // Nothing pending, or a select error, ends the draining without waiting.
        if (waitReadable(client, &rfds, 0) <= 0) {
            return 0;
        }
        const int fds[2] = {client->fd, client->serverFd};
        for (int fd : fds) {
            // MSG_DONTWAIT covers the case that select reports a socket readable but no data is
            // there when recv asks for it.
            if (fd >= 0 && FD_ISSET(fd, &rfds) && recv(fd, scratch, sizeof(scratch), MSG_DONTWAIT) <= 0) {
                return 0; // a TCP peer at end of file has nothing more to drain
            }
        }
    }
    return 0;
}

// Sends a 9-byte control message, an 8-byte header and one payload byte without a terminator. It
// does not wait for the camera's confirmation; if that turns up during a later reply,
// _VISCA_remove_udp_sony_header passes over it.
int _VISCA_send_ip_reset(VISCAClient_t *client)
{
    if (client == nullptr || client->fd < 0) {
        return VISCA_FAILURE;
    }
    uint8_t message[VISCA_IP_HEADER_SIZE + 1];
    putBe16(message, VISCA_IP_TYPE_CONTROL);
    putBe16(message + 2, 1);
    putBe32(message + 4, 0);
    message[8] = VISCA_IP_CONTROL_RESET;
    // Set before sending, so the next message carries number 1 even when this send fails.
    client->ipSequence = 1;
    if (send(client->fd, message, sizeof(message), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(message))) {
        LOG_ERR("reset of the sequence numbers not sent");
        return VISCA_FAILURE;
    }
    return VISCA_SUCCESS;
}

// Returns the length of the first message including its terminator, or 0 while none is complete.
// For 90 50 02 FF 90 it returns 4, and the last byte is left as the start of the next message.
int _VISCA_reply_length(const VISCAClient_t *client)
{
    for (int i = 0; i < client->respBytes; i++) {
        if (client->resp[i] == 0xFF) {
            return i + 1;
        }
    }
    return 0;
}
