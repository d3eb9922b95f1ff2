// cpp-httplib's server with the connection handling a server on a shared machine needs. A connection waits
// for a whole request without holding a thread: one loop reads what every connection sends, frames it
// strictly (RequestFrame.h), refuses what could be read two ways and closes that connection, and hands a
// whole request to a thread of its own to answer. A connection that has not sent a whole request within the
// deadline and byte budget, or sits idle past its timeout, is closed; the connections of one peer that wait
// are capped, the oldest giving way to a new one, and when the process runs out of descriptors the oldest
// waiting connection of all gives way. A stop is noticed within a tenth of a second.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace webgrade {

struct ConnectionLimits {
    std::chrono::milliseconds requestDeadline;  // from a request's first byte to its last
    std::chrono::milliseconds idleTimeout;      // how long a connection waits for its next request
    size_t largestRequest;                      // request line, headers and body, as sent (chunked or not)
    size_t waitingPerPeer;                      // one address's connections that wait for a whole request
    size_t answeredAtOnce;                      // requests answered at once, each on a thread of its own
};

class GuardedHttp : public httplib::Server {
public:
    explicit GuardedHttp(ConnectionLimits limits);
    ~GuardedHttp();
    GuardedHttp(const GuardedHttp&) = delete;
    GuardedHttp& operator=(const GuardedHttp&) = delete;

    // Serves on the bound socket until shutdown(). True when every request in hand was answered; false when
    // some were still being worked on a moment after the stop: they are left to the end of the process, which
    // must then end without destroying this server.
    bool serve();
    // Ends serving: the listening socket closes and every connection lets go within a tenth of a second.
    void shutdown();

    // A connection between requests, as the loop holds it.
    struct Connection {
        int fd = -1;
        std::string peer;    // its address
        std::string sent;    // what it sent that is not yet answered
        size_t needed = 0;   // a whole request's length, or the bytes needed before framing again tells more
        std::chrono::steady_clock::time_point since;     // accepted or last answered: the oldest gives way first
        std::chrono::steady_clock::time_point deadline;  // closed when it passes
        int answered = 0;
    };

private:
    void dispatch(std::deque<Connection>& ready);
    void answer(Connection connection);
    void wake();

    ConnectionLimits limits_;
    std::atomic<bool> stopping_{false};
    int wake_ = -1;  // an eventfd: a stop, or a connection handed back
    std::mutex mutex_;
    std::condition_variable settled_;
    std::vector<Connection> returned_;  // kept alive after an answer, back to the loop
    size_t answering_ = 0;
};

}  // namespace webgrade
