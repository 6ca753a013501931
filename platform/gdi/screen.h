// The drawing layer's side of the screen: what the display and the window
// manager call. Applications never see this; they use the Win16 calls of
// win16/gdi.h.
//
// Locking: everything here, like every GDI call, runs with the system lock
// held (a task, or a SystemLockGuard on the display pump), except
// take_screen_damage(), has_screen_damage() and the damage listener, which
// are safe from any thread.
//
// The screen:
//  - The display owns the framebuffer and hands it over with
//    set_screen_surface(); drawing on screen DCs writes straight into it.
//    Setting an empty surface detaches the screen: screen DCs then draw
//    nothing (memory DCs are unaffected). Changing the surface (a resize)
//    keeps existing DCs valid; they draw on the new one, clipped to it.
//  - Every drawing operation on a screen DC adds the device rectangle it
//    may have changed (already clipped) to the screen damage. The display
//    takes the accumulated damage with take_screen_damage() and redraws only
//    that. The damage listener, if set, is called whenever damage goes from
//    empty to non-empty, so that the display can wake its pump instead of
//    polling; it is called on the drawing thread with the system lock held
//    and must only signal (post an event), never draw or call back here.
//
// Window device contexts (the window manager's GetDC, GetWindowDC,
// BeginPaint):
//  - create_window_dc() makes a DC on the screen whose logical (0, 0) sits
//    at `origin` in screen pixels (the client area's top-left for GetDC and
//    BeginPaint, the window's for GetWindowDC) and that draws only inside
//    `visible` (the window's visible region in screen pixels, as disjoint
//    rectangles: the window manager subtracts children and siblings).
//    For BeginPaint, pass the update region in `update` (screen pixels): the
//    DC then also clips to it. IntersectClipRect and SelectClipRgn narrow
//    the DC's clip further but never widen it past visible ∩ update.
//  - The DC starts with the default state (stock black pen, white brush,
//    system font, black text on white, opaque, R2_COPYPEN, default palette,
//    window and viewport origins 0).
//  - release_window_dc() ends it (ReleaseDC, EndPaint); it returns false for
//    a handle that is not a live window DC (a memory DC is refused: the
//    application frees those with DeleteDC). DeleteDC refuses window DCs.
//  - window_of_dc() gives the window a DC was made for (WindowFromDC).
//
// Screenshots: write_png() writes a rectangle of a surface (clipped to it)
// as an 8-bit RGB PNG with libpng. For the whole screen pass
// screen_surface() and its full rectangle; for one window with its children
// pass the window's rectangle on screen.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "gdi/surface.h"
#include "win16/types.h"

namespace win16::gdi {

void set_screen_surface(const Surface& surface);
Surface screen_surface();

// The damage accumulated since the last call, as disjoint rectangles in
// screen pixels (nearby rectangles merged; many small ones collapse into
// their bounding box), and clears it.
RectList take_screen_damage();
bool has_screen_damage();
// For the display itself, e.g. after it replaced the surface contents.
void add_screen_damage(const DeviceRect& rect);
void set_damage_listener(std::function<void()> listener);

struct WindowDcGeometry {
    HWND window;      // the window the DC belongs to (WindowFromDC)
    int origin_x = 0; // screen position of logical (0, 0)
    int origin_y = 0;
    RectList visible;               // screen pixels; empty = draws nothing
    std::optional<RectList> update; // BeginPaint's update region, screen pixels
};

// 0 when no handle is left.
HDC create_window_dc(const WindowDcGeometry& geometry);
bool release_window_dc(HDC dc);
HWND window_of_dc(HDC dc);

// True on success; on failure `error` (if given) says why.
bool write_png(const Surface& surface, const DeviceRect& rect, const std::string& path,
               std::string* error = nullptr);

} // namespace win16::gdi
