// unit_console: the terminal of the run command. It redraws the software LCD's text grid whenever it
// changes (GB2312 shown as UTF-8), keeps the framebuffer as a PNG beside it, and turns keys typed in
// the terminal into keypad-simulator commands, so a newcomer drives the unit from the keyboard.
//   unit_console [--panel /dev/MyLcd] [--control SOCKET] [--png OUT.png] [--lcd-png TOOL] [--notes FILE]
// The lines of the notes file (what of the unit could not start) are shown under the status line.
// Runs inside platform/sandbox. Ctrl-C ends it (and, in the run command, the unit).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/lcd/LcdPanelFile.h"
#include "sim/keypad/KeypadSimClient.h"
#include "sim/keypad/KeypadSimProtocol.h"

namespace {

// Key numbers of the keypad's key map (the R5K7 keypad the unit speaks to).
constexpr int KEY_SETUP = 11;
constexpr int KEY_BACK = 28;
constexpr int KEY_ENTER = 30;
constexpr int KEY_CAM_MENU = 31;
constexpr int DIGIT_KEYS[10] = {29, 13, 14, 15, 18, 19, 20, 23, 24, 25};
constexpr int KNOB_FOCUS = 4;
// Joystick directions of the frames, and a medium deflection (pan << 4 | tilt).
constexpr int JOY_CENTER = 0, JOY_LEFT = 1, JOY_RIGHT = 2, JOY_UP = 3, JOY_DOWN = 4;
constexpr int JOY_DEFLECTION = 0x88;
// A terminal sends no key releases. An arrow press deflects the joystick and centres it this long
// after (longer than the usual autorepeat delay, so a held arrow drives on without a pause); an
// arrow that comes sooner than AUTOREPEAT_GAP_MS after the last one is the terminal's autorepeat
// and keeps the joystick where it is. Any other arrow press is a new deflection after a centre,
// because the unit acts on changes of the joystick only: a menu then moves one row per press.
constexpr long long ARROW_DRIVE_MS = 700;
constexpr long long AUTOREPEAT_GAP_MS = 110;
constexpr long long ZOOM_HOLD_MS = 400;
constexpr long long PNG_EVERY_MS = 500;
// The digit after P is held this long, past the unit's 2 s long press, so that it stores the preset.
constexpr long long LONG_PRESS_MS = 2300;

// Each line within 80 columns.
const char *const LEGEND = "arrows joystick: a press drives the camera 0.7 s, held it drives on; space stop\n"
                           "0-9 call preset  P then digit: store preset (held 2.3 s)  +/- zoom  n/f focus\n"
                           "Enter  b/Backspace Back  s Setup  m camera menu  Ctrl-C quit";

volatile sig_atomic_t gStop = 0;
struct termios gSavedTerm;
bool gTermRaw = false;

void onSignal(int) { gStop = 1; }

long long nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

void restoreTerminal()
{
    if (gTermRaw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerm);
        gTermRaw = false;
    }
    if (isatty(STDOUT_FILENO)) {
        fputs("\033[?25h", stdout); // cursor back on
        fflush(stdout);
    }
}

// Keys one by one, without echo; Ctrl-C still raises SIGINT for the whole run command.
void rawTerminal()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &gSavedTerm) != 0) {
        return;
    }
    struct termios raw = gSavedTerm;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        gTermRaw = true;
    }
}

