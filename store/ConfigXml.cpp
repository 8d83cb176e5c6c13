// The system settings file config.xml; see ConfigXml.h.
#include "store/ConfigXml.h"

#include <cstdio>
#include <cstring>

#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Utils.h"
#include "store/SettingsLock.h"
#include "store/XmlFile.h"

namespace {
// Loads config.xml into a tree for each call, finds leaves in its systemInfo section and converts
// between their text and numbers, words or records. The single-leaf functions are thin wrappers
// that end in readInfoLeaf or writeInfoLeaf; the record and disable-switch functions handle
// several leaves within one loaded tree. Writers hold the settings lock from before the load until
// after the save, so that two of them cannot start from the same old contents and lose a change;
// readers take no lock. configWhitespaceCb lays out the text of each save.
constexpr const char *kSystemInfo = "systemInfo";
// Long enough for every value of the file; a longer text is cut and then fails its comparison.
constexpr int kValueLen = 64;

// Used only for the layout of a save: a network leaf whose name is not here is still written, but
// without its own indented line.
const char *const kNetworkLeaves[] = {"type", "ip", "mask", "gateway", "dns1", "dns2", "mac"};
// Serves configWhitespaceCb only, so a new systemInfo leaf needs its name here to get its own
// line, and separately in the code that reads or writes it. The calibration leaves are listed too,
// although the SysSetting record leaves them out.
const char *const kSystemInfoLeaves[] = {
    "language",     "sound",        "panSpeedGrade",     "tiltSpeedGrade",      "zoomSpeedGrade",
    "focusSpeedGrade", "presetSpeedGrade", "activeInterface", "viscaResponse",   "invertTilt",
    "invertPan",    "joystickbuttom", "joystickX",       "joystickY",           "joystickZ",
    "rockerswitch", "disablePan",   "disableTilt",       "disablejoystickZoom", "disableknobZoom",
    "disableFocus",
};

// The match is exact and case-sensitive: "joystickx" does not find "joystickX".
bool isOneOf(const char *name, const char *const *names, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        if (strcmp(name, names[i]) == 0) {
            return true;
        }
    }
    return false;
}

// Forces a grade into 1..max, on reading as well as on writing, so a hand-edited file cannot bring
// in a value outside the range. With max 24, 0 and -5 become 1, 30 becomes 24 and 12 stays.
int clampGrade(int grade, int max)
{
    if (grade < 1) {
        return 1;
    }
    return grade > max ? max : grade;
}

// These spellings must stay in step with the comparisons in readSwitch and xmlGetSysSetting, which
// take only the exact text "ENABLE" as true.
const char *enableText(bool enable) { return enable ? "ENABLE" : "DISABLE"; }

// Reads the text of one systemInfo leaf into buf: 0; missingCode when the leaf is absent; failCode for
// any other failure.
int readInfoLeaf(const char *path, const char *name, int missingCode, int failCode, char *buf)
{
    // The tree lives only until this function returns, which is why the text is copied to buf
    // instead of being handed out as a pointer. buf must have room for kValueLen bytes, and it is
    // not written on failure.
    XmlTree tree = xmlLoadTree(path);
    if (!tree) {
        return failCode;
    }
    mxml_node_t *info = configFindSection(tree.get(), kSystemInfo);
    if (info == nullptr) {
        return failCode;
    }
    mxml_node_t *leaf = xmlFindChild(info, name);
    if (leaf == nullptr) {
        // An absent leaf gets its own code so that a caller can tell a file that lacks the setting
        // from one that cannot be loaded or has no systemInfo.
        LOG_ERR("mxmlFindElement %s fail", name);
        return missingCode;
    }
    const char *text = xmlLeafText(leaf);
    if (text == nullptr) {
        return failCode;
    }
    copyString(buf, text, kValueLen);
    return 0;
}

