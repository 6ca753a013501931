#include "gdi/dc.h"

#include "gdi/screen.h"
#include "kernel/process_wide.h"

namespace win16::gdi {

BitmapSelection::BitmapSelection(std::shared_ptr<Bitmap> bitmap, uint16_t dc)
    : m_bitmap(std::move(bitmap)), m_dc(dc) {
    hold();
}

BitmapSelection::BitmapSelection(const BitmapSelection& other)
    : m_bitmap(other.m_bitmap), m_dc(other.m_dc) {
    hold();
}

BitmapSelection& BitmapSelection::operator=(const BitmapSelection& other) {
    if (this != &other) {
        drop();
        m_bitmap = other.m_bitmap;
        m_dc = other.m_dc;
        hold();
    }
    return *this;
}

BitmapSelection::~BitmapSelection() {
    drop();
}

void BitmapSelection::hold() {
    if (!m_bitmap || m_bitmap->stock)
        return;
    if (m_bitmap->select_count++ == 0)
        m_bitmap->owner_dc = m_dc;
}

void BitmapSelection::drop() {
    if (!m_bitmap || m_bitmap->stock)
        return;
    if (--m_bitmap->select_count == 0)
        m_bitmap->owner_dc = 0;
    m_bitmap.reset();
}

DeviceRect Dc::to_device(int left, int top, int right, int bottom) const {
    return {to_device_x(left), to_device_y(top), to_device_x(right), to_device_y(bottom)};
}

Surface Dc::surface() const {
    if (type == Type::Window)
        return screen_surface();
    const auto& bitmap = state.bitmap.bitmap();
    return bitmap ? bitmap->surface() : Surface{};
}

bool Dc::mono() const {
    if (type == Type::Window)
        return false;
    const auto& bitmap = state.bitmap.bitmap();
    return !bitmap || bitmap->mono;
}

RectList Dc::base_clip() const {
    Surface s = surface();
    if (s.empty())
        return {};
    DeviceRect bounds{0, 0, s.width, s.height};
    if (type == Type::Window)
        return intersect(window_clip, bounds);
    return {bounds};
}

RectList Dc::clip() const {
    RectList base = base_clip();
    if (!state.app_clip)
        return base;
    return intersect(base, *state.app_clip);
}

const std::vector<PALETTEENTRY>& Dc::palette_entries() const {
    struct NoPalette;
    return state.palette ? state.palette->entries
                         : kernel::process_wide<const std::vector<PALETTEENTRY>, NoPalette>();
}

uint32_t Dc::device_pixel(COLORREF color) const {
    uint32_t p = pixel_of(color, palette_entries());
    return mono() ? mono_of(p) : p;
}

std::shared_ptr<Dc> find_dc(HDC dc) {
    return find_as<Dc>(static_cast<uint16_t>(dc), ObjectKind::Dc);
}

void reset_dc_state(Dc& dc) {
    DcState s;
    s.pen = std::static_pointer_cast<Pen>(stock_object(BLACK_PEN));
    s.brush = std::static_pointer_cast<Brush>(stock_object(WHITE_BRUSH));
    s.font = std::static_pointer_cast<Font>(stock_object(SYSTEM_FONT));
    s.palette = std::static_pointer_cast<Palette>(stock_object(DEFAULT_PALETTE));
    if (dc.type == Dc::Type::Memory)
        s.bitmap = BitmapSelection(stock_bitmap(), dc.handle);
    dc.state = std::move(s);
    dc.saved.clear();
}

std::shared_ptr<Dc> make_dc(Dc::Type type) {
    auto dc = std::make_shared<Dc>(type);
    if (add_object(dc) == 0)
        return nullptr;
    reset_dc_state(*dc);
    return dc;
}

} // namespace win16::gdi
