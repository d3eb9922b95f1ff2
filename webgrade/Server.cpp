#include "webgrade/Server.h"

#include "grade/PlainText.h"
#include "toolkit/Json.h"
#include "toolkit/NumberText.h"
#include "toolkit/OutsideProgram.h"
#include "toolkit/WholeFile.h"
#include "webgrade/Answers.h"
#include "webgrade/Assets.h"
#include "webgrade/Png.h"
#include "webgrade/Scopes.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <span>

namespace webgrade {

namespace {

using Json = nlohmann::ordered_json;

namespace fs = std::filesystem;

constexpr size_t kLargestBody = 64 * 1024;  // every request the page makes is a few parameters
// The page's requests arrive whole in a moment over the loopback; a connection that trickles is let go. A
// browser keeps up to six connections to a page open between requests, and several pages may be open; past
// the cap on one address's waiting connections the oldest gives way, so no number of idle connections holds
// the page off. Requests are answered 64 at once.
constexpr ConnectionLimits kConnectionLimits{std::chrono::seconds(2), std::chrono::seconds(5), kLargestBody + 16 * 1024, 32, 64};
constexpr int kLargestPreview = 8192;
constexpr size_t kLongestPageId = 64;
constexpr size_t kLongestSaying = 4096;
constexpr const char* kInputLutKey = "Input LUT";
constexpr const char* kLookKey = "Look";

std::optional<float> decimalParam(const httplib::Request& request, const char* name) {
    if (!request.has_param(name)) return std::nullopt;
    return tolvartool::numberFromText<float>(request.get_param_value(name));
}

// Runs the program with these arguments (no shell) and waits for it; its exit status, or -1. What it says
// on standard error is kept in `said` (up to kLongestSaying), so the page can show why it failed; what it
// prints is dropped. It is `running` while it runs, so that a stop can end it; after a stop none starts.
int runProgram(const std::vector<std::string>& arguments, std::string& said, RunningChild& running) {
    std::unique_lock lock(running.mutex);
    if (running.stopped) return -1;
    tolvartool::StartedProgram program =
        tolvartool::startProgram({arguments, tolvartool::Destination::discarded(), tolvartool::Destination::piped()});
    if (program.pid < 0) return -1;
    running.pid = program.pid;
    running.running = true;
    lock.unlock();
    tolvartool::gatherOutput(program, nullptr, &said, kLongestSaying);
    lock.lock();
    running.pid = 0;  // before it is reaped, so that a stop never signals a number the system gave another
    lock.unlock();
    const auto status = tolvartool::waitForProgram(program.pid);
    lock.lock();
    running.running = false;
    lock.unlock();
    return status ? tolvartool::exitStatus(*status) : -1;
}

}  // namespace

Server::Server(Session& session, Outputs outputs)
    : session_(session), outputs_(std::move(outputs)), http_(kConnectionLimits) {
    http_.set_payload_max_length(kLargestBody);
    // The port is this server's alone: no SO_REUSEPORT, so a second server on it is refused, not shared. No
    // program the tool starts (the browser, the Export) inherits it.
    http_.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // An answer's head and body go out as they are written, not 40 ms later on the peer's delayed
        // acknowledgement; the connections accepted take this from the listening socket.
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        ::fcntl(sock, F_SETFD, FD_CLOEXEC);
    });
    // Nothing the page is sent may be kept, sniffed into another type, framed or followed by a Referer
    // carrying the token; the page runs only its own script and style.
    http_.set_default_headers({{"Cache-Control", "no-store"},
                               {"X-Content-Type-Options", "nosniff"},
                               {"X-Frame-Options", "DENY"},
                               {"Referrer-Policy", "no-referrer"},
                               {"Content-Security-Policy",
                                "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob: data:; "
                                "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'"}});
    http_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        std::string rest;
        if (request.get_header_value_count("Host") > 1) {
            refuse(response, 400, "a request names one Host");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!access_ || !access_->admits(request.get_header_value("Host"), request.path, rest)) {
            refuse(response, 403, "refused");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!access_->originAllowed(request.get_header_value("Origin"))) {
            refuse(response, 403, "refused");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        std::string rest;
        access_->admits(request.get_header_value("Host"), request.path, rest);
        route(request, response, rest);
    };
    http_.Get(".*", handler);
    http_.Post(".*", handler);
    http_.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr failure) {
        std::string why = "the request failed";
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            why = error.what();
        } catch (...) {
        }
        refuse(response, 500, why);
    });
}

