// Local stream-socket server shared by the display-event and web-request channels: one request per
// connection, a fixed-size header whose word at offset 4 is the total message length.
#pragma once

#include <pthread.h>

#define AF_UNIX_SERVER_RECV_BUF_LEN 40960
#define AF_UNIX_SERVER_MAX_CLIENTS 10

typedef int (*AfUnixServerCallback)(int clientFd, void *message, int totalLen, void *user);

struct AfUnixServer {
    int running; // the serving loop runs while it is 1
    int listenFd;
    AfUnixServerCallback callback;
    pthread_t thread;
    int clientFd[AF_UNIX_SERVER_MAX_CLIENTS]; // 0 marks a free entry
};

// The running word is written by the owner's thread and read by the serving thread.
inline int afUnixServerRunning(const AfUnixServer *server) { return __atomic_load_n(&server->running, __ATOMIC_ACQUIRE); }
inline void setAfUnixServerRunning(AfUnixServer *server, int value) { __atomic_store_n(&server->running, value, __ATOMIC_RELEASE); }

int createAfUnixServer(const char *path);
int initAfUnixServer(const char *path, AfUnixServer *server, AfUnixServerCallback callback);
int waitMessage(AfUnixServer *server, int headerLen, void *user);
void closeAfUnixServer(AfUnixServer *server);
// Wakes a serving loop out of its 5-second wait so that a cleared running word is seen at once.
void wakeAfUnixServer(AfUnixServer *server);
