// The page as the effect's companion: stills captured by the effect's reference request, the effect's
// comparison view of the frame beside a still, the effect's snapshot set of the frame, and the faces its face
// finder sees. Every picture is the effect's, read from the cache folder where a host's companion finds it.
#include "webgrade/Server.h"

#include "toolkit/CompanionExchange.h"
#include "toolkit/Json.h"
#include "webgrade/Answers.h"
#include "webgrade/Png.h"
#include "webgrade/Resample.h"
#include "webgrade/Scopes.h"
#include "webgrade/Stills.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace webgrade {

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr long long kLargestStill = 999999999;  // numbers from 1,000,000,000 on ask for the crop form
constexpr int kThumbnailWidth = 240, kThumbnailHeight = 160;
constexpr int kLargestStillBox = 8192;  // as the largest preview
// The order here is the order of "parts" in the snapshot answer. Each entry must be a part
// snapshotSuffix knows, because its result is dereferenced without a check wherever this list is
// walked.
constexpr const char* kSnapshotParts[] = {"base", "key", "out", "look"};

// Binary mode keeps the PNG bytes unchanged on Windows. A file that cannot be opened gives an
// empty string, not an error.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A snapshot set's part as its file name's ending: the base picture has none.
std::optional<std::string> snapshotSuffix(const std::string& part) {
    // For set 7 the base picture is snapshot-7.png, while "out" gives snapshot-7-out.png.
    if (part == "base") return "";
    if (part == "key" || part == "out" || part == "look") return "-" + part;
    // The part can come straight from a request and ends up in a file name, so only the four fixed
    // words get through.
    return std::nullopt;
}

// The files of snapshot set `number`, PNG and PPM of each part.
void removeSnapshotSet(const fs::path& folder, long long number) {
    for (const char* part : kSnapshotParts)
        for (const char* extension : {".png", ".ppm"}) {
            // With an error code, remove reports failure instead of throwing. A part that was
            // never written is therefore passed over, and the destructor can call this too.
            std::error_code ignored;
            fs::remove(folder / ("snapshot-" + std::to_string(number) + *snapshotSuffix(part) + extension), ignored);
        }
}

}  // namespace

Server::~Server() {
    const std::lock_guard lock(companionMutex_);
    // Zero means no set was captured, so there is nothing to take out.
    if (lastSnapshot_ != 0) removeSnapshotSet(outputs_.cacheFolder, lastSnapshot_);
    std::error_code ignored;
    if (comparing_.number != 0) fs::remove(fs::path(outputs_.cacheFolder) / "compare.txt", ignored);
}

void Server::answerStills(const httplib::Request&, httplib::Response& response) { answerJson(response, stillsJson()); }

std::string Server::stillsJson() {
    const std::lock_guard lock(companionMutex_);
    Json stills = Json::array();
    for (const Still& still : stillsIn(outputs_.cacheFolder))
        stills.push_back({{"number", still.number}, {"name", still.name}, {"graded", still.graded}});
    const Json comparing = comparing_.number == 0 ? Json(nullptr)
                                                  : Json{{"number", comparing_.number}, {"mode", comparing_.mode}};
    return Json{{"stills", stills}, {"comparing", comparing}, {"instanceKey", session_.instanceKey()}}.dump();
}

// The frame as graded, captured by the effect as a reference picture under the next free number.
void Server::answerGrabStill(const httplib::Request& request, httplib::Response& response) {
    const auto frame = frameParam(request);
    if (!frame) return refuse(response, 400, framesText());
    std::optional<std::string> name;
    if (request.has_param("name") && !request.get_param_value("name").empty()) {
        name = stillName(request.get_param_value("name"));
        if (!name) return refuse(response, 400, "a still's name is 1 to 64 characters of UTF-8 text, without line ends");
    }
    {
        const std::lock_guard lock(companionMutex_);
        const long long number = nextPictureNumber(outputs_.cacheFolder, "reference");
        if (number > kLargestStill) return refuse(response, 500, "no still number is left");
        try {
            if (!session_.captureReference(outputs_.cacheFolder, *frame, number))
                return refuse(response, 500, "the effect wrote no reference picture into " + outputs_.cacheFolder);
        } catch (const FrameRefused& refused) {
            return refuse(response, 422, refused.what());
        }
        nameStill(outputs_.cacheFolder, number, name.value_or("Still " + std::to_string(number)));
        // A still keeps the grade it was grabbed with, for the page to apply to the frame again.
        keepStillGrade(outputs_.cacheFolder, number, session_.gradeText("still " + std::to_string(number) + " of tolvar grade " + outputs_.picture));
    }
    answerJson(response, stillsJson());
}

