// Local stream-socket server shared by the display-event and web-request channels, and the client
// calls of the display: one request per connection, a fixed-size header (its length given per
// channel) whose little-endian word at offset 4 is the total message length, then the payload.
#pragma once

#include <cstddef>
#include <pthread.h>

#define AF_UNIX_SERVER_RECV_BUF_LEN 40960 // the largest message accepted
#define AF_UNIX_SERVER_MAX_CLIENTS 10     // client entries, and the listen backlog
#define AF_UNIX_SERVER_MAX_HEADER_LEN 256 // above every channel's header
// Connections read at the same time; further ones wait in the listen queue until one ends.
#define AF_UNIX_SERVER_MAX_CONNECTIONS 32
#define AF_UNIX_IO_TIMEOUT_SEC 5 // receive and send time-out of every connection
#define AF_UNIX_DISP_EV_HEADER_LEN 144

// Called once per complete request with the connection, the whole message (header and payload,
// zero past what was received) and its total length; it answers on clientFd before it returns. Its
// result is not looked at; the server closes the connection afterwards.
typedef int (*AfUnixServerCallback)(int clientFd, void *message, int totalLen, void *user);

// Zero-filled by its owner. Threads: running is written by the owner and read by the serving thread
// (through the two accessors below); everything else belongs to the serving thread while it runs.
struct AfUnixServer {
    int running; // the serving loop runs while it is 1
    int listenFd;
    AfUnixServerCallback callback;
    pthread_t thread;
    int clientFd[AF_UNIX_SERVER_MAX_CLIENTS]; // 0 marks a free entry
};

inline int afUnixServerRunning(const AfUnixServer *server) { return __atomic_load_n(&server->running, __ATOMIC_ACQUIRE); }
inline void setAfUnixServerRunning(AfUnixServer *server, int value) { __atomic_store_n(&server->running, value, __ATOMIC_RELEASE); }

// A listening socket bound to path (a file left there is replaced), mode 0600; or -1.
int createAfUnixServer(const char *path);
// Opens the listening socket into server and stores the callback; 0 or -1. Starts no thread.
int initAfUnixServer(const char *path, AfUnixServer *server, AfUnixServerCallback callback);
// The serving loop, on the owner's thread: returns 0 once running leaves 1, -1 at once for a NULL
// server or callback or a header length outside 8..AF_UNIX_SERVER_MAX_HEADER_LEN.
int waitMessage(AfUnixServer *server, int headerLen, void *user);
// Stops the loop (joining the serving thread when running was 1) and closes every socket.
void closeAfUnixServer(AfUnixServer *server);
void closeAfUnixClients(AfUnixServer *server);
// Wakes a serving loop out of its wait so that a cleared running word is seen at once.
void wakeAfUnixServer(AfUnixServer *server);
int findFreeClientSlot(const int clientFd[AF_UNIX_SERVER_MAX_CLIENTS]);
int findClientSlot(const int clientFd[AF_UNIX_SERVER_MAX_CLIENTS], int fd);

// Client side. connectAfUnixServer: a connected stream socket, or -1.
int connectAfUnixServer(const char *path);
// Stores 144 + len at header offset 4, writes the 144-byte header, then len payload bytes; 0 or -1.
int sendAfUnixMessage(int fd, void *header, const void *payload, int len);
// 0 when fd becomes readable within timeoutSec seconds, else -1.
int waitAfUnixReadable(int fd, int timeoutSec);
// Reads until len bytes came, the peer closed, an error, or timeoutMs passed (all of the read): the
// bytes received, 0..len. Short of len, errno tells why (ETIMEDOUT, ECONNRESET for a close).
int recvAfUnixBytes(int fd, void *buf, int len, int timeoutMs);
// Waits like waitAfUnixReadable, reads a 144-byte header: 0 when all of it came and its failure
// byte (offset 9) is 0, else -1.
int waitAfUnixAck(int fd, int timeoutSec);
void closeAfUnixClient(int fd);
// Writes all len bytes (no SIGPIPE; interrupted writes go on): 0, or -1 when the peer or the write fails.
int sendAllBytes(int fd, const void *data, size_t len);
