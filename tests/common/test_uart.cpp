// Serial ports over a pty: speeds and frame formats, full raw mode both ways, and writes that never
// cut a frame (partial writes continue, a stuck port gives up within its bound).
#include "common/Uart.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/common/ProcessProbe.h"

namespace {

// A pty whose slave the unit opens as its port; the test is the far end on the master.
struct Pty {
    int master = -1;
    int slave = -1; // held open, so the line stays up between the unit's opens
    char path[128] = "";
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 &&
            ptsname_r(master, path, sizeof(path)) == 0) {
            slave = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
    }
    ~Pty()
    {
        if (slave >= 0) {
            close(slave);
        }
        if (master >= 0) {
            close(master);
        }
    }
    // Reads exactly n bytes from the master, waiting at most timeoutMs in all.
    std::vector<uint8_t> readMaster(size_t n, int timeoutMs, int chunk = 65536, int pauseMs = 0)
    {
        std::vector<uint8_t> out;
        long long deadline = monoMs() + timeoutMs;
        std::vector<uint8_t> buf(static_cast<size_t>(chunk));
        while (out.size() < n && monoMs() < deadline) {
            struct pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) {
                continue;
            }
            ssize_t got = read(master, buf.data(), std::min(buf.size(), n - out.size()));
            if (got > 0) {
                out.insert(out.end(), buf.begin(), buf.begin() + got);
            }
            if (pauseMs > 0) {
                usleep(static_cast<useconds_t>(pauseMs) * 1000);
            }
        }
        return out;
    }
};

TEST(Uart, OpensEverySpeedOfTheTable)
{
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    struct {
        int rate;
        speed_t constant;
    } rates[] = {{115200, B115200}, {38400, B38400}, {19200, B19200}, {9600, B9600},
                 {4800, B4800},     {2400, B2400},   {1200, B1200}};
    for (const auto &r : rates) {
        int fd = initUart(pty.path, r.rate, 8, 1, 'N');
        ASSERT_GE(fd, 0) << r.rate;
        struct termios t;
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), r.constant) << r.rate;
        EXPECT_EQ(cfgetispeed(&t), r.constant) << r.rate;
        EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
        close(fd);
    }
}

TEST(Uart, RefusedSettingsLeaveNoDescriptor)
{
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    struct Case {
        int baud, dataBits, stopBits;
        char parity;
        const char *stdoutText;
        const char *stderrText;
    } cases[] = {
        {57600, 8, 1, 'N', "setUartSpeed fail", ""},
        {0, 8, 1, 'N', "setUartSpeed fail", ""},
        {9600, 5, 1, 'N', "setUartProperties fail", "Unsupported data size\n"},
        {9600, 6, 1, 'N', "setUartProperties fail", "Unsupported data size\n"},
        {9600, 8, 0, 'N', "setUartProperties fail", "Unsupported stop bits\n"},
        {9600, 8, 3, 'N', "setUartProperties fail", "Unsupported stop bits\n"},
        {9600, 8, 1, 'X', "setUartProperties fail", "Unsupported parity\n"},
    };
    for (const Case &c : cases) {
        int before = openFdCount();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(initUart(pty.path, c.baud, c.dataBits, c.stopBits, c.parity), -1);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find(c.stdoutText), std::string::npos) << c.baud << " " << out;
        EXPECT_NE(err.find(c.stderrText), std::string::npos) << c.dataBits << " " << err;
        EXPECT_EQ(openFdCount(), before);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(initUart(nullptr, 9600, 8, 1, 'N'), -1);
    EXPECT_EQ(initUart("/nonexistent/tty", 9600, 8, 1, 'N'), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("open fail"), std::string::npos);
    EXPECT_EQ(setUartSpeed(-1, 9600), -1);
    EXPECT_EQ(setUartProperties(-1, 8, 1, 'N'), -1);
}

// A pty keeps 8 data bits without parity whatever it is asked (it has no line), so the parts of the
// format a pty keeps are checked here: stop bits and the input parity check.
TEST(Uart, FrameFormats)
{
    struct Case {
        int dataBits, stopBits;
        char parity;
        bool twoStopBits, parityCheck;
    } cases[] = {
        {8, 1, 'N', false, false}, {8, 1, 'n', false, false}, {7, 2, 'E', true, true}, {7, 1, 'e', false, true},
        {8, 1, 'O', false, true},  {8, 2, 'o', true, true},   {8, 1, 'S', false, false}, {8, 2, 's', true, false},
    };
    for (const Case &c : cases) {
        Pty pty; // a fresh line each time: settings stay with a port across opens
        ASSERT_GE(pty.slave, 0);
        int fd = initUart(pty.path, 9600, c.dataBits, c.stopBits, c.parity);
        ASSERT_GE(fd, 0) << c.parity;
        struct termios t;
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.parity << c.stopBits;
        EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parityCheck) << c.parity;
        close(fd);
    }
}

TEST(Uart, FullRawMode)
{
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    int fd = initUart(pty.path, 9600, 8, 1, 'N');
    ASSERT_GE(fd, 0);
    struct termios t;
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(t.c_iflag & (IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);

    // Every byte value crosses unchanged both ways: no CR/LF translation, no flow-control or signal
    // characters eaten, no eighth bit stripped, nothing held for a line.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; i++) {
        all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    }
    ASSERT_EQ(uartWriteAll(fd, all.data(), all.size()), 256);
    EXPECT_EQ(pty.readMaster(256, 3000), all);

    ASSERT_EQ(write(pty.master, all.data(), all.size()), 256);
    std::vector<uint8_t> in;
    long long deadline = monoMs() + 3000;
    while (in.size() < 256 && monoMs() < deadline) {
        uint8_t buf[256];
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            ssize_t got = read(fd, buf, sizeof(buf));
            if (got > 0) {
                in.insert(in.end(), buf, buf + got);
            }
        }
    }
    EXPECT_EQ(in, all);
    close(fd);
}

// More than the line holds, with a far end that reads late and in small bites: the write goes on
// after every partial write and every byte arrives once, in order.
TEST(Uart, WriteAllContinuesAfterPartialWrites)
{
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    int fd = initUart(pty.path, 115200, 8, 1, 'N');
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> data(200 * 1024);
    for (size_t i = 0; i < data.size(); i++) {
        data[i] = static_cast<uint8_t>((i * 7) ^ (i >> 8));
    }
    std::vector<uint8_t> got;
    std::thread reader([&] {
        usleep(200 * 1000);
        got = pty.readMaster(data.size(), 20000, 4096, 1);
    });
    EXPECT_EQ(uartWriteAll(fd, data.data(), data.size(), 10000), static_cast<ssize_t>(data.size()));
    reader.join();
    EXPECT_TRUE(got == data) << "received " << got.size() << " of " << data.size();
    close(fd);
}

TEST(Uart, WriteAllGivesUpOnAStuckPortWithinItsBound)
{
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    int fd = initUart(pty.path, 9600, 8, 1, 'N');
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> data(1024 * 1024, 0x55); // far more than a pty holds; nobody reads
    long long start = monoMs();
    EXPECT_EQ(uartWriteAll(fd, data.data(), data.size(), 300), -1);
    long long took = monoMs() - start;
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 5000);
    EXPECT_EQ(uartWriteAll(-1, data.data(), 1), -1);
    EXPECT_EQ(uartWriteAll(fd, nullptr, 1), -1);
    close(fd);
}

} // namespace
