// cgi_get_onvif_search_results: the search results in the ONVIF page's row form (a flag and the
// control port beside the address and model).
#include <cjson/cJSON.h>
#include <cstdint>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "cgi/SearchResults.h"

int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

namespace {

void printRow(cJSON *object, const unsigned char *bytes)
{
    int32_t isAdd = 0;
    int32_t ctrlPort = 0;
    memcpy(&isAdd, bytes, sizeof(isAdd));
    memcpy(&ctrlPort, bytes + 4, sizeof(ctrlPort));
    cJSON_AddNumberToObject(object, "isAdd", isAdd);
    jsonAddField(object, "ip", reinterpret_cast<const char *>(bytes + 8), 32);
    cJSON_AddNumberToObject(object, "ctrlPort", ctrlPort);
    jsonAddField(object, "model", reinterpret_cast<const char *>(bytes + 40), 96);
}

} // namespace

int cgiMain()
{
    runSearchResults(printRow);
    return 0;
}
