// The device pages of the video-conference edition: the add-network and add-analog forms, the three
// device lists (inquire, the device-list key's, delete) and the delete confirmation. The forms keep
// their values in the editor until the store step; every change is made by the controller through
// display-event requests.
//
// The list in the status is replaced whenever the controller reloads it, and a web request may do so
// at any moment: the pages read an entry only as a copy taken with the list's count from one
// snapshot, and act only on an entry that is still within it.
#include "ui/Display320240VideoConf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/Utils.h"
#include "status/SysStatus.h"
#include "store/DeviceInfo.h"
#include "ui/DevicePageTexts.h"
#include "ui/DisplaySystemEvent.h"
#include "ui/LcdDriver.h"
#include "ui/MenuInputEditor.h"
#include "ui/MenuOption.h"
#include "ui/MenuTexts.h"

namespace {

constexpr int LABEL_COLUMN = 1;
constexpr int CURSOR_COLUMN = 7;
constexpr int IP_COLUMN = 21; // the IP value, in both languages
constexpr int NUMBER_SIZE = 64;
constexpr int PROMPT_PAUSE_MS = 1000;
constexpr int SONY_VISCA_PORT = 52381;
constexpr int CAMERA_DIGITS = 3;
constexpr int PORT_DIGITS = 5;
constexpr int TEXT_LENGTH = 16;
constexpr int IP_LENGTH = 15;
// Cameras 1..7 are the serial daisy chain: their address is their number, and they stay stored.
constexpr int LAST_FIXED_CAMERA = 7;
// Left and Right jump this many entries in a device list; moveInDeviceList clamps the jump at both
// ends.
constexpr int LIST_STEP = 5;

// Rows of the two forms.
constexpr int NET_CAMERA_ROW = 4;
// The six network rows must stay consecutive and in this order, because showNetworkDevicePage
// places its labels at NET_CAMERA_ROW + i. The analog rows below must likewise stay two apart.
constexpr int NET_PROTOCOL_ROW = 5;
constexpr int NET_IP_ROW = 6;
constexpr int NET_PORT_ROW = 7;
constexpr int NET_USERNAME_ROW = 8;
constexpr int NET_PASSWORD_ROW = 9;
constexpr int ANALOG_CAMERA_ROW = 6;
constexpr int ANALOG_PROTOCOL_ROW = 8;
constexpr int ANALOG_ADDRESS_ROW = 10;
constexpr int ANALOG_BAUD_ROW = 12;

// The value column of the forms and lists: 21 in English, 20 in Chinese.
int valueColumn() { return gDisplayLanguage == 1 ? 20 : 21; }

// For these cameras the analog form fills in the address itself and skips the address line.
// Channel 0 is not one of them.
bool isFixedCamera(int channel) { return channel >= 1 && channel <= LAST_FIXED_CAMERA; }

// The option after current in a cycle of choices; the first one for a value not in it.
int nextInCycle(const int *cycle, int count, int current)
{
    // The modulo closes the ring: in a cycle of five, the value at index 4 is followed by the one
    // at (4 + 1) % 5 = 0.
    for (int i = 0; i < count; i++) {
        if (cycle[i] == current) {
            return cycle[(i + 1) % count];
        }
    }
    return cycle[0];
}

// The two directions of the network protocol choice each visit all five, in orders of their own.
const int NET_PROTOCOL_LEFT[] = {OPT_PROTO_ONVIF, OPT_PROTO_VISCA_TCP, OPT_PROTO_VISCA_WEBSOCKET,
                                 OPT_PROTO_SONY_VISCA_UDP, OPT_PROTO_VISCA_UDP};
// This is not the left order reversed: Left from ONVIF gives VISCA TCP, but Right from VISCA TCP
// gives VISCA WebSocket. A Right therefore does not always undo a Left.
const int NET_PROTOCOL_RIGHT[] = {OPT_PROTO_ONVIF, OPT_PROTO_VISCA_UDP, OPT_PROTO_SONY_VISCA_UDP,
                                  OPT_PROTO_VISCA_TCP, OPT_PROTO_VISCA_WEBSOCKET};
const int ANALOG_PROTOCOL_LEFT[] = {OPT_PROTO_VISCA, OPT_PROTO_PELCOP, OPT_PROTO_PELCOD};
const int ANALOG_PROTOCOL_RIGHT[] = {OPT_PROTO_VISCA, OPT_PROTO_PELCOD, OPT_PROTO_PELCOP};
// These counts are passed to nextInCycle as array bounds, so they must change together with the
// arrays above.
constexpr int NET_PROTOCOLS = 5;
constexpr int ANALOG_PROTOCOLS = 3;

// Looks the option up in one of the base class's two tables, previous or next, whose length is the
// 7 used here. An option missing from the table restarts the choice at 9600.
int baudStep(const BaudStep *steps, int option)
{
    for (int i = 0; i < 7; i++) {
        if (steps[i].option == option) {
            return steps[i].other;
        }
    }
    return BAUD_OPTION_9600;
}

// One snapshot of the list: its count (0 when empty or missing) and, when index (1-based) lies
// within it, a copy of that entry (*inRange true).
int copyDeviceEntry(SysStatus *status, int index, DeviceInfo *out, bool *inRange)
{
    *inRange = false;
    // The list arrives as a heap array that this function owns and frees on both ways out; free
    // accepts the null pointer of a missing list. The count and the entry come from the same copy,
    // so they agree even if the status list is replaced meanwhile.
    DeviceInfo *list = nullptr;
    int count = status->copyDeviceList(&list);
    if (count <= 0 || list == nullptr) {
        free(list);
        return 0;
    }
    // The index counts from 1, so index 3 reads list[2]. Outside 1..count, out is left unwritten
    // and a caller must test inRange before using it.
    if (index >= 1 && index <= count) {
        *out = list[index - 1];
        *inRange = true;
    }
    free(list);
    return count;
}

void drawNumber(int row, int column, int value)
{
    char text[NUMBER_SIZE] = {0};
    snprintf(text, sizeof(text), "%d", value);
    lcdDisplayString(row, column, text);
}

// The delete confirmation is not a list page: a move handed to onDevicePageMove there goes to
// moveOnDeviceForm, which has no case for it and ignores it.
bool isListPage(int page)
{
    return page == MENU_PAGE_DEVICE_LIST_INQUIRE || page == MENU_PAGE_DEVICE_LIST ||
           page == MENU_PAGE_DEVICE_LIST_DELETE;
}

} // namespace

