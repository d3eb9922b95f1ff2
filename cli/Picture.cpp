#include "cli/Picture.h"

#include <OpenImageIO/imageio.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

namespace tolvarcli {

namespace {

namespace fs = std::filesystem;
using OIIO::ImageInput;
using OIIO::ImageOutput;
using OIIO::ImageSpec;
using OIIO::TypeDesc;

std::string lastError(const std::string& fallback) {
    std::string message = OIIO::geterror();
    while (!message.empty() && message.back() == '\n') message.pop_back();
    return message.empty() ? fallback : message;
}

SampleType sampleTypeOf(const TypeDesc& format) {
    if (format == TypeDesc::UINT8) return SampleType::UInt8;
    if (format == TypeDesc::UINT16) return SampleType::UInt16;
    if (format == TypeDesc::HALF) return SampleType::Half;
    return SampleType::Float;
}

TypeDesc typeDescOf(SampleType type) {
    switch (type) {
        case SampleType::UInt8: return TypeDesc::UINT8;
        case SampleType::UInt16: return TypeDesc::UINT16;
        case SampleType::Half: return TypeDesc::HALF;
        case SampleType::Float: return TypeDesc::FLOAT;
    }
    return TypeDesc::FLOAT;
}

std::unique_ptr<ImageInput> openInput(const std::string& path, Picture& header, std::string& error) {
    std::error_code ignored;
    if (!fs::is_regular_file(path, ignored)) {
        error = "cannot read " + path + ": no such file";
        return nullptr;
    }
    auto input = ImageInput::open(path);
    if (!input) {
        error = "cannot read " + path + ": " + lastError("not a picture format OpenImageIO reads");
        return nullptr;
    }
    const ImageSpec& layout = input->spec();
    if (layout.deep || layout.depth > 1 || layout.nchannels < 1 || layout.width < 1 || layout.height < 1) {
        error = "cannot render " + path + ": not a flat picture with colour channels";
        return nullptr;
    }
    header.width = layout.width;
    header.height = layout.height;
    header.hasAlpha = layout.alpha_channel >= 0 || layout.nchannels == 2 || layout.nchannels == 4;
    header.type = sampleTypeOf(layout.format);
    return input;
}

// Channels of the file as red, green, blue, alpha (grey pictures repeat their one channel).
template <typename T>
void toRgba(const std::vector<T>& file, int channels, int alphaChannel, T opaque, std::vector<T>& rgba) {
    const size_t pixels = file.size() / static_cast<size_t>(channels);
    rgba.resize(pixels * 4);
    const bool colour = channels >= 3;
    for (size_t i = 0; i < pixels; ++i) {
        const T* p = &file[i * static_cast<size_t>(channels)];
        T* q = &rgba[i * 4];
        q[0] = p[0];
        q[1] = colour ? p[1] : p[0];
        q[2] = colour ? p[2] : p[0];
        q[3] = alphaChannel >= 0 ? p[alphaChannel] : opaque;
    }
}

template <typename T>
std::vector<T> packed(const std::vector<T>& rgba, size_t pixels, int channels) {
    std::vector<T> out(pixels * static_cast<size_t>(channels));
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < channels; ++c) out[i * channels + c] = rgba[i * 4 + c];
    return out;
}

std::string temporaryNameFor(const fs::path& path) {
    static std::atomic<int> counter{0};
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    return (folder / ("." + path.stem().string() + ".tolvar-" + std::to_string(::getpid()) + "-" +
                      std::to_string(counter++) + path.extension().string()))
        .string();
}

}  // namespace

const char* sampleTypeName(SampleType type) {
    switch (type) {
        case SampleType::UInt8: return "8-bit";
        case SampleType::UInt16: return "16-bit";
        case SampleType::Half: return "half float";
        case SampleType::Float: return "float";
    }
    return "float";
}

std::optional<Picture> probePicture(const std::string& path, std::string& error) {
    Picture header;
    auto input = openInput(path, header, error);
    if (!input) return std::nullopt;
    input->close();
    return header;
}

std::optional<Picture> readPicture(const std::string& path, std::string& error) {
    Picture picture;
    auto input = openInput(path, picture, error);
    if (!input) return std::nullopt;
    const ImageSpec layout = input->spec();
    const int channels = layout.nchannels;
    int alphaChannel = layout.alpha_channel;
    if (alphaChannel < 0 && (channels == 2 || channels == 4)) alphaChannel = channels - 1;
    const size_t samples = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height) * channels;
    bool ok;
    if (picture.eightBit()) {
        std::vector<uint8_t> file(samples);
        ok = input->read_image(0, 0, 0, channels, TypeDesc::UINT8, file.data());
        if (ok) toRgba<uint8_t>(file, channels, alphaChannel, 255, picture.bytes);
    } else {
        std::vector<float> file(samples);
        ok = input->read_image(0, 0, 0, channels, TypeDesc::FLOAT, file.data());
        if (ok) toRgba<float>(file, channels, alphaChannel, 1.0f, picture.floats);
    }
    if (!ok) {
        error = "cannot read " + path + ": " + input->geterror();
        return std::nullopt;
    }
    input->close();
    return picture;
}

bool writePicture(const std::string& path, const Picture& picture, std::string& error) {
    const std::string temporary = temporaryNameFor(path);
    auto output = ImageOutput::create(temporary);
    if (!output) {
        error = "cannot write " + path + ": " + lastError("no picture format for this file name");
        return false;
    }
    int channels = picture.hasAlpha && output->supports("alpha") ? 4 : 3;
    // OpenImageIO 2.4's PNM writer scrambles 16-bit samples; PNM files are written with 8 bits.
    const bool pnm = std::string(output->format_name()) == "pnm";
    ImageSpec layout(picture.width, picture.height, channels, pnm ? TypeDesc::UINT8 : typeDescOf(picture.type));
    layout.alpha_channel = channels == 4 ? 3 : -1;
    const auto fail = [&](const std::string& why) {
        error = "cannot write " + path + ": " + why;
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    };
    if (!output->open(temporary, layout)) return fail(output->geterror());
    // Exactly the channels written, packed: some writers mishandle strided 16-bit data.
    const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    bool written;
    if (picture.eightBit()) {
        written = output->write_image(TypeDesc::UINT8, packed(picture.bytes, pixels, channels).data());
    } else {
        written = output->write_image(TypeDesc::FLOAT, packed(picture.floats, pixels, channels).data());
    }
    if (!written) {
        const std::string why = output->geterror();
        output->close();
        return fail(why);
    }
    if (!output->close()) return fail(output->geterror());
    std::error_code renameError;
    fs::rename(temporary, path, renameError);
    if (renameError) return fail(renameError.message());
    return true;
}

}  // namespace tolvarcli
