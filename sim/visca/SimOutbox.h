// Writes of the simulator waiting for their time, each bound to a target (a descriptor, a peer or a
// connection number chosen by the transport). Outputs due at the same time keep their order.
#pragma once

#include "sim/visca/ViscaCameraSim.h"

#include <algorithm>
#include <functional>
#include <vector>

class SimOutbox {
public:
    void add(int target, const std::vector<SimOutput> &outputs)
    {
        for (const SimOutput &o : outputs) {
            Pending p = {o.dueMs, target, o.bytes};
            auto at = std::upper_bound(mPending.begin(), mPending.end(), p,
                                       [](const Pending &a, const Pending &b) { return a.dueMs < b.dueMs; });
            mPending.insert(at, p);
        }
    }

    // Milliseconds until the next write is due, at most maxMs.
    int timeoutMs(long long nowMs, int maxMs) const
    {
        if (mPending.empty()) {
            return maxMs;
        }
        long long wait = mPending.front().dueMs - nowMs;
        return wait <= 0 ? 0 : static_cast<int>(std::min<long long>(wait, maxMs));
    }

    void flush(long long nowMs, const std::function<void(int target, const std::vector<uint8_t> &bytes)> &send)
    {
        while (!mPending.empty() && mPending.front().dueMs <= nowMs) {
            Pending p = mPending.front();
            mPending.erase(mPending.begin());
            send(p.target, p.bytes);
        }
    }

    // Takes the oldest write of target that is due; false when there is none.
    bool takeDue(int target, long long nowMs, std::vector<uint8_t> *bytes)
    {
        for (auto it = mPending.begin(); it != mPending.end() && it->dueMs <= nowMs; ++it) {
            if (it->target == target) {
                *bytes = it->bytes;
                mPending.erase(it);
                return true;
            }
        }
        return false;
    }

    void dropTarget(int target)
    {
        mPending.erase(std::remove_if(mPending.begin(), mPending.end(), [target](const Pending &p) { return p.target == target; }),
                       mPending.end());
    }

    bool empty() const { return mPending.empty(); }
    long long nextDueMs() const { return mPending.empty() ? 0 : mPending.front().dueMs; }

private:
    struct Pending {
        long long dueMs;
        int target;
        std::vector<uint8_t> bytes;
    };
    std::vector<Pending> mPending;
};
