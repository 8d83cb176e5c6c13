// Fixed shell commands; see ShellCommand.h.
#include "common/ShellCommand.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/Log.h"

extern char **environ;

int runShellCommand(const char *command)
{
    if (command == nullptr) {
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
    int rc = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (rc == 0) {
        rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    if (rc == 0) {
        rc = posix_spawnattr_setsigdefault(&attr, &defaults);
    }
    if (rc == 0) {
        rc = posix_spawnattr_setsigmask(&attr, &empty);
    }
    pid_t pid = -1;
    if (rc == 0) {
        const char *argv[] = {"sh", "-c", command, nullptr};
        rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char *const *>(argv), environ);
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        LOG_ERR("posix_spawn %s fail %d", command, rc);
        return -1;
    }
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    return done == pid ? status : -1;
}
