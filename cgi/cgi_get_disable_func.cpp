// cgi_get_disable_func: the five disable switches as JSON.
#include <cjson/cJSON.h>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "status/CgiPayloads.h"

// Fetches one record of switches and prints them as plain numbers beside a result that is the
// string "0". A failed fetch passes through waitFailIsFail and is answered with a result code
// alone.
int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    DisableFunc f;
    int r = waitFailIsFail(cgiFetchRecord(CGI_MSG_GET_DISABLE_FUNC, nullptr, 0, &f, sizeof(f)));
    // f has no initial value, so it may be read only after this check.
    if (r != WEB_RESULT_OK) {
        printHttpResult(r);
        return 0;
    }
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddStringToObject(doc, "result", "0");
    cJSON_AddNumberToObject(doc, "disableTilt", f.disableTilt);
    cJSON_AddNumberToObject(doc, "disablePan", f.disablePan);
    cJSON_AddNumberToObject(doc, "disableJoystickZoom", f.disablejoystickZoom);
    cJSON_AddNumberToObject(doc, "disableKnobZoom", f.disableknobZoom);
    cJSON_AddNumberToObject(doc, "disableFocus", f.disableFocus);
    printJsonDocument(doc);
    cJSON_Delete(doc);
    return 0;
}
