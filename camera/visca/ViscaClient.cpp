// VISCA client life cycle and the transport openers; see ViscaClient.h.
#include "camera/visca/ViscaClient.h"

#include "camera/visca/ViscaLink.h"
#include "camera/visca/ViscaWebSocket.h"
#include "common/Log.h"
#include "common/SocketClient.h"
#include "common/Uart.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Creates, opens, configures and destroys the record of one camera connection. VISCA_creat_client
// allocates it zeroed, copies the checked parameters for the chosen transport and hands it to
// VISCA_init_client, which opens the transport and records that in fd; TCP differs, as its fd
// stays -1 here. The descriptor fields and wsContext later tell closeDescriptors and
// VISCA_destroy_client what to release. Opening overwrites the timeout, so a value from
// VISCA_set_timeout has to be set after creation.
const int kUartRates[] = {115200, 38400, 19200, 9600, 4800, 2400, 1200};

int VISCA_comm_set_uart_param(VISCAClient_t *client, const VISCAClientParam_t *param)
{
    bool known = false;
    for (int rate : kUartRates) {
        // The rate must equal a table entry: 19200 passes, 14400 is refused before anything is
        // written to the client.
        known = known || rate == param->baudrate;
    }
    if (!known) {
        LOG_ERR("baudrate %d illegal", param->baudrate);
        return VISCA_FAILURE;
    }
    _VISCA_strncpy(client->device, param->device, sizeof(client->device));
    client->commType = VISCA_COMM_UART;
    client->baudrate = param->baudrate;
    return VISCA_SUCCESS;
}

int VISCA_comm_set_address_code(VISCAClient_t *client, int address)
{
    // Cameras take 1 to 7; in VISCA, 0 is the controller and 8 marks a broadcast. Network clients
    // skip this check because VISCA_init_client gives them address 1.
    if (address < 1 || address > 7) {
        return VISCA_FAILURE;
    }
    client->address = address;
    return VISCA_SUCCESS;
}

int VISCA_comm_set_network_param(VISCAClient_t *client, const VISCAClientParam_t *param)
{
    if (param->port < 0 || param->port > 65535) {
        return VISCA_FAILURE;
    }
    _VISCA_strncpy(client->ip, param->ip, sizeof(client->ip));
    client->port = param->port;
    client->commType = param->commType;
    return VISCA_SUCCESS;
}

void closeDescriptors(VISCAClient_t *client)
{
    // With ioMode 1 the descriptor is left open for the external I/O side. A WebSocket client
    // holds 0 as an open marker, and closing that would close the process's standard input. A
    // descriptor supplied by the caller without ioMode 1 is closed here, so the client takes it
    // over.
    if (client->ioMode != 1 && client->commType != VISCA_COMM_WEBSOCKET && client->fd >= 0) {
        close(client->fd);
    }
    client->fd = -1;
    if (client->serverFd >= 0) {
        close(client->serverFd);
        client->serverFd = -1;
    }
}

} // namespace

