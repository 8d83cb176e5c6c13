// The simulated ONVIF camera's HTTP server, authentication checkers and recorder; the answers are
// in OnvifSimAnswers.cpp.
#include "sim/onvif/OnvifCameraSim.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/onvif/OnvifSimAnswers.h"
#include "sim/onvif/SoapXml.h"

namespace {

// Runs a small HTTP server on a background thread: start() opens the listening socket and the wake
// pipe, serve() accepts one connection at a time, and handle() reads one request, passes it to
// answer() and sends the reply. answer() checks the credentials with checkWsse() or checkDigest(),
// then applies a configured fault or asks simAnswer() for the content. Configuration, camera
// state, exchange list and nonces are shared with the calling threads under mMutex.
// setRecordFile() belongs before start(), and stop() joins the thread before it closes what the
// thread uses.
const size_t HEADER_LIMIT = 16384;
// handle() hangs up without a reply or a recorded exchange when Content-Length exceeds this.
// HEADER_LIMIT does the same for a header block whose closing blank line does not come.
const size_t BODY_LIMIT = 262144;

// Writes two lower-case digits per byte, high half first, so MD5's 16 bytes give 32 characters.
// The case matters: checkDigest() feeds these digits as text into the next hash and compares the
// last result exactly.
std::string hexDigest(const EVP_MD *md, const std::string &text)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), out, &length, md, nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string result;
    for (unsigned int i = 0; i < length; i++) {
        result += hex[out[i] >> 4];
        result += hex[out[i] & 15];
    }
    return result;
}

std::string base64Decode(const std::string &text)
{
    std::string out((text.size() / 4 + 1) * 3, '\0');
    // EVP_DecodeBlock writes three bytes for every four characters and counts padding as zero
    // bytes, so the padding has to come off below: 24 characters ending in == decode to 18 bytes,
    // of which 16 are data.
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(&out[0]),
                                 reinterpret_cast<const unsigned char *>(text.data()), static_cast<int>(text.size()));
    if (length < 0) {
        // Undecodable text becomes an empty nonce, which checkWsse() refuses.
        return "";
    }
    size_t padding = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; i--) {
        padding++;
    }
    out.resize(static_cast<size_t>(length) - padding);
    return out;
}

std::string base64Encode(const unsigned char *data, size_t size)
{
    // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
    // appends and the resize drops: a 20-byte SHA-1 takes 29 and leaves 28.
    std::string out((size + 2) / 3 * 4 + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(&out[0]), data, static_cast<int>(size));
    out.resize(static_cast<size_t>(length));
    return out;
}

// A digest header attribute: name=value or name="value".
std::string headerAttribute(const std::string &header, const std::string &name)
{
    size_t at = 0;
    while ((at = header.find(name + "=", at)) != std::string::npos) {
        // The name must start the header or follow a space or comma; otherwise a search for nonce
        // would stop inside cnonce=.
        if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ',') {
            size_t start = at + name.size() + 1;
            if (start < header.size() && header[start] == '"') {
                size_t end = header.find('"', start + 1);
                return end == std::string::npos ? "" : header.substr(start + 1, end - start - 1);
            }
            size_t end = header.find_first_of(", ", start);
            return header.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        at += name.size();
    }
    return "";
}