bool Server::bind(int port) {
    const int bound = port == 0 ? http_.bind_to_any_port("127.0.0.1") : (http_.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) return false;
    access_ = std::make_unique<Access>(newToken(), bound);
    return true;
}

bool Server::run() { return http_.serve(); }

void Server::stop() {
    http_.shutdown();
    const std::lock_guard lock(export_.mutex);
    if (!export_.stopped && export_.pid != 0) ::kill(export_.pid, SIGTERM);  // tolvar render removes what it began
    if (!export_.stopped) export_.cut = export_.running;
    export_.stopped = true;
}

bool Server::exportCut() {
    const std::lock_guard lock(export_.mutex);
    return export_.cut;
}

bool Server::unsaved() { return session_.unsaved(); }

// Every path the page asks for, and the member that answers it, as the tool's command table names its commands.
std::span<const Server::Route> Server::routes() {
    static const Route kRoutes[] = {
        {true, "api/controls", &Server::answerControls},
        {true, "api/values", &Server::answerValues},
        {true, "api/preview", &Server::answerPreview},
        {true, "api/pixel", &Server::answerPixel},
        {true, "api/custom", &Server::answerCustom},
        {true, "api/grade", &Server::answerGrade},
        {false, "api/set", &Server::answerSet},
        {false, "api/pick", &Server::answerPick},
        {false, "api/gesture", &Server::answerGesture},
        {false, "api/press", &Server::answerPress},
        {false, "api/reset", &Server::answerReset},
        {false, "api/undo", &Server::answerUndo},
        {false, "api/redo", &Server::answerRedo},
        {false, "api/save", &Server::answerSave},
        {false, "api/export", &Server::answerExport},
        // The page as the effect's companion: stills, the comparison view, snapshots and faces.
        {true, "api/stills", &Server::answerStills},
        {true, "api/still.png", &Server::answerStillPicture},
        {true, "api/snapshot.png", &Server::answerSnapshotPicture},
        {false, "api/stills/grab", &Server::answerGrabStill},
        {false, "api/stills/delete", &Server::answerDeleteStill},
        {false, "api/stills/apply", &Server::answerApplyStill},
        {false, "api/compare", &Server::answerCompare},
        {false, "api/snapshots", &Server::answerSnapshots},
        {false, "api/faces", &Server::answerFaces},
    };
    return kRoutes;
}

void Server::route(const httplib::Request& request, httplib::Response& response, const std::string& rest) {
    const bool get = request.method == "GET" || request.method == "HEAD";  // the library hands HEAD to GET handlers
    for (const Route& route : routes())
        if (route.get == get && rest == route.path) return (this->*route.answer)(request, response);
    if (!get) return refuse(response, 404, "no such action");
    if (const auto asset = pageAsset(rest)) return response.set_content(std::string(asset->body), asset->contentType);
    refuse(response, 404, "no such page");
}

void Server::answerControls(const httplib::Request&, httplib::Response& response) {
    const Frames& frames = session_.frames();
    const Json frameRange = frames.sequence() ? Json{{"first", frames.first()}, {"last", frames.last()}} : Json(nullptr);
    const Json picture = {{"width", frames.width()},
                          {"height", frames.height()},
                          {"frames", frameRange},
                          {"name", tolvar::escapedText(fs::path(outputs_.picture).filename().string())}};
    answerJson(response, Json{{"picture", picture},
                              {"panelWidth", kPanelWidth},
                              {"luts", lutsJson()},
                              {"controls", Json::parse(session_.controlsJson())}}
                             .dump());
}

void Server::answerValues(const httplib::Request&, httplib::Response& response) {
    answerJson(response, session_.valuesJson());
}

void Server::answerGrade(const httplib::Request&, httplib::Response& response) {
    response.set_content(session_.gradeText("tolvar grade " + outputs_.picture), "text/plain; charset=utf-8");
}

void Server::answerSet(const httplib::Request& request, httplib::Response& response) {
    std::string error;
    if (!request.has_param("key") || !request.has_param("value")) return refuse(response, 400, "set needs a key and a value");
    const std::string key = request.get_param_value("key"), value = request.get_param_value("value");
    if (!tolvar::utf8Characters(key) || !tolvar::utf8Characters(value))
        return refuse(response, 400, "a control's key and value are UTF-8 text");
    if (const std::string lut = unknownLut(key, value); !lut.empty()) return refuse(response, 400, lut);
    const std::string gesture = request.get_param_value("gesture");
    if (gesture.size() > kLongestPageId) return refuse(response, 400, "a gesture's name is at most 64 characters");
    if (!session_.set(key, value, error, gesture)) return refuse(response, 400, error);
    answerJson(response, session_.valuesJson());
}

