// cgi_get_search_status: 0 when the device search has finished, 3 while it runs, else -1.
#include "cgi/CgiProgram.h"

int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    CgiMsgHeader reply;
    int r = cgiRequest(CGI_MSG_GET_SEARCH_STATUS, nullptr, 0, &reply);
    if (r == WEB_RESULT_FAIL && reply.success == 0 && reply.errorCode == CGI_ERR_SEARCH_IN_PROGRESS)
        r = WEB_RESULT_SEARCHING;
    printHttpResult(r);
    return 0;
}
