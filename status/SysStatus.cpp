// Shared run-time status; see SysStatus.h. Every accessor takes the lock only for its own copy and
// calls nothing else meanwhile, so the lock is never nested and never held across other locks.
#include "status/SysStatus.h"

#include <cstdlib>
#include <cstring>

#include "common/LockGuard.h"
#include "common/Utils.h"

// Expands to a complete getter and setter, so its uses take no trailing semicolon; member may be a
// field inside a record, such as mCurrentDevice.panSpeed. Each call is atomic by itself, but a get
// followed by a set is not: two threads that both read 3 and store 4 lose one step. The setter
// stores what it is given, with no range check.
#define VALUE_ACCESSORS(type, getter, setter, member) \
    type SysStatus::getter()                          \
    {                                                 \
        ReadLockGuard guard(&mLock);                  \
        return member;                                \
    }                                                 \
    void SysStatus::setter(type value)                \
    {                                                 \
        WriteLockGuard guard(&mLock);                 \
        member = value;                               \
    }

// size is the full capacity of out. A null out or a size below 1 returns before the lock is taken
// and leaves the buffer as it was, so a caller must not expect an empty string in that case.
#define TEXT_GETTER(getter, member)                   \
    void SysStatus::getter(char *out, int size)       \
    {                                                 \
        if (out == nullptr || size < 1) {             \
            return;                                   \
        }                                             \
        ReadLockGuard guard(&mLock);                  \
        copyString(out, member, size);                \
    }

// Getter alone, for fields that have no setter of their own: they change only when their whole
// record, or the disable group, is stored.
#define INT_GETTER(getter, member)   \
    int SysStatus::getter()          \
    {                                \
        ReadLockGuard guard(&mLock); \
        return member;               \
    }

// Most fields start at zero or false. The exceptions matter to readers: the last preset starts at
// -1, and the colour gain, speed, exposure and focus choices start at 1, 4, 9 and 11. The list
// pointers start null, so the first swap or the destructor can free them without a test.
SysStatus::SysStatus()
    : customKey(0), searchCount(0), mDisplayBusy(false), mPage(0), mMenuItem(0), mPatternRecording(false),
      mPatternNumber(0), mNetworkStatus(0), mReserved1(0), mReserved2(0), mReserved3(0), mDeviceIndex(0),
      mDeviceCount(0), mDeviceList(nullptr), mBusy(false), mOnvifSearchIndex(0), mOnvifSearchCount(0),
      mOnvifSearchList(nullptr), mOnvifSearchListLen(0), mOnvifSearchAux(nullptr), mConnectStatus(0),
      mUpgradeStatus(0), mSearchStatus(0), mAuxSearchCount(0), mExportStatus(0), mCamMenuOn(false),
      mBacklightOn(false), mAfLockOn(false), mAutoExposure(false), mAutoFocus(false), mAutoWhiteBalance(false),
      mExposureMode(0), mWhiteBalanceMode(0), mColorGainItem(1), mSpeedItem(4), mExposureItem(9), mFocusMode(11),
      mMatrixMode(MATRIX_MODE_NORMAL), mLastDirectionKey(0), mLastPreset(-1), mMaxTourIndex(0),
      mMaxTourPresets(0), mMinStayTime(0), mMaxStayTime(0), mTourSpeed(0.0f), mMatrixKey(0)
{
    memset(searchList, 0, sizeof(searchList));
    memset(static_cast<void *>(&mCurrentDevice), 0, sizeof(mCurrentDevice));
    memset(&mSysSetting, 0, sizeof(mSysSetting));
    memset(&mSysVersion, 0, sizeof(mSysVersion));
    memset(&mNetInfo, 0, sizeof(mNetInfo));
    memset(mUpgradeFile, 0, sizeof(mUpgradeFile));
    memset(mAuxSearchList, 0, sizeof(mAuxSearchList));
    // The lock is set up last, so no other thread may reach the object until the constructor has
    // returned.
    pthread_rwlock_init(&mLock, nullptr);
}