// One grid row (40 bytes, GB2312 in two cells) as UTF-8; a byte iconv refuses shows as "?".
std::string rowAsUtf8(iconv_t cd, const char *row)
{
    std::string out;
    char in[LCD_PANEL_COLUMNS];
    memcpy(in, row, sizeof(in));
    char *src = in;
    size_t left = sizeof(in);
    while (left > 0) {
        char buf[256];
        char *dst = buf;
        size_t room = sizeof(buf);
        size_t rc = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (rc == static_cast<size_t>(-1) && left > 0 && errno != E2BIG) {
            out += '?';
            src++;
            left--;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

void drawScreen(iconv_t cd, const LcdPanelFile &panel, const std::string &status)
{
    std::string s = isatty(STDOUT_FILENO) ? "\033[H\033[2J\033[?25l" : "\n";
    s += "+" + std::string(LCD_PANEL_COLUMNS, '-') + "+\n";
    for (int r = 0; r < LCD_PANEL_ROWS; r++) {
        s += "|" + rowAsUtf8(cd, panel.grid[r]) + "|\n";
    }
    s += "+" + std::string(LCD_PANEL_COLUMNS, '-') + "+\n";
    s += std::string(LEGEND) + "\n" + status + "\n";
    fputs(s.c_str(), stdout);
    fflush(stdout);
}

// lcd_png PANEL OUT, with an argument vector; waits for it.
void writePng(const std::string &tool, const std::string &panelPath, const std::string &out)
{
    pid_t pid = fork();
    if (pid == 0) {
        execl(tool.c_str(), tool.c_str(), panelPath.c_str(), out.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

std::string readNotes(const std::string &path)
{
    std::string text;
    FILE *fp = path.empty() ? nullptr : fopen(path.c_str(), "r");
    if (fp != nullptr) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) {
            text.append(buf, n);
        }
        fclose(fp);
    }
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

class Keypad {
public:
    explicit Keypad(const std::string &control) : mControl(control) {}
    // A short press: the press, then the release, each sent once the one before was taken.
    void key(int number, const std::string &name)
    {
        std::string error = send(keyLine(number, 1));
        if (error.empty()) {
            error = send(keyLine(number, 0));
        }
        mLast = said(name, error);
    }
    // A press held for ms, released by tick; keys typed meanwhile wait (see holding).
    void hold(int number, long long ms, const std::string &name)
    {
        std::string error = send(keyLine(number, 1));
        mLast = said(name + " (held " + seconds(ms) + ")", error);
        if (error.empty()) {
            mHeldKey = number;
            mHeldName = name;
            mHeldUntil = nowMs() + ms;
        }
    }
    bool holding() const { return mHeldKey != 0; }
    void arrow(int direction, const std::string &name)
    {
        long long now = nowMs();
        bool autorepeat = direction == mJoyDirection && now - mArrowAt < AUTOREPEAT_GAP_MS;
        mArrowAt = now;
        if (autorepeat) {
            mJoyUntil = now + ARROW_DRIVE_MS;
            return;
        }
        std::string error;
        if (mJoyDirection != JOY_CENTER) {
            error = joy(JOY_CENTER);
        }
        if (error.empty()) {
            error = joy(direction);
        }
        mLast = said(name + " (drives " + seconds(ARROW_DRIVE_MS) + ")", error);
        mJoyUntil = now + ARROW_DRIVE_MS;
    }
    void centre(const std::string &name) { mLast = said(name, joy(JOY_CENTER)); }
    void zoom(int z, const std::string &name)
    {
        mLast = said(name, send("zoom " + std::to_string(z)));
        mZoomActive = z != 0;
        mZoomUntil = nowMs() + ZOOM_HOLD_MS;
    }
    // One step of the focus knob: the unit focuses on a knob turn (a focus frame alone it ignores).
    void focusKnob(bool far, const std::string &name)
    {
        mLast = said(name, send("knob " + std::to_string(KNOB_FOCUS) + (far ? " 1" : " 0")));
    }
    void note(const std::string &text) { mLast = text; }
    // Centres an arrow's deflection, ends a zoom whose key stopped coming, lets a held key go.
    void tick()
    {
        long long now = nowMs();
        if (mJoyDirection != JOY_CENTER && now >= mJoyUntil) {
            std::string error = joy(JOY_CENTER);
            if (!error.empty()) {
                mLast = said("joystick centre", error);
            }
        }
        if (mZoomActive && now >= mZoomUntil) {
            zoom(0, "zoom stop");
        }
        if (mHeldKey != 0 && now >= mHeldUntil) {
            mLast = said(mHeldName + " (released)", send(keyLine(mHeldKey, 0)));
            mHeldKey = 0;
        }
    }
    const std::string &last() const { return mLast; }

private:
    static std::string keyLine(int number, int state)
    {
        return "key " + std::to_string(number) + " " + std::to_string(state);
    }
    static std::string seconds(long long ms)
    {
        return std::to_string(ms / 1000) + "." + std::to_string(ms / 100 % 10) + " s";
    }
    static std::string said(const std::string &name, const std::string &error)
    {
        return error.empty() ? name : name + ": " + error;
    }
    // The joystick's position; the direction is kept even when the frame failed, so that tick
    // tries the centre again.
    std::string joy(int direction)
    {
        mJoyDirection = direction;
        return send("joy " + std::to_string(direction) + " " +
                    std::to_string(direction == JOY_CENTER ? 0 : JOY_DEFLECTION));
    }
    // One control line; "" when the simulator took it, else why not. Attaches on first use (the
    // simulator may start after the console).
    std::string send(const std::string &line)
    {
        if (!mAttached) {
            mAttached = mClient.attach(mControl, 200) == 0;
            if (!mAttached) {
                return "keypad simulator not reachable at " + mControl;
            }
        }
        std::string reply;
        if (mClient.command(line, &reply) != 0) {
            mAttached = false;
            return "'" + line + "' refused: " + reply;
        }
        return "";
    }

    std::string mControl;
    KeypadSimClient mClient;
    bool mAttached = false;
    int mJoyDirection = JOY_CENTER;
    long long mArrowAt = 0;
    long long mJoyUntil = 0;
    bool mZoomActive = false;
    long long mZoomUntil = 0;
    int mHeldKey = 0;
    std::string mHeldName;
    long long mHeldUntil = 0;
    std::string mLast = "ready";
};

// Acts on what the terminal typed, in order; while a key is held the rest waits in *input.
// Escape sequences of the arrows come whole.
void handleInput(Keypad *keypad, std::string *input, bool *storeNext)
{
    size_t i = 0;
    for (; i < input->size() && !keypad->holding(); i++) {
        unsigned char c = static_cast<unsigned char>((*input)[i]);
        if (c == 0x1B && i + 2 < input->size() && (*input)[i + 1] == '[') {
            switch ((*input)[i + 2]) {
            case 'A': keypad->arrow(JOY_UP, "Up"); break;
            case 'B': keypad->arrow(JOY_DOWN, "Down"); break;
            case 'C': keypad->arrow(JOY_RIGHT, "Right"); break;
            case 'D': keypad->arrow(JOY_LEFT, "Left"); break;
            default: break;
            }
            i += 2;
            *storeNext = false;
            continue;
        }
        if (c >= '0' && c <= '9') {
            std::string digit(1, static_cast<char>(c));
            if (*storeNext) {
                keypad->hold(DIGIT_KEYS[c - '0'], LONG_PRESS_MS, "P then " + digit + ": store preset");
            } else {
                keypad->key(DIGIT_KEYS[c - '0'], digit);
            }
            *storeNext = false;
            continue;
        }
        *storeNext = c == 'P';
        switch (c) {
        case 'P': keypad->note("P: the next digit stores its preset"); break;
        case '\n':
        case '\r': keypad->key(KEY_ENTER, "Enter"); break;
        case 0x7F:
        case 0x08:
        case 'b': keypad->key(KEY_BACK, "Back"); break;
        case 's': keypad->key(KEY_SETUP, "Setup"); break;
        case 'm': keypad->key(KEY_CAM_MENU, "camera menu"); break;
        case ' ': keypad->centre("stop"); break;
        case '+':
        case '=': keypad->zoom(1, "zoom +"); break;
        case '-': keypad->zoom(2, "zoom -"); break;
        case 'n': keypad->focusKnob(false, "focus near"); break;
        case 'f': keypad->focusKnob(true, "focus far"); break;
        default: break;
        }
    }
    input->erase(0, i);
}

} // namespace

int main(int argc, char **argv)
{
    std::string panelPath = "/dev/MyLcd";
    std::string control = KEYPAD_SIM_DEFAULT_CONTROL;
    std::string png;
    std::string pngTool;
    std::string notesPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        if (arg == "--panel") {
            panelPath = argv[i + 1];
        } else if (arg == "--control") {
            control = argv[i + 1];
        } else if (arg == "--png") {
            png = argv[i + 1];
        } else if (arg == "--lcd-png") {
            pngTool = argv[i + 1];
        } else if (arg == "--notes") {
            notesPath = argv[i + 1];
        } else {
            fprintf(stderr, "usage: unit_console [--panel FILE] [--control SOCKET] [--png OUT] [--lcd-png TOOL] [--notes FILE]\n");
            return 2;
        }
    }
    iconv_t cd = iconv_open("UTF-8", "GB2312");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        perror("iconv_open");
        return 1;
    }
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    rawTerminal();

    Keypad keypad(control);
    std::unique_ptr<LcdPanelFile> shown(new LcdPanelFile());
    std::unique_ptr<LcdPanelFile> now(new LcdPanelFile());
    memset(shown.get(), 0, sizeof(LcdPanelFile));
    bool drawn = false;
    bool storeNext = false;
    std::string input;
    bool frameDirty = false;
    long long lastPng = 0;
    std::string lastStatus;
    while (!gStop) {
        fd_set in;
        FD_ZERO(&in);
        bool keys = gTermRaw;
        if (keys) {
            FD_SET(STDIN_FILENO, &in);
        }
        struct timeval timeout = {0, 50000};
        if (select(keys ? STDIN_FILENO + 1 : 0, &in, nullptr, nullptr, &timeout) > 0 && keys &&
            FD_ISSET(STDIN_FILENO, &in)) {
            char buf[64];
            ssize_t n = read(STDIN_FILENO, buf, sizeof(buf));
            if (n > 0) {
                input.append(buf, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // The terminal has gone (its window closed, a hang-up): it would stay readable
                // for ever, so this is the end of the run, as Ctrl-C would be.
                break;
            }
        }
        keypad.tick();
        handleInput(&keypad, &input, &storeNext);
        if (readLcdPanelFile(panelPath.c_str(), now.get()) != 0) {
            continue; // not formatted yet: the unit has not opened its LCD
        }
        bool gridChanged = memcmp(now->grid, shown->grid, sizeof(now->grid)) != 0;
        frameDirty = frameDirty || memcmp(now->frame, shown->frame, sizeof(now->frame)) != 0;
        std::string notes = readNotes(notesPath);
        std::string status = "last: " + keypad.last() + (notes.empty() ? "" : "\n" + notes);
        if (!drawn || gridChanged || status != lastStatus) {
            lastStatus = status;
            drawScreen(cd, *now, status);
            drawn = true;
        }
        if (frameDirty && !png.empty() && !pngTool.empty() && nowMs() - lastPng >= PNG_EVERY_MS) {
            writePng(pngTool, panelPath, png);
            lastPng = nowMs();
            frameDirty = false;
        }
        std::swap(shown, now);
    }
    restoreTerminal();
    iconv_close(cd);
    return 0;
}
