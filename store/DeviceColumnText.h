// The texts the device tables store for protocol, domain and edit-type codes, both ways, and the
// checks of record values that more than one table shares.
#pragma once

// NETWORK_DEVICE_TYPE: 2 "visca udp", 3 "visca tcp", 4 "sony visca udp", 8 "visca websocket", any other
// value "onvif"; read back: unknown texts give 0.
const char *networkProtocolText(int protocol);
int networkProtocolOf(const char *text);
// ANALOG_DEVICE_TYPE: 5 "visca", 6 "pelcod", any other value "pelcop"; unknown texts read as 0.
const char *analogProtocolText(int protocol);
int analogProtocolOf(const char *text);
// DOMAIN_TYPE: 1 "domain name", any other value "ip"; read back "ip" 0, "domain name" 1, other 2.
const char *domainTypeText(int domainType);
int domainTypeOf(const char *text);
// EDIT_DEV_TYPE: 1 "analogType", any other value "netType"; read back "analogType" 1, other 0.
const char *editDevTypeText(int editDevType);
int editDevTypeOf(const char *text);

// A number column: atoi of the text, 0 for NULL.
int columnNumber(const char *text);

// One of the serial speeds 115200, 38400, 19200, 9600, 4800, 2400, 1200.
bool isValidBaudrate(int baudrate);
// 0..65535.
bool isValidPort(int port);
