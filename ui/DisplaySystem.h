// LCD user interface. (Stand-in interface until the display lands.)
#pragma once

class DisplaySystem {
public:
    virtual ~DisplaySystem() = default;
    virtual int init() = 0;
};
