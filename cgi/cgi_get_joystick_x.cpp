// cgi_get_joystick_x: the keypad's calibration value "joystickX".
#include "cgi/CalibrationValue.h"
#include "cgi/CgiCommon.h"

int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    runCalibrationValue(CGI_MSG_GET_JOYSTICK_X, "joystickX");
    return 0;
}
