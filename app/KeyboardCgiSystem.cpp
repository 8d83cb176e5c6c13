// Web-request handlers of the unit itself: restart and factory restore, configuration export and
// import, uploads and package upgrades, network and keyboard settings, versions, MAC and serial number,
// the disable and invert switches, the joystick calibration values and the web users. All run on
// CGI_SERVER, one request at a time; each answers exactly once, before any restart it triggers.
#include "app/Keyboard.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <openssl/crypto.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/CgiServer.h"
#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/ShellCommand.h"
#include "common/Utils.h"
#include "input/InputSystem.h"
#include "status/CgiPayloads.h"
#include "status/StatusCodes.h"
#include "status/SysStatus.h"
#include "store/AtomicFile.h"
#include "store/ConfigXml.h"
#include "store/MacXml.h"
#include "store/NetworkXml.h"
#include "store/PackageUpgrade.h"
#include "store/SettingsLock.h"
#include "store/VersionXml.h"
#include "store/WebUserXml.h"
#include "store/XmlFile.h"

namespace {

// Counted in characters without the terminator, so a buffer for such a name needs UPGRADE_NAME_MAX
// + 1 bytes, as in doUpgradeThreadBody.
#define UPGRADE_NAME_MAX 255
// The settings files are a few kilobytes; a larger one is not ours and is not backed up.
#define SETTINGS_FILE_MAX (256 * 1024)
// Milliseconds onCgiGetCalibration sleeps before it falls back to config.xml. The request thread
// is blocked meanwhile, so a larger value delays the requests behind it too.
#define CALIBRATION_WAIT_MS 300

const unsigned char *payloadOf(const void *message)
{
    // Header and payload lie in one block, so the result points into the message itself and is
    // valid only as long as the message is.
    return static_cast<const unsigned char *>(message) + CGI_MSG_HEADER_LEN;
}

// The payload's text, at most max characters of the len payload bytes, terminated.
std::string payloadText(const void *message, int totalLen, int max)
{
    // A message shorter than its header makes len negative; the size passed on below then becomes
    // 0 and the result is an empty string.
    int len = totalLen - CGI_MSG_HEADER_LEN;
    if (len > max) {
        len = max;
    }
    const char *text = reinterpret_cast<const char *>(payloadOf(message));
    // The payload need not be terminated: strnlen stops at the first zero byte or after len bytes,
    // whichever comes first. With max 255, a 300-byte payload without a zero byte yields its first
    // 255 characters.
    return std::string(text, strnlen(text, len > 0 ? static_cast<size_t>(len) : 0));
}

// ok with the record, or fail errorCode without it.
int replyRecord(int clientFd, const void *message, bool ok, int errorCode, const void *record, int len)
{
    // On failure the record is left out, so a caller may hand over one that a failed read has
    // filled only in part.
    return ok ? replyCgiMessage(clientFd, message, true, 0, record, len)
              : replyCgiMessage(clientFd, message, false, errorCode);
}

// The same for a conversion's result: ok when rc is 0, else fail rc.
int replyRecord(int clientFd, const void *message, int rc, const void *record, int len)
{
    // rc serves both as the verdict and as the error code the client sees, so a getter's specific
    // code, such as CGI_ERR_GET_SYS_VERSION, reaches the web page unchanged.
    return replyRecord(clientFd, message, rc == 0, rc, record, len);
}

// The answer goes out first; the unit reboots a second later, so that the answer and the last writes
// reach their ends. Raised at the process: the signal thread is the one that waits for it.
void restartUnit()
{
    // Blocks the calling thread for the whole second. The handlers that take a lock leave its
    // scope before they call this, so no other thread waits for the lock during the pause.
    msleep(1000);
    // The call returns to the handler, which still has to end normally with its own result.
    kill(getpid(), SIGUSR1);
}

// Conversions between the settings records and the web records; 0 or a CgiErrorCode.

int getNetwork(const char *path, CgiNetworkInfo *out)
{
    if (path == nullptr || out == nullptr) {
        return CGI_ERR_GENERAL;
    }
    NetworkInfo info;
    // Zeroed first, so that a field the reader leaves alone reaches the web record as an empty
    // text and not as stack contents.
    memset(&info, 0, sizeof(info));
    if (xmlGetSysNetwork(path, PATH_MAC_XML, &info) != 0) {
        LOG_ERR("xmlGetSysNetwork fail");
        return CGI_ERR_GET_SYS_NETWORK;
    }
    // Any non-zero type counts as static: a stored 5 is reported as NETWORK_TYPE_STATIC.
    // setNetwork applies the same rule in the other direction.
    out->networkType = info.type != 0 ? NETWORK_TYPE_STATIC : NETWORK_TYPE_DHCP;
    copyString(out->ip, info.ip, sizeof(out->ip));
    copyString(out->mask, info.mask, sizeof(out->mask));
    copyString(out->gateway, info.gateway, sizeof(out->gateway));
    copyString(out->dns1, info.dns1, sizeof(out->dns1));
    copyString(out->dns2, info.dns2, sizeof(out->dns2));
    copyString(out->mac, info.mac, sizeof(out->mac));
    return 0;
}

// Builds the stored record from the web record alone, without reading the present one first. Every
// address, the DNS servers included, must therefore be filled in by the caller;
// onCgiSetSystemSettings puts the stored DNS servers into its request for this reason.
int setNetwork(const char *path, const CgiNetworkInfo *in)
{
    if (path == nullptr || in == nullptr) {
        return CGI_ERR_GENERAL;
    }
    NetworkInfo info;
    memset(&info, 0, sizeof(info));
    info.type = in->networkType != 0 ? NETWORK_TYPE_STATIC : NETWORK_TYPE_DHCP;
    copyString(info.ip, in->ip, sizeof(info.ip));
    copyString(info.mask, in->mask, sizeof(info.mask));
    copyString(info.gateway, in->gateway, sizeof(info.gateway));
    copyString(info.dns1, in->dns1, sizeof(info.dns1));
    copyString(info.dns2, in->dns2, sizeof(info.dns2));
    copyString(info.mac, in->mac, sizeof(info.mac));
    // Takes two files: the settings at path and the unit's mac.xml. A call for the factory
    // config.xml passes the same PATH_MAC_XML as a call for the one in use.
    if (xmlModifySysNetwork(path, PATH_MAC_XML, &info) != 0) {
        LOG_ERR("xmlModifySysNetwork fail");
        return CGI_ERR_MODIFY_SYS_NETWORK;
    }
    return 0;
}

// The web record has its own field sizes, so each text is bounded by the destination, not by the
// source.
int getVersion(const char *path, CgiVersionInfo *out)
{
    if (path == nullptr || out == nullptr) {
        return CGI_ERR_GENERAL;
    }
    SysVersion version;
    memset(&version, 0, sizeof(version));
    if (xmlGetSysVersion(path, &version) != 0) {
        LOG_ERR("xmlGetSysVersion fail");
        return CGI_ERR_GET_SYS_VERSION;
    }
    copyString(out->hardware, version.hardwareVersion, sizeof(out->hardware));
    copyString(out->software, version.version, sizeof(out->software));
    copyString(out->web, version.webVersion, sizeof(out->web));
    copyString(out->serialnumber, version.serialnumber, sizeof(out->serialnumber));
    return 0;
}

// The speed grades pass through as stored, while sound and language are reduced to 0 or 1, so a
// stored 7 is shown as 1.
int getSetting(const char *path, CgiSettingInfo *out)
{
    if (path == nullptr || out == nullptr) {
        return CGI_ERR_GENERAL;
    }
    SysSetting setting;
    memset(&setting, 0, sizeof(setting));
    if (xmlGetSysSetting(path, &setting) != 0) {
        LOG_ERR("xmlGetSysSetting fail");
        return CGI_ERR_GET_SYS_SETTING;
    }
    out->panSpeedGrade = setting.panSpeedGrade;
    out->tiltSpeedGrade = setting.tiltSpeedGrade;
    out->zoomSpeedGrade = setting.zoomSpeedGrade;
    out->focusSpeedGrade = setting.focusSpeedGrade;
    out->presetSpeedGrade = setting.presetSpeedGrade;
    out->sound = setting.sound != 0 ? 1 : 0;
    out->language = setting.language != 0 ? 1 : 0;
    return 0;
}

// A read, change and write of the whole record: whatever SysSetting holds beyond the seven web
// values keeps its stored content. Without the read those parts would be written back as zero.
int setSetting(const char *path, const CgiSettingInfo *in)
{
    if (path == nullptr || in == nullptr) {
        return CGI_ERR_GENERAL;
    }
    SysSetting setting;
    memset(&setting, 0, sizeof(setting));
    // A file that cannot be read ends the save here, before anything is written.
    if (xmlGetSysSetting(path, &setting) != 0) {
        LOG_ERR("xmlGetSysSetting fail");
        return CGI_ERR_GET_SYS_SETTING;
    }
    setting.panSpeedGrade = in->panSpeedGrade;
    setting.tiltSpeedGrade = in->tiltSpeedGrade;
    setting.zoomSpeedGrade = in->zoomSpeedGrade;
    setting.focusSpeedGrade = in->focusSpeedGrade;
    setting.presetSpeedGrade = in->presetSpeedGrade;
    setting.sound = in->sound != 0 ? 1 : 0;
    setting.language = in->language != 0 ? 1 : 0;
    if (xmlModifySysSetting(path, &setting) != 0) {
        LOG_ERR("xmlModifySysSetting fail");
        return CGI_ERR_MODIFY_SYS_SETTING;
    }
    return 0;
}

// The web values are the opposite of the stored switches: a stored true is answered as 0 and a
// stored false as 1. onCgiSetInvertTiltPan turns them round again, so both must change together.
int cgiGetInvertTiltPan(const char *path, CgiInvertInfo *out)
{
    if (path == nullptr || out == nullptr) {
        return CGI_ERR_GENERAL;
    }
    bool tilt = false;
    bool pan = false;
    // Both switches are read into locals before out is touched, so a failure of the second read
    // leaves the caller's record as it was.
    if (xmlGetInvertTilt(path, &tilt) != 0) {
        LOG_ERR("getInvertTilt fail");
        return CGI_ERR_GENERAL;
    }
    if (xmlGetInvertPan(path, &pan) != 0) {
        LOG_ERR("getInvertPan fail");
        return CGI_ERR_GENERAL;
    }
    out->invertTilt = tilt ? 0 : 1;
    out->invertPan = pan ? 0 : 1;
    return 0;
}

// A settings file held in memory while a save may change it, so that a failed save puts back exactly
// what was there.
struct FileBackup {
    // Borrowed, not copied: the text must outlive the backup. The backups in
    // onCgiSetSystemSettings use the path constants.
    const char *path;
    // The raw bytes with their length, so the content is put back byte for byte, zero bytes
    // included. Empty until backUp has filled it.
    std::string data;
};

// Reads the whole file into backup->data. After false the data may be missing or cut short and
// must not be restored; the caller gives up before it has written anything.
bool backUp(FileBackup *backup)
{
    FILE *fp = fopen(backup->path, "rb");
    if (fp == nullptr) {
        LOG_ERR("backup of %s fail: %s", backup->path, strerror(errno));
        return false;
    }
    backup->data.clear();
    char chunk[4096];
    size_t n;
    // The size is tested after each read, so an oversized file is not loaded whole. The limit is
    // 262144 bytes, or 64 chunks of 4096: a file of exactly that size passes, while a larger one
    // is read until the data exceeds the limit by at most one chunk and is then refused below.
    while ((n = fread(chunk, 1, sizeof(chunk), fp)) > 0 && backup->data.size() <= SETTINGS_FILE_MAX) {
        backup->data.append(chunk, n);
    }
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart, so a
    // half-read file is not taken for a complete backup.
    bool ok = ferror(fp) == 0 && backup->data.size() <= SETTINGS_FILE_MAX;
    fclose(fp);
    if (!ok) {
        LOG_ERR("backup of %s fail", backup->path);
    }
    return ok;
}

// The callback through which replaceFileAtomically gets the new content; arg is the backup's data
// string. A short write returns -1, and an empty backup counts as written, since 0 bytes were
// asked for and 0 went out.
int writeBackup(FILE *fp, void *arg)
{
    const std::string *data = static_cast<const std::string *>(arg);
    return fwrite(data->data(), 1, data->size(), fp) == data->size() ? 0 : -1;
}

// Has no result, because its callers have already sent their failure answer; a restore that fails
// shows up only in the log.
void restore(FileBackup *backup)
{
    if (replaceFileAtomically(backup->path, writeBackup, &backup->data) != 0) {
        LOG_ERR("restore of %s fail", backup->path);
    }
}

// A config.xml in use that does not even load fails every save, and a byte-for-byte restore would keep
// it so for good: the factory copy takes its place, so that the next save succeeds. A file that loads
// stays, whatever it lacks.
void recoverUnloadableConfig()
{
    if (xmlLoadTree(PATH_CONFIG_XML)) {
        return;
    }
    FileBackup factory = {PATH_DEFAULT_CONFIG_XML, ""};
    if (!backUp(&factory) || factory.data.find('\0') != std::string::npos || !xmlParseText(factory.data.c_str())) {
        LOG_ERR("config.xml cannot be loaded, nor its factory copy");
        return;
    }
    LOG_ERR("config.xml cannot be loaded: the factory copy replaces it");
    FileBackup inUse = {PATH_CONFIG_XML, factory.data};
    restore(&inUse);
}

// The calibration readers of the input system and of config.xml, by request type.
struct CalibrationSource {
    // The request type that selects this row; it is compared with the type at the start of the
    // message.
    int32_t type;
    // Called on mInput under the component read lock. A result of 0 or less means that there is no
    // value at hand yet.
    int (InputSystem::*ask)();
    // A negative result means unreadable, while 0 is a valid stored value; this differs from ask,
    // where 0 counts as no value.
    int (*readFile)(const char *path);
    // Puts a value the input system delivered into config.xml, where readFile finds it for later
    // requests.
    int (*storeFile)(const char *path, int value);
};

// One row for each request type that onCgiGetCalibration serves. A new calibration value needs its
// row here as well as a handler, or the request is answered with CGI_ERR_GENERAL.
const CalibrationSource kCalibration[] = {
    {CGI_MSG_GET_JOYSTICK_X, &InputSystem::getJoystickX, xmlGetJoystickX, xmlModifyJoystickX},
    {CGI_MSG_GET_JOYSTICK_Y, &InputSystem::getJoystickY, xmlGetJoystickY, xmlModifyJoystickY},
    {CGI_MSG_GET_JOYSTICK_Z, &InputSystem::getJoystickZ, xmlGetJoystickZ, xmlModifyJoystickZ},
    {CGI_MSG_GET_ROCKER_SWITCH, &InputSystem::getRockerSwitch, xmlGetRockerSwitch, xmlModifyRockerSwitch},
};

} // namespace

