// Stand-in of the local stream-socket server: it binds and listens on the real path so start-up and
// its failures behave as on the unit, and it accepts connections without serving requests yet.
#include "common/AfUnixServer.h"

#include <cstring>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/Log.h"

int createAfUnixServer(const char *path)
{
    if (path == nullptr || strlen(path) >= sizeof(sockaddr_un::sun_path)) {
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        LOG_ERR("socket fail");
        return -1;
    }
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path, sizeof(addr.sun_path) - 1);
    unlink(path);
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0) {
        LOG_ERR("bind %s fail", path);
        close(fd);
        return -1;
    }
    chmod(path, 0600);
    if (listen(fd, AF_UNIX_SERVER_MAX_CLIENTS) != 0) {
        LOG_ERR("listen fail");
        close(fd);
        return -1;
    }
    return fd;
}

int initAfUnixServer(const char *path, AfUnixServer *server, AfUnixServerCallback callback)
{
    if (path == nullptr || server == nullptr || callback == nullptr) {
        return -1;
    }
    int fd = createAfUnixServer(path);
    if (fd < 0) {
        return -1;
    }
    server->listenFd = fd;
    server->callback = callback;
    return 0;
}

int waitMessage(AfUnixServer *server, int headerLen, void *user)
{
    if (server == nullptr || server->callback == nullptr) {
        return -1;
    }
    while (afUnixServerRunning(server) == 1) {
        fd_set rfds;
        FD_ZERO(&rfds);
        FD_SET(server->listenFd, &rfds);
        struct timeval tv = {5, 0};
        int n = select(server->listenFd + 1, &rfds, nullptr, nullptr, &tv);
        if (n > 0 && FD_ISSET(server->listenFd, &rfds) && afUnixServerRunning(server) == 1) {
            int client = accept(server->listenFd, nullptr, nullptr);
            if (client >= 0) {
                close(client);
            }
        }
    }
    return 0;
}

void wakeAfUnixServer(AfUnixServer *server)
{
    if (server != nullptr && server->listenFd > 0) {
        // A shut-down listening socket reads as ready, so the select returns and the loop sees its
        // running word; the socket itself is closed later by closeAfUnixServer.
        shutdown(server->listenFd, SHUT_RDWR);
    }
}

void closeAfUnixServer(AfUnixServer *server)
{
    if (server == nullptr) {
        return;
    }
    setAfUnixServerRunning(server, 0);
    for (int &fd : server->clientFd) {
        if (fd > 0) {
            close(fd);
            fd = 0;
        }
    }
    if (server->listenFd > 0) {
        close(server->listenFd);
        server->listenFd = 0;
    }
}
