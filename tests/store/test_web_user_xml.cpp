// web.xml and its password hashes on real files: the account table (ids, names, permissions, deleted
// items), the login against hashed and plain stored passwords, and the layout the writers keep.
#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "store/PasswordHash.h"
#include "store/WebUserXml.h"
#include "tests/store/StoreTestUtil.h"

using namespace storetest;

namespace {
// `openssl passwd -6 -salt saltsalt secret`: a hash made by another tool must verify too.
const char *const kSecretHash =
    "$6$saltsalt$TVLlQcbpFVof5W3Yz4DTP6gRstiNuHwwTt6GLc1E5n0U0aDehy0S5knV8wiOQSpT0Y77vwPZN.Pq.H91p5hVO1";

// One item of a test file. The texts go into the XML without escaping, so they must not hold
// markup characters. A null username drops the password and the permission as well, whatever they
// are set to.
struct Account {
    int id;
    const char *username;   // null: a deleted item, with no leaves
    const char *password;   // null: an empty password element, as Mini-XML writes it
    const char *permission;
};

// A web.xml in the layout the writers keep.
std::string webXml(const std::vector<Account> &accounts)
{
    // Tests compare this text byte for byte with the shipped file and with what the writers store,
    // so the blank after the declaration and the tabs count.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \n<content>\n\t<userInfo>\n";
    for (const Account &a : accounts) {
        xml += "\t\t<item id=\"" + std::to_string(a.id) + "\">\n";
        // A deleted item is still written with its id and both tags; only the leaves are left out.
        if (a.username != nullptr) {
            xml += std::string("\t\t\t<username>") + a.username + "</username>\n";
            // A null password gives the self-closing element with a blank before the slash, which
            // is also the spelling that storedPasswords looks for.
            xml += a.password != nullptr ? std::string("\t\t\t<password>") + a.password + "</password>\n"
                                         : std::string("\t\t\t<password />\n");
            xml += std::string("\t\t\t<permission>") + a.permission + "</permission>\n";
        }
        xml += "\t\t</item>\n";
    }
    return xml + "\t</userInfo>\n</content>\n";
}

UserRecord record(int id, const char *name, const char *password, const char *permission)
{
    UserRecord r;
    // Zeroing first ends texts that fill their field, since strncpy then writes no terminator.
    memset(&r, 0, sizeof(r));
    r.id = id;
    strncpy(r.username, name, sizeof(r.username) - 1);
    strncpy(r.password, password, sizeof(r.password) - 1);
    strncpy(r.permission, permission, sizeof(r.permission) - 1);
    return r;
}

// The password element texts of a file, in order.
std::vector<std::string> storedPasswords(const std::string &xml)
{
    std::vector<std::string> out;
    // The second alternative has no capture group. For a self-closing element group 1 is therefore
    // unmatched and converts to an empty string, so empty passwords keep their place and indexes
    // into the result match the order in the file.
    std::regex re("<password>([^<]*)</password>|<password />");
    for (std::sregex_iterator it(xml.begin(), xml.end(), re), end; it != end; ++it) {
        out.push_back((*it)[1]);
    }
    return out;
}

class WebUsers : public ::testing::Test {
protected:
    // A failed ASSERT returns only from this function; the calling test goes on, with the failure
    // recorded.
    void use(const std::vector<Account> &accounts) { ASSERT_TRUE(writeFile(path, webXml(accounts))); }
    // Without a permission buffer the login is asked not to fetch the permission, and the preset
    // "unchanged" must survive. With one, the record's field is copied out whatever the result, so
    // the buffer must be as large as that field.
    int verify(const char *name, const char *password, char *permission = nullptr)
    {
        UserRecord r = record(0, name, password, "unchanged");
        int rc = xmlVerifyUser(path.c_str(), &r, permission != nullptr);
        EXPECT_STREQ(r.password, password) << "the login leaves the record's password alone";
        if (permission != nullptr) {
            strcpy(permission, r.permission);
        } else {
            EXPECT_STREQ(r.permission, "unchanged");
        }
        return rc;
    }
    std::vector<UserRecord> listed()
    {
        // Starts at -1 so that a count which was never set cannot pass for an empty table.
        int count = -1;
        EXPECT_EQ(xmlGetTotalUser(path.c_str(), &count), 0);
        std::vector<UserRecord> out(count > 0 ? count : 0);
        // An empty table must skip the second call, because xmlGetUser refuses a count of 0 with
        // -1.
        if (count > 0) {
            EXPECT_EQ(xmlGetUser(path.c_str(), count, out.data()), 0);
        }
        return out;
    }
    // Puts the table into one comparable line, for example "1:admin:admin 7:bob:guest", with id,
    // name and permission of each account in the order xmlGetUser gives them.
    std::string listedText()
    {
        std::string text;
        for (const UserRecord &r : listed()) {
            text += (text.empty() ? "" : " ") + std::to_string(r.id) + ":" + r.username + ":" + r.permission;
            EXPECT_STREQ(r.password, "") << "no stored password leaves the file";
        }
        return text;
    }

