// The outside programs' tests share these: a folder per test, frames as binary PPM, the programs started
// with the filter found where FREI0R_PATH says, and tolvar render for the bytes to compare with.
#pragma once

#include "tests/e2e/Cli.h"
#include "tests/frei0r/BoundedRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace frei0rtest {

namespace fs = std::filesystem;

struct Frei0rTools : ::testing::Test {
    void SetUp() override {
#ifdef TOLVAR_SANITIZED
        GTEST_SKIP() << "ffmpeg and melt cannot load a module built with the sanitizers";
#endif
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = e2e::testHome() / ("tools-" + test);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    std::string at(const std::string& name) const { return (folder / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(at(name), std::ios::binary) << text;
        return at(name);
    }
    // The frame in a binary PPM; opaque, since the tools and tolvar render treat alpha in files differently.
    std::string frame(const std::string& name, int width, int height) const {
        std::ostringstream text;
        text << "P6\n" << width << " " << height << "\n255\n";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    text.put(static_cast<char>((x * 41 + y * 83 + c * 67 + (x * y) % 31) & 0xFF));
        return write(name, text.str());
    }
    // The hosts find the filter the way they find installed ones: FREI0R_PATH names its folder. GStreamer
    // keeps what it found in a registry, one per build rather than one per test's HOME.
    static std::string withFilter(const std::string& command) {
        const fs::path folder = fs::path(TOLVAR_FREI0R_MODULE).parent_path();
        return "FREI0R_PATH='" + folder.string() + "' GST_REGISTRY='" + (folder / "gst-registry.bin").string() +
               "' " + command;
    }
    fs::path folder;
};

// The pixels of a binary PPM, after its header.
inline std::string pixelsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    file >> magic >> width >> height >> maxval;
    file.get();
    std::ostringstream rest;
    rest << file.rdbuf();
    if (magic != "P6" || maxval != 255) return "not an 8-bit PPM: " + path;
    return std::to_string(width) + "x" + std::to_string(height) + ":" + rest.str();
}

inline void tolvarRender(const std::string& arguments) {
    const auto run = e2e::runTolvar("render -q " + arguments);
    ASSERT_EQ(run.status, 0) << run.output;
}

// ffmpeg with the filter given these parameters, between `before` and `after` in the filter chain.
inline std::string ffmpeg(const std::string& in, const std::string& params, const std::string& out,
                   const std::string& before = "", const std::string& after = "") {
    return "ffmpeg -nostdin -v error -y -i '" + in + "' -vf \"" + before +
           "frei0r=filter_name=tolvar_color:filter_params=" + params + after + "\" -frames:v 1 -update 1 '" + out + "'";
}

// A profile of the frame's own size, so melt neither scales nor pads it.
inline std::string meltProfile(const Frei0rTools& test, int width, int height) {
    std::ostringstream text;
    text << "description=frame\nframe_rate_num=25\nframe_rate_den=1\nwidth=" << width << "\nheight=" << height
         << "\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=" << width
         << "\ndisplay_aspect_den=" << height << "\ncolorspace=709\n";
    return test.write("profile", text.str());
}

inline std::string melt(const std::string& profile, const std::string& in, const std::string& filterArgs,
                 const std::string& out) {
    return "melt -quiet -profile '" + profile + "' '" + in + "' out=0 -filter frei0r.tolvar_color " + filterArgs +
           " -consumer 'avformat:" + out + "' vcodec=ppm update=1";
}

}  // namespace frei0rtest
