// The controller's shared run-time status: what its threads must agree on (current camera, LCD page,
// settings, versions, network, connection and job states, camera modes, knob and matrix choices).
// One reader/writer lock guards every field but customKey, which its user reaches directly;
// searchCount and searchList are public but read and written through the search accessors, under it. Records and texts are copied out under the lock: no caller keeps a pointer
// into the object after the lock is released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <pthread.h>

#include "status/StatusCodes.h"
#include "store/DeviceInfo.h"
#include "store/SettingsRecords.h"

#define SEARCH_RESULT_MAX 500
#define ONVIF_SEARCH_MAX 500
#define AUX_SEARCH_LIST_LEN 36000

// One result of the upgrade-device search; crosses the web-request socket as a 136-byte image.
struct SearchResultInfo {
    uint8_t reserved[8];
    char ip[64];
    char version[32];
    char model[32];
};
static_assert(sizeof(SearchResultInfo) == 136, "SearchResultInfo is 136 bytes");
static_assert(offsetof(SearchResultInfo, ip) == 8, "SearchResultInfo layout");
static_assert(offsetof(SearchResultInfo, version) == 72, "SearchResultInfo layout");
static_assert(offsetof(SearchResultInfo, model) == 104, "SearchResultInfo layout");

#define SYS_STATUS_VALUE(type, getter, setter) \
    type getter();                             \
    void setter(type value);

class SysStatus {
public:
    SysStatus();
    ~SysStatus();
    SysStatus(const SysStatus &) = delete;
    SysStatus &operator=(const SysStatus &) = delete;

    // Reached directly by its user, without the lock.
    int32_t customKey;
    // Written by storeSearchResults and read by takeSearchResults only.
    int32_t searchCount;
    SearchResultInfo searchList[SEARCH_RESULT_MAX];

    bool isDisplayBusy();
    void setDisplayBusy(bool value);
    SYS_STATUS_VALUE(int, getPage, setPage)
    SYS_STATUS_VALUE(int, getMenuItem, setMenuItem)
    bool isPatternRecording();
    void setPatternRecording(bool value);
    SYS_STATUS_VALUE(int, getPatternNumber, setPatternNumber)
    SYS_STATUS_VALUE(int, getNetworkStatus, setNetworkStatus)
    SYS_STATUS_VALUE(int, getReserved1, setReserved1)
    SYS_STATUS_VALUE(int, getReserved2, setReserved2)
    SYS_STATUS_VALUE(int, getReserved3, setReserved3)
    SYS_STATUS_VALUE(int, getDeviceIndex, setDeviceIndex)
    SYS_STATUS_VALUE(int, getDeviceCount, setDeviceCount)
    bool isBusy();
    void setBusy(bool value);
    SYS_STATUS_VALUE(int, getOnvifSearchIndex, setOnvifSearchIndex)
    SYS_STATUS_VALUE(int, getOnvifSearchCount, setOnvifSearchCount)
    SYS_STATUS_VALUE(int, getConnectStatus, setConnectStatus)
    SYS_STATUS_VALUE(int, getUpgradeStatus, setUpgradeStatus)
    SYS_STATUS_VALUE(int, getSearchStatus, setSearchStatus)
    SYS_STATUS_VALUE(int, getAuxSearchCount, setAuxSearchCount)
    SYS_STATUS_VALUE(int, getExportStatus, setExportStatus)
    bool isCamMenuOn();
    void setCamMenuOn(bool value);
    bool isBacklightOn();
    void setBacklightOn(bool value);
    bool isAfLockOn();
    void setAfLockOn(bool value);
    bool isAutoExposure();
    void setAutoExposure(bool value);
    bool isAutoFocus();
    void setAutoFocus(bool value);
    bool isAutoWhiteBalance();
    void setAutoWhiteBalance(bool value);
    SYS_STATUS_VALUE(int, getExposureMode, setExposureMode)
    SYS_STATUS_VALUE(int, getWhiteBalanceMode, setWhiteBalanceMode)
    SYS_STATUS_VALUE(int, getColorGainItem, setColorGainItem)
    SYS_STATUS_VALUE(int, getSpeedItem, setSpeedItem)
    SYS_STATUS_VALUE(int, getExposureItem, setExposureItem)
    SYS_STATUS_VALUE(int, getFocusMode, setFocusMode)
    SYS_STATUS_VALUE(int, getMatrixMode, setMatrixMode)
    SYS_STATUS_VALUE(int, getLastDirectionKey, setLastDirectionKey)
    SYS_STATUS_VALUE(int, getLastPreset, setLastPreset)
    SYS_STATUS_VALUE(int, getMaxTourIndex, setMaxTourIndex)
    SYS_STATUS_VALUE(int, getMaxTourPresets, setMaxTourPresets)
    SYS_STATUS_VALUE(int, getMinStayTime, setMinStayTime)
    SYS_STATUS_VALUE(int, getMaxStayTime, setMaxStayTime)
    SYS_STATUS_VALUE(float, getTourSpeed, setTourSpeed)
    SYS_STATUS_VALUE(int, getMatrixKey, setMatrixKey)

    // Camera list of the device-list pages. setDeviceList takes ownership of a malloc'ed array and
    // swaps it in whole, so readers see the old list or the new one, never half of either.
    void resetDeviceList();
    void setDeviceList(DeviceInfo *list, int count);
    // A malloc'ed copy of the list into *out (NULL when empty); the count. The caller frees it.
    int copyDeviceList(DeviceInfo **out);
    // Copies the record at 0-based position index; 0, or -1 outside the list.
    int getDeviceAt(int index, DeviceInfo *out);