    TempDir dir;
    std::string path = dir.file("web.xml");
};
} // namespace

TEST(PasswordHash, HashesAreSaltedAndRecognised)
{
    char a[PASSWORD_HASH_SIZE];
    char b[PASSWORD_HASH_SIZE];
    ASSERT_EQ(hashPassword("secret", a, sizeof(a)), 0);
    ASSERT_EQ(hashPassword("secret", b, sizeof(b)), 0);
    EXPECT_STRNE(a, b) << "a fresh salt every time";
    EXPECT_TRUE(isPasswordHash(a));
    EXPECT_TRUE(checkPassword("secret", a));
    EXPECT_FALSE(checkPassword("secreT", a));
    EXPECT_FALSE(checkPassword("", a));
    ASSERT_EQ(hashPassword("", a, sizeof(a)), 0);
    EXPECT_TRUE(checkPassword("", a));
    EXPECT_FALSE(checkPassword("secret", a));
    EXPECT_TRUE(checkPassword("secret", kSecretHash));
    // Preset to "x" so that the empty text below proves that the failing call clears the buffer
    // and leaves no partial hash in it.
    char small[32] = "x";
    EXPECT_EQ(hashPassword("secret", small, sizeof(small)), -1);
    EXPECT_STREQ(small, "");

    // Cuts off the 12 characters of prefix, salt and separator. The remaining 86 are the digest,
    // so the rows below with one character less or more have 85 and 87.
    const std::string digest = std::string(kSecretHash).substr(strlen("$6$saltsalt$"));
    // Only the shape is judged here, not whether a password fits: the rows with rounds or an empty
    // salt reuse a digest that was computed for another salt. A salt of 16 characters is the
    // longest in this format, hence the refused one of 17.
    struct {
        std::string text;
        bool hash;
    } const shapes[] = {
        {kSecretHash, true},
        {"$6$rounds=6000$saltsalt$" + digest, true},
        {"$6$$" + digest, true},
        {"secret", false},
        {"", false},
        {"$5$saltsalt$" + digest, false},
        {"$6$saltsalt$" + digest.substr(1), false},
        {"$6$saltsalt$" + digest + "x", false},
        {"$6$saltsaltsaltsalts$" + digest, false},  // salt of 17
        {"$6$salt salt$" + digest, false},
        {"$6$rounds=$saltsalt$" + digest, false},
        {"$6$saltsalt", false},
    };
    for (const auto &s : shapes) {
        EXPECT_EQ(isPasswordHash(s.text.c_str()), s.hash) << s.text;
    }
    // A plain value of an older file compares as it stands.
    EXPECT_TRUE(checkPassword("$6$x", "$6$x"));
    // One text is a beginning of the other in both cases, so a comparison that stopped at the
    // shorter length would wrongly accept them.
    EXPECT_FALSE(checkPassword("secre", "secret"));
    EXPECT_FALSE(checkPassword("secrets", "secret"));
}

