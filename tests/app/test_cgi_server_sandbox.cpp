// The web-request server on the controller inside the sandbox (its /mnt/mtd is a private copy of the
// factory tree), reached over /tmp/CgiServer.sock by a socket client: types without a handler, the
// length rules of the catalogue, the login against web.xml with its cache, and the answers' framing.
#include "tests/app/CgiServerFixture.h"

#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/CgiServer.h"
#include "common/Paths.h"
#include "status/CgiPayloads.h"
#include "store/WebUserXml.h"

using namespace apptest;
using namespace cgitest;

namespace {

// The record is zeroed first and each copy stops one byte short of its field, so every string
// stays terminated and a longer argument is cut silently. The zeroing also gives the unused rest
// of the record, which is sent whole, a fixed content.
CgiLoginInfo loginOf(const char *name, const char *password, const char *permission = "")
{
    CgiLoginInfo info;
    memset(&info, 0, sizeof(info));
    strncpy(info.user.username, name, sizeof(info.user.username) - 1);
    strncpy(info.user.password, password, sizeof(info.user.password) - 1);
    strncpy(info.user.permission, permission, sizeof(info.user.permission) - 1);
    return info;
}

// Sends the whole fixed-size record, so a refusal seen through this helper is about the
// credentials and not the length. The permission is the client's own claim; tests set it to a
// value that differs from the expected answer to show which side decides.
Answer login(const char *name, const char *password, const char *permission = "")
{
    CgiLoginInfo info = loginOf(name, password, permission);
    return ask(CGI_MSG_LOGIN, &info, sizeof(info));
}

// A payload too short for the record gives an all-zero result, so later string checks fail cleanly
// instead of reading past the received bytes.
CgiLoginInfo loginReply(const Answer &a)
{
    CgiLoginInfo info;
    memset(&info, 0, sizeof(info));
    if (a.payload.size() >= sizeof(info)) {
        memcpy(&info, a.payload.data(), sizeof(info));
    }
    return info;
}

// Gives 0 when the file can't be examined. Comparing inodes before and after shows whether the
// file was replaced by a new one, even one with identical text.
ino_t inodeOf(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? st.st_ino : 0;
}

// Counts this process's threads by reading the comm entry of each task directory; -1 means the
// list could not be opened, which no expected count matches.
int threadsNamed(const char *name)
{
    int count = 0;
    DIR *dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return -1;
    }
    while (struct dirent *e = readdir(dir)) {
        // Skips "." and "..", which are not threads.
        if (e->d_name[0] == '.') {
            continue;
        }
        // The kernel ends comm with a newline, so the comparison adds one and matches the full
        // name, not a prefix.
        std::string comm = storetest::readFile(std::string("/proc/self/task/") + e->d_name + "/comm");
        if (comm == std::string(name) + "\n") {
            count++;
        }
    }
    closedir(dir);
    return count;
}

// The count of threads named name once it has settled at want (a new thread names itself first thing),
// or what it is after 2 s.
int settledThreads(const char *name, int want)
{
    int n = threadsNamed(name);
    // At most 200 waits of 10 ms. The loop stops at the first match, so it does not prove that the
    // count stays there; a check for an extra thread needs its own delay.
    for (int i = 0; i < 200 && n != want; i++) {
        usleep(10000);
        n = threadsNamed(name);
    }
    return n;
}

// A web.xml with admin/admin stored plain (a file of an older release) and a guest.
const char *kPlainWebXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \n<content>\n\t<userInfo>\n"
                           "\t\t<item id=\"1\">\n\t\t\t<username>admin</username>\n\t\t\t<password>admin</password>\n"
                           "\t\t\t<permission>admin</permission>\n\t\t</item>\n"
                           "\t\t<item id=\"2\">\n\t\t\t<username>viewer</username>\n\t\t\t<password>look</password>\n"
                           "\t\t\t<permission>guest</permission>\n\t\t</item>\n\t</userInfo>\n</content>\n";

class CgiServerTest : public CgiServerFixture {};

} // namespace

TEST_F(CgiServerTest, TypesWithoutHandlerAreClosedWithoutAnswer)
{
    // The list mixes zero, a negative, values near each other in the low range and a very large
    // one, so both ends of the type lookup are exercised.
    for (int32_t type : {0, -1, 29, 30, 31, 67, 1000000}) {
        Answer a = ask(type, nullptr, 0);
        EXPECT_FALSE(a.answered) << "type " << type;
        EXPECT_TRUE(a.payload.empty()) << "type " << type;
    }
    // The server goes on serving.
    Answer a = ask(CGI_MSG_NOOP, nullptr, 0);
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.header.msgType, CGI_MSG_NOOP);
    EXPECT_EQ(a.header.msgLen, CGI_MSG_HEADER_LEN);
    EXPECT_EQ(a.header.success, 1);
    EXPECT_EQ(a.header.errorCode, 0);
    EXPECT_TRUE(a.payload.empty());
}

