// An inquiry sent right after a command that did not wait: the command's acknowledgement can still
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

TEST(ViscaLateAck, InquiryAnswerAfterAnEarlierCommandsAckCounts)
{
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
    // The acknowledgement of the drive command before, then the answer to the inquiry.
    const uint8_t camera[] = {0x90, 0x41, 0xFF, 0x90, 0x50, 0x0A, 0xFF};
    EXPECT_EQ(write(pty.master, camera, sizeof(camera)), static_cast<ssize_t>(sizeof(camera)));
    unit.join();
    VISCA_destroy_client(&client);

    EXPECT_EQ(inquiry, (std::vector<uint8_t>{0x81, 0x09, 0x04, 0x39, 0xFF}));
    EXPECT_EQ(code, VISCA_SUCCESS);
    EXPECT_EQ(mode, 0x0A);
}

} // namespace
