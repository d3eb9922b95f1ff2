/*
 * Decodes a picture file to greyscale, evens out its contrast, runs one shared face cascade over
 * it and gives the hits as fractions of the picture. An unloaded cascade, an unreadable or
 * undecodable file and an OpenCV exception all end as nullopt, while an empty vector means that
 * the search ran and found nothing.
 */
#include "platform/desktop/FaceDetector.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <fstream>
#include <iterator>
#include <mutex>

namespace tolvar::platform {

namespace {

constexpr const char* kFrontalFaceCascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";
constexpr double kScaleStep = 1.1;
constexpr int kMinNeighbours = 5;  // fewer lets textures through as faces
constexpr int kMinFaceSide = 24;   // the cascade's own window

struct Cascade {
    Cascade() : loaded(classifier.load(kFrontalFaceCascade)) {}
    std::mutex lock;  // a classifier serves one detection at a time
    cv::CascadeClassifier classifier;
    // Declared after classifier, because members are initialised in declaration order and this
    // one's initialiser calls classifier.load.
    const bool loaded;
};

// Built on the first call, which C++ guards against racing threads. A load that returns false is
// remembered, so later calls do not try again.
Cascade& frontalFaces() {
    static Cascade cascade;
    return cascade;
}

}  // namespace

std::optional<std::vector<FaceBox>> detectFaces(const std::string& path) {
    try {
        Cascade& cascade = frontalFaces();
        if (!cascade.loaded) return std::nullopt;
        // Read here rather than by imread, which reports a missing file on standard error.
        std::ifstream file(path, std::ios::binary);
        if (!file) return std::nullopt;
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.empty()) return std::nullopt;
        const cv::Mat picture = cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
        if (picture.empty()) return std::nullopt;
        cv::Mat equalised;
        cv::equalizeHist(picture, equalised);
        std::vector<cv::Rect> found;
        {
            std::lock_guard guard(cascade.lock);
            cascade.classifier.detectMultiScale(equalised, found, kScaleStep, kMinNeighbours, 0,
                                                cv::Size(kMinFaceSide, kMinFaceSide));
        }
        // Held as doubles, since integer division would turn fractions below 1 into 0.
        const double width = picture.cols, height = picture.rows;
        std::vector<FaceBox> faces;
        faces.reserve(found.size());
        // OpenCV counts rows down from the top, so y is flipped to the box's bottom edge: in a
        // picture 200 high, r.y 50 and height 100 give (200 - 50 - 100) / 200 = 0.25.
        for (const cv::Rect& r : found)
            faces.push_back({r.x / width, (height - r.y - r.height) / height, r.width / width, r.height / height});
        return faces;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

}  // namespace tolvar::platform
