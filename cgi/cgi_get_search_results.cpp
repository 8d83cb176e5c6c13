// cgi_get_search_results: the devices the upgrade search found.
#include <cjson/cJSON.h>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "cgi/SearchResults.h"
#include "cgi/WebForm.h"
#include "status/CgiPayloads.h"

// Refuses searches of one type and otherwise passes printRow to runSearchResults as the formatter
// of a row.
int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

namespace {

void printRow(cJSON *object, const unsigned char *bytes)
{
    SearchResultInfo row;
    // The pointer must have a full SearchResultInfo behind it; copying avoids relying on its
    // alignment.
    memcpy(&row, bytes, sizeof(row));
    jsonAddField(object, "ip", row.ip, sizeof(row.ip));
    jsonAddField(object, "version", row.version, sizeof(row.version));
    jsonAddField(object, "model", row.model, sizeof(row.model));
}

} // namespace

int cgiMain()
{
    char type[128];
    webFormString("type", type, sizeof(type));
    // This is a substring match, so "ndi2" is refused too, while an absent field passes.
    if (strstr(type, "ndi") != nullptr) {
        printHttpResult(WEB_RESULT_FAIL);
        return 0;
    }
    runSearchResults(printRow);
    return 0;
}
