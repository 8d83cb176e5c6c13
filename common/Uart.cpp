// Serial ports; see Uart.h.
#include "common/Uart.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "common/Log.h"

namespace {
// Pairs a plain bit rate with its termios constant, since the constants need not equal the numbers
// they are named after.
struct BaudRate {
    int rate;
    speed_t constant;
};

const BaudRate UART_BAUD_RATES[] = {
    {115200, B115200}, {38400, B38400}, {19200, B19200}, {9600, B9600},
    {4800, B4800},     {2400, B2400},   {1200, B1200},
};

// Gives deadlines a base that clock changes cannot move. Nanoseconds are cut to whole
// milliseconds: 2 s and 345678901 ns give 2345.
long long monotonicMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
} // namespace

// O_NOCTTY keeps the port from becoming the controlling terminal. O_NONBLOCK keeps open from
// waiting for a carrier and stays set afterwards, which is why uartWriteAll has to handle EAGAIN.
// A failed set-up step closes the descriptor.
int initUart(const char *device, int baudrate, int dataBits, int stopBits, char parity)
{
    if (device == nullptr) {
        return -1;
    }
    int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        LOG_ERR("open fail\r\n");
        return -1;
    }
    if (setUartSpeed(fd, baudrate) != 0) {
        LOG_ERR("setUartSpeed fail\r\n");
        close(fd);
        return -1;
    }
    if (setUartProperties(fd, dataBits, stopBits, parity) != 0) {
        LOG_ERR("setUartProperties fail\r\n");
        close(fd);
        return -1;
    }
    return fd;
}

// Changes only the two speeds in the settings read from the port. A rate missing from the table
// falls out of the loop and returns -1 with the port untouched.
int setUartSpeed(int fd, int baudrate)
{
    if (fd < 0) {
        return -1;
    }
    struct termios opt;
    if (tcgetattr(fd, &opt) != 0) {
        perror("tcsetattr fail");
        return -1;
    }
    for (const BaudRate &row : UART_BAUD_RATES) {
        if (row.rate != baudrate) {
            continue;
        }
        // Only pending input is discarded: the port may be shared (serial cameras and custom
        // buttons on one line), and flushing output would cut a frame another writer has queued.
        if (tcflush(fd, TCIFLUSH) != 0) {
            return -1;
        }
        if (cfsetispeed(&opt, row.constant) != 0 || cfsetospeed(&opt, row.constant) != 0) {
            return -1;
        }
        if (tcsetattr(fd, TCSANOW, &opt) != 0) {
            perror("tcsetattr fail");
            return -1;
        }
        // Drops bytes that came in after the first flush but were still sampled at the old speed.
        if (tcflush(fd, TCIFLUSH) != 0) {
            return -1;
        }
        return 0;
    }
    return -1;
}

// Works on a copy of the current settings, so the speed set by setUartSpeed is kept. An
// unsupported argument returns before tcsetattr, leaving the port as it was.
int setUartProperties(int fd, int dataBits, int stopBits, char parity)
{
    if (fd < 0) {
        return -1;
    }
    struct termios opt;
    if (tcgetattr(fd, &opt) != 0) {
        perror("tcsetattr fail");
        return -1;
    }
    // Full raw mode first (what cfmakeraw does), so no input or output byte is ever translated,
    // swallowed as a control character or held for a line; then the caller's frame format.
    opt.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    opt.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    opt.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHONL | ICANON | ISIG | IEXTEN);

    // The size is a multi-bit field and must be cleared first: on Linux CS8 contains the bit of
    // CS7, so adding CS7 to a port set to CS8 would leave it at 8 bits.
    opt.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
    switch (dataBits) {
    case 7:
        opt.c_cflag |= CS7;
        break;
    case 8:
        opt.c_cflag |= CS8;
        break;
    default:
        fprintf(stderr, "Unsupported data size\n");
        return -1;
    }
    switch (parity) {
    case 'n':
    case 'N':
        opt.c_cflag &= ~static_cast<tcflag_t>(PARENB);
        opt.c_iflag &= ~static_cast<tcflag_t>(INPCK);
        break;
    case 'o':
    case 'O':
        opt.c_cflag |= (PARODD | PARENB);
        opt.c_iflag |= INPCK;
        break;
    case 'e':
    case 'E':
        opt.c_cflag |= PARENB;
        // PARODD may be left over from an earlier odd setting and would turn even parity into odd.
        opt.c_cflag &= ~static_cast<tcflag_t>(PARODD);
        opt.c_iflag |= INPCK;
        break;
    case 's':
    case 'S':
        opt.c_cflag &= ~static_cast<tcflag_t>(PARENB);
        opt.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
        break;
    default:
        fprintf(stderr, "Unsupported parity\n");
        return -1;
    }
    switch (stopBits) {
    case 1:
        opt.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
        break;
    case 2:
        opt.c_cflag |= CSTOPB;
        break;
    default:
        fprintf(stderr, "Unsupported stop bits\n");
        return -1;
    }
    // Without hardware flow control, output does not wait for CTS. CLOCAL ignores the modem status
    // lines, and CREAD enables the receiver.
    opt.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    opt.c_cflag |= (CLOCAL | CREAD);

    if (tcflush(fd, TCIFLUSH) != 0) {
        return -1;
    }
    opt.c_cc[VTIME] = 0;
    opt.c_cc[VMIN] = 1;
    if (tcsetattr(fd, TCSANOW, &opt) != 0) {
        perror("tcsetattr fail");
        return -1;
    }
    return 0;
}

