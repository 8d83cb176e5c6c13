// A simulator process started by a test; see SimProcess.h.
#include "tests/visca/SimProcess.h"

#include "tests/common/ProcessProbe.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Runs a simulator as a child process and follows it through the record file that the child
// writes. start makes a temporary directory, forks, and returns once the READY line is in the
// record. lines reads the whole file again on each call; texts, readyWord and the two waits are
// built on it, so they see what has been written up to that moment. stop ends the child and
// removes its files.
SimProcess::~SimProcess()
{
    stop();
}

bool SimProcess::start(const std::string &program, const std::vector<std::string> &args)
{
    char templ[] = "/tmp/visca-sim-XXXXXX";
    if (mkdtemp(templ) == nullptr) {
        return false;
    }
    mDir = templ;
    mRecord = mDir + "/record.txt";
    std::vector<std::string> all = {program};
    for (std::string a : args) {
        // With a directory /tmp/visca-sim-Ab12Cd, "{dir}/tty" becomes "/tmp/visca-sim-Ab12Cd/tty".
        if (a.compare(0, 5, "{dir}") == 0) {
            a = mDir + a.substr(5);
        }
        all.push_back(a);
    }
    all.push_back("--record");
    all.push_back(mRecord);
    // The pointers lead into the strings of all, so that vector must be complete before this
    // point; a later push_back could move them.
    std::vector<char *> argv;
    for (std::string &a : all) {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    mPid = fork();
    if (mPid == 0) {
        execv(argv[0], argv.data());
        // Reached when execv fails. _exit skips the exit handlers and stdio buffers inherited from
        // the test process.
        _exit(127);
    }
    if (mPid < 0) {
        return false;
    }
    return waitFor("READY", 1, 5000);
}

void SimProcess::stop()
{
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        // Waiting reaps the child and makes sure it no longer writes when its files are removed.
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    if (!mDir.empty()) {
        std::string cmdDir = mDir;
        unlink(mRecord.c_str());
        unlink((mDir + "/tty").c_str());
        rmdir(cmdDir.c_str());
        mDir.clear();
    }
}

std::vector<SimLine> SimProcess::lines() const
{
    std::vector<SimLine> out;
    std::ifstream in(mRecord);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        // "120 RX 81 01" gives ms 120, kind "RX" and text "81 01"; getline keeps the separating
        // blank, which is cut off below.
        SimLine l;
        words >> l.ms >> l.kind;
        std::getline(words, l.text);
        if (!l.text.empty() && l.text[0] == ' ') {
            l.text.erase(0, 1);
        }
        out.push_back(l);
    }
    return out;
}

std::vector<std::string> SimProcess::texts(const std::string &kind) const
{
    std::vector<std::string> out;
    for (const SimLine &l : lines()) {
        if (l.kind == kind) {
            out.push_back(l.text);
        }
    }
    return out;
}

std::string SimProcess::readyWord() const
{
    std::vector<std::string> ready = texts("READY");
    if (ready.empty()) {
        return "";
    }
    std::istringstream words(ready[0]);
    std::string word;
    std::string last;
    while (words >> word) {
        last = word;
    }
    return last;
}

bool SimProcess::waitFor(const std::string &kind, size_t count, int timeoutMs) const
{
    long long end = monoMs() + timeoutMs;
    // The record is checked before the clock, so a limit of 0 still gets one look.
    do {
        if (texts(kind).size() >= count) {
            return true;
        }
        usleep(10 * 1000);
    } while (monoMs() < end);
    return false;
}

bool SimProcess::waitForEnding(const std::string &kind, const std::string &suffix, int timeoutMs) const
{
    long long end = monoMs() + timeoutMs;
    do {
        for (const std::string &t : texts(kind)) {
            if (t.size() >= suffix.size() && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0) {
                return true;
            }
        }
        usleep(10 * 1000);
    } while (monoMs() < end);
    return false;
}
