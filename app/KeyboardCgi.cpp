// Web-request dispatch of CGI_SERVER and the handlers of the login and the no-op request. Every
// request's length is checked against its type before its handler runs: a fixed payload must be
// whole, a list must hold a whole, non-zero number of records; otherwise the answer is a general
// failure and nothing is done. A type without a handler gets no answer.
#include "app/Keyboard.h"

#include <cstring>
#include <openssl/crypto.h>

#include "app/CgiServer.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Utils.h"
#include "status/CgiPayloads.h"
#include "store/WebUserXml.h"

namespace {

// The kind decides how cgiRequestFits applies a rule's size: as a minimum for FIXED and TEXT, as a
// divisor for LIST. A kind its switch does not name, NONE included, passes with any payload.
enum CgiPayloadKind {
    CGI_PAYLOAD_NONE,  // nothing needed; bytes after the header are not read
    CGI_PAYLOAD_FIXED, // at least size bytes
    CGI_PAYLOAD_LIST,  // a whole, non-zero number of size-byte records
    CGI_PAYLOAD_TEXT,  // at least one byte
};

// Ties a request type to the payload it needs. A handler that copies a whole record out of the
// message relies on its row here, so a new request with a payload needs a rule as well as a route.
struct CgiPayloadRule {
    int32_t type;
    int kind;
    // In bytes, header not counted. It must not be 0 for a list, because the payload length is
    // divided by it.
    int size;
};

// The size comes from the record type itself, so the rule follows when a field is added to the
// record that the handler copies.
#define FIXED(type, record) {type, CGI_PAYLOAD_FIXED, static_cast<int>(sizeof(record))}
// Here the size is that of one record; the number of records is left to the handler, which derives
// it from the message length.
#define LIST(type, record) {type, CGI_PAYLOAD_LIST, static_cast<int>(sizeof(record))}

// The request payload of every type that carries one; the others need none.
const CgiPayloadRule kPayloadRules[] = {
    FIXED(CGI_MSG_LOGIN, CgiLoginInfo),
    FIXED(CGI_MSG_SET_NETWORK, CgiNetworkInfo),
    {CGI_MSG_UPGRADE, CGI_PAYLOAD_TEXT, 1},
    LIST(CGI_MSG_ADD_ONVIF_DEVICES, DeviceInfo),
    LIST(CGI_MSG_SET_DEVICES, DeviceInfo),
    LIST(CGI_MSG_DEL_DEVICES, int32_t),
    FIXED(CGI_MSG_SET_SYSTEM_SETTINGS, CgiSystemInfo),
    FIXED(CGI_MSG_SELECT_CAMERA, int32_t),
    FIXED(CGI_MSG_SET_WEB_PAGE, int32_t),
    FIXED(CGI_MSG_CALL_PRESET, int32_t),
    FIXED(CGI_MSG_PRESS_MATRIX_KEY, int32_t),
    FIXED(CGI_MSG_ADD_USER, UserRecord),
    LIST(CGI_MSG_MODIFY_USERS, UserRecord),
    LIST(CGI_MSG_DEL_USERS, int32_t),
    FIXED(CGI_MSG_SET_INVERT_TILT_PAN, CgiInvertInfo),
    {CGI_MSG_SET_MAC, CGI_PAYLOAD_FIXED, 32},
    {CGI_MSG_SET_SERIALNUMBER, CGI_PAYLOAD_FIXED, 64},
    FIXED(CGI_MSG_SET_DISABLE_FUNC, DisableFunc),
    FIXED(CGI_MSG_JOY_CTRL_DIRECT_PRESETS, CgiPresetInfo),
    FIXED(CGI_MSG_JOY_CTRL_PRESETS, CgiPresetInfo),
    FIXED(CGI_MSG_SET_CUSTOM_1, CgiCustomButtonInfo),
    FIXED(CGI_MSG_SET_CUSTOM_2, CgiCustomButtonInfo),
    FIXED(CGI_MSG_SET_CUSTOM_3, CgiCustomButtonInfo),
    FIXED(CGI_MSG_SET_CUSTOM_4, CgiCustomButtonInfo),
    FIXED(CGI_MSG_SET_CUSTOM_5, CgiCustomButtonInfo),
    FIXED(CGI_MSG_SET_TOTAL_BUTTON, int32_t),
    FIXED(CGI_MSG_GET_CUSTOM, int32_t),
    FIXED(CGI_MSG_SET_CUSTOM, CgiCustomButtonInfo),
};

#undef FIXED
#undef LIST

// A member function has to be called on an object, which onCgiRequest supplies. For a virtual
// member, such a call picks the override of the object's own class, so one table can serve derived
// keyboards too.
typedef int (Keyboard::*CgiHandler)(int, void *, int);

// The lookup stops at the first row with the type, so a second row for the same type would never
// be reached. Several types may share a handler, which then has to read the type from the message
// again if it must tell them apart.
struct CgiRoute {
    int32_t type;
    CgiHandler handler;
};

// One row per handled type; every type not listed gets no answer.
const CgiRoute kRoutes[] = {
    {CGI_MSG_LOGIN, &Keyboard::onCgiLogin},
    {CGI_MSG_NOOP, &Keyboard::onCgiNoop},
    {CGI_MSG_GET_DEVICES, &Keyboard::onCgiGetDevices},
    {CGI_MSG_GET_DEVICES_BY_IP, &Keyboard::onCgiGetDevicesByIP},
    {CGI_MSG_GET_DEVICES_BY_CHANNEL, &Keyboard::onCgiGetDevicesByChannel},
    {CGI_MSG_RESERVED_17, &Keyboard::onCgiReserved17},
    {CGI_MSG_START_SEARCH, &Keyboard::onCgiStartSearch},
    {CGI_MSG_START_NDI_SEARCH, &Keyboard::onCgiStartSearch},
    {CGI_MSG_GET_SEARCH_RESULTS, &Keyboard::onCgiGetSearchResults},
    {CGI_MSG_GET_SEARCH_STATUS, &Keyboard::onCgiGetSearchStatus},
    {CGI_MSG_RESERVED_22, &Keyboard::onCgiReserved22},
    {CGI_MSG_ADD_ONVIF_DEVICES, &Keyboard::onCgiAddOnvifDevices},
    {CGI_MSG_SET_DEVICES, &Keyboard::onCgiSetDevices},
    {CGI_MSG_DEL_DEVICES, &Keyboard::onCgiDelDev},
    {CGI_MSG_SELECT_CAMERA, &Keyboard::onCgiSelectCamera},
    {CGI_MSG_GET_SELECTED_CAMERA, &Keyboard::onCgiGetSelectedCamera},
    {CGI_MSG_SET_WEB_PAGE, &Keyboard::onCgiSetWebPage},
    {CGI_MSG_CALL_PRESET, &Keyboard::onCgiCallPreset},
    {CGI_MSG_PRESS_MATRIX_KEY, &Keyboard::onCgiPressMatrixKey},
    {CGI_MSG_JOY_CTRL_DIRECT_PRESETS, &Keyboard::onJoyCtrlDirectPresets},
    {CGI_MSG_JOY_CTRL_PRESETS, &Keyboard::onJoyCtrlPresets},
    {CGI_MSG_JOY_CTRL_INQUIRY, &Keyboard::onJoyCtrlInquiry},
    {CGI_MSG_SET_CUSTOM_1, &Keyboard::onSetCustom},
    {CGI_MSG_SET_CUSTOM_2, &Keyboard::onSetCustom},
    {CGI_MSG_SET_CUSTOM_3, &Keyboard::onSetCustom},
    {CGI_MSG_SET_CUSTOM_4, &Keyboard::onSetCustom},
    {CGI_MSG_SET_CUSTOM_5, &Keyboard::onSetCustom},
    {CGI_MSG_GET_CUSTOM_1, &Keyboard::onGetCustom},
    {CGI_MSG_GET_CUSTOM_2, &Keyboard::onGetCustom},
    {CGI_MSG_GET_CUSTOM_3, &Keyboard::onGetCustom},
    {CGI_MSG_GET_CUSTOM_4, &Keyboard::onGetCustom},
    {CGI_MSG_GET_CUSTOM_5, &Keyboard::onGetCustom},
    {CGI_MSG_SET_TOTAL_BUTTON, &Keyboard::onSetTotalButton},
    {CGI_MSG_GET_CUSTOM, &Keyboard::onGetCustom},
    {CGI_MSG_SET_CUSTOM, &Keyboard::onSetCustom},
    {CGI_MSG_GET_EXPORT_STATUS, &Keyboard::onCgiGetExportStatus},
    {CGI_MSG_IMPORT_CONFIG, &Keyboard::onCgiImportConfig},
    {CGI_MSG_PREPARE_UPLOAD, &Keyboard::onCgiPrepareUpload},
    {CGI_MSG_CLEAR_UPLOAD, &Keyboard::onCgiClearUpload},
    {CGI_MSG_SET_NETWORK, &Keyboard::onCgiSetNetwork},
    {CGI_MSG_GET_NETWORK, &Keyboard::onCgiGetNetwork},
    {CGI_MSG_FACTORY_RESET, &Keyboard::onCgiFactoryReset},
    {CGI_MSG_REBOOT, &Keyboard::onCgiReboot},
    {CGI_MSG_GET_VERSION, &Keyboard::onCgiGetVersion},
    {CGI_MSG_UPGRADE, &Keyboard::onCgiUpgrade},
    {CGI_MSG_GET_UPGRADE_STATUS, &Keyboard::onCgiGetUpgradeStatus},
    {CGI_MSG_GET_FIXED_VALUE, &Keyboard::onCgiGetFixedValue},
    {CGI_MSG_GET_SYSTEM_SETTINGS, &Keyboard::onCgiGetSystemSettings},
    {CGI_MSG_SET_SYSTEM_SETTINGS, &Keyboard::onCgiSetSystemSettings},
    {CGI_MSG_GET_USERS, &Keyboard::onCgiGetUser},
    {CGI_MSG_ADD_USER, &Keyboard::onCgiAddUser},
    {CGI_MSG_MODIFY_USERS, &Keyboard::onCgiModifyUser},
    {CGI_MSG_DEL_USERS, &Keyboard::onCgiDelUser},
    {CGI_MSG_GET_INVERT_TILT_PAN, &Keyboard::onCgiGetInvertTiltPan},
    {CGI_MSG_SET_INVERT_TILT_PAN, &Keyboard::onCgiSetInvertTiltPan},
    {CGI_MSG_GET_JOYSTICK_X, &Keyboard::onCgiGetJoystickX},
    {CGI_MSG_GET_JOYSTICK_Y, &Keyboard::onCgiGetJoystickY},
    {CGI_MSG_GET_JOYSTICK_Z, &Keyboard::onCgiGetJoystickZ},
    {CGI_MSG_GET_ROCKER_SWITCH, &Keyboard::onCgiGetRockerSwitch},
    {CGI_MSG_SET_MAC, &Keyboard::onCgiSetMac},
    {CGI_MSG_SET_SERIALNUMBER, &Keyboard::onCgiSetSerialnumber},
    {CGI_MSG_SET_DISABLE_FUNC, &Keyboard::onCgiSetDisableFunc},
    {CGI_MSG_GET_DISABLE_FUNC, &Keyboard::onCgiGetDisableFunc},
};

// The type is the first four bytes of the message, in the byte order of this machine. It is copied
// out rather than read through a cast pointer, since a raw buffer need not be aligned for an
// int32_t. The caller must hand over at least those four bytes.
int32_t requestType(const void *message)
{
    int32_t type;
    memcpy(&type, message, sizeof(type));
    return type;
}

} // namespace