// The grade a still was grabbed with, applied to the frame in place of the grade it has: one step to undo.
void Server::answerApplyStill(const httplib::Request& request, httplib::Response& response) {
    const auto number = wholeParam<long long>(request, "number", 1, kLargestStill);
    if (!number) return refuse(response, 400, "a still is named by its number");
    std::optional<std::string> grade;
    {
        const std::lock_guard lock(companionMutex_);
        grade = stillGrade(outputs_.cacheFolder, *number);
    }
    if (!grade) return refuse(response, 404, "still " + std::to_string(*number) + " keeps no grade");
    if (std::string error; !session_.applyGrade(*grade, "still " + std::to_string(*number), error))
        return refuse(response, 422, error);
    answerJson(response, session_.valuesJson());
}

void Server::answerDeleteStill(const httplib::Request& request, httplib::Response& response) {
    const auto number = wholeParam<long long>(request, "number", 1, kLargestStill);
    if (!number) return refuse(response, 400, "a still is named by its number");
    {
        const std::lock_guard lock(companionMutex_);
        // The comparison view of a still that is gone ends with it.
        if (comparing_.number == *number) {
            tolvartool::removeComparisonFile(outputs_.cacheFolder);
            comparing_ = {};
        }
        if (!deleteStill(outputs_.cacheFolder, *number)) return refuse(response, 404, "there is no still " + std::to_string(*number));
    }
    answerJson(response, stillsJson());
}

// A still as a thumbnail: the effect's reference picture fitted into a small box, as PNG.
void Server::answerStillPicture(const httplib::Request& request, httplib::Response& response) {
    const auto number = wholeParam<long long>(request, "number", 1, kLargestStill);
    if (!number) return refuse(response, 400, "a still is named by its number");
    std::string error;
    const auto picture =
        tolvartool::readPicture((fs::path(outputs_.cacheFolder) / ("reference-" + std::to_string(*number) + ".ppm")).string(), error);
    if (!picture) return refuse(response, 404, "there is no still " + std::to_string(*number));
    // A thumbnail, or fitted into the box the page asks for (a wipe against the still).
    const auto boxWidth = wholeParam(request, "width", 1, kLargestStillBox), boxHeight = wholeParam(request, "height", 1, kLargestStillBox);
    if ((request.has_param("width") || request.has_param("height")) && (!boxWidth || !boxHeight))
        return refuse(response, 400, "a still's box is a width and a height of 1 to 8192 pixels");
    const FittedSize size = fittedSize(picture->width, picture->height, boxWidth.value_or(kThumbnailWidth),
                                       boxHeight.value_or(kThumbnailHeight));
    const tolvartool::Picture small = fitted(*picture, size.width, size.height);
    response.set_content(encodePng(small.width, small.height, 4, small.bytes.data(), small.width * 4u), "image/png");
}

// The comparison view: the effect draws the still beside the frame in every graded preview that follows.
void Server::answerCompare(const httplib::Request& request, httplib::Response& response) {
    const std::lock_guard lock(companionMutex_);
    if (request.get_param_value("off") == "1") {
        tolvartool::removeComparisonFile(outputs_.cacheFolder);
        comparing_ = {};
        return answerJson(response, "{\"comparing\":null}");
    }
    const auto number = wholeParam<long long>(request, "number", 1, kLargestStill);
    const auto mode = wholeParam(request, "mode", 0, 2);
    if (!number || !mode) return refuse(response, 400, "a comparison names a still's number and a mode 0, 1 or 2");
    std::error_code error;
    if (!fs::exists(fs::path(outputs_.cacheFolder) / ("reference-" + std::to_string(*number) + ".ppm"), error))
        return refuse(response, 404, "there is no still " + std::to_string(*number));
    tolvartool::writeComparisonFile(outputs_.cacheFolder, *mode, {session_.instanceKey()}, *number);
    comparing_ = {*number, *mode};
    answerJson(response, Json{{"comparing", {{"number", *number}, {"mode", *mode}}}}.dump());
}

