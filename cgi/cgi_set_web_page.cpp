// cgi_set_web_page: tells the controller which page the browser shows.
#include <cstring>

#include "cgi/CgiProgram.h"
#include "status/CgiPayloads.h"

// The form field "key" is looked up in a table of page names, and the number of the matching entry
// is sent. A missing or unknown key sends nothing and answers WEB_RESULT_FAIL.
int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    const struct {
        const char *text;
        int32_t page;
    } pages[] = {{"devices", WEB_PAGE_DEVICES},
                 {"control", WEB_PAGE_CONTROL},
                 {"matrix mode", WEB_PAGE_MATRIX_MODE},
                 {"keyboard setting", WEB_PAGE_KEYBOARD_SETTING},
                 {"custom", WEB_PAGE_CUSTOM},
                 {"search", WEB_PAGE_SEARCH}};
    char key[128];
    if (formText("key", key, sizeof(key))) {
        for (const auto &p : pages) {
            // The whole text must match, case included: "Devices" finds no entry.
            if (strcmp(key, p.text) == 0) {
                printRequestResult(CGI_MSG_SET_WEB_PAGE, &p.page, sizeof(p.page));
                return 0;
            }
        }
    }
    printHttpResult(WEB_RESULT_FAIL);
    return 0;
}