TEST_F(CgiServerTest, OversizedRequestsAreClosedAndTheLargestIsServed)
{
    // Header plus payload comes to one byte more than the receive buffer holds. Dropping one byte
    // further down makes the same request exactly fill it, which tests both sides of the limit.
    std::vector<unsigned char> big(AF_UNIX_SERVER_RECV_BUF_LEN - CGI_MSG_HEADER_LEN + 1, 0x5a);
    Answer over = ask(CGI_MSG_NOOP, big.data(), big.size());
    EXPECT_FALSE(over.answered);
    // Only a header is sent here, while its length field claims almost 2 GiB; the claim alone must
    // end the connection.
    Answer lying = ask(CGI_MSG_NOOP, nullptr, 0, 0x7fffffff);
    EXPECT_FALSE(lying.answered);
    // A total length below the header's own size can't describe a message, so it is refused even
    // for a type that needs no payload.
    Answer shortLen = ask(CGI_MSG_NOOP, nullptr, 0, CGI_MSG_HEADER_LEN - 1);
    EXPECT_FALSE(shortLen.answered);
    big.pop_back();
    Answer largest = ask(CGI_MSG_NOOP, big.data(), big.size());
    ASSERT_TRUE(largest.answered);
    EXPECT_EQ(largest.header.success, 1);
}

TEST_F(CgiServerTest, LoginAnswersThePermissionAndNeverThePassword)
{
    // The factory file: admin/admin, hashed.
    Answer ok = login("admin", "admin", "guest");
    ASSERT_TRUE(ok.answered);
    EXPECT_EQ(ok.header.msgType, CGI_MSG_LOGIN);
    EXPECT_EQ(ok.header.msgLen, 312);
    EXPECT_EQ(ok.header.success, 1);
    EXPECT_EQ(ok.header.errorCode, 0);
    ASSERT_EQ(ok.payload.size(), sizeof(CgiLoginInfo));
    CgiLoginInfo r = loginReply(ok);
    EXPECT_STREQ(r.user.username, "admin");
    EXPECT_STREQ(r.user.permission, "admin");
    EXPECT_STREQ(r.edition, "video conf extension");
    static const char zero[32] = {};
    EXPECT_EQ(memcmp(r.user.password, zero, sizeof(zero)), 0);

    const struct {
        const char *name;
        const char *password;
    } refused[] = {{"admin", "wrong"}, {"admin", "admin "}, {"nobody", "admin"}, {"", ""}, {"Admin", "admin"},
                   {"admin", "wrong"}}; // the same refusal again: a failed login is never remembered
    for (const auto &row : refused) {
        Answer a = login(row.name, row.password, "admin");
        ASSERT_TRUE(a.answered) << row.name << "/" << row.password;
        EXPECT_EQ(a.header.msgLen, 312);
        EXPECT_EQ(a.header.success, 0);
        EXPECT_EQ(a.header.errorCode, CGI_ERR_LOGIN);
        CgiLoginInfo f = loginReply(a);
        EXPECT_STREQ(f.edition, "video conf extension");
        EXPECT_EQ(memcmp(f.user.password, zero, sizeof(zero)), 0);
        EXPECT_EQ(memcmp(f.user.permission, zero, sizeof(zero)), 0) << "a refused login carries no permission";
    }
}

