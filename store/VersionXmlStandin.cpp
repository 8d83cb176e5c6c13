// Stand-ins of the version-file functions that start-up calls: they answer XML_ERR_FAIL, so start-up
// leaves the web version empty, until the version and web-user module replaces this file.
#include "store/XmlParser.h"

int xmlModifySysVersion(const char *path, const SysVersion *version) { return XML_ERR_FAIL; }

int xmlGetWebVersion(const char *path, char out[32]) { return XML_ERR_FAIL; }
