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
// Joystick directions of the frames, and a medium deflection (pan << 4 | tilt).
constexpr int JOY_CENTER = 0, JOY_LEFT = 1, JOY_RIGHT = 2, JOY_UP = 3, JOY_DOWN = 4;
constexpr int JOY_DEFLECTION = 0x88;
// A terminal sends no key releases: a move ends this long after its last arrow (longer than the
// autorepeat delay, so a held arrow keeps moving), a zoom after its last key.
constexpr long long JOY_HOLD_MS = 700;
constexpr long long ZOOM_HOLD_MS = 400;
constexpr long long PNG_EVERY_MS = 500;
// A number key held this long stores the preset instead of calling it.
constexpr long long LONG_PRESS_MS = 2300;

const char *LEGEND = "arrows joystick  space stop  0-9 digits  Enter  b/Backspace Back  s Setup  "
                     "+/- zoom  n/f focus  P then digit: store preset  m cam menu  Ctrl-C quit";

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
    // Sends one control line; attaches on first use (the simulator may start after the console).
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
            return line + ": " + reply;
        }
        return line;
    }
    // Holds a key down for ms, then lets it go (from tick).
    void hold(int number, long long ms)
    {
        mLast = send("key " + std::to_string(number) + " 1") + " (held)";
        mHeldKey = number;
        mHeldUntil = nowMs() + ms;
    }
    void key(int number) { mLast = send("key " + std::to_string(number) + " 1") + ", " + send("key " + std::to_string(number) + " 0"); }
    void joy(int direction)
    {
        mLast = send("joy " + std::to_string(direction) + " " + std::to_string(direction == JOY_CENTER ? 0 : JOY_DEFLECTION));
        mJoyActive = direction != JOY_CENTER;
        mJoyUntil = nowMs() + JOY_HOLD_MS;
    }
    void zoom(int z)
    {
        mLast = send("zoom " + std::to_string(z));
        mZoomActive = z != 0;
        mZoomUntil = nowMs() + ZOOM_HOLD_MS;
    }
    void focus(int f) { mLast = send("focus " + std::to_string(f)); }
    // Ends a move or a zoom whose key stopped coming.
    void tick()
    {
        long long now = nowMs();
        if (mJoyActive && now >= mJoyUntil) {
            joy(JOY_CENTER);
        }
        if (mZoomActive && now >= mZoomUntil) {
            zoom(0);
        }
        if (mHeldKey != 0 && now >= mHeldUntil) {
            mLast = send("key " + std::to_string(mHeldKey) + " 0");
            mHeldKey = 0;
        }
    }
    const std::string &last() const { return mLast; }

private:
    std::string mControl;
    KeypadSimClient mClient;
    bool mAttached = false;
    bool mJoyActive = false;
    bool mZoomActive = false;
    long long mJoyUntil = 0;
    long long mZoomUntil = 0;
    int mHeldKey = 0;
    long long mHeldUntil = 0;
    std::string mLast = "ready";
};

// Reads what the terminal typed and acts on it; escape sequences of the arrows come whole.
void handleInput(Keypad *keypad, bool *storeNext)
{
    unsigned char buf[64];
    ssize_t n = read(STDIN_FILENO, buf, sizeof(buf));
    for (ssize_t i = 0; i < n; i++) {
        unsigned char c = buf[i];
        if (c == 0x1B && i + 2 < n && buf[i + 1] == '[') {
            switch (buf[i + 2]) {
            case 'A': keypad->joy(JOY_UP); break;
            case 'B': keypad->joy(JOY_DOWN); break;
            case 'C': keypad->joy(JOY_RIGHT); break;
            case 'D': keypad->joy(JOY_LEFT); break;
            default: break;
            }
            i += 2;
            continue;
        }
        if (c >= '0' && c <= '9') {
            if (*storeNext) {
                keypad->hold(DIGIT_KEYS[c - '0'], LONG_PRESS_MS);
            } else {
                keypad->key(DIGIT_KEYS[c - '0']);
            }
            *storeNext = false;
            continue;
        }
        *storeNext = c == 'P';
        switch (c) {
        case '\n':
        case '\r': keypad->key(KEY_ENTER); break;
        case 0x7F:
        case 0x08:
        case 'b': keypad->key(KEY_BACK); break;
        case 's': keypad->key(KEY_SETUP); break;
        case 'm': keypad->key(KEY_CAM_MENU); break;
        case ' ': keypad->joy(JOY_CENTER); break;
        case '+':
        case '=': keypad->zoom(1); break;
        case '-': keypad->zoom(2); break;
        case 'n': keypad->focus(2); break;
        case 'f': keypad->focus(1); break;
        default: break;
        }
    }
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
            handleInput(&keypad, &storeNext);
        }
        keypad.tick();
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