// A colour RRGGBB into a swatch, or, without one, a colour picked from the picture.
void Server::answerPick(const httplib::Request& request, httplib::Response& response) {
    if (!request.has_param("color")) return answerPickFromPicture(request, response);
    const std::string colour = request.get_param_value("color");  // RRGGBB
    const auto value = tolvartool::numberFromText<unsigned>(colour, 16);
    if (colour.size() != 6 || !value) return refuse(response, 400, "a colour is six hexadecimal digits RRGGBB");
    if (!session_.pickColor(request.get_param_value("key"), static_cast<uint8_t>(*value >> 16),
                            static_cast<uint8_t>(*value >> 8), static_cast<uint8_t>(*value)))
        return refuse(response, 400, "no shown colour swatch has that key");
    answerJson(response, session_.valuesJson());
}

void Server::answerPress(const httplib::Request& request, httplib::Response& response) {
    if (!session_.press(request.get_param_value("key"))) return refuse(response, 400, "no shown button has that key");
    answerJson(response, session_.valuesJson());
}

void Server::answerReset(const httplib::Request&, httplib::Response& response) {
    session_.reset();
    answerJson(response, session_.valuesJson());
}

void Server::answerUndo(const httplib::Request&, httplib::Response& response) {
    session_.undo();
    answerJson(response, session_.valuesJson());
}

void Server::answerRedo(const httplib::Request&, httplib::Response& response) {
    session_.redo();
    answerJson(response, session_.valuesJson());
}