// Takes no lock, so every thread that uses the object must have stopped by now; destroying a lock
// that is still held is undefined. The lists still stored are owned here and released with the
// object.
SysStatus::~SysStatus()
{
    free(mDeviceList);
    free(mOnvifSearchList);
    free(mOnvifSearchAux);
    pthread_rwlock_destroy(&mLock);
}

bool SysStatus::isDisplayBusy()
{
    ReadLockGuard guard(&mLock);
    return mDisplayBusy;
}
void SysStatus::setDisplayBusy(bool value)
{
    WriteLockGuard guard(&mLock);
    mDisplayBusy = value;
}
bool SysStatus::isPatternRecording()
{
    ReadLockGuard guard(&mLock);
    return mPatternRecording;
}
void SysStatus::setPatternRecording(bool value)
{
    WriteLockGuard guard(&mLock);
    mPatternRecording = value;
}
// The flag only reports a state and excludes nobody: two threads can both read false here before
// either calls setBusy(true).
bool SysStatus::isBusy()
{
    ReadLockGuard guard(&mLock);
    return mBusy;
}
void SysStatus::setBusy(bool value)
{
    WriteLockGuard guard(&mLock);
    mBusy = value;
}

// Same pattern as VALUE_ACCESSORS, fixed to bool and with an is-style getter name.
#define FLAG_ACCESSORS(isName, setName, member) \
    bool SysStatus::isName()                    \
    {                                           \
        ReadLockGuard guard(&mLock);            \
        return member;                          \
    }                                           \
    void SysStatus::setName(bool value)         \
    {                                           \
        WriteLockGuard guard(&mLock);           \
        member = value;                         \
    }

FLAG_ACCESSORS(isCamMenuOn, setCamMenuOn, mCamMenuOn)
FLAG_ACCESSORS(isBacklightOn, setBacklightOn, mBacklightOn)
FLAG_ACCESSORS(isAfLockOn, setAfLockOn, mAfLockOn)
FLAG_ACCESSORS(isAutoExposure, setAutoExposure, mAutoExposure)
FLAG_ACCESSORS(isAutoFocus, setAutoFocus, mAutoFocus)
FLAG_ACCESSORS(isAutoWhiteBalance, setAutoWhiteBalance, mAutoWhiteBalance)

