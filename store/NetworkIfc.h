// The interface steps of the network manager: one ioctl each on a socket of its own, the default
// gateway read from the kernel's routing table, the DNS file and the random MAC address. Each returns
// 0 or -1 (setDns: 1) and logs the step that failed; names are bounded to the 16-byte ifreq field.
#pragma once

#include "common/Paths.h"

#define RESOLV_CONF_PATH PATH_RESOLV_CONF
#define PROC_NET_ROUTE_PATH "/proc/net/route"
#define RANDOM_MAC_FORMAT "02:5A:C3:%02x:%02x:%02x"

int ifconfigDown(const char *ifname);
int ifconfigUp(const char *ifname);
// mac: six two-digit hexadecimal groups at offsets 0, 3, 6, 9, 12, 15 (the separators are not read).
int setMac(const char *ifname, const char *mac);
// out: "%02X:%02X:%02X:%02X:%02X:%02X", upper case.
int getMac(const char *ifname, char out[18]);
int setIP(const char *ifname, const char *ip);
int setNetmask(const char *ifname, const char *mask);
// A default route through gateway; a default route that already exists counts as set.
int setGateway(const char *ifname, const char *gateway);
// Writes RESOLV_CONF_PATH anew, both lines always; 1 when the file cannot be written.
int setDns(const char *ifname, const char *dns1, const char *dns2);
int setDnsFile(const char *path, const char *dns1, const char *dns2);
int getIP(const char *ifname, char out[16]);
int getNetmask(const char *ifname, char out[16]);
// The default route's gateway on ifname, or "" when the interface has none; -1 only for NULL
// arguments or an unreadable routing table.
int getGateway(const char *ifname, char out[16]);
int getGatewayFrom(const char *routeFile, const char *ifname, char out[16]);
// The DNS servers are not read back: the wanted ones stay. -1 for NULL out, else 0.
int getDns1(const char *ifname, char *out);
int getDns2(const char *ifname, char *out);
// The ethtool link state: 1 up, 0 down, -1 when the query fails.
int getIfrLinkStatus(const char *ifname);

// A new locally administered address "02:5A:C3:Bx:xx:xx" (lower-case hex) from the kernel's random
// source; -1 when it gives none.
int makeRandomMac(char out[18]);
