#include <cstdio>
#include <memory>
#include <vector>

#include <png.h>

#include "gdi/screen.h"

namespace win16::gdi {
namespace {

struct CloseFile {
    void operator()(FILE* file) const { std::fclose(file); }
};

// libpng's write and info structures, freed together.
struct PngWriter {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;

    PngWriter() = default;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

} // namespace

bool write_png(const Surface& surface, const DeviceRect& rect, const std::string& path,
               std::string* error) {
    auto failed = [&](const std::string& why) {
        if (error)
            *error = "PNG " + path + ": " + why;
        return false;
    };
    DeviceRect r = intersect(rect, DeviceRect{0, 0, surface.width, surface.height});
    if (surface.empty() || r.empty())
        return failed("nothing to write (empty rectangle)");
    std::unique_ptr<FILE, CloseFile> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return failed("cannot open for writing");
    PngWriter writer;
    if (!writer.png || !writer.info)
        return failed("out of memory");
    png_structp png = writer.png;
    png_infop info = writer.info;
    std::vector<png_byte> row(static_cast<size_t>(r.width()) * 3);
    // libpng reports a failure by jumping back here; everything it must
    // free is owned above.
    if (setjmp(png_jmpbuf(png)))
        return failed("write error");
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(r.width()),
                 static_cast<png_uint_32>(r.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* in = surface.row(y) + r.left;
        for (int x = 0; x < r.width(); ++x) {
            row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(in[x] >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(in[x] >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(in[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    if (std::fclose(file.release()) != 0)
        return failed("write error on close");
    return true;
}

} // namespace win16::gdi
