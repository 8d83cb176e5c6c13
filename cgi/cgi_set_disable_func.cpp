// cgi_set_disable_func: the five disable switches from form fields.
#include <cstdlib>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "status/CgiPayloads.h"

// Five form fields are gathered and sent together as one DisableFunc. The first one that formText
// does not deliver ends the request, so no partial set goes out.
int cgiMain()
{
    const char *names[] = {"disableTilt", "disablePan", "disableJoystickZoom", "disableKnobZoom", "disableFocus"};
    int32_t values[5];
    for (int i = 0; i < 5; i++) {
        char text[128];
        if (!formText(names[i], text, sizeof(text))) {
            printHttpResult(WEB_RESULT_FAIL);
            return 0;
        }
        values[i] = atoi(text);
    }
    DisableFunc f;
    // These indices follow the order of names above; change both together.
    f.disableTilt = values[0];
    f.disablePan = values[1];
    f.disablejoystickZoom = values[2];
    f.disableknobZoom = values[3];
    f.disableFocus = values[4];
    printRequestResult(CGI_MSG_SET_DISABLE_FUNC, &f, sizeof(f));
    return 0;
}
