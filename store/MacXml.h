// The MAC file mac.xml (one mac element under content) and the check every stored MAC passes.
#pragma once

#include <mxml.h>

#include "store/XmlResult.h"

// The MAC text of a mac.xml into out (17 characters and the terminator). 0 or -11.
int xmlGetMac(const char *path, char out[18]);
// Stores a MAC text in a mac.xml, replacing the file atomically. 0; -1 for a null mac; -11.
int xmlModifyMac(const char *path, const char *mac);

// 0 when text is six two-digit hexadecimal groups joined by colons (either case) and names one unicast
// interface: a multicast or all-zero address, which the kernel refuses for an interface, fails. -1
// otherwise, also for null.
int isMacAddrValid(const char *text);

// Save whitespace callback of mac.xml.
const char *macWhitespaceCb(mxml_node_t *node, int where);
