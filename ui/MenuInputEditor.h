// The one field editor of the LCD menus: the entry line under the cursor (a decimal number, an IPv4
// address as four groups of up to three digits, or multi-tap text on the digit keys), drawn at its row
// and column with "-" as the cursor, the checks the pages' Enter handlers ask for, and the form values
// that storeField fills and the pages later send to the controller.
//
// Threads: the entry operations run on DISP_INPUT_EV, tick and drawTextCursor on NUM_PAN_TIMER, reset
// may run on REFRESH_UI. mMutex guards the multi-tap state (mTextOpen .. mText); every other member
// belongs to the thread of the page in use.
#pragma once

#include <cstdint>
#include <pthread.h>

// Tour records only: the editor fills the tour forms that travel in a CtrlParam.
#include "common/CtrlParam.h"

enum EditorField : int32_t {
    EDIT_FIELD_STATIC_IP = 1,
    EDIT_FIELD_STATIC_GATEWAY = 2,
    EDIT_FIELD_STATIC_MASK = 3,
    EDIT_FIELD_CAMERA_ID = 5,
    EDIT_FIELD_PORT = 6,
    EDIT_FIELD_ADDRESS = 8,
    EDIT_FIELD_BAUDRATE = 9,
    EDIT_FIELD_NETWORK_PROTOCOL = 10,
    EDIT_FIELD_ANALOG_PROTOCOL = 11,
    EDIT_FIELD_DOMAIN_TYPE = 12,
    EDIT_FIELD_HOST = 13,
    EDIT_FIELD_USERNAME = 15,
    EDIT_FIELD_PASSWORD = 16,
    EDIT_FIELD_NET_TOUR_NUMBER = 20,
    EDIT_FIELD_NET_TOUR_PRESET = 21,
    EDIT_FIELD_NET_TOUR_STAY = 22,
    EDIT_FIELD_NET_TOUR_SPEED = 23,
    EDIT_FIELD_ANALOG_TOUR_NUMBER = 24,
    EDIT_FIELD_ANALOG_TOUR_PRESET = 25,
    EDIT_FIELD_ANALOG_TOUR_STAY = 26,
    EDIT_FIELD_ANALOG_TOUR_SPEED = 27,
    EDIT_FIELD_OPTION = 28,
};

// The characters successive presses of a digit key give; row = digit code - 1.
struct MultiTapRow {
    int count;
    const char *chars;
};
extern const MultiTapRow MULTI_TAP_TABLE[10];
// Digit codes 1..10 to '0'..'9'; 0 for any other code.
char digitToAscii(int code);

#define EDITOR_TEXT_SIZE 128
#define EDITOR_IP_TEXT_SIZE 16
#define EDITOR_TEXT_TICKS 10 // 100 ms ticks after the last key that commit an open letter

// IPv4 group text (decimal, 1..3 digits): its value 0..255, else -1.
int ipPartValue(const char *text);
// Joins four group texts of 1..3 characters with dots into out (16 bytes); 0, or -1 when a group is
// empty or longer.
int joinIpParts(const char parts[4][4], char *out, int size);

class MenuInputEditor {
public:
    MenuInputEditor();
    ~MenuInputEditor();
    MenuInputEditor(const MenuInputEditor &) = delete;
    MenuInputEditor &operator=(const MenuInputEditor &) = delete;

    // Everything to zero, then group 1 current; row, column and maxLength 0.
    void reset();
    void clearNumber();
    void resetIpParts(); // the joined address stays
    void clearText();

    int getRow() const { return mRow; }
    void setRow(int row) { mRow = row; }
    int getColumn() const { return mColumn; }
    void setColumn(int column) { mColumn = column; }
    int getMaxLength() const { return mMaxLength; }
    // Clamped to 0..EDITOR_TEXT_SIZE - 1: the open letter and its terminator must fit the text.
    void setMaxLength(int maxLength);
    int getOption() const { return mOption; }
    void setOption(int option) { mOption = option; }