// Decides from the lengths alone whether a handler may read its payload; the content is not looked
// at. totalLen counts the header as well. A type without a rule needs only a whole header.
bool cgiRequestFits(int32_t type, int totalLen)
{
    // Goes negative when not even the header is complete, which is refused whatever the type.
    int payload = totalLen - CGI_MSG_HEADER_LEN;
    if (payload < 0) {
        return false;
    }
    for (const CgiPayloadRule &rule : kPayloadRules) {
        if (rule.type != type) {
            continue;
        }
        switch (rule.kind) {
        case CGI_PAYLOAD_FIXED:
        case CGI_PAYLOAD_TEXT:
            // Extra bytes are accepted: against a size of 32, a payload of 32 or 40 passes and one
            // of 31 does not.
            return payload >= rule.size;
        case CGI_PAYLOAD_LIST:
            // With 4-byte ids, a payload of 8 is two records and passes, while 6 leaves a
            // remainder of 2 and is refused. The test for more than 0 is needed because 0 % 4 is
            // also 0.
            return payload > 0 && payload % rule.size == 0;
        default:
            return true;
        }
    }
    return true;
}

// Finds the handler, checks the length, then calls it. The result is -1 only when the message or
// the user pointer is missing; an unknown type, a refused length and a failed handler all return
// 0, as the client learns the outcome from the reply.
int onCgiRequest(int clientFd, void *message, int totalLen, void *user)
{
    if (message == nullptr || user == nullptr) {
        return -1;
    }
    int32_t type = requestType(message);
    CgiHandler handler = nullptr;
    // The route is looked up before the length is checked, so a type without a handler stays
    // unanswered even when its length is wrong too.
    for (const CgiRoute &route : kRoutes) {
        if (route.type == type) {
            handler = route.handler;
            break;
        }
    }
    if (handler == nullptr) {
        return 0; // the server closes the connection: the client reports its own failure
    }
    // This has to come before the call: handlers such as onCgiLogin ignore len and copy a full
    // record, which would read past the end of a shorter message.
    if (!cgiRequestFits(type, totalLen)) {
        LOG_ERR("cgi request %d: %d bytes do not fit its payload", type, totalLen);
        replyCgiMessage(clientFd, message, false, CGI_ERR_GENERAL);
        return 0;
    }
    // The pointer must have been a Keyboard * when it became a void *, because the cast back makes
    // no adjustment for a derived class.
    Keyboard *keyboard = static_cast<Keyboard *>(user);
    (keyboard->*handler)(clientFd, message, totalLen);
    return 0;
}

