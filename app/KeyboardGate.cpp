// The command gate: every camera command of the keys, the LCD and the web passes through one of four
// wrappers that check a command may be sent, call the protocol object under the component read lock
// and show a failure on the control page. Commands never queue: a protocol object busy with another
// command answers CTRL_RESULT_FAIL at once.
#include "app/Keyboard.h"

#include <cstring>

#include "status/SysStatus.h"
#include "camera/ProtocolFactory.h"
#include "common/LockGuard.h"
#include "common/Log.h"

bool Keyboard::ifCmdCanBeSent()
{
    if (mStatus->getConnectStatus() != CONNECT_STATUS_SUCC) {
        LOG_ERR("connect != CONNECT_STATUS_SUCC\r\n");
        return false;
    }
    if (mStatus->getActiveInterface() == ACTIVE_INTERFACE_NETWORK &&
        mStatus->getNetworkStatus() != NETWORK_STATUS_SETUP_SUCC) {
        LOG_ERR("network != NETWORK_STATUS_SETUP_SUCC\r\n");
        return false;
    }
    return true;
}

int Keyboard::sendThroughGate(int (ProtocolFactory::*op)(int, CtrlParam *), int cmd, CtrlParam *param,
                              bool showResult)
{
    int result = CTRL_RESULT_FAIL;
    if (!ifCmdCanBeSent()) {
        return -1;
    }
    {
        ReadLockGuard guard(&mRwLock);
        if (mProtocol != nullptr) {
            result = (mProtocol->*op)(cmd, param);
        }
    }
    if (result == CTRL_RESULT_SUCC) {
        return 0;
    }
    if (showResult && mStatus->getPage() == MENU_PAGE_CONTROL) {
        int32_t shown = result;
        refreshUi(REFRESH_CONTROL_RESULT, &shown, static_cast<int>(sizeof(shown)));
    }
    return -1;
}

int Keyboard::ptzCtrl(int cmd, CtrlParam *param, bool showResult)
{
    int rc = sendThroughGate(&ProtocolFactory::ptzCtrl, cmd, param, showResult);
    if (rc == 0 && cmd == CTRL_PTZ_CALL_PRESET && param != nullptr) {
        mStatus->setLastPreset(param->preset);
    }
    return rc;
}

int Keyboard::imageCtrl(int cmd, CtrlParam *param, bool showResult)
{
    return sendThroughGate(&ProtocolFactory::imageCtrl, cmd, param, showResult);
}

int Keyboard::menuCtrl(int cmd, int value, bool showResult)
{
    // The camera-menu commands carry no value of their own (every caller passes 0); the block is
    // handed over zeroed.
    (void)value;
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    return sendThroughGate(&ProtocolFactory::menuCtrl, cmd, &param, showResult);
}

int Keyboard::otherCtrl(int cmd, CtrlParam *param, bool showResult)
{
    return sendThroughGate(&ProtocolFactory::otherCtrl, cmd, param, showResult);
}

int Keyboard::inquireImage(int cmd, CtrlParam *param)
{
    int result = CTRL_RESULT_FAIL;
    {
        ReadLockGuard guard(&mRwLock);
        if (mProtocol != nullptr) {
            result = mProtocol->imageCtrl(cmd, param);
        }
    }
    return result == CTRL_RESULT_SUCC ? 0 : -1;
}
