// Datagram transports of the VISCA camera simulator: plain VISCA over UDP, and VISCA-over-IP with its
// 8-byte header (payload type, payload length, sequence number) and control messages.
#include "sim/visca/SimTransports.h"

#include "sim/common/ViscaSimModes.h"
#include "sim/visca/SimOutbox.h"
#include "sim/visca/SimRecord.h"
#include "sim/visca/ViscaCameraSim.h"
#include "sim/visca/ViscaStreamFramer.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One socket and one poll loop serve both plain UDP and VISCA-over-IP. For the latter, IpSession
// checks the header and strips it, and its control replies are sent at once, past the outbox. The
// remaining bytes go through a framer to the camera, whose outputs wait in the outbox under a
// destination number. That number leads to the peer and the sequence number of the request, so a
// delayed reply still reaches its sender under the right header.
const int kIdlePollMs = 100;
const uint32_t kTypeCommand = 0x0100;
const uint32_t kTypeInquiry = 0x0110;
const uint32_t kTypeReply = 0x0111;
const uint32_t kTypeControl = 0x0200;
const uint32_t kTypeControlReply = 0x0201;

// Header fields are big-endian: the bytes 01 10 give 0x0110.
uint32_t be16(const uint8_t *p)
{
    return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}

uint32_t be32(const uint8_t *p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) |
           p[3];
}

// Type 0x0111, length 3 and sequence 5 give 01 11 00 03 00 00 00 05.
std::vector<uint8_t> ipHeader(uint32_t type, size_t length, uint32_t sequence)
{
    return {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length), static_cast<uint8_t>(sequence >> 24), static_cast<uint8_t>(sequence >> 16),
            static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence)};
}

// Peers by number, so that the outbox can name them.
struct Peers {
    std::vector<struct sockaddr_in> list;

    // Returns the number of a known peer or adds a new one. Address and port must both match, so
    // two sockets on one host are two peers. Entries are never removed, which keeps a number valid
    // for as long as a write waits in the outbox.
    int find(const struct sockaddr_in &a)
    {
        for (size_t i = 0; i < list.size(); i++) {
            if (list[i].sin_addr.s_addr == a.sin_addr.s_addr && list[i].sin_port == a.sin_port) {
                return static_cast<int>(i);
            }
        }
        list.push_back(a);
        return static_cast<int>(list.size() - 1);
    }
};

// Holds the reset flag and the last sequence number for the whole socket, not per peer. Without
// strict mode the number is still tracked, but neither it nor a missing reset causes a refusal.
class IpSession {
public:
    IpSession(bool strict, SimRecord *record) : mStrict(strict), mRecord(record) {}

    // Checks one datagram. Returns the VISCA message to hand to the camera (empty when there is
    // none) and sets *control to a control reply to send at once (empty when there is none).
    std::vector<uint8_t> take(const uint8_t *d, int n, std::vector<uint8_t> *control, uint32_t *sequence)
    {
        control->clear();
        std::string hex = hexText(d, n);
        // Too short to hold a sequence number, so no control reply can be built; the datagram is
        // only recorded.
        if (n < 8) {
            mRecord->write(VISCA_SIM_REJECT, "short datagram " + hex);
            return {};
        }
        uint32_t type = be16(d);
        uint32_t length = be16(d + 2);
        *sequence = be32(d + 4);
        // The stated length must match what arrived: a datagram of 11 bytes must say 3. This also
        // guarantees that d[8] exists below.
        if (length != static_cast<uint32_t>(n - 8) || length == 0) {
            mRecord->write(VISCA_SIM_REJECT, "payload length " + hex);
            return refuse(control, *sequence, 0x02);
        }
        if (type == kTypeControl) {
            if (length == 1 && d[8] == 0x01) {
                // The reset's own number becomes the new base, so after a reset numbered 0 the
                // next message needs at least 1. The reply repeats that number with the payload
                // 01.
                mResetSeen = true;
                mLastSequence = *sequence;
                *control = ipHeader(kTypeControlReply, 1, *sequence);
                control->push_back(0x01);
                return {};
            }
            mRecord->write(VISCA_SIM_REJECT, "control message " + hex);
            return refuse(control, *sequence, 0x02);
        }
        if (type != kTypeCommand && type != kTypeInquiry) {
            mRecord->write(VISCA_SIM_REJECT, "payload type " + hex);
            return refuse(control, *sequence, 0x02);
        }
        if (mStrict) {
            if (!mResetSeen) {
                mRecord->write(VISCA_SIM_REJECT, "no reset before " + hex);
                return refuse(control, *sequence, 0x01);
            }
            // The second payload byte tells the kind of message: 81 09 04 00 FF is an inquiry and
            // must come with the inquiry type, while a message with another byte there needs the
            // command type. The length test keeps d[9] inside the datagram.
            bool inquiry = length >= 2 && d[9] == 0x09;
            if ((type == kTypeInquiry) != inquiry) {
                mRecord->write(VISCA_SIM_REJECT, "payload type of the message " + hex);
                return refuse(control, *sequence, 0x02);
            }
            // The signed difference survives the wrap of the counter: after FFFFFFFF, number 0
            // differs by 1 and passes. A repeated number gives 0 and is refused, as is an older
            // one.
            if (static_cast<int32_t>(*sequence - mLastSequence) <= 0) {
                mRecord->write(VISCA_SIM_REJECT, "sequence number " + hex);
                return refuse(control, *sequence, 0x01);
            }
        }
        // Only an accepted message or a reset moves this mark, so a refused datagram does not
        // change what is expected next.
        mLastSequence = *sequence;
        return std::vector<uint8_t>(d + 8, d + n);
    }

private:
    // Control reply of the protocol's abnormality codes: 0F 01 sequence number, 0F 02 message.
    std::vector<uint8_t> refuse(std::vector<uint8_t> *control, uint32_t sequence, uint8_t code)
    {
        // Without strict mode the sender gets no answer to a bad datagram; the REJECT line is the
        // only trace. The empty result lets take() return this call directly.
        if (mStrict) {
            *control = ipHeader(kTypeControlReply, 2, sequence);
            control->push_back(0x0F);
            control->push_back(code);
        }
        return {};
    }

