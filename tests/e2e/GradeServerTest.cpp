// tolvar grade's server from outside, as a browser or another local program meets it.
#include "tests/e2e/Cli.h"
#include "tests/e2e/CompanionFiles.h"
#include "tests/compare/PngDecoder.h"
#include "toolkit/OutsideProgram.h"
#include "webgrade/NewestWins.h"
#include "webgrade/RequestFrame.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <future>
#include <regex>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A gradient picture of our own, so every control has something to change.
fs::path testPicture() {
    const fs::path path = e2e::testHome() / "grade-in.ppm";
    // The file is written once and then reused, so a change to the size or the formula below has
    // no effect while an older grade-in.ppm is still there.
    if (!fs::exists(path)) {
        // Other tests depend on this size: a 64x64 preview is expected as 64x43 (64 * 64 / 96 =
        // 42.67), and picks at x=96 or y=64 must fall just outside the picture.
        constexpr int kWidth = 96, kHeight = 64;
        std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
        // Integer division truncates, and the picks below expect exactly that: the last pixel (95,
        // 63) gets red 24225 / 96 = 252 and green 16065 / 64 = 251. The braces append exactly
        // three bytes, so a zero byte stays in the pixel data.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ppm += {static_cast<char>(x * 255 / kWidth), static_cast<char>(y * 255 / kHeight), static_cast<char>(90)};
        e2e::writeFile(path, ppm);
    }
    return path;
}

// A preview's picture: its strips of rows, each a PNG (libpng checks every chunk's CRC and the stream's
// Adler-32), decoded and stacked; not ok when the answer is none or a strip does not decode.
testpng::Decoded previewPicture(const httplib::Result& answer) {
    testpng::Decoded whole;
    if (!answer || answer->status != 200) return whole;
    std::stringstream strips(answer->get_header_value("X-Strips"));
    size_t at = 0;
    for (std::string strip; std::getline(strips, strip, ',');) {
        const size_t bytes = std::stoul(strip.substr(0, strip.find(':')));
        const testpng::Decoded rows = testpng::decodePngBytes(answer->body.substr(at, bytes));
        if (!rows.ok || (whole.width != 0 && rows.width != whole.width)) return {};
        whole.width = rows.width;
        whole.height += rows.height;
        whole.rgb.insert(whole.rgb.end(), rows.rgb.begin(), rows.rgb.end());
        at += bytes;
    }
    whole.ok = at == std::stoul(answer->get_header_value("X-Picture-Bytes")) && whole.height > 0;
    return whole;
}

// A few frames of 8x6 pixels, each its own colours: pixel (x, y) of frame f is (15x + 40f, 30y, 200 - 50f).
// Frame `oddSized`, when given, is 6x6.
std::string writeSequence(const std::string& name, std::initializer_list<int> frames, int oddSized = -1) {
    for (const int f : frames) {
        // The default of -1 matches no frame number the callers pass, so every frame is then 8
        // pixels wide.
        const int width = f == oddSized ? 6 : 8, height = 6;
        std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        // The colours fit a byte for frames 1 to 3: at frame 3 red reaches 15 * 7 + 120 = 225 and
        // blue is 50. Frame 4 would take red to 265, which wraps, and the worked colours in the
        // tests would no longer hold.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ppm += {static_cast<char>(15 * x + 40 * f), static_cast<char>(30 * y), static_cast<char>(200 - 50 * f)};
        char number[16];
        // Four padded digits match the four # signs of the returned pattern: frame 2 of "shot"
        // becomes shot.0002.ppm.
        std::snprintf(number, sizeof number, "%04d", f);
        e2e::writeFile(e2e::testHome() / (name + "." + number + ".ppm"), ppm);
    }
    return (e2e::testHome() / (name + ".####.ppm")).string();
}

constexpr size_t kFrameBytes = 8 * 6 * 3;  // a frame of writeSequence's as the preview's RGB

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The values an answer of api/values holds, without its revision and marks.
std::string valuesIn(const std::string& answer) {
    std::smatch found;
    return std::regex_search(answer, found, std::regex(R"("values":\[[^\]]*\])")) ? found[0].str() : "none in " + answer;
}

// `tolvar grade` running in the background; stopped with Ctrl-C (SIGINT) at the end.
class GradeServer {
public:
    // With `browser`, the tool opens the page through whatever xdg-open the PATH finds.
    explicit GradeServer(const std::vector<std::string>& arguments = {testPicture().string()}, bool browser = false) {
        std::signal(SIGPIPE, SIG_IGN);  // the server may close a connection before a request is all sent
        std::vector<std::string> args = {TOLVAR_CLI_PATH, "grade"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        if (!browser) args.push_back("--no-browser");
        args.insert(args.end(), {"--grade", (e2e::testHome() / "server-test.grade").string()});
        const tolvartool::StartedProgram started = tolvartool::startProgram(
            {args, tolvartool::Destination::piped(), tolvartool::Destination::inherited(), true});
        if (started.pid < 0) throw std::runtime_error("spawn: " + started.why);
        pid_ = started.pid;
        output_ = ::fdopen(started.output, "r");
        char line[1024];
        const std::regex address(R"(http://127\.0\.0\.1:(\d+)/([0-9a-f]{32})/)");
        while (std::fgets(line, sizeof line, output_) != nullptr) {
            std::cmatch found;
            if (std::regex_search(line, found, address)) {
                port = std::stoi(found[1]);
                token = found[2];
                return;
            }
        }
        throw std::runtime_error("tolvar grade printed no address");
    }
    ~GradeServer() {
        if (pid_ > 0) stop();
        if (output_ != nullptr) std::fclose(output_);
    }

    // Ctrl-C; the exit status.
    int stop() {
        ::kill(pid_, SIGINT);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Marks the child as collected. Its number may be given to another process after waitpid,
        // so the destructor must not signal it again.
        pid_ = 0;
        // A tool ended by a signal instead of exiting by itself gives -1, so a test that expects 0
        // also proves that SIGINT was handled.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // What the tool printed after its address, once it has stopped.
    std::string said() {
        // Reads to the end of the output, which comes only once the tool no longer holds the pipe.
        // Called before stop(), this would wait for as long as the server runs.
        std::string text;
        char line[1024];
        while (std::fgets(line, sizeof line, output_) != nullptr) text += line;
        return text;
    }

    // Each call makes a new client with its own connection, so requests sent through separate
    // calls do not share one. The read timeout of 30 seconds turns a hanging server into a failed
    // request.
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(30, 0);
        return c;
    }
    std::string path(const std::string& rest) const { return "/" + token + "/" + rest; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port); }

    int revision() const {
        auto answer = client().Get(path("api/values"));
        // Gives -1 when the request fails or is refused, so a test should check that its first
        // revision is a real one before comparing a later one with it.
        if (!answer || answer->status != 200) return -1;
        std::smatch found;
        std::regex_search(answer->body, found, std::regex(R"("revision":(\d+))"));
        return std::stoi(found[1]);
    }

    // The host index of a control, from the page's list of controls.
    int indexOf(const std::string& key) const {
        const std::string controls = client().Get(path("api/controls"))->body;
        std::smatch found;
        // The key is placed in the pattern as it stands, so characters with a meaning in a regular
        // expression would be read as such. The match also needs "index" to come directly before
        // "key" in the answer.
        if (!std::regex_search(controls, found, std::regex("\"index\":(\\d+),\"key\":\"" + key + "\""))) return -1;
        return std::stoi(found[1]);
    }

    // The value the page is told a control holds, as the answer spells it.
    std::string valueOf(const std::string& key) const {
        const int index = indexOf(key);
        const std::string values = client().Get(path("api/values"))->body;
        std::smatch list;
        if (index < 0 || !std::regex_search(values, list, std::regex(R"("values":\[([^\]]*)\])"))) return "";
        std::stringstream items(list[1].str());
        std::string item;
        // Reads items up to and including the wanted one and leaves it in item: index 2 takes
        // three reads. The list is split at every comma, so no earlier value may contain one. Text
        // values keep their quotes, which is why tests compare with "\"6a4f5a\"".
        for (int k = 0; k <= index && std::getline(items, item, ','); ++k) {
        }
        return item;
    }

    // The preview's pixels as RGB bytes, or the status it was refused with.
    std::string preview(const std::string& query) const {
        auto answer = client().Get(path("api/preview?width=64&height=64&page=t&" + query));
        if (!answer || answer->status != 200) return "status " + std::to_string(answer ? answer->status : -1);
        const testpng::Decoded picture = previewPicture(answer);
        return picture.ok ? std::string(picture.rgb.begin(), picture.rgb.end()) : "not a PNG";
    }

    pid_t pid() const { return pid_; }
    // The descriptors the server may hold from now on.
    void limitDescriptors(rlim_t most) const {
        const rlimit limit{most, most};
        ASSERT_EQ(::prlimit(pid_, RLIMIT_NOFILE, &limit, nullptr), 0);
    }

