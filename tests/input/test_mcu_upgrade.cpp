// The keypad firmware update against the keypad simulator's application and boot loader on a real
// pty: the exact bytes of a whole update, and a table of faults with what each leaves behind (the
// image, the flash, the log line). The small helpers run on pipes filled with chosen bytes.
#include "input/McuUpgrade.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/Uart.h"
#include "sim/keypad/KeypadSimClient.h"
#include "sim/keypad/KeypadSimText.h"

namespace {
typedef std::vector<uint8_t> Bytes;

long long monoMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

bool writeFile(const std::string &path, const void *data, size_t len)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    bool ok = fwrite(data, 1, len, f) == len;
    return fclose(f) == 0 && ok;
}

bool writeText(const std::string &path, const std::string &text)
{
    return writeFile(path, text.data(), text.size());
}

Bytes readAll(const std::string &path)
{
    Bytes out;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return out;
    }
    int c;
    while ((c = fgetc(f)) != EOF) {
        out.push_back(static_cast<uint8_t>(c));
    }
    fclose(f);
    return out;
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string hexOf(const Bytes &b)
{
    return keypadSimHex(b.data(), b.size());
}

std::string plainHex(const Bytes &b)
{
    return keypadSimHexWord(b.data(), b.size());
}

void append(Bytes *to, std::initializer_list<uint8_t> bytes)
{
    to->insert(to->end(), bytes);
}

Bytes imageOf(size_t len)
{
    Bytes b(len);
    for (size_t i = 0; i < len; i++) {
        b[i] = static_cast<uint8_t>(0xA0 + i * 7);
    }
    return b;
}

const char *const UPDATE_INFO = "<?xml version=\"1.0\"?>\n<UpdateInfo>\n  <ProtoVersion>3</ProtoVersion>\n"
                                "  <McuType>1A</McuType>\n  <MajorVersion>2</MajorVersion>\n"
                                "  <MinorVersion>0b</MinorVersion>\n</UpdateInfo>\n";

// A pipe whose read end the helpers read; the test writes what the peer would have sent.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe()
    {
        for (int fd : fds) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    void put(const Bytes &b) { ASSERT_EQ(write(fds[1], b.data(), b.size()), static_cast<ssize_t>(b.size())); }
};
} // namespace

TEST(McuUpgradeHelpers, AddressesAndDataBlocks)
{
    uint8_t addr[IAP_ADDRESS_LEN];
    makeIapAddress(0x00000010, addr);
    EXPECT_EQ(hexOf(Bytes(addr, addr + 5)), "00 00 00 10 10");
    makeIapAddress(IAP_APP_START_ADDR, addr);
    EXPECT_EQ(hexOf(Bytes(addr, addr + 5)), "00 00 90 00 90");
    makeIapAddress(0x12345678, addr);
    EXPECT_EQ(hexOf(Bytes(addr, addr + 5)), "12 34 56 78 08");

    Bytes data = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    uint8_t block[IAP_DATA_BLOCK_MAX];
    ASSERT_EQ(makeIapDataBlock(data.data(), 8, block), 10);
    EXPECT_EQ(hexOf(Bytes(block, block + 10)), "08 01 02 04 08 10 20 40 80 f7");
    Bytes full(16, 0x55);
    ASSERT_EQ(makeIapDataBlock(full.data(), 16, block), 18);
    EXPECT_EQ(block[0], 16);
    EXPECT_EQ(block[17], 16) << "sixteen equal bytes cancel out, the count stays";
    EXPECT_EQ(makeIapDataBlock(data.data(), 0, block), -1);
    EXPECT_EQ(makeIapDataBlock(full.data(), 17, block), -1);
    EXPECT_EQ(byteSum(data.data(), 8), 0xFF);
    EXPECT_EQ(byteSum(full.data(), 16), static_cast<uint8_t>(0x55 * 16));
}