TEST_F(WebUsers, VerifyTable)
{
    char emptyHash[PASSWORD_HASH_SIZE];
    ASSERT_EQ(hashPassword("", emptyHash, sizeof(emptyHash)), 0);
    struct {
        const char *label;
        const char *stored; // null: empty element
        const char *given;
        bool match;
    } const cases[] = {
        {"hash, right", kSecretHash, "secret", true},
        {"hash, wrong", kSecretHash, "secreT", false},
        {"hash, given empty", kSecretHash, "", false},
        {"hash of empty, given empty", emptyHash, "", true},
        {"hash of empty, given a password", emptyHash, "secret", false},
        {"plain, right", "secret", "secret", true},
        {"plain, wrong", "secret", "secre", false},
        {"plain, given empty", "secret", "", false},
        {"empty element, given empty", nullptr, "", true},
        {"empty element, given a password", nullptr, "secret", false},
    };
    // The file is written anew for each row, since a successful login may change it. The second
    // account is there so that the lookup has to pick the right one.
    for (const auto &c : cases) {
        use({{1, "admin", c.stored, "admin"}, {2, "bob", kSecretHash, "guest"}});
        EXPECT_EQ(verify("admin", c.given) == 0, c.match) << c.label;
        char permission[32];
        // In the rows with a plain or empty stored password, the matching login just before has
        // replaced it with a hash, so this second call checks against that hash.
        EXPECT_EQ(verify("admin", c.given, permission) == 0, c.match) << c.label;
        // The permission is looked at only after a match; after a failed login the table expects
        // nothing about it.
        if (c.match) {
            EXPECT_STREQ(permission, "admin") << c.label;
        }
    }

    use({{1, "admin", kSecretHash, "admin"}, {2, "bob", kSecretHash, "guest"}});
    char permission[32];
    EXPECT_EQ(verify("bob", "secret", permission), 0);
    EXPECT_STREQ(permission, "guest");
    EXPECT_EQ(verify("Bob", "secret"), -1) << "names are compared exactly";
    // A beginning of an existing name must not match, just as another case does not.
    EXPECT_EQ(verify("bo", "secret"), -1);
    EXPECT_EQ(verify("carol", "secret"), -1);
    EXPECT_EQ(verify("", ""), -1);
    UserRecord r = record(0, "bob", "secret", "");
    EXPECT_EQ(xmlVerifyUser(nullptr, &r, true), -1);
    EXPECT_EQ(xmlVerifyUser(path.c_str(), nullptr, true), -1);
    EXPECT_EQ(xmlVerifyUser(dir.file("missing.xml").c_str(), &r, true), -1);
}

TEST_F(WebUsers, PlainPasswordsBecomeHashesAtTheirFirstLogin)
{
    const std::string legacy = webXml({{1, "admin", "secret", "admin"}, {2, "bob", nullptr, "guest"}});
    ASSERT_TRUE(writeFile(path, legacy));
    EXPECT_EQ(verify("admin", "wrong"), -1);
    // An empty stored password means that only the empty text logs in, not that any password will
    // do.
    EXPECT_EQ(verify("bob", "x"), -1);
    EXPECT_EQ(readFile(path), legacy) << "a failed login writes nothing";

    EXPECT_EQ(verify("admin", "secret"), 0);
    std::vector<std::string> stored = storedPasswords(readFile(path));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(isPasswordHash(stored[0].c_str())) << stored[0];
    // Searches the whole file, so a plain copy left anywhere would be found, not just one in the
    // password element.
    EXPECT_EQ(readFile(path).find("secret"), std::string::npos);
    // The salt makes the new hash unpredictable, so it is taken from the file itself. What the
    // comparison proves is that everything around it stayed the same, including bob's empty
    // element.
    EXPECT_EQ(readFile(path), webXml({{1, "admin", stored[0].c_str(), "admin"}, {2, "bob", nullptr, "guest"}}))
        << "only the matched account changed";
    EXPECT_EQ(verify("admin", "secret"), 0);
    EXPECT_EQ(verify("admin", "wrong"), -1);
    EXPECT_EQ(verify("admin", ""), -1);

    EXPECT_EQ(verify("bob", ""), 0) << "an empty password stays an account";
    stored = storedPasswords(readFile(path));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(isPasswordHash(stored[1].c_str())) << "stored as the hash of the empty text";
    EXPECT_EQ(verify("bob", ""), 0);
    EXPECT_EQ(verify("bob", "x"), -1);
    EXPECT_EQ(listedText(), "1:admin:admin 2:bob:guest");
}