// Sets one systemInfo leaf and replaces the file. A missing leaf is appended when addWhenMissing
// (missingCode when that fails), else the call fails with failCode, as does every other failure.
int writeInfoLeaf(const char *path, const char *name, const char *text, bool addWhenMissing, int missingCode,
                  int failCode)
{
    MutexLockGuard guard(getSettingsLock());
    XmlTree tree = xmlLoadTree(path);
    if (!tree) {
        return failCode;
    }
    mxml_node_t *info = configFindSection(tree.get(), kSystemInfo);
    if (info == nullptr) {
        return failCode;
    }
    mxml_node_t *leaf = xmlFindChild(info, name);
    if (leaf == nullptr) {
        // Logged even when the leaf is about to be appended, so this message alone does not mean
        // that the call failed.
        LOG_ERR("mxmlFindElement %s fail", name);
        if (!addWhenMissing) {
            return failCode;
        }
        if (xmlAppendLeaf(info, name, text) == nullptr) {
            return missingCode;
        }
    } else if (xmlSetLeafText(leaf, text) != 0) {
        return failCode;
    }
    // Up to here only the tree in memory has changed; a return before this save leaves the file as
    // it was.
    if (xmlSaveTree(path, tree.get(), configWhitespaceCb) != 0) {
        LOG_ERR("mxmlSaveFile fail");
        return failCode;
    }
    return 0;
}

// A successful result is at least 1 because of the clamp, so it cannot be mistaken for a negative
// code. A stored panSpeedGrade of 30 is returned as 24, while the file keeps its 30.
int readGrade(const char *path, const char *name, int max)
{
    if (path == nullptr) {
        return XML_ERR_FAIL;
    }
    char text[kValueLen];
    int rc = readInfoLeaf(path, name, XML_ERR_FAIL, XML_ERR_FAIL, text);
    return rc != 0 ? rc : clampGrade(xmlReadDecimal(text), max);
}

// An out-of-range grade is not refused but stored as the nearest limit: zoom grade 9 is written as
// "7" and the call still returns 0. A missing leaf fails the call and is not added.
int writeGrade(const char *path, const char *name, int grade, int max)
{
    if (path == nullptr) {
        return XML_ERR_FAIL;
    }
    char text[16];
    snprintf(text, sizeof(text), "%d", clampGrade(grade, max));
    return writeInfoLeaf(path, name, text, false, XML_ERR_FAIL, XML_ERR_FAIL);
}

// A word setting: 0 for exactly zeroText, 1 for any other text.
int readWord(const char *path, const char *name, const char *zeroText)
{
    if (path == nullptr) {
        return XML_ERR_FAIL;
    }
    // The comparison is exact, so a misspelt or lower-case word counts as the second choice:
    // "analog" in activeInterface gives 1, just as "NETWORK" does.
    char text[kValueLen];
    int rc = readInfoLeaf(path, name, XML_ERR_FAIL, XML_ERR_FAIL, text);
    return rc != 0 ? rc : (strcmp(text, zeroText) == 0 ? 0 : 1);
}

// text goes in unchecked, so callers must pass one of the two words that belong to the leaf; any
// word other than readWord's zeroText is later read back as 1.
int writeWord(const char *path, const char *name, const char *text)
{
    if (path == nullptr) {
        return XML_ERR_FAIL;
    }
    return writeInfoLeaf(path, name, text, false, XML_ERR_FAIL, XML_ERR_FAIL);
}

// The value goes through out because the return carries only the status. *out is set only when
// that is 0, so a caller can preload a default and keep it on failure. Any text but "ENABLE"
// counts as false.
int readSwitch(const char *path, const char *name, bool *out, int missingCode)
{
    if (path == nullptr) {
        return XML_ERR_FAIL;
    }
    if (out == nullptr) {
        return -1;
    }
    char text[kValueLen];
    int rc = readInfoLeaf(path, name, missingCode, XML_ERR_FAIL, text);
    if (rc == 0) {
        *out = strcmp(text, "ENABLE") == 0;
    }
    return rc;
}

