// Stand-in of the settings files until the real module lands: every read fails, so start-up runs
// with the built-in settings, and every write fails without touching a file.
#include "store/XmlParser.h"

int xmlGetSysNetwork(const char *, const char *, NetworkInfo *) { return XML_ERR_FAIL; }
int xmlModifySysNetwork(const char *, const char *, const NetworkInfo *) { return XML_ERR_FAIL; }
int xmlGetSysSetting(const char *, SysSetting *) { return XML_ERR_FAIL; }
int xmlGetViscaResponse(const char *) { return XML_ERR_FAIL; }
int xmlModifyViscaResponse(const char *, bool) { return XML_ERR_FAIL; }
int xmlGetInvertTilt(const char *) { return XML_ERR_FAIL; }
int xmlModifyInvertTilt(const char *, bool) { return XML_ERR_FAIL; }
int xmlGetInvertPan(const char *) { return XML_ERR_FAIL; }
int xmlModifyInvertPan(const char *, bool) { return XML_ERR_FAIL; }
int xmlGetjoystickbuttom(const char *) { return XML_ERR_FAIL; }
int xmlModifyjoystickbuttom(const char *, bool) { return XML_ERR_FAIL; }
int getDisableFunc(const char *, DisableFunc *) { return -1; }
int modifyDisableFunc(const char *, const DisableFunc *) { return -1; }
int xmlModifyJoystickX(const char *, int) { return XML_ERR_FAIL; }
int xmlModifyJoystickY(const char *, int) { return XML_ERR_FAIL; }
int xmlModifyJoystickZ(const char *, int) { return XML_ERR_FAIL; }
int xmlModifySysVersion(const char *, const SysVersion *) { return XML_ERR_FAIL; }
int xmlGetWebVersion(const char *, char *) { return XML_ERR_FAIL; }
