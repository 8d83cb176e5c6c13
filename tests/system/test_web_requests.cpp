// Web requests to the real ptz_keyboard in its sandbox over /tmp/CgiServer.sock: matrix mode from the
// web page and a matrix key against two VISCA-over-UDP camera simulators in the camera namespace, the
// direct presets of outside controllers, and the upgrade-device search against answering devices.
#include "tests/system/KeysSystem.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "status/CgiPayloads.h"
#include "tests/app/CgiTestClient.h"
#include "tests/ui/LcdPanelProbe.h"

using namespace harness;
using namespace keystest;
using namespace cgitest;

namespace {

// Sends web requests to the running unit and checks their effect where it arrives: in the
// simulators' record files, on the panel's status row and in the answers. WebCameraControl enters
// two cameras in the database, starts a simulator for each and then the unit, and waits until
// camera 1 is connected. Its tests note the size of a record file before a request and look at
// what was added after it. The search test does without the fixture: it starts its own unit and
// answering devices, and follows one search after another through the status and result requests.
const std::string kCameraIp = "192.168.5.170";
const std::string kRecord1 = "/tmp/visca-1.rec";
const std::string kRecord2 = "/tmp/visca-2.rec";
// The tests take this frame in a camera's record as the sign that the unit has connected to it. RX
// is the simulator's mark for a received frame, and FF ends a VISCA message.
const std::string kBlockInquiry = "RX 81 09 7E 7E 01 FF";

// PTZ_REPO must be set in the test's environment. The script is put in front of a simulator's
// command line so that it runs in the camera namespace.
std::string sandboxCam()
{
    return std::string(getenv("PTZ_REPO")) + "/platform/sandbox-cam";
}

std::string statusRow()
{
    // A panel that cannot be read gives an empty row. No word is found in it, so waitForStatusRow
    // polls on until its time is up.
    std::unique_ptr<LcdPanelFile> p = readPanel("/dev/MyLcd");
    return p ? gridRow(*p, 13) : std::string();
}

bool waitForStatusRow(const std::string &word, int timeoutMs = 5000)
{
    // Only the sleeps are counted, not the time spent reading the panel, so the real wait can be
    // longer. The default of 5000 ms gives 250 polls.
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (statusRow().find(word) != std::string::npos) {
            return true;
        }
        usleep(20 * 1000);
    }
    return false;
}

// Cameras 1 and 2: VISCA over UDP at the camera namespace's address, ports 1259 and 1260.
class WebCameraControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both cameras have the same IP and the same VISCA address 1, so their frames look alike
        // and begin with 81. The port, and with it the record file, is what tells them apart.
        ASSERT_EQ(runSql(DEVICES_DB, "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, ADDRESS, "
                                     "BAUDRATE, NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) VALUES "
                                     "('" + kCameraIp + "', 1259, '554', 1, 9600, 'visca udp', 'visca', 1, 'ip'), "
                                     "('" + kCameraIp + "', 1260, '554', 1, 9600, 'visca udp', 'visca', 2, 'ip');"),
                  "");
        // The replacement is tried first; when it does not succeed, the file must already say
        // NETWORK. Either way the unit starts with the network interface active.
        ASSERT_TRUE(replaceInFile(CONFIG_XML, "<activeInterface>ANALOG</activeInterface>",
                                  "<activeInterface>NETWORK</activeInterface>") ||
                    readFile(CONFIG_XML).find("<activeInterface>NETWORK</activeInterface>") != std::string::npos);
        for (int i = 0; i < 2; i++) {
            const std::string &record = i == 0 ? kRecord1 : kRecord2;
            cameras[i] = startProcess({sandboxCam(), buildDir() + "/sim/visca/visca_sim", "--transport", "udp", "--bind",
                                       kCameraIp, "--port", std::to_string(1259 + i), "--record", record},
                                      "/tmp/visca_sim_" + std::to_string(i) + ".out");
            ASSERT_GT(cameras[i], 0);
            // The simulators must be listening before the unit starts, because a UDP frame sent to
            // a port nobody has opened is lost.
            ASSERT_TRUE(waitForText(record, "READY", 5000)) << readFile("/tmp/visca_sim_0.out");
        }
        ASSERT_TRUE(unit.start(2)) << readFile(APP_LOG);
        // Start-up is over for the tests when camera 1 has received two inquiries. Without this
        // wait, a late start-up frame could be taken for the effect of a test's request.
        ASSERT_EQ(waitRecords(kRecord1, 0, kBlockInquiry, 2).size(), 2u) << readFile(kRecord1);
    }
    void TearDown() override
    {
        // The unit goes first, so that it does not lose its cameras while still running. This also
        // runs after a failed SetUp, when an entry of cameras can still be -1.
        unit.stop();
        for (pid_t camera : cameras) {
            stopProcess(camera);
        }
    }

    KeysUnit unit;
    pid_t cameras[2] = {-1, -1};
};