// Searches a lower-cased copy but cuts the value from the original, whose offsets are the same, so
// names match in any case and values keep theirs. The CRLF in the key ties the name to the start
// of a line. The block passed in must include the CRLF of its last header, which ends that
// header's value.
std::string headerValue(const std::string &headers, const char *name)
{
    std::string lower;
    for (char c : headers) {
        lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    std::string key = "\r\n" + std::string(name) + ":";
    for (char &c : key) {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    size_t at = lower.find(key);
    if (at == std::string::npos) {
        return "";
    }
    size_t start = headers.find_first_not_of(' ', at + key.size());
    size_t end = headers.find("\r\n", start);
    return headers.substr(start, end - start);
}

bool sendAll(int fd, const std::string &data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // send() may take part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
        // connection into an error here instead of a SIGPIPE that would end the process.
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

OnvifCameraSim::OnvifCameraSim(const OnvifSimConfig &config) : mConfig(config)
{
    bool issued = mConfig.presetTokens == ONVIF_SIM_PRESETS_ISSUED;
    for (int i = 1; i <= mConfig.presets; i++) {
        mState.presets[(issued ? mConfig.presetTokenPrefix : "") + std::to_string(i)] = "Preset " + std::to_string(i);
    }
    mState.presetsIssued = issued ? mConfig.presets : 0;
}

OnvifCameraSim::~OnvifCameraSim()
{
    // Needed even after a test forgets stop(): destroying a std::thread that is still joinable
    // terminates the program.
    stop();
}

// Sets mRecord without the lock, so it must run before start() creates the thread that writes to
// it.
int OnvifCameraSim::setRecordFile(const std::string &path)
{
    mRecord = fopen(path.c_str(), "a");
    return mRecord != nullptr ? 0 : -1;
}

// Monotonic time, so the differences between record lines hold even if the system clock is set,
// but the values are not dates.
static long long nowMs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int OnvifCameraSim::start(int port, const std::string &address)
{
    mListenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mListenFd < 0) {
        return -1;
    }
    int one = 1;
    setsockopt(mListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        close(mListenFd);
        mListenFd = -1;
        return -1;
    }
    socklen_t length = sizeof(addr);
    // getsockname() overwrites addr with the bound address, which is how port 0 turns into the
    // real port. pipe() comes last, so a failure anywhere in this chain leaves just the socket to
    // close.
    if (bind(mListenFd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0 || listen(mListenFd, 8) != 0 ||
        getsockname(mListenFd, reinterpret_cast<struct sockaddr *>(&addr), &length) != 0 || pipe(mWakeFd) != 0) {
        close(mListenFd);
        mListenFd = -1;
        return -1;
    }
    mPort = ntohs(addr.sin_port);
    if (mRecord != nullptr) {
        fprintf(mRecord, "%lld READY onvif %d\n", nowMs(), mPort);
        fflush(mRecord);
    }
    // Started last, because the thread reads the descriptors and mPort without the lock.
    mThread = std::thread([this] { serve(); });
    return 0;
}

void OnvifCameraSim::stop()
{
    // The byte is not read by anyone, so the pipe stays readable and wakes whichever poll the
    // thread reaches, in handle() or in serve(). The record file and descriptors are closed after
    // the join, when the thread can no longer use them. A second call finds nothing left to do.
    if (mThread.joinable()) {
        (void)!write(mWakeFd[1], "x", 1);
        mThread.join();
    }
    if (mRecord != nullptr) {
        fclose(mRecord);
        mRecord = nullptr;
    }
    for (int *fd : {&mListenFd, &mWakeFd[0], &mWakeFd[1]}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

// Takes effect from the next request, and ONVIF_SIM_FAULT_NONE restores normal answers. The two
// Stop operations need their qualified names, such as PTZ.Stop.
void OnvifCameraSim::setFault(const std::string &operation, OnvifSimFault fault)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mConfig.faults[operation] = fault;
}

void OnvifCameraSim::setAuth(OnvifSimAuth auth)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mConfig.auth = auth;
}

std::vector<OnvifSimExchange> OnvifCameraSim::exchanges()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mExchanges;
}

std::vector<std::string> OnvifCameraSim::operations()
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> names;
    for (const OnvifSimExchange &exchange : mExchanges) {
        names.push_back(exchange.operation);
    }
    return names;
}

void OnvifCameraSim::clearExchanges()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mExchanges.clear();
}

OnvifSimState OnvifCameraSim::state()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mState;
}

// Replaces the whole state, presets included, so a test that changes one field should start from a
// copy obtained with state().
void OnvifCameraSim::setState(const OnvifSimState &state)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mState = state;
}

