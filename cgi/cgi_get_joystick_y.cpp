// cgi_get_joystick_y: the keypad's calibration value "joystickY".
#include "cgi/CalibrationValue.h"
#include "cgi/CgiCommon.h"

int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    runCalibrationValue(CGI_MSG_GET_JOYSTICK_Y, "joystickY");
    return 0;
}
