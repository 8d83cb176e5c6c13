// The shared module of the web programs on its own, in the sandbox, where no controller listens.
#include <cstring>
#include <gtest/gtest.h>

#include "cgi/CgiProgram.h"
#include "common/Paths.h"
#include "tests/system/SystemHarness.h"

namespace {

// Leaves a used stack below the caller: what an uninitialised local of the next call would read.
__attribute__((noinline)) void dirtyStack()
{
    volatile unsigned char junk[16384];
    for (size_t i = 0; i < sizeof(junk); i++) {
        junk[i] = 0xA5;
    }
}

} // namespace

TEST(CgiModule, NoControllerLeavesTheReplyHeaderZeroed)
{
    ASSERT_FALSE(harness::fileExists(PATH_CGI_SERVER_SOCK)) << "runs in the sandbox, without a controller";
    for (int attempt = 0; attempt < 3; attempt++) {
        CgiMsgHeader reply;
        memset(&reply, 0x5A, sizeof(reply));
        dirtyStack();
        EXPECT_EQ(cgiRequest(CGI_MSG_GET_SEARCH_STATUS, nullptr, 0, &reply), WEB_RESULT_FAIL);
        CgiMsgHeader zero;
        memset(&zero, 0, sizeof(zero));
        EXPECT_EQ(memcmp(&reply, &zero, sizeof(reply)), 0) << "success " << reply.success << " errorCode " << reply.errorCode;
    }
}
