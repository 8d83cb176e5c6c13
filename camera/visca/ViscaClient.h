// VISCA client record of one camera connection and its life cycle: creation opens the transport
// (serial line, UDP, TCP per command, VISCA-over-IP, WebSocket), destruction releases all of it.
#pragma once

#include <cstdint>
#include <ctime>

// Result codes of every builder and every send of the library.
#define VISCA_SUCCESS 0x00
#define VISCA_INQUIRY_FAILURE 0xFD // 253: the camera answered an inquiry with an error message
#define VISCA_TIMEOUT 0xFE         // 254: no reply within the client's timeout
#define VISCA_FAILURE 0xFF         // 255: bad argument, I/O error, error reply, unknown reply

enum ViscaCommType {
    VISCA_COMM_UDP = 1,
    VISCA_COMM_TCP = 2,
    VISCA_COMM_SONY_UDP = 3, // VISCA-over-IP: every message behind an 8-byte header
    VISCA_COMM_UART = 4,
    VISCA_COMM_WEBSOCKET = 5,
};

// Local port on which VISCA-over-IP cameras may send their replies.
#define VISCA_IP_REPLY_PORT 52381
// Reply wait of a new client, in seconds, and of the serial line.
#define VISCA_DEFAULT_TIMEOUT 3
#define VISCA_UART_TIMEOUT 1

#define VISCA_RESP_SIZE 1024
#define VISCA_RX_AREA_SIZE 32
#define VISCA_PACKET_SIZE 32
#define VISCA_IP_HEADER_SIZE 8

// External I/O of a caller that moves the bytes itself. A write returns a negative value on failure;
// a read fills the client's rxArea and *rxLength.
typedef int (*ViscaWriteCallback)(const uint8_t *bytes, int length, int userData, int baudrate);
typedef int (*ViscaReadCallback)(int *rxLength, int userData);
typedef void (*ViscaInitCallback)(int userData, ViscaWriteCallback writeCallback, ViscaReadCallback readCallback);

// One camera connection. Used by one thread at a time (the owner's lock serialises the calls).
// Declared as a struct of this name, so that other headers can forward-declare it.
struct VISCAClient_t {
    uint8_t waitReply;   // 1: every command waits for its completion; 0: returns once written
    int32_t fd;          // serial port or UDP socket; TCP socket only during a command; WebSocket: 0 = open
    int32_t timeout;     // seconds one command may spend waiting for its reply, in all
    int32_t commType;    // ViscaCommType
    int32_t baudrate;
    char device[32];
    void *wsContext;     // libwebsockets context of the WebSocket transport
    void *wsi;           // the WebSocket connection known when the client was opened
    int32_t port;
    int32_t serverFd;    // VISCA-over-IP: local UDP socket bound to VISCA_IP_REPLY_PORT, else -1
    char ip[16];
    int32_t address;     // camera address 1..7 in the header (always 1 on the network)
    int32_t sender;      // sender address, the header's high nibble
    int32_t broadcast;   // 1: the next message addresses every camera (0x88)
    int32_t vendor;
    int32_t model;
    int32_t romVersion;
    int32_t socketCount;
    int32_t respBytes;   // valid bytes in resp
    int32_t respType;    // high nibble of the kind byte of the last reply examined
    uint8_t resp[VISCA_RESP_SIZE];
    int32_t ioMode;      // 1: external I/O through the callbacks
    ViscaWriteCallback writeCallback;
    uint8_t ioEnable;    // with ioMode 1: writes go to writeCallback, old input is not drained
    int32_t userData;
    ViscaReadCallback readCallback;
    int32_t rxLength;
    uint8_t rxArea[VISCA_RX_AREA_SIZE];
    ViscaInitCallback initCallback;

    // Kept per connection rather than program-wide, so two clients never disturb each other.
    uint8_t inquiryFlag;    // the message in flight is an inquiry (an error reply then gives 253)
    uint8_t addressSetFlag; // the message in flight is the address-set broadcast (its reply completes it)
    uint32_t ipSequence;    // VISCA-over-IP sequence number of the next message; wraps
    uint32_t ipSentSequence; // sequence number of the message in flight; replies must carry it
    struct timespec replyDeadline; // monotonic end of the reply wait of the message in flight
};

typedef struct VISCAClientParam {
    int32_t commType;
    int32_t baudrate;
    char device[32];
    int32_t port;
    char ip[16];
    int32_t address;
    int32_t ioMode;
    int32_t userData;
    ViscaWriteCallback writeCallback;
    ViscaReadCallback readCallback;
    ViscaInitCallback initCallback;
} VISCAClientParam_t;

// The message of one command: bytes[0] is the header byte, the command starts at bytes[1], and
// length counts bytes[0]. Sending completes it in place (terminator, VISCA-over-IP header).
typedef struct VISCAPacket {
    int32_t length;
    uint8_t bytes[VISCA_PACKET_SIZE];
} VISCAPacket_t;

// A new client with its transport open, or NULL. A nonzero flag means the caller supplies the serial
// descriptor fd; it is then used as it is.
VISCAClient_t *VISCA_creat_client(const VISCAClientParam_t *param, int fd, int flag);
// Opens the transport of a created client: 0, or VISCA_FAILURE.
int VISCA_init_client(VISCAClient_t *client, int fd, int flag);
// Releases the client in *clientSlot and sets the slot to NULL; a NULL slot or client does nothing.
void VISCA_destroy_client(VISCAClient_t **clientSlot);

int VISCA_set_timeout(VISCAClient_t *client, int seconds);
int VISCA_set_wait_reply(VISCAClient_t *client, int on);
int VISCA_get_wait_reply(const VISCAClient_t *client);
int VISCA_set_io_enable(VISCAClient_t *client, int on);
int VISCA_get_io_enable(const VISCAClient_t *client);
int VISCA_get_comm_type(const VISCAClient_t *client);
void VISCA_usleep(unsigned int microseconds);

// Transport openers: a descriptor, or -1. The network ones refuse a port outside 0..65535 and an ip
// that is not an IPv4 text before any socket is made.
int _VISCA_init_uart(const char *device, int baudrate, int dataBits, int stopBits, char parity);
int _VISCA_creat_tcp_client(const char *ip, int port);
int _VISCA_creat_udp_client(const char *ip, int port);
int _VISCA_creat_udp_server(int port);

// Bounded copy: NULL when either pointer is NULL; size 0 writes nothing; otherwise copies at most
// size-1 characters and terminates.
char *_VISCA_strncpy(char *dst, const char *src, int size);
