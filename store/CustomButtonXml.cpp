// The custom-button file; see CustomButtonXml.h.
#include "store/CustomButtonXml.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Utils.h"
#include "store/AtomicFile.h"
#include "store/SettingsLock.h"
#include "store/XmlFile.h"

namespace {

// Numbers and command texts are read from texts of at most 1023 characters.
constexpr int kTextSize = 1024;

// The comparison is exact and case-sensitive, so "TCP" does not match "tcp". strcmp needs a real
// text here, which is why the checks built on this test for null first.
bool isOneOf(const char *text, const char *const *values, int count)
{
    for (int i = 0; i < count; i++) {
        if (strcmp(text, values[i]) == 0) {
            return true;
        }
    }
    return false;
}

// Reads leaf name of node as decimal into *out; -1 when it is missing.
int readDecimalLeaf(mxml_node_t *node, const char *name, int32_t *out)
{
    // An element that is present but empty is not a failure: its empty text goes on to
    // xmlReadDecimal. Only a failed lookup returns -1, and then *out keeps its value.
    char text[kTextSize];
    if (getElementText(node, node, name, text, sizeof(text)) != 0) {
        return -1;
    }
    *out = xmlReadDecimal(text);
    return 0;
}

// Reads leaf name of node into a fixed field (cut to its size minus one).
int readTextLeaf(mxml_node_t *node, const char *name, char *out, int size)
{
    return getElementText(node, node, name, out, size);
}

// Reads a port leaf: the check on its text, then its decimal value.
int readPortLeaf(mxml_node_t *node, int32_t *out)
{
    char text[kTextSize];
    // checkPort converts the text with the same xmlReadDecimal as the line that stores it, so the
    // value tested is the value kept. "65535" fails here and leaves *out untouched.
    if (getElementText(node, node, "port", text, sizeof(text)) != 0 || checkPort(text) != 0) {
        return -1;
    }
    *out = xmlReadDecimal(text);
    return 0;
}

// The elements of the file, each logged when missing: content and button n anywhere in the tree,
// commandContent among the button's children, command k among commandContent's.
mxml_node_t *findContent(mxml_node_t *tree)
{
    mxml_node_t *content = xmlFindAnywhere(tree, "content");
    if (content == nullptr) {
        LOG_ERR("mxmlFindElement content fail");
    }
    return content;
}

// For n = 3 the element looked for is "button3". The number is not range-checked here; one without
// an element in the file gives null, which the read and the save both turn into -2.
mxml_node_t *findButton(mxml_node_t *tree, int n)
{
    char name[32];
    snprintf(name, sizeof(name), "button%d", n);
    mxml_node_t *button = xmlFindAnywhere(tree, name);
    if (button == nullptr) {
        LOG_ERR("mxmlFindElement button fail");
    }
    return button;
}

mxml_node_t *findCommandContent(mxml_node_t *button)
{
    mxml_node_t *commands = xmlFindChild(button, "commandContent");
    if (commands == nullptr) {
        LOG_ERR("mxmlFindElement commandContent fail");
    }
    return commands;
}

// The element's name is the bare number, counted from 1, while commandContent in the record counts
// from 0. The callers therefore pair element k with entry k - 1.
mxml_node_t *findCommand(mxml_node_t *commands, int k)
{
    char name[16];
    snprintf(name, sizeof(name), "%d", k);
    mxml_node_t *numbered = xmlFindChild(commands, name);
    if (numbered == nullptr) {
        LOG_ERR("mxmlFindElement num fail");
    }
    return numbered;
}

// Fills one command from its element. The order matters: checkByte needs the command type, and the
// hex conversion needs both the type and the byte count, so those leaves are read before
// "command".
int readCommand(mxml_node_t *numbered, CustomCommand *c)
{
    char text[kTextSize];
    if (readDecimalLeaf(numbered, "group", &c->group) != 0 || readDecimalLeaf(numbered, "camid", &c->camid) != 0 ||
        readDecimalLeaf(numbered, "preset", &c->preset) != 0 || readDecimalLeaf(numbered, "enable", &c->enable) != 0 ||
        readTextLeaf(numbered, "ip", c->ip, sizeof(c->ip)) != 0 || readPortLeaf(numbered, &c->port) != 0) {
        return -1;
    }
    if (readTextLeaf(numbered, "commandType", c->commandType, sizeof(c->commandType)) != 0 ||
        checkCommandType(c->commandType) != 0) {
        return -1;
    }
    if (readTextLeaf(numbered, "toggleValue", c->toggleValue, sizeof(c->toggleValue)) != 0 ||
        checkToggleValue(c->toggleValue) != 0) {
        return -1;
    }
    // The same length can be right or wrong depending on the type: 300 passes for "string" but is
    // refused for "hex", whose limit is 256.
    if (readDecimalLeaf(numbered, "byte", &c->byte) != 0 || checkByte(c->commandType, c->byte) != 0) {
        return -1;
    }
    if (readDecimalLeaf(numbered, "delay", &c->delay) != 0) {
        return -1;
    }
    if (getElementText(numbered, numbered, "command", text, sizeof(text)) != 0) {
        return -1;
    }
    // The conversion cuts up the local text, which nothing needs afterwards. The longest list in
    // the saved form, 256 bytes, takes 256 * 3 - 1 = 767 characters and so fits the buffer. With
    // fewer tokens than c->byte the remaining bytes stay 0, because the record was zeroed by the
    // caller.
    if (strcmp(c->commandType, "hex") == 0) {
        return hexStringToBytes(text, reinterpret_cast<unsigned char *>(c->command), c->byte);
    }
    // A text longer than the field is cut to 511 characters, which leaves room for the terminator.
    copyString(c->command, text, sizeof(c->command));
    return 0;
}

// Button n of a parsed file into out (a zeroed record); 0 or -2.
int readButton(mxml_node_t *tree, int n, CustomButton *out)
{
    // The count of buttons belongs to the whole file and sits under content, so each button read
    // carries it along in its own record.
    mxml_node_t *content = findContent(tree);
    if (content == nullptr || readDecimalLeaf(content, "totalButton", &out->totalButton) != 0 ||
        checkTotalButton(out->totalButton) != 0) {
        return -2;
    }
    mxml_node_t *button = findButton(tree, n);
    if (button == nullptr) {
        return -2;
    }
    char text[kTextSize];
    // The user name and password have no check of their own and may be empty, since an element
    // without text reads as "". A missing element still fails the whole button.
    if (readTextLeaf(button, "type", out->type, sizeof(out->type)) != 0 || checkType(out->type) != 0 ||
        readTextLeaf(button, "username", out->username, sizeof(out->username)) != 0 ||
        readTextLeaf(button, "password", out->password, sizeof(out->password)) != 0) {
        return -2;
    }
    if (getElementText(button, button, "baudrate", text, sizeof(text)) != 0 || checkBaudrate(text) != 0) {
        return -2;
    }
    out->baudrate = xmlReadDecimal(text);
    if (readTextLeaf(button, "enableToggle", out->enableToggle, sizeof(out->enableToggle)) != 0 ||
        checkToggle(out->enableToggle) != 0 || readTextLeaf(button, "ip", out->ip, sizeof(out->ip)) != 0 ||
        readPortLeaf(button, &out->port) != 0) {
        return -2;
    }
    // This check must stay ahead of the loop below: it holds totalCommand to 0..10 and so keeps
    // the index k - 1 inside commandContent.
    if (readDecimalLeaf(button, "totalCommand", &out->totalCommand) != 0 || checkTotalCommand(out->totalCommand) != 0) {
        return -2;
    }
    // The container element is required even for a button with totalCommand 0, although the loop
    // then reads nothing from it.
    mxml_node_t *commands = findCommandContent(button);
    if (commands == nullptr) {
        return -2;
    }
    for (int k = 1; k <= out->totalCommand; k++) {
        mxml_node_t *numbered = findCommand(commands, k);
        if (numbered == nullptr || readCommand(numbered, &out->commandContent[k - 1]) != 0) {
            return -2;
        }
    }
    return 0;
}

int setDecimalLeaf(mxml_node_t *node, const char *name, int value)
{
    // The longest int, "-2147483648", takes 11 characters and the terminator, so 16 are enough.
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    return setElementText(node, node, name, text);
}

// A fixed text field of a record from outside may lack its terminator.
int setFieldLeaf(mxml_node_t *node, const char *name, const char *field, int size)
{
    char text[kTextSize];
    copyString(text, field, size < kTextSize ? size : kTextSize);
    return setElementText(node, node, name, text);
}

// A failure part way leaves some leaves of the tree already changed. That does not reach the file,
// because the caller gives up the whole tree without saving it.
int writeCommand(mxml_node_t *numbered, const CustomCommand *c)
{
    if (setDecimalLeaf(numbered, "group", c->group) != 0 || setDecimalLeaf(numbered, "camid", c->camid) != 0 ||
        setDecimalLeaf(numbered, "preset", c->preset) != 0 || setDecimalLeaf(numbered, "enable", c->enable) != 0 ||
        setFieldLeaf(numbered, "ip", c->ip, sizeof(c->ip)) != 0 || setDecimalLeaf(numbered, "port", c->port) != 0 ||
        setDecimalLeaf(numbered, "byte", c->byte) != 0 || setDecimalLeaf(numbered, "delay", c->delay) != 0 ||
        setFieldLeaf(numbered, "commandType", c->commandType, sizeof(c->commandType)) != 0 ||
        setFieldLeaf(numbered, "toggleValue", c->toggleValue, sizeof(c->toggleValue)) != 0) {
        return -1;
    }
    // The comparison is bounded because this is the caller's raw record: checkRecord puts
    // terminators into its own copy only, so commandType may fill all 64 characters here.
    if (strncmp(c->commandType, "hex", sizeof(c->commandType)) == 0) {
        // The buffer has to start as an empty text, since bytesToHexString appends to what it
        // finds. At 256 bytes the result needs 255 * 3 + 2 characters plus the terminator, exactly
        // the 768 available.
        char text[3 * CUSTOM_HEX_BYTES_MAX] = "";
        if (bytesToHexString(text, reinterpret_cast<const unsigned char *>(c->command), c->byte) != 0) {
            return -1;
        }
        return setElementText(numbered, numbered, "command", text);
    }
    return setFieldLeaf(numbered, "command", c->command, sizeof(c->command));
}

// The checks of the read, on the record, before the file is touched.
int checkRecord(const CustomButton *b)
{
    char text[16];
    // The record is const and its text fields may lack terminators, so the checks work on a copy
    // whose last characters can be overwritten. Without that, strcmp could run past the end of a
    // field.
    CustomButton copy;
    memcpy(&copy, b, sizeof(copy));
    copy.type[sizeof(copy.type) - 1] = '\0';
    copy.enableToggle[sizeof(copy.enableToggle) - 1] = '\0';
    if (checkTotalButton(copy.totalButton) != 0 || checkType(copy.type) != 0) {
        return -2;
    }
    // The baud rate and port checks take text, as the file supplies it. Printing the number first
    // lets the save use the very same checks as the read.
    snprintf(text, sizeof(text), "%d", copy.baudrate);
    if (checkBaudrate(text) != 0) {
        return -2;
    }
    snprintf(text, sizeof(text), "%d", copy.port);
    if (checkPort(text) != 0 || checkTotalCommand(copy.totalCommand) != 0 || checkToggle(copy.enableToggle) != 0) {
        return -2;
    }
    // The loop bound was confirmed by checkTotalCommand just above. Entries past totalCommand are
    // neither checked here nor written later.
    for (int k = 0; k < copy.totalCommand; k++) {
        CustomCommand *c = &copy.commandContent[k];
        c->commandType[sizeof(c->commandType) - 1] = '\0';
        c->toggleValue[sizeof(c->toggleValue) - 1] = '\0';
        // The read checks the command's port too: a save it would refuse must not reach the file.
        snprintf(text, sizeof(text), "%d", c->port);
        if (checkCommandType(c->commandType) != 0 || checkByte(c->commandType, c->byte) != 0 ||
            checkToggleValue(c->toggleValue) != 0 || checkPort(text) != 0) {
            return -2;
        }
    }
    return 0;
}

// Button n of the record into the parsed file; 0 or -2.
int writeButton(mxml_node_t *tree, const CustomButton *b, int n)
{
    // Saving one button also rewrites the count shared by all buttons, so the record's totalButton
    // must be the value intended for the whole file.
    mxml_node_t *content = findContent(tree);
    if (content == nullptr || setDecimalLeaf(content, "totalButton", b->totalButton) != 0) {
        return -2;
    }
    mxml_node_t *button = findButton(tree, n);
    if (button == nullptr) {
        return -2;
    }
    if (setFieldLeaf(button, "type", b->type, sizeof(b->type)) != 0 ||
        setDecimalLeaf(button, "baudrate", b->baudrate) != 0 ||
        setFieldLeaf(button, "username", b->username, sizeof(b->username)) != 0 ||
        setFieldLeaf(button, "password", b->password, sizeof(b->password)) != 0 ||
        setFieldLeaf(button, "enableToggle", b->enableToggle, sizeof(b->enableToggle)) != 0 ||
        setFieldLeaf(button, "ip", b->ip, sizeof(b->ip)) != 0 || setDecimalLeaf(button, "port", b->port) != 0 ||
        setDecimalLeaf(button, "totalCommand", b->totalCommand) != 0) {
        return -2;
    }
    mxml_node_t *commands = findCommandContent(button);
    if (commands == nullptr) {
        return -2;
    }
    // No element is created: each command from 1 to totalCommand must already have its numbered
    // element, or the save fails. Elements beyond the total keep their old texts; saving 2
    // commands over 5 leaves "3", "4" and "5" in the file, and the read ignores them because it
    // stops at totalCommand.
    for (int k = 1; k <= b->totalCommand; k++) {
        mxml_node_t *numbered = findCommand(commands, k);
        if (numbered == nullptr || writeCommand(numbered, &b->commandContent[k - 1]) != 0) {
            return -2;
        }
    }
    return 0;
}

// The callback handed to replaceFileAtomically, with the serialised document as arg. A short
// write, such as on a full disk, is reported as -1.
int writeText(FILE *fp, void *arg)
{
    const char *text = static_cast<const char *>(arg);
    size_t len = strlen(text);
    return fwrite(text, 1, len, fp) == len ? 0 : -1;
}

} // namespace

