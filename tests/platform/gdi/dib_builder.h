// Builds packed DIBs (header, colour table, rows) for tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "win16/gdi.h"

struct DibBuilder {
    int width = 1;
    int height = 1; // negative: top-down
    int bit_count = 8;
    std::vector<RGBQUAD> colors;
    // Pixel values (indexes, or 0x00RRGGBB for 24 bits), top row first.
    std::vector<uint32_t> pixels;

    size_t stride() const { return ((static_cast<size_t>(width) * bit_count + 31) / 32) * 4; }
    size_t rows() const { return static_cast<size_t>(height < 0 ? -height : height); }

    std::vector<uint8_t> header_and_table() const {
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bit_count);
        h.biClrUsed = static_cast<DWORD>(colors.size());
        std::vector<uint8_t> out(sizeof h + colors.size() * 4);
        std::memcpy(out.data(), &h, sizeof h);
        if (!colors.empty())
            std::memcpy(out.data() + sizeof h, colors.data(), colors.size() * 4);
        return out;
    }

    std::vector<uint8_t> rows_bytes() const {
        std::vector<uint8_t> out(stride() * rows(), 0);
        for (size_t r = 0; r < rows(); ++r) {
            // Stored order: bottom row first unless top-down.
            size_t stored = height < 0 ? r : rows() - 1 - r;
            uint8_t* row = out.data() + stored * stride();
            for (int x = 0; x < width; ++x) {
                uint32_t v = pixels[r * static_cast<size_t>(width) + static_cast<size_t>(x)];
                switch (bit_count) {
                case 1:
                    row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8));
                    break;
                case 4:
                    row[x / 2] |= static_cast<uint8_t>((v & 15) << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    row[x] = static_cast<uint8_t>(v);
                    break;
                default:
                    row[x * 3] = static_cast<uint8_t>(v);
                    row[x * 3 + 1] = static_cast<uint8_t>(v >> 8);
                    row[x * 3 + 2] = static_cast<uint8_t>(v >> 16);
                }
            }
        }
        return out;
    }

    std::vector<uint8_t> packed() const {
        auto out = header_and_table();
        auto r = rows_bytes();
        out.insert(out.end(), r.begin(), r.end());
        return out;
    }
};
