// Stream transports of the VISCA camera simulator: a pseudo-terminal standing in for the serial
// line, and TCP with one connection per command as the controller makes them.
#include "sim/visca/SimTransports.h"

#include "sim/common/ViscaSimModes.h"
#include "sim/visca/SimOutbox.h"
#include "sim/visca/SimRecord.h"
#include "sim/visca/ViscaCameraSim.h"
#include "sim/visca/ViscaStreamFramer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Both transports run one single-threaded poll loop: bytes read go through a ViscaStreamFramer,
// each message it delivers is recorded and handed to the camera, and the camera's outputs wait in
// a SimOutbox until they are due. The outbox also shortens the poll timeout, so a delayed reply
// leaves on time without new input. The pty has one framer for the whole line, while TCP keeps one
// per connection, keyed by the descriptor that is also the outbox target.
const int kIdlePollMs = 100;

// Serves sockets and the pty alike: send() fails with ENOTSOCK on a terminal, and write() takes
// over. MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
// process. After a short write, say 4 of 10 bytes, the next round starts at byte 4.
bool writeAll(int fd, const std::vector<uint8_t> &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) {
            n = write(fd, bytes.data() + done, bytes.size() - done);
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

int listenTcp(const SimOptions &options, int *port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
    int on = 1;
    // Lets a restarted simulator bind the same port while old connections are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(options.port));
    if (inet_pton(AF_INET, options.bindIp.c_str(), &addr.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0 || listen(fd, 8) != 0) {
        perror("tcp listen");
        close(fd);
        return -1;
    }
    socklen_t len = sizeof(addr);
    // With port 0 the kernel picks the port, so the real number is read back for the READY line.
    getsockname(fd, reinterpret_cast<struct sockaddr *>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

int runPty(const SimOptions &options, ViscaCameraSim *camera, SimRecord *record)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        perror("posix_openpt");
        return 1;
    }
    const char *name = ptsname(master);
    // Holding the terminal open keeps the master readable while the controller reopens its side.
    int slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
    if (slave < 0) {
        perror("open pty");
        return 1;
    }
    struct termios tio;
    tcgetattr(slave, &tio);
    // Without raw mode the line discipline would echo bytes, translate some such as 0D, and hold
    // input back until a line end.
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    std::string path = name;
    if (!options.link.empty()) {
        // symlink() fails when the name exists, so a link left from an earlier run has to go
        // first.
        unlink(options.link.c_str());
        if (symlink(path.c_str(), options.link.c_str()) != 0) {
            perror("symlink");
            return 1;
        }
    }
    // Written after the link is in place, so whoever waits for this line can open the link at
    // once.
    record->write(VISCA_SIM_READY, "pty " + path);
    ViscaStreamFramer framer;
    SimOutbox outbox;
    for (;;) {
        struct pollfd pfd = {master, POLLIN, 0};
        // A write due in 30 ms makes this wait 30 ms, an overdue one 0, and an empty outbox 100.
        int n = poll(&pfd, 1, outbox.timeoutMs(simNowMs(), kIdlePollMs));
        if (n > 0 && (pfd.revents & POLLIN) != 0) {
            uint8_t buf[256];
            ssize_t got = read(master, buf, sizeof(buf));
            if (got > 0) {
                framer.feed(buf, static_cast<int>(got), record, [&](const uint8_t *msg, int length) {
                    record->write(VISCA_SIM_RX, hexText(msg, length));
                    std::vector<SimOutput> out;
                    camera->handle(msg, length, simNowMs(), &out);
                    outbox.add(master, out);
                });
            }
        }
        // The clock is read again here, so a reply due immediately goes out in the same pass as
        // its command.
        outbox.flush(simNowMs(), [&](int fd, const std::vector<uint8_t> &bytes) {
            record->write(VISCA_SIM_TX, hexText(bytes.data(), bytes.size()));
            writeAll(fd, bytes);
        });
    }
}

int runTcp(const SimOptions &options, ViscaCameraSim *camera, SimRecord *record)
{
    int port = 0;
    int listenFd = listenTcp(options, &port);
    if (listenFd < 0) {
        return 1;
    }
    record->write(VISCA_SIM_READY, std::string("tcp ") + viscaSimTcpModeName(options.tcpMode) + " " + std::to_string(port));
    std::map<int, ViscaStreamFramer> connections;
    SimOutbox outbox;
    for (;;) {
        std::vector<struct pollfd> fds;
        // Leaving the listener out of the poll set means accept() is never called; the kernel
        // still completes connections into the backlog, so a client connects and then hears
        // nothing.
        if (options.tcpMode != SIM_TCP_NEVER_ACCEPT) {
            fds.push_back({listenFd, POLLIN, 0});
        }
        for (auto &c : connections) {
            fds.push_back({c.first, POLLIN, 0});
        }
        int n = poll(fds.data(), fds.size(), outbox.timeoutMs(simNowMs(), kIdlePollMs));
        // Closing waits until the loop is over. The message callback runs inside the framer stored
        // in connections, so erasing the entry there would destroy an object still in use.
        std::vector<int> closing;
        for (int i = 0; n > 0 && i < static_cast<int>(fds.size()); i++) {
            if (fds[i].revents == 0) {
                continue;
            }
            int fd = fds[i].fd;
            if (fd == listenFd) {
                int conn = accept(listenFd, nullptr, nullptr);
                if (conn < 0) {
                    continue;
                }
                if (options.tcpMode == SIM_TCP_ACCEPT_CLOSE) {
                    record->write(VISCA_SIM_CLOSE, "at accept");
                    close(conn);
                } else {
                    // The lookup itself creates an empty framer, which puts the connection into
                    // the next pass's poll set.
                    connections[conn];
                    if (options.greet) {
                        // The network-change announcement some cameras send when a connection opens.
                        const std::vector<uint8_t> greeting = {0x88, 0x38, 0xFF};
                        record->write(VISCA_SIM_TX, hexText(greeting.data(), greeting.size()));
                        writeAll(conn, greeting);
                    }
                }
                continue;
            }
            uint8_t buf[256];
            ssize_t got = read(fd, buf, sizeof(buf));
            // Zero means the peer closed and a negative value is an error; both end the
            // connection.
            if (got <= 0) {
                if (connections[fd].pending() > 0) {
                    record->write(VISCA_SIM_REJECT, "connection ended inside a message");
                }
                closing.push_back(fd);
                continue;
            }
            connections[fd].feed(buf, static_cast<int>(got), record, [&](const uint8_t *msg, int length) {
                record->write(VISCA_SIM_RX, hexText(msg, length));
                std::vector<SimOutput> out;
                if (camera->handle(msg, length, simNowMs(), &out) == SIM_REPLY_CLOSE) {
                    record->write(VISCA_SIM_CLOSE, "instead of a reply");
                    closing.push_back(fd);
                }
                // For a connection marked for closing these outputs are never sent, because
                // dropTarget below runs before the flush.
                outbox.add(fd, out);
            });
        }
        for (int fd : closing) {
            // Two messages in one read can list the same descriptor twice; erase returns 0 the
            // second time, so it is closed once.
            if (connections.erase(fd) > 0) {
                // The kernel may give the number to the next connection, which would otherwise
                // receive the old one's replies.
                outbox.dropTarget(fd);
                close(fd);
            }
        }
        outbox.flush(simNowMs(), [&](int fd, const std::vector<uint8_t> &bytes) {
            record->write(VISCA_SIM_TX, hexText(bytes.data(), bytes.size()));
            writeAll(fd, bytes);
        });
    }
}
