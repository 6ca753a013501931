#include "gdi/env.h"

#include <atomic>

#include "win16/kernel.h"

namespace win16::gdi::env {
namespace {

std::atomic<int> g_desktop_dpi{96};

} // namespace

int logical_pixels_per_inch() {
    return GetProfileInt("Desktop", "LogPixels", g_desktop_dpi.load()) == 120 ? 120 : 96;
}

void set_desktop_pixels_per_inch(int dpi) {
    g_desktop_dpi.store(dpi == 120 ? 120 : 96);
}

std::string font_family(const std::string& face, const std::string& fallback) {
    char buffer[256];
    GetProfileString("Fonts", face.c_str(), fallback.c_str(), buffer, sizeof buffer);
    return buffer[0] ? std::string(buffer) : fallback;
}

bool text_smoothing() {
    return GetProfileInt("Fonts", "Smoothing", 1) != 0;
}

std::optional<std::span<uint8_t>> global_extent(const void* p) {
    if (!p)
        return std::nullopt;
    HGLOBAL block = GlobalHandle(p);
    if (!block)
        return std::nullopt;
    auto* base = static_cast<uint8_t*>(GlobalLock(block));
    DWORD size = GlobalSize(block);
    GlobalUnlock(block);
    auto* at = static_cast<const uint8_t*>(p);
    if (!base || at < base || at >= base + size)
        return std::nullopt;
    size_t offset = static_cast<size_t>(at - base);
    return std::span<uint8_t>(base + offset, size - offset);
}

std::optional<std::span<const uint8_t>> bitmap_resource(HINSTANCE instance, LPCSTR name) {
    HRSRC found = FindResource(instance, name, RT_BITMAP);
    if (!found)
        return std::nullopt;
    DWORD size = SizeofResource(instance, found);
    HGLOBAL loaded = LoadResource(instance, found);
    if (!loaded)
        return std::nullopt;
    const void* data = LockResource(loaded);
    if (!data)
        return std::nullopt;
    // The block stays loaded for the module's life: LoadBitmap copies the
    // pixels into a bitmap at once, and the copy of a resource is shared by
    // every later LoadResource of it.
    return std::span<const uint8_t>(static_cast<const uint8_t*>(data), size);
}

} // namespace win16::gdi::env
