// cgi_set_custom: a general custom button (HTTP, TCP, UDP or serial commands) from form fields.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "cgi/CustomButtons.h"
#include "common/Utils.h"
#include "cgi/WebForm.h"

namespace {

// Form fields become one CgiCustomButtonInfo, which cgiMain zeroes, has readButton fill and sends
// only when that returns true. readButton depends on its order: the counts come first because they
// bound the lists, then the slot defaults, then the lists that overwrite them. The command texts
// come last, since the commandType and byte already stored in a slot decide how its text is read.
// forEachToken spreads one delimited field over the slots, and parseHexCommand turns a hex text
// into bytes.
#define FIELD_LEN 4096

// Calls apply(k, token) for the tokens of field name split at any of separators, for k below count.
template <typename Apply> void forEachToken(const char *name, const char *separators, int count, Apply apply)
{
    // strtok_r treats neighbouring separators as one, so an empty entry takes no slot: "5,,7" puts
    // 5 in slot 0 and 7 in slot 1. Slots past the last token are not touched.
    char text[FIELD_LEN];
    webFormString(name, text, sizeof(text));
    char *save = nullptr;
    int k = 0;
    for (char *t = strtok_r(text, separators, &save); t != nullptr && k < count; t = strtok_r(nullptr, separators, &save))
        apply(k++, t);
}

// The hex command of text: exactly count comma-separated tokens of one or two hexadecimal digits
// (blanks around them allowed) into command, which is zeroed first. false when the text is not that.
bool parseHexCommand(const char *text, int count, CustomCommand *c)
{
    // count can come straight from the form's commandSize, so it is bounded before it governs any
    // write to command.
    if (count < 1 || count > CGI_CUSTOM_HEX_SEND_MAX)
        return false;
    memset(c->command, 0, sizeof(c->command));
    int k = 0;
    const char *p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        int digits = 0;
        unsigned value = 0;
        // Reading stops after a third digit, enough for the length test below to refuse the token.
        // "1f" gives 1 * 16 + 15 = 31.
        while (isxdigit(static_cast<unsigned char>(*p)) && digits < 3) {
            char d = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
            value = value * 16 + static_cast<unsigned>(d <= '9' ? d - '0' : d - 'a' + 10);
            digits++;
            p++;
        }
        while (*p == ' ' || *p == '\t')
            p++;
        // A trailing comma, as in "01,", starts one more round that finds no digit and fails here.
        // k == count refuses a surplus token before it is stored.
        if (digits < 1 || digits > 2 || k == count)
            return false;
        c->command[k++] = static_cast<char>(value);
        if (*p == '\0')
            break;
        if (*p != ',')
            return false;
        p++;
    }
    return k == count;
}

// Fills info from the form; false when the request must be refused.
bool readButton(CgiCustomButtonInfo *info)
{
    CustomButton &b = info->button;
    // totalCommand bounds the cmd[k] writes below, so a count that is too large is refused before
    // anything is indexed.
    int totalCommand = formInt("totalCommand", FIELD_LEN);
    int totalButton = formInt("totalButton", FIELD_LEN);
    if (totalCommand > CUSTOM_COMMAND_MAX || totalButton > CUSTOM_BUTTON_MAX)
        return false;
    b.totalCommand = totalCommand;
    b.totalButton = totalButton;
    char toggle[FIELD_LEN];
    // toggleMode records whether formText delivered the field, not what it says. It decides later
    // whether the toggle values come from togglearr or are all "on".
    bool toggleMode = formText("enToggle", toggle, sizeof(toggle));
    copyString(b.enableToggle, toggleMode ? toggle : "disable", sizeof(b.enableToggle));
    // Runs before the lists are read so that it cannot overwrite them; slots that a short list
    // does not reach keep what is set here.
    setCustomSlotDefaults(&b);
    CustomCommand *cmd = b.commandContent;
    forEachToken("delay", ",", totalCommand, [&](int k, char *t) { cmd[k].delay = atoi(t); });
    forEachToken("commandTypeStr", ",", totalCommand,
                 [&](int k, char *t) { copyString(cmd[k].commandType, t, sizeof(cmd[k].commandType)); });
    char netType[64];
    webFormString("netType", netType, sizeof(netType));
    copyString(b.type, netType, sizeof(b.type));
    if (strcmp(netType, "http") == 0) {
        // Overrides whatever commandTypeStr put there, so an http button never takes the hex
        // branch below.
        for (CustomCommand &c : b.commandContent)
            snprintf(c.commandType, sizeof(c.commandType), "string");
    } else if (strcmp(netType, "tcp") == 0 || strcmp(netType, "udp") == 0) {
        char ip[64];
        webFormString("ip", ip, sizeof(ip));
        copyString(b.ip, ip[0] != '\0' ? ip : CGI_CUSTOM_DEFAULT_IP, sizeof(b.ip));
        b.port = formInt("port", FIELD_LEN);
        if (b.port == 0)
            b.port = CGI_CUSTOM_DEFAULT_PORT;
        forEachToken("iparr", "&", totalCommand, [&](int k, char *t) { copyString(cmd[k].ip, t, sizeof(cmd[k].ip)); });
        forEachToken("portarr", ",", totalCommand, [&](int k, char *t) { cmd[k].port = atoi(t); });
    } else if (strcmp(netType, "uart") == 0) {
        b.baudrate = formInt("ibaud", FIELD_LEN);
    } else {
        return false;
    }
    int item = formInt("item", FIELD_LEN);
    // item counts from 1. A totalButton of 0 therefore refuses every item.
    if (item > totalButton || item < 1)
        return false;
    info->item = item;
    // Needed before the command loop: for a hex command this is the exact number of bytes
    // expected, while a string command replaces it with its own length.
    forEachToken("commandSize", ",", totalCommand, [&](int k, char *t) { cmd[k].byte = atoi(t); });
    if (!toggleMode) {
        for (CustomCommand &c : b.commandContent)
            snprintf(c.toggleValue, sizeof(c.toggleValue), "on");
    } else {
        forEachToken("togglearr", ",", totalCommand,
                     [&](int k, char *t) { copyString(cmd[k].toggleValue, t, sizeof(cmd[k].toggleValue)); });
    }
    for (int k = 1; k <= totalCommand; k++) {
        char name[16];
        // Field names count from 1 and slots from 0: arr3 fills cmd[2].
        snprintf(name, sizeof(name), "arr%d", k);
        char text[FIELD_LEN];
        webFormString(name, text, sizeof(text));
        CustomCommand *c = &cmd[k - 1];
        if (strcmp(c->commandType, "string") == 0) {
            copyString(c->command, text, sizeof(c->command));
            c->byte = static_cast<int32_t>(strlen(c->command));
        } else if (strcmp(c->commandType, "hex") == 0) {
            if (!parseHexCommand(text, c->byte, c))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int cgiMain()
{
    CgiCustomButtonInfo info;
    // The struct is sent whole, so parts that readButton leaves alone must not carry old stack
    // contents.
    memset(&info, 0, sizeof(info));
    if (!readButton(&info)) {
        printHttpResult(WEB_RESULT_FAIL);
        return 0;
    }
    printRequestResult(customRequestType(info.item, false, 5), &info, sizeof(info));
    return 0;
}
