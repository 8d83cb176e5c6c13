// WebSocket transport of the VISCA camera simulator: a libwebsockets server with the protocol "ws";
// every binary frame must hold exactly one VISCA message, and every reply write is a frame of its own.
#include "sim/visca/SimTransports.h"

#include "sim/common/ViscaSimModes.h"
#include "sim/visca/SimOutbox.h"
#include "sim/visca/SimRecord.h"
#include "sim/visca/ViscaCameraSim.h"
#include "sim/visca/ViscaStreamFramer.h"

#include <libwebsockets.h>

#include <cstring>
#include <map>

namespace {

// Each client gets an id and a buffer that gathers the fragments of one message. A finished
// message goes through a framer to the shared camera, whose timed replies wait in gOutbox under
// that id until a writable callback sends them. schedule links the two halves by asking for that
// callback at once or through a timer. gCamera and gRecord must be set before the context is
// created, because the callbacks use them.
struct Connection {
    int id;
    std::vector<uint8_t> assembly;
    bool text = false;
};

ViscaCameraSim *gCamera = nullptr;
SimRecord *gRecord = nullptr;
std::map<struct lws *, Connection> gConnections;
std::map<int, struct lws *> gById;
SimOutbox gOutbox;
int gNextId = 1;

// The outbox is asked without an id, so the wait may belong to another client's reply. The
// writable callback then finds nothing due for this connection and schedules again.
void schedule(struct lws *wsi)
{
    long long now = simNowMs();
    if (gOutbox.empty()) {
        return;
    }
    int wait = gOutbox.timeoutMs(now, 1000);
    if (wait == 0) {
        lws_callback_on_writable(wsi);
    } else {
        // The timer counts microseconds, so a wait of 20 ms becomes 20000.
        lws_set_timer_usecs(wsi, static_cast<lws_usec_t>(wait) * 1000);
    }
}

void takeFrame(struct lws *wsi, Connection &c)
{
    gRecord->write(VISCA_SIM_RX, hexText(c.assembly.data(), c.assembly.size()));
    if (c.text) {
        gRecord->write(VISCA_SIM_REJECT, "text frame");
        return;
    }
    int messages = 0;
    // A new framer for each frame keeps an unfinished tail from joining the bytes of the next
    // frame.
    ViscaStreamFramer framer;
    std::vector<SimOutput> out;
    framer.feed(c.assembly.data(), static_cast<int>(c.assembly.size()), gRecord, [&](const uint8_t *msg, int length) {
        if (++messages == 1) {
            gCamera->handle(msg, length, simNowMs(), &out);
        }
    });
    // One message followed by an unfinished one is recorded as a reject, but its replies are still
    // queued. With no message or with several, nothing is queued.
    if (messages != 1 || framer.pending() > 0) {
        gRecord->write(VISCA_SIM_REJECT, "frame holds " + std::to_string(messages) + " messages");
        if (messages != 1) {
            return;
        }
    }
    gOutbox.add(c.id, out);
    schedule(wsi);
}

int writeDue(struct lws *wsi, int id)
{
    // One lws_write per writable callback; the rest waits for the next one.
    std::vector<uint8_t> bytes;
    if (!gOutbox.takeDue(id, simNowMs(), &bytes)) {
        return 0;
    }
    // libwebsockets puts the frame header into the LWS_PRE bytes in front of the payload, so that
    // room must be allocated here.
    std::vector<uint8_t> buf(LWS_PRE);
    buf.insert(buf.end(), bytes.begin(), bytes.end());
    gRecord->write(VISCA_SIM_TX, hexText(bytes.data(), bytes.size()));
    if (lws_write(wsi, buf.data() + LWS_PRE, bytes.size(), LWS_WRITE_BINARY) < static_cast<int>(bytes.size())) {
        // A failed or short write ends the connection, since callback passes the -1 on to
        // libwebsockets.
        return -1;
    }
    return 0;
}

int callback(struct lws *wsi, enum lws_callback_reasons reason, void *user, void *in, size_t len)
{
    switch (reason) {
    case LWS_CALLBACK_ESTABLISHED: {
        Connection c;
        c.id = gNextId++;
        gConnections[wsi] = c;
        gById[c.id] = wsi;
        break;
    }
    case LWS_CALLBACK_RECEIVE: {
        auto it = gConnections.find(wsi);
        if (it == gConnections.end()) {
            break;
        }
        Connection &c = it->second;
        // A message may arrive in several callbacks. Its first fragment empties the buffer and
        // settles whether the whole message counts as text.
        if (lws_is_first_fragment(wsi)) {
            c.assembly.clear();
            c.text = !lws_frame_is_binary(wsi);
        }
        const uint8_t *bytes = static_cast<const uint8_t *>(in);
        if (c.assembly.size() + len <= 1024) {
            c.assembly.insert(c.assembly.end(), bytes, bytes + len);
        }
        if (lws_is_final_fragment(wsi)) {
            takeFrame(wsi, c);
        }
        break;
    }
    case LWS_CALLBACK_TIMER:
        lws_callback_on_writable(wsi);
        break;
    case LWS_CALLBACK_SERVER_WRITEABLE: {
        auto it = gConnections.find(wsi);
        if (it == gConnections.end()) {
            break;
        }
        if (writeDue(wsi, it->second.id) != 0) {
            return -1;
        }
        // Without this call a completion due after its acknowledge would have nothing to wake the
        // connection.
        schedule(wsi);
        break;
    }
    case LWS_CALLBACK_CLOSED: {
        auto it = gConnections.find(wsi);
        if (it != gConnections.end()) {
            // The queue is cleared while the id can still be read from the entry. Ids count
            // upwards, so a later client does not inherit these replies.
            gOutbox.dropTarget(it->second.id);
            gById.erase(it->second.id);
            gConnections.erase(it);
        }
        break;
    }
    default:
        break;
    }
    return lws_callback_http_dummy(wsi, reason, user, in, len);
}

const struct lws_protocols protocols[] = {
    {"ws", callback, 0, 1024, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

} // namespace

int runWebSocket(const SimOptions &options, ViscaCameraSim *camera, SimRecord *record)
{
    gCamera = camera;
    gRecord = record;
    lws_set_log_level(LLL_ERR, nullptr);
    struct lws_context_creation_info info;
    memset(&info, 0, sizeof(info));
    info.port = options.port;
    // A null interface makes libwebsockets listen on all interfaces.
    info.iface = options.bindIp == "0.0.0.0" ? nullptr : options.bindIp.c_str();
    info.protocols = protocols;
    info.gid = -1;
    info.uid = -1;
    struct lws_context *context = lws_create_context(&info);
    if (context == nullptr) {
        fprintf(stderr, "lws_create_context failed\n");
        return 1;
    }
    record->write(VISCA_SIM_READY, "ws " + std::to_string(options.port));
    for (;;) {
        lws_service(context, 0);
    }
}
