// cgi_get_devices_by_key: the camera list by address or by camera number.
#include <cstring>

#include "cgi/DeviceLists.h"
#include "cgi/WebForm.h"

int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    char item[4096];
    webFormString("item", item, sizeof(item));
    if (strcmp(item, "ip") == 0)
        runGetOnvifDevices(CGI_MSG_GET_DEVICES_BY_IP, "camID");
    else if (strcmp(item, "camID") == 0)
        runGetOnvifDevices(CGI_MSG_GET_DEVICES_BY_CHANNEL, "camID");
    else
        printHttpResult(WEB_RESULT_FAIL);
    return 0;
}
