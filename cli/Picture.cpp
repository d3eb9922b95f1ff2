/*
 * Moves pictures between files and RGBA samples in memory by way of OpenImageIO. Probing and
 * reading share one opening step that checks the file and fills in the header; reading then
 * decodes the samples as bytes or floats and spreads them to four channels. Writing has two
 * stages: each picture is first written whole to a temporary file beside its target and noted as
 * pending, and a later commit renames the pending files into place in order. Whatever is still
 * pending when the batch is destroyed is deleted, so without a commit no target is touched.
 * Failures come back as a one-line error text with an empty or false result.
 */
#include "cli/Picture.h"

#include <OpenImageIO/imageio.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace tolvarcli {

namespace {

namespace fs = std::filesystem;
using OIIO::ImageInput;
using OIIO::ImageOutput;
using OIIO::ImageSpec;
using OIIO::TypeDesc;

// The first of a decoder's complaints says enough; an error message stays one line.
std::string firstLine(const std::string& message, const std::string& fallback) {
    // Without a line break find gives npos and substr keeps the whole message. A message that is
    // empty or starts with a line break yields the fallback.
    const std::string line = message.substr(0, message.find('\n'));
    return line.empty() ? fallback : line;
}

// For errors OpenImageIO keeps globally, such as a failed create; errors of an open reader or
// writer are asked of that object instead. Asking also clears the error.
std::string lastError(const std::string& fallback) { return firstLine(OIIO::geterror(), fallback); }

// Any format not named here, such as 32-bit integers or doubles, is handled as float.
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

// A message naming `path` with OpenImageIO's own text, where any mention of the temporary name is `path`.
std::string withoutTemporaryName(std::string message, const std::string& temporary, const std::string& path) {
    // The search resumes behind the inserted path, so replaced text is not searched again.
    // "out/.a.tolvar-7-0.png" in a message turns back into "out/a.png".
    for (size_t at = message.find(temporary); at != std::string::npos; at = message.find(temporary, at + path.size()))
        message.replace(at, temporary.size(), path);
    return firstLine(message, "the writer failed");
}

// Opens the first picture of the file and describes it in header and layout.
std::unique_ptr<ImageInput> openInput(const std::string& path, Picture& header, ImageSpec& layout,
                                      std::string& error) {
    // The error_code overload keeps status from throwing. A null reason below means that the
    // system's own message, such as a refused permission, explains more than a fixed text would.
    std::error_code problem;
    const fs::file_status status = fs::status(path, problem);
    if (!fs::is_regular_file(status)) {
        const char* why = fs::is_directory(status) ? "it is a folder"
                          : fs::exists(status)     ? "not a regular file"
                          : problem && problem != std::errc::no_such_file_or_directory ? nullptr
                                                                                       : "no such file";
        error = "cannot read " + path + ": " + (why ? why : problem.message());
        return nullptr;
    }
    // Colour is handed on as the file holds it: straight colour stays straight, never premultiplied.
    ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto input = ImageInput::create(path, false, &config);
    if (!input) {
        error = "cannot read " + path + ": " + lastError("not a picture format OpenImageIO reads");
        return nullptr;
    }
    if (!input->open(path, layout, config)) {
        error = "cannot read " + path + ": " + firstLine(input->geterror(), "not a picture format OpenImageIO reads");
        return nullptr;
    }
    // Later code relies on this: sizes are multiplied and sample counts divided by the number of
    // channels, so none of them may be zero or negative.
    if (layout.deep || layout.depth > 1 || layout.nchannels < 1 || layout.width < 1 || layout.height < 1) {
        error = "cannot render " + path + ": not a flat picture with colour channels";
        return nullptr;
    }
    header.width = layout.width;
    header.height = layout.height;
    // Some files do not say which channel is alpha; two channels are then taken as grey with alpha
    // and four as RGB with alpha. readPicture makes the same guess when it picks the channel, and
    // the two must agree.
    header.hasAlpha = layout.alpha_channel >= 0 || layout.nchannels == 2 || layout.nchannels == 4;
    header.type = sampleTypeOf(layout.format);
    header.severalPictures = input->seek_subimage(1, 0);
    // Looking for a second picture in a file of one notes an error on the reader (TIFF does); it is not the file's.
    if (!header.severalPictures) input->geterror();
    // The look for a second picture moved the reader, so it is brought back to the first before it
    // is handed on.
    if (header.severalPictures && !input->seek_subimage(0, 0)) {
        error = "cannot read " + path + ": " + lastError("the first picture cannot be read again");
        return nullptr;
    }
    return input;
}

// Channels of the file as red, green, blue, alpha (grey pictures repeat their one channel).
template <typename T>
void toRgba(const std::vector<T>& file, int channels, int alphaChannel, T opaque, std::vector<T>& rgba) {
    // Needs channels of at least 1 and an alphaChannel below channels, or negative for none, in
    // which case alpha is filled with opaque. Grey with alpha (g, a) becomes (g, g, g, a); with
    // five channels the first three are the colour and any extra one that is not alpha is dropped.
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

// Keeps the first `channels` samples of each RGBA pixel, at most 4; with 3 the alpha is dropped
// and pixel 1 starts at out[3] instead of 4.
template <typename T>
std::vector<T> packed(const std::vector<T>& rgba, size_t pixels, int channels) {
    std::vector<T> out(pixels * static_cast<size_t>(channels));
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < channels; ++c) out[i * channels + c] = rgba[i * 4 + c];
    return out;
}

// The name stays in the target's folder, so the later rename does not cross file systems, and
// keeps the extension. The process id separates concurrent runs and the counter the files of one
// run: "out/a.png" in process 7 gives "out/.a.tolvar-7-0.png" first.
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

// Fills in the header fields alone; no samples are decoded, and bytes and floats stay empty.
std::optional<Picture> probePicture(const std::string& path, std::string& error) {
    Picture header;
    ImageSpec layout;
    auto input = openInput(path, header, layout, error);
    if (!input) return std::nullopt;
    input->close();
    return header;
}

std::optional<Picture> readPicture(const std::string& path, std::string& error) {
    Picture picture;
    ImageSpec layout;
    auto input = openInput(path, picture, layout, error);
    if (!input) return std::nullopt;
    const int channels = layout.nchannels;
    int alphaChannel = layout.alpha_channel;
    if (alphaChannel < 0 && (channels == 2 || channels == 4)) alphaChannel = channels - 1;
    // The cast comes first so that the product is computed in size_t; a large picture could
    // overflow int.
    const size_t samples = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height) * channels;
    bool ok;
    // Only 8-bit files stay bytes. Everything else, 16-bit integers included, is converted to
    // float by OpenImageIO, where 65535 becomes 1.0; opaque is therefore 255 in one branch and 1.0
    // in the other.
    if (picture.eightBit()) {
        std::vector<uint8_t> file(samples);
        ok = input->read_image(0, 0, 0, channels, TypeDesc::UINT8, file.data());
        if (ok) toRgba<uint8_t>(file, channels, alphaChannel, 255, picture.bytes);
    } else {
        std::vector<float> file(samples);
        ok = input->read_image(0, 0, 0, channels, TypeDesc::FLOAT, file.data());
        if (ok) toRgba<float>(file, channels, alphaChannel, 1.0f, picture.floats);
    }
    // A damaged file (a truncated JPEG or PNG) can give a whole picture with an error noted beside it.
    if (!ok || input->has_error()) {
        error = "cannot read " + path + ": " + firstLine(input->geterror(), "the file is damaged");
        return std::nullopt;
    }
    input->close();
    return picture;
}

