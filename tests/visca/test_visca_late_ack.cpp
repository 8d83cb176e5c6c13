// An inquiry sent right after a command that did not wait: that command's acknowledgement or error can still
// be on its way when the inquiry goes out. The camera side of a pty plays that order of bytes.
#include "camera/visca/ViscaClient.h"
#include "camera/visca/ViscaCommands.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Pty {
    int master = -1;
    int slave = -1;
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            return;
        }
        slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        struct termios t;
        if (slave >= 0 && tcgetattr(slave, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
        }
    }
    ~Pty()
    {
        if (master >= 0) {
            close(master);
        }
    }
};

// Reads what the unit wrote until a terminator, bounded by a generous time.
std::vector<uint8_t> readMessage(int fd)
{
    std::vector<uint8_t> bytes;
    while (bytes.empty() || bytes.back() != 0xFF) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) {
            break;
        }
        uint8_t b;
        if (read(fd, &b, 1) != 1) {
            break;
        }
        bytes.push_back(b);
    }
    return bytes;
}

struct LateCase {
    const char *label;
    std::vector<uint8_t> camera; // what the camera side writes once the inquiry has arrived
};

// A reply of the earlier command (acknowledgement, or its error on its socket), then the answer.
const LateCase kLateCases[] = {
    {"ack", {0x90, 0x41, 0xFF, 0x90, 0x50, 0x0A, 0xFF}},
    {"error_of_socket_1", {0x90, 0x61, 0x41, 0xFF, 0x90, 0x50, 0x0A, 0xFF}},
    {"ack_and_error", {0x90, 0x42, 0xFF, 0x90, 0x62, 0x41, 0xFF, 0x90, 0x50, 0x0A, 0xFF}},
};

TEST(ViscaLateAck, InquiryAnswerAfterAnEarlierCommandsReplyCounts)
{
    for (const LateCase &c : kLateCases) {
        SCOPED_TRACE(c.label);
        Pty pty;
        ASSERT_GE(pty.slave, 0);
        VISCAClientParam_t param;
        memset(&param, 0, sizeof(param));
        param.commType = VISCA_COMM_UART;
        param.baudrate = 9600;
        param.address = 1;
        VISCAClient_t *client = VISCA_creat_client(&param, pty.slave, 1); // the client owns the slave now
        ASSERT_NE(client, nullptr);
        VISCA_set_timeout(client, 2);

        uint8_t mode = 0xFF;
        int code = -1;
        std::thread unit([&] { code = VISCA_get_auto_exp_mode(client, &mode); });
        std::vector<uint8_t> inquiry = readMessage(pty.master);
        EXPECT_EQ(write(pty.master, c.camera.data(), c.camera.size()), static_cast<ssize_t>(c.camera.size()));
        unit.join();
        VISCA_destroy_client(&client);

        EXPECT_EQ(inquiry, (std::vector<uint8_t>{0x81, 0x09, 0x04, 0x39, 0xFF}));
        EXPECT_EQ(code, VISCA_SUCCESS);
        EXPECT_EQ(mode, 0x0A);
    }
}

} // namespace