VISCAClient_t *VISCA_creat_client(const VISCAClientParam_t *param, int fd, int flag)
{
    if (param == nullptr) {
        return nullptr;
    }
    VISCAClient_t *client = static_cast<VISCAClient_t *>(calloc(1, sizeof(VISCAClient_t)));
    if (client == nullptr) {
        LOG_ERR("malloc fail");
        return nullptr;
    }
    // calloc leaves 0, which is a valid descriptor and would make VISCA_init_client believe the
    // client is already open.
    client->fd = -1;
    client->serverFd = -1;
    client->address = 1;
    client->timeout = VISCA_DEFAULT_TIMEOUT;

    switch (param->commType) {
    case VISCA_COMM_UART:
        if (VISCA_comm_set_uart_param(client, param) != VISCA_SUCCESS) {
            LOG_ERR("VISCA_comm_set_uart_param fail");
            free(client);
            return nullptr;
        }
        if (VISCA_comm_set_address_code(client, param->address) != VISCA_SUCCESS) {
            LOG_ERR("VISCA_comm_set_address_code fail");
            free(client);
            return nullptr;
        }
        client->ioMode = param->ioMode;
        client->userData = param->userData;
        client->writeCallback = param->writeCallback;
        client->readCallback = param->readCallback;
        client->initCallback = param->initCallback;
        // The hook runs before the transport is opened, so external I/O can be set up first. It
        // receives both callbacks and userData, and is not called again if opening then fails.
        if (client->initCallback != nullptr) {
            client->initCallback(client->userData, client->writeCallback, client->readCallback);
        }
        break;
    case VISCA_COMM_UDP:
    case VISCA_COMM_TCP:
    case VISCA_COMM_SONY_UDP:
    case VISCA_COMM_WEBSOCKET:
        if (VISCA_comm_set_network_param(client, param) != VISCA_SUCCESS) {
            LOG_ERR("VISCA_comm_set_network_param fail");
            free(client);
            return nullptr;
        }
        break;
    default:
        LOG_ERR("Unknow communication type");
        free(client);
        return nullptr;
    }

    if (VISCA_init_client(client, fd, flag != 0) != VISCA_SUCCESS) {
        LOG_ERR("VISCA_init_client fail");
        closeDescriptors(client);
        free(client);
        return nullptr;
    }
    return client;
}

int VISCA_init_client(VISCAClient_t *client, int fd, int flag)
{
    if (client == nullptr) {
        return VISCA_FAILURE;
    }
    // A second call keeps the open transport and reports success. The WebSocket marker 0 counts as
    // open here too.
    if (client->fd >= 0) {
        LOG_ERR("Client has been initialized,fd = %d", client->fd);
        return VISCA_SUCCESS;
    }
    // Descriptors stay in locals until everything is open, so a failed call leaves the client's
    // own fields at -1.
    int newFd = -1;
    int serverFd = -1;
    switch (client->commType) {
    case VISCA_COMM_UDP:
        newFd = _VISCA_creat_udp_client(client->ip, client->port);
        client->address = 1;
        client->timeout = VISCA_DEFAULT_TIMEOUT;
        break;
    case VISCA_COMM_SONY_UDP:
        newFd = _VISCA_creat_udp_client(client->ip, client->port);
        client->address = 1;
        client->timeout = VISCA_DEFAULT_TIMEOUT;
        if (newFd < 0) {
            break;
        }
        serverFd = _VISCA_creat_udp_server(VISCA_IP_REPLY_PORT);
        if (serverFd < 0) {
            LOG_ERR("server socket = %d", serverFd);
            // newFd is not yet stored in the client, so closeDescriptors could not find it; it has
            // to be closed here.
            close(newFd);
            return VISCA_FAILURE;
        }
        break;
    case VISCA_COMM_TCP:
        // Each command connects by itself.
        client->address = 1;
        client->timeout = VISCA_DEFAULT_TIMEOUT;
        // fd remains -1, so calling this again merely resets the address and timeout.
        return VISCA_SUCCESS;
    case VISCA_COMM_UART:
        // A nonzero flag takes fd as supplied, without applying the baud rate; a negative fd still
        // fails at the check below. The address chosen at creation is kept.
        newFd = flag == 0 ? _VISCA_init_uart(client->device, client->baudrate, 8, 1, 'N') : fd;
        client->timeout = VISCA_UART_TIMEOUT;
        break;
    case VISCA_COMM_WEBSOCKET: {
        void *context = _VISCA_creat_ws_client(client->ip, client->port);
        client->address = 1;
        client->timeout = VISCA_DEFAULT_TIMEOUT;
        if (context == nullptr) {
            LOG_ERR("context = NULL");
            client->wsContext = nullptr;
            return VISCA_FAILURE;
        }
        client->wsContext = context;
        client->wsi = _VISCA_ws_connection();
        client->fd = 0; // open marker: the transport has no descriptor of its own
        client->serverFd = -1;
        return VISCA_SUCCESS;
    }
    default:
        return VISCA_FAILURE;
    }
    if (newFd < 0) {
        LOG_ERR("fd = %d", newFd);
        return VISCA_FAILURE;
    }
    // Stored before the reset is sent, because that call gets its socket through the client.
    client->fd = newFd;
    client->serverFd = serverFd;
    if (client->commType == VISCA_COMM_SONY_UDP) {
        // The camera restarts its sequence check; replies of the reset are read past later.
        _VISCA_send_ip_reset(client);
    }
    return VISCA_SUCCESS;
}