TEST(McuUpgradeHelpers, UpdateInfoFile)
{
    char tmpl[] = "/tmp/mcu-info-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    struct Case {
        const char *label;
        std::string text;
        int rc;
        McuUpdateInfo want; // proto, type, major, minor
    };
    const Case cases[] = {
        {"all four", UPDATE_INFO, 0, {0x03, 0x1A, 0x02, 0x0B}},
        {"missing elements stay 0", "<McuType>1a</McuType>", 0, {0, 0x1A, 0, 0}},
        {"low byte of a longer number", "<MajorVersion>1FF</MajorVersion><ProtoVersion> 7</ProtoVersion>", 0,
         {0x07, 0, 0xFF, 0}},
        {"not a number", "<MinorVersion>zz</MinorVersion>", 0, {0, 0, 0, 0}},
        // The last tag's text runs to the file's end: it is terminated before it is searched.
        {"tag at the very end", "<McuType>2b", 0, {0, 0x2B, 0, 0}},
        {"empty file", "", 0, {0, 0, 0, 0}},
        {"larger than an update-info file can be", std::string(MCU_UPDATE_INFO_MAX + 1, ' '), -1, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        std::string path = dir + "/updateInfo.xml";
        ASSERT_TRUE(writeText(path, c.text));
        McuUpdateInfo got = {0, 0, 0, 0};
        EXPECT_EQ(readUpdateInfo(path.c_str(), &got), c.rc) << c.label;
        if (c.rc == 0) {
            EXPECT_EQ(got.protoVersion, c.want.protoVersion) << c.label;
            EXPECT_EQ(got.mcuType, c.want.mcuType) << c.label;
            EXPECT_EQ(got.majorVersion, c.want.majorVersion) << c.label;
            EXPECT_EQ(got.minorVersion, c.want.minorVersion) << c.label;
        }
    }
    McuUpdateInfo got;
    EXPECT_EQ(readUpdateInfo((dir + "/none.xml").c_str(), &got), -1);
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
}

// The search stays inside what was read: 600 bytes are sent so that each read ends at once.
TEST(McuUpgradeHelpers, FrameSearch)
{
    struct Case {
        const char *label;
        Bytes front; // then filler 00 up to 600 bytes
        Bytes back;  // the last bytes of the 600
        int rc;
        const char *frame;
    };
    const Case cases[] = {
        {"junk in front", {0x12, 0xFF, 0xFF, 0x8D, 0x03, 0x00, 0x00, 0x90}, {}, 1, "ff 8d 03 00 00 90"},
        {"a bad sum, then the good frame", {0xFF, 0x8D, 0x03, 0x00, 0x00, 0x91, 0xFF, 0x8D, 0x04, 0x00, 0x00, 0x91},
         {}, 1, "ff 8d 04 00 00 91"},
        {"another command only", {0xFF, 0x8C, 0x02, 0x0B, 0x1A, 0xB3}, {}, 0, nullptr},
        {"the frame in the last six bytes", {}, {0xFF, 0x8D, 0x05, 0x00, 0x00, 0x92}, 1, "ff 8d 05 00 00 92"},
        // Head, command and a sum that fits the zeroes after the buffer: not a frame.
        {"cut by the end of what was read", {}, {0xFF, 0x8D, 0x00, 0x00, 0x00}, 0, nullptr},
    };
    for (const Case &c : cases) {
        Pipe p;
        Bytes all = c.front;
        all.resize(MCU_FRAME_SEARCH_LEN - c.back.size(), 0x00);
        all.insert(all.end(), c.back.begin(), c.back.end());
        p.put(all);
        McuFrame f = {0, 0, 0, 0, 0, 0};
        ASSERT_EQ(findMcuFrame(p.fds[0], &f, MCU_CMD_PROTO_VERSION), c.rc) << c.label;
        if (c.rc == 1) {
            uint8_t b[6];
            mcuFrameToBytes(&f, b);
            EXPECT_EQ(hexOf(Bytes(b, b + 6)), c.frame) << c.label;
        }
    }
}