TEST_F(CgiServerTest, ShortLoginIsRefusedAndStoresNothing)
{
    ASSERT_TRUE(storetest::writeFile(PATH_WEB_XML, kPlainWebXml));
    ino_t before = inodeOf(PATH_WEB_XML);
    CgiLoginInfo info = loginOf("admin", "admin");
    // Lengths of 0, 4 and 163 bytes; the last is one byte short of the record, so a check for a
    // merely non-empty payload would not pass.
    for (size_t len : {size_t(0), size_t(4), sizeof(info) - 1}) {
        Answer a = ask(CGI_MSG_LOGIN, &info, len);
        ASSERT_TRUE(a.answered) << len;
        EXPECT_EQ(a.header.msgLen, CGI_MSG_HEADER_LEN) << len;
        EXPECT_EQ(a.header.success, 0) << len;
        EXPECT_EQ(a.header.errorCode, CGI_ERR_GENERAL) << len;
        EXPECT_TRUE(a.payload.empty()) << len;
    }
    // The plain password is still as it was: the short requests never reached the file.
    EXPECT_EQ(storetest::readFile(PATH_WEB_XML), kPlainWebXml);
    // Equal text alone would not exclude a rewrite with the same content; the unchanged inode
    // rules out a replaced file.
    EXPECT_EQ(inodeOf(PATH_WEB_XML), before);
    // The whole request logs in and stores the hash in place of the plain word.
    Answer a = ask(CGI_MSG_LOGIN, &info, sizeof(info));
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.header.success, 1);
    EXPECT_EQ(storetest::readFile(PATH_WEB_XML).find("<password>admin</password>"), std::string::npos);
    // Storing the hash for one user must leave the other user's entry usable, with its own
    // permission.
    Answer guest = login("viewer", "look");
    EXPECT_EQ(guest.header.success, 1);
    EXPECT_STREQ(loginReply(guest).user.permission, "guest");
}

TEST_F(CgiServerTest, AChangeOfTheWebUsersEndsCachedLogins)
{
    // Two logins come first so that the old password is already cached when the file changes;
    // otherwise the refusal below would prove nothing about the cache.
    ASSERT_EQ(login("admin", "admin").header.success, 1);
    ASSERT_EQ(login("admin", "admin").header.success, 1); // from the cache
    UserRecord changed;
    memset(&changed, 0, sizeof(changed));
    changed.id = 1;
    strcpy(changed.username, "admin");
    strcpy(changed.password, "n3w-secret");
    strcpy(changed.permission, "admin");
    // After this change the old password must fail although it was accepted moments ago, and the
    // new one must work without a restart or an explicit clear.
    ASSERT_EQ(xmlModifyUser(PATH_WEB_XML, 1, &changed), 0);
    EXPECT_EQ(login("admin", "admin").header.errorCode, CGI_ERR_LOGIN);
    EXPECT_EQ(login("admin", "n3w-secret").header.success, 1);
    // The cache's own clear works without a file change, and the next login reads the file again.
    kb->loginCache().clear();
    EXPECT_EQ(login("admin", "n3w-secret").header.success, 1);
}

TEST_F(CgiServerTest, OneServerThreadWhateverRunIsCalled)
{
    EXPECT_EQ(settledThreads("CGI_SERVER", 1), 1);
    // A repeated run() reports success but must not start another thread.
    EXPECT_EQ(server->run(), 0);
    usleep(50000); // time for a second thread, were there one, to name itself
    EXPECT_EQ(threadsNamed("CGI_SERVER"), 1);
    EXPECT_EQ(ask(CGI_MSG_NOOP, nullptr, 0).header.success, 1);
    EXPECT_EQ(server->deinit(), 0);
    // Checked without waiting: the thread has to be gone by the time deinit() returns.
    EXPECT_EQ(threadsNamed("CGI_SERVER"), 0);
    EXPECT_LT(connectAfUnixServer(PATH_CGI_SERVER_SOCK), 0);
    // A second start after the release serves again.
    ASSERT_EQ(server->init(onCgiRequest, kb.get()), 0);
    EXPECT_EQ(ask(CGI_MSG_NOOP, nullptr, 0).header.success, 1);
    // The server was answering just before this call, so a failed init with a null context must
    // also leave nothing listening on the socket.
    EXPECT_EQ(server->init(onCgiRequest, nullptr), -1);
    EXPECT_LT(connectAfUnixServer(PATH_CGI_SERVER_SOCK), 0);
}