VALUE_ACCESSORS(int, getPage, setPage, mPage)
VALUE_ACCESSORS(int, getMenuItem, setMenuItem, mMenuItem)
VALUE_ACCESSORS(int, getPatternNumber, setPatternNumber, mPatternNumber)
VALUE_ACCESSORS(int, getNetworkStatus, setNetworkStatus, mNetworkStatus)
VALUE_ACCESSORS(int, getReserved1, setReserved1, mReserved1)
VALUE_ACCESSORS(int, getReserved2, setReserved2, mReserved2)
VALUE_ACCESSORS(int, getReserved3, setReserved3, mReserved3)
VALUE_ACCESSORS(int, getDeviceIndex, setDeviceIndex, mDeviceIndex)
VALUE_ACCESSORS(int, getDeviceCount, setDeviceCount, mDeviceCount)
VALUE_ACCESSORS(int, getOnvifSearchIndex, setOnvifSearchIndex, mOnvifSearchIndex)
VALUE_ACCESSORS(int, getOnvifSearchCount, setOnvifSearchCount, mOnvifSearchCount)
VALUE_ACCESSORS(int, getConnectStatus, setConnectStatus, mConnectStatus)
VALUE_ACCESSORS(int, getUpgradeStatus, setUpgradeStatus, mUpgradeStatus)
VALUE_ACCESSORS(int, getSearchStatus, setSearchStatus, mSearchStatus)
VALUE_ACCESSORS(int, getAuxSearchCount, setAuxSearchCount, mAuxSearchCount)
VALUE_ACCESSORS(int, getExportStatus, setExportStatus, mExportStatus)
VALUE_ACCESSORS(int, getExposureMode, setExposureMode, mExposureMode)
VALUE_ACCESSORS(int, getWhiteBalanceMode, setWhiteBalanceMode, mWhiteBalanceMode)
VALUE_ACCESSORS(int, getColorGainItem, setColorGainItem, mColorGainItem)
VALUE_ACCESSORS(int, getSpeedItem, setSpeedItem, mSpeedItem)
VALUE_ACCESSORS(int, getExposureItem, setExposureItem, mExposureItem)
VALUE_ACCESSORS(int, getFocusMode, setFocusMode, mFocusMode)
VALUE_ACCESSORS(int, getMatrixMode, setMatrixMode, mMatrixMode)
VALUE_ACCESSORS(int, getLastDirectionKey, setLastDirectionKey, mLastDirectionKey)
VALUE_ACCESSORS(int, getLastPreset, setLastPreset, mLastPreset)
VALUE_ACCESSORS(int, getMaxTourIndex, setMaxTourIndex, mMaxTourIndex)
VALUE_ACCESSORS(int, getMaxTourPresets, setMaxTourPresets, mMaxTourPresets)
VALUE_ACCESSORS(int, getMinStayTime, setMinStayTime, mMinStayTime)
VALUE_ACCESSORS(int, getMaxStayTime, setMaxStayTime, mMaxStayTime)
VALUE_ACCESSORS(float, getTourSpeed, setTourSpeed, mTourSpeed)
VALUE_ACCESSORS(int, getMatrixKey, setMatrixKey, mMatrixKey)

void SysStatus::resetDeviceList()
{
    // Carries the detached list out of the locked block. Readers touch the list only while they
    // hold the lock, so once the pointer is swapped nobody can still be using the old one.
    DeviceInfo *old;
    {
        WriteLockGuard guard(&mLock);
        // The index restarts at 1 while the count restarts at 0; getDeviceAt, by contrast, counts
        // from 0.
        mDeviceIndex = 1;
        mDeviceCount = 0;
        old = mDeviceList;
        mDeviceList = nullptr;
    }
    // Freed after the lock is released to keep the exclusive section short; free accepts null when
    // there was no list.
    free(old);
}

// Ownership of list passes here on every path, so the caller must neither use nor free it
// afterwards. With a positive count it is stored; with 0 or less the stored list becomes empty and
// the block passed in is freed as well. The device index is left alone.
void SysStatus::setDeviceList(DeviceInfo *list, int count)
{
    DeviceInfo *old;
    {
        WriteLockGuard guard(&mLock);
        old = mDeviceList;
        // Pointer and count change under one write lock, so a reader never pairs the new count
        // with the old array.
        mDeviceList = (count > 0) ? list : nullptr;
        mDeviceCount = (count > 0) ? count : 0;
    }
    free(old);
    if (count <= 0) {
        free(list);
    }
}

// Returns -1 for a null out or a failed allocation and 0 for an empty list; in the last two cases
// *out is null, so the caller can free it regardless.
int SysStatus::copyDeviceList(DeviceInfo **out)
{
    if (out == nullptr) {
        return -1;
    }
    *out = nullptr;
    // Held from the test to the return, so the size allocated, the bytes copied and the count
    // returned all describe the same list. Three cameras of 376 bytes give a 1128-byte copy and a
    // result of 3.
    ReadLockGuard guard(&mLock);
    if (mDeviceList == nullptr || mDeviceCount <= 0) {
        return 0;
    }
    DeviceInfo *copy = static_cast<DeviceInfo *>(malloc(sizeof(DeviceInfo) * static_cast<size_t>(mDeviceCount)));
    if (copy == nullptr) {
        return -1;
    }
    memcpy(static_cast<void *>(copy), mDeviceList, sizeof(DeviceInfo) * static_cast<size_t>(mDeviceCount));
    *out = copy;
    return mDeviceCount;
}

