// A simulator process started by a test: fork/exec with an argument vector, readiness by polling its
// record file for the READY line, stopped by its own process id. Reads the record back.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct SimLine {
    long long ms; // monotonic milliseconds
    std::string kind;
    std::string text;
};

class SimProcess {
public:
    ~SimProcess();
    // Starts program with args plus "--record <file>" and waits (bounded) for its READY line. An
    // argument starting with "{dir}" names a file in the simulator's own directory.
    bool start(const std::string &program, const std::vector<std::string> &args);
    void stop();
    std::vector<SimLine> lines() const;
    // Texts of the lines of one kind, in order.
    std::vector<std::string> texts(const std::string &kind) const;
    // The last word of the READY line (the pty path or the port).
    std::string readyWord() const;
    // Polls the record until it holds at least count lines of kind; false at the time limit.
    bool waitFor(const std::string &kind, size_t count, int timeoutMs) const;
    // Polls the record until a line of kind ends with suffix; false at the time limit.
    bool waitForEnding(const std::string &kind, const std::string &suffix, int timeoutMs) const;
    // A directory of this simulator's own, removed with it.
    const std::string &dir() const { return mDir; }

private:
    pid_t mPid = -1;
    std::string mDir;
    std::string mRecord;
};
