// IPv4 socket clients of the camera and custom-button transports. Each returns a descriptor the caller
// owns, or -1.
#pragma once

// Connected TCP socket in blocking mode; waits at most 3 seconds for the connection.
int createTcpClient(const char *ip, int port);
// UDP socket connected to ip:port (a failed datagram connect still returns the socket).
int createUdpClient(const char *ip, int port);
// UDP socket bound to every local address at port.
int createUdpServer(int port);