// Entry point of the detached export job. Nobody joins it, so its outcome travels through mStatus,
// and the Keyboard passed as arg must outlive the thread.
void *exportThread(void *arg)
{
    static_cast<Keyboard *>(arg)->doExportThreadBody();
    return nullptr;
}

// Entry point of the detached upgrade job, under the same conditions as exportThread.
void *upgradeThread(void *arg)
{
    static_cast<Keyboard *>(arg)->doUpgradeThreadBody();
    return nullptr;
}

// Takes no mutex: while the status is RUNNING, onCgiGetExportStatus neither changes it nor starts
// another job. The final status must come last, because from then on a poll may collect the result
// and the next one may start a new export.
void Keyboard::doExportThreadBody()
{
    // Set again for the record; the request that started the job set it already.
    mStatus->setExportStatus(JOB_STATUS_RUNNING);
    int code = runShellCommandExitCode(PATH_EXPORT_SH);
    if (code != 0) {
        LOG_ERR("export.sh fail: %d", code);
    }
    mStatus->setExportStatus(code == 0 ? JOB_STATUS_SUCC : JOB_STATUS_FAIL);
}

// Installs the package named in mStatus. The name stays put for the whole run, because
// onCgiUpgrade turns requests away while the status is RUNNING. A success only sets the status;
// the restart follows when a poll of onCgiGetUpgradeStatus collects it.
void Keyboard::doUpgradeThreadBody()
{
    char name[UPGRADE_NAME_MAX + 1];
    mStatus->getUpgradeFile(name, sizeof(name));
    // The stored name has passed isUpgradeNameValid and has no slash, so a name such as pack.bin
    // gives a path directly below the upload folder.
    std::string path = std::string(PATH_UPLOAD_DIR "/") + name;
    int rc = packageUpgrade(path.c_str(), APP_PRODUCT_MODEL);
    if (rc != 0) {
        LOG_ERR("packageUpgrade %s fail", path.c_str());
    }
    mStatus->setUpgradeStatus(rc == 0 ? JOB_STATUS_SUCC : JOB_STATUS_FAIL);
}

