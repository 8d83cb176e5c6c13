// cgi_del_devices: deletes the cameras whose ids the field "id" lists.
#include "cgi/DeviceLists.h"

int cgiMain()
{
    runDeleteIds(CGI_MSG_DEL_DEVICES);
    return 0;
}