// ---- page drawings and entry openers ----------------------------------------------------------

void Display320240VideoConf::showNetworkDevicePage()
{
    // Draws the frame of the form: all six labels are shown from the start, whichever protocol is
    // chosen later. The page in the status is not set here; the entry opener that follows does
    // that.
    clearForNewPage(true);
    drawCentered(2, pick(TEXT_NETWORK_DEVICE_TITLE.en, TEXT_NETWORK_DEVICE_TITLE.cn));
    const DisplayText *labels[] = {&LABEL_CAMERA, &LABEL_PROTOCOL, &LABEL_IP,
                                   &LABEL_PORT,   &LABEL_USERNAME, &LABEL_PASSWORD};
    for (int i = 0; i < 6; i++) {
        lcdDisplayString(NET_CAMERA_ROW + i, LABEL_COLUMN, pick(labels[i]->en, labels[i]->cn));
    }
}

void Display320240VideoConf::showAnalogDevicePage()
{
    clearForNewPage(true);
    drawCentered(4, pick(TEXT_ANALOG_DEVICE_TITLE.en, TEXT_ANALOG_DEVICE_TITLE.cn));
    const DisplayText *labels[] = {&LABEL_CAMERA, &LABEL_PROTOCOL, &LABEL_ADDRESS, &LABEL_BAUDRATE};
    for (int i = 0; i < 4; i++) {
        // With the step of two the labels land on rows 6, 8, 10 and 12, the rows of the ANALOG
        // constants.
        lcdDisplayString(ANALOG_CAMERA_ROW + 2 * i, LABEL_COLUMN, pick(labels[i]->en, labels[i]->cn));
    }
}

// Opening a line means setting the page, which decides the handler for the next key, and the
// editor's position, where later digits, cursor blanks and choice texts go. The typed number or
// text is not cleared here, so a caller that wants an empty line clears it first.
void Display320240VideoConf::openDeviceEntry(int page, int row, const DisplayText &label, int column, int length,
                                             const char *fieldTemplate)
{
    mStatus->setPage(page);
    mEditor->setRow(row);
    mEditor->setColumn(column);
    mEditor->setMaxLength(length);
    lcdDisplayString(row, LABEL_COLUMN, pick(label.en, label.cn));
    if (fieldTemplate != nullptr) {
        lcdDisplayString(row, column, fieldTemplate);
    } else {
        // The blanks cover the whole field, so no tail of an earlier, longer value stays behind
        // the new cursor. The array starts as zeros and the length must stay below
        // EDITOR_TEXT_SIZE, which leaves a terminator after the blanks.
        char blanks[EDITOR_TEXT_SIZE] = {0};
        memset(blanks, ' ', static_cast<size_t>(mEditor->getMaxLength()));
        lcdDisplayString(row, column, blanks);
        lcdDisplayString(row, column, "-");
    }
    moveMenuCursor(row, CURSOR_COLUMN);
}

// Sets no length and draws no value. The caller sets the starting option and draws its text
// afterwards, because the option drawings take their row and column from the editor, which this
// call has just positioned.
void Display320240VideoConf::openDeviceChoice(int page, int row, const DisplayText &label)
{
    mStatus->setPage(page);
    mEditor->setRow(row);
    mEditor->setColumn(valueColumn());
    lcdDisplayString(row, LABEL_COLUMN, pick(label.en, label.cn));
    moveMenuCursor(row, CURSOR_COLUMN);
}

void Display320240VideoConf::openNetCameraEntry()
{
    openDeviceEntry(MENU_PAGE_NET_DEV_CAMERA, NET_CAMERA_ROW, LABEL_CAMERA, valueColumn(), CAMERA_DIGITS);
}

// The choice starts at VISCA UDP each time it is opened, also when Back returns to it, so an
// earlier selection is not kept.
void Display320240VideoConf::openNetProtocolChoice()
{
    openDeviceChoice(MENU_PAGE_NET_DEV_PROTOCOL, NET_PROTOCOL_ROW, LABEL_PROTOCOL);
    mEditor->setOption(OPT_PROTO_VISCA_UDP);
    showNetProtocolOption(OPT_PROTO_VISCA_UDP);
}

// The template takes the place of the blanks and the "-" cursor. It shows an empty address, so
// callers reset the editor's IP parts before opening this line; otherwise the screen and the
// editor would disagree.
void Display320240VideoConf::openNetIpEntry()
{
    openDeviceEntry(MENU_PAGE_NET_DEV_IP, NET_IP_ROW, LABEL_IP, IP_COLUMN, IP_LENGTH, IPV4_TEMPLATE);
}