void OnvifCameraSim::serve()
{
    for (;;) {
        struct pollfd fds[2] = {{mListenFd, POLLIN, 0}, {mWakeFd[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Checked before the accept, so a stop wins over a connection that is waiting at the same
        // time.
        if (fds[1].revents != 0) {
            return;
        }
        int fd = accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            handle(fd);
            close(fd);
        }
    }
}

void OnvifCameraSim::handle(int fd)
{
    std::string data;
    size_t headerEnd = std::string::npos;
    size_t wanted = 0;
    char buffer[4096];
    for (;;) {
        struct pollfd fds[2] = {{fd, POLLIN, 0}, {mWakeFd[0], POLLIN, 0}};
        if (poll(fds, 2, 10000) <= 0 || fds[1].revents != 0) {
            return;
        }
        ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return;
        }
        data.append(buffer, static_cast<size_t>(n));
        if (headerEnd == std::string::npos) {
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd == std::string::npos) {
                if (data.size() > HEADER_LIMIT) {
                    return;
                }
                continue;
            }
            std::string length = headerValue(data.substr(0, headerEnd + 2), "Content-Length");
            wanted = static_cast<size_t>(strtoul(length.c_str(), nullptr, 10));
            if (wanted > BODY_LIMIT) {
                return;
            }
        }
        if (data.size() >= headerEnd + 4 + wanted) {
            break;
        }
    }
    std::string headers = data.substr(0, headerEnd + 2);
    std::string requestLine = headers.substr(0, headers.find("\r\n"));
    std::string method = requestLine.substr(0, requestLine.find(' '));
    size_t pathStart = requestLine.find(' ') + 1;
    OnvifSimExchange exchange;
    exchange.path = requestLine.substr(pathStart, requestLine.find(' ', pathStart) - pathStart);
    exchange.authorization = headerValue(headers, "Authorization");
    exchange.body = data.substr(headerEnd + 4, wanted);

    bool stall = false;
    bool hangUp = false;
    std::string reply = answer(exchange, method, exchange.body, &stall, &hangUp);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mExchanges.push_back(exchange);
        if (mRecord != nullptr) {
            fprintf(mRecord, "%lld RX %s %d %g %g %g%s%s\n", nowMs(), exchange.operation.c_str(), exchange.status,
                    mState.panTiltVelocity[0], mState.panTiltVelocity[1], mState.zoomVelocity,
                    exchange.presetToken.empty() ? "" : " ", exchange.presetToken.c_str());
            fflush(mRecord);
        }
    }
    if (hangUp) {
        return;
    }
    if (stall) {
        // Keeps the connection open and silent until the client gives up or the camera stops.
        struct pollfd fds[2] = {{fd, POLLIN, 0}, {mWakeFd[0], POLLIN, 0}};
        while (poll(fds, 2, -1) > 0 && fds[1].revents == 0) {
            if (recv(fd, buffer, sizeof(buffer), 0) <= 0) {
                return;
            }
        }
        return;
    }
    sendAll(fd, reply);
}

