// The custom-button programs' shared parts; see CustomButtons.h.
#include "cgi/CustomButtons.h"

#include <cstdlib>

#include "cgi/CgiProgram.h"
#include "common/Utils.h"

// Fills in the defaults of custom-button records and picks the request types that read or save
// them. fetchCustomButton takes the number from the form, lets customRequestType choose the type,
// and hands out the record only when cgiFetchRecord succeeds and the command count is not
// negative.
void setCustomSlotDefaults(CustomButton *button)
{
    for (CustomCommand &c : button->commandContent) {
        copyString(c.ip, CGI_CUSTOM_DEFAULT_IP, sizeof(c.ip));
        c.port = CGI_CUSTOM_DEFAULT_PORT;
    }
}

int customRequestType(int item, bool get, int numbered)
{
    // With numbered 3, item 2 gives the first numbered type plus 1, so those message types must be
    // consecutive; item 4 takes the general type.
    if (item >= 1 && item <= numbered)
        return (get ? CGI_MSG_GET_CUSTOM_1 : CGI_MSG_SET_CUSTOM_1) + item - 1;
    return get ? CGI_MSG_GET_CUSTOM : CGI_MSG_SET_CUSTOM;
}

CgiCustomButtonInfo *fetchCustomButton(int numbered, int32_t *item, int *result)
{
    *item = formInt("item", 4096);
    *result = WEB_RESULT_FAIL;
    if (*item < 1)
        return nullptr;
    CgiCustomButtonInfo *info = static_cast<CgiCustomButtonInfo *>(malloc(sizeof(CgiCustomButtonInfo)));
    if (info == nullptr)
        return nullptr;
    *result = cgiFetchRecord(customRequestType(*item, true, numbered), item, sizeof(*item), info, sizeof(*info));
    if (*result == WEB_RESULT_OK && info->button.totalCommand < 0)
        *result = WEB_RESULT_FAIL;
    // A failed fetch and a negative count share this exit, so the caller owns memory only when the
    // return is not null.
    if (*result != WEB_RESULT_OK) {
        free(info);
        return nullptr;
    }
    return info;
}
