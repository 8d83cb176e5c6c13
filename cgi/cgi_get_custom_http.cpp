// cgi_get_custom_http: a preset-recall button as JSON.
#include <cjson/cJSON.h>
#include <cstdlib>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "cgi/CustomButtons.h"

// Fetches one button record and prints it as a JSON document. The last command supplies the
// httpCgi object, with its command text as the URL, and the commands before it become the rows of
// data. A button without commands answers a bare zero result whatever its type, while one with
// commands must be of type "supprehttp". The pointers b and last reach into the fetched record, so
// it is freed only after the document is filled.
int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

int cgiMain()
{
    int32_t item = 0;
    int r = WEB_RESULT_FAIL;
    CgiCustomButtonInfo *info = fetchCustomButton(1, &item, &r);
    const CustomButton *b = info != nullptr ? &info->button : nullptr;
    if (r == WEB_RESULT_OK && b->totalCommand > 0 && strncmp(b->type, "supprehttp", sizeof(b->type)) != 0)
        r = WEB_RESULT_FAIL;
    if (r != WEB_RESULT_OK) {
        free(info);
        printHttpResult(r);
        return 0;
    }
    if (b->totalCommand == 0) {
        free(info);
        printHttpText("{\"result\":\"0\"}");
        return 0;
    }
    int total = b->totalCommand < CUSTOM_COMMAND_MAX ? b->totalCommand : CUSTOM_COMMAND_MAX;
    const CustomCommand &last = b->commandContent[total - 1];
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddNumberToObject(doc, "result", 0);
    cJSON_AddNumberToObject(doc, "totalButton", b->totalButton);
    cJSON *http = cJSON_AddObjectToObject(doc, "httpCgi");
    cJSON_AddNumberToObject(http, "enable", last.enable);
    jsonAddField(http, "url", last.command, sizeof(last.command));
    cJSON *data = cJSON_AddArrayToObject(doc, "data");
    // With a total of 3, commands 0 and 1 become rows and command 2 is httpCgi; with a total of 1
    // the array stays empty.
    for (int k = 0; k < total - 1; k++) {
        const CustomCommand &c = b->commandContent[k];
        cJSON *row = cJSON_CreateObject();
        cJSON_AddNumberToObject(row, "group", c.group);
        cJSON_AddNumberToObject(row, "camid", c.camid);
        cJSON_AddNumberToObject(row, "preset", c.preset);
        cJSON_AddNumberToObject(row, "enable", c.enable);
        cJSON_AddItemToArray(data, row);
    }
    free(info);
    printJsonDocument(doc);
    cJSON_Delete(doc);
    return 0;
}
