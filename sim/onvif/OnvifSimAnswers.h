// The simulated camera's answers: SOAP 1.2 envelopes and faults, and the body of each operation,
// typed from the official ONVIF definitions (not generated from the client's bindings).
#pragma once

#include <mxml.h>
#include <string>

#include "sim/onvif/OnvifCameraSim.h"

std::string simHttpReply(int status, const std::string &body, const std::string &extraHeaders);
std::string simEnvelope(const std::string &body);
// code: "Sender" or "Receiver"; subcode a ter: QName.
std::string simFault(const char *code, const char *subcode, const char *reason);
// The body content answering operation (already authorised), changing state; on a request the
// camera refuses, *fault holds a whole fault body and the result is empty.
std::string simAnswer(const OnvifSimConfig &config, OnvifSimState &state, const std::string &operation,
                      const std::string &ns, const std::string &path, mxml_node_t *request, int port,
                      std::string *fault);
