// The upgrade-device search's reply parser and its sorted list, without the network.
#include "camera/UpgradeSearch.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks how one reply datagram becomes a device record and how such records are kept in a doubly
// linked list ordered by numeric address. The parser is run over a table of complete, cut,
// reordered and malformed replies. The list tests build nodes on the heap, insert them and read
// the chain in both directions. Ownership follows the insert result: 0 hands the node to the list,
// anything else leaves it with the caller.
struct ParseCase {
    const char *label;
    std::string datagram;
    int rc;
    const char *ip;
    const char *version;
    const char *model;
};

// Takes the length explicitly, since building a string from the pointer alone would stop at the
// first zero byte.
std::string bytes(const char *text, size_t len)
{
    return std::string(text, len);
}

} // namespace

TEST(UpgradeReply, ParseTable)
{
    const std::string longVersion = "IP=10.0.0.1\r\nVERSION:" + std::string(200, 'v') + "\r\n";
    // The version field holds 31 characters and a terminator. The table keeps a pointer into this
    // string, so it has to outlive the table.
    const std::string cutVersion(31, 'v');
    const ParseCase cases[] = {
        {"all three fields", "IP=10.0.0.20\r\nVERSION:V1.2.3\r\nDEVICE_MODEL:CAM-X\r\n", 0, "10.0.0.20", "V1.2.3",
         "CAM-X"},
        {"any order", "DEVICE_MODEL:M\r\nVERSION:V\r\nIP=10.0.0.2\r\n", 0, "10.0.0.2", "V", "M"},
        {"only the address", "IP=10.0.0.3\r\n", 0, "10.0.0.3", "", ""},
        {"model without line end takes the rest", "IP=10.0.0.4\r\nDEVICE_MODEL:TAIL", 0, "10.0.0.4", "", "TAIL"},
        {"version without line end takes the rest", "IP=10.0.0.5\r\nVERSION:V5", 0, "10.0.0.5", "V5", ""},
        {"address without line end", "IP=10.0.0.6", -1, "", "", ""},
        {"address with a bare line feed", "IP=10.0.0.6\nVERSION:V\r\n", 0, "10.0.0.6\nVERSIO", "V", ""},
        {"no address", "VERSION:V1\r\nDEVICE_MODEL:M\r\n", -1, "", "", ""},
        {"the request itself", "SEARCH * UPGRADE", -1, "", "", ""},
        {"empty address", "IP=\r\n", 0, "", "", ""},
        {"address cut to its field", "IP=10.100.200.123456789\r\n", 0, "10.100.200.1234", "", ""},
        {"version cut to its field", longVersion, 0, "10.0.0.1", cutVersion.c_str(), ""},
        {"text after a zero byte is not seen", bytes("IP=10.0.0.7\r\n\0VERSION:HIDDEN\r\n", 31), 0, "10.0.0.7",
         "", ""},
        {"address after a zero byte is not seen", bytes("X\0IP=10.0.0.8\r\n", 15), -1, "", "", ""},
        {"line end split by a zero byte", bytes("IP=10.0.0.9\r\0\n", 15), -1, "", "", ""},
    };
    for (const ParseCase &c : cases) {
        SearchDeviceNode node;
        // A field missing from the reply must read as empty text, which relies on the record being
        // cleared first.
        memset(&node, 0, sizeof(node));
        // The datagram sits in a buffer of its own length: a read past it shows under ASan.
        std::vector<char> exact(c.datagram.begin(), c.datagram.end());
        char *data = exact.empty() ? nullptr : exact.data();
        EXPECT_EQ(parseUpgradeReply(data, static_cast<int>(exact.size()), &node), c.rc) << c.label;
        // After a failure the record's content is not checked, so callers should not use it.
        if (c.rc == 0) {
            EXPECT_STREQ(node.ip, c.ip) << c.label;
            EXPECT_STREQ(node.version, c.version) << c.label;
            EXPECT_STREQ(node.model, c.model) << c.label;
        }
    }
}

TEST(UpgradeReply, AddressesAsNumbers)
{
    // The first part of the address lands in the top byte, so comparing the numbers orders
    // addresses part by part.
    EXPECT_EQ(ipToNumber("10.0.0.3"), 0x0A000003u);
    EXPECT_EQ(ipToNumber("255.255.255.254"), 0xFFFFFFFEu);
    EXPECT_EQ(ipToNumber("0.0.0.0"), 0u);
    EXPECT_EQ(ipToNumber("camera.local"), 0xFFFFFFFFu);
    EXPECT_EQ(ipToNumber("10.0.0"), 0xFFFFFFFFu);
    EXPECT_EQ(ipToNumber("10.0.0.256"), 0xFFFFFFFFu);
    EXPECT_EQ(ipToNumber(""), 0xFFFFFFFFu);
    EXPECT_EQ(ipToNumber(nullptr), 0xFFFFFFFFu);
}