// Restart, restore, uploads ---------------------------------------------------------------------------

int Keyboard::onCgiPrepareUpload(int clientFd, void *message, int len)
{
    (void)len;
    runShellCommand("rm /tmp/cgi* -rf");
    // mkdir removes the bits set in the process's file mask: with a mask of 022, 0777 would become
    // 0755. The mask belongs to the whole process, so it is put back right after the call.
    mode_t old = umask(0);
    mkdir(PATH_UPLOAD_DIR, 0777);
    umask(old);
    return replyCgiMessage(clientFd, message, true, 0);
}

int Keyboard::onCgiClearUpload(int clientFd, void *message, int len)
{
    (void)len;
    clearUploadDir();
    return replyCgiMessage(clientFd, message, true, 0);
}

// The success answer means that the import was accepted, not that it worked: it is sent before the
// script runs. A failing script is only logged, and the unit restarts in either case.
int Keyboard::onCgiImportConfig(int clientFd, void *message, int len)
{
    (void)len;
    CgiMsgHeader header;
    memcpy(&header, message, sizeof(header));
    // The answer reuses the request's header, whose length may still count a payload; it is set to
    // the bare header because none follows.
    header.msgLen = CGI_MSG_HEADER_LEN;
    header.success = 1;
    header.errorCode = 0;
    sendMessage(clientFd, &header, nullptr, 0);
    {
        // No settings writer of ours may interleave with the files the script puts in place.
        MutexLockGuard guard(getSettingsLock());
        int code = runShellCommandExitCode(PATH_IMPORT_SH);
        if (code != 0) {
            LOG_ERR("import.sh fail: %d", code);
        }
    }
    restartUnit();
    return 0;
}

