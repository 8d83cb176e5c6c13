// cgi_set_serialnumber: the unit's serial number from a JSON body.
#include <cjson/cJSON.h>
#include <cstring>

#include "cgi/CgiProgram.h"

// The serial number is copied out of the JSON body, which is then freed before the request is
// sent.
int cgiMain()
{
    cJSON *body = readJsonBody();
    char serial[64];
    // All 64 bytes are sent, including those after the text.
    memset(serial, 0, sizeof(serial));
    bool ok = body != nullptr && jsonGetString(body, "serialnumber", serial, sizeof(serial));
    cJSON_Delete(body);
    printHttpResult(ok ? waitFailIsFail(cgiRequest(CGI_MSG_SET_SERIALNUMBER, serial, sizeof(serial)))
                       : WEB_RESULT_FAIL);
    return 0;
}