    int port = 0;
    std::string token;

private:
    // 0 means there is no child left to stop.
    pid_t pid_ = 0;
    FILE* output_ = nullptr;
};

// A raw connection, for requests no well-behaved client would send; from another loopback address when given.
int connectTo(int port, const char* from = nullptr) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (from != nullptr) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(GradeServer, RefusesRequestsWithoutTheTokenOrFromAnotherHostAndChangesNothing) {
    GradeServer server;
    // The refused requests would set Exposure to 1 if they were accepted, so an unchanged revision
    // at the end shows that none of them took effect.
    const int revision = server.revision();
    ASSERT_GT(revision, 0);
    const std::string wrongToken(32, '0');
    // An empty origin means that no Origin header is sent, as opposed to an empty one.
    struct Case {
        const char* why;
        std::string path;
        std::string host;
        std::string origin;
    };
    const Case cases[] = {
        {"no token", "/api/set?key=Exposure&value=1", server.host(), ""},
        {"the page without its token", "/", server.host(), ""},
        {"a wrong token", "/" + wrongToken + "/api/set?key=Exposure&value=1", server.host(), ""},
        {"the token without its slash", "/" + server.token + "api/set?key=Exposure&value=1", server.host(), ""},
        {"a rebinding name", server.path("api/set?key=Exposure&value=1"), "attacker.example:" + std::to_string(server.port), ""},
        {"localhost by name", server.path("api/set?key=Exposure&value=1"), "localhost:" + std::to_string(server.port), ""},
        {"another port", server.path("api/set?key=Exposure&value=1"), "127.0.0.1:1", ""},
        {"another page's origin", server.path("api/set?key=Exposure&value=1"), server.host(), "http://attacker.example"},
    };
    for (const Case& c : cases) {
        // httplib adds a Host header of its own only when none is given, so this one is what the
        // server sees while the connection still goes to 127.0.0.1.
        httplib::Headers headers = {{"Host", c.host}};
        if (!c.origin.empty()) headers.emplace("Origin", c.origin);
        auto answer = server.client().Post(c.path, headers, "", "application/x-www-form-urlencoded");
        ASSERT_TRUE(answer) << c.why;
        EXPECT_EQ(answer->status, 403) << c.why;
        EXPECT_FALSE(answer->has_header("Access-Control-Allow-Origin")) << c.why;
        // The same path is tried as a GET too, so reading is held to the same rule as changing.
        auto read = server.client().Get(c.path, headers);
        ASSERT_TRUE(read) << c.why;
        EXPECT_EQ(read->status, 403) << c.why;
    }
    // A request without any Host header at all.
    const int fd = connectTo(server.port);
    // HTTP/1.0 does not require a Host header, so the request is well formed and carries the right
    // token. The missing host is the one thing left to refuse.
    const std::string bare = "GET " + server.path("api/values") + " HTTP/1.0\r\n\r\n";
    ASSERT_EQ(::write(fd, bare.data(), bare.size()), static_cast<ssize_t>(bare.size()));
    // Zero-filled and read one byte short, so the reply is always terminated when it is turned
    // into a string.
    char reply[64] = {};
    ASSERT_GT(::read(fd, reply, sizeof reply - 1), 0);
    ::close(fd);
    EXPECT_NE(std::string(reply).find(" 403 "), std::string::npos) << reply;

    EXPECT_EQ(server.revision(), revision);
    // The counterpart to the refusals: the same server answers 200 when token and host are right,
    // so the 403s do not come from a server that refuses everything.
    auto page = server.client().Get(server.path(""));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_FALSE(page->has_header("Access-Control-Allow-Origin"));
}

TEST(GradeServer, KeepsServingThroughMalformedOversizedAndSlowRequests) {
    GradeServer server;
    const int slow = connectTo(server.port);  // sends half a request line and then nothing
    ASSERT_GE(slow, 0);
    // The five bytes carry no line end, so the server cannot finish reading a request from this
    // connection. It stays open until after the valid request below.
    ASSERT_EQ(::write(slow, "GET /", 5), 5);

    const int junk = connectTo(server.port);
    const std::string garbage = "\x01\x02 NOT HTTP AT ALL\r\n\r\n";
    ASSERT_EQ(::write(junk, garbage.data(), garbage.size()), static_cast<ssize_t>(garbage.size()));
    ::close(junk);

    const std::string huge(4 * 1024 * 1024, 'x');
    auto oversized = server.client().Post(server.path("api/set"), huge, "application/x-www-form-urlencoded");
    if (oversized) {  // the server may also close the connection before the body is sent
        EXPECT_EQ(oversized->status, 413);
    }

    // The key exists but the value is no number; the next request has a usable value but a key one
    // letter short. Both must give 400 and leave the server running.
    auto malformed = server.client().Post(server.path("api/set?key=Exposure&value=lots"));
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->status, 400);
    auto unknown = server.client().Post(server.path("api/set?key=Exposur&value=1"));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 400);
    EXPECT_NE(unknown->body.find("Exposure"), std::string::npos) << "the nearest key is named";

    // While the slow client still holds its connection, the page is answered.
    auto set = server.client().Post(server.path("api/set?key=Exposure&value=0.5"));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    ::close(slow);
    EXPECT_EQ(server.stop(), 0) << "Ctrl-C stops the server cleanly";
}