// Answers first, then copies the factory files over the settings in use and restarts.
int Keyboard::onCgiFactoryReset(int clientFd, void *message, int len)
{
    (void)len;
    int rc = replyCgiMessage(clientFd, message, true, 0);
    {
        MutexLockGuard guard(getSettingsLock());
        // Files with a factory counterpart are overwritten; others in the configuration folder
        // stay. The settings lock keeps writers that take it from changing a file during the copy.
        runShellCommand("cp " PATH_DEFAULT_DIR "/* " PATH_CONFIG_DIR "/ -rf");
    }
    restartUnit();
    return rc;
}

int Keyboard::onCgiReboot(int clientFd, void *message, int len)
{
    (void)len;
    int rc = replyCgiMessage(clientFd, message, true, 0);
    restartUnit();
    return rc;
}

// Export and upgrade jobs ------------------------------------------------------------------------------

int Keyboard::onCgiGetExportStatus(int clientFd, void *message, int len)
{
    (void)len;
    // Held from reading the status to changing it, so that two polls cannot both find the job idle
    // and start it twice.
    MutexLockGuard guard(&mExportMutex);
    // One request type both starts the export and reports on it. The first poll finds IDLE, starts
    // the script and is told CGI_ERR_EXPORT_IN_PROGRESS; later polls get the same until the thread
    // stores its result. The poll that collects the result sets IDLE again, so the one after it
    // starts a new export.
    int status = mStatus->getExportStatus();
    if (status == JOB_STATUS_SUCC) {
        mStatus->setExportStatus(JOB_STATUS_IDLE);
        return replyCgiMessage(clientFd, message, true, 0);
    }
    if (status == JOB_STATUS_FAIL) {
        mStatus->setExportStatus(JOB_STATUS_IDLE);
        return replyCgiMessage(clientFd, message, false, CGI_ERR_EXPORT_FAILED);
    }
    if (status == JOB_STATUS_RUNNING) {
        return replyCgiMessage(clientFd, message, false, CGI_ERR_EXPORT_IN_PROGRESS);
    }
    // Running from here on: a poll that comes before the thread has run must not start a second one.
    mStatus->setExportStatus(JOB_STATUS_RUNNING);
    pthread_t thread;
    if (createDetachedThread(&thread, this, exportThread) != 0) {
        LOG_ERR("createDetachedThread fail");
        // Back to IDLE, or every later poll would report a job that does not exist.
        mStatus->setExportStatus(JOB_STATUS_IDLE);
        return replyCgiMessage(clientFd, message, false, CGI_ERR_GENERAL);
    }
    return replyCgiMessage(clientFd, message, false, CGI_ERR_EXPORT_IN_PROGRESS);
}

