// Test bench of the Pelco tests; see PelcoTestBench.h.
#include "tests/camera/PelcoTestBench.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {
template <class T>
bool probeInFlight(ProtocolFactory *p)
{
    return static_cast<Probe<T> *>(p)->commandInFlight();
}
} // namespace

PelcoBench::PelcoBench(int protocol_, int address, int baudrate)
    // A frame counts as cut only after 2 s of quiet: on a loaded machine the writer can be descheduled
    // between two parts of one frame for longer than a real line would ever pause.
    : protocol(protocol_), receiver(protocol_ == PROTOCOL_PELCOD ? PELCO_VARIANT_D : PELCO_VARIANT_P, 2000)
{
    memset(&info, 0, sizeof(info));
    info.protocol = protocol;
    info.address = address;
    info.baudrate = baudrate;
    EXPECT_EQ(receiver.start(), 0);
    const char *path = receiver.slavePath().c_str();
    if (protocol == PROTOCOL_PELCOD) {
        camera.reset(new Probe<ProtocolFactoryPelcoD>(&info, path));
        inFlight = probeInFlight<ProtocolFactoryPelcoD>;
    } else {
        camera.reset(new Probe<ProtocolFactoryPelcoP>(&info, path));
        inFlight = probeInFlight<ProtocolFactoryPelcoP>;
    }
}

std::vector<Bytes> PelcoBench::frames(size_t expected)
{
    if (expected > 0) {
        receiver.waitForRecords(expected, 20000);
    }
    EXPECT_TRUE(receiver.settle(5000)) << "the simulated camera did not drain the line";
    std::vector<Bytes> out;
    for (const PelcoRecord &r : receiver.records()) {
        EXPECT_EQ(r.kind, PELCO_RECORD_FRAME) << pelcoRecordKindName(r.kind);
        if (r.kind == PELCO_RECORD_FRAME) {
            EXPECT_EQ(r.baud, info.baudrate);
            out.push_back(r.bytes);
        }
    }
    receiver.clear();
    return out;
}

Bytes pelcoFrame(int protocol, int address, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5)
{
    uint8_t a = static_cast<uint8_t>(address);
    if (protocol == PROTOCOL_PELCOD) {
        return Bytes{0xFF, a, b2, b3, b4, b5, static_cast<uint8_t>(a + b2 + b3 + b4 + b5)};
    }
    return Bytes{0xA0, a, b2, b3, b4, b5, 0xAF, static_cast<uint8_t>(0xA0 ^ a ^ b2 ^ b3 ^ b4 ^ b5 ^ 0xAF)};
}
