// cgi_call_preset: recalls the preset of the field "presetId" on the selected camera. A number of
// more than three digits is refused rather than cut into another preset.
#include <cstdlib>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "cgi/WebForm.h"

int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    char text[128];
    webFormString("presetId", text, sizeof(text));
    if (strlen(text) > 3) {
        printHttpResult(WEB_RESULT_FAIL);
        return 0;
    }
    int32_t preset = atoi(text);
    printRequestResult(CGI_MSG_CALL_PRESET, &preset, sizeof(preset));
    return 0;
}
