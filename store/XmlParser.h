// Settings files of the unit, read and rewritten whole on every call: config.xml (ConfigXml.h,
// NetworkXml.h), mac.xml (MacXml.h), the version files (VersionXml.h) and web.xml (WebUserXml.h).
// Writers hold the settings lock (SettingsLock.h) and replace their file atomically.
#pragma once

#include "store/ConfigXml.h"
#include "store/MacXml.h"
#include "store/NetworkXml.h"
#include "store/SettingsRecords.h"
#include "store/VersionXml.h"
#include "store/WebUserXml.h"
#include "store/XmlResult.h"