void Display320240VideoConf::openNetPortEntry()
{
    openDeviceEntry(MENU_PAGE_NET_DEV_PORT, NET_PORT_ROW, LABEL_PORT, valueColumn(), PORT_DIGITS);
}

void Display320240VideoConf::openNetUsernameEntry()
{
    openDeviceEntry(MENU_PAGE_NET_DEV_USERNAME, NET_USERNAME_ROW, LABEL_USERNAME, valueColumn(), TEXT_LENGTH);
}

void Display320240VideoConf::openNetPasswordEntry()
{
    openDeviceEntry(MENU_PAGE_NET_DEV_PASSWORD, NET_PASSWORD_ROW, LABEL_PASSWORD, valueColumn(), TEXT_LENGTH);
}

void Display320240VideoConf::openAnalogCameraEntry()
{
    openDeviceEntry(MENU_PAGE_ANALOG_DEV_CAMERA, ANALOG_CAMERA_ROW, LABEL_CAMERA, valueColumn(), CAMERA_DIGITS);
}

void Display320240VideoConf::openAnalogProtocolChoice()
{
    openDeviceChoice(MENU_PAGE_ANALOG_DEV_PROTOCOL, ANALOG_PROTOCOL_ROW, LABEL_PROTOCOL);
    mEditor->setOption(OPT_PROTO_VISCA);
    showAnalogProtocolOption(OPT_PROTO_VISCA);
}

void Display320240VideoConf::openAnalogAddressEntry(int protocol)
{
    // Pelco addresses take a byte; serial VISCA one digit for the seven cameras of its chain.
    int digits = protocol == PROTOCOL_PELCOD || protocol == PROTOCOL_PELCOP ? 3 : 1;
    openDeviceEntry(MENU_PAGE_ANALOG_DEV_ADDRESS, ANALOG_ADDRESS_ROW, LABEL_ADDRESS, valueColumn(), digits);
}

void Display320240VideoConf::openAnalogBaudChoice()
{
    openDeviceChoice(MENU_PAGE_ANALOG_DEV_BAUDRATE, ANALOG_BAUD_ROW, LABEL_BAUDRATE);
    mEditor->setOption(BAUD_OPTION_9600);
    showBaudOption(BAUD_OPTION_9600);
}

void Display320240VideoConf::showNetProtocolOption(int option)
{
    lcdDisplayString(mEditor->getRow(), mEditor->getColumn(), netProtocolOptionText(option));
}

void Display320240VideoConf::showAnalogProtocolOption(int option)
{
    lcdDisplayString(mEditor->getRow(), mEditor->getColumn(), analogProtocolOptionText(option));
}

void Display320240VideoConf::showBaudOption(int option)
{
    lcdDisplayString(mEditor->getRow(), mEditor->getColumn(), baudOptionText(option));
}

void Display320240VideoConf::showAddressTypeOption(int option)
{
    lcdDisplayString(mEditor->getRow(), mEditor->getColumn(), addressTypeOptionText(option));
}

// The editor's check has three outcomes: 0 for a number in range, -1 for one outside it, which is
// prompted, and anything else, which is refused silently. After a refusal the callers return with
// the page unchanged, so the line stays open for correction.
bool Display320240VideoConf::numberInRange(int min, int max)
{
    int rc = mEditor->checkRange(min, max);
    if (rc == -1) {
        promptInputIllegal();
    }
    return rc == 0;
}

// Gives Back its two steps on a number line: the first press finds digits, clears them and reopens
// the line; the next finds none and leaves the line.
bool Display320240VideoConf::clearTypedNumber()
{
    bool typed = mEditor->getDigitCount() > 0;
    mEditor->clearNumber();
    return typed;
}

// The "-" cursor sits just after the last digit. With two digits in a three-digit field at column
// 21 it is at column 23 and is blanked there. A full field has no cursor cell of its own, and a
// blank would fall outside it.
void Display320240VideoConf::blankNumberCursor()
{
    if (mEditor->getDigitCount() < mEditor->getMaxLength()) {
        lcdDisplayString(mEditor->getRow(), mEditor->getColumn() + mEditor->getDigitCount(), " ");
    }
}

void Display320240VideoConf::blankTextCursor()
{
    // An open letter has to be committed before this runs, or the length may not count it and the
    // blank could land on the letter itself. Both callers do so.
    int length = mEditor->getTextLength();
    if (length < mEditor->getMaxLength()) {
        lcdDisplayString(mEditor->getRow(), mEditor->getColumn() + length, " ");
    }
}

// The IP value begins at column 21 in both languages while the others follow valueColumn(), hence
// the flag. The column passed on is one left of the value: 20 for the IP row and in English, 19
// for the other rows in Chinese.
void Display320240VideoConf::eraseDeviceValue(int row, bool ipRow)
{
    eraseRowFrom(row, (ipRow ? IP_COLUMN : valueColumn()) - 1);
}

// ---- the two forms -----------------------------------------------------------------------------

void Display320240VideoConf::openAddNetworkDevice()
{
    showNetworkDevicePage();
    openNetCameraEntry();
}

void Display320240VideoConf::openAddAnalogDevice()
{
    showAnalogDevicePage();
    openAnalogCameraEntry();
}

