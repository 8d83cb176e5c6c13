// The two search-result programs; see SearchResults.h.
#include "cgi/SearchResults.h"

#include <cjson/cJSON.h>
#include <cstdlib>

#include "cgi/CgiProgram.h"
#include "status/CgiPayloads.h"

// Fetches the search results as one block, steps through it in SearchResultInfo-sized rows and
// leaves the members of each JSON object to printRow, so programs with different output share the
// same fetching, error answer and clean-up.
void runSearchResults(SearchRowPrinter printRow)
{
    size_t got = 0;
    int r = WEB_RESULT_FAIL;
    unsigned char *rows = static_cast<unsigned char *>(cgiFetchAll(CGI_MSG_GET_SEARCH_RESULTS, nullptr, 0, &got, &r));
    if (rows == nullptr) {
        printHttpResult(r);
        return;
    }
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddStringToObject(doc, "result", "0");
    cJSON *data = cJSON_AddArrayToObject(doc, "data");
    // Comparing the end of the row with got leaves out a partial last row; an empty list prints an
    // empty "data" array.
    for (size_t off = 0; data != nullptr && off + sizeof(SearchResultInfo) <= got; off += sizeof(SearchResultInfo)) {
        cJSON *row = cJSON_CreateObject();
        printRow(row, rows + off);
        cJSON_AddItemToArray(data, row);
    }
    free(rows);
    printJsonDocument(doc);
    cJSON_Delete(doc);
}