TEST_F(WebUsers, AccountTable)
{
    // Ids with gaps, a deleted item, an invalid permission, an item without an id, an incomplete item.
    const std::string xml = replaceOnce(
        webXml({{1, "admin", kSecretHash, "admin"},
                {3, nullptr, nullptr, nullptr},
                {4, "eve", kSecretHash, "Admin"},
                {7, "bob", kSecretHash, "guest"},
                {8, "nopass", kSecretHash, "guest"}}),
        "\t\t<item id=\"8\">\n\t\t\t<username>nopass</username>\n\t\t\t<password>" + std::string(kSecretHash) +
            "</password>\n",
        "\t\t<item>\n\t\t\t<username>noid</username>\n\t\t\t<password></password>\n\t\t\t<permission>admin</permission>\n"
        "\t\t</item>\n\t\t<item id=\"8\">\n\t\t\t<username>nopass</username>\n");
    ASSERT_TRUE(writeFile(path, xml));
    // Four items drop out of the list: 3 has no leaves, 4 has the permission in the wrong case,
    // one has no id, and 8 has lost its password element. None of them makes the call fail.
    EXPECT_EQ(listedText(), "1:admin:admin 7:bob:guest");

    // More room than accounts: two filled, the rest untouched.
    UserRecord out[5];
    memset(out, 0x5a, sizeof(out));
    // Success is 0 and not the number of filled records; the caller learns that number from
    // xmlGetTotalUser.
    ASSERT_EQ(xmlGetUser(path.c_str(), 5, out), 0);
    EXPECT_EQ(out[1].id, 7);
    EXPECT_EQ(out[2].id, 0x5a5a5a5a);
    EXPECT_EQ(xmlGetUser(path.c_str(), 0, out), -1);
    // Starts at 7 to show that a failing call sets the count to 0.
    int count = 7;
    EXPECT_EQ(xmlGetTotalUser(nullptr, &count), -1);
    EXPECT_EQ(count, 0);

    // The id 99 is ignored, as the function numbers new accounts itself. The highest id in the
    // file is 8, which belongs to the incomplete item that is not even listed, so alice gets 9.
    UserRecord alice = record(99, "alice", "pw", "guest");
    ASSERT_EQ(xmlAddUser(path.c_str(), 1, &alice), 0);
    EXPECT_EQ(listedText(), "1:admin:admin 7:bob:guest 9:alice:guest") << "highest id plus one, not the count";
    EXPECT_EQ(verify("alice", "pw"), 0);
    // The brackets limit the search to a whole element text, because the letters pw alone could
    // turn up by chance within a hash.
    EXPECT_EQ(readFile(path).find(">pw<"), std::string::npos);
    const std::string added = readFile(path);

    // A call stores all of its records or none, so one bad record must also keep the good ones
    // before it out of the file. The rows use carol as the free name and therefore have to run
    // before she is really added below.
    struct {
        const char *label;
        std::vector<UserRecord> records;
        int expected;
    } const refused[] = {
        {"name taken", {record(0, "bob", "x", "guest")}, XML_ERR_USER_EXISTS},
        {"name taken by an invalid account", {record(0, "eve", "x", "guest")}, XML_ERR_USER_EXISTS},
        {"one new name twice in one call", {record(0, "carol", "x", "guest"), record(0, "carol", "y", "admin")},
         XML_ERR_USER_EXISTS},
        {"empty name", {record(0, "", "x", "guest")}, -1},
        {"permission in another case", {record(0, "carol", "x", "Admin")}, -1},
        {"permission of another kind", {record(0, "carol", "x", "root")}, -1},
        {"empty permission", {record(0, "carol", "x", "")}, -1},
        {"name with a blank", {record(0, "carol x", "x", "guest")}, -1},
        {"name with a tab", {record(0, "carol\tx", "x", "guest")}, -1},
        {"password with a blank", {record(0, "carol", "x y", "guest")}, -1},
        {"password with a control character", {record(0, "carol", "x\x01", "guest")}, -1},
        {"second record bad", {record(0, "carol", "x", "guest"), record(0, "dave", "x", "boss")}, -1},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(xmlAddUser(path.c_str(), static_cast<int>(c.records.size()), c.records.data()), c.expected)
            << c.label;
        EXPECT_EQ(readFile(path), added) << c.label << ": nothing of the call is stored";
    }
    EXPECT_EQ(xmlAddUser(path.c_str(), 0, &alice), -1);
    EXPECT_EQ(xmlAddUser(path.c_str(), 1, nullptr), -1);

    // An empty password is allowed for a new account and is stored as the hash of the empty text,
    // so carol logs in with nothing typed and with nothing else.
    const UserRecord two[] = {record(0, "carol", "", "admin"), record(0, "dave", "d", "guest")};
    ASSERT_EQ(xmlAddUser(path.c_str(), 2, two), 0);
    EXPECT_EQ(listedText(), "1:admin:admin 7:bob:guest 9:alice:guest 10:carol:admin 11:dave:guest");
    EXPECT_EQ(verify("carol", ""), 0);
    EXPECT_EQ(verify("carol", "x"), -1);
    std::vector<std::string> stored = storedPasswords(readFile(path));
    // Seven elements in file order: admin, eve, bob, the item without an id, alice, carol and
    // dave. Item 3 has no leaves and item 8 lost its password, so neither adds one, and index 3 is
    // the item without an id.
    ASSERT_EQ(stored.size(), 7u);
    for (const std::string &p : stored) {
        // The item without an id is no account and keeps its empty element.
        EXPECT_TRUE(isPasswordHash(p.c_str()) || (&p == &stored[3] && p.empty())) << p;
    }
}