TEST(McuUpgradeHelpers, ReadsAndAcknowledgements)
{
    {
        Pipe p;
        p.put({0x79, 0x1F});
        EXPECT_EQ(isReplyAck(p.fds[0]), 1);
        EXPECT_EQ(isReplyAck(p.fds[0]), 0) << "NACK";
    }
    {
        // Nothing within the wait: 0 bytes, not an error, and no ACK; the wait is one of 2 s.
        Pipe p;
        uint8_t buf[4] = {1, 2, 3, 4};
        long long t0 = monoMs();
        EXPECT_EQ(readWithTimeout(p.fds[0], buf, 4), 0);
        long long took = monoMs() - t0;
        EXPECT_GE(took, 1900);
        EXPECT_LT(took, 4000);
        EXPECT_EQ(hexOf(Bytes(buf, buf + 4)), "00 00 00 00") << "zeroed";
        p.put({0x79});
        close(p.fds[1]);
        p.fds[1] = -1;
        EXPECT_EQ(readWithTimeout(p.fds[0], buf, 4), -1) << "the peer went away after one byte";
        EXPECT_EQ(isReplyAck(p.fds[0]), 0);
    }
}

namespace {
// One pty with the keypad simulator at its master, the controller's side opened as the unit opens
// its keypad port; the image and the update-info file in a directory of the test's own.
class McuUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/mcu-upgrade-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        mDir = tmpl;
        mImage = mDir + "/keyboard.bin";
        mInfo = mDir + "/updateInfo.xml";
        mCapture = mDir + "/capture";
        ASSERT_TRUE(writeText(mInfo, UPDATE_INFO));
    }

    void TearDown() override
    {
        if (mFd >= 0) {
            close(mFd);
            mFd = -1;
        }
        mSim.stop();
        std::string cmd = "rm -rf '" + mDir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    void startSim(const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> args = {"--capture", mCapture};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_EQ(mSim.start(KEYPAD_SIM_PATH, mDir + "/ttyAMA2", mDir + "/sim.sock", args), 0);
        mFd = initUart((mDir + "/ttyAMA2").c_str(), 9600, 8, 1, 'N');
        ASSERT_GE(mFd, 0);
    }

    void send(const std::string &line)
    {
        std::string reply;
        ASSERT_EQ(mSim.command(line, &reply), 0) << line << ": " << reply;
    }

    std::string ask(const std::string &line)
    {
        std::string reply;
        EXPECT_EQ(mSim.command(line, &reply), 0) << line << ": " << reply;
        return reply;
    }

    // The update with its log lines.
    int upgrade(std::string *log)
    {
        testing::internal::CaptureStdout();
        int rc = upgradeMcu(mImage.c_str(), mInfo.c_str(), mFd);
        fflush(stdout);
        *log = testing::internal::GetCapturedStdout();
        return rc;
    }

    std::string mDir;
    std::string mImage;
    std::string mInfo;
    std::string mCapture;
    int mFd = -1;
    KeypadSimClient mSim;
};

// What the controller sends to the boot loader for an image, from the synchronisation on.
Bytes bootLoaderBytes(const Bytes &image)
{
    Bytes b;
    append(&b, {0x7F, 0x00, 0xFF, 0x53, 0xAC, 0x43, 0xBC});
    uint8_t addr[IAP_ADDRESS_LEN];
    b.insert(b.end(), addr, addr + makeIapAddress(0, addr));
    b.insert(b.end(), addr, addr + makeIapAddress(static_cast<uint32_t>(image.size() - 1), addr));
    for (size_t off = 0; off < image.size(); off += 16) {
        size_t n = std::min<size_t>(16, image.size() - off);
        append(&b, {0x31, 0xCE});
        b.insert(b.end(), addr, addr + makeIapAddress(static_cast<uint32_t>(off), addr));
        b.push_back(static_cast<uint8_t>(n));
        uint8_t x = static_cast<uint8_t>(n);
        for (size_t i = 0; i < n; i++) {
            b.push_back(image[off + i]);
            x ^= image[off + i];
        }
        b.push_back(x);
    }
    append(&b, {0x21, 0xDE, 0x00, 0x00, 0x90, 0x00, 0x90});
    return b;
}
} // namespace