// Passing true for addWhenMissing lets a file without this switch gain it on the first write;
// missingCode is then returned only if appending fails.
int writeSwitch(const char *path, const char *name, bool enable, int missingCode)
{
    if (path == nullptr) {
        return XML_ERR_FAIL;
    }
    return writeInfoLeaf(path, name, enableText(enable), true, missingCode, XML_ERR_FAIL);
}

// Calibration values: -11 for a null path, the value's own code for every other failure.
int readCalibration(const char *path, const char *name, int code)
{
    if (path == nullptr) {
        return XML_ERR_FAIL;
    }
    // A missing leaf and an unreadable file give the same code here, which names the value
    // concerned and not the cause. The number is returned as read, with no clamping.
    char text[kValueLen];
    int rc = readInfoLeaf(path, name, code, code, text);
    return rc != 0 ? rc : xmlReadDecimal(text);
}

int writeCalibration(const char *path, const char *name, int value, int code)
{
    if (path == nullptr) {
        return XML_ERR_FAIL;
    }
    // Sixteen bytes hold any 32-bit int: the longest, "-2147483648", takes 11 characters and the
    // terminator.
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    return writeInfoLeaf(path, name, text, false, code, code);
}

// The five disable switches in file order, with their place in a DisableFunc.
struct DisableLeaf {
    const char *name;
    // Pointer to member, applied as out->*d.field, so that one loop can reach five different
    // fields of a DisableFunc.
    int32_t DisableFunc::*field;
};
// getDisableFunc, modifyDisableFunc and addMissingDisableFunc all loop over this table, so a new
// row extends the three together. xmlGetSysSetting has its own list of names and does not follow
// it.
const DisableLeaf kDisableLeaves[] = {
    {"disablePan", &DisableFunc::disablePan},
    {"disableTilt", &DisableFunc::disableTilt},
    {"disablejoystickZoom", &DisableFunc::disablejoystickZoom},
    {"disableknobZoom", &DisableFunc::disableknobZoom},
    {"disableFocus", &DisableFunc::disableFocus},
};
} // namespace

// The node returned belongs to tree, so the caller must keep its XmlTree alive for as long as it
// uses the node. The two lookups log separately, which shows which level was missing.
mxml_node_t *configFindSection(mxml_node_t *tree, const char *section)
{
    mxml_node_t *systemConfig = xmlFindAnywhere(tree, "systemConfig");
    if (systemConfig == nullptr) {
        LOG_ERR("mxmlFindElement systemConfig fail");
        return nullptr;
    }
    mxml_node_t *node = xmlFindChild(systemConfig, section);
    if (node == nullptr) {
        LOG_ERR("mxmlFindElement %s fail", section);
    }
    return node;
}

