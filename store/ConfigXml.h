// The system settings file config.xml: the keyboard settings of its systemInfo section, one leaf at a
// time or as a record, and the five disable switches. Every call loads the whole file; every writer
// replaces it atomically under the settings lock.
#pragma once

#include <mxml.h>

#include "store/SettingsRecords.h"
#include "store/XmlResult.h"

// Single leaves of systemInfo. Readers answer the converted value or a negative code; writers 0 or a
// negative code. The ENABLE/DISABLE writers add their leaf at the end of systemInfo when it is missing.
int xmlGetActiveIf(const char *path);
int xmlGetPanSpeedGrade(const char *path);
int xmlGetTiltSpeedGrade(const char *path);
int xmlGetZoomSpeedGrade(const char *path);
int xmlGetFocusSpeedGrade(const char *path);
int xmlGetPresetSpeedGrade(const char *path);
int xmlGetSound(const char *path);
int xmlGetLanguage(const char *path);
int xmlGetViscaResponse(const char *path, bool *out);
int xmlGetInvertTilt(const char *path, bool *out);
int xmlGetInvertPan(const char *path, bool *out);
int xmlGetjoystickbuttom(const char *path, bool *out);
int xmlGetJoystickX(const char *path);
int xmlGetJoystickY(const char *path);
int xmlGetJoystickZ(const char *path);
int xmlGetRockerSwitch(const char *path);

int xmlModifyActiveIf(const char *path, int network);
int xmlModifyPanSpeedGrade(const char *path, int grade);
int xmlModifyTiltSpeedGrade(const char *path, int grade);
int xmlModifyZoomSpeedGrade(const char *path, int grade);
int xmlModifyFocusSpeedGrade(const char *path, int grade);
int xmlModifyPresetSpeedGrade(const char *path, int grade);
int xmlModifySound(const char *path, int off);
int xmlModifyLanguage(const char *path, int english);
int xmlModifyViscaResponse(const char *path, bool enable);
int xmlModifyInvertTilt(const char *path, bool enable);
int xmlModifyInvertPan(const char *path, bool enable);
int xmlModifyjoystickbuttom(const char *path, bool enable);
int xmlModifyJoystickX(const char *path, int value);
int xmlModifyJoystickY(const char *path, int value);
int xmlModifyJoystickZ(const char *path, int value);
int xmlModifyRockerSwitch(const char *path, int value);

// Every systemInfo leaf of the record (calibration values excluded). 0; -1 null out; -11.
int xmlGetSysSetting(const char *path, SysSetting *out);
// Language, sound, the five grades (clamped in the caller's record first), the active interface and
// viscaResponse, invertTilt, invertPan. 0 or -11.
int xmlModifySysSetting(const char *path, SysSetting *setting);

// The five disable switches; 0 or -1 (any switch missing included).
int getDisableFunc(const char *path, DisableFunc *out);
// Writes the five switches, appending the missing ones; 0 or -1.
int modifyDisableFunc(const char *path, const DisableFunc *value);
// Appends the disable switches the file lacks, each switched on ("0"), and leaves the present ones as
// they are: the start-up migration must not reset a switch the user set. 0 or -1.
int addMissingDisableFunc(const char *path);
// The start-up repair of a config.xml: adds what files of older firmware lack (viscaResponse, invertTilt
// and invertPan "DISABLE", joystickbuttom "ENABLE", the disable switches "0"); every value that is there,
// the user's above all, stays. Results are not looked at: a file the repair cannot write fails its read.
void addMissingSettings(const char *path);

// Save whitespace callback of config.xml: one leaf per line, sections indented by tabs.
const char *configWhitespaceCb(mxml_node_t *node, int where);

// Grade ranges of systemInfo.
enum SpeedGradeLimit {
    PAN_SPEED_GRADE_MAX = 24,
    TILT_SPEED_GRADE_MAX = 20,
    ZOOM_SPEED_GRADE_MAX = 7,
    FOCUS_SPEED_GRADE_MAX = 7,
    PRESET_SPEED_GRADE_MAX = 24,
};

// Finds systemConfig (first of that name in the document) and its child section ("network" or
// "systemInfo") in a loaded config.xml; null after logging "mxmlFindElement <name> fail".
mxml_node_t *configFindSection(mxml_node_t *tree, const char *section);
