// A stateful VISCA camera; see ViscaCameraSim.h. Only well-formed messages of the commands the
// controller sends are executed; anything else gets the syntax error a real camera gives.
#include "sim/visca/ViscaCameraSim.h"

#include "sim/visca/SimRecord.h"

#include <cstdio>

namespace {

// Plays the camera side of the exchange. handle picks a reply mode, checks framing and address,
// then lets execute change mState or inquire read it, and collects the correct replies as Logical
// entries. shape turns these into timed writes, bent by the reply mode. The two command sockets
// are modelled purely by time: one is taken when a command is accepted and is free again once its
// busy time has passed, so the times given to handle must not run backwards.
bool isDirection(uint8_t b)
{
    return b >= 0x01 && b <= 0x03;
}

bool oneOf(int value, std::initializer_list<int> allowed)
{
    for (int a : allowed) {
        if (a == value) {
            return true;
        }
    }
    return false;
}

// 0x00 resets, 0x02 steps up and any other value steps down; execute lets just 0x00, 0x02 and 0x03
// through. The result stays within low..high, so an iris of 17 stepped up gives 18 and is held at
// 17.
int stepValue(int value, uint8_t op, int low, int high, int reset)
{
    if (op == 0x00) {
        return reset;
    }
    int next = op == 0x02 ? value + 1 : value - 1;
    return next < low ? low : (next > high ? high : next);
}

} // namespace

ViscaCameraSim::ViscaCameraSim(const ViscaSimConfig &config, SimRecord *record) : mConfig(config), mRecord(record)
{
}

// Values are stored as given, in the same coding that the commands use, so 0x03 for "focus" means
// manual.
bool ViscaCameraSim::setState(const std::string &name, int value)
{
    if (name == "ae") {
        mState.ae = value;
    } else if (name == "wb") {
        mState.wb = value;
    } else if (name == "focus") {
        mState.focusMode = value;
    } else if (name == "backlight") {
        mState.backlight = value;
    } else if (name == "menu") {
        mState.menu = value;
    } else if (name == "expcomp") {
        mState.expComp = value;
    } else if (name == "address") {
        mState.address = value;
    } else if (name == "power") {
        mState.power = value;
    } else {
        return false;
    }
    return true;
}

// Each call uses up one script entry. With two entries, the third message and those after it get
// defaultReply.
int ViscaCameraSim::nextMode()
{
    if (mScriptPos < mConfig.script.size()) {
        return mConfig.script[mScriptPos++];
    }
    return mConfig.defaultReply;
}

// A configured head replaces the derived one. Otherwise the address goes into bits 4 to 6, so
// address 1 gives 0x90 and address 2 gives 0xA0.
uint8_t ViscaCameraSim::replyHeader() const
{
    if (mConfig.replyHead != 0) {
        return static_cast<uint8_t>(mConfig.replyHead);
    }
    return static_cast<uint8_t>(0x80 | ((mState.address & 0x07) << 4));
}

// Returns 1 or 2, or 0 when both are busy. With a 20 ms delay, commands at 100 and 105 take socket
// 1 until 120 and socket 2 until 125; one at 110 gets 0, and one at 120 gets socket 1 again.
int ViscaCameraSim::takeSocket(long long nowMs, long long busyUntil)
{
    for (int s = 1; s <= 2; s++) {
        if (mSocketBusyUntil[s] <= nowMs) {
            mSocketBusyUntil[s] = busyUntil;
            return s;
        }
    }
    return 0;
}

