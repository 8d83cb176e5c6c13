// VISCA client life cycle: creation checks, descriptors of the TCP and WebSocket transports, and the
// checks of VISCA-over-IP reply datagrams against a peer socket that the test scripts byte by byte.
#include "camera/visca/ViscaClient.h"
#include "camera/visca/ViscaCommands.h"
#include "camera/visca/ViscaWebSocket.h"
#include "tests/common/ProcessProbe.h"
#include "tests/visca/ViscaRig.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns the block by value, so each caller can still overwrite fields before creating a client.
// Nothing listens at the loopback address unless the test opens a peer there.
VISCAClientParam_t networkParam(int commType, int port)
{
    VISCAClientParam_t p;
    // The parameter block also carries callbacks, user data and an I/O mode; without the clearing
    // they would hold whatever was on the stack.
    memset(&p, 0, sizeof(p));
    p.commType = commType;
    p.port = port;
    p.address = 5;
    snprintf(p.ip, sizeof(p.ip), "127.0.0.1");
    return p;
}

// A row spoils one value and leaves the rest plausible: serial_address_8 keeps 9600 baud,
// udp_port_65536 keeps address 1. Fields that a transport has no use for are 0.
struct CreateCase {
    const char *label;
    int commType;
    int baudrate;
    int address;
    int port;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label on failure;
// otherwise it would dump the raw bytes of the struct.
void PrintTo(const CreateCase &c, std::ostream *os)
{
    *os << c.label;
}

class CreationRefused : public testing::TestWithParam<CreateCase> {};

// A refusal has two halves: a null client, and no descriptor left behind by the attempt.
TEST_P(CreationRefused, GivesNull)
{
    const CreateCase &c = GetParam();
    VISCAClientParam_t p = networkParam(c.commType, c.port);
    p.baudrate = c.baudrate;
    p.address = c.address;
    // The path exists, so a serial row cannot be refused merely because its device is missing.
    snprintf(p.device, sizeof(p.device), "/dev/null");
    int before = openFdCount();
    EXPECT_EQ(nullptr, VISCA_creat_client(&p, 0, 0));
    EXPECT_EQ(before, openFdCount());
}

// The bad values sit next to the limits: addresses 0 and 8 enclose 1 to 7, and port 65536 is one
// more than 16 bits hold, so plain truncation would turn it into 0. The labels become test names,
// hence unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Params, CreationRefused,
                         testing::Values(CreateCase{"serial_57600", VISCA_COMM_UART, 57600, 1, 0},
                                         CreateCase{"serial_address_0", VISCA_COMM_UART, 9600, 0, 0},
                                         CreateCase{"serial_address_8", VISCA_COMM_UART, 9600, 8, 0},
                                         CreateCase{"udp_port_65536", VISCA_COMM_UDP, 0, 1, 65536},
                                         CreateCase{"udp_port_negative", VISCA_COMM_UDP, 0, 1, -1},
                                         CreateCase{"tcp_port_65536", VISCA_COMM_TCP, 0, 1, 65536},
                                         CreateCase{"transport_6", 6, 0, 1, 1259},
                                         CreateCase{"transport_0", 0, 0, 1, 1259}),
                         [](const testing::TestParamInfo<CreateCase> &info) { return std::string(info.param.label); });

// Setters and commands report VISCA_FAILURE for a missing client, whereas the getters return 0.
TEST(ViscaClient, NullArgumentsAreRefused)
{
    EXPECT_EQ(nullptr, VISCA_creat_client(nullptr, 0, 0));
    EXPECT_EQ(VISCA_FAILURE, VISCA_set_timeout(nullptr, 1));
    EXPECT_EQ(VISCA_FAILURE, VISCA_set_wait_reply(nullptr, 1));
    EXPECT_EQ(0, VISCA_get_wait_reply(nullptr));
    EXPECT_EQ(0, VISCA_get_comm_type(nullptr));
    VISCA_destroy_client(nullptr);
    // Destroying takes the address of the caller's pointer, so there are two null cases: no
    // address at all, and the address of a pointer that is already null.
    VISCAClient_t *none = nullptr;
    VISCA_destroy_client(&none);
    EXPECT_EQ(VISCA_FAILURE, VISCA_set_zoom_stop(nullptr));
}

