// The network section of config.xml together with the unit's MAC in mac.xml: the network settings
// record NetworkInfo as start-up, the menus and the network manager read and save it.
#pragma once

#include "store/SettingsRecords.h"
#include "store/XmlResult.h"

// The network section of configPath and the MAC of macPath into out. 0 or -11.
int xmlGetSysNetwork(const char *configPath, const char *macPath, NetworkInfo *out);
// The network section of configPath alone, with the checks of xmlGetSysNetwork; out's MAC stays empty.
int xmlGetNetworkSection(const char *configPath, NetworkInfo *out);

// Saves the network section into configPath, then the MAC into the factory mac.xml (so a factory reset
// keeps the unit's address) and into macPath, whose result is the result. Every address and the MAC
// are checked before anything is written. 0; -1 for a null info; -11.
int xmlModifySysNetwork(const char *configPath, const char *macPath, const NetworkInfo *info);

// xmlModifySysNetwork with the factory mac.xml given: the unit passes PATH_DEFAULT_MAC_XML, tests a
// file of their own.
int xmlModifySysNetworkTo(const char *configPath, const char *macPath, const char *factoryMacPath,
                          const NetworkInfo *info);
