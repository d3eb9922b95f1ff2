// Face rectangles found in a picture file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvar::platform {

// A face's box in fractions of the picture's width and height, measured from its bottom-left corner.
struct FaceBox {
    double x = 0, y = 0, width = 0, height = 0;
};

// The faces in a picture, in the detector's order; none when the picture cannot be read or the
// detection fails.
using FaceDetector = std::function<std::optional<std::vector<FaceBox>>(const std::string& path)>;

// OpenCV's frontal-face cascade on any picture OpenCV reads.
std::optional<std::vector<FaceBox>> detectFaces(const std::string& path);

}  // namespace tolvar::platform