TEST(ViscaClient, BoundedCopy)
{
    char dst[8] = "xxxxxxx";
    EXPECT_EQ(dst, _VISCA_strncpy(dst, "abc", 0));
    EXPECT_STREQ("xxxxxxx", dst); // size 0 writes nothing
    // The size counts the terminator: with 8 bytes, ten characters are cut to seven plus the
    // closing zero.
    EXPECT_EQ(dst, _VISCA_strncpy(dst, "abcdefghij", sizeof(dst)));
    EXPECT_STREQ("abcdefg", dst);
    EXPECT_EQ(nullptr, _VISCA_strncpy(nullptr, "a", 4));
    EXPECT_EQ(nullptr, _VISCA_strncpy(dst, nullptr, 4));
}

// Address 5 is asked for and 1 is stored, so the caller's address has no effect on this transport.
TEST(ViscaClient, NetworkClientAlwaysUsesAddressOne)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.startSim(RIG_UDP, {}));
    VISCAClientParam_t p = rig.param();
    p.address = 5;
    VISCAClient_t *client = VISCA_creat_client(&p, 0, 0);
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(1, client->address);
    EXPECT_EQ(VISCA_DEFAULT_TIMEOUT, client->timeout);
    // The refused negative timeout must leave the client usable, which the zoom command below
    // confirms.
    EXPECT_EQ(VISCA_FAILURE, VISCA_set_timeout(client, -1));
    VISCA_set_wait_reply(client, 1);
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_zoom_stop(client));
    // Destroying also clears the caller's pointer, so a second destroy would meet the harmless
    // null case.
    VISCA_destroy_client(&client);
    EXPECT_EQ(nullptr, client);
}

// The simulator is given address 3 as well, to match the client. The header byte is 0x80 plus the
// address, hence 83 in the received message.
TEST(ViscaClient, SerialClientTakesItsAddressAndShortTimeout)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.startSim(RIG_PTY, {"--set", "address=3"}));
    VISCAClientParam_t p = rig.param();
    p.address = 3;
    VISCAClient_t *client = VISCA_creat_client(&p, 0, 0);
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(VISCA_UART_TIMEOUT, client->timeout);
    VISCA_set_wait_reply(client, 1);
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_zoom_stop(client));
    EXPECT_EQ(std::vector<std::string>{"83 01 04 07 00 FF"}, rig.received());
    VISCA_destroy_client(&client);
}

// Address setting goes to the whole chain, so its header is 88, the broadcast form, and not 81.
TEST(ViscaClient, AddressSetOnASerialChain)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.open(RIG_PTY, {"--chain", "2"}));
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_address(rig.client(), 1));
    EXPECT_EQ(std::vector<std::string>{"88 30 01 FF"}, rig.received());
}

// The same command runs against a silent camera with waiting on and then off. The first run times
// out, the second succeeds without an answer, and both must give the descriptor back.
TEST(ViscaClient, TcpLeavesNoSocketOpenBetweenCommands)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.open(RIG_TCP, {"--reply", "silent"}));
    VISCA_set_wait_reply(rig.client(), 1);
    // Counted after the rig has opened, so the rig's own descriptors are part of the baseline.
    int before = openFdCount();
    EXPECT_EQ(VISCA_TIMEOUT, VISCA_set_zoom_stop(rig.client()));
    EXPECT_EQ(-1, rig.client()->fd);
    EXPECT_EQ(before, openFdCount());
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_wait_reply(rig.client(), 0));
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_zoom_stop(rig.client()));
    EXPECT_EQ(before, openFdCount());
    // Without waiting, success says nothing about the camera's side, so the arrival of the second
    // message is checked here.
    ASSERT_TRUE(rig.sim().waitFor("RX", 2, 2000));
}

