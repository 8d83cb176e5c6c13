// Helpers of the whole-program tests. They run inside platform/sandbox (one sandbox per test case),
// start ptz_keyboard and its peers as child processes and stop them by their own pids, and wait by
// polling files and process states, never by fixed sleeps.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace harness {

std::string buildDir();
std::string unitPath();

// fork/exec with stdout and stderr to outFile (or inherited when empty); the child's pid, or -1.
pid_t startProcess(const std::vector<std::string> &argv, const std::string &outFile = "");
// Sends SIGTERM, then SIGKILL after timeoutMs; reaps. True when it ended.
bool stopProcess(pid_t pid, int timeoutMs = 3000);
// Waits for the child to end; true and its wait status in *status when it ended within timeoutMs.
bool waitExit(pid_t pid, int timeoutMs, int *status);
bool isRunning(pid_t pid);

std::string readFile(const std::string &path);
bool writeFile(const std::string &path, const std::string &data);
bool fileExists(const std::string &path);
// Polls until the file contains text (after `from` bytes); true when found within timeoutMs.
bool waitForText(const std::string &path, const std::string &text, int timeoutMs, size_t from = 0);
bool waitForPath(const std::string &path, int timeoutMs);
size_t countOf(const std::string &haystack, const std::string &needle);

// Runs the sqlite3 shell on db with one SQL text (no shell in between): its output, or "!" and the
// output on failure.
std::string runSql(const std::string &db, const std::string &sql);
bool replaceInFile(const std::string &path, const std::string &from, const std::string &to);
// The text of the first leaf <name> in an XML text, as stored ("" when absent).
std::string xmlLeaf(const std::string &xml, const std::string &name);
// The inode of path (a settings save replaces the file by a new one), 0 when it is missing.
ino_t inodeOf(const std::string &path);

// A pty linked at path (e.g. /dev/ttyAMA2), held by platform/ptylink; what the unit writes lands in
// capture. The pid of the holder, or -1.
pid_t startPtyLink(const std::string &path, const std::string &capture = "");

// The keypad simulator (sim/keypad) holding the pty linked at path; its control socket is control and
// the raw bytes the unit writes land in capture. The pid of the simulator, or -1.
pid_t startKeypadSim(const std::string &path, const std::string &control, const std::string &capture = "");

// The unit with the keypad simulator on /dev/ttyAMA2 (control socket KEYPAD_SIM_SOCK) and a pty link
// on /dev/ttyAMA1. start() returns false when it did not come up.
struct Unit {
    pid_t pid = -1;
    pid_t mcuLink = -1;
    pid_t camLink = -1;
    bool startLinks(bool mcu = true, bool cam = true);
    bool start(bool waitRunning = true);
    void stop();
    ~Unit() { stop(); }
};

constexpr const char *APP_LOG = "/mnt/mtd/oem/log/app.log";
constexpr const char *STANDIN_LOG = "/tmp/standin-calls.log";
constexpr const char *KEYPAD_SIM_SOCK = "/tmp/keypad-sim.sock";

} // namespace harness
