// cgi_get_rocker_switch: the keypad's calibration value "rockerswitch".
#include "cgi/CalibrationValue.h"
#include "cgi/CgiCommon.h"

int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    runCalibrationValue(CGI_MSG_GET_ROCKER_SWITCH, "rockerswitch");
    return 0;
}