    bool mStrict;
    SimRecord *mRecord;
    bool mResetSeen = false;
    uint32_t mLastSequence = 0;
};

} // namespace

int runUdp(const SimOptions &options, ViscaCameraSim *camera, SimRecord *record)
{
    bool overIp = options.transport == "visca-ip";
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(options.port));
    if (fd < 0 || inet_pton(AF_INET, options.bindIp.c_str(), &addr.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0) {
        perror("udp bind");
        return 1;
    }
    socklen_t alen = sizeof(addr);
    // Reads back the port the kernel chose when the option was 0.
    getsockname(fd, reinterpret_cast<struct sockaddr *>(&addr), &alen);
    record->write(VISCA_SIM_READY, options.transport + " " + std::to_string(ntohs(addr.sin_port)));

    IpSession session(options.strictIp, record);
    Peers peers;
    SimOutbox outbox;
    // Where the replies of each received message go: the peer, and the sequence number they answer.
    std::vector<std::pair<int, uint32_t>> destinations;
    for (;;) {
        struct pollfd pfd = {fd, POLLIN, 0};
        int n = poll(&pfd, 1, outbox.timeoutMs(simNowMs(), kIdlePollMs));
        if (n > 0 && (pfd.revents & POLLIN) != 0) {
            uint8_t d[2048];
            struct sockaddr_in from;
            socklen_t flen = sizeof(from);
            ssize_t got = recvfrom(fd, d, sizeof(d), 0, reinterpret_cast<struct sockaddr *>(&from), &flen);
            if (got > 0) {
                record->write(VISCA_SIM_RX, hexText(d, got));
                if (overIp && options.replyPort != 0) {
                    // Changed before the peer lookup, so the immediate control reply and the
                    // delayed replies both go to this port at the sender's address.
                    from.sin_port = htons(static_cast<uint16_t>(options.replyPort));
                }
                int peer = peers.find(from);
                std::vector<uint8_t> message(d, d + got);
                // Stays 0 for plain UDP, where no header is built from it.
                uint32_t sequence = 0;
                if (overIp) {
                    std::vector<uint8_t> control;
                    message = session.take(d, static_cast<int>(got), &control, &sequence);
                    if (!control.empty()) {
                        record->write(VISCA_SIM_TX, hexText(control.data(), control.size()));
                        sendto(fd, control.data(), control.size(), 0, reinterpret_cast<struct sockaddr *>(&from), sizeof(from));
                    }
                }
                // One datagram carries one message; anything around it is refused.
                int messages = 0;
                // The index is the outbox target: the third datagram gets 2. It is stored before
                // the camera runs, and entries are only appended, so it still fits when the write
                // falls due.
                int destination = static_cast<int>(destinations.size());
                destinations.push_back({peer, sequence});
                // A new framer for each datagram, so an incomplete rest cannot join the bytes of
                // the next one.
                ViscaStreamFramer framer;
                framer.feed(message.data(), static_cast<int>(message.size()), record, [&](const uint8_t *msg, int length) {
                    messages++;
                    std::vector<SimOutput> out;
                    camera->handle(msg, length, simNowMs(), &out);
                    outbox.add(destination, out);
                });
                // An empty message means a reset or a datagram that take() has already reported,
                // so it adds no second REJECT line. The check follows the feed because the count
                // is known only then.
                if (framer.pending() > 0 || (!message.empty() && messages != 1)) {
                    record->write(VISCA_SIM_REJECT, "datagram holds " + std::to_string(messages) + " messages");
                }
            }
        }
        outbox.flush(simNowMs(), [&](int destination, const std::vector<uint8_t> &bytes) {
            int peer = destinations[destination].first;
            std::vector<uint8_t> datagram = bytes;
            if (overIp) {
                // The reply carries the number of the request it answers, however late it leaves.
                // A payload of 3 bytes makes a datagram of 11.
                datagram = ipHeader(kTypeReply, bytes.size(), destinations[destination].second);
                datagram.insert(datagram.end(), bytes.begin(), bytes.end());
            }
            record->write(VISCA_SIM_TX, hexText(datagram.data(), datagram.size()));
            const struct sockaddr_in &to = peers.list[peer];
            sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const struct sockaddr *>(&to), sizeof(to));
        });
    }
}
