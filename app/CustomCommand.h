// The transports of custom-button commands (TCP, UDP, the camera's serial line) and the texts they
// are addressed with: "{{CURRENT_CAM}}" stands for the current camera's address.
#pragma once

#include "store/CustomButton.h"

#define CUSTOM_CURRENT_CAM "{{CURRENT_CAM}}"

// Replaces every occurrence of pattern in text (a buffer of size bytes) by replacement, scanning once
// from the start; the result is cut to size - 1 characters. An empty pattern changes nothing.
void replaceAll(char *text, int size, const char *pattern, const char *replacement);

// Rebuilds url (a buffer of size bytes) as its scheme, its host with "{{CURRENT_CAM}}" replaced by
// cameraIp and the name resolved to an address (user part and port kept around it), and the rest of
// the URL unchanged: text elsewhere in the path or query is never touched. A URL without "://", or
// whose host is longer than 63 characters, stays as it is.
void substituteUrlHost(char *url, int size, const char *cameraIp);

// The command's bytes: its byte count held within the command field.
int customCommandLength(const CustomCommand *command);

// The "tcp" and "udp" commands: the command's ip (with "{{CURRENT_CAM}}" replaced and resolved, in
// place) and port get the command's bytes, one connection or one datagram. 0 when they were sent or
// the send failed (logged); -1 when the channel could not be opened.
int sendCustomTcp(CustomCommand *command, const char *cameraIp);
int sendCustomUdp(CustomCommand *command, const char *cameraIp);

// The "uart" command on device at baudrate, 8N1, under the port's lock, with the port's settings
// restored afterwards; 0 as above, -1 when the port could not be opened.
int sendCustomUart(const CustomCommand *command, const char *device, int baudrate);