// Used on the read and, through checkRecord, on the save, as are the other range checks except
// checkIp. Changing a limit therefore changes both what can be loaded and what can be stored.
int checkTotalButton(int count)
{
    if (count < 1 || count > CUSTOM_BUTTON_MAX) {
        LOG_ERR("totalButton is invalid");
        return -1;
    }
    return 0;
}

int checkType(const char *text)
{
    static const char *const kTypes[] = {"http", "supprehttp", "tcp", "udp", "uart"};
    if (text == nullptr) {
        return -1;
    }
    if (!isOneOf(text, kTypes, 5)) {
        LOG_ERR("type is invalid");
        return -1;
    }
    return 0;
}

int checkBaudrate(const char *text)
{
    static const int kRates[] = {115200, 38400, 19200, 9600, 4800, 2400, 1200};
    if (text == nullptr) {
        return -1;
    }
    // The number is compared, not the text, and it must equal one of the listed rates: 9600
    // passes, while 57600 is refused although it lies between two of them.
    int rate = xmlReadDecimal(text);
    for (int r : kRates) {
        if (r == rate) {
            return 0;
        }
    }
    LOG_ERR("baudrate is invalid");
    return -1;
}

int checkToggle(const char *text)
{
    static const char *const kValues[] = {"enable", "disable"};
    if (text == nullptr) {
        return -1;
    }
    if (!isOneOf(text, kValues, 2)) {
        LOG_ERR("toggle is invalid  toggle %s ", text);
        return -1;
    }
    return 0;
}

