// cpp-httplib's server with the connection handling a server on a shared machine needs: every request is
// read within a deadline and a byte budget, whether it trickles, is chunked or never ends, and a stop is
// noticed within a tenth of a second by every connection, idle or reading.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>

namespace webgrade {

struct ConnectionLimits {
    std::chrono::milliseconds requestDeadline;  // from a request's first awaited byte to its last
    std::chrono::milliseconds idleTimeout;      // how long a kept-alive connection waits for its next request
    size_t largestRequest;                      // request line, headers and body, as sent (chunked or not)
};

class GuardedHttp : public httplib::Server {
public:
    explicit GuardedHttp(ConnectionLimits limits) : limits_(limits) {}
    // Ends serving: the listening socket closes and every connection lets go within a tenth of a second.
    void shutdown();

private:
    bool process_and_close_socket(socket_t sock) override;

    ConnectionLimits limits_;
    std::atomic<bool> stopping_{false};
};

}  // namespace webgrade
