#include "webgrade/GuardedHttp.h"

#include "webgrade/RequestFrame.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace webgrade {

namespace {

using Clock = std::chrono::steady_clock;
using Connection = GuardedHttp::Connection;

constexpr auto kStopPoll = std::chrono::milliseconds(100);
constexpr auto kWriteTimeout = std::chrono::seconds(5);
constexpr auto kStopGrace = std::chrono::milliseconds(500);    // what the answers in hand get after a stop
constexpr auto kAcceptPause = std::chrono::milliseconds(100);  // no descriptor to spare and no connection to shed
constexpr int kKeptAliveRequests = 100;
// Fewer than a peer's cap: a connection just accepted is read at least once before it can be shed.
constexpr size_t kAcceptsPerTurn = 8;
constexpr size_t kReadChunk = 16 * 1024;
constexpr rlim_t kReservedDescriptors = 32;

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

std::string addressText(const sockaddr_storage& address, int* port) {
    if (address.ss_family != AF_INET) return {};
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    if (port != nullptr) *port = ntohs(v4->sin_port);
    return text;
}

void addressOf(int sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int got = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                         : ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    if (got == 0 && address.ss_family == AF_INET) ip = addressText(address, &port);
}

void closeConnection(int fd) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// The refusal of a request that could be read two ways, or is past the bound; nothing more is read from it.
void refuseAndClose(int fd, const RequestFrame& frame) {
    const std::string why = std::string(frame.why) + "\n";
    const std::string answer = "HTTP/1.1 " + std::to_string(frame.status) +
                               (frame.status == 413 ? " Payload Too Large" : " Bad Request") +
                               "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(why.size()) +
                               "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n" + why;
    ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    closeConnection(fd);
}

enum class Framed { Waiting, Whole, Closed };

// Frames what the connection sent so far; a refused request is answered and its connection closed.
Framed frameSent(Connection& connection, size_t largestRequest) {
    const RequestFrame frame = frameRequest(connection.sent, largestRequest);
    if (frame.kind == RequestFrame::Kind::Refused) {
        refuseAndClose(connection.fd, frame);
        return Framed::Closed;
    }
    connection.needed = frame.length;
    return frame.kind == RequestFrame::Kind::Whole ? Framed::Whole : Framed::Waiting;
}

// Reads what a waiting connection has sent; Closed when it is gone or was refused.
Framed readSent(Connection& connection, const ConnectionLimits& limits, Clock::time_point now) {
    char chunk[kReadChunk];
    ssize_t n;
    do n = ::recv(connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Framed::Waiting;
    if (n <= 0) {
        closeConnection(connection.fd);
        return Framed::Closed;
    }
    if (connection.sent.empty()) connection.deadline = now + limits.requestDeadline;  // a request has begun
    connection.sent.append(chunk, static_cast<size_t>(n));
    // Framed again only when that can tell more: a line ended, the length the head gave arrived, or the bound passed.
    const bool worthFraming = connection.needed > 0 ? connection.sent.size() >= connection.needed
                                                    : std::memchr(chunk, '\n', static_cast<size_t>(n)) != nullptr ||
                                                          connection.sent.size() > limits.largestRequest;
    return worthFraming ? frameSent(connection, limits.largestRequest) : Framed::Waiting;
}

// One whole request as httplib reads it, and the connection it answers on. Past the request's own bytes
// httplib reads an end, never the next request.
class AnswerStream : public httplib::Stream {
public:
    AnswerStream(int sock, std::string_view request, const std::atomic<bool>& stopping)
        : sock_(sock), request_(request), stopping_(stopping) {}

    bool is_readable() const override { return !request_.empty(); }
    bool is_writable() const override { return waitFor(sock_, POLLOUT, Clock::now() + kWriteTimeout, stopping_); }

    ssize_t read(char* ptr, size_t size) override {
        const size_t n = std::min(size, request_.size());
        std::memcpy(ptr, request_.data(), n);
        request_.remove_prefix(n);
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        for (;;) {
            if (!is_writable()) return -1;
            const ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return n;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(sock_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(sock_, false, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    int sock_;
    std::string_view request_;
    const std::atomic<bool>& stopping_;
};

// Closes the oldest of the waiting connections `among` picks; false when there is none.
template <typename Among>
bool shedOldest(std::vector<Connection>& waiting, Among among) {
    auto oldest = waiting.end();
    for (auto it = waiting.begin(); it != waiting.end(); ++it)
        if (it->fd >= 0 && among(*it) && (oldest == waiting.end() || it->since < oldest->since)) oldest = it;
    if (oldest == waiting.end()) return false;
    closeConnection(oldest->fd);
    oldest->fd = -1;
    return true;
}

// Reads what the waiting connections sent (`polled`, in their order): a whole request moves to `ready`; a
// connection gone, refused, idle too long or whose request did not arrive whole in time is closed.
void readWaiting(std::vector<Connection>& waiting, std::span<const pollfd> polled, std::deque<Connection>& ready,
                 const ConnectionLimits& limits, Clock::time_point now) {
    std::vector<Connection> stillWaiting;
    for (size_t i = 0; i < waiting.size(); ++i) {
        Connection& connection = waiting[i];
        Framed framed = polled[i].revents != 0 ? readSent(connection, limits, now) : Framed::Waiting;
        if (framed == Framed::Waiting && now >= connection.deadline) {
            closeConnection(connection.fd);
            framed = Framed::Closed;
        }
        if (framed == Framed::Whole) ready.push_back(std::move(connection));
        else if (framed == Framed::Waiting) stillWaiting.push_back(std::move(connection));
    }
    waiting.swap(stillWaiting);
}

// How many connections may wait: all the process's descriptors but a reserve, so that a flood of connections
// never takes the last ones a request needs for its files and pipes.
size_t mostWaiting() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return kReservedDescriptors;
    return limit.rlim_cur > 2 * kReservedDescriptors ? static_cast<size_t>(limit.rlim_cur - kReservedDescriptors)
                                                     : static_cast<size_t>(limit.rlim_cur / 2);
}

// Accepts the connections that arrived, a few at a time. Past a peer's cap its oldest waiting connection
// gives way; past the descriptors' reserve, or with none to spare, the oldest of all does, or accepting
// pauses when none waits.
void acceptConnections(int listening, std::vector<Connection>& waiting, const ConnectionLimits& limits,
                       Clock::time_point now, Clock::time_point& acceptFrom) {
    const auto any = [](const Connection&) { return true; };
    const auto shed = [](const Connection& c) { return c.fd < 0; };
    const size_t most = mostWaiting();
    for (size_t accepted = 0; accepted < kAcceptsPerTurn; ++accepted) {
        if (waiting.size() >= most) {
            if (!shedOldest(waiting, any)) {
                acceptFrom = now + kAcceptPause;
                return;
            }
            std::erase_if(waiting, shed);
        }
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = ::accept4(listening, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                if (!shedOldest(waiting, any)) acceptFrom = now + kAcceptPause;
                std::erase_if(waiting, shed);
            }
            return;
        }
        Connection connection{fd, addressText(address, nullptr), {}, 0, now, now + limits.idleTimeout, 0};
        const auto samePeer = [&](const Connection& c) { return c.peer == connection.peer; };
        if (static_cast<size_t>(std::count_if(waiting.begin(), waiting.end(), samePeer)) >= limits.waitingPerPeer) {
            shedOldest(waiting, samePeer);
            std::erase_if(waiting, shed);
        }
        waiting.push_back(std::move(connection));
    }
}

}  // namespace

GuardedHttp::GuardedHttp(ConnectionLimits limits) : limits_(limits), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wake_ < 0) throw std::runtime_error("no event descriptor for the page's server");
}

GuardedHttp::~GuardedHttp() {
    if (const socket_t sock = svr_sock_.exchange(INVALID_SOCKET); sock != INVALID_SOCKET) ::close(sock);
    ::close(wake_);
}

void GuardedHttp::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);  // a full counter wakes the loop too
}

