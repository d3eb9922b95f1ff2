// tolvar faces: loads the effect as Premiere Pro does, which starts its face finder, and asks it for the
// faces in a picture the way the companion does; prints the answer.
#include "cli/Commands.h"
#include "hostsim/Host.h"
#include "toolkit/CompanionExchange.h"
#include "toolkit/Interruption.h"
#include "toolkit/OptionReader.h"
#include "toolkit/PrivateHome.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tolvartool {

namespace {

namespace fs = std::filesystem;

constexpr auto kAnswerPatience = std::chrono::seconds(60);  // a large picture takes a while to search
constexpr const char* kToken = "1";

}  // namespace

int runFaces(const std::vector<std::string>& args) {
    return runWatched("faces", [&] {
        const GivenOptions given = readOptions(args, {"faces", {}, 1, "one picture file"});
        if (given.arguments.empty() || given.arguments[0].empty()) throw std::invalid_argument("give one picture file");
        const std::string& name = given.arguments[0];
        std::error_code error;
        const fs::path picture = fs::absolute(name, error);
        if (error || !fs::is_regular_file(picture, error))
            throw std::invalid_argument("the picture \"" + name + "\" is not a file that can be read");
        const std::string path = picture.string();
        if (path.find_last_not_of(" \r\n") != path.size() - 1)
            throw std::invalid_argument("the picture's name \"" + name + "\" ends in a space or a line end, "
                                        "which a face request cannot carry");

        PrivateHome home("faces");
        ::unsetenv("TOLVAR_COLOR_FACE");  // this process's effect starts its own face finder
        hostsim::Host host(hostsim::HostApp::Premiere);
        host.start();
        const auto answer = askForFaces(home.cacheFolder(), kToken, path, kAnswerPatience);
        stopIfInterrupted();  // the finder may still be searching: the run ends now, not when it is done
        if (!answer) throw std::runtime_error("the effect gave no answer for \"" + name + "\"");
        std::fputs(answer->c_str(), stdout);
        return 0;
    });
}

}  // namespace tolvartool
