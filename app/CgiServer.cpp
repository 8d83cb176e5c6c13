// Web-request server; see CgiServer.h.
#include "app/CgiServer.h"

#include <cstring>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/ShellCommand.h"

namespace {

void *cgiServerThread(void *arg)
{
    // The thread ends when doCgiServerThreadBody returns, and that is what lets the pthread_join
    // in stop finish.
    static_cast<CgiServer *>(arg)->doCgiServerThreadBody();
    return nullptr;
}

} // namespace

CgiServer::CgiServer() : userPtr(nullptr)
{
    pthread_mutex_init(&mMutex, nullptr);
    memset(&mServer, 0, sizeof(mServer));
}

CgiServer::~CgiServer()
{
    // deinit locks mMutex, so the mutex may be destroyed only after it.
    deinit();
    pthread_mutex_destroy(&mMutex);
}

int CgiServer::init(AfUnixServerCallback callback, void *user)
{
    // A repeated init first ends the earlier thread and socket. This has to happen before the lock
    // is taken: deinit locks mMutex itself, and a default mutex locked twice by one thread would
    // hang.
    deinit();
    int rc = 0;
    pthread_mutex_lock(&mMutex);
    if (user == nullptr) {
        LOG_ERR("userPtr = NULL");
        rc = -1;
    } else {
        userPtr = user;
        if (initAfUnixServer(PATH_CGI_SERVER_SOCK, &mServer, callback) != 0) {
            LOG_ERR("initAfUnixServer fail");
            rc = -1;
        } else if (run() != 0) {
            LOG_ERR("run fail");
            rc = -1;
        }
    }
    pthread_mutex_unlock(&mMutex);
    if (rc != 0) {
        // Called after the unlock for the same reason as above; it undoes whichever steps had
        // succeeded.
        deinit();
    }
    return rc;
}

int CgiServer::run()
{
    if (afUnixServerRunning(&mServer) == 1) {
        return 0;
    }
    // Set before the thread exists, so the serving loop finds the word set from its first look. If
    // the creation fails it is cleared again, because stop takes a set word to mean there is a
    // thread to join.
    setAfUnixServerRunning(&mServer, 1);
    if (pthread_create(&mServer.thread, nullptr, cgiServerThread, this) != 0) {
        setAfUnixServerRunning(&mServer, 0);
        LOG_ERR("pthread_create fail");
        return -1;
    }
    return 0;
}

int CgiServer::stop()
{
    if (afUnixServerRunning(&mServer) == 1) {
        // Cleared before the wake, so the woken loop sees that it has to end.
        setAfUnixServerRunning(&mServer, 0);
        // Seen at once rather than at the end of the serving loop's wait.
        wakeAfUnixServer(&mServer);
        pthread_join(mServer.thread, nullptr);
    }
    return 0;
}

int CgiServer::deinit()
{
    pthread_mutex_lock(&mMutex);
    // The thread is joined before the socket is closed, so the serving loop never works on a
    // closed one. The join happens with mMutex held, so the request callback must not call init or
    // deinit: it runs on the thread being waited for.
    stop();
    closeAfUnixServer(&mServer);
    pthread_mutex_unlock(&mMutex);
    return 0;
}

void CgiServer::doCgiServerThreadBody()
{
    prctl(PR_SET_NAME, "CGI_SERVER", 0, 0, 0);
    waitMessage(&mServer, CGI_MSG_HEADER_LEN, userPtr);
}

int sendMessage(int clientFd, CgiMsgHeader *header, const void *payload, int len)
{
    // The checks run from left to right: bad arguments write nothing, and a failed header stops
    // the payload from following. A null payload is accepted when len is 0.
    if (header == nullptr || len < 0 || (len > 0 && payload == nullptr) ||
        sendAllBytes(clientFd, header, CGI_MSG_HEADER_LEN) != 0 ||
        (len > 0 && sendAllBytes(clientFd, payload, static_cast<size_t>(len)) != 0)) {
        LOG_ERR("write socket fail");
        return -1;
    }
    return 0;
}

void clearUploadDir()
{
    // mkdir takes the umask bits out of the mode it is given, so 0777 needs a zero mask. The mask
    // belongs to the whole process and is put back at once.
    mode_t old = umask(0);
    mkdir(PATH_UPLOAD_DIR, 0777);
    umask(old);
    runShellCommand("rm /tmp/cgi* -rf");
    runShellCommand("rm /tmp/upload/* -rf");
}

void clearUpgradeFiles()
{
    runShellCommand("rm /tmp/cgi* -rf");
    runShellCommand("rm /mnt/mtd/oem/update -rf");
}

int replyCgiMessage(int clientFd, const void *request, bool ok, int errorCode, const void *payload, int len)
{
    CgiMsgHeader header;
    memset(&header, 0, sizeof(header));
    if (request != nullptr) {
        memcpy(&header.msgType, request, sizeof(header.msgType));
    }
    // A payload of 20 bytes gives msgLen 148 + 20 = 168; a negative len counts as 0, here and in
    // the send.
    header.msgLen = CGI_MSG_HEADER_LEN + (len > 0 ? len : 0);
    header.success = ok ? 1 : 0;
    header.errorCode = ok ? 0 : errorCode;
    sendMessage(clientFd, &header, payload, len > 0 ? len : 0);
    return ok ? 0 : -1;
}
