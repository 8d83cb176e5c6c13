// Runs a fixed command text through /bin/sh and waits for it. Used instead of system(): the program
// blocks its asynchronous signals in every thread for the signal thread, and system() would hand that
// mask (and the ignored SIGPIPE and SIGCHLD) to the command, so a service started that way could not be
// stopped with SIGTERM; system() also sets SIGINT to ignored in the whole process while a command runs,
// which discards a SIGINT still pending at that moment.
#pragma once

// Only for texts fixed in the program: nothing from outside may reach the shell. The command gets an
// empty signal mask, default signal actions and no descriptor beyond 0, 1 and 2. The wait status of the
// shell, or -1 when it could not be started or its status is gone (SIGCHLD ignored: the kernel reaped it).
int runShellCommand(const char *command);

// The same for a fixed command whose exit code matters (0..255, or -1 when the shell could not be run
// or ended without reporting it). The program ignores SIGCHLD, so a wait status is never there to
// read: the shell reports the code on a pipe instead. The command's own output goes to standard error.
int runShellCommandExitCode(const char *command);

#include <sys/types.h>

struct SpawnOptions {
    int stdoutFd = -1;         // standard output goes here when >= 0
    bool stdinNull = false;    // standard input from /dev/null
    bool ownProcessGroup = false; // a process group of its own, so a time-out can stop all of it
};

// Runs argv[0] (a path) with argument vector argv like spawnClean and waits for it: its wait status,
// or -1 when it could not be started or its status is gone.
int runCommand(const char *const argv[]);

// Starts argv[0] (a path, run with argument vector argv) with an empty signal mask, default actions
// for every catchable signal and no descriptor of ours beyond 0, 1 and 2. 0 and the child in *pid, or -1.
int spawnClean(const char *const argv[], const SpawnOptions &options, pid_t *pid);