// The deadline is set once and covers the whole buffer, so partial writes do not extend it. A
// length of 0 returns 0, even with a null buffer.
ssize_t uartWriteAll(int fd, const void *buf, size_t len, int timeoutMs)
{
    if (fd < 0 || (buf == nullptr && len > 0)) {
        return -1;
    }
    const unsigned char *p = static_cast<const unsigned char *>(buf);
    size_t done = 0;
    long long deadline = monotonicMs() + timeoutMs;
    while (done < len) {
        ssize_t n = write(fd, p + done, len - done);
        if (n > 0) {
            // With len 10 and a first write that takes 6, done becomes 6 and the next write sends
            // the last 4 from p + 6.
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return -1;
        }
        // Reached when the port takes nothing for now. The remaining time is split for select:
        // 1500 ms becomes 1 s and 500000 us.
        long long left = deadline - monotonicMs();
        if (left <= 0) {
            return -1;
        }
        fd_set wfds;
        FD_ZERO(&wfds);
        FD_SET(fd, &wfds);
        struct timeval tv;
        tv.tv_sec = static_cast<time_t>(left / 1000);
        tv.tv_usec = static_cast<suseconds_t>((left % 1000) * 1000);
        // A time-out is not an error here: the loop tries one more write, and the deadline test
        // above then ends it.
        if (select(fd + 1, nullptr, &wfds, nullptr, &tv) < 0 && errno != EINTR) {
            return -1;
        }
    }
    return static_cast<ssize_t>(done);
}

// Line settings belong to the port and not to the descriptor, so the other user's descriptor also
// runs at this format until the restore. Anything sent or received there meanwhile uses the
// temporary settings.
ssize_t uartWriteWithSettings(const char *device, int baudrate, int dataBits, int stopBits, char parity,
                              const void *buf, size_t len)
{
    if (device == nullptr) {
        return -1;
    }
    int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        LOG_ERR("open %s fail", device);
        return -1;
    }
    struct termios saved;
    if (tcgetattr(fd, &saved) != 0) {
        LOG_ERR("tcgetattr fail");
        close(fd);
        return -1;
    }
    ssize_t rc = -1;
    if (setUartSpeed(fd, baudrate) != 0 || setUartProperties(fd, dataBits, stopBits, parity) != 0) {
        LOG_ERR("uart set-up fail");
    } else {
        rc = uartWriteAll(fd, buf, len);
        // A write failure becomes -2 because some bytes may already be out, whereas -1 promises
        // that none were sent.
        if (rc < 0) {
            rc = -2;
        }
        // The bytes still queued would otherwise leave at the restored speed.
        while (tcdrain(fd) != 0 && errno == EINTR) {
        }
    }
    // Also runs after a failed set-up, since setUartSpeed may have changed the speed before
    // setUartProperties failed.
    if (tcsetattr(fd, TCSANOW, &saved) != 0) {
        LOG_ERR("tcsetattr fail");
    }
    close(fd);
    return rc;
}