// The page in the status is the form's whole state: Enter stores the field of the current line and
// opens the next, in the order camera, protocol, IP, port, user name, password. Depending on the
// protocol, the form is stored after the IP, the port or the password.
void Display320240VideoConf::onEnterNetDevice(const DisplayInputNode *)
{
    switch (mStatus->getPage()) {
    case MENU_PAGE_NET_DEV_CAMERA:
        onEnterNetCamera();
        break;
    case MENU_PAGE_NET_DEV_PROTOCOL:
        // The protocol is stored before the address is asked for, because onEnterNetIp and
        // onEnterNetPort read it back to decide whether the form is complete.
        mEditor->storeField(EDIT_FIELD_NETWORK_PROTOCOL);
        mEditor->resetIpParts();
        openNetIpEntry();
        break;
    case MENU_PAGE_NET_DEV_IP:
        onEnterNetIp();
        break;
    case MENU_PAGE_NET_DEV_PORT:
        onEnterNetPort();
        break;
    case MENU_PAGE_NET_DEV_USERNAME:
        onEnterNetUsername();
        break;
    case MENU_PAGE_NET_DEV_PASSWORD:
        onEnterNetPassword();
        break;
    default:
        break;
    }
}

void Display320240VideoConf::onEnterNetCamera()
{
    if (numberInRange(1, 256)) {
        mEditor->storeField(EDIT_FIELD_CAMERA_ID);
        blankNumberCursor();
        openNetProtocolChoice();
    }
}

void Display320240VideoConf::onEnterNetIp()
{
    // storeStaticPart deals with a bad address itself, by a prompt or by ignoring an incomplete
    // one, so returning here simply leaves the IP line open.
    if (!storeStaticPart(EDIT_FIELD_HOST)) {
        return;
    }
    // Sony's VISCA over IP has its fixed port: the form ends here.
    if (mEditor->getNetworkProtocol() == PROTOCOL_SONY_VISCA_UDP) {
        storeDevice(true, SONY_VISCA_PORT);
        return;
    }
    // No step between the camera line and this one calls clearNumber. Without it, digits of the
    // camera number could count as the start of the port.
    mEditor->clearNumber();
    openNetPortEntry();
}

void Display320240VideoConf::onEnterNetPort()
{
    // Port 0 is accepted. The upper bound is the largest 16-bit port number, which also fits the
    // five digits of the line.
    if (!numberInRange(0, 65535)) {
        return;
    }
    mEditor->storeField(EDIT_FIELD_PORT);
    // Only ONVIF logs in; the VISCA transports are stored with their port.
    if (mEditor->getNetworkProtocol() == PROTOCOL_ONVIF) {
        blankNumberCursor();
        mEditor->clearText();
        openNetUsernameEntry();
        return;
    }
    storeDevice(true, mEditor->getPort());
}

void Display320240VideoConf::onEnterNetUsername()
{
    // The commit comes before the length test, so that a name whose single letter is still open is
    // not taken for an empty one. An empty user name is ignored and the line stays open.
    mEditor->commitOpenLetter();
    if (mEditor->getTextLength() == 0) {
        return;
    }
    mEditor->storeField(EDIT_FIELD_USERNAME);
    blankTextCursor();
    mEditor->clearText();
    openNetPasswordEntry();
}

void Display320240VideoConf::onEnterNetPassword()
{
    mEditor->commitOpenLetter();
    // An empty password is a password too: some cameras are set up without one.
    mEditor->storeField(EDIT_FIELD_PASSWORD);
    blankTextCursor();
    // The port was stored in the editor two lines earlier in the form and is read back here, since
    // the typed number is no longer the source.
    storeDevice(true, mEditor->getPort());
}

// On a typed line Back first clears what was typed and then, on an empty line, goes one line up;
// on the protocol choice it goes up at once. Going up within the form erases the value of the line
// being left, while the opener redraws the one returned to. From the camera line it leads to the
// settings menu.
void Display320240VideoConf::onBackNetDevice(const DisplayInputNode *)
{
    switch (mStatus->getPage()) {
    case MENU_PAGE_NET_DEV_CAMERA:
        if (clearTypedNumber()) {
            openNetCameraEntry();
        } else {
            showSettingsMenu();
        }
        break;
    case MENU_PAGE_NET_DEV_PROTOCOL:
        mEditor->clearNumber();
        eraseDeviceValue(NET_PROTOCOL_ROW);
        openNetCameraEntry();
        break;
    case MENU_PAGE_NET_DEV_IP:
        onBackNetIp();
        break;
    case MENU_PAGE_NET_DEV_PORT:
        if (clearTypedNumber()) {
            openNetPortEntry();
        } else {
            // Returning to the IP line starts the address afresh: the parts are reset to match the
            // empty template that openNetIpEntry draws.
            mEditor->resetIpParts();
            eraseDeviceValue(NET_PORT_ROW);
            openNetIpEntry();
        }
        break;
    case MENU_PAGE_NET_DEV_USERNAME:
        onBackNetUsername();
        break;
    case MENU_PAGE_NET_DEV_PASSWORD:
        onBackNetPassword();
        break;
    default:
        break;
    }
}

void Display320240VideoConf::onBackNetIp()
{
    if (ipEntryTyped()) {
        mEditor->resetIpParts();
        openNetIpEntry();
        return;
    }
    eraseDeviceValue(NET_IP_ROW, true);
    openNetProtocolChoice();
}

