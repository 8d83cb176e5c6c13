// The LCD menus' field editor; see MenuInputEditor.h.
#include "ui/MenuInputEditor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/select.h>

#include "common/Utils.h"
#include "store/DeviceInfo.h"
#include "ui/LcdDriver.h"
#include "ui/MenuOption.h"

// Turns digit-key presses into one edited line, echoes it on the LCD and keeps accepted values as
// a form. After reset a page sets the position and length, feeds key codes to the number, IPv4 or
// text methods, runs a check where one applies and calls storeField, which does not check again.
// IPv4 groups become one address only in checkIpAddress. Text keeps one open letter just past the
// committed length until another key, Enter or tick commits it; mMutex stops key presses and ticks
// from changing that state at the same time.
const MultiTapRow MULTI_TAP_TABLE[10] = {
    {1, "0"},         {11, "1./@&=:;_-?"}, {7, "2abcABC"}, {7, "3defDEF"},   {7, "4ghiGHI"},
    {7, "5jklJKL"},   {7, "6mnoMNO"},      {9, "7pqrsPQRS"}, {7, "8tuvTUV"}, {9, "9wxyzWXYZ"},
};

namespace {

const char DIGIT_TO_ASCII_TABLE[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

// select with no descriptors: the pause after Enter or Back on a text line.
void waitAfterTextKey()
{
    struct timeval tv = {0, 200000};
    select(0, nullptr, nullptr, nullptr, &tv);
}

// Codes run one ahead of the digits, code 1 being 0 and code 10 being 9, which is why the entry
// methods subtract 1.
bool isDigitCode(int code) { return code >= 1 && code <= 10; }

} // namespace

char digitToAscii(int code) { return isDigitCode(code) ? DIGIT_TO_ASCII_TABLE[code - 1] : 0; }

int ipPartValue(const char *text)
{
    if (text == nullptr) {
        return -1;
    }
    // Looks at no more than four bytes, so a group without a terminator gets length 4 and is
    // refused. "007" gives 7, while "256" and "" give -1.
    size_t len = strnlen(text, 4);
    if (len < 1 || len > 3) {
        return -1;
    }
    int value = 0;
    for (size_t i = 0; i < len; i++) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value <= 255 ? value : -1;
}

int joinIpParts(const char parts[4][4], char *out, int size)
{
    if (out == nullptr || size < EDITOR_IP_TEXT_SIZE) {
        return -1;
    }
    for (int i = 0; i < 4; i++) {
        size_t len = strnlen(parts[i], 4);
        if (len < 1 || len > 3) {
            return -1;
        }
    }
    // Each group is 1..3 digits (checked above); the precisions let the compiler see that it fits.
    snprintf(out, static_cast<size_t>(size), "%.3s.%.3s.%.3s.%.3s", parts[0], parts[1], parts[2], parts[3]);
    return 0;
}

MenuInputEditor::MenuInputEditor()
{
    // Must come before reset, which locks this mutex.
    pthread_mutex_init(&mMutex, nullptr);
    // The owner resets the editor when a page opens; start from a defined state all the same.
    reset();
}

MenuInputEditor::~MenuInputEditor() { pthread_mutex_destroy(&mMutex); }

void MenuInputEditor::reset()
{
    pthread_mutex_lock(&mMutex);
    mOption = 0;
    clearNumber();
    resetIpParts();
    memset(mIpText, 0, sizeof(mIpText));
    // The variant without locking: clearText would lock the mutex already held here.
    clearTextLocked();
    mStoredOption = 0;
    mTourSpeedBase = 0;
    memset(mStaticIp, 0, sizeof(mStaticIp));
    memset(mStaticGateway, 0, sizeof(mStaticGateway));
    memset(mStaticMask, 0, sizeof(mStaticMask));
    memset(&mPelcoTour, 0, sizeof(mPelcoTour));
    memset(&mOnvifTour, 0, sizeof(mOnvifTour));
    mCameraId = 0;
    mDomainType = 0;
    mPort = 0;
    mAddress = 0;
    mBaudrate = 0;
    mNetworkProtocol = 0;
    mAnalogProtocol = 0;
    memset(mHost, 0, sizeof(mHost));
    memset(mUserName, 0, sizeof(mUserName));
    memset(mPassword, 0, sizeof(mPassword));
    mRow = 0;
    mColumn = 0;
    // With length 0, number and text entry ignore every key until setMaxLength is called; IPv4
    // entry does not use the length.
    mMaxLength = 0;
    pthread_mutex_unlock(&mMutex);
}

void MenuInputEditor::clearNumber()
{
    mValue = 0;
    mDigitCount = 0;
}

void MenuInputEditor::resetIpParts()
{
    mIpDigit = 0;
    mIpPart = 1;
    memset(mIpParts, 0, sizeof(mIpParts));
}

void MenuInputEditor::clearText()
{
    pthread_mutex_lock(&mMutex);
    clearTextLocked();
    pthread_mutex_unlock(&mMutex);
}

void MenuInputEditor::clearTextLocked()
{
    mTextOpen = 0;
    // With mTextTap at 0 no letter is being cycled, so the next key starts at its first character
    // whatever mTextKey holds.
    mTextKey = 0;
    mTextLength = 0;
    mTextTap = 0;
    mTextTicks = 0;
    memset(mText, 0, sizeof(mText));
}

void MenuInputEditor::setMaxLength(int maxLength)
{
    if (maxLength < 0) {
        maxLength = 0;
    }
    // At the largest length, 127, the last letter lands at index 126 and its terminator at 127.
    mMaxLength = maxLength < EDITOR_TEXT_SIZE - 1 ? maxLength : EDITOR_TEXT_SIZE - 1;
}

const char *MenuInputEditor::getIpPartText(int part) const
{
    return (part >= 1 && part <= 4) ? mIpParts[part - 1] : "";
}

int MenuInputEditor::getTextLength()
{
    pthread_mutex_lock(&mMutex);
    // Counts committed letters only; an open letter is already in mText but not in this length.
    int length = mTextLength;
    pthread_mutex_unlock(&mMutex);
    return length;
}

bool MenuInputEditor::isTextOpen()
{
    pthread_mutex_lock(&mMutex);
    bool open = mTextOpen != 0;
    pthread_mutex_unlock(&mMutex);
    return open;
}

// ---- number entry ----

void MenuInputEditor::inputNumberDigit(int code)
{
    if (mDigitCount >= mMaxLength || !isDigitCode(code)) {
        return;
    }
    // Computed in 64 bits so that overflow can be seen: 214748364 followed by 7 gives 2147483647
    // and is taken, followed by 8 it is refused.
    int64_t next = static_cast<int64_t>(mValue) * 10 + (code - 1);
    if (next > INT32_MAX) {
        return; // a line longer than an int holds takes no more digits
    }
    int before = mValue;
    mValue = static_cast<int32_t>(next);
    char text[32];
    memset(text, 0, sizeof(text));
    snprintf(text, sizeof(text), "%d", mValue);
    lcdDisplayString(mRow, mColumn, text);
    // Typing 5 after a lone 0 makes the value 5 in the same cell. The count stays 1, so the
    // leading zero uses up no length and the cursor already stands in the right place.
    if (before == 0 && mDigitCount == 1) {
        return; // the digit replaced a lone "0"
    }
    mDigitCount++;
    if (mDigitCount < mMaxLength) {
        lcdDisplayString(mRow, mColumn + mDigitCount, "-");
    }
}

void MenuInputEditor::deleteDigit()
{
    if (mDigitCount <= 0) {
        return;
    }
    // From 123 the value becomes 12 and the count 2. The blank then clears the old cursor at
    // column + 3, and the new cursor covers the 3 at column + 2.
    mValue /= 10;
    int old = mDigitCount;
    mDigitCount--;
    lcdDisplayString(mRow, mColumn + old, " ");
    lcdDisplayString(mRow, mColumn + mDigitCount, "-");
}

int MenuInputEditor::checkRange(int min, int max)
{
    // Tested first because an empty line and a typed 0 both have mValue 0.
    if (mDigitCount < 1) {
        return 255;
    }
    if (mValue < min || mValue > max) {
        return -1;
    }
    return 0;
}

// ---- IPv4 entry ----
// Group g (1..4) takes the three cells from column + 4(g - 1), right-aligned, a dot after groups
// 1..3; an empty group shows its "-" cursor in its last cell, column + 4g - 2.

void MenuInputEditor::drawIpGroup(int part)
{
    const char *text = mIpParts[part - 1];
    int len = static_cast<int>(strnlen(text, 4));
    if (len == 0) {
        lcdDisplayString(mRow, mColumn + 4 * part - 2, "-");
    } else {
        // Group 2 holding "19" starts at column + 5 and fills cells 5 and 6. Cells to its left are
        // not cleared, so a group that shrinks must be blanked before this call.
        lcdDisplayString(mRow, mColumn + 4 * part - 1 - len, text);
    }
}

void MenuInputEditor::inputIpDigit(int code)
{
    if (mIpPart < 1 || mIpPart > 4 || !isDigitCode(code)) {
        return;
    }
    char *group = mIpParts[mIpPart - 1];
    int len = static_cast<int>(strnlen(group, 4));
    if (len >= 3) {
        return; // a group never takes a fourth digit
    }
    group[len] = digitToAscii(code);
    group[len + 1] = '\0';
    mIpDigit = len + 1;
    drawIpGroup(mIpPart);
    // The third digit closes groups 1 to 3 without Right. Group 4 has no successor, so it stays
    // current and refuses further digits.
    if (mIpDigit == 3 && mIpPart <= 3) {
        mIpPart++;
        mIpDigit = 0;
        lcdDisplayString(mRow, mColumn + 4 * mIpPart - 2, "-");
    }
}

void MenuInputEditor::nextIpPart()
{
    // An empty group cannot be left. Right pressed after a third digit has already moved on
    // therefore does nothing, instead of skipping a group.
    if (mIpPart < 1 || mIpPart > 3 || mIpParts[mIpPart - 1][0] == '\0') {
        return;
    }
    mIpPart++;
    mIpDigit = 0;
    lcdDisplayString(mRow, mColumn + 4 * mIpPart - 2, "-");
}

void MenuInputEditor::deleteIpDigit()
{
    if (mIpPart < 1 || mIpPart > 4) {
        return;
    }
    char *group = mIpParts[mIpPart - 1];
    int len = static_cast<int>(strnlen(group, 4));
    if (len > 0) {
        group[len - 1] = '\0';
        mIpDigit = len - 1;
        // Three blanks wipe the group but not its dot. Without them, shortening "192" to "19"
        // would leave the old 1 in the first cell and show 119.
        lcdDisplayString(mRow, mColumn + 4 * (mIpPart - 1), "   ");
        drawIpGroup(mIpPart);
        return;
    }
    if (mIpPart == 1) {
        lcdDisplayString(mRow, mColumn + 2, "-");
        return;
    }
    // Back into the group before: its last digit goes, and typing goes on after what is left.
    lcdDisplayString(mRow, mColumn + 4 * mIpPart - 2, " ");
    // Left in an empty group 2 after "192" makes group 1 current with "19" and mIpDigit 2. The
    // group left behind is empty, so all groups after the current one stay empty.
    mIpPart--;
    group = mIpParts[mIpPart - 1];
    len = static_cast<int>(strnlen(group, 4));
    if (len > 0) {
        group[--len] = '\0';
    }
    mIpDigit = len;
    lcdDisplayString(mRow, mColumn + 4 * (mIpPart - 1), "   ");
    drawIpGroup(mIpPart);
}

int MenuInputEditor::checkIpAddress()
{
    // Tells an unfinished address from a wrong one. Once group 4 is current but still empty, the
    // loop below returns -1 instead.
    if (mIpPart != 4) {
        return 255;
    }
    // Each group is stored as its decimal value: "010" is 10, not an octal or zero-padded text.
    char parts[4][4];
    for (int i = 0; i < 4; i++) {
        int value = ipPartValue(mIpParts[i]);
        if (value < 0) {
            return -1;
        }
        // The cast changes nothing for 0..255 and bounds the text to three digits, which fit the
        // four-byte part with the terminator.
        snprintf(parts[i], sizeof(parts[i]), "%u", static_cast<unsigned>(static_cast<uint8_t>(value)));
    }
    // mIpText is written only after all four groups have passed, so a failed check keeps the
    // address joined before.
    if (joinIpParts(parts, mIpText, sizeof(mIpText)) != 0) {
        return -1;
    }
    return 0;
}

// ---- multi-tap text entry ----

void MenuInputEditor::inputTextKey(int code)
{
    if (!isDigitCode(code)) {
        return;
    }
    pthread_mutex_lock(&mMutex);
    // Besides refusing keys on a full line, this guarantees room for the open letter at
    // mTextLength and the terminator after it.
    if (mTextLength >= mMaxLength) {
        pthread_mutex_unlock(&mMutex);
        return;
    }
    mTextOpen = 1;
    // A commit sets the tap count to 0, so only a letter still being cycled is committed here.
    // With "a" open, the 3 key fixes it and opens "3" in the next cell.
    if (mTextTap != 0 && code != mTextKey) {
        // Another key commits the open letter.
        mTextKey = static_cast<uint8_t>(code);
        mTextTap = 0;
        mTextLength++;
        mTextTicks = 0;
        // The commit filled the line, so this key only closes the previous letter and its own
        // character is dropped.
        if (mTextLength >= mMaxLength) {
            mTextOpen = 0;
            pthread_mutex_unlock(&mMutex);
            return;
        }
    }
    if (mTextTicks < EDITOR_TEXT_TICKS) {
        // The count of a row must equal the length of its string, because the tap number indexes
        // it directly.
        const MultiTapRow &row = MULTI_TAP_TABLE[code - 1];
        mTextKey = static_cast<uint8_t>(code);
        // Taps run from 1 to row.count and wrap: on the 2 key the first press gives 2, the second
        // a, and the eighth 2 again. The 0 key has one character, so a second 0 needs the first
        // one committed.
        mTextTap = mTextTap + 1 > row.count ? 1 : mTextTap + 1;
        mText[mTextLength] = row.chars[mTextTap - 1];
        mText[mTextLength + 1] = '\0';
        // Drawn with the mutex held, so drawTextCursor cannot draw in the middle of a key press.
        lcdDisplayString(mRow, mColumn, mText);
    }
    // Each accepted press restarts the wait after which tick commits the letter.
    mTextTicks = 0;
    pthread_mutex_unlock(&mMutex);
}

void MenuInputEditor::deleteChar()
{
    pthread_mutex_lock(&mMutex);
    // The open letter counts, also when it is the only one on the line.
    int length = mTextLength + (mTextOpen ? 1 : 0);
    if (length <= 0) {
        pthread_mutex_unlock(&mMutex);
        return;
    }
    mTextOpen = 0;
    mTextTap = 0;
    mTextTicks = 0;
    // For "ab" with c open the length is 3, so mTextLength stays 2 and only c goes. With nothing
    // open, b goes and mTextLength becomes 1.
    mTextLength = length - 1;
    mText[mTextLength] = '\0';
    // Taken while locked, since mTextLength may change once the mutex is released for drawing.
    int column = mColumn + mTextLength;
    pthread_mutex_unlock(&mMutex);
    lcdDisplayString(mRow, column + 1, " ");
    lcdDisplayString(mRow, column, "-");
}

void MenuInputEditor::commitOpenLetter()
{
    pthread_mutex_lock(&mMutex);
    // Without this test, Enter on a line with no open letter would count a character that was
    // never typed.
    if (mTextOpen) {
        mTextOpen = 0;
        mTextTicks = 0;
        mTextTap = 0;
        mTextLength++;
    }
    pthread_mutex_unlock(&mMutex);
    // The pause comes after the unlock, so tick is not held up for its 200 ms.
    waitAfterTextKey();
}

void MenuInputEditor::dropOpenLetter()
{
    pthread_mutex_lock(&mMutex);
    if (mTextOpen) {
        mTextOpen = 0;
        mTextTicks = 0;
        mTextTap = 0;
        // The dropped letter sits just past the committed text, so ending the string here removes
        // it; the LCD is not redrawn.
        mText[mTextLength] = '\0';
    }
    pthread_mutex_unlock(&mMutex);
    waitAfterTextKey();
}

int MenuInputEditor::tick()
{
    int committed = 0;
    pthread_mutex_lock(&mMutex);
    if (mTextOpen) {
        mTextTicks++;
        // Clearing the tap count lets the same key start a new letter: a pause between the presses
        // is what makes "aa" possible.
        if (mTextTicks >= EDITOR_TEXT_TICKS) {
            mTextLength++;
            mTextTap = 0;
            mTextOpen = 0;
            mTextTicks = 0;
            committed = 1;
        }
    }
    pthread_mutex_unlock(&mMutex);
    return committed;
}

void MenuInputEditor::drawTextCursor()
{
    pthread_mutex_lock(&mMutex);
    if (mTextLength < mMaxLength) {
        lcdDisplayString(mRow, mColumn + mTextLength, "-");
    }
    pthread_mutex_unlock(&mMutex);
}

// ---- the form ----

void MenuInputEditor::storeField(EditorField field)
{
    // Values are taken as they stand, so the page's check comes first. An address field stored
    // without a successful checkIpAddress would receive whatever mIpText held before.
    switch (field) {
    case EDIT_FIELD_STATIC_IP:
        copyString(mStaticIp, mIpText, sizeof(mStaticIp));
        break;
    case EDIT_FIELD_STATIC_GATEWAY:
        copyString(mStaticGateway, mIpText, sizeof(mStaticGateway));
        break;
    case EDIT_FIELD_STATIC_MASK:
        copyString(mStaticMask, mIpText, sizeof(mStaticMask));
        break;
    case EDIT_FIELD_HOST:
        copyString(mHost, mIpText, sizeof(mHost));
        break;
    case EDIT_FIELD_CAMERA_ID:
        mCameraId = mValue;
        break;
    case EDIT_FIELD_PORT:
        mPort = mValue;
        break;
    case EDIT_FIELD_ADDRESS:
        mAddress = mValue;
        break;
    case EDIT_FIELD_BAUDRATE:
        mBaudrate = lookupMenuOption(BAUD_OPTION_TABLE, BAUD_OPTION_TABLE_ROWS, mOption, 9600);
        break;
    case EDIT_FIELD_NETWORK_PROTOCOL:
        mNetworkProtocol = lookupMenuOption(PROTOCOL_OPTION_TABLE, PROTOCOL_OPTION_TABLE_ROWS, mOption, PROTOCOL_ONVIF);
        break;
    case EDIT_FIELD_ANALOG_PROTOCOL:
        // Unlike the other lookups, an option without a row is stored as its own number rather
        // than as a fixed default.
        mAnalogProtocol = lookupMenuOption(PROTOCOL_OPTION_TABLE, PROTOCOL_OPTION_TABLE_ROWS, mOption, mOption);
        break;
    case EDIT_FIELD_DOMAIN_TYPE:
        mDomainType = lookupMenuOption(ADDRESS_TYPE_OPTION_TABLE, ADDRESS_TYPE_OPTION_TABLE_ROWS, mOption, DOMAIN_TYPE_IP);
        break;
    case EDIT_FIELD_USERNAME:
        // Locked so that a key press or reset cannot change mText during the copy. A letter still
        // open is part of mText and is copied too.
        pthread_mutex_lock(&mMutex);
        copyString(mUserName, mText, sizeof(mUserName));
        pthread_mutex_unlock(&mMutex);
        break;
    case EDIT_FIELD_PASSWORD:
        pthread_mutex_lock(&mMutex);
        copyString(mPassword, mText, sizeof(mPassword));
        pthread_mutex_unlock(&mMutex);
        break;
    case EDIT_FIELD_NET_TOUR_NUMBER:
        mOnvifTour.tour = mValue;
        break;
    case EDIT_FIELD_NET_TOUR_PRESET:
    case EDIT_FIELD_NET_TOUR_STAY:
    case EDIT_FIELD_NET_TOUR_SPEED: {
        // The spot count doubles as the index of the spot being filled. Preset, stay and speed go
        // to the same spot until setOnvifTourSpotNum moves it, since nothing here advances it.
        int spot = mOnvifTour.spotNum;
        if (spot < 0 || spot >= ONVIF_TOUR_MAX_SPOTS) {
            break; // the tour is full: nothing is written past its spots
        }
        OnvifTourSpot &s = mOnvifTour.spots[spot];
        if (field == EDIT_FIELD_NET_TOUR_PRESET) {
            snprintf(s.presetToken, sizeof(s.presetToken), "%d", mValue);
        } else if (field == EDIT_FIELD_NET_TOUR_STAY) {
            // An entry of 5 is stored as 5000; widening first keeps large entries from
            // overflowing. The analog stay time is stored as typed.
            s.stayTime = static_cast<int64_t>(mValue) * 1000;
        } else {
            // A percentage of the camera's speed range, in floating point so 1..99 are not lost.
            s.speed = std::fabs(mTourSpeedBase) > 0.001f ? static_cast<float>(mValue) / 100.0f * mTourSpeedBase : 1.0f;
        }
        break;
    }
    case EDIT_FIELD_ANALOG_TOUR_NUMBER:
        // Stored counting from 0, so a typed 1 becomes 0, whereas the ONVIF tour keeps the typed
        // number.
        mPelcoTour.tour = mValue - 1;
        break;
    case EDIT_FIELD_ANALOG_TOUR_PRESET:
    case EDIT_FIELD_ANALOG_TOUR_STAY:
    case EDIT_FIELD_ANALOG_TOUR_SPEED: {
        int point = mPelcoTour.count;
        if (point < 0 || point >= PELCO_TOUR_MAX_POINTS) {
            break;
        }
        PelcoTourPoint &p = mPelcoTour.points[point];
        if (field == EDIT_FIELD_ANALOG_TOUR_PRESET) {
            p.preset = mValue;
        } else if (field == EDIT_FIELD_ANALOG_TOUR_STAY) {
            p.stayTime = mValue;
        } else {
            p.speed = mValue;
        }
        break;
    }
    case EDIT_FIELD_OPTION:
        mStoredOption = mOption;
        break;
    default:
        break;
    }
}