TEST_F(WebUsers, DeleteKeepsAccountOneAndTheDeletedIds)
{
    use({{1, "admin", kSecretHash, "admin"}, {2, "bob", kSecretHash, "guest"}, {3, "carol", kSecretHash, "guest"}});
    const int ids[] = {1, 2, 0, -4, 12};
    ASSERT_EQ(xmlDelUser(path.c_str(), 5, ids), 0);
    EXPECT_EQ(listedText(), "1:admin:admin 3:carol:guest");
    EXPECT_EQ(readFile(path), webXml({{1, "admin", kSecretHash, "admin"},
                                      {2, nullptr, nullptr, nullptr},
                                      {3, "carol", kSecretHash, "guest"}}));
    EXPECT_EQ(verify("bob", "secret"), -1);
    EXPECT_EQ(verify("admin", "secret"), 0);

    // The deleted id is never given again.
    UserRecord bob = record(0, "bob", "secret", "guest");
    ASSERT_EQ(xmlAddUser(path.c_str(), 1, &bob), 0);
    EXPECT_EQ(listedText(), "1:admin:admin 3:carol:guest 4:bob:guest");

    const int one[] = {1};
    EXPECT_EQ(xmlDelUser(path.c_str(), 1, one), 0);
    EXPECT_EQ(verify("admin", "secret"), 0);
    EXPECT_EQ(xmlDelUser(path.c_str(), 0, one), -1);
    EXPECT_EQ(xmlDelUser(path.c_str(), 1, nullptr), -1);

    // Account 1 a guest: the only admin left is not deleted, whoever else remains.
    use({{1, "admin", kSecretHash, "guest"}, {2, "bob", kSecretHash, "admin"}, {3, "carol", kSecretHash, "guest"}});
    const std::string guestOne = readFile(path);
    const int onlyAdmin[] = {2};
    EXPECT_EQ(xmlDelUser(path.c_str(), 1, onlyAdmin), -1);
    EXPECT_EQ(readFile(path), guestOne);
    const int guest[] = {3};
    EXPECT_EQ(xmlDelUser(path.c_str(), 1, guest), 0);
    EXPECT_EQ(listedText(), "1:admin:guest 2:bob:admin");
}