void Display320240VideoConf::onBackNetUsername()
{
    // An open letter counts as typed: it is on the line.
    bool typed = mEditor->isTextOpen() || mEditor->getTextLength() > 0;
    // What was typed is noted before the drop. Afterwards a lone open letter would no longer be
    // seen, and Back would leave the line instead of clearing it.
    mEditor->dropOpenLetter();
    if (typed) {
        mEditor->clearText();
        openNetUsernameEntry();
        return;
    }
    mEditor->clearNumber();
    eraseDeviceValue(NET_USERNAME_ROW);
    openNetPortEntry();
}

void Display320240VideoConf::onBackNetPassword()
{
    bool typed = mEditor->isTextOpen() || mEditor->getTextLength() > 0;
    mEditor->dropOpenLetter();
    // The text is cleared on both paths because the user name line edits the same text: a password
    // left in it would become the start of the user name.
    mEditor->clearText();
    if (typed) {
        openNetPasswordEntry();
        return;
    }
    eraseDeviceValue(NET_PASSWORD_ROW);
    openNetUsernameEntry();
}

// The analog counterpart of onEnterNetDevice: camera, protocol, address, baud rate, then the
// store. Cameras 1..7 go straight from the protocol to the baud rate, their address having been
// stored in onEnterAnalogCamera.
void Display320240VideoConf::onEnterAnalogDevice(const DisplayInputNode *)
{
    switch (mStatus->getPage()) {
    case MENU_PAGE_ANALOG_DEV_CAMERA:
        onEnterAnalogCamera();
        break;
    case MENU_PAGE_ANALOG_DEV_PROTOCOL:
        mEditor->storeField(EDIT_FIELD_ANALOG_PROTOCOL);
        // The number still holds the camera's digits at this point. They must go before the
        // address line opens, or camera 12 would offer 12 as the start of its address.
        mEditor->clearNumber();
        if (isFixedCamera(mEditor->getCameraId())) {
            openAnalogBaudChoice(); // the address stays the camera number
        } else {
            openAnalogAddressEntry(mEditor->getAnalogProtocol());
        }
        break;
    case MENU_PAGE_ANALOG_DEV_ADDRESS:
        onEnterAnalogAddress();
        break;
    case MENU_PAGE_ANALOG_DEV_BAUDRATE:
        mEditor->storeField(EDIT_FIELD_BAUDRATE);
        // The port argument is read for the network half alone, so the 0 never reaches the record.
        storeDevice(false, 0);
        break;
    default:
        break;
    }
}

void Display320240VideoConf::onEnterAnalogCamera()
{
    if (!numberInRange(1, 256)) {
        return;
    }
    mEditor->storeField(EDIT_FIELD_CAMERA_ID);
    blankNumberCursor();
    if (isFixedCamera(mEditor->getCameraId())) {
        // The address line is opened in passing to set the editor's column and draw its label. For
        // camera 5 the typed number is still 5, so 5 is drawn and then stored as the address.
        // openAnalogProtocolChoice must come last, as it moves both the page and the editor on to
        // the protocol line.
        openAnalogAddressEntry(PROTOCOL_VISCA);
        drawNumber(ANALOG_ADDRESS_ROW, mEditor->getColumn(), mEditor->getValue());
        mEditor->storeField(EDIT_FIELD_ADDRESS);
    }
    openAnalogProtocolChoice();
}

void Display320240VideoConf::onEnterAnalogAddress()
{
    // The range follows the protocol stored one step earlier: 1..7 for VISCA, 0..255 for the Pelco
    // protocols. This matches the one or three digits that openAnalogAddressEntry allowed.
    bool visca = mEditor->getAnalogProtocol() == PROTOCOL_VISCA;
    if (visca ? numberInRange(1, LAST_FIXED_CAMERA) : numberInRange(0, 255)) {
        mEditor->storeField(EDIT_FIELD_ADDRESS);
        blankNumberCursor();
        openAnalogBaudChoice();
    }
}

void Display320240VideoConf::onBackAnalogDevice(const DisplayInputNode *)
{
    switch (mStatus->getPage()) {
    case MENU_PAGE_ANALOG_DEV_CAMERA:
        if (clearTypedNumber()) {
            openAnalogCameraEntry();
        } else {
            showSettingsMenu();
        }
        break;
    case MENU_PAGE_ANALOG_DEV_PROTOCOL:
        mEditor->clearNumber();
        eraseDeviceValue(ANALOG_PROTOCOL_ROW);
        // The address row is erased too, because for cameras 1..7 it was filled in before the
        // protocol was asked for and would otherwise show the former camera's number.
        eraseDeviceValue(ANALOG_ADDRESS_ROW);
        openAnalogCameraEntry();
        break;
    case MENU_PAGE_ANALOG_DEV_ADDRESS:
        if (clearTypedNumber()) {
            // The stored protocol is passed again so that the reopened line keeps the same number
            // of digits.
            openAnalogAddressEntry(mEditor->getAnalogProtocol());
        } else {
            eraseDeviceValue(ANALOG_ADDRESS_ROW);
            openAnalogProtocolChoice();
        }
        break;
    case MENU_PAGE_ANALOG_DEV_BAUDRATE:
        mEditor->clearNumber();
        eraseDeviceValue(ANALOG_BAUD_ROW);
        // Back from the baud rate returns to the protocol for every camera, not to the address.
        // Enter then leads cameras above 7 through the address line again.
        openAnalogProtocolChoice();
        break;
    default:
        break;
    }
}