    // ONVIF search list: a block of ONVIF_SEARCH_MAX records of recordSize bytes.
    int allocOnvifSearchList(size_t recordSize);
    void resetOnvifSearchList();
    // Copies at most len bytes of the ONVIF search block; the bytes copied (0 when there is none).
    size_t copyOnvifSearchList(void *out, size_t len);

    // Current camera.
    void setCurrentDevice(const DeviceInfo *info);
    void getCurrentDevice(DeviceInfo *out);
    int getCurrentDeviceId();
    int getCurrentChannel();
    int getCurrentAddress();
    int getCurrentNetworkProtocol();
    int getCurrentAnalogProtocol();
    void getCurrentIp(char *out, int size);
    SYS_STATUS_VALUE(int, getCurrentPanSpeed, setCurrentPanSpeed)
    SYS_STATUS_VALUE(int, getCurrentTiltSpeed, setCurrentTiltSpeed)
    SYS_STATUS_VALUE(int, getCurrentZoomSpeed, setCurrentZoomSpeed)

    // Keyboard settings.
    void setSysSetting(const SysSetting *setting);
    void getSysSetting(SysSetting *out);
    SYS_STATUS_VALUE(int, getPanSpeedGrade, setPanSpeedGrade)
    SYS_STATUS_VALUE(int, getTiltSpeedGrade, setTiltSpeedGrade)
    SYS_STATUS_VALUE(int, getZoomSpeedGrade, setZoomSpeedGrade)
    SYS_STATUS_VALUE(int, getFocusSpeedGrade, setFocusSpeedGrade)
    SYS_STATUS_VALUE(int, getPresetSpeedGrade, setPresetSpeedGrade)
    SYS_STATUS_VALUE(int, getSound, setSound)
    // 1 exactly when the sound setting is SOUND_ON.
    int isSoundOn();
    SYS_STATUS_VALUE(int, getLanguage, setLanguage)
    SYS_STATUS_VALUE(int, getActiveInterface, setActiveInterface)
    SYS_STATUS_VALUE(bool, getViscaResponse, setViscaResponse)
    SYS_STATUS_VALUE(bool, getInvertTilt, setInvertTilt)
    SYS_STATUS_VALUE(bool, getInvertPan, setInvertPan)
    SYS_STATUS_VALUE(bool, getJoystickbuttom, setJoystickbuttom)
    int getDisableTilt();
    int getDisablePan();
    int getDisablejoystickZoom();
    int getDisableknobZoom();
    int getDisableFocus();
    void setDisableFunc(DisableFunc value);

    // Versions.
    void setSysVersion(const SysVersion *version);
    void getSysVersion(SysVersion *out);
    void getSoftwareVersion(char *out, int size);
    void getHardwareVersion(char *out, int size);
    void getWebVersion(char *out, int size);

    // Network settings.
    void setNetInfo(const NetworkInfo *info);
    void getNetInfo(NetworkInfo *out);
    SYS_STATUS_VALUE(int, getNetType, setNetType)
    void getNetIp(char *out, int size);
    void getNetMask(char *out, int size);
    void getNetGateway(char *out, int size);
    void getNetMac(char *out, int size);

    void setUpgradeFile(const char *name);
    void getUpgradeFile(char *out, int size);

    // Upgrade-device search results, under the lock: the search thread stores its count and list whole
    // (the rest of the list zeroed, count outside 0..500 stored as 0); the web reads them once:
    // takeSearchResults copies the count's records into out (room for max), and when there were any
    // sets the count 0 and zeroes the list. The number copied.
    void storeSearchResults(const SearchResultInfo *list, int count);
    int takeSearchResults(SearchResultInfo *out, int max);

    // Spare search area.
    void clearAuxSearchList();
    size_t copyAuxSearchList(void *out, size_t len);

private:
    // All guarded by mLock.
    bool mDisplayBusy;
    int mPage;
    int mMenuItem;
    bool mPatternRecording;
    int mPatternNumber;
    int mNetworkStatus;
    int mReserved1;
    int mReserved2;
    int mReserved3;
    int mDeviceIndex;
    int mDeviceCount;
    DeviceInfo *mDeviceList;
    bool mBusy;
    int mOnvifSearchIndex;
    int mOnvifSearchCount;
    void *mOnvifSearchList;
    size_t mOnvifSearchListLen;
    void *mOnvifSearchAux;
    int mConnectStatus;
    DeviceInfo mCurrentDevice;
    SysSetting mSysSetting;
    SysVersion mSysVersion;
    NetworkInfo mNetInfo;
    int mUpgradeStatus;
    char mUpgradeFile[256];
    int mSearchStatus;
    int mAuxSearchCount;
    unsigned char mAuxSearchList[AUX_SEARCH_LIST_LEN];
    int mExportStatus;
    bool mCamMenuOn;
    bool mBacklightOn;
    bool mAfLockOn;
    bool mAutoExposure;
    bool mAutoFocus;
    bool mAutoWhiteBalance;
    int mExposureMode;
    int mWhiteBalanceMode;
    int mColorGainItem;
    int mSpeedItem;
    int mExposureItem;
    int mFocusMode;
    int mMatrixMode;
    int mLastDirectionKey;
    int mLastPreset;
    int mMaxTourIndex;
    int mMaxTourPresets;
    int mMinStayTime;
    int mMaxStayTime;
    float mTourSpeed;
    int mMatrixKey;
    pthread_rwlock_t mLock;
};

#undef SYS_STATUS_VALUE
