// Checks of a packed device-independent bitmap (a .BMP file without its
// 14-byte file header) before anything reads or paints it.
//
// A picture reaches the framework from a file the user named (the calendar's
// optional picture next to its program) or from a module's resources. The
// painter trusts the header's width, height and bits per pixel and takes the
// pixel rows to follow a full colour table directly, so every field it relies
// on is checked here once, at load time, with the arithmetic in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PictureFault {
    None,
    NoFileHeader, // fewer than 14 bytes
    NotBitmap,    // the file does not start with "BM"
    NoInfoHeader, // fewer than 40 bytes after the file header
    HeaderSize,   // the info header is not the 40-byte kind
    BadSize,      // width or height zero or negative
    TooLarge,     // width or height beyond what the painter takes
    BitsPerPixel, // not 1, 4, 8 or 24
    Planes,       // not one plane
    Compressed,   // compressed pixel data
    ColourCount,  // more colours named than the table has room for
    PixelOffset,  // the pixel rows do not follow the colour table
    Truncated,    // the rows do not fit in the bytes that are there
    FileTooLarge, // more than a picture block can hold
};

// Text for the debug output and for tools: "bits per pixel must be 1, 4, 8
// or 24".
const char* picture_fault_text(PictureFault fault);

// Colour table entries for a bits-per-pixel value: 2, 16, 256, or 0.
uint32_t picture_colour_count(uint16_t bits_per_pixel);

// Bytes of pixel rows of a picture: rows padded to four bytes.
uint64_t picture_row_bytes(uint32_t width, uint16_t bits_per_pixel);

// Checks a packed DIB of size bytes. file_offset_bits is the file header's
// pixel offset (0 when the picture did not come with a file header, or when
// the file leaves it unset).
PictureFault check_packed_dib(const uint8_t* dib, size_t size, uint32_t file_offset_bits);

// Checks a whole .BMP image (file header included).
PictureFault check_bmp_image(const uint8_t* image, size_t size);