// Sends `request` on a fresh connection and returns the status line's code, or 0 when the server closed the
// connection without answering.
int rawStatus(int port, const std::string& request) {
    const int fd = connectTo(port);
    // Without this limit a server that neither answers nor closes would hang the test. A wait that
    // runs out after 10 seconds makes recv fail, which is also returned as 0.
    timeval patience{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char reply[32] = {};
    const ssize_t n = ::recv(fd, reply, sizeof reply - 1, 0);
    ::close(fd);
    // "HTTP/1.1 " is 9 characters, so the code stands at 9 to 11 and more than 12 bytes are needed
    // to hold it with what follows. For "HTTP/1.1 400 Bad Request" atoi starts at the 4 and stops
    // at the space, giving 400.
    return n > 12 && std::string(reply, 9) == "HTTP/1.1 " ? std::atoi(reply + 9) : 0;
}

TEST(GradeServer, RefusesWhatNoPageSendsAndChangesNothing) {
    GradeServer server;
    const int revision = server.revision();
    const std::string set = "POST " + server.path("api/set?key=Exposure&value=1") + " HTTP/1.1\r\nHost: " + server.host();
    std::string chunked = set + "\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int k = 0; k < 128; ++k) chunked += "1000\r\n" + std::string(0x1000, 'x') + "\r\n";  // 512 KiB
    chunked += "0\r\n\r\n";
    const struct {
        const char* why;
        std::string request;
        int status;  // 0: the connection is closed without an answer
    } cases[] = {
        {"two Host headers", set + "\r\nHost: " + server.host() + "\r\n\r\n", 400},
        {"a chunked body past the bound", chunked, 400},
        {"a value past the range by less than a float tells", "POST " + server.path("api/set?key=Exposure&value=5.0000001") +
                                                                  " HTTP/1.1\r\nHost: " + server.host() + "\r\n\r\n", 400},
        {"a LUT number that names no file", "POST " + server.path("api/set?key=Look&value=7") + " HTTP/1.1\r\nHost: " +
                                               server.host() + "\r\n\r\n", 400},
        {"a LUT number that is no whole number", "POST " + server.path("api/set?key=Input%20LUT&value=0.5") +
                                                    " HTTP/1.1\r\nHost: " + server.host() + "\r\n\r\n", 400},
        {"a HEAD, which only reads", "HEAD " + server.path("api/set?key=Exposure&value=1") + " HTTP/1.1\r\nHost: " +
                                         server.host() + "\r\n\r\n", 404},
    };
    for (const auto& c : cases) {
        const int status = rawStatus(server.port, c.request);
        EXPECT_TRUE(status == c.status || status == 0 || status == 413) << c.why << ": " << status;
    }
    EXPECT_EQ(server.revision(), revision);
    EXPECT_EQ(server.client().Post(server.path("api/set?key=Exposure&value=5"))->status, 200) << "the range's end itself";
    EXPECT_EQ(server.client().Post(server.path("api/set?key=Look&value=0"))->status, 200) << "no LUT";
    EXPECT_EQ(server.client().Post(server.path("api/set?key=Input%20LUT&value=0.0"))->status, 200) << "no LUT, 0.0";
}

TEST(GradeServer, TheCompanionRequestsRefuseWhatNoPageSendsAndMakeNoPicture) {
    GradeServer server;
    const int revision = server.revision();
    // A still number that could exist but does not, such as 5, gives 404, while one that can never
    // be valid, such as 0 or x, gives 400. The escapes arrive decoded: %0A is a line feed and
    // ..%2Flive becomes ../live.
    const struct {
        const char* why;
        bool post;
        std::string path;
        int status;
    } cases[] = {
        {"a still's name with a line end", true, "api/stills/grab?name=a%0Ab", 400},
        {"a still's name past 64 characters", true, "api/stills/grab?name=" + std::string(65, 'n'), 400},
        {"a frame there is not", true, "api/stills/grab?frame=3", 400},
        {"a still number 0", true, "api/stills/delete?number=0", 400},
        {"a still there is not", true, "api/stills/delete?number=5", 404},
        {"a thumbnail of no number", false, "api/still.png?number=x", 400},
        {"a thumbnail of a still there is not", false, "api/still.png?number=5", 404},
        {"a layout past 2", true, "api/compare?number=1&mode=3", 400},
        {"a comparison with a still there is not", true, "api/compare?number=5&mode=1", 404},
        {"a look preview through no LUT", true, "api/snapshots?look=7", 400},
        {"a snapshot part not in a set", false, "api/snapshot.png?number=1&part=..%2Flive", 400},
        {"a snapshot there is not", false, "api/snapshot.png?number=1&part=base", 404},
        {"faces of a frame there is not", true, "api/faces?frame=2", 400},
        {"a face's box past the picture", true, "api/pick?key=Key%20Set%20Color&x=10&y=0&width=1000&height=2", 400},
        {"a box of no height", true, "api/pick?key=Key%20Set%20Color&x=0&y=0&width=2&height=0", 400},
    };
    for (const auto& c : cases) {
        const auto answer = c.post ? server.client().Post(server.path(c.path)) : server.client().Get(server.path(c.path));
        ASSERT_TRUE(answer) << c.why;
        EXPECT_EQ(answer->status, c.status) << c.why << ": " << answer->body;
    }
    EXPECT_EQ(server.revision(), revision);
    // The revision covers the grade; the list of stills is checked separately to show that no
    // refused grab left one behind.
    const auto stills = server.client().Get(server.path("api/stills"));
    ASSERT_TRUE(stills);
    EXPECT_NE(stills->body.find("\"stills\":[]"), std::string::npos) << stills->body;
}

TEST(GradeServer, ConnectionsThatTrickleWithoutTheTokenStallNoRequestAndCtrlCEndsItAll) {
    GradeServer server;
    std::vector<int> tricklers;
    for (int k = 0; k < 40; ++k) {
        tricklers.push_back(connectTo(server.port));
        ::send(tricklers.back(), "GET /", 5, MSG_NOSIGNAL);
    }
    // Shared with the thread below, which keeps sending until this turns true.
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            // One byte every 200 ms and never a line end: each connection stays active, yet its
            // request line is never complete. MSG_NOSIGNAL turns a send to a closed connection
            // into an error that is ignored here.
            for (const int fd : tricklers) ::send(fd, "a", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    // Gives the server time to accept the 40 connections and the thread time for its first bytes,
    // so the request below really competes with them.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    httplib::Client client("127.0.0.1", server.port);
    client.set_read_timeout(4, 0);  // the tricklers go on for longer than this
    auto answer = client.Post(server.path("api/set?key=Exposure&value=0.5"));
    ASSERT_TRUE(answer) << "stalled behind the tricklers";
    EXPECT_EQ(answer->status, 200);

    // Ctrl-C with a page's connection kept alive and the tricklers still going: the server stops at once,
    // well before either would let go, and says the change was not saved.
    const int keptAlive = connectTo(server.port);
    const std::string read = "GET " + server.path("api/values") + " HTTP/1.1\r\nHost: " + server.host() + "\r\n\r\n";
    ::send(keptAlive, read.data(), read.size(), MSG_NOSIGNAL);
    // Lets the server take up the request, so that the connection is an idle kept-alive one when
    // the signal arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(server.stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // The change to Exposure above was never saved. This is read after stop(), since said() waits
    // for the end of the output.
    EXPECT_NE(server.said().find("not saved"), std::string::npos);
    // Must come before join(), which would otherwise wait for a loop that never ends. The
    // descriptors are closed only after the thread is gone, so it cannot send on a number that has
    // been closed or reused.
    done = true;
    trickle.join();
    for (const int fd : tricklers) ::close(fd);
    ::close(keptAlive);
}

// Where a request ends, read one way only: the head's framing, the length or the chunks, and nothing that a
// second reader could take another way.
TEST(GradeServer, FramesEachRequestOneWayAndRefusesWhatCouldBeReadTwo) {
    using Kind = webgrade::RequestFrame::Kind;
    constexpr size_t kBound = 1000;
    const std::string head = "POST /t/api/set HTTP/1.1\r\nHost: 127.0.0.1:1\r\n";
    const struct {
        const char* why;
        std::string request;  // a Whole one is followed by the next request's beginning
        Kind kind;
        int status = 0;
    } cases[] = {
        {"a head alone", head + "\r\n", Kind::Whole},
        {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", Kind::Whole},
        {"a body by its length", head + "Content-Length: 5\r\n\r\nabcde", Kind::Whole},
        {"a length given twice alike", head + "Content-Length: 1\r\ncontent-length:1 \r\n\r\nx", Kind::Whole},
        {"chunks", head + "Transfer-Encoding: Chunked\r\n\r\n3\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n", Kind::Whole},
        {"half a head", head + "Content-Le", Kind::Partial},
        {"the last chunk to come", head + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", Kind::Partial},
        {"a length and chunks", head + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", Kind::Refused, 400},
        {"lengths that disagree", head + "Content-Length: 0\r\nContent-Length: 5\r\n\r\n", Kind::Refused, 400},
        {"a length with a sign", head + "Content-Length: +5\r\n\r\n", Kind::Refused, 400},
        {"a list of lengths", head + "Content-Length: 5, 5\r\n\r\n", Kind::Refused, 400},
        {"an empty length", head + "Content-Length:\r\n\r\n", Kind::Refused, 400},
        {"a coding before chunked", head + "Transfer-Encoding: gzip, chunked\r\n\r\n", Kind::Refused, 400},
        {"chunked twice", head + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n", Kind::Refused, 400},
        {"chunks in HTTP/1.0", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", Kind::Refused, 400},
        {"a folded header", head + "X-Note: a\r\n b\r\n\r\n", Kind::Refused, 400},
        {"a space in a header's name", head + "Content-Length : 5\r\n\r\nabcde", Kind::Refused, 400},
        {"a control character in a value", head + "X-Note: a\x01z\r\n\r\n", Kind::Refused, 400},
        {"a line end without CR", "GET / HTTP/1.1\nHost: 127.0.0.1:1\n\n", Kind::Refused, 400},
        {"two spaces in the request line", "GET  / HTTP/1.1\r\n\r\n", Kind::Refused, 400},
        {"another version", "GET / HTTP/2.0\r\n\r\n", Kind::Refused, 400},
        {"a chunk size in 0x", head + "Transfer-Encoding: chunked\r\n\r\n0x3\r\nabc\r\n0\r\n\r\n", Kind::Refused, 400},
        {"a chunk extension", head + "Transfer-Encoding: chunked\r\n\r\n3;x=1\r\nabc\r\n0\r\n\r\n", Kind::Refused, 400},
        {"a chunk longer than its size", head + "Transfer-Encoding: chunked\r\n\r\n3\r\nabcd\r\n0\r\n\r\n", Kind::Refused, 400},
        {"trailers", head + "Transfer-Encoding: chunked\r\n\r\n0\r\nX-Note: a\r\n\r\n", Kind::Refused, 400},
        {"a length past the bound", head + "Content-Length: 99999999999\r\n\r\n", Kind::Refused, 413},
        {"a chunk past the bound", head + "Transfer-Encoding: chunked\r\n\r\nffff\r\n", Kind::Refused, 413},
        {"a head past the bound", "GET /" + std::string(kBound, 'a'), Kind::Refused, 413},
    };
    const std::string next = "GET / HTTP/1.1\r\n";
    for (const auto& c : cases) {
        const webgrade::RequestFrame frame =
            webgrade::frameRequest(c.kind == Kind::Whole ? c.request + next : c.request, kBound);
        EXPECT_EQ(frame.kind, c.kind) << c.why << ": " << frame.why;
        if (c.kind == Kind::Whole) {
            EXPECT_EQ(frame.length, c.request.size()) << c.why;
            for (size_t cut = 0; cut < c.request.size(); ++cut)
                EXPECT_EQ(webgrade::frameRequest(c.request.substr(0, cut), kBound).kind, Kind::Partial) << c.why << " cut at " << cut;
        }
        if (c.kind == Kind::Refused) {
            EXPECT_EQ(frame.status, c.status) << c.why;
        }
    }
    EXPECT_EQ(webgrade::frameRequest(head + "Content-Length: 5\r\n\r\nab", kBound).length, head.size() + 21 + 5)
        << "a body by length tells how much is to come";
}

TEST(GradeServer, RefusesAmbiguousFramingAndReadsNothingMoreFromThatConnection) {
    GradeServer server;
    const int revision = server.revision();
    const std::string head = "POST " + server.path("api/set?key=Exposure&value=1") + " HTTP/1.1\r\nHost: " + server.host() + "\r\n";
    const std::string smuggled =
        "POST " + server.path("api/set?key=Exposure&value=3") + " HTTP/1.1\r\nHost: " + server.host() + "\r\n\r\n";
    const struct {
        const char* why;
        std::string request;
    } cases[] = {
        {"a length and chunks", head + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled},
        {"lengths that disagree", head + "Content-Length: 0\r\nContent-Length: " + std::to_string(smuggled.size()) +
                                      "\r\n\r\n" + smuggled},
        {"a coding besides chunked", head + "Transfer-Encoding: chunked, identity\r\n\r\n0\r\n\r\n" + smuggled},
        {"a folded header", head + "X-Note: a\r\n Content-Length: 0\r\n\r\n" + smuggled},
    };
    for (const auto& c : cases) EXPECT_EQ(rawStatus(server.port, c.request), 400) << c.why;

    // A chunked request that does not arrive whole in time is dropped with its connection: what trickles in
    // after it is never read as requests.
    const int late = connectTo(server.port);
    const std::string begun = head + "Transfer-Encoding: chunked\r\n\r\n5\r\nab";
    ::send(late, begun.data(), begun.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // past the 2-second deadline
    const std::string rest = "cde\r\n0\r\n\r\n" + smuggled + smuggled;
    ::send(late, rest.data(), rest.size(), MSG_NOSIGNAL);
    timeval patience{5, 0};
    ::setsockopt(late, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string said;
    char chunk[4096];
    for (ssize_t n; (n = ::recv(late, chunk, sizeof chunk, 0)) > 0;) said.append(chunk, static_cast<size_t>(n));
    ::close(late);
    EXPECT_EQ(said.find(" 200 "), std::string::npos) << said;
    EXPECT_EQ(server.revision(), revision) << "no request of these ran";
}

// Another local program that holds connections open, each with a request begun and never finished, and opens
// them again as the server closes them; from several loopback addresses when asked. It begins each request as
// soon as its connection is made.
class IdleFlood {
public:
    IdleFlood(int port, int count, int addresses) {
        thread_ = std::thread([this, port, count, addresses] {
            std::vector<Held> held(static_cast<size_t>(count));
            // A server that keeps taking connections takes them all in a moment; one that stops is waited for no longer.
            const auto fillBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            for (bool filled = false; !done_;) {
                int reached = 0;
                bool opened = false;
                for (int k = 0; k < count; ++k) {
                    // While filling, one place a turn, as a program connecting in a loop does: a burst would
                    // overflow a small listen queue and be tried again only a second later.
                    if (held[k].fd < 0 && (filled || (!held[k].reached && !opened))) {
                        held[k].fd = open(port, addresses > 1 ? "127.0.0." + std::to_string(1 + k % addresses) : "");
                        opened = true;
                    }
                    if (held[k].fd >= 0) tend(held[k]);
                    reached += held[k].reached;
                }
                if (!filled && (reached == count || std::chrono::steady_clock::now() > fillBy)) {
                    filled = true;
                    reached_ = reached;
                    filled_.set_value();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(filled ? 20 : 1));
            }
            for (const Held& h : held) ::close(h.fd);
        });
        filled_.get_future().wait();
    }
    ~IdleFlood() {
        done_ = true;
        thread_.join();
    }

    // The connections whose begun request the server's system took, each in a place of its own, before the
    // flood stopped waiting for them.
    int reached() const { return reached_; }

private:
    struct Held {
        int fd = -1;
        bool begun = false;    // the request's first lines are sent
        bool reached = false;  // a connection in this place had them acknowledged: the server's end of it exists
    };

    // Begins the connection's request once it is made; closes it once the server has.
    static void tend(Held& held) {
        static const std::string kBegun = "GET / HTTP/1.1\r\nHost: x\r\n";
        pollfd state{held.fd, POLLIN | POLLOUT, 0};
        ::poll(&state, 1, 0);
        if (!held.begun && (state.revents & POLLOUT) != 0)
            held.begun = ::send(held.fd, kBegun.data(), kBegun.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(kBegun.size());
        int unacknowledged = -1;
        if (held.begun && ::ioctl(held.fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0) held.reached = true;
        if ((state.revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            ::close(held.fd);
            held.fd = -1;
            held.begun = false;
        }
    }

    // From the system's choice of address and port when `from` is empty.
    static int open(int port, const std::string& from) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in local{}, server{};
        local.sin_family = server.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        server.sin_port = htons(static_cast<uint16_t>(port));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if ((!from.empty() && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) ||
            (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0 && errno != EINPROGRESS)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    std::promise<void> filled_;  // every connection reached the server, or the flood stopped waiting
    int reached_ = 0;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Hundreds of connections held by another local program, more than the server has threads, each with a request
// begun and never finished, neither hold off the page's request nor, when the server is short of descriptors,
// keep it from being accepted or a Save from writing its file.
TEST(GradeServer, IdleConnectionsHoldNoRequestOff) {
    for (const bool fewDescriptors : {false, true}) {
        GradeServer server;
        if (fewDescriptors) server.limitDescriptors(64);
        // With few descriptors, from many addresses, so that no one peer's cap sheds them before descriptors run out.
        const int count = fewDescriptors ? 120 : 300;
        const IdleFlood flood(server.port, count, fewDescriptors ? 16 : 1);
        EXPECT_EQ(flood.reached(), count) << "connections the server took" << (fewDescriptors ? " with few descriptors" : "");
        httplib::Client client("127.0.0.1", server.port);
        client.set_connection_timeout(3, 0);
        client.set_read_timeout(3, 0);  // far short of the wait behind the flood were each connection to hold a thread

        auto answer = client.Post(server.path("api/set?key=Exposure&value=0.5"));
        ASSERT_TRUE(answer) << "held off by idle connections" << (fewDescriptors ? " with few descriptors" : "");
        EXPECT_EQ(answer->status, 200);
        auto saved = client.Post(server.path("api/save"));  // a Save still has a descriptor for its file
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->status, 200) << saved->body;
        fs::remove(e2e::testHome() / "server-test.grade");
    }
}

// The program whose parent is `parent`, or 0.
pid_t childOf(pid_t parent) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        const size_t name = text.rfind(')');
        if (name == std::string::npos) continue;
        std::istringstream fields(text.substr(name + 2));
        char state = 0;
        pid_t ppid = 0;
        fields >> state >> ppid;
        if (ppid == parent && state != 'Z') return std::stoi(entry.path().filename().string());
    }
    return 0;
}

// The sockets a process holds, as the system names them.
std::set<std::string> socketsOf(pid_t pid) {
    std::set<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:", 0) == 0) found.insert(target);
    }
    return found;
}

bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t name = text.rfind(')');
    return name != std::string::npos && name + 2 < text.size() && text[name + 2] != 'Z';
}

TEST(GradeCommand, CtrlCDuringAnExportEndsItAtOnceAndTheRenderHoldsNoSocketOfTheServers) {
    // A picture large enough that its render outlasts a look at it.
    const fs::path picture = e2e::testHome() / "export-in.ppm";
    constexpr int kWidth = 1600, kHeight = 1200;
    std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    ppm.resize(ppm.size() + size_t{kWidth} * kHeight * 3, '\x50');
    e2e::writeFile(picture, ppm);
    const fs::path exported = e2e::testHome() / "export-in-graded.ppm";
    fs::remove(exported);

    GradeServer server({picture.string()});
    auto exporting = std::async(std::launch::async, [&] { return server.client().Post(server.path("api/export")); });
    pid_t render = 0;
    for (int k = 0; k < 2000 && render == 0; ++k) {
        render = childOf(server.pid());
        if (render == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(render, 0) << "the Export started no render";
    const std::set<std::string> servers = socketsOf(server.pid());
    EXPECT_FALSE(servers.empty());
    for (const std::string& socket : socketsOf(render)) EXPECT_EQ(servers.count(socket), 0u) << "the render holds " << socket;

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(server.stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "the stop waited for the render";
    EXPECT_NE(server.said().find("the Export was stopped and " + exported.string() + " was not written"), std::string::npos);
    exporting.wait();
    // The render ends on its own, writing nothing.
    for (int k = 0; k < 1200 && running(render); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(exported));
}

TEST(GradeCommand, ASecondServerOnTheSamePortIsRefused) {
    GradeServer server;
    // The time limit keeps a second server that wrongly starts from holding up the test. timeout
    // would then report 124, which fails the check for 2.
    const e2e::CliRun second = e2e::runCommand("timeout 20 " + std::string(TOLVAR_CLI_PATH) + " grade --no-browser " +
                                               testPicture().string() + " --port " + std::to_string(server.port));
    EXPECT_EQ(second.status, 2) << second.output;
    EXPECT_NE(second.output.find("holds that port"), std::string::npos) << second.output;
    EXPECT_EQ(server.client().Get(server.path("api/values"))->status, 200);
}

// The browser is opened on a private file that leads to the address: the token is on no command line.
TEST(GradeCommand, OpensTheBrowserWithoutTheTokenOnItsCommandLine) {
    const fs::path bin = e2e::testHome() / "fake-browser";
    fs::create_directories(bin);
    const fs::path said = bin / "arguments";
    // Stands in for the real xdg-open and writes down the arguments it was given, so the test can
    // read the command line that the tool used.
    e2e::writeFile(bin / "xdg-open", "#!/bin/sh\necho \"$@\" > '" + said.string() + "'\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // Copied into a string before setenv, because the pointer from getenv may no longer be valid
    // once the variable changes.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    // The child takes its PATH when it is spawned inside this constructor, so the old value can be
    // restored right afterwards and later tests are not affected.
    GradeServer server({testPicture().string()}, true);
    ::setenv("PATH", path.c_str(), 1);
    // The tool starts the browser on its own time, so the file is awaited for up to 100 * 50 ms =
    // 5 seconds.
    for (int k = 0; k < 100 && !fs::exists(said); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(said);
    std::string argument;
    std::getline(in, argument);
    EXPECT_EQ(argument.find(server.token), std::string::npos) << argument;
    ASSERT_EQ(argument.rfind("file://", 0), 0u) << argument;
    const fs::path page = argument.substr(7);
    // The file is readable and writable by its owner alone and its directory is open to the owner
    // alone, because the page inside contains the token.
    EXPECT_EQ(fs::status(page).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(page.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    std::stringstream text;
    text << std::ifstream(page).rdbuf();
    EXPECT_NE(text.str().find("http://" + server.host() + "/" + server.token + "/"), std::string::npos);
    EXPECT_EQ(server.stop(), 0);
    EXPECT_FALSE(fs::exists(page)) << "removed when the tool stops";
}

TEST(GradeServer, TwoPagesSeeOneGradeAndSaveWritesIt) {
    GradeServer server;
    auto first = server.client(), second = server.client();
    ASSERT_EQ(first.Post(server.path("api/set?key=Exposure&value=0.75"))->status, 200);
    auto seen = second.Get(server.path("api/values"));
    ASSERT_TRUE(seen);
    auto controls = second.Get(server.path("api/controls"));
    ASSERT_TRUE(controls);
    const std::string marker = "\"key\":\"Exposure\"";
    const size_t at = controls->body.find(marker);
    ASSERT_NE(at, std::string::npos);
    std::smatch index;
    // Looks back 20 characters from the key, enough for the "index":12, that stands just before it
    // (11 characters). The search takes the first match, which is then the index of this control
    // and not that of the next one.
    const std::string tail = controls->body.substr(at > 20 ? at - 20 : 0);
    ASSERT_TRUE(std::regex_search(tail, index, std::regex(R"("index":(\d+))")));
    // The values array is indexed by host index; element 0 is the layer.
    std::smatch values;
    ASSERT_TRUE(std::regex_search(seen->body, values, std::regex(R"("values":\[([^\]]*)\])")));
    std::vector<std::string> items;
    std::stringstream list(values[1].str());
    for (std::string item; std::getline(list, item, ',');) items.push_back(item);
    ASSERT_GT(items.size(), static_cast<size_t>(std::stoi(index[1])));
    EXPECT_EQ(items[std::stoi(index[1])], "0.75");

    auto saved = second.Post(server.path("api/save"));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->status, 200);
    std::ifstream grade(e2e::testHome() / "server-test.grade");
    const std::string text((std::istreambuf_iterator<char>(grade)), std::istreambuf_iterator<char>());
    // The line ends on both sides make the whole line match, so a longer key that ends in Exposure
    // or a value such as 0.755 would not pass.
    EXPECT_NE(text.find("\nExposure=0.75\n"), std::string::npos) << text;
}

TEST(GradeServer, APickedKeyColourReachesTheEffectAndIsOneStepToUndo) {
    GradeServer server;
    auto client = server.client();
    // The whole grade as text is the reference: after the undo it must be equal again, character
    // for character.
    const std::string untouched = client.Get(server.path("api/grade"))->body;
    // In turn: a colour that is not hex digits, a control that holds no colour, and seven digits
    // where six are expected.
    for (const char* refused : {"api/pick?key=Key%20Set%20Color&color=red", "api/pick?key=Exposure&color=ff0000",
                                "api/pick?key=Key%20Set%20Color&color=ff00001"})
        EXPECT_EQ(client.Post(server.path(refused))->status, 400) << refused;
    ASSERT_EQ(client.Post(server.path("api/pick?key=Key%20Set%20Color&color=d02020"))->status, 200);
    const std::string picked = client.Get(server.path("api/grade"))->body;
    EXPECT_NE(picked, untouched) << "the effect set the key from the colour";
    // A single undo has to take back the picked colour together with everything the effect derived
    // from it.
    ASSERT_EQ(client.Post(server.path("api/undo"))->status, 200);
    EXPECT_EQ(client.Get(server.path("api/grade"))->body, untouched);
}

TEST(GradeServer, APreviewOvertakenByANewerOneOfThePageIsNeverSent) {
    webgrade::NewestWins newest;
    const uint64_t first = newest.ticket("page");
    const uint64_t other = newest.ticket("other page");
    EXPECT_FALSE(newest.superseded("page", first));
    const uint64_t second = newest.ticket("page");
    EXPECT_TRUE(newest.superseded("page", first));
    EXPECT_FALSE(newest.superseded("page", second));
    EXPECT_FALSE(newest.superseded("other page", other)) << "another page's requests are its own";

    // Many requests of one page at once: whatever is dropped is dropped whole, and the newest is answered.
    GradeServer server;
    std::vector<std::future<httplib::Result>> answers;
    for (int k = 0; k < 8; ++k)
        answers.push_back(std::async(std::launch::async, [&] {
            return server.client().Get(server.path("api/preview?width=64&height=64&page=p&graded=1"));
        }));
    int sent = 0;
    for (auto& answer : answers) {
        const auto result = answer.get();
        ASSERT_TRUE(result);
        ASSERT_TRUE(result->status == 200 || result->status == 204) << result->status;
        if (result->status == 204) {
            EXPECT_TRUE(result->body.empty());
        }
        if (result->status == 200) {
            ++sent;
            const testpng::Decoded picture = previewPicture(result);
            EXPECT_TRUE(picture.ok && picture.width == 64 && picture.height == 43) << "the picture fitted into 64x64";
            EXPECT_EQ(result->get_header_value("X-Width"), "64");
            EXPECT_EQ(result->get_header_value("X-Height"), "43");
        }
    }
    EXPECT_GE(sent, 1);
}

// The scopes follow the picture's pixels in the same answer. The test picture's blue is 90 everywhere and its
// red climbs across it, so the blue histogram is one full bin and every column of the red parade holds levels
// that rise from left to right.
TEST(GradeServer, ThePreviewsScopesMeasureThePictureSent) {
    fs::remove(e2e::testHome() / "server-test.grade");  // the picture as it came: no grade saved by another test
    GradeServer server;
    auto answer = server.client().Get(server.path("api/preview?width=96&height=64&page=s&graded=1&scopes=1"));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    constexpr size_t kPlot = 256 * 256, kScopes = 5 * kPlot + 4 * 256;
    const size_t kPicture = std::stoul(answer->get_header_value("X-Picture-Bytes"));
    ASSERT_EQ(answer->body.size(), kPicture + kScopes);
    ASSERT_TRUE(previewPicture(answer).ok) << "the picture, then its scopes";
    EXPECT_TRUE(answer->has_header("X-Scopes-Ms"));
    const auto at = [&](size_t offset) { return static_cast<uint8_t>(answer->body[kPicture + offset]); };
    const size_t blueBins = 5 * kPlot + 2 * 256;
    for (size_t v = 0; v < 256; ++v) EXPECT_EQ(at(blueBins + v), v == 90 ? 255 : 0) << "blue bin " << v;
    // The red parade: the highest level lit in the leftmost column lies below the one in the rightmost.
    const auto topLit = [&](size_t column) {
        for (size_t row = 0; row < 256; ++row)
            if (at(kPlot + row * 256 + column) != 0) return row;
        return size_t{256};
    };
    EXPECT_GT(topLit(0), topLit(95 * 256 / 96)) << "the column of the picture's last pixel";
    auto plain = server.client().Get(server.path("api/preview?width=96&height=64&page=s&graded=0&scopes=1"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->body.size(), std::stoul(plain->get_header_value("X-Picture-Bytes")))
        << "scopes measure the graded picture only";
}

// A part of the picture shown at full resolution, and the readout's pixel, are the whole frame's pixels as the
// effect renders them, under a grade whose steps read their neighbours (Sharpen, the key's blur and denoise)
// and the frame's geometry (the vignette), on a picture larger than the neighbours rendered around a part.
TEST(GradeServer, APartAtFullResolutionAndTheReadoutHoldTheWholeFramesPixels) {
    constexpr int kWidth = 400, kHeight = 300;
    std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ppm += {static_cast<char>((x * 7 + y * 3) % 256), static_cast<char>((x ^ y) & 255), static_cast<char>(x * 255 / kWidth)};
    const fs::path picture = e2e::testHome() / "grade-part.ppm";
    e2e::writeFile(picture, ppm);
    GradeServer server({picture.string()});
    auto client = server.client();
    for (const char* set : {"key=Sharpen&value=100", "key=Vignette%20Amount&value=-3", "key=Key%20Blur&value=30",
                            "key=Key%20Denoise&value=60", "key=Key%20Show%20Mask&value=1"})
        ASSERT_EQ(client.Post(server.path(std::string("api/set?") + set))->status, 200) << set;
    const auto shown = [&](const std::string& query) {
        auto answer = client.Get(server.path("api/preview?page=q&graded=1&" + query));
        EXPECT_TRUE(answer && answer->status == 200) << query;
        return previewPicture(answer);
    };
    const testpng::Decoded whole = shown("width=400&height=300");
    ASSERT_TRUE(whole.ok);
    const struct { int x, y, width, height; } parts[] = {{150, 100, 90, 70}, {0, 0, 40, 30}, {330, 250, 70, 50}};
    for (const auto& part : parts) {
        const testpng::Decoded cut = shown("width=" + std::to_string(part.width) + "&height=" + std::to_string(part.height) +
                                           "&x=" + std::to_string(part.x) + "&y=" + std::to_string(part.y) +
                                           "&cropWidth=" + std::to_string(part.width) + "&cropHeight=" + std::to_string(part.height));
        ASSERT_TRUE(cut.ok && cut.width == part.width && cut.height == part.height);
        int differing = 0;
        for (int y = 0; y < part.height; ++y)
            for (int x = 0; x < part.width * 3; ++x)
                differing += cut.rgb[static_cast<size_t>(y * part.width * 3 + x)] !=
                             whole.rgb[static_cast<size_t>((part.y + y) * kWidth * 3 + part.x * 3 + x)];
        EXPECT_EQ(differing, 0) << "the part at " << part.x << "," << part.y;
    }
    auto readout = client.Get(server.path("api/pixel?x=210&y=120"));
    ASSERT_TRUE(readout && readout->status == 200);
    const size_t at = (120 * kWidth + 210) * 3;
    const auto came = [&](size_t k) { return static_cast<uint8_t>(ppm[ppm.size() - kWidth * kHeight * 3 + at + k]); };
    char expected[160];
    std::snprintf(expected, sizeof expected, R"("depth":8,"before":[%d.0,%d.0,%d.0],"after":[%d.0,%d.0,%d.0])", came(0),
                  came(1), came(2), whole.rgb[at], whole.rgb[at + 1], whole.rgb[at + 2]);
    EXPECT_NE(readout->body.find(expected), std::string::npos) << readout->body << " against " << expected;
    for (const char* refused : {"api/pixel?x=400&y=0", "api/preview?page=q&width=9&height=9&x=395&y=0&cropWidth=9&cropHeight=9"})
        EXPECT_EQ(client.Get(server.path(refused))->status, 400) << refused;
}

// Flat 100 % colours: 99 columns of blue and one of cyan. Both show inside the vectorscope as dots, never on its edge,
// and the few cyan pixels' green bin stands well up on the histogram's log scale beside the blue's many.
TEST(GradeServer, TheScopesShowFullColoursInsideTheVectorscopeAndFewPixelsOnTheHistogram) {
    constexpr int kWidth = 100, kHeight = 10;
    std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ppm += {0, static_cast<char>(x == kWidth - 1 ? 255 : 0), static_cast<char>(255)};
    const fs::path picture = e2e::testHome() / "grade-flat.ppm";
    e2e::writeFile(picture, ppm);
    GradeServer server({picture.string()});
    auto answer = server.client().Get(server.path("api/preview?width=100&height=10&page=s&graded=1&scopes=1"));
    ASSERT_TRUE(answer && answer->status == 200);
    constexpr size_t kPlot = 256 * 256;
    const size_t scopes = std::stoul(answer->get_header_value("X-Picture-Bytes"));
    const auto at = [&](size_t offset) { return static_cast<uint8_t>(answer->body.at(scopes + offset)); };
    int lit = 0, nearEdge = 0;
    for (size_t row = 0; row < 256; ++row)
        for (size_t column = 0; column < 256; ++column)
            if (at(4 * kPlot + row * 256 + column) != 0) {
                ++lit;
                nearEdge += row < 5 || row > 250 || column < 5 || column > 250;
            }
    EXPECT_GE(lit, 2 * 9) << "blue and cyan, each a dot of 3 x 3 cells or more, not a speck";
    EXPECT_EQ(nearEdge, 0);
    const size_t greenBins = 5 * kPlot + 256;
    EXPECT_EQ(at(greenBins + 0), 255) << "the blue columns' green";
    EXPECT_GT(at(greenBins + 255), 80) << "10 pixels of 1000, on a log scale";
    EXPECT_EQ(answer->get_header_value("X-Clipped"), "1000,990,0,0,10,1000") << "red, green, blue at 0, then at 255";
    // Zoomed 2x, both lie past the vectorscope's edge and are left out rather than piled on it.
    auto zoomed = server.client().Get(server.path("api/preview?width=100&height=10&page=s&graded=1&scopes=1&vectorZoom=2"));
    ASSERT_TRUE(zoomed && zoomed->status == 200);
    const size_t zoomedScopes = std::stoul(zoomed->get_header_value("X-Picture-Bytes"));
    EXPECT_EQ(std::count_if(zoomed->body.begin() + static_cast<long>(zoomedScopes + 4 * kPlot),
                            zoomed->body.begin() + static_cast<long>(zoomedScopes + 5 * kPlot), [](char c) { return c != 0; }),
              0);
    EXPECT_EQ(server.client().Get(server.path("api/preview?width=9&height=9&page=s&scopes=1&vectorZoom=3"))->status, 400);
}

// Find faces hands the face finder the frame reduced to at most 1600 pixels across: its boxes are fractions of
// the picture, so the face's box on the picture enlarged four times is its box on the picture itself.
TEST(GradeServer, FindFacesOnALargePictureGivesTheBoxOfTheFace) {
    const fs::path astronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
    const testpng::Decoded small = testpng::decodePng(astronaut);
    if (!small.ok) GTEST_SKIP() << astronaut << " is missing (scripts/setup installs python3-skimage)";
    constexpr int kTimes = 4;
    const int width = small.width * kTimes, height = small.height * kTimes;
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ppm.append(reinterpret_cast<const char*>(&small.rgb[(static_cast<size_t>(y / kTimes) * small.width + x / kTimes) * 3]), 3);
    const fs::path large = e2e::testHome() / "astronaut-large.ppm";
    e2e::writeFile(large, ppm);
    // The largest box found: the finder may take a texture of the larger picture for a small face too.
    const auto largestFace = [](const fs::path& picture) {
        GradeServer server({picture.string()});
        auto answer = server.client().Post(server.path("api/faces"));
        EXPECT_TRUE(answer && answer->status == 200);
        const auto faces = nlohmann::json::parse(answer ? answer->body : "{}").value("faces", nlohmann::json::array());
        nlohmann::json largest;
        for (const auto& face : faces)
            if (largest.is_null() || face["width"].get<double>() > largest["width"].get<double>()) largest = face;
        return largest;
    };
    const auto face = largestFace(astronaut), enlarged = largestFace(large);
    ASSERT_FALSE(face.is_null());
    ASSERT_FALSE(enlarged.is_null());
    // Within the finder's own steps, each scale it searches 10 % above the last.
    for (const char* field : {"x", "y", "width", "height"})
        EXPECT_NEAR(enlarged[field].get<double>(), face[field].get<double>(), 0.025) << field;
}

TEST(GradeServer, APickOnThePictureTakesTheColourOfThePictureAsItCame) {
    GradeServer server;
    auto client = server.client();
    // The graded picture differs from the one that came; the pick must not see the grade.
    ASSERT_EQ(client.Post(server.path("api/set?key=Exposure&value=2"))->status, 200);
    ASSERT_EQ(client.Post(server.path("api/pick?key=Key%20Set%20Color&x=40&y=20"))->status, 200);
    // Pixel (40, 20) of the 96x64 gradient: 40 * 255 / 96, 20 * 255 / 64, 90.
    EXPECT_EQ(server.valueOf("Key Set Color"), "\"6a4f5a\"");
    ASSERT_EQ(client.Post(server.path("api/pick?key=Hue%20vs%20Hue%20Selector&x=95&y=63"))->status, 200);
    // The last pixel has red 252, green 251 and blue 90, which is fc, fb and 5a.
    EXPECT_EQ(server.valueOf("Hue vs Hue Selector"), "\"fcfb5a\"");
    // An area pick averages the square around the point, within the picture: at the corner (0, 0) a 5x5
    // square holds x 0..2 and y 0..2, so red (0 + 2 + 5) / 3 and green (0 + 3 + 7) / 3, rounded.
    ASSERT_EQ(client.Post(server.path("api/pick?key=Key%20Set%20Color&x=0&y=0&area=5"))->status, 200);
    // Red 7 / 3 and green 10 / 3 round to 2 and 3. Pixels outside the picture are left out of the
    // average instead of counting as black.
    EXPECT_EQ(server.valueOf("Key Set Color"), "\"02035a\"");
    EXPECT_EQ(client.Post(server.path("api/pick?key=Key%20Set%20Color&x=0&y=0&area=4"))->status, 400);

    const int revision = server.revision();
    // 96 and 64 are one past the last column and row. 1e1 would pass as 10 if the text were read
    // as a float, x=4 lacks its y, and a single picture has no frame 1.
    for (const char* refused : {"x=96&y=0", "x=0&y=64", "x=-1&y=0", "x=1e1&y=0", "x=4", "x=4&y=4&frame=1",
                                "x=4&y=4&frame=x"}) {
        auto answer = client.Post(server.path(std::string("api/pick?key=Key%20Set%20Color&") + refused));
        ASSERT_TRUE(answer) << refused;
        EXPECT_EQ(answer->status, 400) << refused;
    }
    EXPECT_EQ(client.Post(server.path("api/pick?key=Exposure&x=4&y=4"))->status, 400) << "not a swatch";
    EXPECT_EQ(server.revision(), revision) << "a refused pick changes nothing";
}

TEST(GradeServer, APickAfterThePrimaryCorrectionsTakesTheColourTheKeySees) {
    GradeServer server;
    auto client = server.client();
    const auto pixelAt = [&](int x, int y) {
        auto answer = client.Get(server.path("api/preview?width=96&height=64&page=p&graded=1"));
        EXPECT_TRUE(answer && answer->status == 200);
        const testpng::Decoded picture = previewPicture(answer);
        char hex[16];
        const size_t at = (static_cast<size_t>(y) * 96 + x) * 3;
        std::snprintf(hex, sizeof hex, "\"%02x%02x%02x\"", picture.rgb.at(at), picture.rgb.at(at + 1), picture.rgb.at(at + 2));
        return std::string(hex);
    };
    // The key sees the picture after Exposure, and before the vignette that follows it.
    ASSERT_EQ(client.Post(server.path("api/set?key=Exposure&value=1"))->status, 200);
    const std::string primaries = pixelAt(2, 2);
    ASSERT_EQ(client.Post(server.path("api/set?key=Vignette%20Amount&value=-5"))->status, 200);
    ASSERT_NE(pixelAt(2, 2), primaries) << "the vignette darkens the corner";
    ASSERT_EQ(client.Post(server.path("api/pick?key=Hue%20vs%20Hue%20Selector&x=2&y=2&afterPrimaries=1"))->status, 200);
    EXPECT_EQ(server.valueOf("Hue vs Hue Selector"), primaries);
    const std::string grade = client.Get(server.path("api/grade"))->body;
    EXPECT_NE(grade.find("\nVignette Amount=-5\n"), std::string::npos) << grade;
    EXPECT_EQ(grade.find("On=0"), std::string::npos) << "the steps after the key are on again: " << grade;
    EXPECT_EQ(client.Post(server.path("api/pick?key=Key%20Set%20Color&x=2&y=2&afterPrimaries=2"))->status, 400);
}

TEST(GradeServer, ShowsASequenceOneFrameAtATimeWithOneGradeAndExportsEveryFrame) {
    const std::string pattern = writeSequence("shot", {1, 2, 3});
    GradeServer server({pattern, "--frames", "1-3"});
    auto client = server.client();
    EXPECT_NE(client.Get(server.path("api/controls"))->body.find(R"("frames":{"first":1,"last":3})"), std::string::npos);
    ASSERT_EQ(client.Post(server.path("api/set?key=Exposure&value=0.5"))->status, 200);
    const std::string first = server.preview("frame=1");
    // A refusal would come back as a short text, so checking the size first makes sure that the
    // comparisons below are between pictures.
    ASSERT_EQ(first.size(), kFrameBytes) << first;
    EXPECT_EQ(server.preview(""), first) << "the first frame when none is named";
    const std::string second = server.preview("frame=2");
    ASSERT_EQ(second.size(), kFrameBytes) << second;
    EXPECT_NE(second, first);
    EXPECT_EQ(server.preview("frame=1"), first) << "one grade for every frame";

    // These cover a number just outside either end, text, a fraction, an empty value, a leading
    // space (%20), a negative number and one too large for 64 bits.
    for (const char* refused : {"frame=0", "frame=4", "frame=x", "frame=2.0", "frame=", "frame=%202", "frame=-1",
                                "frame=99999999999999999999"})
        EXPECT_EQ(server.preview(refused), "status 400") << refused;
    EXPECT_EQ(server.preview("frame=3").size(), kFrameBytes) << "still serving";

    // A pick takes the colour of the frame it is made on: pixel (2, 1) of frame 2 is (110, 30, 100).
    ASSERT_EQ(client.Post(server.path("api/pick?key=Key%20Set%20Color&x=2&y=1&frame=2"))->status, 200);
    // 110, 30 and 100 in hex. Exposure is still at 0.5, so this also shows the pick reading the
    // frame as it came.
    EXPECT_EQ(server.valueOf("Key Set Color"), "\"6e1e64\"");

    auto exported = client.Post(server.path("api/export"));
    ASSERT_TRUE(exported);
    ASSERT_EQ(exported->status, 200) << exported->body;
    const fs::path home = e2e::testHome();
    // The command line renders the same frames from server-test.grade, although this test never
    // posts api/save. The files can only match if that grade file holds the grade that the export
    // used.
    const e2e::CliRun rendered = e2e::runTolvar("render -q " + pattern + " " + (home / "check.####.ppm").string() +
                                                " --frames 1-3 --grade " + (home / "server-test.grade").string());
    ASSERT_EQ(rendered.status, 0) << rendered.output;
    for (const char* frame : {"0001", "0002", "0003"}) {
        const auto text = [](const fs::path& file) {
            std::ifstream in(file, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        const std::string graded = text(home / ("shot-graded." + std::string(frame) + ".ppm"));
        // Needed before the comparison: a missing file reads as empty text, and two missing files
        // would count as equal.
        EXPECT_FALSE(graded.empty()) << frame;
        EXPECT_EQ(graded, text(home / ("check." + std::string(frame) + ".ppm"))) << frame;
    }
}

TEST(GradeServer, AFrameOfAnotherSizeIsRefusedWithItsReasonAndTheServerKeepsServing) {
    const std::string pattern = writeSequence("odd", {1, 2}, 2);
    GradeServer server({pattern, "--frames", "1-2"});
    auto client = server.client();
    // Asked directly instead of through preview(), which keeps only the status of a refusal and
    // not the reason in its body.
    auto answer = client.Get(server.path("api/preview?width=64&height=64&page=t&frame=2"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 422);
    EXPECT_NE(answer->body.find("frame 2 is 6x6, unlike the first frame (8x6)"), std::string::npos) << answer->body;
    EXPECT_EQ(client.Post(server.path("api/pick?key=Key%20Set%20Color&x=2&y=1&frame=2"))->status, 422);
    auto exported = client.Post(server.path("api/export"));
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->status, 500);
    EXPECT_NE(exported->body.find("a sequence keeps one size"), std::string::npos) << "tolvar render's reason";
    EXPECT_EQ(server.preview("frame=1").size(), kFrameBytes);
    EXPECT_EQ(server.stop(), 0);
}

TEST(GradeCommand, RefusesWhatItCannotOpen) {
    const std::string pattern = writeSequence("opts", {1, 2});
    const std::string single = (e2e::testHome() / "opts.0001.ppm").string();
    const std::string percent = (e2e::testHome() / "opts.%04d.ppm").string();
    // The messages are searched for within the output, so each case proves which rule refused it
    // and not merely that the command failed. For 3-4 the pattern and range are well formed, and
    // the first file that does not exist is named.
    const struct {
        std::string arguments, message;
    } cases[] = {
        {"'" + percent + "'", "a frame number pattern needs --frames A-B"},
        {single + " --frames 1-2", "--frames needs IN as a frame number pattern"},
        {"'" + pattern + "' --frames 2-1", "--frames takes A-B"},
        {"'" + pattern + "' --frames 1-", "--frames takes A-B"},
        {"'" + pattern + "' --frames 3-4", "opts.0003.ppm"},
        {"'" + pattern + "' --frames", "--frames needs a value"},
        {single + " --port 70000", "--port takes a port number"},
    };
    for (const auto& c : cases) {
        // A command that wrongly started serving is stopped after a while rather than holding the test.
        const e2e::CliRun run =
            e2e::runCommand("timeout 20 " + std::string(TOLVAR_CLI_PATH) + " grade --no-browser " + c.arguments);
        // A server that wrongly started would be ended by timeout with 124, so it cannot be
        // mistaken for a refusal.
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    }
}

TEST(GradeServer, WithTheCompanionOptionTheUsersLiveValuesReachThePicture) {
    const fs::path grade = e2e::testHome() / "server-test.grade";
    for (const bool companion : {true, false}) {
        // The number here is the one passed to writeLive() below; the live values are written for
        // snapshot 42.
        e2e::writeFile(grade, "Snapshot=42\n");
        std::vector<std::string> arguments = {testPicture().string()};
        if (companion) arguments.push_back("--companion");
        GradeServer server(arguments);
        // Taken before the live values exist, as the reference for the second preview.
        const std::string plain = server.preview("");
        e2e::writeLive(42, "Exposure=1\n");
        const std::string live = server.preview("");
        // Removed at once, so the next round takes its plain picture without live values.
        fs::remove(e2e::cacheDir() / "live.txt");
        // One check covers both directions: the pictures must differ with the option and be the
        // same without it.
        EXPECT_EQ(live != plain, companion) << (companion ? "with" : "without") << " --companion";
        EXPECT_EQ(server.stop(), 0);
    }
    // The shared grade file would otherwise carry Snapshot=42 into any test that runs later.
    fs::remove(grade);
}

// A picture's path holding line ends and a byte that is not UTF-8: the page names the picture with those bytes
// escaped, and Save writes the path into the grade's comment line escaped, so the grade reads back whole.
TEST(GradeServer, APathOfLineEndsAndBytesThatAreNotUtf8IsShownEscapedAndSavesAGradeThatReadsBack) {
    const std::string name = "odd\nExposure=5\r caf\xe9.ppm";
    const fs::path picture = e2e::testHome() / name, grade = e2e::testHome() / "server-test.grade";
    fs::copy_file(testPicture(), picture, fs::copy_options::overwrite_existing);
    fs::remove(grade);
    std::string saved;
    {
        GradeServer server({picture.string()});
        auto controls = server.client().Get(server.path("api/controls"));
        ASSERT_TRUE(controls);
        ASSERT_EQ(controls->status, 200) << controls->body;
        EXPECT_NE(controls->body.find(R"("name":"odd\\x0aExposure=5\\x0d caf\\xe9.ppm")"), std::string::npos);
        ASSERT_EQ(server.client().Post(server.path("api/set?key=Exposure&value=0.75"))->status, 200);
        ASSERT_EQ(server.client().Post(server.path("api/set?key=Vignette%20Amount&value=-2"))->status, 200);
        ASSERT_EQ(server.client().Post(server.path("api/save"))->status, 200);
        saved = valuesIn(server.client().Get(server.path("api/values"))->body);
    }
    const std::string text = fileBytes(grade);
    EXPECT_EQ(text, "# tolvar grade " + (e2e::testHome() / "odd\\x0aExposure=5\\x0d caf\\xe9.ppm").string() +
                        ": the controls that differ from their defaults\nExposure=0.75\nVignette Amount=-2\n");
    GradeServer reopened({picture.string()});  // reads the grade just saved
    EXPECT_EQ(valuesIn(reopened.client().Get(reopened.path("api/values"))->body), saved);
    fs::remove(grade);
}

// Bytes that are not UTF-8 in a request are refused in plain words, and nothing of them stays behind to break
// the requests after: no still is kept under a refused name, and a name file that is not text (left by an
// earlier run) reads as the still's number and is deleted with it.
TEST(GradeServer, BytesThatAreNotUtf8AreRefusedInPlainWordsAndBreakNoLaterRequest) {
    const fs::path earlier = e2e::cacheDir() / "reference-7.ppm", earlierName = e2e::cacheDir() / "reference-7.name";
    e2e::writeFile(earlier, fileBytes(testPicture()));
    e2e::writeFile(earlierName, "\xff\xfe");
    GradeServer server({testPicture().string(), "--companion"});
    const int revision = server.revision();
    for (const char* refused : {"api/set?key=%FF&value=1", "api/set?key=Exposure&value=%FF", "api/stills/grab?name=%FF%FE"}) {
        const auto answer = server.client().Post(server.path(refused));
        ASSERT_TRUE(answer) << refused;
        EXPECT_EQ(answer->status, 400) << refused << ": " << answer->body;
        EXPECT_EQ(answer->body.find("exception"), std::string::npos) << refused << ": " << answer->body;
    }
    EXPECT_EQ(server.revision(), revision);
    const auto stills = [&] {
        const auto answer = server.client().Get(server.path("api/stills"));
        return answer && answer->status == 200 ? answer->body : "status " + std::to_string(answer ? answer->status : -1);
    };
    EXPECT_NE(stills().find(R"("stills":[{"number":7,"name":"Still 7","graded":false}])"), std::string::npos) << stills();

    ASSERT_EQ(server.client().Post(server.path("api/stills/grab?name=caf%C3%A9"))->status, 200);
    std::smatch grabbed;
    const std::string listed = stills();
    ASSERT_TRUE(std::regex_search(listed, grabbed, std::regex(R"("number":(\d+),"name":"café")"))) << listed;
    for (const std::string& number : {std::string("7"), grabbed[1].str()})
        EXPECT_EQ(server.client().Post(server.path("api/stills/delete?number=" + number))->status, 200) << number;
    EXPECT_FALSE(fs::exists(earlier) || fs::exists(earlierName));
    EXPECT_NE(stills().find(R"("stills":[])"), std::string::npos) << stills();
}

// The page shows the picture as it was read; Export refuses a file replaced or rewritten since, in words the
// page shows, and writes nothing.
TEST(GradeServer, ExportRefusesAPictureChangedOnDiskSinceThePageOpenedIt) {
    const fs::path picture = e2e::testHome() / "replaced.ppm", exported = e2e::testHome() / "replaced-graded.ppm";
    const std::string another = "P6\n4 4\n255\n" + std::string(48, '\x40');
    const struct {
        const char* why;
        std::function<void()> change;
    } cases[] = {
        {"another file moved into place", [&] { e2e::replaceFile(picture, another); }},
        {"the file rewritten in place", [&] { e2e::writeFile(picture, another); }},
    };
    for (const auto& c : cases) {
        fs::copy_file(testPicture(), picture, fs::copy_options::overwrite_existing);
        GradeServer server({picture.string()});
        ASSERT_EQ(server.client().Post(server.path("api/export"))->status, 200) << c.why;
        const std::string first = fileBytes(exported);
        c.change();
        const auto answer = server.client().Post(server.path("api/export"));
        ASSERT_TRUE(answer) << c.why;
        EXPECT_EQ(answer->status, 409) << c.why;
        EXPECT_NE(answer->body.find("changed on disk since the page opened it"), std::string::npos) << answer->body;
        EXPECT_TRUE(fileBytes(exported) == first) << c.why << ": nothing exported";
    }
}

// A picture in a format the tool reads but cannot write exports in one that keeps its depth, and the tool's
// start line and the page say which.
TEST(GradeServer, ExportsAFormatItCannotWriteInOneThatKeepsThePicturesDepthAndSaysWhich) {
    std::string pfm = "PF\n4 2\n-1\n";
    for (int k = 0; k < 4 * 2 * 3; ++k) {
        const float sample = 0.1f * static_cast<float>(k % 7);
        pfm.append(reinterpret_cast<const char*>(&sample), sizeof sample);
    }
    const std::string sixteen = "P6\n4 2\n65535\n" + std::string(4 * 2 * 3 * 2, '\x30');
    const std::string eight = "P6\n4 2\n255\n" + std::string(4 * 2 * 3, '\x30');
    const struct {
        const char* name;
        std::string bytes;
        const char* exported;
        std::string magic;
        const char* why;
    } cases[] = {
        {"float.pfm", pfm, "float-graded.exr", "\x76\x2f\x31\x01", "tolvar cannot write pfm pictures; the float picture exports as EXR"},
        {"sixteen", sixteen, "sixteen-graded.tif", "II*",
         "tolvar cannot write a picture without an extension; the 16-bit picture exports as TIFF"},
        {"eight", eight, "eight-graded.png", "\x89PNG", "tolvar cannot write a picture without an extension; the 8-bit picture exports as PNG"},
    };
    for (const auto& c : cases) {
        const fs::path picture = e2e::testHome() / c.name, exported = e2e::testHome() / c.exported;
        e2e::writeFile(picture, c.bytes);
        fs::remove(exported);
        GradeServer server({picture.string()});
        const auto answer = server.client().Post(server.path("api/export"));
        ASSERT_TRUE(answer) << c.name;
        ASSERT_EQ(answer->status, 200) << c.name << ": " << answer->body;
        EXPECT_NE(answer->body.find("\"picture\":\"" + exported.string() + "\",\"note\":\"" + c.why + "\""), std::string::npos)
            << answer->body;
        EXPECT_EQ(fileBytes(exported).substr(0, c.magic.size()), c.magic) << c.name;
        EXPECT_EQ(server.stop(), 0);
        EXPECT_NE(server.said().find("Export writes " + exported.string() + " (" + c.why + ")"), std::string::npos) << c.name;
    }
}

}  // namespace