// Expects the message without header and terminator. False means a syntax error. True with
// notExecutable set means the command is well formed but the present state forbids it, which
// handle reports after an acknowledge. State may change before the caller knows whether a socket
// is free, so the caller keeps a copy to restore.
bool ViscaCameraSim::execute(const uint8_t *c, int n, int *notExecutable)
{
    ViscaCameraState &s = mState;
    *notExecutable = 0;
    if (n == 4 && c[0] == 0x0A && c[1] == 0x04 && c[2] == 0x68 && oneOf(c[3], {0x02, 0x03})) {
        s.focusLock = c[3];
        return true;
    }
    if (n < 3 || c[0] != 0x01) {
        return false;
    }
    uint8_t group = c[1];
    uint8_t code = c[2];
    if (group == 0x06) {
        if (code == 0x01 && n == 7 && isDirection(c[5]) && isDirection(c[6])) {
            bool cursor = c[3] == 0x0E && c[4] == 0x0E;
            if (!cursor && (c[3] > 0x18 || c[4] > 0x14)) {
                return false;
            }
            // Both directions share one value: pan 0x03 with tilt 0x01 gives 0x31, and 0x03 for
            // both gives 0x33, the stopped value.
            s.panMotion = (c[5] << 4) | c[6];
            s.panSpeed = c[3];
            s.tiltSpeed = c[4];
            return true;
        }
        // The same code as the drive above; the length of 4 instead of 7 tells them apart.
        if (code == 0x01 && n == 4 && c[3] >= 0x01 && c[3] <= 0x18) { // preset recall speed
            s.presetSpeed = c[3];
            return true;
        }
        if (code == 0x04 && n == 3) {
            s.panMotion = 0x33;
            return true;
        }
        if (code == 0x06 && n == 4 && oneOf(c[3], {0x02, 0x03, 0x04, 0x05, 0x10})) {
            if (c[3] == 0x02 || c[3] == 0x03) {
                s.menu = c[3];
            } else if (c[3] == 0x10) {
                // Toggles between open (0x02) and closed (0x03).
                s.menu = s.menu == 0x02 ? 0x03 : 0x02;
            } else if (s.menu != 0x02) {
                *notExecutable = 1; // enter and back need the menu open
            }
            return true;
        }
        return false;
    }
    if (group != 0x04 || n != 4) {
        // The preset commands carry one byte more than the other commands of this group, so they
        // are matched before other lengths are refused. With presets set to 10, numbers 0 to 9
        // pass and 10 becomes a syntax error.
        if (group == 0x04 && n == 5 && code == 0x3F && c[3] <= 0x02 && c[4] < mConfig.presets) {
            if (c[3] == 0x00) {
                s.presets[c[4]] = false;
            } else if (c[3] == 0x01) {
                s.presets[c[4]] = true;
            } else {
                s.lastRecalled = c[4];
            }
            return true;
        }
        if (group == 0x00 && n == 3 && code == 0x01) {
            return true;
        }
        return false;
    }
    uint8_t p = c[3];
    switch (code) {
    case 0x07: // zoom
        if (p == 0x00 || p == 0x02 || p == 0x03 || (p >= 0x20 && p <= 0x27) || (p >= 0x30 && p <= 0x37)) {
            // The speed in the low digit is checked but not kept: 0x25 is stored as 1 and 0x34 as
            // -1. The zoom position stays as it is.
            s.zoomMotion = p == 0x00 ? 0 : ((p == 0x02 || (p & 0xF0) == 0x20) ? 1 : -1);
            return true;
        }
        return false;
    case 0x08: // focus drive
        if (p == 0x00 || p == 0x02 || p == 0x03 || (p >= 0x20 && p <= 0x27) || (p >= 0x30 && p <= 0x37)) {
            // A stop is accepted in any focus mode, whereas a drive needs manual focus.
            if (p != 0x00 && s.focusMode != 0x03) {
                *notExecutable = 1;
            } else {
                s.focusMotion = p == 0x00 ? 0 : 1;
            }
            return true;
        }
        return false;
    case 0x38:
        // 0x04 is accepted without changing the mode; 0x10 toggles between auto and manual.
        if (oneOf(p, {0x02, 0x03, 0x04, 0x10})) {
            if (p == 0x02 || p == 0x03) {
                s.focusMode = p;
            } else if (p == 0x10) {
                s.focusMode = s.focusMode == 0x02 ? 0x03 : 0x02;
            }
            return true;
        }
        return false;
    case 0x18:
        return p == 0x01;
    case 0x39:
        if (oneOf(p, {0x00, 0x03, 0x0A, 0x0B, 0x0C, 0x0D, 0x1A, 0x1B, 0x1C})) {
            s.ae = p;
            return true;
        }
        return false;
    // These codes share one parameter check and a second switch below, so they leave this one
    // without returning.
    case 0x0B: // iris
    case 0x0A: // shutter
    case 0x0C: // gain
    case 0x0D: // brightness
    case 0x0E: // exposure compensation
    case 0x03: // red gain
    case 0x04: // blue gain
        break;
    case 0x3E:
        if (oneOf(p, {0x02, 0x03})) {
            s.expComp = p;
            return true;
        }
        return false;
    case 0x33:
        if (oneOf(p, {0x02, 0x03})) {
            s.backlight = p;
            return true;
        }
        return false;
    case 0x35:
        if (p <= 0x0B) {
            s.wb = p;
            return true;
        }
        return false;
    case 0x10:
        // The trigger is executable just in white-balance mode 0x03; in other modes it is
        // acknowledged and then refused.
        if (p != 0x05) {
            return false;
        }
        *notExecutable = s.wb == 0x03 ? 0 : 1;
        return true;
    default:
        return false;
    }
    // Checked before the mode, so a bad parameter gives a syntax error even where the step itself
    // would be refused.
    if (!oneOf(p, {0x00, 0x02, 0x03})) {
        return false;
    }
    // Steps that the present exposure or white-balance mode must allow.
    switch (code) {
    case 0x0B:
        *notExecutable = oneOf(s.ae, {0x03, 0x0B}) ? 0 : 1;
        // A refused step keeps the old value, as in the cases below, and the method still returns
        // true so that the refusal follows an acknowledge.
        s.iris = *notExecutable ? s.iris : stepValue(s.iris, p, 0, 17, 8);
        break;
    case 0x0A:
        *notExecutable = oneOf(s.ae, {0x03, 0x0A}) ? 0 : 1;
        s.shutter = *notExecutable ? s.shutter : stepValue(s.shutter, p, 0, 21, 8);
        break;
    case 0x0C:
        *notExecutable = oneOf(s.ae, {0x03, 0x0C}) ? 0 : 1;
        s.gain = *notExecutable ? s.gain : stepValue(s.gain, p, 0, 15, 4);
        break;
    case 0x0D:
        *notExecutable = s.ae == 0x0D ? 0 : 1;
        s.bright = *notExecutable ? s.bright : stepValue(s.bright, p, 0, 31, 8);
        break;
    case 0x0E:
        *notExecutable = s.expComp == 0x02 ? 0 : 1;
        s.expCompLevel = *notExecutable ? s.expCompLevel : stepValue(s.expCompLevel, p, 0, 14, 7);
        break;
    case 0x03:
        *notExecutable = s.wb == 0x05 ? 0 : 1;
        s.rgain = *notExecutable ? s.rgain : stepValue(s.rgain, p, 0, 255, 0x80);
        break;
    // The first switch has returned for the codes not listed there, so 0x04 is what remains.
    default: // 0x04
        *notExecutable = s.wb == 0x05 ? 0 : 1;
        s.bgain = *notExecutable ? s.bgain : stepValue(s.bgain, p, 0, 255, 0x80);
        break;
    }
    return true;
}

