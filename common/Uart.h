// Serial ports (keypad microcontroller, serial cameras): open in full raw mode, non-blocking.
#pragma once

#include <cstddef>
#include <sys/types.h>

// The open, configured descriptor, or -1. Speeds: 115200, 38400, 19200, 9600, 4800, 2400, 1200.
int initUart(const char *device, int baudrate, int dataBits, int stopBits, char parity);
int setUartSpeed(int fd, int baudrate);
int setUartProperties(int fd, int dataBits, int stopBits, char parity);

// Writes every byte or fails: retries on EINTR and waits for the port (at most timeoutMs in all) on
// EAGAIN, so a frame is never cut short. Returns len, or -1.
ssize_t uartWriteAll(int fd, const void *buf, size_t len, int timeoutMs = 1000);

// Writes buf in a frame format of its own on a port that another user keeps open (the serial camera
// on the custom buttons' line): the port's settings are saved before and restored once the bytes are
// out, so the other user finds the port at its own speed. len; -1 when the port cannot be opened or
// set up (nothing written); -2 when the write failed.
ssize_t uartWriteWithSettings(const char *device, int baudrate, int dataBits, int stopBits, char parity,
                              const void *buf, size_t len);
