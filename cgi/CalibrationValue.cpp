// The four calibration programs; see CalibrationValue.h.
#include "cgi/CalibrationValue.h"

#include <cjson/cJSON.h>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "status/CgiPayloads.h"

void runCalibrationValue(int msgType, const char *name)
{
    CgiJoystickValue value;
    int r = waitFailIsFail(cgiFetchRecord(msgType, nullptr, 0, &value, sizeof(value)));
    if (r == WEB_RESULT_OK) {
        // The search stops one byte before the end of the field, so there is room for the
        // terminator even when the field arrives full and unterminated.
        size_t len = strnlen(value.value, sizeof(value.value) - 1);
        value.value[len] = '\0';
        // Starting from the length makes empty text fail. A minus sign is no digit, so "-5" fails
        // too, while "012" passes and is printed with its leading zero.
        bool digits = len > 0;
        for (size_t i = 0; i < len; i++)
            digits = digits && value.value[i] >= '0' && value.value[i] <= '9';
        if (!digits)
            r = WEB_RESULT_FAIL;
    }
    if (r != WEB_RESULT_OK) {
        printHttpResult(r);
        return;
    }
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddStringToObject(doc, "result", "0");
    cJSON_AddStringToObject(doc, name, value.value);
    printJsonDocument(doc);
    cJSON_Delete(doc);
}
