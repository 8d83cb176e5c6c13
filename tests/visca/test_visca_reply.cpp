// Reply handling of the VISCA library on every transport: one table of camera scripts, each run over
// the pty, UDP, TCP, VISCA-over-IP and WebSocket, with the expected result code, a generous time
// bound and the exact bytes the camera received.
#include "common/CtrlCmd.h"
#include "common/CtrlParam.h"
#include "camera/visca/ViscaClient.h"
#include "camera/visca/ViscaCommands.h"
#include "tests/common/ProcessProbe.h"
#include "tests/visca/ViscaRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// OP_ADDRESS_SET runs through the library only: the camera object never sends it.
enum Op { OP_COMMAND, OP_INQUIRY, OP_ADDRESS_SET };

struct ReplyCase {
    const char *label;
    int transports;
    std::vector<std::string> simArgs;
    int waitReply; // the keyboard's VISCA-response setting
    Op op;
    int code;      // of the library call
    int ctrl;      // CtrlResult of the camera object
    bool waits;    // the call ends at the reply timeout
    bool received; // the camera must have received the message
};

const std::vector<ReplyCase> kCases = {
    {"ack_then_completion", RIG_ALL, {}, 1, OP_COMMAND, VISCA_SUCCESS, CTRL_RESULT_SUCC, false, true},
    {"ack_and_completion_together", RIG_ALL, {"--reply", "merged"}, 1, OP_COMMAND, VISCA_SUCCESS, CTRL_RESULT_SUCC, false, true},
    {"replies_split", RIG_ALL, {"--reply", "split"}, 1, OP_COMMAND, VISCA_SUCCESS, CTRL_RESULT_SUCC, false, true},
    {"replies_byte_by_byte", RIG_ALL, {"--reply", "drip"}, 1, OP_COMMAND, VISCA_SUCCESS, CTRL_RESULT_SUCC, false, true},
    {"completion_only", RIG_ALL, {"--reply", "completion-only"}, 1, OP_COMMAND, VISCA_SUCCESS, CTRL_RESULT_SUCC, false, true},
    {"inquiry_answer", RIG_ALL, {"--set", "ae=0A"}, 1, OP_INQUIRY, VISCA_SUCCESS, CTRL_RESULT_SUCC, false, true},
    {"inquiry_waits_with_response_off", RIG_ALL, {"--set", "ae=0A"}, 0, OP_INQUIRY, VISCA_SUCCESS, CTRL_RESULT_SUCC, false, true},
    {"error_to_a_command", RIG_ALL, {"--reply", "error-syntax"}, 1, OP_COMMAND, VISCA_FAILURE, CTRL_RESULT_FAIL, false, true},
    {"error_to_an_inquiry", RIG_ALL, {"--reply", "error-syntax"}, 1, OP_INQUIRY, VISCA_INQUIRY_FAILURE, CTRL_RESULT_FAIL, false, true},
    {"buffer_full", RIG_ALL, {"--reply", "error-buffer-full"}, 1, OP_COMMAND, VISCA_FAILURE, CTRL_RESULT_FAIL, false, true},
    {"not_executable", RIG_ALL, {"--reply", "error-not-executable"}, 1, OP_COMMAND, VISCA_FAILURE, CTRL_RESULT_FAIL, false, true},
    {"silence_response_on", RIG_ALL, {"--reply", "silent"}, 1, OP_COMMAND, VISCA_TIMEOUT, CTRL_RESULT_TIMEOUT, true, true},
    {"silence_response_off", RIG_ALL, {"--reply", "silent"}, 0, OP_COMMAND, VISCA_SUCCESS, CTRL_RESULT_SUCC, false, true},
    {"silent_inquiry_response_off", RIG_ALL, {"--reply", "silent"}, 0, OP_INQUIRY, VISCA_TIMEOUT, CTRL_RESULT_TIMEOUT, true, true},
    {"completion_of_another_socket", RIG_ALL, {"--reply", "wrong"}, 1, OP_COMMAND, VISCA_TIMEOUT, CTRL_RESULT_TIMEOUT, true, true},
    // The acknowledgement comes at once: the one deadline of the command still ends the wait.
    {"late_completion", RIG_ALL, {"--reply", "slow", "--late-ms", "6500"}, 1, OP_COMMAND, VISCA_TIMEOUT, CTRL_RESULT_TIMEOUT, true, true},
    {"short_inquiry_answer", RIG_ALL, {"--reply", "truncate"}, 1, OP_INQUIRY, VISCA_FAILURE, CTRL_RESULT_FAIL, false, true},
    {"tcp_accept_then_close", RIG_TCP, {"--tcp-mode", "accept-close"}, 1, OP_COMMAND, VISCA_FAILURE, CTRL_RESULT_FAIL, false, false},
    {"tcp_never_accepts", RIG_TCP, {"--tcp-mode", "never-accept"}, 1, OP_COMMAND, VISCA_TIMEOUT, CTRL_RESULT_TIMEOUT, true, false},
    {"strict_visca_over_ip_command", RIG_IP, {"--strict"}, 1, OP_COMMAND, VISCA_SUCCESS, CTRL_RESULT_SUCC, false, true},
    {"strict_visca_over_ip_inquiry", RIG_IP, {"--strict", "--set", "ae=0A"}, 1, OP_INQUIRY, VISCA_SUCCESS, CTRL_RESULT_SUCC, false, true},
    {"visca_over_ip_replies_to_52381", RIG_IP, {"--reply-port", "52381", "--set", "ae=0A"}, 1, OP_INQUIRY, VISCA_SUCCESS,
     CTRL_RESULT_SUCC, false, true},
    // Network-change announcements (88 38 FF, 90 38 FF) answer nothing: the wait goes on.
    {"announcements_before_the_replies", RIG_ALL, {"--reply", "announce"}, 1, OP_COMMAND, VISCA_SUCCESS, CTRL_RESULT_SUCC, false, true},
    {"announcements_before_the_answer", RIG_ALL, {"--reply", "announce", "--set", "ae=0A"}, 1, OP_INQUIRY, VISCA_SUCCESS,
     CTRL_RESULT_SUCC, false, true},
    {"announcement_between_ack_and_completion", RIG_ALL, {"--reply", "announce-between"}, 1, OP_COMMAND, VISCA_SUCCESS,
     CTRL_RESULT_SUCC, false, true},
    {"announcement_alone", RIG_ALL, {"--reply", "announce-only"}, 1, OP_COMMAND, VISCA_TIMEOUT, CTRL_RESULT_TIMEOUT, true, true},
    {"announcement_alone_to_an_inquiry", RIG_ALL, {"--reply", "announce-only"}, 1, OP_INQUIRY, VISCA_TIMEOUT, CTRL_RESULT_TIMEOUT,
     true, true},
    {"address_set", RIG_ALL, {}, 1, OP_ADDRESS_SET, VISCA_SUCCESS, CTRL_RESULT_SUCC, false, true},
    {"address_set_after_announcements", RIG_ALL, {"--reply", "announce"}, 1, OP_ADDRESS_SET, VISCA_SUCCESS, CTRL_RESULT_SUCC,
     false, true},
    // The address byte of a reply is not the controller's to judge.
    {"replies_from_another_address", RIG_ALL, {"--reply-head", "B0", "--set", "ae=0A"}, 1, OP_INQUIRY, VISCA_SUCCESS,
     CTRL_RESULT_SUCC, false, true},
};

