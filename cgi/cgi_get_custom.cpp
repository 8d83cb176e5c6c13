// cgi_get_custom: a general custom button as format-built JSON. The button's password is never
// printed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cgi/CgiProgram.h"
#include "cgi/CustomButtons.h"

// Fetches one button record, builds its complete JSON text and prints it, or prints a result code
// when a step fails. buttonText writes the head and gathers the per-command lists in one pass,
// calling commandText for each command's content. Printing waits until the whole text exists, so a
// command that cannot be shown gives an error code and not half a document.
int cgiProgramAccess()
{
    return WEB_ACCESS_USER;
}

namespace {

std::string number(int value)
{
    return std::to_string(value);
}

// The member of command c; false for a command that cannot be shown.
bool commandText(const CustomCommand &c, std::string *out)
{
    // The field size bounds the comparison, so a type that fills its field without a terminator is
    // not read past its end.
    if (strncmp(c.commandType, "string", sizeof(c.commandType)) == 0) {
        *out = jsonEscaped(c.command, sizeof(c.command));
        return true;
    }
    // The count comes from the record, so it is checked before the loop uses it as an index into
    // command.
    if (strncmp(c.commandType, "hex", sizeof(c.commandType)) != 0 || c.byte < 1 || c.byte > CUSTOM_HEX_BYTES_MAX)
        return false;
    out->clear();
    for (int i = 0; i < c.byte; i++) {
        char hex[4];
        // Without the cast a negative char would widen to ffffffff and be cut to "fff"; with it
        // the bytes 01 and ff give "01,ff".
        snprintf(hex, sizeof(hex), "%02x", static_cast<unsigned char>(c.command[i]));
        if (i > 0)
            *out += ',';
        *out += hex;
    }
    return true;
}

// The JSON text of button item; false when it cannot be shown.
bool buttonText(int item, const CustomButton &b, std::string *out)
{
    std::string head = "{\"result\":\"0\",\"item\":\"" + number(item) + "\",\"totalButton\":\"" +
                       number(b.totalButton) + "\",\"netType\":\"" + jsonEscaped(b.type, sizeof(b.type)) + "\"";
    // A button without commands, or an item above totalButton, is still a success, but only the
    // head is sent.
    if (b.totalCommand == 0 || b.totalButton < item) {
        *out = head + "}";
        return true;
    }
    int total = b.totalCommand < CUSTOM_COMMAND_MAX ? b.totalCommand : CUSTOM_COMMAND_MAX;
    std::string ips, ports, delays, types, toggles, arrs;
    for (int k = 0; k < total; k++) {
        const CustomCommand &c = b.commandContent[k];
        const char *sep = k > 0 ? "," : "";
        // Addresses are joined with "&", the other lists with ",".
        ips += (k > 0 ? "&" : "") + jsonEscaped(c.ip, sizeof(c.ip));
        ports += sep + number(c.port);
        delays += sep + number(c.delay);
        types += sep + jsonEscaped(c.commandType, sizeof(c.commandType));
        toggles += sep + jsonEscaped(c.toggleValue, sizeof(c.toggleValue));
        std::string command;
        if (!commandText(c, &command))
            return false;
        // Keys count from 1: two commands give "arr1" and "arr2".
        arrs += std::string(sep) + "\"arr" + number(k + 1) + "\":\"" + command + "\"";
    }
    *out = head + ",\"ip\":\"" + jsonEscaped(b.ip, sizeof(b.ip)) + "\",\"port\":\"" + number(b.port) +
           "\",\"uname\":\"" + jsonEscaped(b.username, sizeof(b.username)) + "\",\"pwd\":\"\",\"ibaud\":\"" +
           number(b.baudrate) + "\",\"enToggle\":\"" + jsonEscaped(b.enableToggle, sizeof(b.enableToggle)) +
           "\",\"commandTypeStr\":\"" + types + "\",\"togglearr\":\"" + toggles + "\",\"iparr\":\"" + ips +
           "\",\"portarr\":\"" + ports + "\",\"delay\":\"" + delays + "\"," + arrs + "}";
    return true;
}

} // namespace

int cgiMain()
{
    int32_t item = 0;
    int r = WEB_RESULT_FAIL;
    CgiCustomButtonInfo *info = fetchCustomButton(5, &item, &r);
    std::string text;
    if (info != nullptr && !buttonText(item, info->button, &text))
        r = WEB_RESULT_FAIL;
    if (info != nullptr) {
        // The record holds the button's password, so it is wiped before the memory is released.
        explicit_bzero(info, sizeof(*info));
        free(info);
    }
    if (r != WEB_RESULT_OK)
        printHttpResult(r);
    else
        printHttpText(text.c_str());
    return 0;
}
