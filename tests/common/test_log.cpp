// The log lines on a real file in a child process whose standard output is that file: repeats folded
// into a count, the bound on the file at any rate of lines, and what is written after it.
#include "common/Log.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/system/SystemHarness.h"

namespace {

// Runs body in a child whose standard output appends to path; its exit status.
template <typename Body> int inChild(const std::string &path, Body body)
{
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
            _exit(99);
        }
        close(fd);
        setvbuf(stdout, nullptr, _IOLBF, 0);
        int rc = body();
        fflush(stdout);
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LogFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/test_log_XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path = name;
    }
    void TearDown() override
    {
        unlink(path.c_str());
        unlink((path + ".1").c_str());
    }
    std::string path;
};

} // namespace

TEST_F(LogFile, ImmediateRepeatsAreCountedAndTheFirstStaysWordForWord)
{
    ASSERT_EQ(inChild(path, [] {
                  logGuardFile(1 << 20);
                  LOG_INFO("before the flood");
                  for (int i = 0; i < 100000; i++) {
                      LOG_ERR("Unknow command");
                  }
                  LOG_INFO("after the flood");
                  for (int i = 0; i < 2; i++) {
                      LOG_ERR("Unknow command");
                  }
                  // A run that ends without another line is written at the next tick, not during it.
                  unsigned long dropped = logTick();
                  logTick();
                  return dropped == 0 ? 0 : 1;
              }),
              0);
    std::string log = harness::readFile(path);
    EXPECT_LT(log.size(), 600u) << log;
    EXPECT_EQ(harness::countOf(log, "Unknow command"), 2u) << log;
    size_t before = log.find("before the flood");
    size_t first = log.find("Unknow command");
    size_t count = log.find("[log] last line repeated 99999 times");
    size_t after = log.find("after the flood");
    size_t second = log.find("[log] last line repeated 1 times");
    EXPECT_TRUE(before < first && first < count && count < after && after < second && second != std::string::npos) << log;
}

TEST_F(LogFile, TheFileStaysWithinItsBoundAtAnyRateAndSaysWhatItLeftOut)
{
    ASSERT_EQ(inChild(path, [this] {
                  logGuardFile(4096);
                  LOG_INFO("before the flood");
                  for (int i = 0; i < 100000; i++) {
                      LOG_ERR("junk %d", i);
                  }
                  unsigned long dropped = logTick();
                  if (dropped < 99000 || logTick() != 0) {
                      return 1;
                  }
                  // The owner moves the full file aside and opens a new one: the count comes first.
                  if (rename(path.c_str(), (path + ".1").c_str()) != 0) {
                      return 2;
                  }
                  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
                  dup2(fd, STDOUT_FILENO);
                  close(fd);
                  LOG_INFO("after the flood");
                  return 0;
              }),
              0);
    std::string full = harness::readFile(path + ".1");
    EXPECT_LE(full.size(), 4096u);
    EXPECT_GT(full.size(), 4000u);
    EXPECT_LT(full.find("before the flood"), full.find("junk 0\033")) << "the line before the flood is kept";
    std::string fresh = harness::readFile(path);
    size_t note = fresh.find("[log] ");
    EXPECT_EQ(fresh.find(" lines not written: the log was full"), fresh.find(" ", note + 6)) << fresh;
    EXPECT_LT(note, fresh.find("after the flood")) << fresh;
    unsigned long missing = strtoul(fresh.c_str() + note + 6, nullptr, 10);
    EXPECT_EQ(missing + static_cast<unsigned long>(harness::countOf(full, "junk ")), 100000u);
}
