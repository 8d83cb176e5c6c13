// cgi_set_total_button: how many custom buttons exist.
#include "cgi/CgiProgram.h"

int cgiMain()
{
    int32_t total = formInt("totalButton", 4096);
    if (total < 4 || total > 32) {
        printHttpResult(WEB_RESULT_FAIL);
        return 0;
    }
    printRequestResult(CGI_MSG_SET_TOTAL_BUTTON, &total, sizeof(total));
    return 0;
}