int checkPort(const char *text)
{
    if (text == nullptr) {
        return -1;
    }
    int port = xmlReadDecimal(text);
    // Both ends of the 16-bit range are excluded: 0 and 65535 are refused, 1 and 65534 pass.
    if (port < 1 || port > 65534) {
        LOG_ERR("port is invalid");
        return -1;
    }
    return 0;
}

int checkTotalCommand(int count)
{
    // Zero is valid here, unlike for totalButton: a button may exist without commands.
    if (count < 0 || count > CUSTOM_COMMAND_MAX) {
        LOG_ERR("total command is invalid");
        return -1;
    }
    return 0;
}

int checkCommandType(const char *text)
{
    static const char *const kValues[] = {"hex", "string"};
    if (text == nullptr) {
        return -1;
    }
    if (!isOneOf(text, kValues, 2)) {
        LOG_ERR("command type is invalid str %s ", text);
        return -1;
    }
    return 0;
}

int checkToggleValue(const char *text)
{
    static const char *const kValues[] = {"on", "off"};
    if (text == nullptr) {
        return -1;
    }
    if (!isOneOf(text, kValues, 2)) {
        LOG_ERR("toggleValue is invalid  switch %s ", text);
        return -1;
    }
    return 0;
}

// The limit depends on the type, so the type has to be known before the count can be judged. A
// type other than the two known ones fails whatever the count is.
int checkByte(const char *commandType, int count)
{
    if (commandType == nullptr) {
        return -1;
    }
    if (strcmp(commandType, "hex") == 0) {
        if (count < 1 || count > CUSTOM_HEX_BYTES_MAX) {
            LOG_ERR("byte is invalid");
            return -1;
        }
        return 0;
    }
    if (strcmp(commandType, "string") == 0 && count >= 1 && count <= CUSTOM_STRING_BYTES_MAX) {
        return 0;
    }
    return -1;
}

