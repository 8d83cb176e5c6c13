// Keypad firmware update: checks with the running keypad application that an image is meant for it,
// switches the microcontroller into its boot loader and erases, writes and starts the new application
// over the keypad UART. Runs once on the start-up thread, before the keypad link opens the same port.
//
// The boot-loader exchange is the USART boot-loader framing (0x7F to synchronise, 0x79 acknowledges,
// each command byte followed by its complement, big-endian addresses with an XOR byte) with this
// boot loader's own differences: a type query (0x53), an erase by address range, and a write length
// byte that is the byte count itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/McuFrame.h"

// Read from the update-info file; a missing element leaves its byte 0.
struct McuUpdateInfo {
    uint8_t protoVersion;
    uint8_t mcuType;
    uint8_t majorVersion;
    uint8_t minorVersion;
};

#define IAP_IDENT 0x7F
#define IAP_ACK 0x79
#define IAP_CMD_GET 0x00
#define IAP_CMD_GET_TYPE 0x53
#define IAP_CMD_ERASE 0x43
#define IAP_CMD_WRITE_MEMORY 0x31
#define IAP_CMD_GO 0x21
// The version the boot loader reports in its GET answer.
#define IAP_BOOT_VERSION 0x10
#define IAP_BLOCK_SIZE 16
#define IAP_APP_START_ADDR 0x00009000u
#define IAP_ADDRESS_LEN 5
#define IAP_DATA_BLOCK_MAX (IAP_BLOCK_SIZE + 2)
// Both answer blocks are read as this many bytes.
#define IAP_ANSWER_LEN 16
// One wait for an answer, shared by every select of a read.
#define MCU_UPGRADE_WAIT_MS 2000
// What findMcuFrame reads while it looks for an answer frame.
#define MCU_FRAME_SEARCH_LEN 600
// An update-info file is a few short elements; anything larger is not one.
#define MCU_UPDATE_INFO_MAX 65536

// 0 when the new application was written and started; -1 otherwise (also for a NULL path or a
// negative descriptor). Deletes the image only when the running application refuses its versions;
// the caller deletes it after a success. Never closes the UART.
int upgradeMcu(const char *imagePath, const char *updateInfoPath, int uartFd);

// 0, or -1 when the file cannot be opened or read into memory (or is larger than
// MCU_UPDATE_INFO_MAX). Each tag's text is parsed as a hexadecimal number; its low byte is kept.
int readUpdateInfo(const char *path, McuUpdateInfo *out);

// 1 when both answers came and the application sent back the image's versions; -1 when they came
// with other values ("Upgrade failed MCU Version info: ..."); 0 when a query could not be sent or an
// answer did not come, which says nothing about the image.
int checkAppVersion(McuUpdateInfo info, int fd);

// Writes all bytes (waiting for the non-blocking port when it is full); 0, or -1 ("write fail").
int writeCmd(int fd, const void *data, int len);

// Reads up to len bytes into buf (zeroed first) within one wait of MCU_UPGRADE_WAIT_MS on the
// monotonic clock: the number of bytes read (0 when nothing came), or -1 when the port failed.
int readWithTimeout(int fd, void *buf, int len);

// 1 when the next byte, within the wait, is IAP_ACK; 0 otherwise ("is not ACK" unless the read failed).
int isReplyAck(int fd);

uint8_t byteSum(const void *data, int len);

// Reads up to MCU_FRAME_SEARCH_LEN bytes and copies the first well-formed frame of command cmd to
// out: 1; 0 when there was none; -1 when the port failed.
int findMcuFrame(int fd, McuFrame *out, int cmd);

// The boot loader's byte strings: an address (big-endian and the XOR of its four bytes) and a data
// block (count, the bytes, the XOR of count and bytes; count 1..IAP_BLOCK_SIZE). Each returns the
// number of bytes written to out, or -1 for a count out of range.
int makeIapAddress(uint32_t address, uint8_t out[IAP_ADDRESS_LEN]);
int makeIapDataBlock(const uint8_t *data, int count, uint8_t out[IAP_DATA_BLOCK_MAX]);