// The package must lie directly in the upload folder: no path, no "." or "..", not empty.
static bool isUpgradeNameValid(const char *name)
{
    // Refuses an empty name, "a/b", "." and ".."; a name like "..x" passes, as it is an ordinary
    // file name.
    return name != nullptr && name[0] != '\0' && strchr(name, '/') == nullptr && strcmp(name, ".") != 0 &&
           strcmp(name, "..") != 0;
}

// Starts the installer in its own thread and answers at once. Success here means started; the
// outcome is fetched with onCgiGetUpgradeStatus.
int Keyboard::onCgiUpgrade(int clientFd, void *message, int len)
{
    std::string name = payloadText(message, len, UPGRADE_NAME_MAX);
    // The same mutex as in onCgiGetUpgradeStatus, so the test for a running job and the switch to
    // RUNNING are one step for both handlers.
    MutexLockGuard guard(&mUpgradeMutex);
    // First: a running installer's name and staging tree are never touched by a second request.
    if (mStatus->getUpgradeStatus() == JOB_STATUS_RUNNING) {
        return replyCgiMessage(clientFd, message, false, 0);
    }
    if (!isUpgradeNameValid(name.c_str())) {
        LOG_ERR("upgrade file name refused");
        return replyCgiMessage(clientFd, message, false, CGI_ERR_UPGRADE_FAILED);
    }
    // Stored before the thread is created, since doUpgradeThreadBody takes the name from mStatus
    // and not from an argument.
    mStatus->setUpgradeFile(name.c_str());
    clearUpgradeFiles();
    // Running before the thread exists, so that a fast installer's end is never overwritten.
    mStatus->setUpgradeStatus(JOB_STATUS_RUNNING);
    pthread_t thread;
    if (createDetachedThread(&thread, this, upgradeThread) != 0) {
        LOG_ERR("createDetachedThread fail");
        // Without this the status would stay RUNNING with no thread to end it, and every later
        // upgrade would be turned away.
        mStatus->setUpgradeStatus(JOB_STATUS_IDLE);
        return replyCgiMessage(clientFd, message, false, CGI_ERR_UPGRADE_FAILED);
    }
    return replyCgiMessage(clientFd, message, true, 0);
}

// Hands out a finished result once: the status returns to IDLE before the answer. A poll with no
// job behind it finds IDLE and is answered with CGI_ERR_UPGRADE_FAILED, like a failed
// installation, so a client should ask only after a successful onCgiUpgrade.
int Keyboard::onCgiGetUpgradeStatus(int clientFd, void *message, int len)
{
    (void)len;
    int status;
    {
        // The scope ends before the answer and the restart, so the mutex is not held through the
        // one-second pause in restartUnit.
        MutexLockGuard guard(&mUpgradeMutex);
        status = mStatus->getUpgradeStatus();
        if (status == JOB_STATUS_RUNNING) {
            return replyCgiMessage(clientFd, message, false, CGI_ERR_UPGRADE_IN_PROGRESS);
        }
        mStatus->setUpgradeStatus(JOB_STATUS_IDLE);
    }
    if (status != JOB_STATUS_SUCC) {
        return replyCgiMessage(clientFd, message, false, CGI_ERR_UPGRADE_FAILED);
    }
    int rc = replyCgiMessage(clientFd, message, true, 0);
    restartUnit(); // the staged software is applied at the next start
    return rc;
}

// Network, versions and keyboard settings --------------------------------------------------------------

int Keyboard::onCgiGetNetwork(int clientFd, void *message, int len)
{
    (void)len;
    CgiNetworkInfo info;
    memset(&info, 0, sizeof(info));
    return replyRecord(clientFd, message, getNetwork(PATH_CONFIG_XML, &info), &info, sizeof(info));
}

// Restarts the unit only after a successful save; a failure is answered with the conversion's own
// code and the unit keeps running.
int Keyboard::onCgiSetNetwork(int clientFd, void *message, int len)
{
    (void)len;
    CgiNetworkInfo info;
    // Copied out because the payload is a plain byte sequence with no promised alignment for the
    // record. The payload must hold a complete CgiNetworkInfo, as len is not consulted here.
    memcpy(&info, payloadOf(message), sizeof(info));
    int rc = setNetwork(PATH_CONFIG_XML, &info);
    if (rc != 0) {
        return replyCgiMessage(clientFd, message, false, rc);
    }
    replyCgiMessage(clientFd, message, true, 0);
    restartUnit();
    return 0;
}

int Keyboard::onCgiGetVersion(int clientFd, void *message, int len)
{
    (void)len;
    CgiVersionInfo info;
    memset(&info, 0, sizeof(info));
    return replyRecord(clientFd, message, getVersion(PATH_VERSION_XML, &info), &info, sizeof(info));
}

int Keyboard::onCgiGetFixedValue(int clientFd, void *message, int len)
{
    (void)len;
    int32_t value = 3;
    return replyCgiMessage(clientFd, message, true, 0, &value, sizeof(value));
}