TEST_F(WebUsers, Modify)
{
    use({{1, "admin", kSecretHash, "admin"}, {2, nullptr, nullptr, nullptr}, {3, "bob", kSecretHash, "guest"}});
    const std::string before = readFile(path);

    // A deleted id and an unknown one are passed over; the same values store the same file.
    const UserRecord passedOver[] = {record(2, "ghost", "x", "guest"), record(9, "ghost", "x", "guest"),
                                     record(3, "bob", "", "guest")};
    ASSERT_EQ(xmlModifyUser(path.c_str(), 3, passedOver), 0);
    EXPECT_EQ(readFile(path), before);

    // The web pages send the list back with empty passwords: the logins stay as they were.
    const UserRecord renamed[] = {record(1, "root", "", "admin"), record(3, "bob", "", "admin")};
    ASSERT_EQ(xmlModifyUser(path.c_str(), 2, renamed), 0);
    EXPECT_EQ(listedText(), "1:root:admin 3:bob:admin");
    EXPECT_EQ(verify("root", "secret"), 0);
    EXPECT_EQ(verify("root", ""), -1);
    EXPECT_EQ(verify("admin", "secret"), -1);
    EXPECT_EQ(verify("bob", "secret"), 0);

    const UserRecord newPassword = record(3, "bob", "n3w", "guest");
    ASSERT_EQ(xmlModifyUser(path.c_str(), 1, &newPassword), 0);
    EXPECT_EQ(verify("bob", "n3w"), 0);
    EXPECT_EQ(verify("bob", "secret"), -1);
    EXPECT_EQ(readFile(path).find("n3w"), std::string::npos);
    const std::string changed = readFile(path);

    struct {
        const char *label;
        std::vector<UserRecord> records;
        int expected;
    } const refused[] = {
        {"rename to a taken name", {record(3, "root", "", "guest")}, XML_ERR_USER_EXISTS},
        {"taken after a good record", {record(1, "root", "x", "admin"), record(3, "root", "", "guest")},
         XML_ERR_USER_EXISTS},
        {"empty name", {record(3, "", "", "guest")}, -1},
        {"name with a blank", {record(3, "bo b", "", "guest")}, -1},
        {"password with a blank", {record(3, "bob", "a b", "guest")}, -1},
        {"invalid permission", {record(3, "bob", "", "Guest")}, -1},
        {"bad record after a good one", {record(1, "admin", "x", "admin"), record(3, "bob", "", "")}, -1},
        {"the only admin made a guest", {record(1, "root", "", "guest")}, -1},
        {"both made guests", {record(3, "bob", "", "guest"), record(1, "root", "", "guest")}, -1},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(xmlModifyUser(path.c_str(), static_cast<int>(c.records.size()), c.records.data()), c.expected)
            << c.label;
        EXPECT_EQ(readFile(path), changed) << c.label << ": the file is unchanged";
    }
    EXPECT_EQ(xmlModifyUser(path.c_str(), 0, &newPassword), -1);
    // The admin may move to another account within one change.
    const UserRecord swapped[] = {record(1, "root", "", "guest"), record(3, "bob", "", "admin")};
    ASSERT_EQ(xmlModifyUser(path.c_str(), 2, swapped), 0);
    EXPECT_EQ(listedText(), "1:root:guest 3:bob:admin");

    // A legacy empty password element takes a new password as its text.
    use({{1, "admin", nullptr, "admin"}});
    const UserRecord set = record(1, "admin", "pw", "admin");
    ASSERT_EQ(xmlModifyUser(path.c_str(), 1, &set), 0);
    EXPECT_EQ(verify("admin", "pw"), 0);
    EXPECT_EQ(verify("admin", ""), -1);
}