TEST(ViscaClient, TcpCameraAbsentFailsTheCommand)
{
    VISCAClientParam_t p = networkParam(VISCA_COMM_TCP, 1); // nothing listens here
    VISCAClient_t *client = VISCA_creat_client(&p, 0, 0);
    ASSERT_NE(nullptr, client); // TCP connects per command
    EXPECT_EQ(VISCA_FAILURE, VISCA_set_zoom_stop(client));
    VISCA_destroy_client(&client);
}

// The first client has to be closed before the second rig opens, since a creation attempt is
// refused while one exists.
TEST(ViscaWebSocket, OneClientAtATimeAndNoDescriptorOfTheProgramClosed)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.open(RIG_WS, {}));
    VISCAClientParam_t p = rig.param();
    EXPECT_EQ(nullptr, VISCA_creat_client(&p, 0, 0));
    rig.close();
    // F_GETFD fails on a closed descriptor, so this catches a close that took the marker 0 for a
    // real descriptor and shut standard input.
    EXPECT_NE(-1, fcntl(0, F_GETFD)); // the open marker 0 is no descriptor of ours
    // A new client connects afresh.
    ViscaRig again;
    ASSERT_TRUE(again.open(RIG_WS, {}));
    VISCA_set_wait_reply(again.client(), 1);
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_zoom_stop(again.client()));
}

TEST(ViscaWebSocket, CameraGoneFailsTheCommands)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.open(RIG_WS, {}));
    rig.sim().stop();
    long long end = monoMs() + 5000;
    // The loss of the connection is noticed with a delay. The loop polls every 10 ms for at most 5
    // seconds, then lets the check below decide.
    while (_VISCA_ws_is_connected() && monoMs() < end) {
        usleep(10 * 1000);
    }
    EXPECT_EQ(VISCA_FAILURE, VISCA_set_zoom_stop(rig.client()));
}

// A VISCA-over-IP camera played by the test: it receives one datagram and answers with the scripted
// datagrams, whose sequence number field "SEQ" is replaced by that of the received one.
class IpPeer {
public:
    // The zeroed port makes the kernel choose a free one, which getsockname then reads back for
    // port(). The object owns the socket, so it must outlive the thread that runs answer() and
    // must not be copied.
    IpPeer()
    {
        mFd = socket(AF_INET, SOCK_DGRAM, 0);
        struct sockaddr_in a;
        memset(&a, 0, sizeof(a));
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mFd, reinterpret_cast<struct sockaddr *>(&a), sizeof(a));
        socklen_t len = sizeof(a);
        getsockname(mFd, reinterpret_cast<struct sockaddr *>(&a), &len);
        mPort = ntohs(a.sin_port);
    }
    ~IpPeer() { close(mFd); }
    int port() const { return mPort; }

    // Skips the reset control message, takes the next datagram and answers it.
    std::string answer(const std::vector<std::vector<uint8_t>> &replies)
    {
        for (;;) {
            struct pollfd pfd = {mFd, POLLIN, 0};
            // Each wait lasts up to 3 seconds. On a timeout the empty text makes the caller's
            // comparison fail instead of hanging the join.
            if (poll(&pfd, 1, 3000) <= 0) {
                return "";
            }
            uint8_t d[256];
            struct sockaddr_in from;
            socklen_t flen = sizeof(from);
            ssize_t n = recvfrom(mFd, d, sizeof(d), 0, reinterpret_cast<struct sockaddr *>(&from), &flen);
            if (n >= 2 && d[0] == 0x02) {
                continue;
            }
            // Taken by copy, because the sequence number is patched into the reply and the table
            // row must stay as written.
            for (std::vector<uint8_t> r : replies) {
                // The first byte of the field is enough to recognise the marker. The size test
                // keeps short replies, such as the 3-byte one without a header, from being read or
                // patched out of bounds.
                if (r.size() >= 8 && r[4] == 0xEE) {
                    memcpy(r.data() + 4, d + 4, 4);
                }
                sendto(mFd, r.data(), r.size(), 0, reinterpret_cast<struct sockaddr *>(&from), flen);
            }
            return hexText(d, static_cast<int>(n));
        }
    }

private:
    int mFd = -1;
    int mPort = 0;
};

