// The version file version.xml (software, hardware and web-page versions and the serial number, the
// leaves of content) and the web pages' own version file, of which only the first version element
// counts. A leaf without text reads as the empty text.
#pragma once

#include <mxml.h>

#include "store/SettingsRecords.h"
#include "store/XmlResult.h"

// The four leaves into out (cleared first; a missing serialnumber reads "none" and the file is left
// as it is). 0; -1 for a null out; -11.
int xmlGetSysVersion(const char *path, SysVersion *out);
// Stores the software, hardware and web versions of the record, never its serial number. 0 or -11
// (also for a text that is not one word).
int xmlModifySysVersion(const char *path, const SysVersion *version);
// Stores the serial number (at most 63 characters), appending its leaf when the file has none. 0 or -11
// (also for a null serial or one with blanks or control characters).
int modifySerialnumber(const char *path, const char *serial);
// The text of the first version element of the web pages' version file, at most 31 characters. 0; -1
// for a null out; -11.
int xmlGetWebVersion(const char *path, char out[32]);

// Save whitespace callback of version.xml.
const char *versionWhitespaceCb(mxml_node_t *node, int where);