// ---- the store step ----------------------------------------------------------------------------

bool Display320240VideoConf::lookUpChannel(int channel, DeviceInfo *out, bool *found)
{
    // There are three results: true with found set and the record filled, true with found cleared
    // when the controller does not know the channel, and false when the exchange failed. On false
    // neither output is written, so the return value must be tested first.
    DisplaySystemEvent event;
    int32_t number = channel;
    if (event.set(DISP_EV_GET_DEVICE_BY_CHANNEL, &number, sizeof(number)) != 0) {
        return false;
    }
    uint8_t *reply = event.onAck(DISP_EV_HEADER_LEN + static_cast<int>(sizeof(DeviceInfo)));
    if (!DisplaySystemEvent::isAckOk(reply)) {
        return false;
    }
    int32_t result = DisplaySystemEvent::getAckResult(reply);
    if (result == DISP_EV_RESULT_NOT_FOUND) {
        *found = false;
        return true;
    }
    // A found camera must come with its record; a bare header is no answer to a look-up.
    if (result != DISP_EV_RESULT_FOUND ||
        DisplaySystemEvent::getAckLength(reply) < DISP_EV_HEADER_LEN + static_cast<int>(sizeof(DeviceInfo))) {
        return false;
    }
    // The record travels as raw bytes, so the controller must use the same DeviceInfo layout. The
    // length test above guarantees that a full record stands behind the header.
    memcpy(static_cast<void *>(out), DisplaySystemEvent::getAckBody(reply), sizeof(*out));
    *found = true;
    return true;
}

// Reads the stored record, changes one half and sends the whole back. If camera 12 already has a
// Pelco address, saving a new IP from the network form keeps that address. A failed look-up ends
// the step, since writing without the stored record would lose its other half.
void Display320240VideoConf::storeDevice(bool network, int port)
{
    int channel = mEditor->getCameraId();
    DeviceInfo device;
    bool found = false;
    if (!lookUpChannel(channel, &device, &found)) {
        promptFailed();
        return;
    }
    if (!found) {
        // A new camera starts from a default record, so the half this form does not edit holds
        // defaults. A found record already carries its channel.
        device = DeviceInfo();
        device.channel = channel;
    }
    // Only the half the form edits is written; the other stays as stored.
    if (network) {
        device.ctrlPort = port;
        device.networkProtocol = mEditor->getNetworkProtocol();
        device.domainType = mEditor->getDomainType();
        copyString(device.ip, mEditor->getHost(), sizeof(device.ip));
        // For the other protocols the user name and password already in the record are left as
        // they are, since the form never asked for them.
        if (device.networkProtocol == PROTOCOL_ONVIF) {
            copyString(device.ctrlUsername, mEditor->getUserName(), sizeof(device.ctrlUsername));
            copyString(device.ctrlPassword, mEditor->getPassword(), sizeof(device.ctrlPassword));
        }
    } else {
        device.analogProtocol = mEditor->getAnalogProtocol();
        device.address = mEditor->getAddress();
        device.baudrate = mEditor->getBaudrate();
    }
    if (!sendDisplayEvent(DISP_EV_ADD_DEVICE, &device, sizeof(device))) {
        promptFailed();
        return;
    }
    // When the edited camera is the current one, the status gets the new record before the
    // reconnect below is requested, so it does not keep the old settings.
    if (channel == mStatus->getCurrentChannel()) {
        mStatus->setCurrentDevice(&device);
    }
    promptSuccessfully();
    // The editor is emptied only after a successful store. After a failure its values and the page
    // remain, and Enter can try again.
    mEditor->reset();
    // The controller reconnects its current camera; its control page replaces the form.
    sendDisplayEvent(DISP_EV_RECONNECT, nullptr, 0);
}

// ---- device lists ------------------------------------------------------------------------------

void Display320240VideoConf::showDeviceListEn(int page)
{
    // The list view shows the first entry, and the keys act on the entry shown.
    mStatus->setDeviceIndex(1);
    // Unlike the showDeviceEntry variants, this one does not clear the screen itself. The page
    // argument merely selects the title and is not written to the status.
    drawDeviceEntry(page, 1, false);
}

void Display320240VideoConf::showDeviceListCn(int page)
{
    mStatus->setDeviceIndex(1);
    drawDeviceEntry(page, 1, true);
}

void Display320240VideoConf::showDeviceEntryEn(int page, int index)
{
    clearForNewPage(true);
    drawDeviceEntry(page, index, false);
}

void Display320240VideoConf::showDeviceEntryCn(int page, int index)
{
    clearForNewPage(true);
    drawDeviceEntry(page, index, true);
}

