// The controller with stand-in cameras serving /tmp/CgiServer.sock inside the sandbox, for the tests of
// the web requests: a real CgiServer and a device store on a temporary file; the sandbox's /mnt/mtd is
// a fresh copy of the factory tree per case.
#pragma once

#include <gtest/gtest.h>
#include <memory>

#include "app/CgiServer.h"
#include "common/Paths.h"
#include "tests/app/CgiTestClient.h"
#include "tests/app/ControllerFixture.h"

namespace apptest {

class CgiServerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(storetest::fileExists(PATH_WEB_XML)) << "runs in the sandbox";
        cameraScript().reset();
        dbPath = dir.file("devices.db");
        kb.reset(new TestKeyboard(dbPath));
        kb->setDefaultStatus();
        server.reset(new CgiServer());
        ASSERT_EQ(server->init(onCgiRequest, kb.get()), 0);
    }
    void TearDown() override
    {
        server.reset();
        kb.reset();
    }

    storetest::TempDir dir;
    std::string dbPath;
    std::unique_ptr<TestKeyboard> kb;
    std::unique_ptr<CgiServer> server;
};

} // namespace apptest
