// cgi_get_onvif_devices: the camera list in the ONVIF page's form.
#include "cgi/DeviceLists.h"

int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    runGetOnvifDevices(CGI_MSG_GET_DEVICES, "camId");
    return 0;
}
