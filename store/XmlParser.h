// Settings files of the unit (config.xml, mac.xml, version files), read and rewritten whole on every call.
#pragma once

#include "store/SettingsRecords.h"

#define XML_ERR_FAIL (-11)

int xmlGetSysNetwork(const char *configPath, const char *macPath, NetworkInfo *out);
int xmlModifySysNetwork(const char *configPath, const char *macPath, const NetworkInfo *info);
int xmlGetSysSetting(const char *path, SysSetting *out);
int xmlGetViscaResponse(const char *path);
int xmlModifyViscaResponse(const char *path, bool enable);
int xmlGetInvertTilt(const char *path);
int xmlModifyInvertTilt(const char *path, bool enable);
int xmlGetInvertPan(const char *path);
int xmlModifyInvertPan(const char *path, bool enable);
int xmlGetjoystickbuttom(const char *path);
int xmlModifyjoystickbuttom(const char *path, bool enable);
int getDisableFunc(const char *path, DisableFunc *out);
int modifyDisableFunc(const char *path, const DisableFunc *value);
int xmlModifyJoystickX(const char *path, int value);
int xmlModifyJoystickY(const char *path, int value);
int xmlModifyJoystickZ(const char *path, int value);

// Version files.
int xmlModifySysVersion(const char *path, const SysVersion *version);
int xmlGetWebVersion(const char *path, char out[32]);