// Gives 0 for ANALOG and 1 for any other word, the same sense as the network argument of
// xmlModifyActiveIf, so a value read can be passed straight back.
int xmlGetActiveIf(const char *path) { return readWord(path, "activeInterface", "ANALOG"); }
int xmlGetPanSpeedGrade(const char *path) { return readGrade(path, "panSpeedGrade", PAN_SPEED_GRADE_MAX); }
int xmlGetTiltSpeedGrade(const char *path) { return readGrade(path, "tiltSpeedGrade", TILT_SPEED_GRADE_MAX); }
int xmlGetZoomSpeedGrade(const char *path) { return readGrade(path, "zoomSpeedGrade", ZOOM_SPEED_GRADE_MAX); }
int xmlGetFocusSpeedGrade(const char *path) { return readGrade(path, "focusSpeedGrade", FOCUS_SPEED_GRADE_MAX); }
int xmlGetPresetSpeedGrade(const char *path)
{
    return readGrade(path, "presetSpeedGrade", PRESET_SPEED_GRADE_MAX);
}
// Note the sense: 0 means sound on and 1 means off, matching the off argument of xmlModifySound.
int xmlGetSound(const char *path) { return readWord(path, "sound", "ON"); }
int xmlGetLanguage(const char *path) { return readWord(path, "language", "CHINESE"); }
// The four ENABLE/DISABLE getters each pass their own missing code, so a caller can tell which
// switch an older or trimmed file lacks.
int xmlGetViscaResponse(const char *path, bool *out)
{
    return readSwitch(path, "viscaResponse", out, XML_ERR_NO_VISCA_RESPONSE);
}
int xmlGetInvertTilt(const char *path, bool *out) { return readSwitch(path, "invertTilt", out, XML_ERR_NO_INVERT_TILT); }
int xmlGetInvertPan(const char *path, bool *out) { return readSwitch(path, "invertPan", out, XML_ERR_NO_INVERT_PAN); }
int xmlGetjoystickbuttom(const char *path, bool *out)
{
    return readSwitch(path, "joystickbuttom", out, XML_ERR_NO_JOYSTICK_BUTTOM);
}
// The four calibration getters differ only in leaf name and error code; each must use the same
// pair as its xmlModify counterpart.
int xmlGetJoystickX(const char *path) { return readCalibration(path, "joystickX", XML_ERR_JOYSTICK_X); }
int xmlGetJoystickY(const char *path) { return readCalibration(path, "joystickY", XML_ERR_JOYSTICK_Y); }
int xmlGetJoystickZ(const char *path) { return readCalibration(path, "joystickZ", XML_ERR_JOYSTICK_Z); }
int xmlGetRockerSwitch(const char *path) { return readCalibration(path, "rockerswitch", XML_ERR_ROCKER_SWITCH); }

int xmlModifyActiveIf(const char *path, int network)
{
    return writeWord(path, "activeInterface", network != 0 ? "NETWORK" : "ANALOG");
}
int xmlModifyPanSpeedGrade(const char *path, int grade)
{
    return writeGrade(path, "panSpeedGrade", grade, PAN_SPEED_GRADE_MAX);
}
int xmlModifyTiltSpeedGrade(const char *path, int grade)
{
    return writeGrade(path, "tiltSpeedGrade", grade, TILT_SPEED_GRADE_MAX);
}
int xmlModifyZoomSpeedGrade(const char *path, int grade)
{
    return writeGrade(path, "zoomSpeedGrade", grade, ZOOM_SPEED_GRADE_MAX);
}
int xmlModifyFocusSpeedGrade(const char *path, int grade)
{
    return writeGrade(path, "focusSpeedGrade", grade, FOCUS_SPEED_GRADE_MAX);
}
int xmlModifyPresetSpeedGrade(const char *path, int grade)
{
    return writeGrade(path, "presetSpeedGrade", grade, PRESET_SPEED_GRADE_MAX);
}
// Any nonzero off writes "OFF", so a truth value other than 1 is accepted too.
int xmlModifySound(const char *path, int off) { return writeWord(path, "sound", off != 0 ? "OFF" : "ON"); }
int xmlModifyLanguage(const char *path, int english)
{
    return writeWord(path, "language", english != 0 ? "ENGLISH" : "CHINESE");
}
int xmlModifyViscaResponse(const char *path, bool enable)
{
    return writeSwitch(path, "viscaResponse", enable, XML_ERR_NO_VISCA_RESPONSE);
}
int xmlModifyInvertTilt(const char *path, bool enable)
{
    return writeSwitch(path, "invertTilt", enable, XML_ERR_NO_INVERT_TILT);
}
int xmlModifyInvertPan(const char *path, bool enable)
{
    return writeSwitch(path, "invertPan", enable, XML_ERR_NO_INVERT_PAN);
}
int xmlModifyjoystickbuttom(const char *path, bool enable)
{
    return writeSwitch(path, "joystickbuttom", enable, XML_ERR_NO_JOYSTICK_BUTTOM);
}
int xmlModifyJoystickX(const char *path, int value) { return writeCalibration(path, "joystickX", value, XML_ERR_JOYSTICK_X); }
int xmlModifyJoystickY(const char *path, int value) { return writeCalibration(path, "joystickY", value, XML_ERR_JOYSTICK_Y); }
int xmlModifyJoystickZ(const char *path, int value) { return writeCalibration(path, "joystickZ", value, XML_ERR_JOYSTICK_Z); }
int xmlModifyRockerSwitch(const char *path, int value)
{
    return writeCalibration(path, "rockerswitch", value, XML_ERR_ROCKER_SWITCH);
}

