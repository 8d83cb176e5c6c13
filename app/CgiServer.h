// Web-request server on /tmp/CgiServer.sock: one thread CGI_SERVER reads one request per connection
// (a 148-byte CgiMsgHeader and its payload) and hands it to the request callback, onCgiRequest, which
// answers with sendMessage before the connection is closed.
#pragma once

#include <cstdint>
#include <pthread.h>

#include "common/AfUnixServer.h"
#include "common/CgiMsg.h"

class CgiServer {
public:
    CgiServer();
    virtual ~CgiServer();
    CgiServer(const CgiServer &) = delete;
    CgiServer &operator=(const CgiServer &) = delete;

    // Opens the socket and starts the thread; 0, or -1 with everything released again.
    int init(AfUnixServerCallback callback, void *user);
    // Starts the thread unless it runs already; 0 or -1.
    int run();
    // Clears the running word and joins the thread; 0.
    int stop();
    // stop, then closes the socket; 0.
    int deinit();

    void doCgiServerThreadBody();

private:
    pthread_mutex_t mMutex; // serialises init and deinit
    AfUnixServer mServer;
    void *userPtr;
};

// Writes the 148 header bytes, then len payload bytes; the caller has set msgLen. 0, or -1 ("write
// socket fail").
int sendMessage(int clientFd, CgiMsgHeader *header, const void *payload, int len);

// The upload folder /tmp/upload/ made (mode 0777) and emptied, with the web server's temporary files.
void clearUploadDir();
// The web server's temporary files and the upgrade staging folder removed.
void clearUpgradeFiles();

// True when a request of type and totalLen bytes (header included) holds the payload its type needs:
// a whole fixed record, or a whole, non-zero number of list records.
bool cgiRequestFits(int32_t type, int totalLen);

// The answer to request (a CgiMsgHeader and its payload) from a zeroed header: its msgType, success 1
// and errorCode 0 when ok, else success 0 and errorCode; then len payload bytes; msgLen 148 + len.
// 0 when ok, else -1 (the handlers' result), whether or not the write went through.
int replyCgiMessage(int clientFd, const void *request, bool ok, int errorCode, const void *payload = nullptr,
                    int len = 0);
