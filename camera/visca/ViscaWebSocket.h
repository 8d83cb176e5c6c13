// WebSocket transport of the VISCA library: one libwebsockets client context with its service
// thread "LWS_SERVICE"; one binary frame per message. One WebSocket client exists at a time.
#pragma once

#include <cstdint>
#include <ctime>

// Creates the context, asks for the connection to ws://ip:port/ and starts the service thread.
// Returns the context, or NULL (bad argument, another WebSocket client open, libwebsockets failure).
void *_VISCA_creat_ws_client(const char *ip, int port);
// Stops and joins the service thread, then destroys the context. Safe to call when none is open.
void _VISCA_destroy_ws_client(void);
// The connection handle, NULL before the connection was requested and after an error or a close.
void *_VISCA_ws_connection(void);
// 1 once the WebSocket handshake with the camera is done and the link is still up.
int _VISCA_ws_is_connected(void);
// Queues one frame for the service thread: 0, or 255 (no connection, frame too long, queue full).
int _VISCA_ws_send(const uint8_t *bytes, int length);
// Drops every frame received so far: a reply wait only counts frames newer than its send.
void _VISCA_ws_clear_received(void);
// Waits until a frame arrives or the monotonic deadline passes. Copies at most room bytes of the
// oldest unread frame to out; returns its length, 0 at the deadline, -1 when the link is gone.
int _VISCA_ws_receive(uint8_t *out, int room, const struct timespec *deadline);
