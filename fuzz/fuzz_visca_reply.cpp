// VISCA replies from a camera, on the readers of each transport: the byte stream of the serial line and
// TCP, UDP datagrams, VISCA-over-IP datagrams (header, sequence number) on the command socket and on
// the reply port. A peer thread plays the camera: it takes the request, then writes the input's
// chunks and ends the link, so every wait ends at once.
//
// Input: transport byte, operation byte, then chunks of [length byte][bytes] (a write or a datagram each).
#include "fuzz/FuzzSupport.h"
#include "camera/visca/ViscaBuild.h"
#include "camera/visca/ViscaInquiries.h"
#include "camera/visca/ViscaLink.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

enum Transport { STREAM = 0, DATAGRAM = 1, OVER_IP = 2, OVER_IP_REPLY_PORT = 3, TRANSPORT_COUNT = 4 };

struct Job {
    int requestFd = -1; // the camera's end of the command socket
    int replyFd = -1;   // where the camera writes: the command socket or the reply port
    std::vector<std::vector<uint8_t>> chunks;
    bool pending = false;
    bool done = false;
};

// Never destroyed: the camera thread still waits on them while the process exits.
std::mutex &gMutex = *new std::mutex;
std::condition_variable &gWake = *new std::condition_variable;
Job &gJob = *new Job;

void cameraThread()
{
    for (;;) {
        std::unique_lock<std::mutex> lock(gMutex);
        gWake.wait(lock, [] { return gJob.pending; });
        Job job = gJob;
        lock.unlock();
        uint8_t request[256];
        ssize_t n = recv(job.requestFd, request, sizeof(request), 0);
        if (n > 0) {
            for (const std::vector<uint8_t> &chunk : job.chunks) {
                if (send(job.replyFd, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) {
                    break;
                }
            }
        }
        // The end of the link ends the reader's wait: read 0, or a datagram socket's end of file.
        shutdown(job.replyFd, SHUT_WR);
        lock.lock();
        gJob.pending = false;
        gJob.done = true;
        gWake.notify_all();
    }
}

int runOperation(VISCAClient_t *client, uint8_t operation)
{
    uint8_t byteValue = 0;
    uint16_t wordValue = 0;
    int pan = 0;
    int tilt = 0;
    switch (operation % 8) {
    case 0:
        return _VISCA_send_bytes(client, {0x01, 0x04, 0x07, 0x00}); // zoom stop, waiting for completion
    case 1:
        return VISCA_get_pantilt_position(client, &pan, &tilt);
    case 2:
        return VISCA_get_power(client, &byteValue);
    case 3:
        return VISCA_get_zoom_value(client, &wordValue);
    case 4:
        return VISCA_get_pantilt_maxspeed(client, &byteValue, &byteValue);
    case 5:
        return VISCA_get_register(client, 0x72, &byteValue);
    case 6: {
        // The address-set broadcast, whose own reply completes it.
        client->broadcast = 1;
        VISCAPacket_t packet;
        memset(&packet, 0, sizeof(packet));
        packet.bytes[1] = 0x30;
        packet.bytes[2] = 0x01;
        packet.length = 3;
        int r = _VISCA_send_packet_read_reply(client, &packet);
        client->broadcast = 0;
        return r;
    }
    default:
        return VISCA_get_pantilt_status(client, &wordValue);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    std::thread(cameraThread).detach();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    int transport = in.byte() % TRANSPORT_COUNT;
    uint8_t operation = in.byte();
    std::vector<std::vector<uint8_t>> chunks;
    while (in.left() > 0 && chunks.size() < 64) {
        size_t got = 0;
        const uint8_t *p = in.take(in.byte(), &got);
        if (got == 0) {
            break;
        }
        chunks.emplace_back(p, p + got);
    }

    int type = transport == STREAM ? SOCK_STREAM : SOCK_SEQPACKET;
    int command[2];
    int reply[2] = {-1, -1};
    if (socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, command) != 0) {
        abort();
    }
    if (transport == OVER_IP_REPLY_PORT && socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, reply) != 0) {
        abort();
    }
    VISCAClient_t *client = static_cast<VISCAClient_t *>(calloc(1, sizeof(VISCAClient_t)));
    client->fd = command[0];
    client->serverFd = reply[0];
    client->timeout = 2;
    client->address = 1;
    client->waitReply = 1;
    client->ipSequence = 1;
    client->commType = transport == STREAM ? VISCA_COMM_UART : transport == DATAGRAM ? VISCA_COMM_UDP : VISCA_COMM_SONY_UDP;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gJob.requestFd = command[1];
        gJob.replyFd = transport == OVER_IP_REPLY_PORT ? reply[1] : command[1];
        gJob.chunks = std::move(chunks);
        gJob.done = false;
        gJob.pending = true;
    }
    gWake.notify_all();
    int r = runOperation(client, operation);
    if (r != VISCA_SUCCESS && r != VISCA_FAILURE && r != VISCA_TIMEOUT && r != VISCA_INQUIRY_FAILURE) {
        abort();
    }
    if (client->respBytes < 0 || client->respBytes > VISCA_RESP_SIZE) {
        abort();
    }
    {
        // A request that never went out leaves the camera waiting: end its read.
        shutdown(command[0], SHUT_WR);
        std::unique_lock<std::mutex> lock(gMutex);
        gWake.wait(lock, [] { return gJob.done; });
    }
    for (int fd : {command[0], command[1], reply[0], reply[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    free(client);
    return 0;
}
