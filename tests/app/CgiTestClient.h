// A client of the web-request socket /tmp/CgiServer.sock for tests: one request per connection, the
// whole answer read until the server closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/CgiMsg.h"

namespace cgitest {

struct Answer {
    bool answered = false; // a whole header came before the close
    CgiMsgHeader header{};
    std::vector<unsigned char> payload;

    bool ok() const { return answered && header.success == 1 && header.errorCode == 0; }
    // The payload as count records of T (whole records only).
    template <class T> std::vector<T> records() const
    {
        std::vector<T> out(payload.size() / sizeof(T));
        for (size_t i = 0; i < out.size(); i++) {
            memcpy(static_cast<void *>(&out[i]), payload.data() + i * sizeof(T), sizeof(T));
        }
        return out;
    }
};

// Reads until the peer closes (or 10 s pass).
Answer readAnswer(int fd);
// Sends a header of type whose msgLen says total (148 + len when negative), then the payload bytes.
Answer ask(int32_t type, const void *payload, size_t len, int32_t total = -1);
// A request whose payload is one int32.
Answer askInt(int32_t type, int32_t value);

} // namespace cgitest