int xmlGetSysSetting(const char *path, SysSetting *out)
{
    if (path == nullptr) {
        return XML_ERR_FAIL;
    }
    if (out == nullptr) {
        return -1;
    }
    // Cleared before the load, and no field is set until all leaves and texts have been found. A
    // failure after this point therefore leaves an all-zero record, never a half-filled one.
    memset(out, 0, sizeof(*out));
    XmlTree tree = xmlLoadTree(path);
    if (!tree) {
        return XML_ERR_FAIL;
    }
    mxml_node_t *info = configFindSection(tree.get(), kSystemInfo);
    if (info == nullptr) {
        return XML_ERR_FAIL;
    }
    // The enumerators index names, leaves and text, so their order must match names exactly: PAN
    // is 2 and names[2] is "panSpeedGrade". Inserting an entry in only one of the two lists would
    // shift the settings after it.
    enum {
        LANGUAGE, SOUND, PAN, TILT, ZOOM, FOCUS, PRESET, ACTIVE_IF, VISCA_RESPONSE, INVERT_TILT, INVERT_PAN,
        JOYSTICK_BUTTOM, DISABLE_PAN, DISABLE_TILT, DISABLE_JOYSTICK_ZOOM, DISABLE_KNOB_ZOOM, DISABLE_FOCUS, COUNT
    };
    static const char *const names[COUNT] = {
        "language",       "sound",       "panSpeedGrade",  "tiltSpeedGrade",      "zoomSpeedGrade",
        "focusSpeedGrade", "presetSpeedGrade", "activeInterface", "viscaResponse",  "invertTilt",
        "invertPan",      "joystickbuttom", "disablePan",   "disableTilt",         "disablejoystickZoom",
        "disableknobZoom", "disableFocus",
    };
    // One missing leaf fails the whole record. That includes the five disable switches, so a file
    // without them cannot be read here until addMissingDisableFunc or modifyDisableFunc has
    // appended them.
    mxml_node_t *leaves[COUNT];
    for (int i = 0; i < COUNT; i++) {
        leaves[i] = xmlFindChild(info, names[i]);
        if (leaves[i] == nullptr) {
            LOG_ERR("mxmlFindElement fail");
            return XML_ERR_FAIL;
        }
    }
    const char *text[COUNT];
    for (int i = 0; i < COUNT; i++) {
        text[i] = xmlLeafText(leaves[i]);
        if (text[i] == nullptr) {
            LOG_ERR("mxmlGetText fail");
            return XML_ERR_FAIL;
        }
    }
    // The words follow the same rule as readWord: an unknown text is taken as the second choice,
    // here English, and below as sound off or the network interface.
    out->language = strcmp(text[LANGUAGE], "CHINESE") == 0 ? LANGUAGE_CHINESE : LANGUAGE_ENGLISH;
    out->sound = strcmp(text[SOUND], "ON") == 0 ? SOUND_ON : SOUND_OFF;
    out->panSpeedGrade = clampGrade(xmlReadDecimal(text[PAN]), PAN_SPEED_GRADE_MAX);
    out->tiltSpeedGrade = clampGrade(xmlReadDecimal(text[TILT]), TILT_SPEED_GRADE_MAX);
    out->zoomSpeedGrade = clampGrade(xmlReadDecimal(text[ZOOM]), ZOOM_SPEED_GRADE_MAX);
    out->focusSpeedGrade = clampGrade(xmlReadDecimal(text[FOCUS]), FOCUS_SPEED_GRADE_MAX);
    out->presetSpeedGrade = clampGrade(xmlReadDecimal(text[PRESET]), PRESET_SPEED_GRADE_MAX);
    out->activeInterface =
        strcmp(text[ACTIVE_IF], "ANALOG") == 0 ? ACTIVE_INTERFACE_ANALOG : ACTIVE_INTERFACE_NETWORK;
    out->viscaResponse = strcmp(text[VISCA_RESPONSE], "ENABLE") == 0;
    out->invertTilt = strcmp(text[INVERT_TILT], "ENABLE") == 0;
    out->invertPan = strcmp(text[INVERT_PAN], "ENABLE") == 0;
    out->joystickbuttom = strcmp(text[JOYSTICK_BUTTOM], "ENABLE") == 0;
    // The disable switches are stored as decimal numbers, not as ENABLE or DISABLE, and are taken
    // over without clamping.
    out->disablePan = xmlReadDecimal(text[DISABLE_PAN]);
    out->disableTilt = xmlReadDecimal(text[DISABLE_TILT]);
    out->disablejoystickZoom = xmlReadDecimal(text[DISABLE_JOYSTICK_ZOOM]);
    out->disableknobZoom = xmlReadDecimal(text[DISABLE_KNOB_ZOOM]);
    out->disableFocus = xmlReadDecimal(text[DISABLE_FOCUS]);
    return 0;
}