TEST_F(McuUpgrade, FortyBytesFromTheRunningApplication)
{
    startSim();
    Bytes image = imageOf(40);
    ASSERT_TRUE(writeFile(mImage, image.data(), image.size()));
    std::string log;
    ASSERT_EQ(upgrade(&log), 0) << log;

    // Every byte the controller sent, in order: the probe the application ignores, both version
    // queries with the image's values, the jump into the boot loader, then blocks of 16, 16 and 8.
    Bytes want;
    append(&want, {0x7F});
    append(&want, {0xFF, 0x8D, 0x03, 0x00, 0x00, 0x90});
    append(&want, {0xFF, 0x8C, 0x02, 0x0B, 0x1A, 0xB3});
    append(&want, {0xFF, 0x82, 0x00, 0x00, 0x00, 0x82});
    Bytes boot = bootLoaderBytes(image);
    want.insert(want.end(), boot.begin(), boot.end());
    EXPECT_EQ(hexOf(readAll(mCapture)), hexOf(want));
    // The last block as it went out: count 08, the eight bytes, their XOR with the count.
    Bytes last(want.end() - 7 - 10, want.end() - 7);
    uint8_t x = 0x08;
    for (size_t i = 32; i < 40; i++) {
        x ^= image[i];
    }
    EXPECT_EQ(last[0], 0x08);
    EXPECT_EQ(last[9], x);

    EXPECT_EQ(ask("iap"), "ok 8 ident get gettype erase:00000000-00000027 write:00000000:16 write:00000010:16 "
                          "write:00000020:8 go:00009000");
    EXPECT_EQ(ask("flash 0 41"), "ok " + plainHex(image) + "00") << "erased and written to the image's end only";
    EXPECT_EQ(ask("mode"), "ok app") << "the new application runs";
    std::vector<std::string> errors;
    ASSERT_EQ(mSim.errors(&errors), 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_NE(log.find("not in iap"), std::string::npos) << log;
    EXPECT_TRUE(exists(mImage)) << "the caller deletes the image after a success";
}

TEST_F(McuUpgrade, AlreadyInTheBootLoader)
{
    startSim({"--boot"});
    Bytes image = imageOf(33);
    ASSERT_TRUE(writeFile(mImage, image.data(), image.size()));
    std::string log;
    ASSERT_EQ(upgrade(&log), 0) << log;
    // No version frame, no jump: straight from the acknowledged synchronisation to GET.
    EXPECT_EQ(hexOf(readAll(mCapture)), hexOf(bootLoaderBytes(image)));
    EXPECT_EQ(ask("count"), "ok 0");
    EXPECT_EQ(ask("flash 0 33"), "ok " + plainHex(image));
    EXPECT_EQ(log.find("not in iap"), std::string::npos) << log;
}

namespace {
// Each fault with the line that names the failed step and what it leaves: the image, the flash
// (nothing erased unless the erase was acknowledged), the microcontroller's mode.
struct FaultCase {
    const char *name;
    bool boot;       // the simulator starts in its boot loader
    const char *set; // simulator command before the update
    size_t imageLen;
    const char *logLine;
    bool imageKept;
    const char *iap;  // the boot loader's log afterwards
    const char *mode; // afterwards
};

const FaultCase FAULT_CASES[] = {
    {"MinorVersionMismatch", false, "set version 3 2 12 26", 40, "APP Version not matched", false, "ok 0", "ok app"},
    {"ProtoVersionMismatch", false, "set version 4 2 11 26", 40,
     "MajorVersion=2, MinorVersion=b, McuType=1a, ProtoVersion=4", false, "ok 0", "ok app"},
    {"VersionAnswersNeverCame", false, "set answers off", 40, "MCU Version not answered", true, "ok 0", "ok app"},
    {"AnotherBootLoaderVersion", true, "set bootversion 0x22", 40, "check fail", true, "ok 2 ident get", "ok boot"},
    {"OversizedGetAnswer", true, "set getlen 64", 40, "check fail", true, "ok 2 ident get", "ok boot"},
    // 14 commands: the count points at byte 16, one past the 16 bytes read; the ACK is the 17th.
    {"GetAnswerAckOnePastTheRead", true, "set getlen 14", 40, "check fail", true, "ok 2 ident get", "ok boot"},
    {"AnotherMicrocontrollerType", true, "set boottype 0x1B", 40, "IAP Version not matched", true,
     "ok 3 ident get gettype", "ok boot"},
    {"SynchronisationRefused", true, "fault nack ident", 40, "is not ACK", true, "ok 2 ident nack:ident", "ok boot"},
    {"EraseRefused", true, "fault nack erase", 40, "not ACK", true, "ok 4 ident get gettype nack:erase", "ok boot"},
    {"AckLostMidWrite", true, "fault silent write-data 2", 40, "not ACK", true,
     "ok 7 ident get gettype erase:00000000-00000027 write:00000000:16 lost:write-data write:00000010:16", "ok boot"},
    {"GoRefused", true, "fault nack go-addr", 16, "not ACK", true,
     "ok 6 ident get gettype erase:00000000-0000000f write:00000000:16 nack:go-addr", "ok boot"},
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class McuUpgradeFault : public McuUpgrade, public ::testing::WithParamInterface<FaultCase> {};
} // namespace

TEST_P(McuUpgradeFault, EndsWithTheStepsLineAndKeepsWhatItShould)
{
    const FaultCase &c = GetParam();
    startSim(c.boot ? std::vector<std::string>{"--boot"} : std::vector<std::string>{});
    send(c.set);
    Bytes image = imageOf(c.imageLen);
    ASSERT_TRUE(writeFile(mImage, image.data(), image.size()));
    std::string log;
    EXPECT_EQ(upgrade(&log), -1);
    EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    EXPECT_EQ(exists(mImage), c.imageKept);
    EXPECT_EQ(ask("iap"), c.iap);
    EXPECT_EQ(ask("mode"), c.mode);
    if (std::string(c.iap).find("erase:") == std::string::npos) {
        EXPECT_EQ(ask("flash 0 4"), "ok 00000000") << "nothing erased";
    }
    if (!c.boot) {
        EXPECT_EQ(ask("count"), "ok 2") << "the two queries, no jump into the boot loader";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, McuUpgradeFault, ::testing::ValuesIn(FAULT_CASES),
                         [](const ::testing::TestParamInfo<FaultCase> &info) { return info.param.name; });

TEST_F(McuUpgrade, NothingIsSentForAnEmptyImageOrAMissingFile)
{
    startSim({"--boot"});
    std::string log;
    ASSERT_TRUE(writeFile(mImage, "", 0));
    EXPECT_EQ(upgrade(&log), -1);
    EXPECT_TRUE(exists(mImage));
    ASSERT_EQ(unlink(mInfo.c_str()), 0);
    Bytes image = imageOf(8);
    ASSERT_TRUE(writeFile(mImage, image.data(), image.size()));
    EXPECT_EQ(upgrade(&log), -1);
    unlink(mImage.c_str());
    ASSERT_TRUE(writeText(mInfo, UPDATE_INFO));
    EXPECT_EQ(upgrade(&log), -1);
    EXPECT_NE(log.find("fopen " + mImage + " fail"), std::string::npos) << log;
    EXPECT_EQ(upgradeMcu(nullptr, mInfo.c_str(), mFd), -1);
    EXPECT_EQ(upgradeMcu(mImage.c_str(), mInfo.c_str(), -1), -1);
    EXPECT_EQ(ask("iap"), "ok 0");
    EXPECT_TRUE(readAll(mCapture).empty());
}

// The image ends early while it is written (here it is cut to 100 bytes once the first block is in):
// the update stops before GO, the old boot loader stays, and the image stays for the next start.
TEST_F(McuUpgrade, AnImageThatEndsEarlyIsNeverStarted)
{
    startSim({"--boot"});
    Bytes image = imageOf(12000);
    ASSERT_TRUE(writeFile(mImage, image.data(), image.size()));
    std::atomic<bool> cut(false);
    std::atomic<bool> done(false);
    std::thread cutter([&] {
        KeypadSimClient watch;
        if (watch.attach(mDir + "/sim.sock") != 0) {
            return;
        }
        while (!done) {
            std::string reply;
            if (watch.command("iap", &reply) == 0 && reply.find("write:00000000:16") != std::string::npos) {
                cut = truncate(mImage.c_str(), 100) == 0;
                return;
            }
            usleep(1000);
        }
    });
    std::string log;
    int rc = upgrade(&log);
    done = true;
    cutter.join();
    ASSERT_TRUE(cut.load());
    EXPECT_EQ(rc, -1);
    EXPECT_NE(log.find("read image fail"), std::string::npos) << log;
    EXPECT_TRUE(exists(mImage));
    std::string iap = ask("iap");
    EXPECT_EQ(iap.find("go:"), std::string::npos) << iap;
    EXPECT_EQ(ask("mode"), "ok boot");
}