void VISCA_destroy_client(VISCAClient_t **clientSlot)
{
    if (clientSlot == nullptr || *clientSlot == nullptr) {
        return;
    }
    VISCAClient_t *client = *clientSlot;
    closeDescriptors(client);
    // A non-null wsContext shows that the WebSocket was opened. The teardown call takes no
    // argument, so this test is what keeps it from running for other clients. It must come before
    // free, since it reads the record.
    if (client->commType == VISCA_COMM_WEBSOCKET && client->wsContext != nullptr) {
        _VISCA_destroy_ws_client();
        client->wsContext = nullptr;
        client->wsi = nullptr;
    }
    free(client);
    *clientSlot = nullptr;
}

int VISCA_set_timeout(VISCAClient_t *client, int seconds)
{
    // Zero is accepted; a negative wait is refused and the old value stays.
    if (client == nullptr || seconds < 0) {
        return VISCA_FAILURE;
    }
    client->timeout = seconds;
    return VISCA_SUCCESS;
}

int VISCA_set_wait_reply(VISCAClient_t *client, int on)
{
    if (client == nullptr) {
        return VISCA_FAILURE;
    }
    // Just the low byte is kept, so 256 becomes 0.
    client->waitReply = static_cast<uint8_t>(on & 0xFF);
    return VISCA_SUCCESS;
}

int VISCA_get_wait_reply(const VISCAClient_t *client)
{
    return client == nullptr ? 0 : client->waitReply;
}

int VISCA_set_io_enable(VISCAClient_t *client, int on)
{
    if (client == nullptr) {
        return VISCA_FAILURE;
    }
    client->ioEnable = static_cast<uint8_t>(on & 0xFF);
    return VISCA_SUCCESS;
}

int VISCA_get_io_enable(const VISCAClient_t *client)
{
    return client == nullptr ? 0 : client->ioEnable;
}

int VISCA_get_comm_type(const VISCAClient_t *client)
{
    // 0 is not a ViscaCommType value, so it can stand for a null client.
    return client == nullptr ? 0 : client->commType;
}

void VISCA_usleep(unsigned int microseconds)
{
    usleep(microseconds);
}

char *_VISCA_strncpy(char *dst, const char *src, int size)
{
    if (dst == nullptr || src == nullptr) {
        return nullptr;
    }
    if (size <= 0) {
        return dst;
    }
    int i = 0;
    // Stopping at size - 1 leaves room for the terminator: size 4 with "abcdef" gives "abc". The
    // bound is tested before src[i] is read.
    for (; i < size - 1 && src[i] != '\0'; i++) {
        dst[i] = src[i];
    }
    dst[i] = '\0';
    return dst;
}

int _VISCA_init_uart(const char *device, int baudrate, int dataBits, int stopBits, char parity)
{
    return initUart(device, baudrate, dataBits, stopBits, parity);
}

// VISCA_init_client does not use this, because a TCP client has no lasting socket.
int _VISCA_creat_tcp_client(const char *ip, int port)
{
    return createTcpClient(ip, port);
}

int _VISCA_creat_udp_client(const char *ip, int port)
{
    return createUdpClient(ip, port);
}

// The VISCA-over-IP branch passes the fixed VISCA_IP_REPLY_PORT, independent of the camera's port
// in client->port.
int _VISCA_creat_udp_server(int port)
{
    return createUdpServer(port);
}
