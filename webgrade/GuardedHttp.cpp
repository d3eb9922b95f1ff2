/*
 * Serves each accepted connection from one stack-held stream, which replaces the library's own
 * socket reading and writing. The connection loop waits for a request, renews the deadline and
 * byte budget, then lets httplib parse and answer it through the stream's read and write. The
 * waits go through one poll helper that also watches the server's stop flag, so setting that flag
 * ends idle and reading connections alike.
 */
#include "webgrade/GuardedHttp.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace webgrade {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStopPoll = std::chrono::milliseconds(100);
constexpr auto kWriteTimeout = std::chrono::seconds(5);
constexpr int kKeptAliveRequests = 100;
constexpr size_t kReadChunk = 4096;

// Waits until the socket is ready for `events`, in slices so that a stop is seen; false at the deadline,
// on a stop, or when the peer is gone.
bool waitFor(int sock, short events, Clock::time_point deadline, const std::atomic<bool>& stopping) {
    // With 250 ms left and no event, the slices are 100, 100 and 50 ms. An interrupted poll goes
    // round again with the time recomputed, so signals cannot extend the deadline.
    while (!stopping) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd watched{sock, events, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min<std::chrono::milliseconds>(left, kStopPoll).count()));
        // A hang-up or socket error counts as ready too, so the caller's next recv or send reports
        // it instead of waiting out the deadline.
        if (ready > 0) return (watched.revents & (events | POLLHUP | POLLERR)) != 0;
        if (ready < 0 && errno != EINTR) return false;
    }
    return false;
}

void addressOf(int sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int got = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                         : ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    // On failure or a non-IPv4 address, ip and port keep what the caller put in them.
    if (got != 0 || address.ss_family != AF_INET) return;
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(v4->sin_port);
}

// One connection as httplib reads and writes it. Each request gets a fresh deadline and byte budget; bytes
// past a request's end stay buffered for the next.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int sock, const ConnectionLimits& limits, const std::atomic<bool>& stopping)
        : sock_(sock), limits_(limits), stopping_(stopping) {}

    // Waits up to the idle timeout for the next request; true when one has begun.
    bool nextRequest() {
        // Bytes left over from the previous read already belong to the next request, so there is
        // nothing to wait for. The deadline starts only after this wait, so idle time is not
        // charged to the request.
        if (begin_ == end_ && !waitFor(sock_, POLLIN, Clock::now() + limits_.idleTimeout, stopping_)) return false;
        deadline_ = Clock::now() + limits_.requestDeadline;
        budget_ = limits_.largestRequest;
        return true;
    }

    bool is_readable() const override { return begin_ != end_ || waitFor(sock_, POLLIN, deadline_, stopping_); }
    bool is_writable() const override { return waitFor(sock_, POLLOUT, Clock::now() + kWriteTimeout, stopping_); }

    ssize_t read(char* ptr, size_t size) override {
        // A spent budget is an error, not the 0 that would read as an orderly end of the stream.
        if (budget_ == 0) return -1;
        if (begin_ == end_) {
            if (!waitFor(sock_, POLLIN, deadline_, stopping_)) return -1;
            ssize_t n;
            do n = ::recv(sock_, buffer_, sizeof buffer_, 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            begin_ = 0;
            end_ = static_cast<size_t>(n);
        }
        // With 1000 bytes asked for, 300 buffered and a budget of 200, this hands over 200.
        const size_t n = std::min({size, end_ - begin_, budget_});
        std::memcpy(ptr, buffer_ + begin_, n);
        begin_ += n;
        budget_ -= n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // could end the process. Fewer than size bytes may be sent, and the count is returned.
        do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(sock_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(sock_, false, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    int sock_;
    // Both references point into the server, which must outlive the stream.
    const ConnectionLimits& limits_;
    const std::atomic<bool>& stopping_;
    Clock::time_point deadline_{};
    size_t budget_ = 0;
    char buffer_[kReadChunk];
    size_t begin_ = 0, end_ = 0;
};

}  // namespace

void GuardedHttp::shutdown() {
    // The flag releases the connection loops; stop() ends the listening.
    stopping_ = true;
    stop();
}

bool GuardedHttp::process_and_close_socket(socket_t sock) {
    DeadlineStream stream(sock, limits_, stopping_);
    bool served = false;
    // On the last permitted request count is 1, which tells httplib to close the connection after
    // answering.
    for (int count = kKeptAliveRequests; count > 0 && !stopping_ && stream.nextRequest(); --count) {
        bool closed = false;
        served = process_request(stream, count == 1, closed, nullptr);
        if (!served || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

}  // namespace webgrade