int SysStatus::getDeviceAt(int index, DeviceInfo *out)
{
    if (out == nullptr) {
        return -1;
    }
    ReadLockGuard guard(&mLock);
    // With a count of 3, positions 0 to 2 pass and 3 is refused; out is not written on refusal.
    if (mDeviceList == nullptr || index < 0 || index >= mDeviceCount) {
        return -1;
    }
    *out = mDeviceList[index];
    return 0;
}

// The new block is allocated and zeroed before the lock is taken, then swapped in. The old block
// goes even when the allocation fails: the list is then null with length 0 and the result is -1.
// Search index and count are not touched; resetOnvifSearchList handles those.
int SysStatus::allocOnvifSearchList(size_t recordSize)
{
    void *block = calloc(ONVIF_SEARCH_MAX, recordSize);
    void *old;
    {
        WriteLockGuard guard(&mLock);
        old = mOnvifSearchList;
        mOnvifSearchList = block;
        // Length in bytes, not records: a recordSize of 100 gives 500 * 100 = 50000.
        // copyOnvifSearchList relies on it as its upper bound.
        mOnvifSearchListLen = (block != nullptr) ? ONVIF_SEARCH_MAX * recordSize : 0;
    }
    free(old);
    return block != nullptr ? 0 : -1;
}

// Detaches both blocks and resets index and count in one locked step, then frees outside the lock,
// as resetDeviceList does.
void SysStatus::resetOnvifSearchList()
{
    void *list;
    void *aux;
    {
        WriteLockGuard guard(&mLock);
        mOnvifSearchIndex = 1;
        mOnvifSearchCount = 0;
        list = mOnvifSearchList;
        aux = mOnvifSearchAux;
        mOnvifSearchList = nullptr;
        mOnvifSearchListLen = 0;
        mOnvifSearchAux = nullptr;
    }
    free(list);
    free(aux);
}

size_t SysStatus::copyOnvifSearchList(void *out, size_t len)
{
    if (out == nullptr) {
        return 0;
    }
    ReadLockGuard guard(&mLock);
    if (mOnvifSearchList == nullptr) {
        return 0;
    }
    // The smaller of the buffer and the block. The limit is in bytes, so a len that is not a
    // multiple of the record size cuts the last record short.
    size_t n = len < mOnvifSearchListLen ? len : mOnvifSearchListLen;
    memcpy(out, mOnvifSearchList, n);
    return n;
}

void SysStatus::setCurrentDevice(const DeviceInfo *info)
{
    if (info == nullptr) {
        return;
    }
    WriteLockGuard guard(&mLock);
    // The record is replaced as a whole under the write lock, so getCurrentDevice never returns a
    // mix of two cameras.
    mCurrentDevice = *info;
}

void SysStatus::getCurrentDevice(DeviceInfo *out)
{
    if (out == nullptr) {
        return;
    }
    ReadLockGuard guard(&mLock);
    *out = mCurrentDevice;
}

// Each of these locks separately, so two calls in a row may straddle a setCurrentDevice and
// describe different cameras. Use getCurrentDevice when several fields must belong together.
INT_GETTER(getCurrentDeviceId, mCurrentDevice.id)
INT_GETTER(getCurrentChannel, mCurrentDevice.channel)
INT_GETTER(getCurrentAddress, mCurrentDevice.address)
INT_GETTER(getCurrentNetworkProtocol, mCurrentDevice.networkProtocol)
INT_GETTER(getCurrentAnalogProtocol, mCurrentDevice.analogProtocol)
TEXT_GETTER(getCurrentIp, mCurrentDevice.ip)
VALUE_ACCESSORS(int, getCurrentPanSpeed, setCurrentPanSpeed, mCurrentDevice.panSpeed)
VALUE_ACCESSORS(int, getCurrentTiltSpeed, setCurrentTiltSpeed, mCurrentDevice.tiltSpeed)
VALUE_ACCESSORS(int, getCurrentZoomSpeed, setCurrentZoomSpeed, mCurrentDevice.zoomSpeed)

