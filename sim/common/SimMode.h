// Misbehaviour modes the tests choose for a simulator, shared by every simulator and its tests so a
// mode means the same everywhere. A simulator that has no use for a mode treats it as normal.
#pragma once

#include <cstring>

enum SimMode {
    SIM_MODE_NORMAL = 0,
    SIM_MODE_SILENT,   // takes nothing in and answers nothing: a dead peer (a receiver stops reading)
    SIM_MODE_SLOW,     // works, but late: every read or answer after a pause
    SIM_MODE_DRIP,     // one byte at a time
    SIM_MODE_WRONG,    // well-formed answers with wrong content
    SIM_MODE_TRUNCATE, // answers cut short
    SIM_MODE_CORRUPT,  // answers with a broken checksum or header
    SIM_MODE_CLOSE,    // closes the connection instead of answering
};

struct SimModeName {
    SimMode mode;
    const char *name;
};

inline const SimModeName *simModeNames()
{
    static const SimModeName names[] = {
        {SIM_MODE_NORMAL, "normal"},     {SIM_MODE_SILENT, "silent"},   {SIM_MODE_SLOW, "slow"},
        {SIM_MODE_DRIP, "drip"},         {SIM_MODE_WRONG, "wrong"},     {SIM_MODE_TRUNCATE, "truncate"},
        {SIM_MODE_CORRUPT, "corrupt"},   {SIM_MODE_CLOSE, "close"},     {SIM_MODE_NORMAL, nullptr},
    };
    return names;
}

// 0 and *mode set for a known name, -1 otherwise.
inline int simModeFromName(const char *name, SimMode *mode)
{
    if (name == nullptr || mode == nullptr) {
        return -1;
    }
    for (const SimModeName *n = simModeNames(); n->name != nullptr; n++) {
        if (strcmp(n->name, name) == 0) {
            *mode = n->mode;
            return 0;
        }
    }
    return -1;
}

inline const char *simModeName(SimMode mode)
{
    for (const SimModeName *n = simModeNames(); n->name != nullptr; n++) {
        if (n->mode == mode) {
            return n->name;
        }
    }
    return "unknown";
}