void Server::answerPreview(const httplib::Request& request, httplib::Response& response) {
    const auto width = wholeParam(request, "width", 1, kLargestPreview);
    const auto height = wholeParam(request, "height", 1, kLargestPreview);
    const std::string page = request.get_param_value("page");
    if (!width || !height || page.size() > kLongestPageId) return refuse(response, 400, "a preview needs a width and a height");
    const auto frame = frameParam(request);
    if (!frame) return refuse(response, 400, framesText());
    const bool graded = request.get_param_value("graded") != "0";
    const bool scopes = graded && request.get_param_value("scopes") == "1";
    const std::string zoomText = request.has_param("vectorZoom") ? request.get_param_value("vectorZoom") : "1";
    if (zoomText != "1" && zoomText != "2" && zoomText != "4") return refuse(response, 400, "the vectorscope's zoom is 1, 2 or 4");
    const int vectorZoom = zoomText[0] - '0';
    const auto columns = request.has_param("columns") ? wholeParam(request, "columns", kFewestScopeColumns, kMostScopeColumns)
                                                      : std::optional<int>(kFewestScopeColumns);
    if (!columns) return refuse(response, 400, "the scopes' columns are a whole number from 256 to 2048");
    const std::string of = request.has_param("scopesOf") ? request.get_param_value("scopesOf") : "view";
    if (of != "view" && of != "frame") return refuse(response, 400, "the scopes are of the view or of the frame");
    // A part of the picture, x, y, width and height in its pixels, in place of the whole.
    std::optional<Region> crop;
    if (request.has_param("cropWidth") || request.has_param("cropHeight") || request.has_param("x") || request.has_param("y")) {
        const Frames& frames = session_.frames();
        const auto x = wholeParam(request, "x", 0, frames.width() - 1), y = wholeParam(request, "y", 0, frames.height() - 1);
        const auto cropWidth = wholeParam(request, "cropWidth", 1, frames.width());
        const auto cropHeight = wholeParam(request, "cropHeight", 1, frames.height());
        if (!x || !y || !cropWidth || !cropHeight || *x + *cropWidth > frames.width() || *y + *cropHeight > frames.height())
            return refuse(response, 400, "a preview's part x, y, cropWidth, cropHeight lies inside the picture");
        crop = Region{*x, *y, *cropWidth, *cropHeight};
    }
    // The graded picture and the picture before the grade are asked for apart; neither supersedes the other.
    const std::string stream = page + (graded ? "/graded" : "/before");
    const uint64_t ticket = newest_.ticket(stream);
    // The scopes measure the frame, never the comparison view drawn into it; the still's own follow them.
    const Comparing comparing = [&] {
        const std::lock_guard lock(companionMutex_);
        return comparing_;
    }();
    const bool compared = comparing.number != 0;
    const ScopesOf measuring = !scopes                ? ScopesOf::None
                               : of == "frame" && crop ? ScopesOf::Frame
                               : compared              ? ScopesOf::ShownAlone
                                                       : ScopesOf::Shown;
    std::optional<PreviewPicture> picture;
    try {
        picture = session_.preview(*width, *height, *frame, graded, [&] { return !newest_.superseded(stream, ticket); }, crop,
                                   measuring);
    } catch (const FrameRefused& refused) {
        return refuse(response, 422, refused.what());
    }
    if (!picture) {
        response.status = 204;  // a newer request of this page came before this one was rendered
        return;
    }
    // A finished picture is always sent: it is the newest the page can have yet.
    char milliseconds[32];
    std::snprintf(milliseconds, sizeof milliseconds, "%.1f", picture->milliseconds);
    response.set_header("X-Render-Ms", milliseconds);
    response.set_header("X-Width", std::to_string(picture->width));
    response.set_header("X-Height", std::to_string(picture->height));
    // The picture goes as a PNG, exact and a fraction of its raw size, encoded without the session's lock;
    // the scopes of this very picture follow it in the same answer.
    const auto* rgba = reinterpret_cast<const uint8_t*>(picture->rgba.data());
    const auto encoding = std::chrono::steady_clock::now();
    // In strips of rows, each its own PNG, so that the browser decodes them side by side; X-Strips gives each
    // one's bytes and rows.
    std::string body, strips;
    for (const PngStrip& strip : encodePngStrips(picture->width, picture->height, picture->alpha ? 4 : 3, rgba,
                                                  static_cast<size_t>(picture->width) * 4, 4)) {
        strips += (strips.empty() ? "" : ",") + std::to_string(strip.png.size()) + ":" + std::to_string(strip.rows);
        body += strip.png;
    }
    response.set_header("X-Strips", strips);
    response.set_header("X-Picture-Bytes", std::to_string(body.size()));
    std::snprintf(milliseconds, sizeof milliseconds, "%.1f",
                  std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - encoding).count());
    response.set_header("X-Encode-Ms", milliseconds);
    if (scopes) {
        const auto start = std::chrono::steady_clock::now();
        const bool alone = !picture->scopeRgba.empty();
        const auto* measured = alone ? reinterpret_cast<const uint8_t*>(picture->scopeRgba.data()) : rgba;
        const int measuredWidth = alone ? picture->scopeWidth : picture->width;
        const int measuredHeight = alone ? picture->scopeHeight : picture->height;
        // No more columns than the picture measured has, so that none stands empty.
        const int scopeColumns = std::clamp(measuredWidth, kFewestScopeColumns, *columns);
        Clipping clipping;
        body += scopesOf(measured, measuredWidth, measuredHeight, scopeColumns, vectorZoom, &clipping);
        response.set_header("X-Scope-Columns", std::to_string(scopeColumns));
        response.set_header("X-Scope-Pixels", std::to_string(static_cast<long long>(measuredWidth) * measuredHeight));
        response.set_header("X-Clipped", clippedText(clipping));
        if (compared) {
            if (const auto still = stillScopes(comparing.number, scopeColumns, vectorZoom)) {
                body += still->bytes;
                response.set_header("X-Still-Scopes", std::to_string(comparing.number));
                response.set_header("X-Still-Columns", std::to_string(still->columns));
                response.set_header("X-Still-Pixels", std::to_string(still->pixels));
                response.set_header("X-Still-Clipped", still->clipped);
            }
        }
        std::snprintf(milliseconds, sizeof milliseconds, "%.1f",
                      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        response.set_header("X-Scopes-Ms", milliseconds);
    }
    response.set_content(std::move(body), scopes ? "application/octet-stream" : "image/png");
}

// The frame a request names, or the first when it names none; nothing when it names no frame there is.
std::optional<long> Server::frameParam(const httplib::Request& request) const {
    const Frames& frames = session_.frames();
    if (!request.has_param("frame")) return frames.first();
    return wholeParam(request, "frame", frames.first(), frames.last());
}

