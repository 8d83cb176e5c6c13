// Web-request server on /tmp/CgiServer.sock, served by its own thread CGI_SERVER. (Stand-in: it
// accepts connections and answers no request yet.)
#pragma once

#include "common/AfUnixServer.h"

#define CGI_MSG_HEADER_LEN 148

class CgiServer {
public:
    CgiServer();
    ~CgiServer();
    int init(AfUnixServerCallback callback, void *user);

private:
    static void *serverThread(void *arg);

    AfUnixServer mServer;
    void *mUser;
    bool mThreadStarted;
};
