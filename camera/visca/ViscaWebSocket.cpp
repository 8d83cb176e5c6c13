// WebSocket transport of the VISCA library. libwebsockets is single-threaded: only lws_cancel_service
// may be called from outside the service thread, so the command thread queues frames and wakes the
// service thread, which writes them when the connection is writable.
#include "camera/visca/ViscaWebSocket.h"

#include "common/Log.h"

#include <libwebsockets.h>
#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const int kMaxFrame = 1024;       // a reply frame longer than this is dropped
const int kMaxTxFrame = 32;       // the longest message of the command set
const int kQueueFrames = 16;      // frames waiting in each direction

struct Frame {
    int length;
    uint8_t bytes[kMaxFrame];
};

// A fixed ring of frames; the caller holds wsLock.
struct FrameQueue {
    Frame frames[kQueueFrames];
    int head;
    int count;

    void clear() { head = 0; count = 0; }
    bool full() const { return count == kQueueFrames; }
    Frame *back() { return &frames[(head + count) % kQueueFrames]; }
    Frame *front() { return &frames[head]; }
    void pushed() { count++; }
    void popped()
    {
        head = (head + 1) % kQueueFrames;
        count--;
    }
};

// Program-wide state of the one WebSocket client. mcontext and the connect record are written before
// the service thread starts and only read while it runs; everything under "guarded" is guarded by
// wsLock, shared by the command thread and LWS_SERVICE.
struct lws_context *mcontext = nullptr;
struct lws_client_connect_info mconnInfo;
char mhost[16];
pthread_t mlwsThread;
bool mthreadStarted = false;

pthread_mutex_t wsLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t wsRxCond; // on the monotonic clock; signalled on every received frame and link loss
pthread_once_t wsCondOnce = PTHREAD_ONCE_INIT;
// guarded:
bool lws_run = false;          // the service thread loops while set
struct lws *mwsi = nullptr;    // the connection; NULL before it was requested and after it ended
bool mconnected = false;       // handshake done
FrameQueue mtxQueue;           // frames to send, oldest first
FrameQueue mrxQueue;           // frames received and not yet read, oldest first
Frame mrxAssembly;             // a message arriving in several fragments
bool mrxOverflow = false;

void logFrame(const uint8_t *bytes, int length)
{
    char hex[3 * 64 + 4];
    int pos = 0;
    for (int i = 0; i < length && i < 64; i++) {
        pos += snprintf(hex + pos, sizeof(hex) - pos, "%02X ", bytes[i]);
    }
    if (length > 64) {
        snprintf(hex + pos, sizeof(hex) - pos, "...");
    }
    LOG_INFO("Rx: %d bytes: %s", length, hex);
}

// Called with wsLock held: asks for a writable callback when a frame waits and the link is up.
void requestWriteLocked()
{
    if (mwsi != nullptr && mconnected && mtxQueue.count > 0) {
        lws_callback_on_writable(mwsi);
    }
}

void linkLostLocked()
{
    mwsi = nullptr;
    mconnected = false;
    lws_run = false;
    mtxQueue.clear();
    pthread_cond_broadcast(&wsRxCond);
}

int writeOneFrame(struct lws *wsi)
{
    uint8_t buf[LWS_PRE + kMaxTxFrame];
    int length = 0;
    pthread_mutex_lock(&wsLock);
    if (mtxQueue.count > 0) {
        length = mtxQueue.front()->length;
        memcpy(buf + LWS_PRE, mtxQueue.front()->bytes, length);
        mtxQueue.popped();
    }
    bool more = mtxQueue.count > 0;
    pthread_mutex_unlock(&wsLock);
    if (length == 0) {
        return 0;
    }
    int written = lws_write(wsi, buf + LWS_PRE, length, LWS_WRITE_BINARY);
    if (written < length) {
        LOG_ERR("write fail");
        return -1;
    }
    if (more) {
        lws_callback_on_writable(wsi);
    }
    return 0;
}