void Display320240VideoConf::drawDeviceEntry(int page, int index, bool chinese)
{
    // Draws one entry as a full page, with its position, the network half on rows 7..9 and the
    // analog half on rows 11..13. The language comes from the parameter rather than from
    // gDisplayLanguage, so labels and columns agree with the variant that was called.
    const DisplayText &title = page == MENU_PAGE_DEVICE_LIST_DELETE ? TEXT_DELETE_DEVICE_TITLE : TEXT_DEVICE_LIST_TITLE;
    drawCentered(3, chinese ? title.cn : title.en);
    DeviceInfo device;
    bool inRange = false;
    int count = copyDeviceEntry(mStatus, index, &device, &inRange);
    if (count > 0 && !inRange) {
        // The list shrank since the index was set: its last entry is shown, and acted on.
        index = count;
        // With index 8 and a list cut to 6, entry 6 is shown, and the status is set to 6 so that
        // Enter acts on what is visible. The list is copied anew and may have shrunk once more,
        // which is why the range is tested again below.
        mStatus->setDeviceIndex(index);
        count = copyDeviceEntry(mStatus, index, &device, &inRange);
    }
    if (count <= 0 || !inRange) {
        showNoValidDevice();
        return;
    }
    char text[NUMBER_SIZE] = {0};
    snprintf(text, sizeof(text), "%d/%d", index, count);
    drawCentered(5, text);
    int column = chinese ? 20 : 21;
    struct Line {
        int row;
        const DisplayText *label;
    } const lines[] = {
        {6, &LABEL_CAMERA}, {7, &LABEL_PROTOCOL}, {8, &LABEL_IP},        {9, &LABEL_PORT},
        {11, &LABEL_PROTOCOL}, {12, &LABEL_ADDRESS}, {13, &LABEL_BAUDRATE},
    };
    for (const Line &line : lines) {
        lcdDisplayString(line.row, LABEL_COLUMN, chinese ? line.label->cn : line.label->en);
    }
    drawNumber(6, column, device.channel);
    lcdDisplayString(7, column, listNetworkProtocolText(device.networkProtocol));
    // The address is a fixed array inside the record; the forced terminator keeps the drawing
    // within it even if the stored bytes fill it completely.
    device.ip[sizeof(device.ip) - 1] = '\0';
    lcdDisplayString(8, IP_COLUMN, device.ip);
    drawNumber(9, column, device.ctrlPort);
    lcdDisplayString(11, column, listAnalogProtocolText(device.analogProtocol));
    drawNumber(12, column, device.address);
    drawNumber(13, column, device.baudrate);
}

// The list does not wrap. Of 9 entries, Right from 7 stops at 9 and Left from 4 stops at 1, while
// Up and Down move by one. The new index goes into the status before the page is drawn, as Enter
// reads it from there.
void Display320240VideoConf::moveInDeviceList(int direction)
{
    int index = mStatus->getDeviceIndex();
    int count = mStatus->getDeviceCount();
    int next = index;
    switch (direction) {
    case DISP_INPUT_UP:
        next = index >= 2 ? index - 1 : index;
        break;
    case DISP_INPUT_DOWN:
        next = index < count ? index + 1 : index;
        break;
    case DISP_INPUT_LEFT:
        next = index >= 2 ? (index - LIST_STEP < 1 ? 1 : index - LIST_STEP) : index;
        break;
    case DISP_INPUT_RIGHT:
        next = index < count ? (index + LIST_STEP > count ? count : index + LIST_STEP) : index;
        break;
    default:
        break;
    }
    // At either end nothing changes, so the page is not cleared and redrawn for nothing.
    if (next == index) {
        return;
    }
    mStatus->setDeviceIndex(next);
    showDeviceEntryPage(mStatus->getPage(), next);
}

void Display320240VideoConf::onEnterDeviceList(const DisplayInputNode *)
{
    int page = mStatus->getPage();
    DeviceInfo device;
    bool inRange = false;
    int count = copyDeviceEntry(mStatus, mStatus->getDeviceIndex(), &device, &inRange);
    // An empty list, or one that shrank under the shown entry, has nothing to act on.
    if (count <= 0 || !inRange) {
        return;
    }
    // In the delete list Enter just opens the confirmation. No entry is handed over: the index
    // stays in the status and deleteShownDevice reads the entry again.
    if (page == MENU_PAGE_DEVICE_LIST_DELETE) {
        showConfirmDeletePage();
        return;
    }
    // The controller connects and shows the camera's control page; a failure it shows itself.
    sendDisplayEvent(DISP_EV_CONNECT_DEVICE, &device, sizeof(device));
}

void Display320240VideoConf::onBackDeviceList(const DisplayInputNode *)
{
    // The list the device-list key opened goes back to the camera; the settings' lists to the menu.
    if (mStatus->getPage() == MENU_PAGE_DEVICE_LIST) {
        sendDisplayEvent(DISP_EV_RECONNECT, nullptr, 0);
    } else {
        showSettingsMenu();
    }
}

// ---- delete ------------------------------------------------------------------------------------

void Display320240VideoConf::showConfirmDeletePage()
{
    // Changing the page is what makes the next Enter delete and the next Back cancel. Since only
    // row 15 is redrawn, the entry in question stays visible above the prompt.
    mStatus->setPage(MENU_PAGE_CONFIRM_DELETE);
    lcdClearRow(DISPLAY_PROMPT_ROW);
    drawCentered(DISPLAY_PROMPT_ROW, pick(TEXT_CONFIRM_DELETE.en, TEXT_CONFIRM_DELETE.cn));
}

void Display320240VideoConf::promptCannotDeleteCamera()
{
    promptWithPause(pick(TEXT_CANNOT_DELETE_CAMERA.en, TEXT_CANNOT_DELETE_CAMERA.cn), PROMPT_PAUSE_MS);
}

void Display320240VideoConf::onBackConfirmDelete(const DisplayInputNode *)
{
    // The entry was never erased, so restoring the page and clearing the prompt is enough to
    // return to the list.
    mStatus->setPage(MENU_PAGE_DEVICE_LIST_DELETE);
    lcdClearRow(DISPLAY_PROMPT_ROW);
}

void Display320240VideoConf::onEnterConfirmDelete(const DisplayInputNode *)
{
    deleteShownDevice();
}