const std::string kPanTiltStop = "81 01 06 01 00 00 03 03 FF";
const std::string kAeInquiry = "81 09 04 39 FF";
const std::string kAddressSet = "88 30 01 FF";
const std::string kIpReset = "02 00 00 01 00 00 00 00 01";

// The same table runs through the library (reply timeout 1 s) and through the camera object the
// controller uses (reply timeout 5 s).
enum Layer { LAYER_LIBRARY, LAYER_CAMERA };

struct Param {
    size_t index;
    int transport;
    Layer layer;
};

void PrintTo(const Param &p, std::ostream *os)
{
    *os << kCases[p.index].label << " over " << rigName(p.transport) << (p.layer == LAYER_CAMERA ? " (camera)" : "");
}

std::vector<Param> allParams()
{
    std::vector<Param> out;
    for (Layer layer : {LAYER_LIBRARY, LAYER_CAMERA}) {
        for (size_t i = 0; i < kCases.size(); i++) {
            if (layer == LAYER_CAMERA && kCases[i].op == OP_ADDRESS_SET) {
                continue;
            }
            for (int t = RIG_PTY; t <= RIG_WS; t <<= 1) {
                if ((kCases[i].transports & t) != 0) {
                    out.push_back({i, t, layer});
                }
            }
        }
    }
    return out;
}

