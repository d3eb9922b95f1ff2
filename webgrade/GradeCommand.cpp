// tolvar grade: a picture graded in the browser, on a page served from this machine to this machine only.
#include "webgrade/GradeCommand.h"
#include "grade/PlainText.h"
#include "toolkit/CompanionHome.h"
#include "toolkit/ControlAssignments.h"
#include "toolkit/FramePattern.h"
#include "toolkit/Interruption.h"
#include "toolkit/NamedFile.h"
#include "toolkit/NumberText.h"
#include "toolkit/OptionReader.h"
#include "toolkit/OutsideProgram.h"
#include "toolkit/Picture.h"
#include "toolkit/PrivateHome.h"
#include "webgrade/Server.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace tolvartool {

namespace {

namespace fs = std::filesystem;

constexpr auto kSignalPoll = std::chrono::milliseconds(100);
constexpr const char* kUnnamedSequence = "sequence";

// A sequence's pattern in two: its name before the frame number field and the separators in front of it,
// and the rest (shot.####.png: shot and .####.png). With nothing before the field the name is "sequence".
struct SequenceName {
    std::string stem, tail;
};

SequenceName sequenceName(const std::string& text) {
    const FramePattern pattern(text, true);
    size_t end = pattern.fieldAt();
    while (end > 0 && std::strchr("._- ", text[end - 1]) != nullptr) --end;
    const size_t slash = text.rfind('/', pattern.fieldAt());
    const bool unnamed = end == (slash == std::string::npos ? 0 : slash + 1);
    return {text.substr(0, end) + (unnamed ? kUnnamedSequence : ""), text.substr(end)};
}

// A pattern's "%%" is one percent sign in a plain file name.
std::string plainName(const std::string& text) {
    std::string name;
    for (size_t i = 0; i < text.size(); ++i) {
        name += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    return name;
}

struct GradeOptions {
    std::string picture;
    std::string grade;  // read when it exists, and where Save writes
    std::optional<std::pair<long, long>> frames;  // the picture is a frame number pattern
    int port = 0;
    bool openBrowser = true;
    bool companion = false;  // the user's own cache folder, as in a host
};

constexpr tolvartool::OptionRule kGradeOptions[] = {
    {"--grade", true}, {"--port", true}, {"--frames", true}, {"--max-pixels", true}, {"--companion"}, {"--no-browser"}};

GradeOptions parseArguments(const std::vector<std::string>& args) {
    GradeOptions options;
    const tolvartool::GivenOptions given = tolvartool::readOptions(args, {"grade", kGradeOptions, 1, "one picture"});
    for (const auto& [option, value] : given.options) {
        if (option == "--grade") {
            options.grade = value;
        } else if (option == "--port") {
            const auto port = tolvartool::numberFromText<int>(value);
            if (!port || *port < 0 || *port > 65535)
                throw std::invalid_argument("--port takes a port number from 0 to 65535, not \"" + value + "\"");
            options.port = *port;
        } else if (option == "--frames") {
            options.frames = parseFrames(value);
        } else if (option == "--max-pixels") {
            tolvartool::setLargestPicture(value);
        } else if (option == "--companion") {
            options.companion = true;
        } else if (option == "--no-browser") {
            options.openBrowser = false;
        }
    }
    const std::vector<std::string>& positional = given.arguments;
    if (positional.empty()) throw std::invalid_argument("give one picture to grade");
    options.picture = positional[0];
    // A '#' is a plain character in a single picture's name.
    const FramePattern pattern(options.picture, options.frames.has_value());
    if (pattern.hasField() != options.frames.has_value())
        throw std::invalid_argument(pattern.hasField() ? "a frame number pattern needs --frames A-B"
                                                       : "--frames needs IN as a frame number pattern");
    if (options.grade.empty())
        options.grade = options.frames ? plainName(sequenceName(options.picture).stem) + ".grade"
                                       : fs::path(options.picture).replace_extension(".grade").string();
    return options;
}

// The picture beside its source, in the source's own format: shot.png exports as shot-graded.png, and the
// frames shot.####.png as shot-graded.####.png. A format the tool reads but cannot write (PFM, a name without
// an extension) exports in one that keeps the picture's depth, and `why` says so.
struct ExportName {
    std::string path;
    std::string why;  // empty in the source's own format
};

ExportName exportName(const GradeOptions& options, SampleType type) {
    std::string path;
    if (options.frames) {
        const SequenceName name = sequenceName(options.picture);
        path = name.stem + "-graded" + name.tail;
    } else {
        const fs::path source(options.picture);
        path = (source.parent_path() / (source.stem().string() + "-graded" + source.extension().string())).string();
    }
    if (canWritePicture(path)) return {path, ""};
    const auto [extension, format] = type == SampleType::UInt8    ? std::pair{".png", "PNG"}
                                     : type == SampleType::UInt16 ? std::pair{".tif", "TIFF"}
                                                                  : std::pair{".exr", "EXR"};
    // The name's own extension goes, unless it is the frame number field.
    const std::string own = fs::path(path).extension().string();
    if (!own.empty() && own.find_first_of("#%") == std::string::npos) path.resize(path.size() - own.size());
    const std::string unwritable = own.empty() ? "a picture without an extension" : own.substr(1) + " pictures";
    return {path + extension,
            "tolvar cannot write " + unwritable + "; the " + sampleTypeName(type) + " picture exports as " + format};
}

std::string thisProgram() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) throw std::runtime_error("cannot find this program's own file to export through");
    return self.string();
}

