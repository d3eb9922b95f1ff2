// tolvar render: pictures and picture sequences through the effect module, as a host renders them.
#include "cli/Commands.h"
#include "cli/ControlAssignments.h"
#include "cli/Picture.h"
#include "cli/PrivateHome.h"
#include "cli/SamplePicture.h"
#include "hostsim/Render.h"
#include "lut/CubeReader.h"
#include "lut/LutCache.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>

namespace tolvarcli {

namespace {

namespace fs = std::filesystem;
using hostsim::HostApp;
using hostsim::PixelKind;

constexpr int64_t kInputLutNumber = 1;  // the numbers the prepared LUT folder gives the two files
constexpr int64_t kLookNumber = 2;
constexpr const char* kDemoFolder = "out";

struct Options {
    std::vector<std::string> paths;
    std::vector<Assignment> sets;
    std::vector<std::string> grades;
    std::string inputLut, look;
    std::optional<HostApp> host;
    std::optional<std::pair<long, long>> frames;
    bool quiet = false;
};

struct Failure {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw Failure{message}; }

std::pair<long, long> parseFrames(const std::string& text) {
    long first = 0, last = 0;
    char dash = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%ld%c%ld%n", &first, &dash, &last, &consumed) != 3 || dash != '-' ||
        consumed != static_cast<int>(text.size()) || first < 0 || last < first)
        fail("--frames takes A-B with 0 <= A <= B, not \"" + text + "\"");
    return {first, last};
}

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) fail(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--set") {
            const std::string& text = value();
            const auto parsed = parseAssignment(text, "--set");
            if (!parsed) fail("--set takes \"NAME=VALUE\", not \"" + text + "\"");
            options.sets.push_back(*parsed);
        } else if (arg == "--grade") {
            options.grades.push_back(value());
        } else if (arg == "--input-lut") {
            options.inputLut = value();
        } else if (arg == "--look") {
            options.look = value();
        } else if (arg == "--host") {
            const std::string& name = value();
            if (name == "ae") options.host = HostApp::AfterEffects;
            else if (name == "premiere") options.host = HostApp::Premiere;
            else fail("--host takes ae or premiere, not \"" + name + "\"");
        } else if (arg == "--frames") {
            options.frames = parseFrames(value());
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            fail("unknown option \"" + arg + "\"; see tolvar --help");
        } else {
            options.paths.push_back(arg);
        }
    }
    if (options.paths.size() == 1 || options.paths.size() > 2) fail("render takes IN and OUT, or nothing for the demo");
    if (options.paths.empty() && options.frames) fail("--frames needs IN and OUT patterns");
    return options;
}

// A file name holding one frame number field: "%d" or "%0Nd" (and "%%" for a percent sign). Formatting is
// our own, so no other conversion of the name ever reaches printf.
class FramePattern {
public:
    explicit FramePattern(const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '%') {
                (field_ ? suffix_ : prefix_) += text[i];
                continue;
            }
            size_t j = i + 1;
            if (j < text.size() && text[j] == '%') {
                (field_ ? suffix_ : prefix_) += '%';
                i = j;
                continue;
            }
            int width = 0;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && width < 100)
                width = width * 10 + (text[j++] - '0');
            if (j >= text.size() || text[j] != 'd' || field_)
                fail("\"" + text + "\" may hold one frame number field, %d or %0Nd, and no other % field");
            field_ = true;
            width_ = width;
            i = j;
        }
    }
    bool hasField() const { return field_; }
    std::string at(long frame) const {
        std::string number = std::to_string(frame);
        if (number.size() < static_cast<size_t>(width_)) number.insert(0, width_ - number.size(), '0');
        return prefix_ + (field_ ? number : "") + suffix_;
    }

private:
    std::string prefix_, suffix_;
    bool field_ = false;
    int width_ = 0;
};

