// cgi_set_custom_http: a preset-recall ("supprehttp") button from a JSON body: one recall command
// per element of "data", then the page's own URL.
#include <cjson/cJSON.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "cgi/CustomButtons.h"
#include "common/Utils.h"

namespace {

// A JSON list of n presets becomes a button with n + 1 commands: slots 0 to n - 1 hold recall URLs
// and slot n holds the page's own URL. readButton checks all members and elements before it writes
// to info, which is why its second pass over data can ignore the results of jsonGetInt. The texts
// are copied into info, so cgiMain can free the JSON tree before it answers.
bool getCount(const cJSON *object, const char *name, int *value)
{
    return jsonGetInt(object, name, value) && *value >= 0;
}

void setStringCommand(CustomCommand *c, const char *text)
{
    copyString(c->command, text, sizeof(c->command));
    // Measured on the stored copy, so byte agrees with what command holds.
    c->byte = static_cast<int32_t>(strlen(c->command));
    c->delay = 0;
    snprintf(c->commandType, sizeof(c->commandType), "string");
    snprintf(c->toggleValue, sizeof(c->toggleValue), "off");
}

// Fills info from the body; false when the request must be refused.
bool readButton(const cJSON *body, CgiCustomButtonInfo *info)
{
    int item = 0;
    int totalCommand = 0;
    int totalButton = 0;
    int enable = 0;
    const cJSON *http = cJSON_GetObjectItemCaseSensitive(body, "httpCgi");
    // cJSON returns NULL for a member of NULL, so url can be looked up before http is known to be
    // an object.
    const cJSON *url = cJSON_GetObjectItemCaseSensitive(http, "url");
    const cJSON *data = cJSON_GetObjectItemCaseSensitive(body, "data");
    if (!getCount(body, "item", &item) || !getCount(body, "totalCommand", &totalCommand) ||
        !getCount(body, "totalButton", &totalButton) || !cJSON_IsObject(http) || !getCount(http, "enable", &enable) ||
        !cJSON_IsString(url) || url->valuestring == nullptr || !cJSON_IsArray(data) || cJSON_GetArraySize(data) < 1)
        return false;
    const cJSON *element = nullptr;
    cJSON_ArrayForEach(element, data)
    {
        // v is only scratch space here; the values are read again once the whole list has passed.
        int v = 0;
        if (!getCount(element, "group", &v) || !getCount(element, "camid", &v) || !getCount(element, "preset", &v) ||
            !getCount(element, "enable", &v))
            return false;
    }
    int n = cJSON_GetArraySize(data);
    // One slot is kept back for the page's own URL, hence the limit of CUSTOM_COMMAND_MAX - 1
    // elements.
    if (n > CUSTOM_COMMAND_MAX - 1 || item < 1 || totalButton > CUSTOM_BUTTON_MAX)
        return false;
    CustomButton &b = info->button;
    info->item = item;
    b.totalButton = totalButton;
    // Derived from data, not from the body's totalCommand: 3 elements give 4 commands.
    b.totalCommand = n + 1;
    snprintf(b.type, sizeof(b.type), "supprehttp");
    snprintf(b.enableToggle, sizeof(b.enableToggle), "disable");
    setCustomSlotDefaults(&b);
    int k = 0;
    cJSON_ArrayForEach(element, data)
    {
        CustomCommand *c = &b.commandContent[k++];
        jsonGetInt(element, "group", &c->group);
        jsonGetInt(element, "camid", &c->camid);
        jsonGetInt(element, "preset", &c->preset);
        jsonGetInt(element, "enable", &c->enable);
        char recall[128];
        snprintf(recall, sizeof(recall), "http://%s/cgi-bin/ptzctrl.cgi?ptzcmd&poscall&%d",
                 CGI_CUSTOM_DEFAULT_CAMERA_IP, c->preset);
        setStringCommand(c, recall);
    }
    CustomCommand *last = &b.commandContent[n];
    // The last command takes its enable from httpCgi, not from an element of data.
    last->enable = enable;
    setStringCommand(last, url->valuestring);
    return true;
}

} // namespace

int cgiMain()
{
    cJSON *body = readJsonBody();
    CgiCustomButtonInfo info;
    memset(&info, 0, sizeof(info));
    bool ok = body != nullptr && readButton(body, &info);
    // Runs on both outcomes; cJSON_Delete accepts the NULL of a body that could not be read.
    cJSON_Delete(body);
    if (!ok) {
        printHttpResult(WEB_RESULT_FAIL);
        return 0;
    }
    printRequestResult(customRequestType(info.item, false, 1), &info, sizeof(info));
    return 0;
}
