// cgi_add_onvif_devices: the ONVIF cameras of a JSON list, sent as CGI_MSG_ADD_ONVIF_DEVICES.
#include "cgi/DeviceLists.h"

int cgiMain()
{
    runSetOnvifDevices(CGI_MSG_ADD_ONVIF_DEVICES);
    return 0;
}