// The snapshot set of the frame, under the next free number; the look picture when a LUT is named.
void Server::answerSnapshots(const httplib::Request& request, httplib::Response& response) {
    const auto frame = frameParam(request);
    if (!frame) return refuse(response, 400, framesText());
    // A negative look asks the session for a set without a look preview.
    long long look = -1;
    if (request.has_param("look")) {
        const auto number = wholeParam<long long>(request, "look", 1, kLargestStill);
        // Being in range is not enough: the number must also be among the LUT files found now.
        if (!number || lutFiles().count(*number) == 0) return refuse(response, 400, "the look preview names no LUT the page offers");
        look = *number;
    }
    long long number = 0;
    {
        const std::lock_guard lock(companionMutex_);
        // Snapshots are numbered apart from the stills, so still 3 and snapshot set 3 can exist
        // side by side.
        number = nextPictureNumber(outputs_.cacheFolder, "snapshot");
        if (number > kLargestStill) return refuse(response, 500, "no snapshot number is left");
        try {
            if (!session_.captureSnapshots(outputs_.cacheFolder, *frame, number, look))
                return refuse(response, 500, "the effect wrote no snapshot into " + outputs_.cacheFolder);
        } catch (const FrameRefused& refused) {
            return refuse(response, 422, refused.what());
        }
        // The page shows one set at a time; the one before goes.
        if (lastSnapshot_ != 0) removeSnapshotSet(outputs_.cacheFolder, lastSnapshot_);
        // Reached only after a successful capture. A refusal returns earlier, leaving the previous
        // set on disk and its number here.
        lastSnapshot_ = number;
    }
    // Lists the parts whose PNG is really there. If set 7 has no look picture, the answer is
    // number 7 with base, key and out.
    Json parts = Json::array();
    for (const char* part : kSnapshotParts) {
        std::error_code error;
        const std::string file = "snapshot-" + std::to_string(number) + *snapshotSuffix(part) + ".png";
        if (fs::exists(fs::path(outputs_.cacheFolder) / file, error)) parts.push_back(part);
    }
    answerJson(response, Json{{"number", number}, {"parts", parts}}.dump());
}

// A snapshot picture as the effect wrote it (PNG).
void Server::answerSnapshotPicture(const httplib::Request& request, httplib::Response& response) {
    const auto number = wholeParam<long long>(request, "number", 1, kLargestStill);
    // A missing part reads as an empty string, which is no known part, and so is refused.
    const auto suffix = snapshotSuffix(request.get_param_value("part"));
    if (!number || !suffix) return refuse(response, 400, "a snapshot picture is named by its number and a part base, key, out or look");
    const fs::path path = fs::path(outputs_.cacheFolder) / ("snapshot-" + std::to_string(*number) + *suffix + ".png");
    std::error_code error;
    // A missing file, a folder of that name and a failed lookup all count as no picture.
    if (!fs::is_regular_file(path, error)) return refuse(response, 404, "there is no such snapshot picture");
    response.set_content(fileText(path), "image/png");
}

std::optional<Server::StillScopes> Server::stillScopes(long long number, int columns, int vectorZoom) {
    const std::string path = (fs::path(outputs_.cacheFolder) / ("reference-" + std::to_string(number) + ".ppm")).string();
    const auto stamp = tolvartool::stampOf(path);
    if (!stamp) return std::nullopt;
    const std::lock_guard lock(stillScopesMutex_);
    const auto& kept = keptStillScopes_;
    if (kept && kept->number == number && kept->columns == columns && kept->vectorZoom == vectorZoom && kept->stamp == stamp)
        return kept->scopes;
    std::string error;
    const auto still = tolvartool::readPicture(path, error);
    if (!still || !still->eightBit()) return std::nullopt;
    StillScopes scopes;
    scopes.columns = std::clamp(still->width, kFewestScopeColumns, columns);
    Clipping clipping;
    scopes.bytes = scopesOf(still->bytes.data(), still->width, still->height, scopes.columns, vectorZoom, &clipping);
    scopes.clipped = clippedText(clipping);
    scopes.pixels = static_cast<long long>(still->width) * still->height;
    keptStillScopes_ = KeptStillScopes{number, columns, vectorZoom, stamp, scopes};
    return scopes;
}

// Works without companionMutex_, since it touches neither the stills nor the comparison. The boxes
// are fractions of the picture: in a frame 1920 wide, x 0.25 and width 0.1 mean a box starting at
// column 480, 192 wide.
void Server::answerFaces(const httplib::Request& request, httplib::Response& response) {
    const auto frame = frameParam(request);
    if (!frame) return refuse(response, 400, framesText());
    std::vector<FaceBox> faces;
    try {
        faces = session_.findFaces(outputs_.cacheFolder, *frame);
    } catch (const FrameRefused& refused) {
        return refuse(response, 422, refused.what());
    }
    // Starts as an array so that a frame without faces answers with an empty list, not null.
    Json boxes = Json::array();
    for (const FaceBox& face : faces)
        boxes.push_back({{"x", face.x}, {"y", face.y}, {"width", face.width}, {"height", face.height}});
    answerJson(response, Json{{"faces", boxes}}.dump());
}

}  // namespace webgrade
