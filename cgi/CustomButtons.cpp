// The custom-button programs' shared parts; see CustomButtons.h.
#include "cgi/CustomButtons.h"

#include "common/Utils.h"

void setCustomSlotDefaults(CustomButton *button)
{
    for (CustomCommand &c : button->commandContent) {
        copyString(c.ip, CGI_CUSTOM_DEFAULT_IP, sizeof(c.ip));
        c.port = CGI_CUSTOM_DEFAULT_PORT;
    }
}

int customRequestType(int item, bool get, int numbered)
{
    if (item >= 1 && item <= numbered)
        return (get ? CGI_MSG_GET_CUSTOM_1 : CGI_MSG_SET_CUSTOM_1) + item - 1;
    return get ? CGI_MSG_GET_CUSTOM : CGI_MSG_SET_CUSTOM;
}