// A LUT folder of our own holding the Cube files given on the command line under the numbers 1 and 2;
// the other LUT control keeps reading the user's folder through a link.
class PreparedLutFolder {
public:
    PreparedLutFolder(const Options& options, std::vector<Assignment>& assignments) {
        if (options.inputLut.empty() && options.look.empty()) return;
        char pattern[] = "/tmp/tolvar-luts-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) fail("cannot make a LUT folder in /tmp");
        folder_ = pattern;
        for (const auto& [file, number, key] : {std::tuple{options.inputLut, kInputLutNumber, "Input LUT"},
                                                std::tuple{options.look, kLookNumber, "Look"}}) {
            const fs::path target = folder_ / (std::to_string(number) + ".lut");
            if (file.empty()) continue;
            std::ifstream in(file, std::ios::binary);
            if (!in) fail("cannot read the LUT file " + file);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            if (tolvar::parseCube(bytes.str()) == nullptr) fail(file + " is not a Cube LUT the effect reads");
            std::ofstream(target, std::ios::binary) << bytes.str();
            assignments.push_back({key, std::to_string(number), file});
        }
    }
    ~PreparedLutFolder() {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    PreparedLutFolder(const PreparedLutFolder&) = delete;
    PreparedLutFolder& operator=(const PreparedLutFolder&) = delete;

    // Once the controls are known: links the numbers the user's own folder serves, then points the effect here.
    void activate(const hostsim::Host& host) {
        if (folder_.empty() || active_) return;
        active_ = true;
        for (const char* key : {"Input LUT", "Look"}) {
            const double value = host.value(key);
            const auto number = static_cast<int64_t>(std::llround(value));
            const fs::path own = folder_ / (std::to_string(number) + ".lut");
            std::error_code ignored;
            if (number < 1 || fs::exists(own, ignored)) continue;
            if (const auto path = tolvar::lutPath(number)) fs::create_symlink(*path, own, ignored);
        }
        ::setenv("TOLVAR_LUT_DIR", folder_.c_str(), 1);
    }

private:
    fs::path folder_;
    bool active_ = false;
};

// The effect finds numbered LUTs under HOME unless TOLVAR_LUT_DIR names their folder; the run's private HOME
// must not hide the user's own LUT folder, so that folder is named before HOME changes.
void keepUserLutFolder() {
    const char* named = std::getenv("TOLVAR_LUT_DIR");
    if (named != nullptr && *named != '\0') return;
    if (const auto path = tolvar::lutPath(1)) ::setenv("TOLVAR_LUT_DIR", fs::path(*path).parent_path().c_str(), 1);
}

hostsim::PixelKind kindFor(HostApp app, const Picture& picture) {
    if (!picture.eightBit()) return PixelKind::Bgra32f;
    return app == HostApp::Premiere ? PixelKind::Bgra8 : PixelKind::Argb8;
}

const char* formatName(PixelKind kind) {
    switch (kind) {
        case PixelKind::Argb8: return "After Effects 8-bit ARGB";
        case PixelKind::Bgra8: return "Premiere Pro 8-bit BGRA";
        case PixelKind::Bgra32f: return "Premiere Pro 32-bit float BGRA";
    }
    return "";
}

// Calls move(x, y, c, w) for channel c (red, green, blue, alpha) of every pixel, with w its place in the
// host's channel order; moving into the world and back out share this walk.
template <typename Move>
void forEachChannel(int width, int height, PixelKind kind, Move move) {
    const int order[4] = {hostsim::World::redIndex(kind), hostsim::World::greenIndex(kind),
                          hostsim::World::blueIndex(kind), hostsim::World::alphaIndex(kind)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) move(x, y, (static_cast<size_t>(y) * width + x) * 4 + c, order[c]);
}

hostsim::World worldOf(const Picture& picture, PixelKind kind) {
    hostsim::World world(kind, picture.width, picture.height);
    const bool floats = kind == PixelKind::Bgra32f;
    forEachChannel(picture.width, picture.height, kind, [&](int x, int y, size_t i, int w) {
        if (floats) world.pixelFloat(x, y)[w] = picture.floats[i];
        else world.pixel8(x, y)[w] = picture.bytes[i];
    });
    return world;
}

void copyBack(const hostsim::World& world, Picture& picture) {
    const bool floats = world.kind() == PixelKind::Bgra32f;
    forEachChannel(picture.width, picture.height, world.kind(), [&](int x, int y, size_t i, int w) {
        if (floats) picture.floats[i] = world.pixelFloat(x, y)[w];
        else picture.bytes[i] = world.pixel8(x, y)[w];
    });
}

// The hosts this run needs, started on first use with every assignment applied.
class Hosts {
public:
    Hosts(const std::vector<Assignment>& assignments, PreparedLutFolder& luts) : assignments_(assignments), luts_(luts) {}