std::string Server::framesText() const {
    const Frames& frames = session_.frames();
    return frames.first() == frames.last() ? "the only frame is " + std::to_string(frames.first())
                                           : "a frame is a whole number from " + std::to_string(frames.first()) +
                                                 " to " + std::to_string(frames.last());
}

// A colour picked from the picture: the point (or the box, a face's) is in the full picture's pixels, and the
// colour is the frame's as it came (or, asked, as the key sees it after the primary corrections), whatever the
// preview shows.
void Server::answerPickFromPicture(const httplib::Request& request, httplib::Response& response) {
    const Frames& frames = session_.frames();
    const auto x = wholeParam(request, "x", 0, frames.width() - 1);
    const auto y = wholeParam(request, "y", 0, frames.height() - 1);
    const auto frame = frameParam(request);
    const bool box = request.has_param("width") || request.has_param("height");
    const auto width = wholeParam(request, "width", 1, frames.width());
    const auto height = wholeParam(request, "height", 1, frames.height());
    const std::string area = request.has_param("area") ? request.get_param_value("area") : "1";
    if (!x || !y) return refuse(response, 400, "a pick needs a colour RRGGBB, or a point x, y in the picture");
    if (box && (!width || !height || *x + *width > frames.width() || *y + *height > frames.height()))
        return refuse(response, 400, "a pick's box x, y, width, height lies inside the picture");
    if (area != "1" && area != "3" && area != "5") return refuse(response, 400, "a pick's area is 1, 3 or 5 pixels across");
    const std::string after = request.has_param("afterPrimaries") ? request.get_param_value("afterPrimaries") : "0";
    if (after != "0" && after != "1") return refuse(response, 400, "afterPrimaries is 0 or 1");
    if (!frame) return refuse(response, 400, framesText());
    const std::string key = request.get_param_value("key");
    try {
        const bool picked = box ? session_.pickFromBox(key, *frame, *x, *y, *x + *width - 1, *y + *height - 1, after == "1")
                                : session_.pickFromPicture(key, *frame, *x, *y, std::stoi(area), after == "1");
        if (!picked) return refuse(response, 400, "no shown colour swatch has that key");
    } catch (const FrameRefused& refused) {
        return refuse(response, 422, refused.what());
    }
    answerJson(response, session_.valuesJson());
}

// A pixel of the full picture before and after the grade, for the readout.
void Server::answerPixel(const httplib::Request& request, httplib::Response& response) {
    const Frames& frames = session_.frames();
    const auto x = wholeParam(request, "x", 0, frames.width() - 1), y = wholeParam(request, "y", 0, frames.height() - 1);
    const auto frame = frameParam(request);
    if (!x || !y) return refuse(response, 400, "a pixel is a point x, y in the picture");
    if (!frame) return refuse(response, 400, framesText());
    try {
        const PixelValues pixel = session_.pixel(*frame, *x, *y);
        const auto channels = [](const double (&values)[3]) { return Json::array({values[0], values[1], values[2]}); };
        answerJson(response, Json{{"x", *x}, {"y", *y}, {"depth", pixel.depth}, {"before", channels(pixel.before)},
                                  {"after", channels(pixel.after)}}
                                 .dump());
    } catch (const FrameRefused& refused) {
        refuse(response, 422, refused.what());
    }
}

void Server::answerCustom(const httplib::Request& request, httplib::Response& response) {
    const auto index = wholeParam(request, "index", 1, 100000);
    const auto scale = decimalParam(request, "scale");
    const auto png = index && scale ? session_.drawCustom(*index, *scale) : std::nullopt;
    if (!png) return refuse(response, 400, "no shown custom control has that index, or the scale is not 0.5 to 4");
    response.set_content(*png, "image/png");
}

void Server::answerGesture(const httplib::Request& request, httplib::Response& response) {
    static const std::map<std::string, Gesture> kKinds{{"down", Gesture::Down}, {"drag", Gesture::Drag}, {"up", Gesture::Up}};
    const auto kind = kKinds.find(request.get_param_value("kind"));
    const auto index = wholeParam(request, "index", 1, 100000);
    const auto x = wholeParam(request, "x", -100000, 100000);
    const auto y = wholeParam(request, "y", -100000, 100000);
    const int clicks = wholeParam(request, "clicks", 1, 3).value_or(1);
    const bool command = request.get_param_value("command") == "1";
    if (kind == kKinds.end() || !index || !x || !y) return refuse(response, 400, "a gesture needs a kind, an index and a point");
    const std::string page = request.get_param_value("page");
    if (page.size() > kLongestPageId) return refuse(response, 400, "a page's name is at most 64 characters");
    const auto answer = session_.gesture(kind->second, *index, *x, *y, clicks, command, page);
    if (!answer) return refuse(response, 400, "no shown custom control has that index");
    answerJson(response, Json{{"drags", answer->wantsDrags},
                              {"changed", answer->changed},
                              {"values", Json::parse(session_.valuesJson())}}
                             .dump());
}