int Keyboard::onCgiGetSystemSettings(int clientFd, void *message, int len)
{
    (void)len;
    CgiSystemInfo info;
    memset(&info, 0, sizeof(info));
    // Reading stops at the first part that fails. The specific codes of the three getters are
    // dropped here, and the client sees CGI_ERR_GENERAL for any of them.
    bool ok = getNetwork(PATH_CONFIG_XML, &info.networkInfo) == 0 &&
              getVersion(PATH_VERSION_XML, &info.versionInfo) == 0 &&
              getSetting(PATH_CONFIG_XML, &info.settingInfo) == 0;
    info.oemMac = 0;
    return replyRecord(clientFd, message, ok, CGI_ERR_GENERAL, &info, sizeof(info));
}

int Keyboard::onCgiSetSystemSettings(int clientFd, void *message, int len)
{
    (void)len;
    CgiSystemInfo request;
    memcpy(&request, payloadOf(message), sizeof(request));

    // The whole save is one settings write: nobody else changes these files in between.
    MutexLockGuard guard(getSettingsLock());
    CgiNetworkInfo current;
    memset(&current, 0, sizeof(current));
    if (getNetwork(PATH_CONFIG_XML, &current) != 0) {
        int rc = replyCgiMessage(clientFd, message, false, CGI_ERR_GENERAL);
        recoverUnloadableConfig();
        return rc;
    }
    // The web pages never change the DNS servers.
    memcpy(request.networkInfo.dns1, current.dns1, sizeof(current.dns1));
    memcpy(request.networkInfo.dns2, current.dns2, sizeof(current.dns2));

    // The files in use and their factory copies as they are now; the network save writes both mac.xml.
    FileBackup inUse[] = {{PATH_CONFIG_XML, ""}, {PATH_MAC_XML, ""}, {PATH_DEFAULT_MAC_XML, ""}};
    FileBackup factory[] = {{PATH_DEFAULT_CONFIG_XML, ""}, {PATH_DEFAULT_MAC_XML, ""}};
    for (FileBackup &b : inUse) {
        if (!backUp(&b)) {
            return replyCgiMessage(clientFd, message, false, CGI_ERR_GENERAL);
        }
    }
    factory[1].data = inUse[2].data;
    if (!backUp(&factory[0])) {
        return replyCgiMessage(clientFd, message, false, CGI_ERR_GENERAL);
    }

    if (setNetwork(PATH_CONFIG_XML, &request.networkInfo) != 0 ||
        setSetting(PATH_CONFIG_XML, &request.settingInfo) != 0) {
        int rc = replyCgiMessage(clientFd, message, false, CGI_ERR_GENERAL);
        for (FileBackup &b : inUse) {
            restore(&b);
        }
        return rc;
    }
    // The factory copies follow, so that a factory restore keeps the unit's own settings; the network
    // save has just written the new MAC into the factory mac.xml.
    bool ok = setNetwork(PATH_DEFAULT_CONFIG_XML, &request.networkInfo) == 0 &&
              setSetting(PATH_DEFAULT_CONFIG_XML, &request.settingInfo) == 0;
    if (ok && request.oemMac != 0) {
        char mac[sizeof(request.networkInfo.mac)];
        copyString(mac, request.networkInfo.mac, sizeof(mac));
        ok = xmlModifyMac(PATH_DEFAULT_MAC_XML, mac) == 0;
    }
    if (!ok) {
        int rc = replyCgiMessage(clientFd, message, false, CGI_ERR_GENERAL);
        // The factory copies come back; the settings in use keep their new values.
        for (FileBackup &b : factory) {
            restore(&b);
        }
        return rc;
    }
    return replyCgiMessage(clientFd, message, true, 0);
}

// MAC, serial number, switches -------------------------------------------------------------------------

int Keyboard::onCgiSetMac(int clientFd, void *message, int len)
{
    (void)len;
    char mac[32];
    copyString(mac, reinterpret_cast<const char *>(payloadOf(message)), sizeof(mac));
    bool ok = xmlModifyMac(PATH_MAC_XML, mac) == 0;
    // The call stands before && ok, so the factory copy is written even when the first file
    // failed. With the operands exchanged, a failure of the first would skip the second.
    ok = xmlModifyMac(PATH_DEFAULT_MAC_XML, mac) == 0 && ok;
    if (!ok) {
        return replyCgiMessage(clientFd, message, false, 0);
    }
    int rc = replyCgiMessage(clientFd, message, true, 0);
    // Reached only when both files have been changed; a failed save returns before it.
    updateSysStatus();
    return rc;
}

// Writes to the same version.xml that getVersion reads, so the next version request reports the
// new number without a restart.
int Keyboard::onCgiSetSerialnumber(int clientFd, void *message, int len)
{
    (void)len;
    char serial[64];
    copyString(serial, reinterpret_cast<const char *>(payloadOf(message)), sizeof(serial));
    bool ok = modifySerialnumber(PATH_VERSION_XML, serial) == 0;
    return replyCgiMessage(clientFd, message, ok, 0);
}

int Keyboard::onCgiSetDisableFunc(int clientFd, void *message, int len)
{
    (void)len;
    DisableFunc value;
    memcpy(&value, payloadOf(message), sizeof(value));
    bool ok = modifyDisableFunc(PATH_CONFIG_XML, &value) == 0;
    // The switches act at once, also when they could not be stored.
    mStatus->setDisableFunc(value);
    return replyCgiMessage(clientFd, message, ok, 0);
}