    hostsim::Host& get(HostApp app) {
        auto& slot = hosts_[app];
        if (!slot) {
            auto host = std::make_unique<hostsim::Host>(app);
            host->start();
            std::string error;
            if (!applyAssignments(*host, assignments_, error)) fail(error);
            luts_.activate(*host);
            slot = std::move(host);
        }
        return *slot;
    }

private:
    const std::vector<Assignment>& assignments_;
    PreparedLutFolder& luts_;
    std::map<HostApp, std::unique_ptr<hostsim::Host>> hosts_;
};

// The path each frame took, as the module reports it: one line per rendered frame in render-paths.txt,
// "<ms> <source> <time> <path>", written while the count-renders marker exists in its cache folder.
class RenderPathLog {
public:
    explicit RenderPathLog(const fs::path& cacheFolder) : file_(cacheFolder / "render-paths.txt") {
        std::ofstream(cacheFolder / "count-renders", std::ios::binary) << "tolvar render\n";
    }

    // The path of the frame rendered last: the line appended since the previous call.
    std::string next() {
        std::ifstream log(file_, std::ios::binary);
        log.seekg(offset_);
        std::string line;
        if (!std::getline(log, line) || log.eof()) fail("the effect did not report the path its frame took");
        offset_ = log.tellg();
        size_t start = 0;
        for (int field = 0; field < 3 && start != std::string::npos; ++field) {
            start = line.find(' ', start);
            if (start != std::string::npos) ++start;
        }
        if (start == std::string::npos || start == line.size()) fail("the effect reported a frame as \"" + line + "\"");
        return line.substr(start);
    }

private:
    fs::path file_;
    std::streamoff offset_ = 0;
};

struct FrameReport {
    std::map<std::string, int> paths;
    double milliseconds = 0;
};

// Renders one picture in place through the module.
void renderPicture(Hosts& hosts, RenderPathLog& pathLog, HostApp app, Picture& picture, long time, FrameReport& report,
                   PixelKind& kindUsed) {
    const PixelKind kind = kindFor(picture.eightBit() ? app : HostApp::Premiere, picture);
    hostsim::Host& host = hosts.get(kind == PixelKind::Argb8 ? HostApp::AfterEffects : HostApp::Premiere);
    hostsim::World input = worldOf(picture, kind);
    hostsim::World output(kind, picture.width, picture.height);
    hostsim::RenderCall call;
    call.time = static_cast<A_long>(time);
    const auto start = std::chrono::steady_clock::now();
    const PF_Err result = hostsim::render(host, input, output, call);
    report.milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (result != PF_Err_NONE) fail("the effect refused the frame (error " + std::to_string(result) + ")");
    ++report.paths[pathLog.next()];
    copyBack(output, picture);
    kindUsed = kind;
}

void showProgress(long done, long total) {
    constexpr int kBarWidth = 40;
    const int filled = static_cast<int>(kBarWidth * done / total);
    std::fprintf(stderr, "\r[%s%s] %ld/%ld frames", std::string(filled, '#').c_str(),
                 std::string(kBarWidth - filled, ' ').c_str(), done, total);
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string describePaths(const FrameReport& report, long frames) {
    std::string text;
    for (const auto& [name, count] : report.paths) {
        if (!text.empty()) text += ", ";
        text += name;
        if (frames > 1) text += " x" + std::to_string(count);
    }
    return text;
}

void summarise(const Options& options, long frames, const Picture& picture, PixelKind kind, const FrameReport& report,
               const std::string& written) {
    if (options.quiet) return;
    std::printf("tolvar render: %ld frame%s, %dx%d, %s%s through %s, %s, %.1f ms: %s\n", frames, frames == 1 ? "" : "s",
                picture.width, picture.height, sampleTypeName(picture.type), picture.hasAlpha ? " with alpha" : "",
                formatName(kind), describePaths(report, frames).c_str(), report.milliseconds, written.c_str());
}

void writeOrFail(const std::string& path, const Picture& picture) {
    std::string error;
    if (!writePicture(path, picture, error)) fail(error);
}

int renderDemo(const Options& options, Hosts& hosts, RenderPathLog& pathLog) {
    std::error_code made;
    fs::create_directories(kDemoFolder, made);
    if (made) fail(std::string("cannot make the folder ") + kDemoFolder + ": " + made.message());
    const Picture before = samplePicture();
    Picture after = before;
    FrameReport report;
    PixelKind kind = PixelKind::Argb8;
    renderPicture(hosts, pathLog, options.host.value_or(HostApp::AfterEffects), after, 0, report, kind);
    const std::string graded = std::string(kDemoFolder) + "/tolvar-demo.png";
    const std::string both = std::string(kDemoFolder) + "/tolvar-demo-before-after.png";
    writeOrFail(graded, after);
    writeOrFail(both, sideBySide(before, after));
    summarise(options, 1, after, kind, report, graded + " and " + both + " (demo grade on the sample picture)");
    return 0;
}

int renderFiles(const Options& options, Hosts& hosts, RenderPathLog& pathLog) {
    const FramePattern in(options.paths[0]), out(options.paths[1]);
    if (in.hasField() != out.hasField()) fail("IN and OUT must both hold a frame number field, or neither");
    if (in.hasField() != options.frames.has_value())
        fail(in.hasField() ? "a frame number pattern needs --frames A-B" : "--frames needs IN and OUT patterns");
    const auto [first, last] = options.frames.value_or(std::pair<long, long>{0, 0});
    const long total = last - first + 1;

    // Every input is checked before anything is written.
    for (long frame = first; frame <= last; ++frame) {
        std::string error;
        if (!probePicture(in.at(frame), error)) fail(error);
        if (out.at(frame) == in.at(frame)) fail("OUT would overwrite IN (" + in.at(frame) + ")");
    }
    const bool progress = !options.quiet && total > 1 && ::isatty(STDERR_FILENO);
    FrameReport report;
    Picture last_picture;
    PixelKind kind = PixelKind::Argb8;
    for (long frame = first; frame <= last; ++frame) {
        std::string error;
        auto picture = readPicture(in.at(frame), error);
        if (!picture) fail(error);
        renderPicture(hosts, pathLog, options.host.value_or(HostApp::AfterEffects), *picture, frame, report, kind);
        writeOrFail(out.at(frame), *picture);
        if (progress) showProgress(frame - first + 1, total);
        last_picture = std::move(*picture);
    }
    summarise(options, total, last_picture, kind, report,
              total == 1 ? out.at(first) : out.at(first) + " .. " + out.at(last));
    return 0;
}

}  // namespace

int runRender(const std::vector<std::string>& args) {
    try {
        const Options options = parseOptions(args);
        std::vector<Assignment> assignments;
        std::string error;
        if (options.paths.empty() && !parseGrade(demoGrade(), "demo grade", assignments, error)) fail(error);
        for (const auto& grade : options.grades)
            if (!readGradeFile(grade, assignments, error)) fail(error);
        assignments.insert(assignments.end(), options.sets.begin(), options.sets.end());
        PreparedLutFolder luts(options, assignments);
        keepUserLutFolder();
        const PrivateHome home("render");
        RenderPathLog pathLog(home.cacheFolder());
        Hosts hosts(assignments, luts);
        // Control names and values are checked before any picture is read.
        hosts.get(options.host.value_or(HostApp::AfterEffects));
        return options.paths.empty() ? renderDemo(options, hosts, pathLog) : renderFiles(options, hosts, pathLog);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "tolvar render: %s\n", failure.message.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvar render: %s\n", error.what());
    }
    return 2;
}

}  // namespace tolvarcli