// The bytes of one message as the transport carries it.
std::string onWire(int transport, const std::string &message, bool inquiry, uint32_t sequence)
{
    if (transport != RIG_IP) {
        return message;
    }
    int length = static_cast<int>((message.size() + 1) / 3);
    return ipHeaderHex(inquiry, length, sequence) + " " + message;
}

class ViscaReply : public testing::TestWithParam<Param> {};

TEST_P(ViscaReply, Case)
{
    const ReplyCase &c = kCases[GetParam().index];
    int transport = GetParam().transport;
    bool camera = GetParam().layer == LAYER_CAMERA;
    ViscaRig rig;
    long long timeoutMs;
    if (camera) {
        ASSERT_TRUE(rig.openCamera(transport, c.simArgs, static_cast<uint8_t>(c.waitReply))) << rigName(transport);
        timeoutMs = 5000;
    } else {
        ASSERT_TRUE(rig.open(transport, c.simArgs)) << rigName(transport);
        VISCA_set_wait_reply(rig.client(), c.waitReply);
        timeoutMs = 1000;
    }

    uint8_t mode = 0xEE;
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    long long start = monoMs();
    int result;
    if (camera) {
        result = c.op == OP_COMMAND ? rig.camera()->ptzCtrl(CTRL_PTZ_STOP, &param)
                                    : rig.camera()->imageCtrl(CTRL_IMAGE_INQ_AE_MODE, &param);
    } else {
        switch (c.op) {
        case OP_COMMAND:
            result = VISCA_set_pantilt_stop(rig.client(), 0, 0);
            break;
        case OP_INQUIRY:
            result = VISCA_get_auto_exp_mode(rig.client(), &mode);
            break;
        default:
            result = VISCA_set_address(rig.client(), 1);
            break;
        }
    }
    long long took = monoMs() - start;

    if (camera) {
        EXPECT_EQ(c.ctrl, result);
        if (c.op == OP_INQUIRY) {
            EXPECT_EQ(result == CTRL_RESULT_SUCC ? INQ_AE_SHUTTER_PRIORITY : INQ_RESULT_UNKNOWN, param.result);
        }
    } else {
        EXPECT_EQ(c.code, result);
        if (c.op == OP_INQUIRY) {
            // The answer is read only on success; otherwise the caller's value stays.
            EXPECT_EQ(result == VISCA_SUCCESS ? 0x0A : 0xEE, mode);
        }
    }
    if (c.waits) {
        EXPECT_GE(took, timeoutMs - 100);
        EXPECT_LE(took, timeoutMs + 1500);
    } else {
        EXPECT_LE(took, c.waitReply == 1 || c.op == OP_INQUIRY ? 1000 : 300);
    }

    std::vector<std::string> expected;
    if (transport == RIG_IP) {
        expected.push_back(kIpReset);
    }
    if (c.received) {
        const std::string &message = c.op == OP_COMMAND ? kPanTiltStop : (c.op == OP_INQUIRY ? kAeInquiry : kAddressSet);
        expected.push_back(onWire(transport, message, c.op == OP_INQUIRY, 1));
    }
    rig.sim().waitFor("RX", expected.size(), 2000);
    EXPECT_EQ(expected, rig.received());
    EXPECT_TRUE(rig.sim().texts("REJECT").empty()) << rig.sim().texts("REJECT")[0];
}

INSTANTIATE_TEST_SUITE_P(Scripts, ViscaReply, testing::ValuesIn(allParams()), [](const testing::TestParamInfo<Param> &info) {
    return std::string(info.param.layer == LAYER_CAMERA ? "camera_" : "library_") + kCases[info.param.index].label + "_" +
           (info.param.transport == RIG_IP ? std::string("visca_ip") : std::string(rigName(info.param.transport)));
});

// A completion that arrives after its command gave up is still queued when the next command goes
// out; it must not be taken for that command's answer.
class ViscaStaleReply : public testing::TestWithParam<int> {};

