// Who may drive a grading page: only the page the tool printed. Every request names the session's
// secret token as its first path segment and carries the Host header of the loopback address it was sent
// to; anything else is refused before it reaches the session, so another page in the browser, another
// local process or a name rebound to 127.0.0.1 can neither read the picture nor change the grade.
#pragma once

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace webgrade {

constexpr size_t kTokenBytes = 16;

// 32 hexadecimal digits from the kernel's random source.
inline std::string newToken() {
    uint8_t bytes[kTokenBytes];
    for (size_t got = 0; got < sizeof bytes;) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno != EINTR) throw std::runtime_error("no random source for the page's token");
        if (n > 0) got += static_cast<size_t>(n);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string token;
    for (const uint8_t b : bytes) {
        token += kDigits[b >> 4];
        token += kDigits[b & 15];
    }
    return token;
}

// Equal texts, compared in a time that does not depend on where they first differ.
inline bool sameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

class Access {
public:
    Access(std::string token, int port) : token_(std::move(token)), host_("127.0.0.1:" + std::to_string(port)) {}

    const std::string& token() const { return token_; }
    // The page's address, as printed and opened.
    std::string address() const { return "http://" + host_ + "/" + token_ + "/"; }

    // True when the request was sent to our own loopback address with the token as its first path segment;
    // `rest` is then the path after "/TOKEN/" ("" for the page itself).
    bool admits(std::string_view hostHeader, std::string_view path, std::string& rest) const {
        if (hostHeader != host_) return false;
        if (path.size() < token_.size() + 2 || path[0] != '/' || path[token_.size() + 1] != '/') return false;
        if (!sameSecret(path.substr(1, token_.size()), token_)) return false;
        rest = std::string(path.substr(token_.size() + 2));
        return true;
    }

    // A browser names the origin of a page's requests; one from any other origin is refused even with the
    // token. No Origin at all (the page's own reads, a tool such as curl) leaves the token to decide.
    bool originAllowed(std::string_view origin) const { return origin.empty() || origin == "http://" + host_; }

private:
    std::string token_;
    std::string host_;
};

}  // namespace webgrade
