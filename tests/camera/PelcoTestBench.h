// A Pelco camera object of either protocol wired to a simulated camera on a pty, for the tests.
#pragma once

#include <memory>
#include <vector>

#include "camera/ProtocolFactoryPelcoD.h"
#include "camera/ProtocolFactoryPelcoP.h"
#include "sim/pelco/PelcoReceiver.h"
#include "store/DeviceInfo.h"

typedef std::vector<uint8_t> Bytes;

// Gives the tests a look at whether a control call holds the object's lock; nothing else.
template <class Base>
class Probe : public Base {
public:
    using Base::Base;
    bool commandInFlight()
    {
        if (pthread_rwlock_tryrdlock(&this->mLock) == 0) {
            pthread_rwlock_unlock(&this->mLock);
            return false;
        }
        return true;
    }
};

struct PelcoBench {
    int protocol;
    PelcoReceiver receiver;
    ConnectInfo info;
    std::unique_ptr<ProtocolFactory> camera;
    bool (*inFlight)(ProtocolFactory *);

    PelcoBench(int protocol, int address, int baudrate);
    // Whole frames the camera received since the last call, after everything written has been read.
    // Fails the test on any stray byte, bad frame or wrong line speed. A test that knows how many
    // records to expect names them: on a loaded machine the kernel may still hold written bytes that
    // the master side does not count as readable yet, so an empty line alone does not prove the end.
    std::vector<Bytes> frames(size_t expected = 0);
};

// The expected frame, spelled out independently of the unit's encoder.
Bytes pelcoFrame(int protocol, int address, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5);