// Checks the length rule directly, without a server. Fixed records need at least their size and
// tolerate extra bytes: a login fits with 164 or 200 but not 163. Lists need at least one record
// and no partial one: 3 * 376 = 1128 bytes fit, 1127 and 0 do not.
TEST(CgiRequestRules, FixedRecordsWholeAndListsOfWholeRecords)
{
    const int H = CGI_MSG_HEADER_LEN;
    const struct {
        int32_t type;
        int payload;
        bool fits;
    } rows[] = {
        {CGI_MSG_NOOP, 0, true},
        {CGI_MSG_GET_DEVICES, 0, true},
        {CGI_MSG_NOOP, -1, false}, // below the header
        {CGI_MSG_LOGIN, 164, true},
        {CGI_MSG_LOGIN, 163, false},
        {CGI_MSG_LOGIN, 200, true},
        {CGI_MSG_SET_SYSTEM_SETTINGS, 387, false},
        {CGI_MSG_SET_SYSTEM_SETTINGS, 388, true},
        {CGI_MSG_SELECT_CAMERA, 3, false},
        {CGI_MSG_SELECT_CAMERA, 4, true},
        {CGI_MSG_SET_MAC, 31, false},
        {CGI_MSG_SET_SERIALNUMBER, 64, true},
        {CGI_MSG_SET_DISABLE_FUNC, 19, false},
        {CGI_MSG_SET_CUSTOM_3, 7724, true},
        {CGI_MSG_SET_CUSTOM, 7723, false},
        {CGI_MSG_UPGRADE, 0, false},
        {CGI_MSG_UPGRADE, 1, true},
        {CGI_MSG_SET_DEVICES, 0, false},
        {CGI_MSG_SET_DEVICES, 376, true},
        {CGI_MSG_SET_DEVICES, 3 * 376, true},
        {CGI_MSG_SET_DEVICES, 3 * 376 - 1, false},
        {CGI_MSG_MODIFY_USERS, 250, false},
        {CGI_MSG_MODIFY_USERS, 200, true},
        {CGI_MSG_DEL_USERS, 6, false},
        {CGI_MSG_DEL_DEVICES, 8, true},
    };
    for (const auto &row : rows) {
        // The function takes the total message length, so the header is added to each row's
        // payload; -1 therefore tests a total of 147.
        EXPECT_EQ(cgiRequestFits(row.type, H + row.payload), row.fits) << row.type << " + " << row.payload;
    }
}

TEST(CgiReply, ListAnswersCarryTheirLengthAndRecords)
{
    int sv[2];
    // A connected pair takes the place of a client connection. The replies total 1572 bytes, small
    // enough to wait in the socket buffer until they are read below.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    CgiMsgHeader request;
    memset(&request, 0, sizeof(request));
    request.msgType = CGI_MSG_GET_DEVICES;
    request.reserved[5] = 0x77; // a reply never copies the request's other bytes
    EXPECT_EQ(replyCgiMessage(sv[0], &request, true, 0), 0);
    DeviceInfo three[3] = {};
    for (int i = 0; i < 3; i++) {
        three[i].channel = i + 1;
        snprintf(three[i].ip, sizeof(three[i].ip), "192.168.5.%d", 10 + i);
    }
    EXPECT_EQ(replyCgiMessage(sv[0], &request, true, 0, three, sizeof(three)), 0);
    // The return value follows the success flag, not the sending: this call gives -1, yet its
    // reply is found complete at the end of the stream.
    EXPECT_EQ(replyCgiMessage(sv[0], &request, false, CGI_ERR_GET_DEVICE), -1);
    // Closing the writing end lets the reader see the end of the stream after the buffered
    // replies.
    close(sv[0]);
    Answer all = readAnswer(sv[1]);
    close(sv[1]);
    ASSERT_TRUE(all.answered);
    // The reader splits off only the first header and leaves the other two replies in the payload,
    // so the stream is joined again to check each reply at its own offset.
    std::vector<unsigned char> bytes(reinterpret_cast<unsigned char *>(&all.header),
                                     reinterpret_cast<unsigned char *>(&all.header) + CGI_MSG_HEADER_LEN);
    bytes.insert(bytes.end(), all.payload.begin(), all.payload.end());
    // A bare header, then 148 + 3 * 376 = 1276 for the list, then another bare header.
    ASSERT_EQ(bytes.size(), size_t(148 + 1276 + 148));
    CgiMsgHeader h;
    memcpy(&h, bytes.data(), sizeof(h));
    EXPECT_EQ(h.msgType, CGI_MSG_GET_DEVICES);
    EXPECT_EQ(h.msgLen, 148);
    EXPECT_EQ(h.success, 1);
    EXPECT_EQ(h.reserved[5], 0);
    memcpy(&h, bytes.data() + 148, sizeof(h));
    EXPECT_EQ(h.msgLen, 1276);
    EXPECT_EQ(h.success, 1);
    // The records start at 148 + 148 = 296, behind the first reply and the second reply's header.
    EXPECT_EQ(memcmp(bytes.data() + 296, three, sizeof(three)), 0);
    memcpy(&h, bytes.data() + 148 + 1276, sizeof(h));
    EXPECT_EQ(h.msgLen, 148);
    EXPECT_EQ(h.success, 0);
    EXPECT_EQ(h.errorCode, CGI_ERR_GET_DEVICE);
}