void receiveFragment(struct lws *wsi, const uint8_t *in, size_t len)
{
    pthread_mutex_lock(&wsLock);
    if (lws_is_first_fragment(wsi)) {
        mrxAssembly.length = 0;
        mrxOverflow = false;
    }
    if (mrxAssembly.length + len > sizeof(mrxAssembly.bytes)) {
        mrxOverflow = true;
    } else {
        memcpy(mrxAssembly.bytes + mrxAssembly.length, in, len);
        mrxAssembly.length += static_cast<int>(len);
    }
    if (!lws_is_final_fragment(wsi)) {
        pthread_mutex_unlock(&wsLock);
        return;
    }
    if (mrxOverflow || mrxAssembly.length == 0) {
        pthread_mutex_unlock(&wsLock);
        LOG_ERR("frame dropped, %d bytes or more", mrxAssembly.length);
        return;
    }
    if (mrxQueue.full()) {
        mrxQueue.popped(); // the oldest unread reply is the least useful one
    }
    *mrxQueue.back() = mrxAssembly;
    mrxQueue.pushed();
    Frame copy = mrxAssembly;
    pthread_cond_broadcast(&wsRxCond);
    pthread_mutex_unlock(&wsLock);
    logFrame(copy.bytes, copy.length);
}

int callback(struct lws *wsi, enum lws_callback_reasons reason, void *user, void *in, size_t len)
{
    switch (reason) {
    case LWS_CALLBACK_PROTOCOL_INIT: {
        mconnInfo.context = lws_get_context(wsi);
        struct lws *conn = lws_client_connect_via_info(&mconnInfo);
        pthread_mutex_lock(&wsLock);
        mwsi = conn;
        pthread_mutex_unlock(&wsLock);
        if (conn == nullptr) {
            LOG_ERR("lws_client_connect_via_info fail");
        }
        break;
    }
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        printf("Connected to server ok!\n");
        pthread_mutex_lock(&wsLock);
        mwsi = wsi;
        mconnected = true;
        requestWriteLocked();
        pthread_mutex_unlock(&wsLock);
        break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
        if (in != nullptr && len > 0) {
            receiveFragment(wsi, static_cast<const uint8_t *>(in), len);
        }
        break;
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        return writeOneFrame(wsi);
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        pthread_mutex_lock(&wsLock);
        requestWriteLocked();
        pthread_mutex_unlock(&wsLock);
        break;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        pthread_mutex_lock(&wsLock);
        linkLostLocked();
        pthread_mutex_unlock(&wsLock);
        printf("%d LWS_CALLBACK_CLIENT_CONNECTION_ERROR lws_run = %d\r\n", __LINE__, 0);
        LOG_ERR(" LWS_CALLBACK_CLIENT_CONNECTION_ERROR ");
        break;
    case LWS_CALLBACK_CLIENT_CLOSED:
        pthread_mutex_lock(&wsLock);
        linkLostLocked();
        pthread_mutex_unlock(&wsLock);
        break;
    default:
        break;
    }
    return lws_callback_http_dummy(wsi, reason, user, in, len);
}

const struct lws_protocols protocols[] = {
    {"ws", callback, 10264, 10240, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

bool running()
{
    pthread_mutex_lock(&wsLock);
    bool run = lws_run;
    pthread_mutex_unlock(&wsLock);
    return run;
}

void handlelwsThreadBody()
{
    pthread_setname_np(pthread_self(), "LWS_SERVICE");
    printf("%d handlelwsThreadBody lws_run = %d\r\n", __LINE__, running() ? 1 : 0);
    // lws_service sleeps until an event or lws_cancel_service; a stop or a lost link ends the loop.
    while (running()) {
        lws_service(mcontext, 0);
    }
}

void *_VISCA_lws_thread(void *)
{
    handlelwsThreadBody();
    return nullptr;
}

void initCond()
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&wsRxCond, &attr);
    pthread_condattr_destroy(&attr);
}

} // namespace