// Checks the request's authentication, then answers it. Fills exchange.operation and .status.
std::string OnvifCameraSim::answer(OnvifSimExchange &exchange, const std::string &method, const std::string &body,
                                   bool *stall, bool *close)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mxml_node_t *document = soapxml::parse(body);
    mxml_node_t *request = document != nullptr ? soapxml::bodyElement(document) : nullptr;
    exchange.operation = request != nullptr ? soapxml::localName(request) : "";
    std::string ns = request != nullptr ? soapxml::namespaceOf(request) : "";
    if (exchange.operation == "Stop") {
        exchange.operation = ns == NS_TIMG ? "Imaging.Stop" : "PTZ.Stop";
    }
    auto reply = [&](int status, const std::string &text, const std::string &extraHeader = "") {
        exchange.status = status;
        return simHttpReply(status, text, extraHeader);
    };
    if (method != "POST" || request == nullptr) {
        if (document != nullptr) {
            mxmlDelete(document);
        }
        return reply(400, simFault("Sender", "ter:WellFormed", "not a SOAP 1.2 request"));
    }

    std::string challenge;
    bool authorised = true;
    // The clock query is open to anyone (pre-authentication), so that a client can learn the camera's
    // time before it builds its first digest.
    switch (exchange.operation == "GetSystemDateAndTime" ? ONVIF_SIM_AUTH_NONE : mConfig.auth) {
    case ONVIF_SIM_AUTH_NONE:
        break;
    case ONVIF_SIM_AUTH_WSSE:
        authorised = checkWsse(document);
        break;
    case ONVIF_SIM_AUTH_BASIC_ONLY:
        authorised = false;
        challenge = "WWW-Authenticate: Basic realm=\"" + mConfig.realm + "\"\r\n";
        break;
    default:
        authorised = checkDigest(exchange.authorization, &challenge);
        break;
    }
    if (!authorised) {
        mxmlDelete(document);
        if (mConfig.auth == ONVIF_SIM_AUTH_WSSE) {
            return reply(400, simFault("Sender", "ter:NotAuthorized", "Sender not authorized"));
        }
        return reply(401, "", challenge);
    }

    auto fault = mConfig.faults.find(exchange.operation);
    OnvifSimFault mode = fault != mConfig.faults.end() ? fault->second : ONVIF_SIM_FAULT_NONE;
    std::string out;
    switch (mode) {
    case ONVIF_SIM_FAULT_SENDER:
        out = reply(400, simFault("Sender", "ter:InvalidArgVal", "invalid argument"));
        break;
    case ONVIF_SIM_FAULT_RECEIVER:
        out = reply(500, simFault("Receiver", "ter:ActionNotSupported", "action not supported"));
        break;
    case ONVIF_SIM_FAULT_HTTP500:
        exchange.status = 500;
        out = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        break;
    case ONVIF_SIM_FAULT_MALFORMED:
        out = reply(200, "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"" NS_SOAP12 "\"><env:Body><broken");
        break;
    case ONVIF_SIM_FAULT_STALL:
        *stall = true;
        break;
    case ONVIF_SIM_FAULT_CLOSE:
        *close = true;
        break;
    case ONVIF_SIM_FAULT_NONE: {
        std::string faultText;
        std::string content = simAnswer(mConfig, mState, exchange.operation, ns, exchange.path, request,
                                        mPort, &faultText);
        if (!faultText.empty()) {
            out = reply(faultText.find("Receiver") != std::string::npos ? 500 : 400, faultText);
        } else {
            out = reply(200, simEnvelope(content));
        }
        if (exchange.operation == "SetPreset" || exchange.operation == "GotoPreset" ||
            exchange.operation == "RemovePreset") {
            exchange.presetToken = soapxml::childText(request, NS_TPTZ, "PresetToken");
            const std::string open = "<ptz:PresetToken>";
            size_t at = content.find(open);
            if (exchange.presetToken.empty() && at != std::string::npos) {
                at += open.size();
                exchange.presetToken = content.substr(at, content.find('<', at) - at);
            }
        }
        break;
    }
    }
    mxmlDelete(document);
    return out;
}

