// What the discovery simulators share: a datagram socket on a port of every address that is also a
// member of a multicast group, an orderly stop on SIGTERM or SIGINT, and the peer's address as text.
#pragma once

#include <csignal>
#include <netinet/in.h>
#include <string>

// Set by SIGTERM or SIGINT once installStopSignals ran.
extern volatile sig_atomic_t gGroupPeerStop;
void installStopSignals();

// Bound to port with SO_REUSEADDR (several simulated devices share it), joined to group on ifname
// (by index; the routed interface when ifname is null), receiving with a 100 ms time-out; -1 on failure.
int openGroupSocket(const char *group, int port, const char *ifname);

std::string addressText(const struct sockaddr_in &from);