// Reads config.xml and not the switches at work in mStatus; the two can differ after a save that
// could not be stored.
int Keyboard::onCgiGetDisableFunc(int clientFd, void *message, int len)
{
    (void)len;
    DisableFunc value;
    memset(&value, 0, sizeof(value));
    // A failure is answered with errorCode 0.
    bool ok = getDisableFunc(PATH_CONFIG_XML, &value) == 0;
    return replyRecord(clientFd, message, ok, 0, &value, sizeof(value));
}

int Keyboard::onCgiGetInvertTiltPan(int clientFd, void *message, int len)
{
    (void)len;
    CgiInvertInfo info;
    memset(&info, 0, sizeof(info));
    bool ok = cgiGetInvertTiltPan(PATH_CONFIG_XML, &info) == 0;
    return replyRecord(clientFd, message, ok, 0, &info, sizeof(info));
}

// Takes the web values in their reversed sense: 0 switches the inversion on, and anything else
// switches it off.
int Keyboard::onCgiSetInvertTiltPan(int clientFd, void *message, int len)
{
    (void)len;
    CgiInvertInfo info;
    memcpy(&info, payloadOf(message), sizeof(info));
    bool tilt = info.invertTilt == 0;
    bool pan = info.invertPan == 0;
    bool ok = xmlModifyInvertTilt(PATH_CONFIG_XML, tilt) == 0 && xmlModifyInvertPan(PATH_CONFIG_XML, pan) == 0;
    // The running state follows only when both switches are stored, unlike onCgiSetDisableFunc,
    // which applies its values in any case.
    if (ok) {
        mStatus->setInvertTilt(tilt);
        mStatus->setInvertPan(pan);
    }
    return replyCgiMessage(clientFd, message, ok, 0);
}

// Joystick calibration values ---------------------------------------------------------------------------

int Keyboard::onCgiGetCalibration(int clientFd, void *message, int len)
{
    (void)len;
    int32_t type;
    // The type is the first field of the message, so the row is chosen by the request itself and
    // the four handlers below need no argument of their own.
    memcpy(&type, message, sizeof(type));
    const CalibrationSource *source = nullptr;
    for (const CalibrationSource &s : kCalibration) {
        if (s.type == type) {
            source = &s;
        }
    }
    if (source == nullptr) {
        return replyCgiMessage(clientFd, message, false, CGI_ERR_GENERAL);
    }
    int value = 0;
    bool haveInput = false;
    {
        // The read lock keeps mInput from being replaced during the call. It is released before
        // the wait below, so a writer is not held up for 300 ms.
        ReadLockGuard guard(&mRwLock);
        if (mInput != nullptr) {
            haveInput = true;
            value = (mInput->*(source->ask))();
        }
    }
    // Remembers where the value came from, because value is overwritten by the file's content
    // below. If ask gives 0 and the file holds 512, the answer is "512" and nothing is stored
    // again.
    bool fresh = value > 0;
    if (value <= 0) {
        if (haveInput) {
            // The keypad microcontroller answers later; the input thread stores its answer meanwhile.
            msleep(CALIBRATION_WAIT_MS);
        }
        // Without an input system the file is read at once; there is no answer to wait for.
        value = source->readFile(PATH_CONFIG_XML);
        if (value < 0) {
            LOG_ERR("calibration value %d unreadable: %d", type, value);
            return replyCgiMessage(clientFd, message, false, CGI_ERR_GENERAL);
        }
    }
    CgiJoystickValue answer;
    memset(&answer, 0, sizeof(answer));
    char text[16];
    snprintf(text, sizeof(text), "%d", value); // five digits at most from the microcontroller
    copyString(answer.value, text, sizeof(answer.value));
    int rc = replyCgiMessage(clientFd, message, true, 0, &answer, sizeof(answer));
    // Stored after the answer, so the client does not wait for the file. A failed store does not
    // change the result, as the value has already been delivered.
    if (haveInput && fresh) {
        source->storeFile(PATH_CONFIG_XML, value);
    }
    return rc;
}

// This handler and the three after it share one body; the type in the message tells them apart.
int Keyboard::onCgiGetJoystickX(int clientFd, void *message, int len)
{
    return onCgiGetCalibration(clientFd, message, len);
}

int Keyboard::onCgiGetJoystickY(int clientFd, void *message, int len)
{
    return onCgiGetCalibration(clientFd, message, len);
}

int Keyboard::onCgiGetJoystickZ(int clientFd, void *message, int len)
{
    return onCgiGetCalibration(clientFd, message, len);
}

int Keyboard::onCgiGetRockerSwitch(int clientFd, void *message, int len)
{
    return onCgiGetCalibration(clientFd, message, len);
}

// Web users ---------------------------------------------------------------------------------------------

int Keyboard::onCgiGetUser(int clientFd, void *message, int len)
{
    (void)len;
    int count = 0;
    // An empty user list is treated as a failure, which also keeps the vector below from having no
    // elements.
    if (xmlGetTotalUser(PATH_WEB_XML, &count) != 0 || count <= 0) {
        return replyCgiMessage(clientFd, message, false, CGI_ERR_GET_USER);
    }
    std::vector<UserRecord> users(static_cast<size_t>(count));
    memset(users.data(), 0, users.size() * sizeof(UserRecord));
    if (xmlGetUser(PATH_WEB_XML, count, users.data()) != 0) {
        return replyCgiMessage(clientFd, message, false, CGI_ERR_GET_USER);
    }
    // The store never hands a password back; the list is cleared here all the same.
    for (UserRecord &u : users) {
        memset(u.password, 0, sizeof(u.password));
    }
    // The payload is the bare array without a count; the client gets the number of users from the
    // length, two records being twice sizeof(UserRecord).
    return replyCgiMessage(clientFd, message, true, 0, users.data(), static_cast<int>(users.size() * sizeof(UserRecord)));
}