// Direct presets and presets of the selected camera take the same payload, so the type alone
// decides which request is sent.
Answer presets(int32_t type, int camid, int preset, int speed)
{
    CgiPresetInfo info = {1, camid, preset, speed};
    return ask(type, &info, sizeof(info));
}

} // namespace

TEST_F(WebCameraControl, MatrixModeFromTheWebPageAndAMatrixKey)
{
    ASSERT_TRUE(waitForStatusRow("NORMAL")) << statusRow();
    // The sizes are taken before the mode changes, so everything either camera receives from here
    // on counts.
    size_t from1 = readFile(kRecord1).size();
    size_t from2 = readFile(kRecord2).size();
    ASSERT_TRUE(askInt(CGI_MSG_SET_WEB_PAGE, WEB_PAGE_MATRIX_MODE).ok());
    EXPECT_TRUE(waitForStatusRow("MATRIX")) << statusRow();

    // Key 5 is camera 2, preset 2: a connection to camera 2, then the recall.
    ASSERT_TRUE(askInt(CGI_MSG_PRESS_MATRIX_KEY, 5).ok());
    // waitRecords gives back what follows the prefix. In the frame 81 01 04 3F 02 pp FF the 02
    // means recall and pp is the preset, so "02 FF" is preset 2.
    std::vector<std::string> recall = waitRecords(kRecord2, from2, "RX 81 01 04 3F 02 ", 1);
    ASSERT_EQ(recall.size(), 1u) << readFile(kRecord2);
    EXPECT_EQ(recall[0], "02 FF");
    // To show that nothing comes, the wait has to run its full time, hence the short 300 ms.
    EXPECT_TRUE(waitRecords(kRecord1, from1, "RX 81 01 04 3F", 1, 300).empty()) << "camera 1 recalls nothing";

    // Another page: normal mode, and the selected camera 1 connected again.
    size_t inquiries = waitRecords(kRecord1, 0, kBlockInquiry, 2).size();
    ASSERT_TRUE(askInt(CGI_MSG_SET_WEB_PAGE, WEB_PAGE_DEVICES).ok());
    EXPECT_TRUE(waitForStatusRow("NORMAL")) << statusRow();
    EXPECT_EQ(waitRecords(kRecord1, 0, kBlockInquiry, inquiries + 1).size(), inquiries + 1);
    Answer refused = askInt(CGI_MSG_PRESS_MATRIX_KEY, 5);
    // A refusal is still an answer: answered tells that a reply came, success what it said.
    // Without the first check a lost reply could pass for a refusal.
    ASSERT_TRUE(refused.answered);
    EXPECT_EQ(refused.header.success, 0);
    // The matrix key worked camera 2 but must not have changed the selection, which is still
    // camera 1.
    Answer selected = ask(CGI_MSG_GET_SELECTED_CAMERA, nullptr, 0);
    ASSERT_TRUE(selected.ok());
    EXPECT_EQ(selected.records<int32_t>(), (std::vector<int32_t>{1}));
}

