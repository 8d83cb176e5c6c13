// cgi_get_selected_camera: the channel of the selected camera.
#include <cstdio>
#include <cstring>

#include "cgi/CgiProgram.h"

// Fetches the channel as one 32-bit number and prints it as quoted text: channel 5 gives a camId
// of "5".
int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    int32_t channel = 0;
    int r = cgiFetchRecord(CGI_MSG_GET_SELECTED_CAMERA, nullptr, 0, &channel, sizeof(channel));
    if (r != WEB_RESULT_OK) {
        printHttpResult(r);
        return 0;
    }
    // The longest channel, -2147483648, makes 37 characters, so nothing is cut.
    char text[64];
    snprintf(text, sizeof(text), "{\"result\":\"%d\", \"camId\":\"%d\"}", 0, channel);
    printHttpText(text);
    return 0;
}
