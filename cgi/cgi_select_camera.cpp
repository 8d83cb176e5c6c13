// cgi_select_camera: selects the camera of the field "camId" (its channel).
#include "cgi/CgiProgram.h"

int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    int32_t value = formInt("camId");
    printRequestResult(CGI_MSG_SELECT_CAMERA, &value, sizeof(value));
    return 0;
}
