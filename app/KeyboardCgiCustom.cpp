// Web requests of the custom buttons: save one, read one, lower the number of buttons in use. They
// work on copies read from custom_button.xml and never touch the button being run. A save keeps the
// stored username and password (the page never sees the password: it is masked in every reply).
#include "app/Keyboard.h"

#include <cstring>

#include "app/CgiServer.h"
#include "common/Log.h"
#include "common/Utils.h"
#include "status/CgiPayloads.h"
#include "store/CustomButtonXml.h"

namespace {

int32_t requestType(const void *message)
{
    int32_t type;
    memcpy(&type, message, sizeof(type));
    return type;
}

bool requestHolds(const void *message, int len, size_t payload)
{
    return message != nullptr && len >= CGI_MSG_HEADER_LEN && static_cast<size_t>(len - CGI_MSG_HEADER_LEN) >= payload;
}

// The button a request names: its type for the five fixed ones, else number (the item or the
// payload); 0 for one outside 1..32.
int buttonOf(int32_t type, int32_t firstFixed, int32_t number)
{
    if (type >= firstFixed && type < firstFixed + 5) {
        return type - firstFixed + 1;
    }
    if (number < 1 || number > CUSTOM_BUTTON_MAX) {
        LOG_ERR("button Num error ");
        return 0;
    }
    return number;
}

int answer(int clientFd, void *message, bool ok)
{
    return replyCgiMessage(clientFd, message, ok, 0);
}

} // namespace

int Keyboard::onSetCustom(int clientFd, void *message, int len)
{
    if (!requestHolds(message, len, sizeof(CgiCustomButtonInfo))) {
        return answer(clientFd, message, false);
    }
    CgiCustomButtonInfo request;
    memcpy(&request, static_cast<const unsigned char *>(message) + CGI_MSG_HEADER_LEN, sizeof(request));
    int number = buttonOf(requestType(message), CGI_MSG_SET_CUSTOM_1, request.item);
    CustomButton stored;
    if (number == 0 || getCustomButton(&stored, number) != 0) {
        return answer(clientFd, message, false);
    }
    CustomButton *b = &request.button;
    if (b->totalCommand < 0 || b->totalButton < 1 || b->totalButton > CUSTOM_BUTTON_MAX) {
        return answer(clientFd, message, false);
    }
    // The request's texts need not be terminated.
    b->type[sizeof(b->type) - 1] = '\0';
    b->enableToggle[sizeof(b->enableToggle) - 1] = '\0';
    b->ip[sizeof(b->ip) - 1] = '\0';
    if (strcmp(b->type, "tcp") == 0 || strcmp(b->type, "udp") == 0) {
        copyString(stored.ip, b->ip, static_cast<int>(sizeof(stored.ip)));
        stored.port = b->port;
    } else if (strcmp(b->type, "uart") == 0) {
        stored.baudrate = b->baudrate;
    } else if (strcmp(b->type, "supprehttp") == 0) {
        if (buildSuppreHttpCommands(b) != 0) {
            return answer(clientFd, message, false);
        }
    } else if (strcmp(b->type, "http") != 0) {
        return answer(clientFd, message, false);
    }
    stored.totalCommand = b->totalCommand;
    stored.totalButton = b->totalButton;
    copyString(stored.type, b->type, static_cast<int>(sizeof(stored.type)));
    copyString(stored.enableToggle, b->enableToggle, static_cast<int>(sizeof(stored.enableToggle)));
    memcpy(stored.commandContent, b->commandContent, sizeof(stored.commandContent));
    return answer(clientFd, message, modifyCustomButton(stored, number) == 0);
}

int Keyboard::onGetCustom(int clientFd, void *message, int len)
{
    int32_t type = requestType(message);
    int32_t asked = 0;
    if (type == CGI_MSG_GET_CUSTOM) {
        if (!requestHolds(message, len, sizeof(asked))) {
            return answer(clientFd, message, false);
        }
        memcpy(&asked, static_cast<const unsigned char *>(message) + CGI_MSG_HEADER_LEN, sizeof(asked));
    }
    int number = buttonOf(type, CGI_MSG_GET_CUSTOM_1, asked);
    if (number == 0) {
        return answer(clientFd, message, false);
    }
    CgiCustomButtonInfo info;
    memset(&info, 0, sizeof(info));
    info.item = number;
    if (getCustomButton(&info.button, number) != 0) {
        LOG_ERR("getCustomButton error");
        return answer(clientFd, message, false);
    }
    maskCgiPassword(info.button.password, sizeof(info.button.password));
    return replyCgiMessage(clientFd, message, true, 0, &info, static_cast<int>(sizeof(info)));
}

int Keyboard::onSetTotalButton(int clientFd, void *message, int len)
{
    if (!requestHolds(message, len, sizeof(int32_t))) {
        return answer(clientFd, message, false);
    }
    int32_t total;
    memcpy(&total, static_cast<const unsigned char *>(message) + CGI_MSG_HEADER_LEN, sizeof(total));
    CustomButton first;
    // The number can only be lowered or kept; the file's checks refuse one below 1.
    bool ok = getCustomButton(&first, 1) == 0 && first.totalButton >= total;
    if (ok) {
        first.totalButton = total;
        ok = modifyCustomButton(first, 1) == 0;
    }
    return answer(clientFd, message, ok);
}