// The caller's record is changed before the file is even loaded, so its grades stay clamped when
// the call then fails. joystickbuttom and the disable switches are not written, although
// xmlGetSysSetting reads them.
int xmlModifySysSetting(const char *path, SysSetting *setting)
{
    if (path == nullptr || setting == nullptr) {
        return XML_ERR_FAIL;
    }
    setting->panSpeedGrade = clampGrade(setting->panSpeedGrade, PAN_SPEED_GRADE_MAX);
    setting->tiltSpeedGrade = clampGrade(setting->tiltSpeedGrade, TILT_SPEED_GRADE_MAX);
    setting->zoomSpeedGrade = clampGrade(setting->zoomSpeedGrade, ZOOM_SPEED_GRADE_MAX);
    setting->focusSpeedGrade = clampGrade(setting->focusSpeedGrade, FOCUS_SPEED_GRADE_MAX);
    setting->presetSpeedGrade = clampGrade(setting->presetSpeedGrade, PRESET_SPEED_GRADE_MAX);

    // Kept in named buffers because values below stores only pointers to these texts, and they
    // must last until the leaves are set.
    char grades[5][16];
    snprintf(grades[0], sizeof(grades[0]), "%d", setting->panSpeedGrade);
    snprintf(grades[1], sizeof(grades[1]), "%d", setting->tiltSpeedGrade);
    snprintf(grades[2], sizeof(grades[2]), "%d", setting->zoomSpeedGrade);
    snprintf(grades[3], sizeof(grades[3]), "%d", setting->focusSpeedGrade);
    snprintf(grades[4], sizeof(grades[4]), "%d", setting->presetSpeedGrade);
    // Each leaf is looked up by name, so the order of the rows does not matter; a new row is
    // picked up through count.
    struct {
        const char *name;
        const char *text;
    } const values[] = {
        {"language", setting->language != 0 ? "ENGLISH" : "CHINESE"},
        {"sound", setting->sound != 0 ? "OFF" : "ON"},
        {"panSpeedGrade", grades[0]},
        {"tiltSpeedGrade", grades[1]},
        {"zoomSpeedGrade", grades[2]},
        {"focusSpeedGrade", grades[3]},
        {"presetSpeedGrade", grades[4]},
        {"activeInterface", setting->activeInterface != 0 ? "NETWORK" : "ANALOG"},
        {"viscaResponse", enableText(setting->viscaResponse)},
        {"invertTilt", enableText(setting->invertTilt)},
        {"invertPan", enableText(setting->invertPan)},
    };
    constexpr size_t count = sizeof(values) / sizeof(values[0]);

    MutexLockGuard guard(getSettingsLock());
    XmlTree tree = xmlLoadTree(path);
    if (!tree) {
        return XML_ERR_FAIL;
    }
    mxml_node_t *info = configFindSection(tree.get(), kSystemInfo);
    if (info == nullptr) {
        return XML_ERR_FAIL;
    }
    // Every leaf is found before any is changed: a missing one leaves the file untouched.
    mxml_node_t *leaves[count];
    for (size_t i = 0; i < count; i++) {
        leaves[i] = xmlFindChild(info, values[i].name);
        if (leaves[i] == nullptr) {
            LOG_ERR("mxmlFindElement fail");
            return XML_ERR_FAIL;
        }
    }
    // A failure halfway through leaves some leaves changed, but only in the tree, which is dropped
    // without being saved.
    for (size_t i = 0; i < count; i++) {
        if (xmlSetLeafText(leaves[i], values[i].text) != 0) {
            return XML_ERR_FAIL;
        }
    }
    if (xmlSaveTree(path, tree.get(), configWhitespaceCb) != 0) {
        LOG_ERR("mxmlSaveFile fail");
        return XML_ERR_FAIL;
    }
    return 0;
}