// WS-Security UsernameToken with password digest: Base64(SHA-1(nonce + created + password)).
bool OnvifCameraSim::checkWsse(void *documentPointer)
{
    mxml_node_t *document = static_cast<mxml_node_t *>(documentPointer);
    mxml_node_t *token = soapxml::find(document, NS_WSSE, "UsernameToken");
    if (token == nullptr) {
        return false;
    }
    mxml_node_t *password = soapxml::child(token, NS_WSSE, "Password");
    const char *type = soapxml::attribute(password, "Type");
    // A token with a plain-text password has another Type and is refused here.
    if (password == nullptr || type == nullptr || strstr(type, "#PasswordDigest") == nullptr) {
        return false;
    }
    std::string user = soapxml::childText(token, NS_WSSE, "Username");
    std::string nonce = base64Decode(soapxml::childText(token, NS_WSSE, "Nonce"));
    std::string created = soapxml::childText(token, NS_WSU, "Created");
    // The nonce enters the hash as decoded bytes, not as its Base64 text; a client that hashes the
    // text gets a different digest.
    std::string material = nonce + created + mConfig.password;
    unsigned char sha[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(material.data(), material.size(), sha, &length, EVP_sha1(), nullptr);
    return user == mConfig.username && !nonce.empty() && !created.empty() &&
           soapxml::text(password) == base64Encode(sha, length);
}

// HTTP digest (RFC 2617, MD5, qop auth) in the camera's three strictness modes.
bool OnvifCameraSim::checkDigest(const std::string &authorization, std::string *challenge)
{
    bool stale = false;
    if (authorization.compare(0, 7, "Digest ") == 0) {
        std::string nonce = headerAttribute(authorization, "nonce");
        std::string uri = headerAttribute(authorization, "uri");
        std::string nc = headerAttribute(authorization, "nc");
        std::string cnonce = headerAttribute(authorization, "cnonce");
        std::string qop = headerAttribute(authorization, "qop");
        // HA1 is built from the configured credentials, so a matching response shows that the
        // client knows them. HA2 can assume POST because answer() has already refused other
        // methods.
        std::string ha1 = hexDigest(EVP_md5(), mConfig.username + ":" + mConfig.realm + ":" + mConfig.password);
        std::string ha2 = hexDigest(EVP_md5(), "POST:" + uri);
        // Without qop the shorter, older formula applies, which leaves out the nonce count and
        // cnonce.
        std::string expected = qop.empty() ? hexDigest(EVP_md5(), ha1 + ":" + nonce + ":" + ha2)
                                           : hexDigest(EVP_md5(), ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" +
                                                                      qop + ":" + ha2);
        auto issued = mNonces.find(nonce);
        bool valid = issued != mNonces.end() && headerAttribute(authorization, "username") == mConfig.username &&
                     headerAttribute(authorization, "realm") == mConfig.realm &&
                     headerAttribute(authorization, "response") == expected;
        if (valid && mConfig.auth == ONVIF_SIM_AUTH_DIGEST_STRICT) {
            // The count is hexadecimal, so 0000000a is 10. A nonce starts at 0: count 1 passes and
            // is stored, a repeated 1 fails because it is not greater, and 2 passes.
            int count = static_cast<int>(strtol(nc.c_str(), nullptr, 16));
            valid = count > issued->second;
            if (valid) {
                issued->second = count;
            }
        } else if (valid && mConfig.auth == ONVIF_SIM_AUTH_DIGEST_EXPIRE) {
            // With nonceUses at 2, the uses go from 0 to 1 to 2, and the third request finds 2 and
            // is refused. stale is set just here, after the credentials proved right, and tells
            // the client to retry with the new nonce and the same password.
            if (issued->second >= mConfig.nonceUses) {
                valid = false;
                stale = true;
                mNonces.erase(issued);
            } else {
                issued->second++;
            }
        }
        if (valid) {
            return true;
        }
    }
    char nonce[64];
    // The serial rises with each challenge, so each one carries a fresh nonce. Earlier nonces stay
    // valid until they expire by use.
    unsigned serial = static_cast<unsigned>(++mNonceSerial);
    snprintf(nonce, sizeof(nonce), "%08x%08x", serial * 2654435761u, static_cast<unsigned>(mPort) * 40503u + serial);
    mNonces[nonce] = 0;
    *challenge = "WWW-Authenticate: Digest realm=\"" + mConfig.realm + "\", qop=\"auth\", nonce=\"" + nonce +
                 "\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", algorithm=MD5" + (stale ? ", stale=true" : "") +
                 "\r\n";
    return false;
}
