// cgi_del_users: deletes the web users whose ids the field "id" lists.
#include "cgi/DeviceLists.h"

int cgiMain()
{
    runDeleteIds(CGI_MSG_DEL_USERS);
    return 0;
}
