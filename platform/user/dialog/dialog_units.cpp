#include "user/dialog/dialog_units.h"

#include "gdi/scoped.h"
#include "win16/message_params.h"

#include <cstdlib>

namespace win16::user::dialog {

int mul_div(int a, int b, int c) {
    if (c == 0) {
        return -1;
    }
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(static_cast<long long>(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude =
        (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

BaseUnits base_units_from_metrics(const TEXTMETRIC& metrics, int alphabet_width) {
    BaseUnits base;
    base.cy = metrics.tmHeight;
    // TMPF_FIXED_PITCH set means a *variable* pitch font (a Win16 quirk of
    // the flag's name).
    const bool variable = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0;
    if (variable && alphabet_width > 0) {
        base.cx = (alphabet_width / 26 + 1) / 2;
    } else {
        base.cx = metrics.tmAveCharWidth;
    }
    if (base.cx <= 0) {
        base.cx = 1;
    }
    if (base.cy <= 0) {
        base.cy = 1;
    }
    return base;
}

BaseUnits base_units_of_font(HFONT font) {
    const gdi::WindowDc screen(GetDC(HWND()));
    const HDC dc = screen.get();
    const gdi::ScopedSelect select_font(dc, font ? HGDIOBJ(font) : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    const int width = win16::crack_extent(GetTextExtent(dc, kAlphabet, 52)).cx;
    return base_units_from_metrics(metrics, width);
}

RECT map_rect(const RECT& rect, BaseUnits base) {
    RECT r;
    r.left = static_cast<int16_t>(du_to_x(rect.left, base));
    r.right = static_cast<int16_t>(du_to_x(rect.right, base));
    r.top = static_cast<int16_t>(du_to_y(rect.top, base));
    r.bottom = static_cast<int16_t>(du_to_y(rect.bottom, base));
    return r;
}

} // namespace win16::user::dialog