// A page of the user's own that sends the browser on to the address, so that the token never appears on a
// command line another user's `ps` can read: a file only its owner can read, in a folder only its owner can
// enter, removed when the tool stops.
class AddressFile {
public:
    explicit AddressFile(const std::string& address) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::string folder = (runtime != nullptr && *runtime != '\0' ? std::string(runtime) : fs::temp_directory_path().string()) +
                             "/tolvar-grade-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) throw std::runtime_error("cannot make a private folder for the page's address");
        folder_ = folder;
        path_ = folder_ / "open.html";
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const std::string page = "<!DOCTYPE html><meta charset=\"utf-8\"><meta name=\"referrer\" content=\"no-referrer\">"
                                 "<meta http-equiv=\"refresh\" content=\"0; url=" + address + "\">"
                                 "<title>tolvar grade</title><a href=\"" + address + "\">tolvar grade</a>\n";
        const bool written = fd >= 0 && ::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size());
        if (fd >= 0) ::close(fd);
        if (!written) throw std::runtime_error("cannot write the page's address into " + path_.string());
    }
    ~AddressFile() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    AddressFile(const AddressFile&) = delete;
    AddressFile& operator=(const AddressFile&) = delete;

    std::string url() const { return "file://" + path_.string(); }

private:
    fs::path folder_, path_;
};

// The desktop's own browser, asked without a shell and without waiting for it.
void openInBrowser(const std::string& address) {
    const StartedProgram browser =
        startProgram({{"xdg-open", address}, Destination::inherited(), Destination::inherited(), true});
    if (browser.pid < 0) {
        std::fprintf(stderr, "tolvar grade: no browser could be opened; open the address above yourself\n");
        return;
    }
    std::thread([child = browser.pid] { waitForProgram(child); }).detach();
}

// The picture, or the sequence's frames read as the page shows them; the first is read now.
std::unique_ptr<webgrade::Frames> framesOf(const GradeOptions& options) {
    if (options.frames) {
        const FramePattern pattern(options.picture, true);
        try {
            return std::make_unique<webgrade::Frames>(
                options.frames->first, options.frames->second,
                [pattern](long frame, std::string& error) { return readPicture(pattern.at(frame), error); });
        } catch (const webgrade::FrameRefused& refused) {
            throw std::invalid_argument(refused.what());
        }
    }
    std::string error;
    auto picture = readPicture(options.picture, error);
    if (!picture) throw std::invalid_argument(error);
    return std::make_unique<webgrade::Frames>(std::move(*picture));
}