// Fields are filled one by one in table order, so out is complete only when the result is 0. If
// disableTilt is missing, disablePan is already set, disableTilt becomes 0, and the other three
// keep what the caller had in them.
int getDisableFunc(const char *path, DisableFunc *out)
{
    if (path == nullptr || out == nullptr) {
        return -1;
    }
    XmlTree tree = xmlLoadTree(path);
    if (!tree) {
        return -1;
    }
    mxml_node_t *info = configFindSection(tree.get(), kSystemInfo);
    if (info == nullptr) {
        return -1;
    }
    for (const DisableLeaf &d : kDisableLeaves) {
        mxml_node_t *leaf = xmlFindChild(info, d.name);
        if (leaf == nullptr) {
            LOG_ERR("mxmlFindElement %s fail", d.name);
            out->*d.field = 0;
            return -1;
        }
        const char *text = xmlLeafText(leaf);
        if (text == nullptr) {
            return -1;
        }
        out->*d.field = xmlReadDecimal(text);
    }
    return 0;
}

int modifyDisableFunc(const char *path, const DisableFunc *value)
{
    if (path == nullptr || value == nullptr) {
        return -1;
    }
    MutexLockGuard guard(getSettingsLock());
    XmlTree tree = xmlLoadTree(path);
    if (!tree) {
        return -1;
    }
    mxml_node_t *info = configFindSection(tree.get(), kSystemInfo);
    if (info == nullptr) {
        return -1;
    }
    // All five switches are set in one tree and saved once, so a failure on a later one also
    // discards the earlier ones. The numbers are written as given, not reduced to 0 or 1.
    for (const DisableLeaf &d : kDisableLeaves) {
        char text[16];
        snprintf(text, sizeof(text), "%d", value->*d.field);
        mxml_node_t *leaf = xmlFindChild(info, d.name);
        if (leaf == nullptr) {
            LOG_ERR("mxmlFindElement %s fail", d.name);
            if (xmlAppendLeaf(info, d.name, text) == nullptr) {
                return -1;
            }
        } else if (xmlSetLeafText(leaf, text) != 0) {
            return -1;
        }
    }
    if (xmlSaveTree(path, tree.get(), configWhitespaceCb) != 0) {
        LOG_ERR("mxmlSaveFile fail");
        return -1;
    }
    return 0;
}

