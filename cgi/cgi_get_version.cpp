// cgi_get_version: the versions and the serial number.
#include <cstring>
#include <string>

#include "cgi/CgiProgram.h"
#include "status/CgiPayloads.h"

// Fetches one version record and assembles the JSON by hand, which is why each text goes through
// jsonEscaped with its field size.
int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    CgiVersionInfo v;
    // The result is reported as it came, without the waitFailIsFail step that the system settings
    // program applies.
    int r = cgiFetchRecord(CGI_MSG_GET_VERSION, nullptr, 0, &v, sizeof(v));
    if (r != WEB_RESULT_OK) {
        printHttpResult(r);
        return 0;
    }
    std::string text = "{\"result\":\"0\",\"hardware\":\"" + jsonEscaped(v.hardware, sizeof(v.hardware)) +
                       "\",\"software\":\"" + jsonEscaped(v.software, sizeof(v.software)) + "\",\"web\":\"" +
                       jsonEscaped(v.web, sizeof(v.web)) + "\",\"serialnumber\":\"" +
                       jsonEscaped(v.serialnumber, sizeof(v.serialnumber)) + "\"}";
    printHttpText(text.c_str());
    return 0;
}