TEST_P(ViscaStaleReply, LateCompletionIsNotTheNextAnswer)
{
    int transport = GetParam();
    ViscaRig rig;
    ASSERT_TRUE(rig.open(transport, {"--script", "slow", "--late-ms", "1300", "--set", "ae=0B"}));
    VISCA_set_wait_reply(rig.client(), 1);
    EXPECT_EQ(VISCA_TIMEOUT, VISCA_set_pantilt_stop(rig.client(), 0, 0));
    if (transport != RIG_TCP) {
        // The late completion has been written and waits on the client's side (a TCP command's
        // connection is gone by then, and the late completion with it).
        ASSERT_TRUE(rig.sim().waitForEnding("TX", "90 51 FF", 3000));
    }
    uint8_t mode = 0xEE;
    EXPECT_EQ(VISCA_SUCCESS, VISCA_get_auto_exp_mode(rig.client(), &mode));
    EXPECT_EQ(0x0B, mode);
}

INSTANTIATE_TEST_SUITE_P(Transports, ViscaStaleReply, testing::Values(RIG_PTY, RIG_UDP, RIG_TCP, RIG_IP, RIG_WS),
                         [](const testing::TestParamInfo<int> &info) {
                             return info.param == RIG_IP ? std::string("visca_ip") : std::string(rigName(info.param));
                         });

TEST(ViscaWebSocketFrames, AckAndCompletionComeAsSeparateFrames)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.open(RIG_WS, {}));
    VISCA_set_wait_reply(rig.client(), 1);
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_pantilt_stop(rig.client(), 0, 0));
    EXPECT_EQ((std::vector<std::string>{"90 41 FF", "90 51 FF"}), rig.sim().texts("TX"));
}

TEST(ViscaOverIp, MergedAckAndCompletionInOneDatagram)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.open(RIG_IP, {"--reply", "merged", "--strict"}));
    VISCA_set_wait_reply(rig.client(), 1);
    // From 0x80 on, header bytes look like the head of a reply: only a stripped header passes.
    const uint32_t sequences[] = {1, 0x80, 0xFF, 0x9051FF};
    for (uint32_t sequence : sequences) {
        rig.client()->ipSequence = sequence;
        EXPECT_EQ(VISCA_SUCCESS, VISCA_set_pantilt_stop(rig.client(), 0, 0)) << sequence;
    }
    std::vector<std::string> tx = rig.sim().texts("TX");
    ASSERT_EQ(5u, tx.size());
    EXPECT_EQ("02 01 00 01 00 00 00 00 01", tx[0]); // reset acknowledged
    for (size_t i = 0; i < 4; i++) {
        // One header for both replies.
        EXPECT_EQ("01 11 00 06 " + ipHeaderHex(false, 6, sequences[i]).substr(12) + " 90 41 FF 90 51 FF", tx[i + 1]);
    }
}

// An error carrying the inquiry's own sequence number is the inquiry's answer, whatever its socket:
// the keyboard is free again at once, and a stop goes straight out.
TEST(ViscaOverIp, InquiryErrorOnASocketEndsTheInquiryAtOnce)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.openCamera(RIG_IP, {"--strict", "--script", "error-on-socket"}, 0));
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    int inquiry = -1;
    long long took = 0;
    std::thread asking([&] {
        long long start = monoMs();
        inquiry = rig.camera()->imageCtrl(CTRL_IMAGE_INQ_AE_MODE, &param);
        took = monoMs() - start;
    });
    ASSERT_TRUE(rig.sim().waitFor("RX", 2, 2000)); // reset, inquiry
    long long pressed = monoMs();
    CtrlParam stop;
    memset(&stop, 0, sizeof(stop));
    // While the inquiry holds the camera a command is refused as busy; the keyboard keeps trying.
    while (rig.camera()->ptzCtrl(CTRL_PTZ_STOP, &stop) != CTRL_RESULT_SUCC && monoMs() - pressed < 8000) {
        usleep(5 * 1000);
    }
    long long stopped = monoMs() - pressed;
    asking.join();
    EXPECT_EQ(CTRL_RESULT_FAIL, inquiry);
    EXPECT_LT(took, 100);
    EXPECT_LT(stopped, 500);
    rig.sim().waitFor("RX", 3, 2000);
    std::vector<std::string> rx = rig.received();
    ASSERT_EQ(3u, rx.size());
    EXPECT_EQ(onWire(RIG_IP, kAeInquiry, true, 1), rx[1]);
    EXPECT_EQ(onWire(RIG_IP, kPanTiltStop, false, 2), rx[2]);
    EXPECT_EQ("01 11 00 04 00 00 00 01 90 61 02 FF", rig.sim().texts("TX")[1]);
}