int grade(const GradeOptions& options) {
    // Taken before the picture is read: a picture replaced meanwhile is taken for one changed since.
    const auto pictureStamp = options.frames ? std::nullopt : stampOf(options.picture);
    const auto frames = framesOf(options);
    std::string error;
    std::vector<Assignment> assignments;
    std::error_code missing;
    if (fs::exists(options.grade, missing) && !readGradeFile(options.grade, assignments, error))
        throw std::invalid_argument(error);

    keepUserLutFolder();
    const char* lutFolder = std::getenv("TOLVAR_LUT_DIR");
    const RenderHome home("grade", options.companion, false);
    ::unsetenv("TOLVAR_COLOR_FACE");  // this process's effect starts its own face finder for the page
    std::error_code folderError;  // the page, as the effect's companion, writes its requests there from the start
    fs::create_directories(home.cacheFolder(), folderError);
    if (folderError) throw std::runtime_error("cannot make the cache folder " + home.cacheFolder().string() + ": " + folderError.message());
    webgrade::Session session(*frames, assignments);
    const ExportName exported = exportName(options, frames->type());
    webgrade::Server server(session, {fs::absolute(options.picture).string(), fs::absolute(options.grade).string(),
                                      fs::absolute(exported.path).string(),
                                      lutFolder != nullptr ? lutFolder : "", thisProgram(), home.cacheFolder().string(),
                                      exported.why, pictureStamp});
    if (!server.bind(options.port))
        throw std::runtime_error(options.port == 0 ? "no free port to listen on at 127.0.0.1"
                                                   : "cannot listen on 127.0.0.1:" + std::to_string(options.port) +
                                                         ": another program (another tolvar grade?) holds that port");

    const std::string address = server.access().address();
    const std::string what = options.frames ? "frames " + std::to_string(options.frames->first) + "-" +
                                                  std::to_string(options.frames->second) + " of " + options.picture
                                            : options.picture;
    // Names shown with their control bytes and bytes that are not UTF-8 escaped, as the page shows them.
    std::printf("tolvar grade: grading %s at %s\n  Save writes %s; Export writes %s%s\n  Ctrl-C stops.\n",
                tolvar::escapedText(what).c_str(), address.c_str(), tolvar::escapedText(options.grade).c_str(),
                tolvar::escapedText(exported.path).c_str(),
                exported.why.empty() ? "" : tolvar::escapedText(" (" + exported.why + ")").c_str());
    std::fflush(stdout);
    std::optional<AddressFile> addressFile;
    if (options.openBrowser) {
        addressFile.emplace(address);
        openInBrowser(addressFile->url());
    }

    // Ctrl-C is noted by the watch; the server is stopped from here, an Export under way is ended, and every
    // file the session made is removed on the way out.
    std::atomic<bool> served{false};
    std::thread watcher([&server, &served] {
        while (!served) {
            if (pendingSignal() != 0) server.stop();
            std::this_thread::sleep_for(kSignalPoll);
        }
    });
    const bool finished = server.run();
    served = true;
    watcher.join();
    if (pendingSignal() == 0) throw std::runtime_error("the server stopped unexpectedly");
    // A request still at work holds the session, and what it would change is not saved.
    const bool unsaved = !finished || server.unsaved();
    std::printf("tolvar grade: stopped%s%s\n",
                server.exportCut() ? ("; the Export was stopped and " + tolvar::escapedText(exported.path) + " was not written").c_str() : "",
                unsaved ? "; the changes since the last Save were not saved" : "");
    if (!finished) {
        // Not waited for: the stop is prompt whatever runs. The session cannot be taken apart under it.
        std::fflush(stdout);
        addressFile.reset();
        std::_Exit(0);
    }
    return 0;
}

}  // namespace

}  // namespace tolvartool

int webgrade::runGrade(const std::vector<std::string>& args) {
    const tolvartool::InterruptionWatch watch;
    std::signal(SIGPIPE, SIG_IGN);  // a page closed mid-answer ends that answer, not the tool
    try {
        return tolvartool::grade(tolvartool::parseArguments(args));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvar grade: %s\n", error.what());
        return 2;
    }
}
