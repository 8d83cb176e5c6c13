// cgi_get_joystick_z: the keypad's calibration value "joystickZ".
#include "cgi/CalibrationValue.h"
#include "cgi/CgiCommon.h"

int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    runCalibrationValue(CGI_MSG_GET_JOYSTICK_Z, "joystickZ");
    return 0;
}