void SysStatus::setSysSetting(const SysSetting *setting)
{
    if (setting == nullptr) {
        return;
    }
    WriteLockGuard guard(&mLock);
    // Overwrites every setting, including those changed through the single setters below. A caller
    // that reads the record, edits it and stores it back undoes any single change made in between.
    mSysSetting = *setting;
}

void SysStatus::getSysSetting(SysSetting *out)
{
    if (out == nullptr) {
        return;
    }
    ReadLockGuard guard(&mLock);
    *out = mSysSetting;
}

// These work directly on fields of mSysSetting, so a value set here shows up in the next
// getSysSetting.
VALUE_ACCESSORS(int, getPanSpeedGrade, setPanSpeedGrade, mSysSetting.panSpeedGrade)
VALUE_ACCESSORS(int, getTiltSpeedGrade, setTiltSpeedGrade, mSysSetting.tiltSpeedGrade)
VALUE_ACCESSORS(int, getZoomSpeedGrade, setZoomSpeedGrade, mSysSetting.zoomSpeedGrade)
VALUE_ACCESSORS(int, getFocusSpeedGrade, setFocusSpeedGrade, mSysSetting.focusSpeedGrade)
VALUE_ACCESSORS(int, getPresetSpeedGrade, setPresetSpeedGrade, mSysSetting.presetSpeedGrade)
VALUE_ACCESSORS(int, getSound, setSound, mSysSetting.sound)
VALUE_ACCESSORS(int, getLanguage, setLanguage, mSysSetting.language)
VALUE_ACCESSORS(int, getActiveInterface, setActiveInterface, mSysSetting.activeInterface)
VALUE_ACCESSORS(bool, getViscaResponse, setViscaResponse, mSysSetting.viscaResponse)
VALUE_ACCESSORS(bool, getInvertTilt, setInvertTilt, mSysSetting.invertTilt)
VALUE_ACCESSORS(bool, getInvertPan, setInvertPan, mSysSetting.invertPan)
VALUE_ACCESSORS(bool, getJoystickbuttom, setJoystickbuttom, mSysSetting.joystickbuttom)
INT_GETTER(getDisableTilt, mSysSetting.disableTilt)
INT_GETTER(getDisablePan, mSysSetting.disablePan)
INT_GETTER(getDisablejoystickZoom, mSysSetting.disablejoystickZoom)
INT_GETTER(getDisableknobZoom, mSysSetting.disableknobZoom)
INT_GETTER(getDisableFocus, mSysSetting.disableFocus)

int SysStatus::isSoundOn()
{
    ReadLockGuard guard(&mLock);
    // Tests for SOUND_ON itself, so any other stored value counts as off.
    return mSysSetting.sound == SOUND_ON ? 1 : 0;
}

// Changes the five disable fields under one lock, so getSysSetting sees them all old or all new;
// the rest of the settings stay as they are.
void SysStatus::setDisableFunc(DisableFunc value)
{
    WriteLockGuard guard(&mLock);
    mSysSetting.disableTilt = value.disableTilt;
    mSysSetting.disablePan = value.disablePan;
    mSysSetting.disablejoystickZoom = value.disablejoystickZoom;
    mSysSetting.disableknobZoom = value.disableknobZoom;
    mSysSetting.disableFocus = value.disableFocus;
}

void SysStatus::setSysVersion(const SysVersion *version)
{
    if (version == nullptr) {
        return;
    }
    WriteLockGuard guard(&mLock);
    mSysVersion = *version;
}