int checkIp(const char *text)
{
    if (text == nullptr) {
        return -1;
    }
    struct in_addr addr;
    // inet_pton returns 1 only for a full dotted IPv4 address, so "10.0.0" and an empty text both
    // fail. The converted address is not used.
    if (inet_pton(AF_INET, text, &addr) != 1) {
        LOG_ERR("ip is invalid");
        return -1;
    }
    return 0;
}

int getElementText(mxml_node_t *node, mxml_node_t *top, const char *name, char *out, int size)
{
    if (node == nullptr || top == nullptr || name == nullptr || out == nullptr || size < 1) {
        return -1;
    }
    // MXML_DESCEND_FIRST looks at the children only and does not go deeper. This matters because
    // names repeat between levels: a button and its commands both have "ip" and "port", and a
    // deeper search from the button could pick up a command's value.
    mxml_node_t *leaf = mxmlFindElement(node, top, name, nullptr, nullptr, MXML_DESCEND_FIRST);
    if (leaf == nullptr) {
        return -1;
    }
    mxml_node_t *first = mxmlGetFirstChild(leaf);
    if (first == nullptr) {
        // A value saved empty comes back as an element without text: it reads as the empty value.
        out[0] = '\0';
        return 0;
    }
    // Null here means the first child is something other than text, for example a nested element.
    // That is a failure, in contrast to the element without children above.
    const char *text = mxmlGetOpaque(leaf);
    if (text == nullptr) {
        return -1;
    }
    copyString(out, text, size);
    return 0;
}