// After a full commit the list is empty and nothing is deleted; otherwise these are the
// temporaries that never reached their targets.
OutputBatch::~OutputBatch() {
    for (const Pending& file : pending_) ::unlink(file.temporary.c_str());
}

// Leaves a finished temporary file and its pending entry on success. On failure it removes both
// again, and pictures written earlier stay pending.
bool OutputBatch::write(const std::string& path, const Picture& picture, std::string& error) {
    const auto refuse = [&](const std::string& why) {
        error = "cannot write " + path + ": " + why;
        return false;
    };
    std::error_code ignored;
    if (fs::is_directory(path, ignored)) return refuse("it is a folder");
    auto output = ImageOutput::create(path);
    if (!output) {
        // Takes the library's own text off its global error, so that a later lastError does not
        // report it for another file.
        OIIO::geterror();
        return refuse("no picture format is known for the file name's extension");
    }
    const std::string temporary = temporaryNameFor(path);
    // Made here first, so that a folder that is missing or not writable is reported in the system's words.
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL makes the open fail if the name is already taken, rather than write over a file that
    // is not ours.
    if (descriptor < 0) return refuse(std::strerror(errno));
    ::close(descriptor);
    // Noted as soon as the file exists, so that the destructor removes it should anything below
    // throw. The entry remains the last one until this call ends, which is why failWith can simply
    // pop it.
    pending_.push_back({temporary, path});
    const auto failWith = [&](const std::string& why) {
        ::unlink(temporary.c_str());
        pending_.pop_back();
        return refuse(withoutTemporaryName(why, temporary, path));
    };

    // A format without alpha, such as JPEG, gets three channels and the picture's alpha is left
    // out.
    int channels = picture.hasAlpha && output->supports("alpha") ? 4 : 3;
    // OpenImageIO 2.4's PNM writer scrambles 16-bit samples; PNM files are written with 8 bits.
    const bool pnm = std::string(output->format_name()) == "pnm";
    ImageSpec layout(picture.width, picture.height, channels, pnm ? TypeDesc::UINT8 : typeDescOf(picture.type));
    layout.alpha_channel = channels == 4 ? 3 : -1;
    // The samples hold straight colour. Without this mark OpenImageIO takes them as premultiplied,
    // and a writer for a straight format such as PNG would divide them by alpha.
    if (channels == 4) layout.attribute("oiio:UnassociatedAlpha", 1);
    if (!output->open(temporary, layout)) return failWith(output->geterror());
    // Exactly the channels written, packed: some writers mishandle strided 16-bit data.
    const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    bool written;
    // The type given to write_image describes the memory, not the file; OpenImageIO converts to
    // the layout's format, so a 16-bit picture goes from floats back to 16-bit samples here.
    if (picture.eightBit()) {
        written = output->write_image(TypeDesc::UINT8, packed(picture.bytes, pixels, channels).data());
    } else {
        written = output->write_image(TypeDesc::FLOAT, packed(picture.floats, pixels, channels).data());
    }
    if (!written) {
        // Fetched before closing, so that the text is that of the failed write.
        const std::string why = output->geterror();
        output->close();
        return failWith(why);
    }
    // Closing can still write buffered data, so a full disk may show up only here; the picture
    // counts as written once this succeeds.
    if (!output->close()) return failWith(output->geterror());
    return true;
}

// Renames one file after another, each replacing an existing target. The batch as a whole is not
// undone: when one rename fails, the earlier targets stay replaced and the message names them.
bool OutputBatch::commit(std::string& error) {
    for (size_t i = 0; i < pending_.size(); ++i) {
        std::error_code problem;
        fs::rename(pending_[i].temporary, pending_[i].path, problem);
        if (problem) {
            error = "cannot write " + pending_[i].path + ": " + problem.message();
            // With i = 1 this names the one file done; with i = 3 it gives the first and the
            // third, as "a.png .. c.png".
            if (i > 0) error += "; already written: " + pending_[0].path + (i > 1 ? " .. " + pending_[i - 1].path : "");
            // Drops the entries already renamed. The failed one and those after it stay pending,
            // so the destructor deletes their temporaries or another commit starts with the failed
            // one.
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
            return false;
        }
    }
    pending_.clear();
    return true;
}

}  // namespace tolvarcli
