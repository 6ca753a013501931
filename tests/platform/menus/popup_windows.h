// The popup menu windows a session shows, for tests that click into them.
#pragma once

#include <vector>

#include "testing/harness.h"

namespace menu_tests {

// Screen rectangles of the visible popup menu windows, outermost first.
inline std::vector<RECT> visible_popups(const win16::testing::Session& s) {
    std::vector<RECT> rects;
    for (const win16::testing::WindowInfo& w : s.window_tree()) {
        if (w.class_name == "#32768" && w.visible) {
            rects.push_back(w.rect);
        }
    }
    return rects;
}

} // namespace menu_tests