int addMissingDisableFunc(const char *path)
{
    if (path == nullptr) {
        return -1;
    }
    MutexLockGuard guard(getSettingsLock());
    XmlTree tree = xmlLoadTree(path);
    if (!tree) {
        return -1;
    }
    mxml_node_t *info = configFindSection(tree.get(), kSystemInfo);
    if (info == nullptr) {
        return -1;
    }
    // Remembers whether the tree differs from the file. When all five switches are present nothing
    // is saved, so calling this at each start does not rewrite a complete file.
    bool added = false;
    for (const DisableLeaf &d : kDisableLeaves) {
        if (xmlFindChild(info, d.name) == nullptr) {
            if (xmlAppendLeaf(info, d.name, "0") == nullptr) {
                return -1;
            }
            added = true;
        }
    }
    if (added && xmlSaveTree(path, tree.get(), configWhitespaceCb) != 0) {
        LOG_ERR("mxmlSaveFile fail");
        return -1;
    }
    return 0;
}

void addMissingSettings(const char *path)
{
    static const struct {
        int (*get)(const char *path, bool *out);
        int missing;
        int (*modify)(const char *path, bool enable);
        bool value;
    } kSwitches[] = {
        {xmlGetViscaResponse, XML_ERR_NO_VISCA_RESPONSE, xmlModifyViscaResponse, false},
        {xmlGetInvertTilt, XML_ERR_NO_INVERT_TILT, xmlModifyInvertTilt, false},
        {xmlGetInvertPan, XML_ERR_NO_INVERT_PAN, xmlModifyInvertPan, false},
        {xmlGetjoystickbuttom, XML_ERR_NO_JOYSTICK_BUTTOM, xmlModifyjoystickbuttom, true},
    };
    for (const auto &sw : kSwitches) {
        bool present;
        if (sw.get(path, &present) == sw.missing) {
            sw.modify(path, sw.value);
        }
    }
    DisableFunc disable;
    if (getDisableFunc(path, &disable) == -1) {
        addMissingDisableFunc(path);
    }
}

// Called by mxml around the tags of each node while saving; the returned text is inserted there,
// and null inserts nothing. A sound leaf comes out as three tabs, <sound>ON</sound> and a newline,
// between systemInfo tags that are indented by two tabs.
const char *configWhitespaceCb(mxml_node_t *node, int where)
{
    const char *name = mxmlGetElement(node);
    // Nodes that are not elements, such as the text inside a leaf, have no element name, and
    // strcmp must not be given null.
    if (name == nullptr) {
        return nullptr;
    }
    if (strcmp(name, "content") == 0) {
        return (where == MXML_WS_BEFORE_OPEN || where == MXML_WS_AFTER_OPEN) ? "\n" : nullptr;
    }
    // The two places before a tag get the indentation and the two after it the line break, so the
    // opening and closing tags each stand on their own line.
    if (strcmp(name, "systemConfig") == 0) {
        return (where == MXML_WS_BEFORE_OPEN || where == MXML_WS_BEFORE_CLOSE) ? "\t" : "\n";
    }
    if (strcmp(name, "network") == 0 || strcmp(name, kSystemInfo) == 0) {
        return (where == MXML_WS_BEFORE_OPEN || where == MXML_WS_BEFORE_CLOSE) ? "\t\t" : "\n";
    }
    if (isOneOf(name, kNetworkLeaves, sizeof(kNetworkLeaves) / sizeof(kNetworkLeaves[0])) ||
        isOneOf(name, kSystemInfoLeaves, sizeof(kSystemInfoLeaves) / sizeof(kSystemInfoLeaves[0]))) {
        // Nothing is inserted after the opening or before the closing tag of a leaf: whitespace
        // there would lie next to the value, which the readers compare exactly.
        if (where == MXML_WS_BEFORE_OPEN) {
            return "\t\t\t";
        }
        return where == MXML_WS_AFTER_CLOSE ? "\n" : nullptr;
    }
    return nullptr;
}
