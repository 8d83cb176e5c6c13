// A client of the web-request socket for tests; see CgiTestClient.h.
#include "tests/app/CgiTestClient.h"

#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/AfUnixServer.h"
#include "common/Paths.h"

namespace cgitest {

// Gathers bytes until the peer closes, recv fails or a wait runs out, so the close ends the
// answer, not the msgLen in its header. Fewer than CGI_MSG_HEADER_LEN bytes never set answered.
Answer readAnswer(int fd)
{
    Answer a;
    std::vector<unsigned char> buf;
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        // The ten seconds limit each wait for data, not the whole answer.
        if (poll(&p, 1, 10000) <= 0) {
            break;
        }
        unsigned char chunk[4096];
        ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0) {
            break;
        }
        buf.insert(buf.end(), chunk, chunk + n);
    }
    if (buf.size() >= CGI_MSG_HEADER_LEN) {
        a.answered = true;
        memcpy(&a.header, buf.data(), CGI_MSG_HEADER_LEN);
        a.payload.assign(buf.begin() + CGI_MSG_HEADER_LEN, buf.end());
    }
    return a;
}

Answer ask(int32_t type, const void *payload, size_t len, int32_t total)
{
    int fd = connectAfUnixServer(PATH_CGI_SERVER_SOCK);
    EXPECT_GE(fd, 0);
    if (fd < 0) {
        return Answer();
    }
    CgiMsgHeader h;
    memset(&h, 0, sizeof(h));
    h.msgType = type;
    h.msgLen = total >= 0 ? total : static_cast<int32_t>(CGI_MSG_HEADER_LEN + len);
    std::vector<unsigned char> bytes(CGI_MSG_HEADER_LEN);
    memcpy(bytes.data(), &h, sizeof(h));
    const unsigned char *body = static_cast<const unsigned char *>(payload);
    bytes.insert(bytes.end(), body, body + len);
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) {
            break; // a refused message may be closed while it is still being sent
        }
        off += static_cast<size_t>(n);
    }
    Answer a = readAnswer(fd);
    close(fd);
    return a;
}

Answer askInt(int32_t type, int32_t value)
{
    // Four payload bytes in host byte order.
    return ask(type, &value, sizeof(value));
}

} // namespace cgitest
