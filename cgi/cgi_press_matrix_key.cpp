// cgi_press_matrix_key: presses the matrix key of the field "key".
#include "cgi/CgiProgram.h"

int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    int32_t value = formInt("key");
    printRequestResult(CGI_MSG_PRESS_MATRIX_KEY, &value, sizeof(value));
    return 0;
}
