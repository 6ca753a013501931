#include "framework/pictures/picture_check.h"

namespace {

uint16_t read_le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr size_t FILE_HEADER_SIZE = 14;
constexpr uint32_t INFO_HEADER_SIZE = 40;
// The drawing calls take 16-bit sizes.
constexpr int32_t MAX_SIDE = 32767;

} // namespace

const char* picture_fault_text(PictureFault fault) {
    switch (fault) {
    case PictureFault::None:
        return "a picture";
    case PictureFault::NoFileHeader:
        return "not a picture: shorter than a bitmap file header";
    case PictureFault::NotBitmap:
        return "not a picture: no \"BM\" at its start";
    case PictureFault::NoInfoHeader:
        return "not a picture: nothing after its file header";
    case PictureFault::HeaderSize:
        return "unsupported picture: its header is not 40 bytes long";
    case PictureFault::BadSize:
        return "bad picture: its width or height is zero or negative";
    case PictureFault::TooLarge:
        return "unsupported picture: wider or taller than 32767 pixels";
    case PictureFault::BitsPerPixel:
        return "unsupported picture: bits per pixel must be 1, 4, 8 or 24";
    case PictureFault::Planes:
        return "bad picture: it must have one plane";
    case PictureFault::Compressed:
        return "unsupported picture: compressed";
    case PictureFault::ColourCount:
        return "bad picture: it names more colours than its colour table holds";
    case PictureFault::PixelOffset:
        return "unsupported picture: its pixels do not follow its colour table";
    case PictureFault::Truncated:
        return "bad picture: the file ends before its last row";
    case PictureFault::FileTooLarge:
        return "unsupported picture: the file is larger than 256 MB";
    }
    return "bad picture";
}

uint32_t picture_colour_count(uint16_t bits_per_pixel) {
    switch (bits_per_pixel) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

uint64_t picture_row_bytes(uint32_t width, uint16_t bits_per_pixel) {
    return ((static_cast<uint64_t>(width) * bits_per_pixel + 31) / 32) * 4;
}

PictureFault check_packed_dib(const uint8_t* dib, size_t size, uint32_t file_offset_bits) {
    if (size < INFO_HEADER_SIZE) {
        return PictureFault::NoInfoHeader;
    }
    const uint32_t header_size = read_le32(dib);
    const auto width = static_cast<int32_t>(read_le32(dib + 4));
    const auto height = static_cast<int32_t>(read_le32(dib + 8));
    const uint16_t planes = read_le16(dib + 12);
    const uint16_t bits = read_le16(dib + 14);
    const uint32_t compression = read_le32(dib + 16);
    const uint32_t colours_used = read_le32(dib + 32);

    if (header_size != INFO_HEADER_SIZE) {
        return PictureFault::HeaderSize;
    }
    // Top-down pictures (negative height) are not drawn the way the painter
    // takes its rows, and a zero side has nothing to show.
    if (width <= 0 || height <= 0) {
        return PictureFault::BadSize;
    }
    if (width > MAX_SIDE || height > MAX_SIDE) {
        return PictureFault::TooLarge;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        return PictureFault::BitsPerPixel;
    }
    if (planes != 1) {
        return PictureFault::Planes;
    }
    if (compression != 0) {
        return PictureFault::Compressed;
    }
    const uint32_t colours = picture_colour_count(bits);
    // A shorter table would move the pixel rows, which are read as if the
    // whole table were there; a longer one has nowhere to be.
    if (colours_used != 0 && colours_used != colours) {
        return PictureFault::ColourCount;
    }
    const uint64_t rows_start = uint64_t{header_size} + 4 * uint64_t{colours};
    if (file_offset_bits != 0 && file_offset_bits != rows_start + FILE_HEADER_SIZE) {
        return PictureFault::PixelOffset;
    }
    const uint64_t needed = rows_start + picture_row_bytes(static_cast<uint32_t>(width), bits) *
                                             static_cast<uint64_t>(height);
    if (needed > size) {
        return PictureFault::Truncated;
    }
    return PictureFault::None;
}

PictureFault check_bmp_image(const uint8_t* image, size_t size) {
    if (size < FILE_HEADER_SIZE) {
        return PictureFault::NoFileHeader;
    }
    if (image[0] != 'B' || image[1] != 'M') {
        return PictureFault::NotBitmap;
    }
    return check_packed_dib(image + FILE_HEADER_SIZE, size - FILE_HEADER_SIZE,
                            read_le32(image + 10));
}