// The error of a request that was given up arrives during the next one: its older sequence number
// says it is not the answer.
TEST(ViscaOverIp, LateErrorOfAnEarlierRequestIsReadPast)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.open(RIG_IP, {"--strict", "--script", "late-error,slow", "--late-ms", "1300", "--set", "ae=0B"}));
    VISCA_set_wait_reply(rig.client(), 1);
    EXPECT_EQ(VISCA_TIMEOUT, VISCA_set_pantilt_stop(rig.client(), 0, 0));
    VISCA_set_timeout(rig.client(), 3);
    uint8_t mode = 0xEE;
    long long start = monoMs();
    EXPECT_EQ(VISCA_SUCCESS, VISCA_get_auto_exp_mode(rig.client(), &mode));
    EXPECT_GE(monoMs() - start, 1000);
    EXPECT_EQ(0x0B, mode);
    std::vector<std::string> tx = rig.sim().texts("TX");
    ASSERT_EQ(3u, tx.size());
    EXPECT_EQ("01 11 00 04 00 00 00 01 90 61 02 FF", tx[1]);    // during the inquiry
    EXPECT_EQ("01 11 00 04 00 00 00 02 90 50 0B FF", tx[2]);
}

// A serial camera that answers from 90 whatever address it was given.
TEST(ViscaSerial, RepliesFromAFixedAddressCount)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.startSim(RIG_PTY, {"--set", "address=3", "--reply-head", "90", "--set", "ae=0A"}));
    VISCAClientParam_t p = rig.param();
    p.address = 3;
    VISCAClient_t *client = VISCA_creat_client(&p, 0, 0);
    ASSERT_NE(nullptr, client);
    VISCA_set_timeout(client, 1);
    VISCA_set_wait_reply(client, 1);
    uint8_t mode = 0xEE;
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_pantilt_stop(client, 0, 0));
    EXPECT_EQ(VISCA_SUCCESS, VISCA_get_auto_exp_mode(client, &mode));
    EXPECT_EQ(0x0A, mode);
    VISCA_destroy_client(&client);
    EXPECT_EQ((std::vector<std::string>{"83 01 06 01 00 00 03 03 FF", "83 09 04 39 FF"}), rig.received());
    EXPECT_EQ((std::vector<std::string>{"90 41 FF", "90 51 FF", "90 50 0A FF"}), rig.sim().texts("TX"));
}

TEST(ViscaOverIp, SequenceNumbersCountUpAndWrap)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.open(RIG_IP, {"--strict"}));
    VISCA_set_wait_reply(rig.client(), 1);
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_pantilt_stop(rig.client(), 0, 0));
    // Jumps of less than half the number space still count as forward for the strict camera.
    rig.client()->ipSequence = 0x80000000u;
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_pantilt_stop(rig.client(), 0, 0));
    rig.client()->ipSequence = 0xFFFFFFFFu;
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_pantilt_stop(rig.client(), 0, 0));
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_pantilt_stop(rig.client(), 0, 0));
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_pantilt_stop(rig.client(), 0, 0));
    std::vector<std::string> rx = rig.received();
    ASSERT_EQ(6u, rx.size());
    EXPECT_EQ(onWire(RIG_IP, kPanTiltStop, false, 1), rx[1]);
    EXPECT_EQ(onWire(RIG_IP, kPanTiltStop, false, 0x80000000u), rx[2]);
    EXPECT_EQ(onWire(RIG_IP, kPanTiltStop, false, 0xFFFFFFFFu), rx[3]);
    EXPECT_EQ(onWire(RIG_IP, kPanTiltStop, false, 0), rx[4]);
    EXPECT_EQ(onWire(RIG_IP, kPanTiltStop, false, 1), rx[5]);
    EXPECT_TRUE(rig.sim().texts("REJECT").empty());
}

TEST(ViscaOverIp, StrictCameraRefusesAStaleSequenceNumber)
{
    ViscaRig rig;
    ASSERT_TRUE(rig.open(RIG_IP, {"--strict"}));
    VISCA_set_wait_reply(rig.client(), 1);
    EXPECT_EQ(VISCA_SUCCESS, VISCA_set_pantilt_stop(rig.client(), 0, 0));
    rig.client()->ipSequence = 1; // a client that does not count up
    EXPECT_EQ(VISCA_FAILURE, VISCA_set_pantilt_stop(rig.client(), 0, 0));
    EXPECT_EQ(1u, rig.sim().texts("REJECT").size());
}

} // namespace
