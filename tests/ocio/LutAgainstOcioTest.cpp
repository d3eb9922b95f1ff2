// The Cube reader and lutApply against OpenColorIO's reading and linear interpolation of the same files.
#include "lut/CubeReader.h"
#include "processor/PixelFunctions.h"

#include <OpenColorIO/OpenColorIO.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace OCIO = OCIO_NAMESPACE;

namespace {

// A smooth, clearly non-linear colour change, written as a cube of n points.
void cubePoints(std::ostringstream& text, int n) {
    // Red runs fastest, as the rows of a Cube file's 3D table are ordered. n must be at least 2,
    // since with one point the coordinates would be 0 / 0.
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const double R = r / (n - 1.0), G = g / (n - 1.0), B = b / (n - 1.0);
                // The red and green outputs each mix in a second channel, so a reader that swapped
                // axes would give other colours.
                text << std::pow(R, 0.8) * 0.9 + 0.05 * B << " " << 0.5 * G + 0.5 * G * G * R << " "
                     << 1 - std::pow(1 - B, 1.3) * 0.95 << "\n";
            }
}

void shaperRows(std::ostringstream& text, int n, double lo, double hi) {
    for (int i = 0; i < n; ++i) {
        // Row i holds the curve at v, evenly spaced from lo to hi. With 33 rows over 0..1, row 8
        // has v = 0.25 and shaped = 0.5.
        const double v = lo + (hi - lo) * i / (n - 1.0);
        const double shaped = std::sqrt(std::max(0.0, (v - lo) / (hi - lo)));
        // The blue column would reach 1.02 in the last row, so it is cut at 1.
        text << shaped << " " << shaped * 0.98 << " " << std::min(1.0, shaped * 1.02) << "\n";
    }
}

// Owns one temporary file for OpenColorIO to read. The process id and the counter keep names apart
// between running processes and between objects of one process.
struct CubeFile {
    explicit CubeFile(const std::string& text) {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("tolvar-ocio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".cube");
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the path is used.
        std::ofstream(path) << text;
    }
    ~CubeFile() { std::filesystem::remove(path); }
    std::filesystem::path path;
};

void expectSameAsOcio(const std::string& text) {
    const auto lut = tolvar::parseCube(text);
    ASSERT_NE(lut, nullptr) << text.substr(0, 80);
    const CubeFile file(text);
    auto transform = OCIO::FileTransform::Create();
    transform->setSrc(file.path.c_str());
    transform->setInterpolation(OCIO::INTERP_LINEAR);
    auto config = OCIO::Config::CreateRaw();
    auto cpu = config->getProcessor(transform)->getDefaultCPUProcessor();
    // Steps of 1/16 are exact in float, so red ends at exactly 1. Green and blue start off zero
    // with uneven steps, which puts lookups between the table's points, where interpolation
    // matters.
    for (float r = 0; r <= 1.0001f; r += 0.0625f)
        for (float g = 0.03f; g <= 1; g += 0.19f)
            for (float b = 0.01f; b <= 1; b += 0.23f) {
                float expected[3] = {r, g, b};
                // applyRGB works in place, so the input colour has become OpenColorIO's answer
                // after this call.
                cpu->applyRGB(expected);
                const tolvar::Rgb ours = tolvar::lutApply(*lut, {r, g, b});
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_NEAR(ours[ch], expected[ch], 2e-4) << r << " " << g << " " << b << " channel " << ch;
            }
}

}  // namespace

TEST(LutAgainstOcio, ThreeDimensionalCube) {
    std::ostringstream text;
    text << "TITLE \"warm\"\nLUT_3D_SIZE 17\n";
    cubePoints(text, 17);
    expectSameAsOcio(text.str());
}

TEST(LutAgainstOcio, OneDimensionalCube) {
    std::ostringstream text;
    text << "LUT_1D_SIZE 33\n";
    shaperRows(text, 33, 0, 1);
    expectSameAsOcio(text.str());
}

TEST(LutAgainstOcio, ShaperFollowedByCube) {
    std::ostringstream text;
    text << "LUT_1D_SIZE 64\nLUT_1D_INPUT_RANGE 0 1\nLUT_3D_SIZE 9\nLUT_3D_INPUT_RANGE 0 1\n";
    shaperRows(text, 64, 0, 1);
    cubePoints(text, 9);
    expectSameAsOcio(text.str());
}