    int getValue() const { return mValue; }
    int getDigitCount() const { return mDigitCount; }
    int getIpPart() const { return mIpPart; }
    int getIpDigit() const { return mIpDigit; }
    const char *getIpPartText(int part) const; // part 1..4; "" outside
    const char *getIpText() const { return mIpText; }
    int getTextLength();
    bool isTextOpen();
    // The text with an open letter at its end; read on the entry thread.
    const char *getText() const { return mText; }
    int getStoredOption() const { return mStoredOption; }

    const char *getStaticIp() const { return mStaticIp; }
    const char *getStaticGateway() const { return mStaticGateway; }
    const char *getStaticMask() const { return mStaticMask; }
    const PelcoTour &getPelcoTour() const { return mPelcoTour; }
    const OnvifPresetTour &getOnvifTour() const { return mOnvifTour; }
    int getCameraId() const { return mCameraId; }
    int getDomainType() const { return mDomainType; }
    int getPort() const { return mPort; }
    int getAddress() const { return mAddress; }
    int getBaudrate() const { return mBaudrate; }
    int getNetworkProtocol() const { return mNetworkProtocol; }
    int getAnalogProtocol() const { return mAnalogProtocol; }
    const char *getHost() const { return mHost; }
    const char *getUserName() const { return mUserName; }
    const char *getPassword() const { return mPassword; }
    float getTourSpeedBase() const { return mTourSpeedBase; }
    void setTourSpeedBase(float base) { mTourSpeedBase = base; }
    int getPelcoTourCount() const { return mPelcoTour.count; }
    void setPelcoTourCount(int count) { mPelcoTour.count = count; }
    int getOnvifTourSpotNum() const { return mOnvifTour.spotNum; }
    void setOnvifTourSpotNum(int spotNum) { mOnvifTour.spotNum = spotNum; }

    // Number entry; code is the key's DisplayInputType, 1..10 for the digits 0..9.
    void inputNumberDigit(int code);
    void deleteDigit();
    // IPv4 entry: digits, Right (close the group), Left (delete, back across groups).
    void inputIpDigit(int code);
    void nextIpPart();
    void deleteIpDigit();
    // Multi-tap text entry: a key press, Left, Enter (commit the open letter), Back (drop it).
    void inputTextKey(int code);
    void deleteChar();
    void commitOpenLetter();
    void dropOpenLetter();
    // Every 100 ms: 1 when the open letter was committed by this tick, else 0.
    int tick();
    // After a tick committed a letter: the cursor after the text while the line is not full.
    void drawTextCursor();

    // 255 when nothing was typed, -1 when the number is outside min..max, else 0.
    int checkRange(int min, int max);
    // 255 while group 4 is not reached, -1 for an empty or out-of-range group, else 0 with the
    // joined address (groups in decimal, leading zeros dropped) in getIpText.
    int checkIpAddress();
    // Copies the checked value into the form.
    void storeField(EditorField field);

private:
    void drawIpGroup(int part);
    void clearTextLocked(); // mMutex held

    int32_t mRow;
    int32_t mColumn;
    int32_t mMaxLength;
    int32_t mOption;
    int32_t mValue;
    int32_t mDigitCount;
    int32_t mIpDigit;
    int32_t mIpPart;
    char mIpParts[4][4];
    char mIpText[EDITOR_IP_TEXT_SIZE];
    uint8_t mTextOpen;   // guarded by mMutex, as are the members down to mText
    uint8_t mTextKey;
    int32_t mTextLength;
    int32_t mTextTap;
    int32_t mTextTicks;
    char mText[EDITOR_TEXT_SIZE];
    int32_t mStoredOption;
    float mTourSpeedBase;
    char mStaticIp[16];
    char mStaticGateway[16];
    char mStaticMask[16];
    PelcoTour mPelcoTour;
    OnvifPresetTour mOnvifTour;
    int32_t mCameraId;
    int32_t mDomainType;
    int32_t mPort;
    int32_t mAddress;
    int32_t mBaudrate;
    int32_t mNetworkProtocol;
    int32_t mAnalogProtocol;
    char mHost[64];
    char mUserName[32];
    char mPassword[32];
    pthread_mutex_t mMutex;
};
