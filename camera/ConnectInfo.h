// The connection request the controller builds from a camera record for createConnect, which hands
// it to the chosen protocol class. The controller zeroes it before filling it.
#pragma once

#include <cstddef>
#include <cstdint>

#define CONNECT_HOST_SIZE 64

struct ConnectInfo {
    int32_t port;     // control port of a network camera
    int32_t address;  // serial camera address
    int32_t baudrate; // serial speed
    int32_t protocol; // DeviceProtocol 1..8; selects the class
    // IPv4 text or host name of a network camera; createConnect rewrites it to an address text.
    // Network classes use its first 15 characters.
    char host[CONNECT_HOST_SIZE];
    char username[32];
    char password[32];
    int32_t domainType; // carried, not read by the camera classes
};

static_assert(offsetof(ConnectInfo, protocol) == 12, "ConnectInfo layout");
static_assert(offsetof(ConnectInfo, host) == 16, "ConnectInfo layout");
static_assert(offsetof(ConnectInfo, username) == 80, "ConnectInfo layout");
static_assert(offsetof(ConnectInfo, password) == 112, "ConnectInfo layout");
static_assert(offsetof(ConnectInfo, domainType) == 144, "ConnectInfo layout");
static_assert(sizeof(ConnectInfo) == 148, "ConnectInfo size");
