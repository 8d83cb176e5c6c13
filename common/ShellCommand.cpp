// Fixed shell commands; see ShellCommand.h.
#include "common/ShellCommand.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "common/Log.h"
#include "common/Paths.h"

// Starts child processes and collects their results. Launches go through spawnClean; runCommand
// adds the wait and hands back the raw wait status, and runShellCommand passes it a /bin/sh -c
// vector. runShellCommandExitCode calls spawnClean itself, with a pipe as the child's standard
// output, and reads the exit code there as text. Children inherit this process's environment.
extern char **environ;

// Keeps the first failure in rc: later steps are skipped once it is non-zero, and control still
// reaches the one place that destroys both spawn objects.
int spawnClean(const char *const argv[], const SpawnOptions &options, pid_t *pid)
{
    if (argv == nullptr || argv[0] == nullptr || pid == nullptr) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return -1;
    }
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    sigset_t defaults;
    sigset_t empty;
    sigemptyset(&defaults);
    for (int sig = 1; sig < 32; sig++) {
        // SIGKILL and SIGSTOP cannot be set: the spawn would fail in the child.
        if (sig != SIGKILL && sig != SIGSTOP) {
            sigaddset(&defaults, sig);
        }
    }
    sigemptyset(&empty);
    int rc = 0;
    if (options.stdoutFd >= 0) {
        rc = posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, STDOUT_FILENO);
    }
    if (rc == 0 && options.stdinNull) {
        rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, PATH_DEV_NULL, O_RDONLY, 0);
    }
    // File actions run in the child in the order they were added. Closing from descriptor 3
    // upwards must come last, or stdoutFd would be gone before it is duplicated onto 1.
    if (rc == 0) {
        rc = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    }
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.ownProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    if (rc == 0) {
        rc = posix_spawnattr_setflags(&attr, flags);
    }
    // Group 0 means the child's own pid becomes its group id, so the caller can signal the whole
    // group through *pid.
    if (rc == 0 && options.ownProcessGroup) {
        rc = posix_spawnattr_setpgroup(&attr, 0);
    }
    if (rc == 0) {
        rc = posix_spawnattr_setsigdefault(&attr, &defaults);
    }
    if (rc == 0) {
        rc = posix_spawnattr_setsigmask(&attr, &empty);
    }
    if (rc == 0) {
        rc = posix_spawn(pid, argv[0], &actions, &attr, const_cast<char *const *>(argv), environ);
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? 0 : -1;
}

int runShellCommand(const char *command)
{
    if (command == nullptr) {
        return -1;
    }
    const char *argv[] = {"/bin/sh", "-c", command, nullptr};
    return runCommand(argv);
}

// The result is the undecoded wait status: on Linux a child that exits with 3 gives 768, so
// callers need WIFEXITED and WEXITSTATUS.
int runCommand(const char *const argv[])
{
    pid_t pid = -1;
    if (spawnClean(argv, SpawnOptions(), &pid) != 0) {
        LOG_ERR("posix_spawn %s fail", argv != nullptr && argv[0] != nullptr ? argv[0] : "");
        return -1;
    }
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    return done == pid ? status : -1;
}

// For "exit 3" the script is "( exit 3", a newline, then ") >&2; echo $?". The pipe delivers "3"
// and a newline, and strtol returns 3. The newline before the parenthesis keeps a trailing shell
// comment in the command from swallowing it.
int runShellCommandExitCode(const char *command)
{
    if (command == nullptr) {
        return -1;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        LOG_ERR("pipe fail");
        return -1;
    }
    // A subshell, so that an exit in the command still reaches the echo; its standard output joins
    // standard error, so that only the code reaches the pipe and nothing the command leaves running (a
    // daemon it forks) holds the pipe open.
    std::string script = std::string("( ") + command + "\n) >&2; echo $?";
    const char *argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    SpawnOptions options;
    options.stdoutFd = fds[1];
    pid_t pid = -1;
    int rc = spawnClean(argv, options, &pid);
    // The parent must drop its write end before reading; otherwise the read loop would never see
    // end of file.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        LOG_ERR("posix_spawn %s fail", command);
        return -1;
    }
    char text[16];
    size_t used = 0;
    for (;;) {
        ssize_t got = read(fds[0], text + used, sizeof(text) - 1 - used);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        used += static_cast<size_t>(got);
        if (used == sizeof(text) - 1) {
            break;
        }
    }
    close(fds[0]);
    text[used] = '\0';
    // Reaps the shell when SIGCHLD is not ignored. When it is, waitpid fails with ECHILD, which
    // also ends the loop.
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    char *end = nullptr;
    long code = strtol(text, &end, 10);
    // Empty output, as when the shell is killed before its echo, counts as failure and not as code
    // 0.
    if (used == 0 || end == text || (*end != '\n' && *end != '\0') || code < 0 || code > 255) {
        return -1;
    }
    return static_cast<int>(code);
}