int setElementText(mxml_node_t *node, mxml_node_t *top, const char *name, const char *text)
{
    if (node == nullptr || top == nullptr || name == nullptr || text == nullptr) {
        return -1;
    }
    mxml_node_t *leaf = mxmlFindElement(node, top, name, nullptr, nullptr, MXML_DESCEND_FIRST);
    if (leaf == nullptr) {
        return -1;
    }
    // There are three cases: an empty element given an empty text needs no change, an empty
    // element given a real text gets a new text node, and an element with content has its text
    // replaced below.
    if (mxmlGetFirstChild(leaf) == nullptr) {
        // mxmlSetOpaque changes an existing text only; without this a once-empty value stayed empty.
        return text[0] == '\0' || mxmlNewOpaque(leaf, text) != nullptr ? 0 : -1;
    }
    return mxmlSetOpaque(leaf, text);
}

// count is only tested for its range and does not limit what is stored. The loop stops at 256
// bytes, so out needs room for 256 even when count is smaller. strtok_r skips empty tokens:
// "81,,01" stores 81 01, and an empty text stores nothing and returns 0.
int hexStringToBytes(char *text, unsigned char *out, int count)
{
    if (text == nullptr || out == nullptr || count < 1 || count > CUSTOM_HEX_BYTES_MAX) {
        return -1;
    }
    char *save = nullptr;
    int stored = 0;
    for (char *token = strtok_r(text, ",", &save); token != nullptr && stored < CUSTOM_HEX_BYTES_MAX;
         token = strtok_r(nullptr, ",", &save)) {
        // One hexadecimal number, blanks around it allowed; anything else in the token fails the read,
        // so a mistyped byte never turns into a different command.
        const char *p = token;
        // The casts are needed because the ctype functions are undefined for negative values,
        // which a plain char above 0x7f can be.
        while (isspace(static_cast<unsigned char>(*p))) {
            p++;
        }
        // strtoul would accept a sign, and would return 0 for a token without digits. Asking for a
        // hexadecimal digit first refuses "-1", "+1" and a blank token.
        if (!isxdigit(static_cast<unsigned char>(*p))) {
            return -1;
        }
        char *end = nullptr;
        unsigned long value = strtoul(p, &end, 16);
        while (isspace(static_cast<unsigned char>(*end))) {
            end++;
        }
        // Text left after the number refuses "81 02" and "8g"; the value test refuses "1ff". A
        // number too large for strtoul comes back as ULONG_MAX and fails the same test.
        if (*end != '\0' || value > 0xff) {
            return -1;
        }
        out[stored++] = static_cast<unsigned char>(value);
    }
    return 0;
}