TEST_F(WebUsers, ShippedFileHoldsAHashedAdminAndKeepsItsLayout)
{
    const std::string shipped = readFile(factoryFile("param/config/web.xml"));
    // The active and the default copy must stay identical, so a change to one of them has to be
    // made in both.
    EXPECT_EQ(readFile(factoryFile("param/default/web.xml")), shipped);
    ASSERT_TRUE(writeFile(path, shipped));
    std::vector<std::string> stored = storedPasswords(shipped);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(isPasswordHash(stored[0].c_str()));
    char permission[32];
    EXPECT_EQ(verify("admin", "admin", permission), 0);
    EXPECT_STREQ(permission, "admin");
    EXPECT_EQ(readFile(path), shipped) << "a hashed password is not rewritten at login";
    EXPECT_EQ(listedText(), "1:admin:admin");

    // Same name and permission and an empty password: nothing changes in the account, so a
    // difference in the file can only come from the way the writer lays it out.
    const UserRecord same = record(1, "admin", "", "admin");
    ASSERT_EQ(xmlModifyUser(path.c_str(), 1, &same), 0);
    EXPECT_EQ(readFile(path), shipped) << "the writers keep the file's layout byte for byte";

    UserRecord bob = record(0, "bob", "secret", "guest");
    ASSERT_EQ(xmlAddUser(path.c_str(), 1, &bob), 0);
    const std::string added = readFile(path);
    stored = storedPasswords(added);
    ASSERT_EQ(stored.size(), 2u);
    // Both hashes come from the file, as bob's has a random salt. The comparison covers the layout
    // and the numbering, with bob getting id 2.
    EXPECT_EQ(added, webXml({{1, "admin", stored[0].c_str(), "admin"}, {2, "bob", stored[1].c_str(), "guest"}}));
}

// Found by fuzzing: a damaged file with an item nested inside another account's leaf. The nested item is
// no account, and deleting the leaf it sits in must not leave the next lookup on freed memory (the
// sanitizer build checks).
TEST_F(WebUsers, ItemNestedInALeafIsNoAccount)
{
    std::string xml = webXml({{1, "admin", "secret", "admin"}, {2, "bob", "pw", "guest"}, {3, "eve", "pw", "guest"}});
    // The nested item has the same id as eve's and comes before hers in the document, so a lookup
    // that searched the whole tree would find it first.
    xml = replaceOnce(xml, "<username>bob</username>",
                      "<username>bob<item id=\"3\"><username>x</username></item></username>");
    ASSERT_TRUE(writeFile(path, xml));
    // The order is the point: deleting 2 removes bob's leaf together with the nested item 3, and
    // the next lookup of 3 has to reach eve's item. The repeated 3 then meets an item that is
    // already empty, which is no error.
    int ids[] = {2, 3, 3};
    EXPECT_EQ(xmlDelUser(path.c_str(), 3, ids), 0);
    int total = -1;
    ASSERT_EQ(xmlGetTotalUser(path.c_str(), &total), 0);
    EXPECT_EQ(total, 1) << "bob and eve deleted, the nested item went with bob's leaf";
    // The one left is eve's emptied item, which keeps its id.
    EXPECT_EQ(countOf(readFile(path), "<item id=\"3\">"), 1u);

    // Starts again from the damaged text, because the deletions above have removed the nested
    // item.
    ASSERT_TRUE(writeFile(path, xml));
    UserRecord rename = record(3, "mallory", "pw2", "guest");
    EXPECT_EQ(xmlModifyUser(path.c_str(), 1, &rename), 0);
    EXPECT_EQ(verify("mallory", "pw2"), 0) << "the account item 3 changed, not the nested one";
    EXPECT_EQ(verify("bob", "pw"), 0);
    // The nested item survives both the change to eve's account and the rewrite that hashes bob's
    // plain password at his login.
    EXPECT_EQ(countOf(readFile(path), "<item id=\"3\">"), 2u);
}

// Found by fuzzing: the login stops at an account whose name leaf is empty, so an account added after
// it could never log in. The add is refused and the file left as it was.
TEST_F(WebUsers, AnAddThatWouldNotLogInIsRefused)
{
    std::string xml = webXml({{1, "admin", kSecretHash, "admin"}, {2, "bob", kSecretHash, "guest"}});
    xml = replaceOnce(xml, "<username>bob</username>", "<username></username>");
    ASSERT_TRUE(writeFile(path, xml));
    UserRecord eve = record(0, "eve", "pw", "guest");
    EXPECT_EQ(xmlAddUser(path.c_str(), 1, &eve), -1);
    EXPECT_EQ(readFile(path), xml);
    EXPECT_EQ(verify("eve", "pw"), -1);
}