namespace {

// The caller owns the node and releases it with free(). The zeroed memory and the copy of one byte
// less keep both texts terminated, even when cut.
SearchDeviceNode *node(const char *ip, const char *version = "")
{
    SearchDeviceNode *n = static_cast<SearchDeviceNode *>(calloc(1, sizeof(SearchDeviceNode)));
    strncpy(n->ip, ip, sizeof(n->ip) - 1);
    strncpy(n->version, version, sizeof(n->version) - 1);
    return n;
}

// Insertion results in order, and the list read forwards and backwards.
std::vector<int> insertAll(SearchDeviceList *list, const std::vector<std::pair<const char *, const char *>> &in)
{
    std::vector<int> results;
    for (const auto &entry : in) {
        SearchDeviceNode *n = node(entry.first, entry.second);
        int rc = insertDeviceToSearchList(list, n);
        // A refused node was not linked in, so it is freed here; an accepted one now belongs to
        // the list and must not be.
        if (rc != 0) {
            free(n);
        }
        results.push_back(rc);
    }
    return results;
}

std::vector<std::string> forwards(const SearchDeviceList *list)
{
    std::vector<std::string> out;
    // The head is a placeholder without a device, so reading starts behind it.
    for (const SearchDeviceNode *n = list->head->next; n != nullptr; n = n->next) {
        out.push_back(std::string(n->ip) + "/" + n->version);
    }
    return out;
}

// Finds the tail through next, then returns through prev until it meets the head. Each entry is
// put in front, so the result has the forward order and can be compared with the same expected
// list. A wrong prev link shows up only here.
std::vector<std::string> backwards(const SearchDeviceList *list)
{
    const SearchDeviceNode *last = list->head;
    while (last->next != nullptr) {
        last = last->next;
    }
    std::vector<std::string> out;
    for (const SearchDeviceNode *n = last; n != list->head; n = n->prev) {
        out.insert(out.begin(), std::string(n->ip) + "/" + n->version);
    }
    return out;
}

} // namespace

TEST(UpgradeSearchList, SortedWithoutDuplicates)
{
    // Must start as null, because createSearchList releases any list the pointer already refers
    // to.
    SearchDeviceList *list = nullptr;
    ASSERT_EQ(createSearchList(&list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0);
    std::vector<int> rc = insertAll(list, {{"10.0.0.20", "a"},
                                           {"10.0.0.3", "b"},
                                           {"10.0.0.20", "again"},
                                           {"not-an-ip", "c"},
                                           {"192.168.1.1", "d"},
                                           {"also-not", "e"},
                                           {"9.255.255.255", "f"},
                                           {"10.0.0.4", "g"}});
    // The third entry repeats 10.0.0.20. The sixth, "also-not", has the same number as
    // "not-an-ip", so it is a duplicate too. Eight inserts less two leave a count of 6.
    EXPECT_EQ(rc, (std::vector<int>{0, 0, 1, 0, 0, 1, 0, 0}));
    // Numeric order, not text order (9.x before 10.x); the first of equal addresses stays; texts that
    // are not addresses count as one, after all others.
    const std::vector<std::string> expected = {"9.255.255.255/f", "10.0.0.3/b", "10.0.0.4/g",
                                               "10.0.0.20/a",     "192.168.1.1/d", "not-an-ip/c"};
    EXPECT_EQ(forwards(list), expected);
    EXPECT_EQ(backwards(list), expected);
    EXPECT_EQ(list->count, 6);

    // A second create releases the old list and starts empty.
    ASSERT_EQ(createSearchList(&list), 0);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->head->next, nullptr);
    destroySearchList(&list);
    EXPECT_EQ(list, nullptr);
    // Destroying a null list is allowed, so cleanup may run twice.
    destroySearchList(&list);

    SearchDeviceNode *orphan = node("10.0.0.1");
    // -1 leaves the node with the caller, which is why the same one is used again below and freed
    // at the end.
    EXPECT_EQ(insertDeviceToSearchList(nullptr, orphan), -1);
    SearchDeviceList headless = {nullptr, 0};
    EXPECT_EQ(insertDeviceToSearchList(&headless, orphan), -1);
    free(orphan);
}

// The address flavour uses the same function names, with the overload chosen by the pointer type.
// Its list refuses duplicates in the same way, but the search that fills an array finds nothing
// and still succeeds.
TEST(UpgradeSearchList, AddressListStaysEmpty)
{
    AddressSearchList *list = nullptr;
    ASSERT_EQ(searchStart(&list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0);
    AddressSearchNode *a = static_cast<AddressSearchNode *>(calloc(1, sizeof(AddressSearchNode)));
    AddressSearchNode *b = static_cast<AddressSearchNode *>(calloc(1, sizeof(AddressSearchNode)));
    strcpy(a->ip, "10.0.0.9");
    strcpy(b->ip, "10.0.0.9");
    EXPECT_EQ(insertDeviceToSearchList(list, a), 0);
    EXPECT_EQ(insertDeviceToSearchList(list, b), 1);
    free(b);
    destroySearchList(&list);

    // Neither start value is a valid result, so the checks prove that both outputs are written
    // even when there is nothing to return. The pointer is never followed.
    AddressSearchInfo *array = reinterpret_cast<AddressSearchInfo *>(1);
    int count = -1;
    EXPECT_EQ(changeSearchListToArray(&array, &count, 500), 0);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(count, 0);
}
