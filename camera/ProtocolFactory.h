// Camera protocol interface. (Stand-in until the protocol classes land.)
#pragma once

class ProtocolFactory {
public:
    virtual ~ProtocolFactory() = default;
};
