// Settings files of the unit, read and rewritten whole on every call: config.xml (ConfigXml.h,
// NetworkXml.h), mac.xml (MacXml.h) and the version files. Writers hold the settings lock
// (SettingsLock.h) and replace their file atomically.
#pragma once

#include "store/ConfigXml.h"
#include "store/MacXml.h"
#include "store/NetworkXml.h"
#include "store/SettingsRecords.h"
#include "store/XmlResult.h"

// Version files. Stand-ins answering XML_ERR_FAIL until the version module lands (VersionXmlStandin.cpp).
int xmlModifySysVersion(const char *path, const SysVersion *version);
int xmlGetWebVersion(const char *path, char out[32]);