// Fills data with the payload alone; handle adds header, 0x50 and terminator. The caller has
// already matched the leading 0x09. False becomes a syntax error.
bool ViscaCameraSim::inquire(const uint8_t *c, int n, std::vector<uint8_t> *data)
{
    const ViscaCameraState &s = mState;
    if (n == 3 && c[1] == 0x04) {
        switch (c[2]) {
        case 0x38:
            *data = {static_cast<uint8_t>(s.focusMode)};
            return true;
        case 0x39:
            *data = {static_cast<uint8_t>(s.ae)};
            return true;
        case 0x35:
            *data = {static_cast<uint8_t>(s.wb)};
            return true;
        case 0x33:
            *data = {static_cast<uint8_t>(s.backlight)};
            return true;
        case 0x3E:
            *data = {static_cast<uint8_t>(s.expComp)};
            return true;
        case 0x00:
            *data = {static_cast<uint8_t>(s.power)};
            return true;
        // The position is sent as four half-bytes, highest first, so no data byte can be taken for
        // the terminator: 0x4000 becomes 04 00 00 00.
        case 0x47:
            *data = {static_cast<uint8_t>((s.zoom >> 12) & 0x0F), static_cast<uint8_t>((s.zoom >> 8) & 0x0F),
                     static_cast<uint8_t>((s.zoom >> 4) & 0x0F), static_cast<uint8_t>(s.zoom & 0x0F)};
            return true;
        default:
            return false;
        }
    }
    if (n == 3 && c[1] == 0x06 && c[2] == 0x06) {
        *data = {static_cast<uint8_t>(s.menu)};
        return true;
    }
    if (n == 3 && c[1] == 0x00 && c[2] == 0x02) {
        *data = {0x00, 0x20, 0x04, 0x0A, 0x01, 0x00, 0x02}; // vendor, model, ROM, sockets
        return true;
    }
    // A block of 13 data bytes, which with header, 0x50 and terminator makes a message of 16. The
    // colour gains are split into half-bytes, so 0x80 is sent as 08 00, and backlight is reported
    // as a flag of 0x04.
    if (n == 4 && c[1] == 0x7E && c[2] == 0x7E && c[3] == 0x01) {
        *data = {static_cast<uint8_t>(s.rgain >> 4), static_cast<uint8_t>(s.rgain & 0x0F),
                 static_cast<uint8_t>(s.bgain >> 4), static_cast<uint8_t>(s.bgain & 0x0F),
                 static_cast<uint8_t>(s.wb), static_cast<uint8_t>(s.aperture), static_cast<uint8_t>(s.ae),
                 static_cast<uint8_t>(s.backlight == 0x02 ? 0x04 : 0x00), static_cast<uint8_t>(s.shutter),
                 static_cast<uint8_t>(s.iris), static_cast<uint8_t>(s.gain), static_cast<uint8_t>(s.bright),
                 static_cast<uint8_t>(s.expCompLevel)};
        return true;
    }
    return false;
}