void SysStatus::getSysVersion(SysVersion *out)
{
    if (out == nullptr) {
        return;
    }
    ReadLockGuard guard(&mLock);
    *out = mSysVersion;
}

TEXT_GETTER(getSoftwareVersion, mSysVersion.version)
TEXT_GETTER(getHardwareVersion, mSysVersion.hardwareVersion)
TEXT_GETTER(getWebVersion, mSysVersion.webVersion)

void SysStatus::setNetInfo(const NetworkInfo *info)
{
    if (info == nullptr) {
        return;
    }
    WriteLockGuard guard(&mLock);
    mNetInfo = *info;
}

void SysStatus::getNetInfo(NetworkInfo *out)
{
    if (out == nullptr) {
        return;
    }
    ReadLockGuard guard(&mLock);
    *out = mNetInfo;
}

// setNetType changes the type alone; the address fields keep their values until setNetInfo
// replaces the record.
VALUE_ACCESSORS(int, getNetType, setNetType, mNetInfo.type)
TEXT_GETTER(getNetIp, mNetInfo.ip)
TEXT_GETTER(getNetMask, mNetInfo.mask)
TEXT_GETTER(getNetGateway, mNetInfo.gateway)
TEXT_GETTER(getNetMac, mNetInfo.mac)

void SysStatus::setUpgradeFile(const char *name)
{
    // A null name keeps the previous file name rather than clearing it.
    if (name == nullptr) {
        return;
    }
    WriteLockGuard guard(&mLock);
    copyString(mUpgradeFile, name, sizeof(mUpgradeFile));
}

TEXT_GETTER(getUpgradeFile, mUpgradeFile)

void SysStatus::storeSearchResults(const SearchResultInfo *list, int count)
{
    // An invalid list or count becomes an empty result instead of being cut to fit: 501 records
    // store none, not 500. The old results are still cleared below.
    if (list == nullptr || count < 0 || count > SEARCH_RESULT_MAX) {
        count = 0;
    }
    WriteLockGuard guard(&mLock);
    // Clears records left over from a longer earlier search, so slots past the new count hold
    // zeros.
    memset(searchList, 0, sizeof(searchList));
    if (count > 0) {
        memcpy(searchList, list, sizeof(SearchResultInfo) * static_cast<size_t>(count));
    }
    searchCount = count;
}

int SysStatus::takeSearchResults(SearchResultInfo *out, int max)
{
    if (out == nullptr || max <= 0) {
        return 0;
    }
    // A write lock although results are being read, because taking them also clears them; two
    // callers cannot both receive the same batch.
    WriteLockGuard guard(&mLock);
    int count = searchCount;
    // searchCount is a public field, so its range is checked again before it sizes a copy.
    if (count < 0 || count > SEARCH_RESULT_MAX) {
        count = 0;
    }
    // Records beyond max are not kept for a later call: with 10 stored and max 4, four are
    // returned and the clearing below drops all ten.
    if (count > max) {
        count = max;
    }
    if (count > 0) {
        memcpy(out, searchList, sizeof(SearchResultInfo) * static_cast<size_t>(count));
        searchCount = 0;
        memset(searchList, 0, sizeof(searchList));
    }
    return count;
}

// Zeroes the bytes only; the count kept by setAuxSearchCount is separate and stays as it was.
void SysStatus::clearAuxSearchList()
{
    WriteLockGuard guard(&mLock);
    memset(mAuxSearchList, 0, sizeof(mAuxSearchList));
}

size_t SysStatus::copyAuxSearchList(void *out, size_t len)
{
    if (out == nullptr) {
        return 0;
    }
    ReadLockGuard guard(&mLock);
    // Bounded by both sizes: a len of 40000 copies 36000 bytes and leaves the remainder of out
    // unwritten, so callers should go by the returned length.
    size_t n = len < sizeof(mAuxSearchList) ? len : sizeof(mAuxSearchList);
    memcpy(out, mAuxSearchList, n);
    return n;
}