TEST_F(WebCameraControl, DirectPresetsReachOnlyTheCameraTheyName)
{
    size_t from2 = readFile(kRecord2).size();
    const struct {
        int camid;
        int preset;
        int speed;
        bool ok;
    } refused[] = {{2, 3, 25, false}, {2, 0, 5, false}, {3, 3, 5, false}, {0, 3, 5, false}};
    for (const auto &row : refused) {
        Answer a = presets(CGI_MSG_JOY_CTRL_DIRECT_PRESETS, row.camid, row.preset, row.speed);
        ASSERT_TRUE(a.answered);
        EXPECT_EQ(a.header.success, 0) << row.camid << "/" << row.preset << "/" << row.speed;
    }
    // The size covers every frame, inquiries included, so a refused request must not even open a
    // connection to camera 2.
    EXPECT_EQ(readFile(kRecord2).size(), from2) << "camera 2 was not touched";

    ASSERT_TRUE(presets(CGI_MSG_JOY_CTRL_DIRECT_PRESETS, 2, 3, 24).ok());
    std::vector<std::string> recall = waitRecords(kRecord2, from2, "RX 81 01 04 3F 02 ", 1);
    ASSERT_EQ(recall.size(), 1u) << readFile(kRecord2);
    EXPECT_EQ(recall[0], "03 FF");
    // The inquiry reports the camera and preset of the accepted call, not of the refused ones
    // before it.
    Answer inquiry = ask(CGI_MSG_JOY_CTRL_INQUIRY, nullptr, 0);
    ASSERT_TRUE(inquiry.ok());
    std::vector<CgiPresetInfo> info = inquiry.records<CgiPresetInfo>();
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].camid, 2);
    EXPECT_EQ(info[0].preset, 3);

    // The selected camera (now 2) without a connection; then a call of the plain preset request.
    ASSERT_TRUE(presets(CGI_MSG_JOY_CTRL_PRESETS, 0, 4, 10).ok());
    ASSERT_TRUE(askInt(CGI_MSG_CALL_PRESET, 6).ok());
    // The mark is still from2, so the list starts with preset 3 of the direct call. An extra
    // recall, a missing one or another order makes the comparison fail.
    recall = waitRecords(kRecord2, from2, "RX 81 01 04 3F 02 ", 3);
    EXPECT_EQ(recall, (std::vector<std::string>{"03 FF", "04 FF", "06 FF"}));
    // The frame has one byte for the preset, so 255 is the largest that fits. 256 cut to a byte
    // would become 00 and recall another preset.
    Answer tooHigh = askInt(CGI_MSG_CALL_PRESET, 256);
    ASSERT_TRUE(tooHigh.answered);
    EXPECT_EQ(tooHigh.header.success, 0);
}

namespace {

// The search's devices: upgrade_sim in the camera namespace, answering the search's request.
pid_t startDevices(const std::vector<std::string> &replies)
{
    const std::string record = "/tmp/upgrade_sim.rec";
    std::vector<std::string> argv = {sandboxCam(), UPGRADE_SIM_PATH, "--if", "cam0", "--record", record};
    for (const std::string &r : replies) {
        argv.push_back("--reply");
        argv.push_back(r);
    }
    pid_t pid = startProcess(argv, "/tmp/upgrade_sim.out");
    return pid > 0 && waitForText(record, "READY", 5000) ? pid : -1;
}

// Polls the search state until it is no longer running; the last answer.
Answer searchEnd()
{
    Answer a;
    // At most 75 polls. On a timeout the last answer still says in progress, so the caller's check
    // fails. An end is reported once, so callers must use the returned answer; asking again would
    // give CGI_ERR_SEARCH_FAILED.
    for (int waited = 0; waited < 15000; waited += 200) {
        a = ask(CGI_MSG_GET_SEARCH_STATUS, nullptr, 0);
        if (!(a.answered && a.header.errorCode == CGI_ERR_SEARCH_IN_PROGRESS)) {
            break;
        }
        usleep(200 * 1000);
    }
    return a;
}

} // namespace