void GuardedHttp::shutdown() {
    stopping_ = true;
    wake();
}

bool GuardedHttp::serve() {
    const int listening = svr_sock_;
    if (listening == INVALID_SOCKET) return true;
    ::fcntl(listening, F_SETFL, ::fcntl(listening, F_GETFL) | O_NONBLOCK);
    // A burst of connections waits in the system's queue for the loop, rather than being dropped and tried
    // again a second later.
    ::listen(listening, SOMAXCONN);
    std::vector<Connection> waiting;
    std::deque<Connection> ready;
    std::vector<pollfd> watched;
    Clock::time_point acceptFrom{};
    while (!stopping_) {
        Clock::time_point now = Clock::now();
        std::vector<Connection> handedBack;
        {
            const std::lock_guard lock(mutex_);
            handedBack.swap(returned_);
        }
        for (Connection& connection : handedBack) {
            // What it sent past the request answered is the next request, begun now.
            if (!connection.sent.empty()) connection.deadline = now + limits_.requestDeadline;
            const Framed framed = connection.sent.empty() ? Framed::Waiting : frameSent(connection, limits_.largestRequest);
            if (framed == Framed::Whole) ready.push_back(std::move(connection));
            else if (framed == Framed::Waiting) waiting.push_back(std::move(connection));
        }
        dispatch(ready);

        const bool accepting = now >= acceptFrom;
        watched.assign({{wake_, POLLIN, 0}, {accepting ? listening : -1, POLLIN, 0}});
        Clock::time_point next = now + kStopPoll;
        for (const Connection& connection : waiting) {
            watched.push_back({connection.fd, POLLIN, 0});
            next = std::min(next, connection.deadline);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
        if (::poll(watched.data(), watched.size(), static_cast<int>(std::max<long long>(wait, 0))) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("the page's server cannot wait for its connections: ") + std::strerror(errno));
        if (watched[0].revents != 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
        }

        now = Clock::now();
        readWaiting(waiting, std::span(watched).subspan(2), ready, limits_, now);
        if (accepting && watched[1].revents != 0) acceptConnections(listening, waiting, limits_, now, acceptFrom);
    }

    for (const Connection& connection : waiting) closeConnection(connection.fd);
    for (const Connection& connection : ready) closeConnection(connection.fd);
    if (const socket_t sock = svr_sock_.exchange(INVALID_SOCKET); sock != INVALID_SOCKET) ::close(sock);
    std::unique_lock lock(mutex_);
    for (const Connection& connection : returned_) closeConnection(connection.fd);
    returned_.clear();
    return settled_.wait_for(lock, kStopGrace, [this] { return answering_ == 0; });
}

// Whole requests go to threads of their own, as many as may be answered at once; the rest wait their turn.
void GuardedHttp::dispatch(std::deque<Connection>& ready) {
    while (!ready.empty()) {
        {
            const std::lock_guard lock(mutex_);
            if (answering_ >= limits_.answeredAtOnce) return;
            ++answering_;
        }
        const int fd = ready.front().fd;
        try {
            std::thread(&GuardedHttp::answer, this, std::move(ready.front())).detach();
        } catch (const std::system_error&) {  // no thread to be had: that request goes unanswered
            closeConnection(fd);
            const std::lock_guard lock(mutex_);
            --answering_;
        }
        ready.pop_front();
    }
}

void GuardedHttp::answer(Connection connection) {
    const size_t length = connection.needed;
    AnswerStream stream(connection.fd, std::string_view(connection.sent).substr(0, length), stopping_);
    const bool last = ++connection.answered >= kKeptAliveRequests;
    bool closed = false;
    const bool kept = process_request(stream, last, closed, nullptr) && !closed && !last;
    connection.sent.erase(0, length);
    connection.needed = 0;
    connection.since = Clock::now();
    connection.deadline = connection.since + limits_.idleTimeout;
    const std::lock_guard lock(mutex_);
    if (kept && !stopping_) returned_.push_back(std::move(connection));
    else closeConnection(connection.fd);
    --answering_;
    settled_.notify_all();
    wake();  // the loop takes the connection back, or gives a request in wait this place
}

}  // namespace webgrade
