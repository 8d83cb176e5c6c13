// Stand-in web-request server; see CgiServer.h.
#include "app/CgiServer.h"

#include <cstring>

#include "common/Log.h"
#include "common/Paths.h"

CgiServer::CgiServer() : mUser(nullptr), mThreadStarted(false)
{
    memset(&mServer, 0, sizeof(mServer));
}

CgiServer::~CgiServer()
{
    setAfUnixServerRunning(&mServer, 0);
    wakeAfUnixServer(&mServer);
    if (mThreadStarted) {
        pthread_join(mServer.thread, nullptr);
        mThreadStarted = false;
    }
    closeAfUnixServer(&mServer);
}

void *CgiServer::serverThread(void *arg)
{
    CgiServer *self = static_cast<CgiServer *>(arg);
    pthread_setname_np(pthread_self(), "CGI_SERVER");
    waitMessage(&self->mServer, CGI_MSG_HEADER_LEN, self->mUser);
    return nullptr;
}

int CgiServer::init(AfUnixServerCallback callback, void *user)
{
    if (initAfUnixServer(PATH_CGI_SERVER_SOCK, &mServer, callback) != 0) {
        LOG_ERR("initAfUnixServer fail");
        return -1;
    }
    mUser = user;
    setAfUnixServerRunning(&mServer, 1);
    if (pthread_create(&mServer.thread, nullptr, serverThread, this) != 0) {
        setAfUnixServerRunning(&mServer, 0);
        LOG_ERR("pthread_create fail");
        return -1;
    }
    mThreadStarted = true;
    return 0;
}