// Works on a copy of the entry taken at the time of the confirmation, since the list may have
// changed while the question was on screen. The checks run from the list's state to the fixed
// cameras to the current camera, and the delete request comes after them all.
void Display320240VideoConf::deleteShownDevice()
{
    int index = mStatus->getDeviceIndex();
    DeviceInfo entry;
    bool inRange = false;
    int count = copyDeviceEntry(mStatus, index, &entry, &inRange);
    // The page returns to the delete list before any outcome is known, so that each early return
    // below leaves the keys working on the list and not on the confirmation.
    mStatus->setPage(MENU_PAGE_DEVICE_LIST_DELETE);
    lcdClearRow(DISPLAY_PROMPT_ROW);
    if (count <= 0) {
        clearForNewPage(true);
        showNoValidDevice();
        return;
    }
    if (!inRange) {
        // The list shrank under the confirmed entry: nothing is deleted, the list as it is now shows.
        mStatus->setDeviceIndex(count);
        showDeviceEntryPage(MENU_PAGE_DEVICE_LIST_DELETE, count);
        return;
    }
    if (entry.channel <= LAST_FIXED_CAMERA) {
        promptCannotDeleteCamera();
        return;
    }
    if (entry.channel == mStatus->getCurrentChannel()) {
        // Camera 1 becomes the current camera before this one goes.
        DeviceInfo first;
        bool found = false;
        // Both tests are needed: a completed look-up may still report that camera 1 is not stored.
        // In either case the deletion stops before the current camera is changed.
        if (!lookUpChannel(1, &first, &found) || !found) {
            promptFailed();
            return;
        }
        mStatus->setCurrentDevice(&first);
    }
    if (!sendDisplayEvent(DISP_EV_DELETE_DEVICE, &entry, sizeof(entry))) {
        promptFailed();
        return;
    }
    // An empty list is answered as a failure; the count below tells.
    sendDisplayEvent(DISP_EV_RELOAD_DEVICE_LIST, nullptr, 0);
    int remaining = mStatus->getDeviceCount();
    if (remaining <= 0) {
        clearForNewPage(true);
        showNoValidDevice();
        return;
    }
    // The same position is kept, which now holds the following entry: after deleting 2 of 5, entry
    // 2 of 4 is shown. After deleting 5 of 5 the position is cut to 4.
    int shown = index < remaining ? index : remaining;
    mStatus->setDeviceIndex(shown);
    showDeviceEntryPage(MENU_PAGE_DEVICE_LIST_DELETE, shown);
}

// ---- moves -------------------------------------------------------------------------------------

void Display320240VideoConf::onDevicePageMove(const DisplayInputNode *node)
{
    if (isListPage(mStatus->getPage())) {
        moveInDeviceList(node->type);
    } else {
        moveOnDeviceForm(node->type);
    }
}

// On the typed lines Left deletes the last character and Right does nothing, except on the IP
// line, where Right goes on to the next part of the address. On the choice lines both step through
// the options.
void Display320240VideoConf::moveOnDeviceForm(int direction)
{
    bool left = direction == DISP_INPUT_LEFT;
    if (!left && direction != DISP_INPUT_RIGHT) {
        return; // Up and Down do nothing on the forms
    }
    int option = mEditor->getOption();
    switch (mStatus->getPage()) {
    case MENU_PAGE_NET_DEV_CAMERA:
    case MENU_PAGE_NET_DEV_PORT:
    case MENU_PAGE_ANALOG_DEV_CAMERA:
    case MENU_PAGE_ANALOG_DEV_ADDRESS:
        if (left) {
            mEditor->deleteDigit();
        }
        break;
    case MENU_PAGE_NET_DEV_PROTOCOL:
        // The order is set option, then draw, and Enter stores whatever option the editor holds.
        // If the current option is not in the cycle, the choice returns to its first entry.
        option = nextInCycle(left ? NET_PROTOCOL_LEFT : NET_PROTOCOL_RIGHT, NET_PROTOCOLS, option);
        mEditor->setOption(option);
        showNetProtocolOption(option);
        break;
    case MENU_PAGE_NET_DEV_ADDRESS_TYPE:
        option = option == OPT_ADDR_DOMAIN ? OPT_ADDR_IP : OPT_ADDR_DOMAIN;
        mEditor->setOption(option);
        showAddressTypeOption(option);
        break;
    case MENU_PAGE_NET_DEV_IP:
        if (left) {
            mEditor->deleteIpDigit();
        } else {
            mEditor->nextIpPart();
        }
        break;
    case MENU_PAGE_NET_DEV_USERNAME:
    case MENU_PAGE_NET_DEV_PASSWORD:
        if (left) {
            mEditor->deleteChar();
        }
        break;
    case MENU_PAGE_ANALOG_DEV_PROTOCOL:
        option = nextInCycle(left ? ANALOG_PROTOCOL_LEFT : ANALOG_PROTOCOL_RIGHT, ANALOG_PROTOCOLS, option);
        mEditor->setOption(option);
        showAnalogProtocolOption(option);
        break;
    case MENU_PAGE_ANALOG_DEV_BAUDRATE:
        // Left and Right use separate tables, so what happens at the lowest and highest rate is
        // decided by the table entries and not here.
        option = baudStep(left ? baudPrev() : baudNext(), option);
        mEditor->setOption(option);
        showBaudOption(option);
        break;
    default:
        break;
    }
}
