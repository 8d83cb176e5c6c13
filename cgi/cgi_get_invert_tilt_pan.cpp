// cgi_get_invert_tilt_pan: the joystick inversion as JSON.
#include <cjson/cJSON.h>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "status/CgiPayloads.h"

// Fetches one inversion record and prints its two values as numbers inside a nested data object,
// or a result code when the fetch fails.
int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    CgiInvertInfo inv;
    int r = waitFailIsFail(cgiFetchRecord(CGI_MSG_GET_INVERT_TILT_PAN, nullptr, 0, &inv, sizeof(inv)));
    // inv is uninitialised until the fetch succeeds, so this return must stay ahead of its use.
    if (r != WEB_RESULT_OK) {
        printHttpResult(r);
        return 0;
    }
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddStringToObject(doc, "result", "0");
    cJSON *data = cJSON_AddObjectToObject(doc, "data");
    cJSON_AddNumberToObject(data, "invertTilt", inv.invertTilt);
    cJSON_AddNumberToObject(data, "invertPan", inv.invertPan);
    printJsonDocument(doc);
    cJSON_Delete(doc);
    return 0;
}
