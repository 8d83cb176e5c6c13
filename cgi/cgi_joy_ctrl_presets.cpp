// cgi_joy_ctrl_presets: the preset interface of outside controllers: recall on a given camera or on
// the selected one, and the inquiry of the last recall. Every failure answers "FAIL".
#include <cjson/cJSON.h>
#include <cstdlib>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "cgi/WebForm.h"
#include "status/CgiPayloads.h"

// Maps the fields f and action to one controller message and answers in text or JSON. type carries
// the decision: it stays 0 for a pair that is not recognised, and the program then answers "FAIL"
// without contacting the controller. Both kinds of recall share one request path that answers "OK"
// or "FAIL", while the inquiry fetches a record and prints it.
int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

namespace {

bool fieldIs(const char *name, const char *want)
{
    // An absent field reads as empty text and so matches none of the words tested here.
    char text[128];
    webFormString(name, text, sizeof(text));
    return strcmp(text, want) == 0;
}

} // namespace

int cgiMain()
{
    CgiPresetInfo preset;
    // Fields that a branch does not set go out as 0.
    memset(&preset, 0, sizeof(preset));
    int type = 0;
    if (fieldIs("f", "directpresets")) {
        if (fieldIs("action", "recall")) {
            preset.group = formInt("group");
            preset.camid = formInt("camid");
            preset.preset = formInt("preset");
            preset.presetspeed = formInt("presetspeed");
            type = CGI_MSG_JOY_CTRL_DIRECT_PRESETS;
        }
    } else if (fieldIs("f", "presets")) {
        if (fieldIs("action", "recall")) {
            // group and camid stay 0 here, because this recall is for the selected camera.
            preset.preset = formInt("preset");
            preset.presetspeed = formInt("presetspeed");
            type = CGI_MSG_JOY_CTRL_PRESETS;
        }
    } else if (fieldIs("f", "inquiry")) {
        if (fieldIs("action", "status"))
            type = CGI_MSG_JOY_CTRL_INQUIRY;
    }
    if (type == 0) {
        printHttpText("FAIL");
        return 0;
    }
    if (type != CGI_MSG_JOY_CTRL_INQUIRY) {
        printHttpText(cgiRequest(type, &preset, sizeof(preset)) == WEB_RESULT_OK ? "OK" : "FAIL");
        return 0;
    }
    // Filled only by a successful fetch, so it is not read on the failure path.
    CgiPresetInfo answer;
    if (cgiFetchRecord(type, &preset, sizeof(preset), &answer, sizeof(answer)) != WEB_RESULT_OK) {
        printHttpText("FAIL");
        return 0;
    }
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddNumberToObject(doc, "group", answer.group);
    cJSON_AddNumberToObject(doc, "camid", answer.camid);
    cJSON_AddNumberToObject(doc, "preset", answer.preset);
    printJsonDocument(doc);
    cJSON_Delete(doc);
    return 0;
}
