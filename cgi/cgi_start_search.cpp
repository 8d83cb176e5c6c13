// cgi_start_search: starts the device search (or the NDI search, which this unit does not run).
#include <cstring>

#include "cgi/CgiProgram.h"
#include "cgi/WebForm.h"

int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    char type[128];
    webFormString("type", type, sizeof(type));
    printRequestResult(strstr(type, "ndi") != nullptr ? CGI_MSG_START_NDI_SEARCH : CGI_MSG_START_SEARCH, nullptr, 0);
    return 0;
}
