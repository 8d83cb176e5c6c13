// The camera protocol object of ONVIF network cameras: its init finds the camera's services and the
// authentication it accepts, sets the controller's clock from the camera's and learns profiles,
// velocity ranges, tour limits, imaging ranges and the maker's pattern extension; its control calls
// turn CtrlCmd commands into ONVIF operations (camera/onvif/OnvifOperations.h) and their gSOAP codes
// into CtrlResult.
#pragma once

#include <cstdint>

#include "camera/ProtocolFactory.h"

struct OnvifPresetRequest;

// Threads: as ProtocolFactory. mLock guards mClient.onvif: control calls take it with a write
// try-lock and hold it while their SOAP calls run; init (the whole set-up, up to eleven calls of at
// most 5 s each and their retries), deinit and the destructor wait for it; capability queries take
// it for reading.
class ProtocolFactoryOnvif : public ProtocolFactory {
public:
    // Makes the context and copies port, the IPv4 host text and the credentials; a null info, or a
    // context that cannot be made, leaves mClient.onvif null (init then fails with -1).
    explicit ProtocolFactoryOnvif(const ConnectInfo *info);
    ~ProtocolFactoryOnvif() override;

    int init() override; // 0, or the code of the set-up step that failed
    int deinit() override;
    int ptzCtrl(int cmd, CtrlParam *param) override;
    int imageCtrl(int cmd, CtrlParam *param) override;
    int menuCtrl(int cmd, CtrlParam *param) override;
    int isPresetTourSupported() override;
    int isPatternSupported() override;
    int isAuxCommandSupported() override;
    int getCapabilityWord() override;
    int getMaxPresetTourNumber() override;
    int getMaxPresetNumber() override;
    int getMaxStayTime() override;
    int getMinStayTime() override;

    // Sets the controller's clock from the camera's local time, else its UTC time, when known.
    void syncSystemDateTime();
    // time: hour, minute, second; date: year, month, day. Nothing for null or implausible values.
    static void setSystemDateTime(const int32_t *time, const int32_t *date);

private:
    int setUp();
    int runPtz(int cmd, CtrlParam *param);
    int presetCommand(int cmd, int number);
    void readPresets();
    int mappedPreset(int number, bool *tokenTaken);
    void keepCreatedPreset(const OnvifPresetRequest &request);
    int runImage(int cmd, CtrlParam *param);
    int programTour(CtrlParam *param);
    int runTour(CtrlParam *param);
    int runPattern(int cmd, CtrlParam *param);
    int focusMove(float speed);
    int irisStep(bool towardMax);
    int relativeStep(int cmd);
    int inquiry(int cmd, CtrlParam *param);

    // Whether the context's preset table holds the camera's list as it stands: read when a preset
    // command first needs it, again after a change whose outcome the camera alone knows, and after a
    // read that failed. A list longer than the table maps nothing. Under mLock.
    enum PresetList { PRESETS_UNREAD, PRESETS_KNOWN, PRESETS_TOO_MANY };
    PresetList mPresets = PRESETS_UNREAD;
};

// The CtrlResult of an internal code: 0 success; 1, 2 and 12 (SOAP faults) fault; 28 time-out;
// CTRL_ERR_UNKNOWN_CMD not supported; anything else failure.
int onvifToCtrlResult(int code);