void Server::answerSave(const httplib::Request&, httplib::Response& response) {
    const std::lock_guard lock(fileMutex_);
    const uint64_t revision = session_.revision();
    if (std::string error; !tolvartool::replaceFile(outputs_.grade, session_.gradeText("tolvar grade " + outputs_.picture), error))
        return refuse(response, 500, error);
    session_.markSaved(revision);
    answerJson(response, "{\"grade\":" + tolvartool::jsonString(outputs_.grade) + "}");
}

// The full picture through tolvar render with the grade just saved, so the export is exactly what that
// command makes of the saved grade.
void Server::answerExport(const httplib::Request&, httplib::Response& response) {
    const std::lock_guard lock(fileMutex_);
    // The page shows the picture as it was read; a file replaced since is not exported in its place.
    if (!session_.frames().sequence() && tolvartool::stampOf(outputs_.picture) != outputs_.pictureStamp)
        return refuse(response, 409, tolvar::escapedText(outputs_.picture) +
                                         " changed on disk since the page opened it, and the page shows the picture as "
                                         "it was then: nothing was exported. Save keeps the grade; start tolvar grade "
                                         "again to grade the picture as it is now.");
    const uint64_t revision = session_.revision();
    if (std::string error; !tolvartool::replaceFile(outputs_.grade, session_.gradeText("tolvar grade " + outputs_.picture), error))
        return refuse(response, 500, error);
    session_.markSaved(revision);
    std::vector<std::string> arguments = {outputs_.tool, "render", outputs_.picture, outputs_.exported,
                                          "--grade", outputs_.grade, "-q"};
    const Frames& frames = session_.frames();
    if (frames.sequence())
        arguments.insert(arguments.end(), {"--frames", std::to_string(frames.first()) + "-" + std::to_string(frames.last())});
    std::string said;
    const int status = runProgram(arguments, said, export_);
    while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back()))) said.pop_back();
    if (status != 0)
        return refuse(response, 500, said.empty() ? "tolvar render could not export the picture (status " +
                                                        std::to_string(status) + ")"
                                                  : said);
    answerJson(response, "{\"grade\":" + tolvartool::jsonString(outputs_.grade) +
                             ",\"picture\":" + tolvartool::jsonString(outputs_.exported) +
                             ",\"note\":" + tolvartool::jsonString(outputs_.exportNote) + "}");
}

// The numbered LUT files the Input LUT and the Look can name, by number.
std::map<long long, std::string> Server::lutFiles() const {
    std::map<long long, std::string> found;
    std::error_code error;
    if (!outputs_.lutFolder.empty())
        for (const auto& entry : fs::directory_iterator(outputs_.lutFolder, error)) {
            const std::string name = entry.path().filename().string();
            long long number = 0;
            std::from_chars(name.data(), name.data() + name.size(), number);
            if (number >= 1 && name == std::to_string(number) + ".lut") found[number] = name;
        }
    return found;
}

// Why a value of the Input LUT or the Look names no LUT the page offers, or nothing when it names one (or
// none, 0). The effect would render such a number as no LUT; the page refuses it, as it refuses a value
// past a slider's range.
std::string Server::unknownLut(const std::string& key, const std::string& value) const {
    if (key != kInputLutKey && key != kLookKey) return {};
    if (const auto none = tolvartool::numberFromText<double>(value); none && *none == 0) return {};  // "0.0" too
    const auto number = tolvartool::numberFromText<long long>(value);
    if (number && lutFiles().count(*number) != 0) return {};
    return key + "=" + value + " names no LUT file" +
           (outputs_.lutFolder.empty() ? std::string(" (no LUT folder)") : " in " + outputs_.lutFolder);
}

Json Server::lutsJson() const {
    Json luts = Json::array();
    for (const auto& [number, name] : lutFiles()) luts.push_back({{"number", number}, {"file", name}});
    return luts;
}

}  // namespace webgrade
