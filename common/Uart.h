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
