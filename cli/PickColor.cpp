// tolvar pick-color: asks a running copy of the effect (any host that renders a frame with it) to let
// the user pick a colour on the screen, and prints the answer.
#include "cli/Commands.h"
#include "toolkit/CompanionExchange.h"
#include "toolkit/Interruption.h"
#include "toolkit/NumberText.h"
#include "toolkit/OptionReader.h"
#include "toolkit/WholeFile.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <system_error>

namespace tolvartool {

namespace {

namespace fs = std::filesystem;

constexpr auto kClaimPatience = std::chrono::milliseconds(5000);  // the effect ignores older requests
constexpr int kDefaultWaitSeconds = 120;

constexpr OptionRule kPickColorOptions[] = {{"--wait", true}};

int parseWait(const std::vector<std::string>& args) {
    const GivenOptions given = readOptions(args, {"pick-color", kPickColorOptions});
    if (given.options.empty()) return kDefaultWaitSeconds;
    const std::string& text = given.options.front().second;
    const auto seconds = numberFromText<int>(text);
    if (!seconds || *seconds < 1)
        throw std::invalid_argument("--wait takes a whole number of seconds from 1, not \"" + text + "\"");
    return *seconds;
}

// The pick request, taken out again however the run ends unless the effect claimed it (the claim renames it
// away): a request left behind would have the next render ask the user for a pick nobody waits for.
class UnclaimedRequest {
public:
    UnclaimedRequest(fs::path path, std::string text) : path_(std::move(path)), text_(std::move(text)) {
        writeWhole(path_, text_);
    }
    ~UnclaimedRequest() {
        std::ifstream file(path_, std::ios::binary);
        const std::string there{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::error_code ignored;
        if (there == text_) fs::remove(path_, ignored);  // another run's newer request is left alone
    }
    UnclaimedRequest(const UnclaimedRequest&) = delete;
    UnclaimedRequest& operator=(const UnclaimedRequest&) = delete;

private:
    fs::path path_;
    std::string text_;
};

}  // namespace

int runPickColor(const std::vector<std::string>& args) {
    return runWatched("pick-color", [&] {
        const int waitSeconds = parseWait(args);
        const fs::path folder = companionFolder();
        const long long now = nowMilliseconds();
        const std::string token = std::to_string(now) + std::to_string(::getpid());
        const UnclaimedRequest request(folder / "pick-request.txt", "TCP1 " + token + " " + std::to_string(now) + "\n");

        const fs::path started = folder / ("pick-started-" + token + ".txt");
        const fs::path result = folder / ("pick-result-" + token + ".txt");
        // The effect answers "started" (or "cancel busy" at once) when it claims the request.
        auto first = waitForFile(started, kClaimPatience);
        if (!first) first = waitForFile(result, std::chrono::milliseconds(0));
        stopIfInterrupted();
        if (!first)
            throw std::runtime_error(
                "no render with --companion (or host) took the request within 5 seconds: run tolvar render "
                "--companion, or render a frame with the effect in a host");
        const auto answer = waitForFile(result, std::chrono::seconds(waitSeconds));
        stopIfInterrupted();
        if (!answer) throw std::runtime_error("no colour was picked within " + std::to_string(waitSeconds) + " seconds");
        std::fputs(answer->c_str(), stdout);
        return 0;
    });
}

}  // namespace tolvartool