void *_VISCA_creat_ws_client(const char *ip, int port)
{
    if (ip == nullptr || port < 0 || port > 65535) {
        return nullptr;
    }
    if (mcontext != nullptr) {
        LOG_ERR("WebSocket client already open");
        return nullptr;
    }
    pthread_once(&wsCondOnce, initCond);
    lws_set_log_level(LLL_ERR, nullptr);
    snprintf(mhost, sizeof(mhost), "%s", ip);
    memset(&mconnInfo, 0, sizeof(mconnInfo));
    mconnInfo.address = mhost;
    mconnInfo.port = port;
    mconnInfo.ssl_connection = 0;
    mconnInfo.path = "/";
    mconnInfo.host = mhost;
    mconnInfo.origin = mhost;
    mconnInfo.protocol = protocols[0].name;

    pthread_mutex_lock(&wsLock);
    mwsi = nullptr;
    mconnected = false;
    mtxQueue.clear();
    mrxQueue.clear();
    lws_run = true;
    pthread_mutex_unlock(&wsLock);

    struct lws_context_creation_info info;
    memset(&info, 0, sizeof(info));
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = protocols;
    info.gid = -1;
    info.uid = -1;
    mcontext = lws_create_context(&info);
    if (mcontext == nullptr) {
        fprintf(stderr, "lws init failed\n");
        LOG_ERR("lws init failed");
        pthread_mutex_lock(&wsLock);
        lws_run = false;
        pthread_mutex_unlock(&wsLock);
        return nullptr;
    }
    // Joinable, so that destruction can wait for the thread before the context goes away.
    if (pthread_create(&mlwsThread, nullptr, _VISCA_lws_thread, nullptr) != 0) {
        LOG_ERR("create thread fail");
        pthread_mutex_lock(&wsLock);
        lws_run = false;
        mwsi = nullptr;
        pthread_mutex_unlock(&wsLock);
        lws_context_destroy(mcontext);
        mcontext = nullptr;
        return nullptr;
    }
    mthreadStarted = true;
    return mcontext;
}

void _VISCA_destroy_ws_client(void)
{
    if (mcontext == nullptr) {
        return;
    }
    pthread_mutex_lock(&wsLock);
    lws_run = false;
    pthread_mutex_unlock(&wsLock);
    if (mthreadStarted) {
        lws_cancel_service(mcontext);
        pthread_join(mlwsThread, nullptr);
        mthreadStarted = false;
    }
    lws_context_destroy(mcontext);
    mcontext = nullptr;
    pthread_mutex_lock(&wsLock);
    mwsi = nullptr;
    mconnected = false;
    mtxQueue.clear();
    mrxQueue.clear();
    pthread_mutex_unlock(&wsLock);
}

void *_VISCA_ws_connection(void)
{
    pthread_mutex_lock(&wsLock);
    void *wsi = mwsi;
    pthread_mutex_unlock(&wsLock);
    return wsi;
}

int _VISCA_ws_is_connected(void)
{
    pthread_mutex_lock(&wsLock);
    int up = (mwsi != nullptr && mconnected) ? 1 : 0;
    pthread_mutex_unlock(&wsLock);
    return up;
}

int _VISCA_ws_send(const uint8_t *bytes, int length)
{
    if (mcontext == nullptr) {
        LOG_ERR("context is NULL");
        return 0xFF;
    }
    if (bytes == nullptr || length <= 0 || length > kMaxTxFrame) {
        return 0xFF;
    }
    pthread_mutex_lock(&wsLock);
    if (mwsi == nullptr) {
        pthread_mutex_unlock(&wsLock);
        LOG_ERR("mwsi/ NULL");
        return 0xFF;
    }
    if (mtxQueue.full()) {
        pthread_mutex_unlock(&wsLock);
        LOG_ERR("send queue full");
        return 0xFF;
    }
    Frame *frame = mtxQueue.back();
    frame->length = length;
    memcpy(frame->bytes, bytes, length);
    mtxQueue.pushed();
    pthread_mutex_unlock(&wsLock);
    lws_cancel_service(mcontext);
    return 0;
}

void _VISCA_ws_clear_received(void)
{
    pthread_mutex_lock(&wsLock);
    mrxQueue.clear();
    pthread_mutex_unlock(&wsLock);
}

int _VISCA_ws_receive(uint8_t *out, int room, const struct timespec *deadline)
{
    pthread_once(&wsCondOnce, initCond);
    pthread_mutex_lock(&wsLock);
    for (;;) {
        if (mrxQueue.count > 0) {
            Frame *frame = mrxQueue.front();
            int length = frame->length <= room ? frame->length : room;
            memcpy(out, frame->bytes, length);
            mrxQueue.popped();
            pthread_mutex_unlock(&wsLock);
            return length;
        }
        if (mwsi == nullptr) {
            pthread_mutex_unlock(&wsLock);
            return -1;
        }
        int rc = pthread_cond_timedwait(&wsRxCond, &wsLock, deadline);
        if (rc == ETIMEDOUT) {
            pthread_mutex_unlock(&wsLock);
            return 0;
        }
        if (rc != 0) {
            pthread_mutex_unlock(&wsLock);
            return -1;
        }
    }
}