// A record of the request's list with every text field bounded and terminated.
static UserRecord userFrom(const unsigned char *bytes)
{
    UserRecord in;
    memcpy(&in, bytes, sizeof(in));
    UserRecord out;
    // Starting from zero keeps request bytes behind a text's end out of the record that goes to
    // the store.
    memset(&out, 0, sizeof(out));
    out.id = in.id;
    copyString(out.username, in.username, sizeof(out.username));
    copyString(out.password, in.password, sizeof(out.password));
    copyString(out.permission, in.permission, sizeof(out.permission));
    // The copy holds a password in plain text. A memset on an object about to go out of scope may
    // be optimised away; OPENSSL_cleanse is not.
    OPENSSL_cleanse(&in, sizeof(in));
    return out;
}

int Keyboard::onCgiAddUser(int clientFd, void *message, int len)
{
    (void)len;
    UserRecord user = userFrom(payloadOf(message));
    user.id = 0; // the file assigns it
    int rc = xmlAddUser(PATH_WEB_XML, 1, &user);
    OPENSSL_cleanse(&user, sizeof(user));
    if (rc == 0) {
        // Emptied after a change to the user file, so that later logins are not judged by entries
        // made before it.
        mLoginCache.clear();
        return replyCgiMessage(clientFd, message, true, 0);
    }
    // A name already taken gets its own code, so the web page can tell it from a failed write.
    return replyCgiMessage(clientFd, message, false, rc == XML_ERR_USER_EXISTS ? CGI_ERR_USER_EXISTS : CGI_ERR_ADD_USER);
}

// Changes one or more users in a single request; their number follows from the payload length.
int Keyboard::onCgiModifyUser(int clientFd, void *message, int len)
{
    // Integer division: trailing bytes that do not fill a record are ignored, and a payload
    // shorter than one record gives 0 and is refused.
    int n = (len - CGI_MSG_HEADER_LEN) / static_cast<int>(sizeof(UserRecord));
    if (n <= 0) {
        return replyCgiMessage(clientFd, message, false, CGI_ERR_MODIFY_USER);
    }
    std::vector<UserRecord> users(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        users[i] = userFrom(payloadOf(message) + static_cast<size_t>(i) * sizeof(UserRecord));
    }
    int rc = xmlModifyUser(PATH_WEB_XML, n, users.data());
    OPENSSL_cleanse(users.data(), users.size() * sizeof(UserRecord));
    // Done whatever rc says, since a failed call does not show here whether a record was changed
    // before the error.
    mLoginCache.clear();
    return replyCgiMessage(clientFd, message, rc == 0, CGI_ERR_MODIFY_USER);
}

// Deletes the users whose ids the payload lists as 32-bit numbers. Before the store is called, the
// handler works out who would remain and refuses a request that would leave nobody.
int Keyboard::onCgiDelUser(int clientFd, void *message, int len)
{
    int total = 0;
    // With one user or none there is nothing that may be deleted, so the ids are not even looked
    // at.
    if (xmlGetTotalUser(PATH_WEB_XML, &total) != 0 || total <= 1) {
        LOG_ERR("total user <= 1");
        return replyCgiMessage(clientFd, message, false, CGI_ERR_DEL_USER);
    }
    int n = (len - CGI_MSG_HEADER_LEN) / static_cast<int>(sizeof(int32_t));
    if (n <= 0) {
        return replyCgiMessage(clientFd, message, false, CGI_ERR_DEL_USER);
    }
    std::vector<int> ids(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        int32_t id;
        memcpy(&id, payloadOf(message) + static_cast<size_t>(i) * sizeof(id), sizeof(id));
        ids[i] = id;
    }
    // Never the last account: id 1 is kept by the store, but a file may lack it.
    std::vector<UserRecord> users(static_cast<size_t>(total));
    memset(users.data(), 0, users.size() * sizeof(UserRecord));
    if (xmlGetUser(PATH_WEB_XML, total, users.data()) != 0) {
        return replyCgiMessage(clientFd, message, false, CGI_ERR_DEL_USER);
    }
    // Counts the accounts that survive: those with an id of 1 or less, whatever the request says,
    // and those it does not name. With ids 1, 2, 3 and a request for 2 and 3, one is kept and the
    // deletion goes ahead; with only 2 and 3 in the file, the same request keeps none and is
    // refused.
    int kept = 0;
    for (const UserRecord &u : users) {
        bool named = u.id <= 1;
        for (int id : ids) {
            named = named || id == u.id;
        }
        kept += (u.id <= 1 || !named) ? 1 : 0;
    }
    if (kept == 0) {
        LOG_ERR("the last user is not deleted");
        return replyCgiMessage(clientFd, message, false, CGI_ERR_DEL_USER);
    }
    int rc = xmlDelUser(PATH_WEB_XML, n, ids.data());
    mLoginCache.clear();
    return replyCgiMessage(clientFd, message, rc == 0, CGI_ERR_DEL_USER);
}