// Proves that the connection and the dispatch work; it answers success without data and touches no
// state.
int Keyboard::onCgiNoop(int clientFd, void *message, int len)
{
    (void)len;
    return replyCgiMessage(clientFd, message, true, 0);
}

// Checks the name and password against the login cache first and the user file second, then
// answers with the client's own record, its password wiped and its permission and edition filled
// in here. The record goes back on a refusal as well.
int Keyboard::onCgiLogin(int clientFd, void *message, int len)
{
    (void)len;
    CgiLoginInfo info;
    // A copy, so that blanking the password and filling in the answer leave the message itself
    // alone.
    memcpy(&info, static_cast<const unsigned char *>(message) + CGI_MSG_HEADER_LEN, sizeof(info));
    UserRecord user;
    memset(&user, 0, sizeof(user));
    copyString(user.username, info.user.username, static_cast<int>(sizeof(user.username)));
    copyString(user.password, info.user.password, static_cast<int>(sizeof(user.password)));

    // A hit fills user.permission, and the file is then not read at all. The path is passed with
    // each lookup and store, so an entry belongs to that file.
    bool ok = mLoginCache.find(PATH_WEB_XML, user.username, user.password, user.permission,
                               static_cast<int>(sizeof(user.permission)));
    // Runs only after a cache miss. The record is passed by pointer, and its permission is what
    // goes into the cache and the answer afterwards.
    if (!ok && xmlVerifyUser(PATH_WEB_XML, &user, true) == 0) {
        ok = true;
        // Only accepted logins are stored, so a refused name and password are checked against the
        // file again on the next attempt.
        mLoginCache.store(PATH_WEB_XML, user.username, user.password, user.permission);
    }
    // The answer never carries the password back, and a refused one no permission either.
    OPENSSL_cleanse(info.user.password, sizeof(info.user.password));
    if (ok) {
        // The permission comes from the cache or the file and replaces whatever the client put in
        // that field.
        copyString(info.user.permission, user.permission, static_cast<int>(sizeof(info.user.permission)));
    } else {
        // Without this, a refused client would get back the permission text it sent itself.
        memset(info.user.permission, 0, sizeof(info.user.permission));
    }
    // Must follow the copy of the permission above. OPENSSL_cleanse is used because a plain memset
    // on a variable that is not read again may be optimised away.
    OPENSSL_cleanse(&user, sizeof(user));
    // Clears the client's bytes first, so that none of them trail behind the edition text in the
    // reply.
    memset(info.edition, 0, sizeof(info.edition));
    copyString(info.edition, CGI_LOGIN_EDITION, static_cast<int>(sizeof(info.edition)));
    int rc = replyCgiMessage(clientFd, message, ok, CGI_ERR_LOGIN, &info, static_cast<int>(sizeof(info)));
    // Comes after the reply because info is its payload; the reply's result is kept in rc
    // meanwhile.
    OPENSSL_cleanse(&info, sizeof(info));
    return rc;
}
