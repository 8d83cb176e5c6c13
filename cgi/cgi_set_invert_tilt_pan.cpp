// cgi_set_invert_tilt_pan: the joystick inversion from a JSON body.
#include <cjson/cJSON.h>

#include "cgi/CgiProgram.h"
#include "status/CgiPayloads.h"

int cgiMain()
{
    cJSON *body = readJsonBody();
    int tilt = -1;
    int pan = -1;
    bool ok = body != nullptr && jsonGetInt(body, "invertTilt", &tilt) && tilt >= 0 &&
              jsonGetInt(body, "invertPan", &pan) && pan >= 0;
    cJSON_Delete(body);
    if (!ok) {
        printHttpResult(WEB_RESULT_FAIL);
        return 0;
    }
    CgiInvertInfo inv = {tilt, pan};
    printHttpResult(cgiRequest(CGI_MSG_SET_INVERT_TILT_PAN, &inv, sizeof(inv)));
    return 0;
}