int ViscaCameraSim::handle(const uint8_t *msg, int length, long long nowMs, std::vector<SimOutput> *out)
{
    // Taken before any check, so a rejected message also uses up its script entry.
    int mode = nextMode();
    std::string hex = hexText(msg, length);
    // The length test comes first because the next one reads the last byte. Rejects of this kind
    // are recorded and get no reply.
    if (length < 3 || msg[length - 1] != 0xFF || (msg[0] & 0x80) == 0) {
        mRecord->write(VISCA_SIM_REJECT, "malformed " + hex);
        return mode;
    }
    for (int i = 1; i < length - 1; i++) {
        if (msg[i] == 0xFF) {
            mRecord->write(VISCA_SIM_REJECT, "terminator inside " + hex);
            return mode;
        }
    }
    // The header holds the sender in bits 4 to 6 and the receiver in the low half: 0x81 is from 0
    // to camera 1, and 0x88 is a broadcast.
    int sender = (msg[0] >> 4) & 0x07;
    int receiver = msg[0] & 0x0F;
    if (sender != 0) {
        mRecord->write(VISCA_SIM_REJECT, "sender " + std::to_string(sender) + " " + hex);
        return mode;
    }
    bool broadcast = receiver == 8;
    if (!broadcast && receiver != mState.address) {
        mRecord->write(VISCA_SIM_REJECT, "for camera " + std::to_string(receiver) + " " + hex);
        return mode;
    }
    const uint8_t *c = msg + 1;
    // Header and terminator are left out: 81 01 04 07 02 FF has length 6 and gives n = 4.
    int n = length - 2;
    uint8_t h = replyHeader();
    // A camera scripted to fail or to stay silent keeps its state.
    bool obeys = !oneOf(mode, {SIM_REPLY_SILENT, SIM_REPLY_CLOSE, SIM_REPLY_ERROR_SYNTAX, SIM_REPLY_ERROR_BUFFER_FULL,
                               SIM_REPLY_ERROR_NOT_EXECUTABLE, SIM_REPLY_ANNOUNCE_ONLY, SIM_REPLY_ERROR_ON_SOCKET,
                               SIM_REPLY_LATE_ERROR});
    std::vector<Logical> logical;
    const Logical syntaxError = {0, {h, 0x60, 0x02, 0xFF}, false, false};

    if (broadcast) {
        if (n == 2 && c[0] == 0x30 && c[1] >= 1 && c[1] <= 7) {
            if (obeys) {
                mState.address = c[1];
            }
            // The reply names the next address after the whole chain: starting at 1 with a chain
            // of 3 gives 88 30 04 FF.
            logical.push_back({0, {0x88, 0x30, static_cast<uint8_t>(c[1] + mConfig.chain), 0xFF}, false, true});
        } else if (n == 3 && c[0] == 0x01 && c[1] == 0x00 && c[2] == 0x01) {
            logical.push_back({0, {0x88, 0x01, 0x00, 0x01, 0xFF}, false, true});
        } else {
            mRecord->write(VISCA_SIM_REJECT, "broadcast " + hex);
            return mode;
        }
    } else if (c[0] == 0x09) {
        std::vector<uint8_t> data;
        if (inquire(c, n, &data)) {
            std::vector<uint8_t> answer = {h, 0x50};
            answer.insert(answer.end(), data.begin(), data.end());
            answer.push_back(0xFF);
            logical.push_back({0, answer, false, true});
        } else {
            logical.push_back(syntaxError);
        }
    } else if (n == 3 && c[0] == 0x01 && c[1] == 0x00 && c[2] == 0x01) {
        logical.push_back({0, {h, 0x50, 0xFF}, false, true}); // interface clear: no socket
    } else {
        // execute changes the state at once, so this copy undoes the command when no socket is
        // free or when the mode must not obey.
        ViscaCameraState before = mState;
        int notExecutable = 0;
        if (!execute(c, n, &notExecutable)) {
            logical.push_back(syntaxError);
        } else {
            // The socket stays busy until the completion is due. For SIM_REPLY_LATE that is
            // lateMs, matching the delay shape gives the completion.
            int wait = mode == SIM_REPLY_LATE ? mConfig.lateMs : mConfig.delayMs;
            int socket = takeSocket(nowMs, nowMs + wait);
            if (socket == 0) {
                mState = before;
                logical.push_back({0, {h, 0x60, 0x03, 0xFF}, false, false});
            } else {
                logical.push_back({0, {h, static_cast<uint8_t>(0x40 | socket), 0xFF}, true, false});
                if (notExecutable) {
                    // Not marked as an answer, so the modes that delay or alter answers leave this
                    // error alone.
                    logical.push_back({mConfig.delayMs, {h, static_cast<uint8_t>(0x60 | socket), 0x41, 0xFF}, false, false});
                } else {
                    logical.push_back({mConfig.delayMs, {h, static_cast<uint8_t>(0x50 | socket), 0xFF}, false, true});
                }
            }
        }
        // The command has still taken its socket, so a run of such messages can fill both.
        if (!obeys) {
            mState = before;
        }
    }
    shape(mode, logical, nowMs, out);
    return mode;
}