// The replies are sent back to back in the order listed, all in answer to one command; expected is
// what that command returns.
struct DatagramCase {
    const char *label;
    std::vector<std::vector<uint8_t>> replies;
    int expected;
};

void PrintTo(const DatagramCase &c, std::ostream *os)
{
    *os << c.label;
}

// Four marker bytes, one for each byte of the sequence field at offsets 4 to 7. IpPeer::answer
// looks for 0xEE there.
#define SEQ 0xEE, 0xEE, 0xEE, 0xEE

class IpDatagrams : public testing::TestWithParam<DatagramCase> {};

TEST_P(IpDatagrams, Table)
{
    IpPeer peer;
    VISCAClientParam_t p = networkParam(VISCA_COMM_SONY_UDP, peer.port());
    VISCAClient_t *client = VISCA_creat_client(&p, 0, 0);
    ASSERT_NE(nullptr, client);
    VISCA_set_timeout(client, 1);
    VISCA_set_wait_reply(client, 1);
    std::string sent;
    // The command blocks until it has its reply, so the camera side needs its own thread.
    std::thread camera([&] { sent = peer.answer(GetParam().replies); });
    EXPECT_EQ(GetParam().expected, VISCA_set_zoom_stop(client));
    // The thread writes sent, so it must be joined before the text is compared.
    camera.join();
    // Eight header bytes come first: type 01 00, length 6 for the six VISCA bytes, and sequence
    // number 1.
    EXPECT_EQ("01 00 00 06 00 00 00 01 81 01 04 07 00 FF", sent);
    VISCA_destroy_client(&client);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, IpDatagrams,
    testing::Values(
        DatagramCase{"completion", {{0x01, 0x11, 0x00, 0x03, SEQ, 0x90, 0x51, 0xFF}}, VISCA_SUCCESS},
        DatagramCase{"ack_and_completion_in_one", {{0x01, 0x11, 0x00, 0x06, SEQ, 0x90, 0x41, 0xFF, 0x90, 0x51, 0xFF}}, VISCA_SUCCESS},
        DatagramCase{"header_only", {{0x01, 0x11, 0x00, 0x00, SEQ}}, VISCA_FAILURE},
        DatagramCase{"length_field_wrong", {{0x01, 0x11, 0x00, 0x05, SEQ, 0x90, 0x51, 0xFF}}, VISCA_FAILURE},
        DatagramCase{"length_field_short_of_the_bytes", {{0x01, 0x11, 0x00, 0x02, SEQ, 0x90, 0x51, 0xFF}}, VISCA_FAILURE},
        DatagramCase{"not_a_reply", {{0x01, 0x00, 0x00, 0x03, SEQ, 0x90, 0x51, 0xFF}}, VISCA_FAILURE},
        DatagramCase{"bare_visca_without_header", {{0x90, 0x51, 0xFF}}, VISCA_FAILURE},
        DatagramCase{"other_sequence_is_dropped",
                     {{0x01, 0x11, 0x00, 0x03, 0x00, 0x00, 0x00, 0x07, 0x90, 0x51, 0xFF}}, VISCA_TIMEOUT},
        DatagramCase{"control_reply_is_read_past",
                     {{0x02, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01}, {0x01, 0x11, 0x00, 0x03, SEQ, 0x90, 0x51, 0xFF}},
                     VISCA_SUCCESS},
        DatagramCase{"camera_refuses_the_message", {{0x02, 0x01, 0x00, 0x02, SEQ, 0x0F, 0x01}}, VISCA_FAILURE},
        DatagramCase{"stale_refusal_before_the_answer",
                     {{0x02, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x01}, {0x01, 0x11, 0x00, 0x03, SEQ, 0x90, 0x51, 0xFF}},
                     VISCA_SUCCESS},
        DatagramCase{"split_over_two_datagrams",
                     {{0x01, 0x11, 0x00, 0x02, SEQ, 0x90, 0x41}, {0x01, 0x11, 0x00, 0x04, SEQ, 0xFF, 0x90, 0x51, 0xFF}},
                     VISCA_SUCCESS}),
    [](const testing::TestParamInfo<DatagramCase> &info) { return std::string(info.param.label); });

} // namespace
