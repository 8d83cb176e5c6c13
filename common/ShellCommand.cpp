// Fixed shell commands; see ShellCommand.h.
#include "common/ShellCommand.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/Log.h"
#include "common/Paths.h"

extern char **environ;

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