void ViscaCameraSim::shape(int mode, const std::vector<Logical> &logical, long long nowMs, std::vector<SimOutput> *out)
{
    // Worked out anew after handle has changed the state, so a greeting after an address set to 3
    // already starts with 0xB0.
    uint8_t h = replyHeader();
    const Logical announcement = {0, {h, 0x38, 0xFF}, false, false};
    std::vector<Logical> replies;
    if (mode == SIM_REPLY_ANNOUNCE) {
        replies.push_back({0, {0x88, 0x38, 0xFF}, false, false});
    }
    // One condition for both causes, so announce mode with greet on sends this announcement once.
    if (mode == SIM_REPLY_ANNOUNCE || mConfig.greet) {
        replies.push_back(announcement);
    }
    switch (mode) {
    case SIM_REPLY_SILENT:
    case SIM_REPLY_CLOSE:
        // Returns before anything is written, so even the greeting is held back.
        return;
    case SIM_REPLY_ANNOUNCE_ONLY:
        replies.push_back(announcement);
        break;
    case SIM_REPLY_ERROR_ON_SOCKET:
    case SIM_REPLY_LATE_ERROR:
        // Names socket 1 whatever socket the command took, and no acknowledge goes out before it.
        replies.push_back({mode == SIM_REPLY_LATE_ERROR ? mConfig.lateMs : 0, {h, 0x61, 0x02, 0xFF}, false, false});
        break;
    case SIM_REPLY_ERROR_SYNTAX:
        replies.push_back({0, {h, 0x60, 0x02, 0xFF}, false, false});
        break;
    case SIM_REPLY_ERROR_BUFFER_FULL:
        replies.push_back({0, {h, 0x60, 0x03, 0xFF}, false, false});
        break;
    case SIM_REPLY_ERROR_NOT_EXECUTABLE: {
        // With an acknowledge among the replies, the error names its socket and follows after
        // delayMs. Inquiries have none, so they get 60 41 at once.
        int socket = 0;
        for (const Logical &l : logical) {
            if (l.ack) {
                socket = l.bytes[1] & 0x0F;
                replies.push_back(l);
            }
        }
        replies.push_back({socket != 0 ? mConfig.delayMs : 0, {h, static_cast<uint8_t>(0x60 | socket), 0x41, 0xFF}, false, false});
        break;
    }
    default:
        // Each entry is copied because the modes below edit it.
        for (Logical l : logical) {
            if (mode == SIM_REPLY_COMPLETION_ONLY && l.ack) {
                continue;
            }
            if (mode == SIM_REPLY_LATE && l.answer) {
                l.delayMs = mConfig.lateMs;
            }
            // A low half of zero marks a reply without a socket and is left alone; otherwise 1 and
            // 2 are swapped, so 90 51 FF becomes 90 52 FF.
            if (mode == SIM_REPLY_WRONG_SOCKET && l.answer && (l.bytes[1] & 0x0F) != 0) {
                l.bytes[1] = static_cast<uint8_t>((l.bytes[1] & 0xF0) | ((l.bytes[1] & 0x0F) == 1 ? 2 : 1));
            }
            // Cuts the data out of an inquiry answer: 90 50 02 FF becomes 90 50 FF. A plain
            // completion has three bytes and passes unchanged.
            if (mode == SIM_REPLY_SHORT && l.answer && (l.bytes[1] & 0xF0) == 0x50 && l.bytes.size() > 3) {
                l.bytes = {l.bytes[0], l.bytes[1], 0xFF};
            }
            if (mode == SIM_REPLY_ANNOUNCE_BETWEEN && l.answer) {
                replies.push_back({l.delayMs, announcement.bytes, false, false});
            }
            replies.push_back(l);
        }
        break;
    }
    if (replies.empty()) {
        return;
    }
    if (mode == SIM_REPLY_MERGED) {
        SimOutput merged = {nowMs, {}};
        for (const Logical &l : replies) {
            // The last reply sets the time for the whole write, so an acknowledge due at once
            // waits for its completion 20 ms later.
            merged.dueMs = nowMs + l.delayMs;
            merged.bytes.insert(merged.bytes.end(), l.bytes.begin(), l.bytes.end());
        }
        out->push_back(merged);
        return;
    }
    for (const Logical &l : replies) {
        long long due = nowMs + l.delayMs;
        // 90 41 FF goes out as 90 41 and, 10 ms later, FF.
        if (mode == SIM_REPLY_SPLIT && l.bytes.size() > 2) {
            out->push_back({due, std::vector<uint8_t>(l.bytes.begin(), l.bytes.begin() + 2)});
            out->push_back({due + 10, std::vector<uint8_t>(l.bytes.begin() + 2, l.bytes.end())});
        } else if (mode == SIM_REPLY_DRIP) {
            for (size_t i = 0; i < l.bytes.size(); i++) {
                // Bytes leave 2 ms apart, so a three-byte reply takes 4 ms from first to last.
                out->push_back({due + 2 * static_cast<long long>(i), {l.bytes[i]}});
            }
        } else {
            out->push_back({due, l.bytes});
        }
    }
}
