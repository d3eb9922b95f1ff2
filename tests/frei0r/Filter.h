// The frei0r filter loaded the way ffmpeg and MLT load it (dlopen, then the f0r_ functions), and the same
// frames through the effect module in an After Effects host, for comparison.
#pragma once

#include "hostsim/Host.h"
#include "hostsim/HostRender.h"
#include "tests/e2e/Env.h"

extern "C" {
#include <frei0r.h>
}

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace frei0rtest {

using Rgba = std::vector<uint8_t>;  // frei0r's RGBA8888 frame, rows packed
using Setting = std::pair<std::string, double>;

constexpr const char* kProjectGrade = "resource";  // the grade file as MLT projects hold it
constexpr const char* kUnits = "units";             // "control" for numbers in the controls' own units

// Loads the filter module once per process and calls it through its C functions, so that tests can
// compare its frames with the effect module's. FilterModule resolves the functions on first use;
// each Filter owns one instance and reaches the module through that shared table. A frame goes
// from testFrame into Filter::render or effectRender, and both return the same packed RGBA layout,
// so two results compare as plain vectors. The vectors carry no size: a frame handed to a Filter
// must have the width and height it was constructed with.
class FilterModule {
public:
    // The local static loads the module on the first call, and threads arriving together wait for
    // that one load. If the constructor throws, the next call tries again.
    static FilterModule& get() {
        static FilterModule module;
        return module;
    }

    // decltype takes each signature from frei0r.h without needing the function at link time.
    decltype(&f0r_get_plugin_info) pluginInfo = nullptr;
    decltype(&f0r_get_param_info) paramInfo = nullptr;
    decltype(&f0r_construct) construct = nullptr;
    decltype(&f0r_destruct) destruct = nullptr;
    decltype(&f0r_set_param_value) setParam = nullptr;
    decltype(&f0r_get_param_value) getParam = nullptr;
    decltype(&f0r_update) update = nullptr;
    decltype(&f0r_update2) update2 = nullptr;

    int parameterCount() const {
        f0r_plugin_info_t info{};
        pluginInfo(&info);
        return info.num_params;
    }
    // Asks the module for each name in turn, so tests do not depend on parameter order. The match
    // is exact, and an unknown name throws instead of becoming a bad index.
    int indexOf(const std::string& name) const {
        for (int i = 0; i < parameterCount(); ++i) {
            f0r_param_info_t info{};
            paramInfo(&info, i);
            if (name == info.name) return i;
        }
        throw std::invalid_argument("the filter has no parameter " + name);
    }

private:
    FilterModule() {
        e2e::testHome();
        // RTLD_NOW makes an unresolved function fail here, with dlerror's text, instead of at a
        // first call in the middle of a test.
        handle_ = ::dlopen(TOLVAR_FREI0R_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) throw std::runtime_error(::dlerror());
        load(pluginInfo, "f0r_get_plugin_info");
        load(paramInfo, "f0r_get_param_info");
        load(construct, "f0r_construct");
        load(destruct, "f0r_destruct");
        load(setParam, "f0r_set_param_value");
        load(getParam, "f0r_get_param_value");
        load(update, "f0r_update");
        load(update2, "f0r_update2");
        // Runs before any instance can exist, because get() returns only after this constructor
        // has ended.
        auto init = reinterpret_cast<int (*)()>(::dlsym(handle_, "f0r_init"));
        if (init == nullptr || init() != 1) throw std::runtime_error("f0r_init failed");
    }
    template <typename F>
    void load(F& function, const char* name) {
        function = reinterpret_cast<F>(::dlsym(handle_, name));
        if (function == nullptr) throw std::runtime_error(std::string("the filter lacks ") + name);
    }
    void* handle_ = nullptr;  // kept for the process, as hosts keep their filters
};

// One filter instance, as a host holds it.
class Filter {
public:
    Filter(int width, int height) : width_(width), height_(height) {
        instance_ = FilterModule::get().construct(static_cast<unsigned>(width), static_cast<unsigned>(height));
        // The destructor does not run when the constructor throws, so destruct never sees this
        // null.
        if (instance_ == nullptr) throw std::runtime_error("f0r_construct refused the size");
    }
    ~Filter() { FilterModule::get().destruct(instance_); }
    // A copy would hold the same instance and destruct it a second time.
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    void grade(const std::string& path) {
        const char* text = path.c_str();
        FilterModule::get().setParam(instance_, &text, 0);
    }
    void setText(const std::string& name, const std::string& text) {
        const char* value = text.c_str();
        FilterModule::get().setParam(instance_, &value, FilterModule::get().indexOf(name));
    }
    void set(const std::string& key, double value) {
        FilterModule::get().setParam(instance_, &value, FilterModule::get().indexOf(key));
    }
    double get(const std::string& key) const {
        double value = -12345;
        FilterModule::get().getParam(instance_, &value, FilterModule::get().indexOf(key));
        return value;
    }
    Rgba render(const Rgba& in, double time = 0) {
        Rgba out(in.size(), 0xEE);
        FilterModule::get().update(instance_, time, reinterpret_cast<const uint32_t*>(in.data()),
                                   reinterpret_cast<uint32_t*>(out.data()));
        return out;
    }
    // One frame handed over at an address of the caller's, as a host hands its own buffers.
    void renderAt(double time, const uint8_t* in, uint8_t* out) {
        FilterModule::get().update(instance_, time, reinterpret_cast<const uint32_t*>(in),
                                   reinterpret_cast<uint32_t*>(out));
    }
    void renderInPlace(Rgba& frame) {
        FilterModule::get().update(instance_, 0, reinterpret_cast<const uint32_t*>(frame.data()),
                                   reinterpret_cast<uint32_t*>(frame.data()));
    }

private:
    int width_, height_;
    f0r_instance_t instance_ = nullptr;
};

// Every byte differs from its neighbours and alpha runs through its range, so a channel out of place or a
// row off by one shows.
inline Rgba testFrame(int width, int height, int seed = 0) {
    // Pixel (1, 0) with seed 0 holds 37, 90, 143, 196. Seed 5 adds 85 to each byte, modulo 256.
    Rgba frame(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                frame[(static_cast<size_t>(y) * width + x) * 4 + c] =
                    static_cast<uint8_t>((x * 37 + y * 91 + c * 53 + seed * 17 + (x * y) % 29) & 0xFF);
    return frame;
}

// The same frame through the effect module in an After Effects host, with these control values.
inline Rgba effectRender(const Rgba& in, int width, int height, const std::vector<Setting>& settings) {
    hostsim::Host host(hostsim::HostApp::AfterEffects);
    host.start();
    for (const auto& [key, value] : settings) host.setValue(key, value);
    hostsim::World input(hostsim::PixelKind::Argb8, width, height), output(hostsim::PixelKind::Argb8, width, height);
    // Maps frei0r's channel order to the place of each channel in the host's pixel; the same table
    // serves the copy in and the copy back.
    const int rgba[4] = {hostsim::World::redIndex(hostsim::PixelKind::Argb8),
                         hostsim::World::greenIndex(hostsim::PixelKind::Argb8),
                         hostsim::World::blueIndex(hostsim::PixelKind::Argb8),
                         hostsim::World::alphaIndex(hostsim::PixelKind::Argb8)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) input.pixel8(x, y)[rgba[c]] = in[(static_cast<size_t>(y) * width + x) * 4 + c];
    if (hostsim::render(host, input, output) != PF_Err_NONE) throw std::runtime_error("the effect refused the frame");
    Rgba out(in.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                out[(static_cast<size_t>(y) * width + x) * 4 + c] = output.pixel8(x, y)[rgba[c]];
    return out;
}

}  // namespace frei0rtest