int bytesToHexString(char *out, const unsigned char *bytes, int count)
{
    if (out == nullptr || bytes == nullptr || count < 1 || count > CUSTOM_HEX_BYTES_MAX) {
        return -1;
    }
    // Writing starts at the terminator of the text already in out, so out must hold a terminated
    // text, and any existing text needs room on top of the new characters.
    char *p = out + strlen(out);
    for (int i = 0; i < count; i++) {
        // sprintf returns the characters written, which moves p to the next free place. The bytes
        // 81 01 ff give "81,", "01," and "ff": 8 characters and the terminator, 9 = 3 * 3.
        p += sprintf(p, i + 1 < count ? "%02x," : "%02x", bytes[i]);
    }
    return 0;
}

int getCustomButtonAt(const char *path, CustomButton *out, int buttonNumber)
{
    if (out == nullptr) {
        return -1;
    }
    // The button is built in a local record and copied out only after the whole read succeeded,
    // which is what keeps out unchanged on failure. Zeroing it first makes the reserved bytes and
    // the unused commands 0.
    CustomButton button;
    memset(&button, 0, sizeof(button));
    XmlTree tree = xmlLoadTree(path, MXML_OPAQUE_CALLBACK);
    if (!tree || readButton(tree.get(), buttonNumber, &button) != 0) {
        return -2;
    }
    memcpy(out, &button, sizeof(button));
    return 0;
}

int modifyCustomButtonAt(const char *path, const CustomButton *button, int buttonNumber)
{
    // A bad record is refused before the lock is taken and before the file is opened.
    if (path == nullptr || button == nullptr || checkRecord(button) != 0) {
        return -2;
    }
    // The lock is taken before the file is loaded and held until the return. If it covered only
    // the write, two saves could start from the same old file and the later one would undo the
    // earlier.
    MutexLockGuard guard(getSettingsLock());
    XmlTree tree = xmlLoadTree(path, MXML_OPAQUE_CALLBACK);
    if (!tree || writeButton(tree.get(), button, buttonNumber) != 0) {
        return -2;
    }
    // The text is allocated by the library and owned here, so each return below this point has to
    // free it first.
    char *text = mxmlSaveAllocString(tree.get(), customButtonWhitespaceCb);
    if (text == nullptr) {
        LOG_ERR("mxmlSaveFile fail");
        return -2;
    }
    // A text the parser refuses (a control character, bytes that are not UTF-8) would make the whole
    // file unreadable: the new file is read back before it replaces the old one.
    XmlTree check = xmlParseText(text, MXML_OPAQUE_CALLBACK);
    CustomButton readBack;
    memset(&readBack, 0, sizeof(readBack));
    // The new text goes through the same readButton as a normal read, so the save also fails when
    // a changed value no longer passes its checks after parsing. The old file is still in place at
    // this point.
    if (!check || readButton(check.get(), buttonNumber, &readBack) != 0) {
        LOG_ERR("custom button %d would not read back", buttonNumber);
        free(text);
        return -2;
    }
    int rc = replaceFileAtomically(path, writeText, text);
    free(text);
    if (rc != 0) {
        LOG_ERR("mxmlSaveFile fail");
        return -2;
    }
    return 0;
}

int getCustomButton(CustomButton *out, int buttonNumber)
{
    return getCustomButtonAt(PATH_CUSTOM_BUTTON_XML, out, buttonNumber);
}

int modifyCustomButton(CustomButton button, int buttonNumber)
{
    return modifyCustomButtonAt(PATH_CUSTOM_BUTTON_XML, &button, buttonNumber);
}

const char *customButtonWhitespaceCb(mxml_node_t *, int)
{
    return nullptr;
}