TEST(WebSearch, TwoStartsResultsReadOnceAndAFailedSearch)
{
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    Answer before = ask(CGI_MSG_GET_SEARCH_STATUS, nullptr, 0);
    ASSERT_TRUE(before.answered);
    EXPECT_EQ(before.header.errorCode, CGI_ERR_SEARCH_FAILED) << "no search yet";
    // The doubled backslashes hand the line ends to the simulator as visible text, not as control
    // characters on its command line. The device ending in 170 comes first here but second in the
    // expected results.
    pid_t devices = startDevices({"IP=192.168.5.170\\r\\nVERSION:V2.1\\r\\nDEVICE_MODEL:CAM-A\\r\\n",
                                  "IP=192.168.5.9\\r\\nVERSION:V1.0\\r\\nDEVICE_MODEL:CAM-B\\r\\n"});
    ASSERT_GT(devices, 0) << readFile("/tmp/upgrade_sim.out");

    ASSERT_TRUE(ask(CGI_MSG_START_SEARCH, nullptr, 0).ok());
    // These requests must arrive while the first search is still running. The NDI search is
    // refused as well, so the two kinds of search exclude each other.
    Answer second = ask(CGI_MSG_START_SEARCH, nullptr, 0);
    ASSERT_TRUE(second.answered);
    EXPECT_EQ(second.header.success, 0);
    EXPECT_EQ(second.header.errorCode, CGI_ERR_GENERAL) << "one search at a time";
    Answer running = ask(CGI_MSG_GET_SEARCH_STATUS, nullptr, 0);
    EXPECT_EQ(running.header.errorCode, CGI_ERR_SEARCH_IN_PROGRESS);
    Answer other = ask(CGI_MSG_START_NDI_SEARCH, nullptr, 0);
    EXPECT_EQ(other.header.errorCode, CGI_ERR_GENERAL);

    Answer done = searchEnd();
    ASSERT_TRUE(done.ok()) << done.header.errorCode;
    Answer results = ask(CGI_MSG_GET_SEARCH_RESULTS, nullptr, 0);
    ASSERT_TRUE(results.ok());
    // The length counts the header and two records of 136 bytes, which pins the record layout the
    // web side reads. A changed SearchResultInfo would show here first.
    EXPECT_EQ(results.header.msgLen, CGI_MSG_HEADER_LEN + 2 * 136);
    std::vector<SearchResultInfo> found = results.records<SearchResultInfo>();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_STREQ(found[0].ip, "192.168.5.9");
    EXPECT_STREQ(found[0].model, "CAM-B");
    EXPECT_STREQ(found[1].ip, "192.168.5.170");
    EXPECT_STREQ(found[1].version, "V2.1");
    Answer again = ask(CGI_MSG_GET_SEARCH_RESULTS, nullptr, 0);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.payload.empty()) << "results are read once";
    EXPECT_EQ(ask(CGI_MSG_GET_SEARCH_STATUS, nullptr, 0).header.errorCode, CGI_ERR_SEARCH_FAILED) << "reported once";

    // A finished search whose results nobody read, then a search that cannot start its sockets (the
    // search port is taken): its state is a failure, and the older results are gone.
    ASSERT_TRUE(ask(CGI_MSG_START_SEARCH, nullptr, 0).ok());
    ASSERT_TRUE(searchEnd().ok());
    // The socket takes port 8005 on all local addresses, since memset leaves the address at 0. It
    // has to stay open until the last check, or the search could get its port after all.
    int holder = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(holder, 0);
    struct sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_port = htons(8005);
    ASSERT_EQ(bind(holder, reinterpret_cast<struct sockaddr *>(&local), sizeof(local)), 0);
    // The earlier searches have logged their ends too, so only text after this mark belongs to the
    // failing one.
    size_t logFrom = readFile(APP_LOG).size();
    Answer start = ask(CGI_MSG_START_SEARCH, nullptr, 0);
    ASSERT_TRUE(start.answered); // the thread may end before the start sees it running
    ASSERT_TRUE(waitForText(APP_LOG, "Search finish...\r", 5000, logFrom));
    // The awaited text is also the beginning of the line that ends in \r\n. Ruling that one out
    // shows that this search ended with the bare \r.
    EXPECT_EQ(readFile(APP_LOG).find("Search finish...\r\n", logFrom), std::string::npos);
    Answer failed = searchEnd();
    EXPECT_EQ(failed.header.success, 0);
    EXPECT_EQ(failed.header.errorCode, CGI_ERR_SEARCH_FAILED);
    // The two devices of the previous search were never fetched. A request after the failed search
    // must give an empty list and not those old entries.
    Answer none = ask(CGI_MSG_GET_SEARCH_RESULTS, nullptr, 0);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.payload.empty()) << "the count was reset";
    close(holder);
    unit.stop();
    stopProcess(devices);
}
