// calart: draws the calendar's artwork with cairo and writes it in the
// forms the program's resources take.
//
//   calart <output folder> [--preview <folder>]
//
// writes
//   yulecal.bmp         the calendar picture: 640 x 480, 8 bits per pixel,
//                       bottom-up, reduced to 256 colours by libimagequant
//   yulecal-large.bmp   the same picture at 1600 x 1200 in true colour
//                       (24 bits per pixel), for big screens
//   day101.cur..day125.cur  the day cursors (CURSORSHAPE + AND + XOR masks)
//   class12.cur         the window-class cursor
//   icon11.ico          the program icon, in the same mask form
//   icons/hicolor/...   the calendar's and the MIDI Player's colour icons
//                       for desktop menus, at 16 to 256 pixels and as SVG
// and, with --preview, PNG pictures of the picture and the masks enlarged.
//
// Everything is drawn here from code, with fixed seeds, so that a build
// gives the same bytes every time.
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <libimagequant.h>

#include "tools/common/dib_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kCols = 5;
constexpr int kRows = 5;
constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double r, g, b;
};

constexpr Rgb kGold{0.98, 0.80, 0.32};
constexpr Rgb kDeepGold{0.72, 0.50, 0.12};
constexpr Rgb kRed{0.84, 0.11, 0.16};
constexpr Rgb kDeepRed{0.55, 0.04, 0.09};
constexpr Rgb kGreen{0.13, 0.58, 0.27};
constexpr Rgb kDeepGreen{0.05, 0.36, 0.16};
constexpr Rgb kSnow{0.97, 0.98, 1.00};
constexpr Rgb kIce{0.72, 0.84, 0.97};
constexpr Rgb kBrown{0.50, 0.30, 0.13};
constexpr Rgb kDarkBrown{0.32, 0.18, 0.07};
constexpr Rgb kSkin{0.98, 0.85, 0.72};
constexpr Rgb kFlame{1.00, 0.86, 0.35};
constexpr Rgb kInk{0.10, 0.08, 0.10};

void set(cairo_t* cr, Rgb c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Fills the current path with `fill` and strokes it with `line` at `width`
// (in the current units).
void fill_stroke(cairo_t* cr, Rgb fill, Rgb line, double width) {
    set(cr, fill);
    cairo_fill_preserve(cr);
    set(cr, line);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void circle(cairo_t* cr, double x, double y, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
}

// An ellipse around x, y with radii rx, ry, turned by `angle`.
void ellipse(cairo_t* cr, double x, double y, double rx, double ry, double angle = 0) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_scale(cr, rx, ry);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// A manger's trough: a trapezoid, wider at its top edge, about x = 0.
void trough_path(cairo_t* cr, double top, double top_half, double bottom, double bottom_half) {
    cairo_move_to(cr, -top_half, top);
    cairo_line_to(cr, top_half, top);
    cairo_line_to(cr, bottom_half, bottom);
    cairo_line_to(cr, -bottom_half, bottom);
    cairo_close_path(cr);
}

void star_path(cairo_t* cr, double x, double y, int points, double outer, double inner,
               double turn = -kPi / 2) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 2 * points; ++i) {
        double a = turn + i * kPi / points;
        double r = (i % 2) ? inner : outer;
        if (i == 0)
            cairo_move_to(cr, x + r * std::cos(a), y + r * std::sin(a));
        else
            cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void glow(cairo_t* cr, double x, double y, double r, Rgb c, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    circle(cr, x, y, r);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// A small deterministic generator (xorshift), so that the snow and the
// stars fall the same way in every build.
struct Random {
    uint32_t state;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state & 0xFFFFFF) / double(0x1000000);
    }
};

// ---- the 25 motifs --------------------------------------------------------
// Each is drawn around 0,0 in units where the motif fills -1..1; the caller
// scales a unit to about 28 pixels.

void motif_star(cairo_t* cr) {
    glow(cr, 0, 0, 1.1, kFlame, 0.45);
    star_path(cr, 0, 0.05, 5, 0.95, 0.40);
    fill_stroke(cr, kGold, kDeepGold, 0.06);
    star_path(cr, 0, 0.05, 5, 0.45, 0.19);
    set(cr, kSnow, 0.55);
    cairo_fill(cr);
}

void motif_bell(cairo_t* cr) {
    cairo_move_to(cr, -0.08, -0.78);
    cairo_curve_to(cr, -0.55, -0.72, -0.55, -0.15, -0.62, 0.25);
    cairo_curve_to(cr, -0.66, 0.45, -0.82, 0.5, -0.82, 0.6);
    cairo_line_to(cr, 0.82, 0.6);
    cairo_curve_to(cr, 0.82, 0.5, 0.66, 0.45, 0.62, 0.25);
    cairo_curve_to(cr, 0.55, -0.15, 0.55, -0.72, 0.08, -0.78);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(-0.8, 0, 0.8, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, kDeepGold.r, kDeepGold.g, kDeepGold.b);
    cairo_pattern_add_color_stop_rgb(p, 0.4, 1.0, 0.92, 0.55);
    cairo_pattern_add_color_stop_rgb(p, 1, kDeepGold.r, kDeepGold.g, kDeepGold.b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set(cr, kDarkBrown);
    cairo_set_line_width(cr, 0.05);
    cairo_stroke(cr);
    circle(cr, 0, 0.72, 0.16);
    fill_stroke(cr, kGold, kDarkBrown, 0.05);
    // The bow on the crown.
    for (int side : {-1, 1}) {
        cairo_move_to(cr, 0, -0.82);
        cairo_curve_to(cr, side * 0.3, -1.1, side * 0.55, -0.95, side * 0.45, -0.72);
        cairo_close_path(cr);
        fill_stroke(cr, kRed, kDeepRed, 0.04);
    }
    circle(cr, 0, -0.8, 0.1);
    fill_stroke(cr, kRed, kDeepRed, 0.04);
}

void motif_candle(cairo_t* cr) {
    glow(cr, 0, -0.6, 0.8, kFlame, 0.6);
    rounded_rect(cr, -0.26, -0.25, 0.52, 1.15, 0.06);
    cairo_pattern_t* p = cairo_pattern_create_linear(-0.26, 0, 0.26, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, kDeepRed.r, kDeepRed.g, kDeepRed.b);
    cairo_pattern_add_color_stop_rgb(p, 0.35, 0.95, 0.3, 0.3);
    cairo_pattern_add_color_stop_rgb(p, 1, kDeepRed.r, kDeepRed.g, kDeepRed.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Wax running over the rim.
    cairo_move_to(cr, -0.26, -0.22);
    cairo_curve_to(cr, -0.2, 0.0, -0.12, 0.05, -0.1, -0.15);
    cairo_curve_to(cr, -0.05, 0.25, 0.05, 0.25, 0.06, -0.12);
    cairo_line_to(cr, 0.26, -0.22);
    cairo_line_to(cr, 0.26, -0.25);
    cairo_line_to(cr, -0.26, -0.25);
    cairo_close_path(cr);
    set(cr, {1.0, 0.55, 0.55});
    cairo_fill(cr);
    set(cr, kInk);
    cairo_set_line_width(cr, 0.05);
    cairo_move_to(cr, 0, -0.25);
    cairo_line_to(cr, 0, -0.38);
    cairo_stroke(cr);
    cairo_move_to(cr, 0, -0.95);
    cairo_curve_to(cr, 0.22, -0.6, 0.2, -0.36, 0, -0.34);
    cairo_curve_to(cr, -0.2, -0.36, -0.22, -0.6, 0, -0.95);
    set(cr, kFlame);
    cairo_fill(cr);
    cairo_move_to(cr, 0, -0.7);
    cairo_curve_to(cr, 0.1, -0.5, 0.08, -0.4, 0, -0.39);
    cairo_curve_to(cr, -0.08, -0.4, -0.1, -0.5, 0, -0.7);
    set(cr, {1.0, 0.55, 0.1});
    cairo_fill(cr);
    // A sprig of holly at the foot.
    for (int side : {-1, 1}) {
        ellipse(cr, side * 0.42, 0.85, 0.28, 0.12, side * 0.5);
        set(cr, kGreen);
        cairo_fill(cr);
    }
}

void motif_tree(cairo_t* cr) {
    rounded_rect(cr, -0.13, 0.62, 0.26, 0.32, 0.04);
    set(cr, kBrown);
    cairo_fill(cr);
    const double tiers[3][3] = {{-0.72, 0.42, 0.25}, {-0.40, 0.66, 0.42}, {-0.05, 0.88, 0.62}};
    for (auto [top, half, bottom] : tiers) {
        (void)top;
        cairo_move_to(cr, 0, top - 0.12);
        cairo_line_to(cr, half, bottom + 0.05);
        cairo_curve_to(cr, half * 0.4, bottom - 0.05, -half * 0.4, bottom - 0.05, -half,
                       bottom + 0.05);
        cairo_close_path(cr);
        fill_stroke(cr, kGreen, kDeepGreen, 0.05);
    }
    // A garland and baubles.
    set(cr, kGold);
    cairo_set_line_width(cr, 0.05);
    cairo_move_to(cr, -0.34, -0.12);
    cairo_curve_to(cr, -0.1, 0.0, 0.15, -0.02, 0.42, -0.18);
    cairo_move_to(cr, -0.58, 0.5);
    cairo_curve_to(cr, -0.2, 0.62, 0.25, 0.6, 0.62, 0.42);
    cairo_stroke(cr);
    const double baubles[][2] = {{-0.2, 0.25}, {0.3, 0.35},  {0.05, -0.3}, {-0.45, 0.55},
                                 {0.5, 0.58},  {0.12, 0.62}, {-0.05, 0.12}};
    const Rgb colours[] = {kRed, kGold, kRed, kIce, kRed, kGold, kIce};
    for (size_t i = 0; i < std::size(baubles); ++i) {
        circle(cr, baubles[i][0], baubles[i][1], 0.075);
        set(cr, colours[i]);
        cairo_fill(cr);
    }
    star_path(cr, 0, -0.9, 5, 0.2, 0.08);
    fill_stroke(cr, kGold, kDeepGold, 0.03);
}

void holly_leaf(cairo_t* cr, double angle) {
    cairo_save(cr);
    cairo_rotate(cr, angle);
    // A leaf along +x with three points on each edge.
    cairo_move_to(cr, 0, 0);
    const double xs[] = {0.18, 0.42, 0.66, 0.9};
    for (int i = 0; i < 4; ++i) {
        double w = (i == 3) ? 0.0 : 0.26;
        cairo_curve_to(cr, xs[i] - 0.12, -0.12, xs[i] - 0.08, -w - 0.06, xs[i], -w);
    }
    for (int i = 3; i >= 0; --i) {
        double x0 = i ? xs[i - 1] : 0.0;
        double w = i ? 0.26 : 0.0;
        cairo_curve_to(cr, xs[i] - 0.08, 0.14, x0 + 0.04, w + 0.06, x0, w);
    }
    cairo_close_path(cr);
    fill_stroke(cr, kGreen, kDeepGreen, 0.04);
    set(cr, kDeepGreen);
    cairo_set_line_width(cr, 0.03);
    cairo_move_to(cr, 0.02, 0);
    cairo_line_to(cr, 0.86, 0);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void motif_holly(cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, 0, 0.12);
    cairo_scale(cr, 1.2, 1.2);
    holly_leaf(cr, -kPi + 0.45);
    holly_leaf(cr, -0.45);
    holly_leaf(cr, kPi / 2 + 0.1);
    const double berries[][2] = {{-0.13, -0.1}, {0.13, -0.1}, {0, 0.1}};
    for (auto& b : berries) {
        circle(cr, b[0], b[1], 0.15);
        fill_stroke(cr, kRed, kDeepRed, 0.03);
        circle(cr, b[0] - 0.05, b[1] - 0.05, 0.04);
        set(cr, kSnow, 0.8);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void motif_snowflake(cairo_t* cr) {
    glow(cr, 0, 0, 1.0, kIce, 0.35);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int pass = 0; pass < 2; ++pass) {
        set(cr, pass ? kSnow : Rgb{0.35, 0.55, 0.85});
        cairo_set_line_width(cr, pass ? 0.09 : 0.16);
        for (int i = 0; i < 6; ++i) {
            cairo_save(cr);
            cairo_rotate(cr, i * kPi / 3);
            cairo_move_to(cr, 0, 0);
            cairo_line_to(cr, 0, -0.92);
            for (double at : {-0.38, -0.64}) {
                double len = at < -0.5 ? 0.2 : 0.28;
                cairo_move_to(cr, 0, at);
                cairo_line_to(cr, -len, at - len);
                cairo_move_to(cr, 0, at);
                cairo_line_to(cr, len, at - len);
            }
            cairo_stroke(cr);
            cairo_restore(cr);
        }
    }
    circle(cr, 0, 0, 0.12);
    set(cr, kSnow);
    cairo_fill(cr);
}

void motif_gift(cairo_t* cr) {
    cairo_rectangle(cr, -0.72, -0.25, 1.44, 1.05);
    fill_stroke(cr, kRed, kDeepRed, 0.05);
    cairo_rectangle(cr, -0.82, -0.48, 1.64, 0.3);
    fill_stroke(cr, {0.92, 0.2, 0.22}, kDeepRed, 0.05);
    cairo_rectangle(cr, -0.13, -0.48, 0.26, 1.28);
    fill_stroke(cr, kGold, kDeepGold, 0.04);
    for (int side : {-1, 1}) {
        cairo_move_to(cr, 0, -0.5);
        cairo_curve_to(cr, side * 0.2, -1.0, side * 0.75, -0.95, side * 0.55, -0.62);
        cairo_curve_to(cr, side * 0.45, -0.5, side * 0.2, -0.48, 0, -0.5);
        fill_stroke(cr, kGold, kDeepGold, 0.04);
    }
    circle(cr, 0, -0.52, 0.1);
    fill_stroke(cr, kGold, kDeepGold, 0.04);
    // White dots on the paper.
    set(cr, kSnow, 0.85);
    for (double x : {-0.5, -0.35, 0.35, 0.5})
        for (double y : {0.0, 0.3, 0.6}) {
            circle(cr, x + (y == 0.3 ? 0.07 : 0), y, 0.05);
            cairo_fill(cr);
        }
}

void motif_angel(cairo_t* cr) {
    glow(cr, 0, -0.1, 1.05, kFlame, 0.3);
    for (int side : {-1, 1}) {
        cairo_move_to(cr, side * 0.1, -0.25);
        cairo_curve_to(cr, side * 0.6, -0.85, side * 1.0, -0.55, side * 0.95, -0.15);
        cairo_curve_to(cr, side * 0.85, 0.15, side * 0.45, 0.2, side * 0.12, 0.05);
        cairo_close_path(cr);
        fill_stroke(cr, kIce, {0.45, 0.6, 0.85}, 0.04);
    }
    cairo_move_to(cr, 0, -0.42);
    cairo_line_to(cr, 0.5, 0.9);
    cairo_curve_to(cr, 0.2, 0.98, -0.2, 0.98, -0.5, 0.9);
    cairo_close_path(cr);
    fill_stroke(cr, kSnow, {0.6, 0.65, 0.8}, 0.04);
    cairo_move_to(cr, -0.3, 0.35);
    cairo_line_to(cr, 0.3, 0.35);
    set(cr, kGold);
    cairo_set_line_width(cr, 0.07);
    cairo_stroke(cr);
    circle(cr, 0, -0.55, 0.2);
    fill_stroke(cr, kSkin, {0.75, 0.55, 0.4}, 0.03);
    ellipse(cr, 0, -0.86, 0.28, 0.08);
    set(cr, kGold);
    cairo_set_line_width(cr, 0.06);
    cairo_stroke(cr);
}

void motif_bauble(cairo_t* cr) {
    set(cr, kGold);
    cairo_set_line_width(cr, 0.05);
    circle(cr, 0, -0.88, 0.1);
    cairo_stroke(cr);
    rounded_rect(cr, -0.16, -0.8, 0.32, 0.18, 0.03);
    fill_stroke(cr, kGold, kDeepGold, 0.03);
    cairo_pattern_t* p = cairo_pattern_create_radial(-0.25, -0.2, 0.05, 0, 0.1, 0.78);
    cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.6, 0.6);
    cairo_pattern_add_color_stop_rgb(p, 0.5, kRed.r, kRed.g, kRed.b);
    cairo_pattern_add_color_stop_rgb(p, 1, kDeepRed.r * 0.8, kDeepRed.g, kDeepRed.b);
    circle(cr, 0, 0.1, 0.72);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // A gold band with a zigzag.
    set(cr, kGold);
    cairo_set_line_width(cr, 0.06);
    cairo_move_to(cr, -0.7, 0.1);
    for (int i = 1; i <= 8; ++i)
        cairo_line_to(cr, -0.7 + i * 0.175, 0.1 + ((i % 2) ? -0.12 : 0.0));
    cairo_stroke(cr);
    circle(cr, -0.28, -0.2, 0.08);
    set(cr, kSnow, 0.9);
    cairo_fill(cr);
}

void motif_candy_cane(cairo_t* cr) {
    auto path = [cr] {
        cairo_move_to(cr, 0.25, 0.9);
        cairo_line_to(cr, 0.25, -0.35);
        cairo_arc_negative(cr, -0.05, -0.35, 0.3, 0, -kPi);
        cairo_line_to(cr, -0.35, -0.15);
    };
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    path();
    set(cr, kDeepRed);
    cairo_set_line_width(cr, 0.34);
    cairo_stroke(cr);
    path();
    set(cr, kSnow);
    cairo_set_line_width(cr, 0.26);
    cairo_stroke(cr);
    path();
    set(cr, kRed);
    const double dash[] = {0.12, 0.14};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    // A green bow where the crook begins.
    for (int side : {-1, 1}) {
        cairo_move_to(cr, 0.25, -0.2);
        cairo_line_to(cr, 0.25 + side * 0.35, -0.38);
        cairo_line_to(cr, 0.25 + side * 0.35, -0.02);
        cairo_close_path(cr);
        fill_stroke(cr, kGreen, kDeepGreen, 0.03);
    }
}

void motif_stocking(cairo_t* cr) {
    cairo_move_to(cr, -0.38, -0.55);
    cairo_line_to(cr, 0.22, -0.55);
    cairo_line_to(cr, 0.22, 0.28);
    cairo_curve_to(cr, 0.6, 0.38, 0.82, 0.5, 0.75, 0.78);
    cairo_curve_to(cr, 0.68, 1.0, 0.3, 0.98, 0.0, 0.9);
    cairo_curve_to(cr, -0.35, 0.8, -0.42, 0.6, -0.38, 0.35);
    cairo_close_path(cr);
    fill_stroke(cr, kRed, kDeepRed, 0.05);
    // Heel, toe, a stripe and the cuff.
    cairo_move_to(cr, -0.39, 0.55);
    cairo_curve_to(cr, -0.2, 0.55, -0.05, 0.7, -0.05, 0.88);
    set(cr, kSnow);
    cairo_set_line_width(cr, 0.08);
    cairo_stroke(cr);
    cairo_rectangle(cr, -0.38, 0.0, 0.6, 0.1);
    set(cr, kGreen);
    cairo_fill(cr);
    rounded_rect(cr, -0.48, -0.85, 0.8, 0.34, 0.1);
    fill_stroke(cr, kSnow, kIce, 0.04);
    set(cr, kGold);
    cairo_set_line_width(cr, 0.05);
    circle(cr, 0.3, -0.88, 0.1);
    cairo_stroke(cr);
}

void motif_wreath(cairo_t* cr) {
    Random rnd{0x5EED1234};
    for (int i = 0; i < 28; ++i) {
        double a = i * 2 * kPi / 28;
        double r = 0.62 + (rnd.next() - 0.5) * 0.12;
        ellipse(cr, r * std::cos(a), r * std::sin(a), 0.26, 0.12, a + (i % 2 ? 0.6 : -0.6));
        set(cr, (i % 3) ? kGreen : kDeepGreen);
        cairo_fill(cr);
    }
    for (int i = 0; i < 7; ++i) {
        double a = -kPi / 2 + i * 2 * kPi / 7 + 0.3;
        circle(cr, 0.62 * std::cos(a), 0.62 * std::sin(a), 0.08);
        fill_stroke(cr, kRed, kDeepRed, 0.02);
    }
    // The bow at the foot.
    for (int side : {-1, 1}) {
        cairo_move_to(cr, 0, 0.68);
        cairo_curve_to(cr, side * 0.2, 0.35, side * 0.5, 0.45, side * 0.42, 0.72);
        cairo_curve_to(cr, side * 0.35, 0.9, side * 0.15, 0.8, 0, 0.68);
        fill_stroke(cr, kRed, kDeepRed, 0.03);
        cairo_move_to(cr, side * 0.04, 0.72);
        cairo_line_to(cr, side * 0.3, 1.0);
        cairo_line_to(cr, side * 0.12, 1.0);
        cairo_close_path(cr);
        fill_stroke(cr, kRed, kDeepRed, 0.03);
    }
    circle(cr, 0, 0.68, 0.09);
    fill_stroke(cr, kRed, kDeepRed, 0.03);
}

void motif_sheep(cairo_t* cr) {
    set(cr, kInk);
    cairo_set_line_width(cr, 0.1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (double x : {-0.42, -0.2, 0.2, 0.42}) {
        cairo_move_to(cr, x, 0.3);
        cairo_line_to(cr, x, 0.78);
    }
    cairo_stroke(cr);
    const double puffs[][3] = {{-0.45, 0.05, 0.3}, {-0.15, -0.1, 0.32}, {0.2, -0.08, 0.32},
                               {0.45, 0.08, 0.28}, {-0.3, 0.3, 0.28},   {0.05, 0.3, 0.3},
                               {0.35, 0.3, 0.26}};
    for (auto& p : puffs) {
        circle(cr, p[0], p[1], p[2] + 0.04);
        set(cr, {0.6, 0.62, 0.7});
        cairo_fill(cr);
    }
    for (auto& p : puffs) {
        circle(cr, p[0], p[1], p[2]);
        set(cr, kSnow);
        cairo_fill(cr);
    }
    ellipse(cr, -0.72, -0.12, 0.2, 0.27, 0.3);
    set(cr, kInk);
    cairo_fill(cr);
    circle(cr, -0.74, -0.16, 0.035);
    set(cr, kSnow);
    cairo_fill(cr);
    // A red ribbon with a little bell.
    set(cr, kRed);
    cairo_set_line_width(cr, 0.07);
    cairo_move_to(cr, -0.6, -0.3);
    cairo_curve_to(cr, -0.52, -0.1, -0.5, 0.05, -0.56, 0.15);
    cairo_stroke(cr);
    circle(cr, -0.56, 0.2, 0.07);
    set(cr, kGold);
    cairo_fill(cr);
}

void motif_lantern(cairo_t* cr) {
    glow(cr, 0, 0.2, 0.9, kFlame, 0.5);
    set(cr, kDeepGold);
    cairo_set_line_width(cr, 0.06);
    circle(cr, 0, -0.9, 0.12);
    cairo_stroke(cr);
    cairo_move_to(cr, -0.3, -0.55);
    cairo_line_to(cr, 0.3, -0.55);
    cairo_line_to(cr, 0.12, -0.78);
    cairo_line_to(cr, -0.12, -0.78);
    cairo_close_path(cr);
    fill_stroke(cr, kGold, kDeepGold, 0.04);
    cairo_rectangle(cr, -0.36, -0.55, 0.72, 1.15);
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0.15, 0.05, 0, 0.15, 0.6);
    cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.95, 0.7);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.95, 0.6, 0.15);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set(cr, kDeepGold);
    cairo_set_line_width(cr, 0.08);
    cairo_stroke(cr);
    cairo_move_to(cr, 0, -0.55);
    cairo_line_to(cr, 0, 0.6);
    cairo_set_line_width(cr, 0.05);
    cairo_stroke(cr);
    cairo_move_to(cr, 0, 0.05);
    cairo_curve_to(cr, 0.12, 0.2, 0.1, 0.35, 0, 0.36);
    cairo_curve_to(cr, -0.1, 0.35, -0.12, 0.2, 0, 0.05);
    set(cr, {1.0, 0.5, 0.1});
    cairo_fill(cr);
    rounded_rect(cr, -0.45, 0.6, 0.9, 0.18, 0.04);
    fill_stroke(cr, kGold, kDeepGold, 0.04);
}

void motif_snowman(cairo_t* cr) {
    const double balls[][3] = {{0, 0.5, 0.42}, {0, -0.05, 0.32}, {0, -0.5, 0.24}};
    for (auto& b : balls) {
        circle(cr, b[0], b[1], b[2]);
        fill_stroke(cr, kSnow, kIce, 0.04);
    }
    // The hat.
    cairo_rectangle(cr, -0.34, -0.73, 0.68, 0.08);
    cairo_rectangle(cr, -0.2, -1.05, 0.4, 0.34);
    set(cr, kInk);
    cairo_fill(cr);
    cairo_rectangle(cr, -0.2, -0.8, 0.4, 0.07);
    set(cr, kRed);
    cairo_fill(cr);
    for (double x : {-0.09, 0.09}) {
        circle(cr, x, -0.55, 0.035);
        set(cr, kInk);
        cairo_fill(cr);
    }
    cairo_move_to(cr, 0, -0.48);
    cairo_line_to(cr, 0.28, -0.44);
    cairo_line_to(cr, 0, -0.41);
    cairo_close_path(cr);
    set(cr, {0.95, 0.5, 0.1});
    cairo_fill(cr);
    for (double y : {-0.1, 0.05, 0.4}) {
        circle(cr, 0, y, 0.04);
        set(cr, kInk);
        cairo_fill(cr);
    }
    // Scarf and stick arms.
    cairo_move_to(cr, -0.26, -0.3);
    cairo_curve_to(cr, -0.1, -0.22, 0.1, -0.22, 0.26, -0.3);
    set(cr, kRed);
    cairo_set_line_width(cr, 0.1);
    cairo_stroke(cr);
    cairo_rectangle(cr, 0.1, -0.28, 0.1, 0.3);
    cairo_fill(cr);
    set(cr, kBrown);
    cairo_set_line_width(cr, 0.05);
    cairo_move_to(cr, -0.3, -0.05);
    cairo_line_to(cr, -0.78, -0.35);
    cairo_move_to(cr, -0.62, -0.25);
    cairo_line_to(cr, -0.7, -0.45);
    cairo_move_to(cr, 0.3, -0.05);
    cairo_line_to(cr, 0.8, -0.3);
    cairo_stroke(cr);
}

void motif_manger(cairo_t* cr) {
    glow(cr, 0, -0.1, 0.9, kFlame, 0.45);
    set(cr, kBrown);
    cairo_set_line_width(cr, 0.1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int side : {-1, 1}) {
        cairo_move_to(cr, side * 0.75, -0.05);
        cairo_line_to(cr, side * 0.35, 0.85);
        cairo_move_to(cr, side * 0.35, -0.05);
        cairo_line_to(cr, side * 0.75, 0.85);
    }
    cairo_stroke(cr);
    // Straw over the rim.
    set(cr, kGold);
    cairo_set_line_width(cr, 0.04);
    for (int i = 0; i < 11; ++i) {
        double x = -0.7 + i * 0.14;
        cairo_move_to(cr, x, 0.05);
        cairo_line_to(cr, x + ((i % 2) ? 0.1 : -0.08), -0.12);
    }
    cairo_stroke(cr);
    // The child, swaddled, and a halo.
    ellipse(cr, 0.05, -0.12, 0.5, 0.2);
    fill_stroke(cr, kSnow, kIce, 0.03);
    circle(cr, -0.42, -0.2, 0.26);
    set(cr, kGold, 0.7);
    cairo_set_line_width(cr, 0.05);
    cairo_stroke(cr);
    circle(cr, -0.42, -0.18, 0.15);
    fill_stroke(cr, kSkin, {0.75, 0.55, 0.4}, 0.03);
    trough_path(cr, 0.02, 0.85, 0.35, 0.7);
    fill_stroke(cr, kBrown, kDarkBrown, 0.04);
    set(cr, kDarkBrown);
    cairo_set_line_width(cr, 0.03);
    cairo_move_to(cr, -0.78, 0.18);
    cairo_line_to(cr, 0.78, 0.18);
    cairo_stroke(cr);
    star_path(cr, 0.55, -0.75, 4, 0.22, 0.06);
    set(cr, kFlame);
    cairo_fill(cr);
}

void motif_trumpet(cairo_t* cr) {
    cairo_save(cr);
    cairo_rotate(cr, -0.35);
    // The bell flares to the right.
    cairo_move_to(cr, -0.9, -0.07);
    cairo_line_to(cr, 0.35, -0.07);
    cairo_curve_to(cr, 0.6, -0.1, 0.75, -0.3, 0.85, -0.42);
    cairo_line_to(cr, 0.85, 0.42);
    cairo_curve_to(cr, 0.75, 0.3, 0.6, 0.1, 0.35, 0.07);
    cairo_line_to(cr, -0.9, 0.07);
    cairo_close_path(cr);
    fill_stroke(cr, kGold, kDeepGold, 0.04);
    ellipse(cr, 0.85, 0, 0.08, 0.42);
    fill_stroke(cr, {1.0, 0.93, 0.6}, kDeepGold, 0.03);
    rounded_rect(cr, -0.55, 0.07, 0.75, 0.22, 0.1);
    set(cr, kDeepGold);
    cairo_set_line_width(cr, 0.06);
    cairo_stroke(cr);
    for (double x : {-0.35, -0.2, -0.05}) {
        cairo_rectangle(cr, x - 0.04, -0.22, 0.08, 0.16);
        fill_stroke(cr, kGold, kDeepGold, 0.03);
    }
    rounded_rect(cr, -1.0, -0.1, 0.12, 0.2, 0.03);
    fill_stroke(cr, kGold, kDeepGold, 0.03);
    // A banner hanging under it.
    cairo_move_to(cr, -0.35, 0.3);
    cairo_line_to(cr, 0.3, 0.3);
    cairo_line_to(cr, 0.3, 0.75);
    cairo_line_to(cr, -0.02, 0.6);
    cairo_line_to(cr, -0.35, 0.75);
    cairo_close_path(cr);
    fill_stroke(cr, kRed, kDeepRed, 0.03);
    cairo_restore(cr);
}

void motif_moon(cairo_t* cr) {
    glow(cr, -0.1, 0, 1.0, kIce, 0.35);
    cairo_push_group(cr);
    circle(cr, -0.1, 0, 0.72);
    set(cr, {1.0, 0.95, 0.7});
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    circle(cr, 0.22, -0.18, 0.6);
    cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    const double stars[][3] = {{0.5, 0.35, 0.2}, {0.7, -0.55, 0.13}, {0.2, 0.75, 0.1}};
    for (auto& s : stars) {
        star_path(cr, s[0], s[1], 5, s[2], s[2] * 0.42);
        set(cr, kGold);
        cairo_fill(cr);
    }
}

void motif_dove(cairo_t* cr) {
    glow(cr, 0, 0, 1.0, kIce, 0.3);
    // Body and head.
    cairo_move_to(cr, -0.75, 0.1);
    cairo_curve_to(cr, -0.6, -0.2, -0.35, -0.3, -0.1, -0.12);
    cairo_curve_to(cr, 0.2, 0.05, 0.55, 0.1, 0.9, 0.35);
    cairo_line_to(cr, 0.75, 0.55);
    cairo_curve_to(cr, 0.4, 0.4, 0.0, 0.45, -0.35, 0.35);
    cairo_curve_to(cr, -0.55, 0.3, -0.7, 0.25, -0.75, 0.1);
    cairo_close_path(cr);
    fill_stroke(cr, kSnow, {0.55, 0.65, 0.82}, 0.04);
    // The raised wing.
    cairo_move_to(cr, -0.2, -0.08);
    cairo_curve_to(cr, -0.1, -0.6, 0.2, -0.9, 0.65, -0.95);
    cairo_curve_to(cr, 0.5, -0.7, 0.45, -0.45, 0.55, -0.3);
    cairo_curve_to(cr, 0.35, -0.3, 0.25, -0.2, 0.2, 0.05);
    cairo_close_path(cr);
    fill_stroke(cr, kSnow, {0.55, 0.65, 0.82}, 0.04);
    circle(cr, -0.55, -0.02, 0.035);
    set(cr, kInk);
    cairo_fill(cr);
    cairo_move_to(cr, -0.74, 0.06);
    cairo_line_to(cr, -0.88, 0.12);
    cairo_line_to(cr, -0.74, 0.14);
    set(cr, {0.95, 0.6, 0.2});
    cairo_fill(cr);
    // An olive sprig in the beak.
    set(cr, kDeepGreen);
    cairo_set_line_width(cr, 0.04);
    cairo_move_to(cr, -0.86, 0.12);
    cairo_curve_to(cr, -0.9, 0.3, -0.8, 0.5, -0.7, 0.62);
    cairo_stroke(cr);
    for (double t : {0.28, 0.45, 0.6}) {
        ellipse(cr, -0.84 + (t - 0.28) * 0.4, t, 0.12, 0.05, t > 0.4 ? 0.8 : -0.6);
        set(cr, kGreen);
        cairo_fill(cr);
    }
}

void motif_chapel(cairo_t* cr) {
    // Snowy ground.
    cairo_move_to(cr, -1.0, 0.92);
    cairo_curve_to(cr, -0.5, 0.7, 0.5, 0.7, 1.0, 0.92);
    cairo_close_path(cr);
    set(cr, kSnow);
    cairo_fill(cr);
    cairo_rectangle(cr, -0.65, 0.05, 0.95, 0.75);
    fill_stroke(cr, {0.75, 0.45, 0.35}, kDarkBrown, 0.04);
    cairo_rectangle(cr, 0.3, -0.45, 0.36, 1.25);
    fill_stroke(cr, {0.8, 0.5, 0.4}, kDarkBrown, 0.04);
    // Roofs with snow on them.
    cairo_move_to(cr, -0.78, 0.08);
    cairo_line_to(cr, -0.17, -0.45);
    cairo_line_to(cr, 0.42, 0.08);
    cairo_close_path(cr);
    fill_stroke(cr, kSnow, kIce, 0.04);
    cairo_move_to(cr, 0.22, -0.42);
    cairo_line_to(cr, 0.48, -0.85);
    cairo_line_to(cr, 0.74, -0.42);
    cairo_close_path(cr);
    fill_stroke(cr, kSnow, kIce, 0.04);
    set(cr, kGold);
    cairo_set_line_width(cr, 0.05);
    cairo_move_to(cr, 0.48, -0.85);
    cairo_line_to(cr, 0.48, -1.05);
    cairo_move_to(cr, 0.4, -0.97);
    cairo_line_to(cr, 0.56, -0.97);
    cairo_stroke(cr);
    // Lit windows and door.
    auto window = [cr](double x, double y, double w, double h) {
        cairo_new_sub_path(cr);
        cairo_move_to(cr, x, y + h);
        cairo_line_to(cr, x, y + w / 2);
        cairo_arc(cr, x + w / 2, y + w / 2, w / 2, kPi, 0);
        cairo_line_to(cr, x + w, y + h);
        cairo_close_path(cr);
        set(cr, kFlame);
        cairo_fill(cr);
    };
    window(-0.52, 0.2, 0.16, 0.26);
    window(-0.25, 0.2, 0.16, 0.26);
    window(0.4, -0.3, 0.16, 0.26);
    window(-0.1, 0.45, 0.22, 0.35);
    glow(cr, -0.3, 0.35, 0.5, kFlame, 0.25);
}

void motif_gingerbread(cairo_t* cr) {
    const Rgb cookie{0.72, 0.42, 0.18};
    auto body = [cr] {
        circle(cr, 0, -0.58, 0.3);
        cairo_new_sub_path(cr);
        rounded_rect(cr, -0.32, -0.35, 0.64, 0.7, 0.2);
        cairo_new_sub_path(cr);
        rounded_rect(cr, -0.8, -0.28, 0.62, 0.24, 0.12);
        cairo_new_sub_path(cr);
        rounded_rect(cr, 0.18, -0.28, 0.62, 0.24, 0.12);
    };
    body();
    set(cr, cookie);
    cairo_fill(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    set(cr, cookie);
    cairo_set_line_width(cr, 0.28);
    cairo_move_to(cr, -0.15, 0.25);
    cairo_line_to(cr, -0.4, 0.82);
    cairo_move_to(cr, 0.15, 0.25);
    cairo_line_to(cr, 0.4, 0.82);
    cairo_stroke(cr);
    // Icing.
    set(cr, kSnow);
    cairo_set_line_width(cr, 0.04);
    for (int side : {-1, 1}) {
        cairo_move_to(cr, side * 0.72, -0.26);
        cairo_curve_to(cr, side * 0.66, -0.16, side * 0.7, -0.1, side * 0.64, -0.04);
        cairo_move_to(cr, side * 0.28, 0.7);
        cairo_curve_to(cr, side * 0.36, 0.66, side * 0.44, 0.72, side * 0.52, 0.68);
    }
    cairo_stroke(cr);
    cairo_arc(cr, 0, -0.58, 0.15, 0.3, kPi - 0.3);
    cairo_stroke(cr);
    for (double x : {-0.1, 0.1}) {
        circle(cr, x, -0.66, 0.04);
        cairo_fill(cr);
    }
    const Rgb buttons[] = {kRed, kGreen, kRed};
    for (int i = 0; i < 3; ++i) {
        circle(cr, 0, -0.2 + i * 0.18, 0.06);
        set(cr, buttons[i]);
        cairo_fill(cr);
    }
}

void motif_crown(cairo_t* cr) {
    glow(cr, 0, 0, 1.0, kFlame, 0.3);
    cairo_move_to(cr, -0.8, 0.55);
    cairo_line_to(cr, -0.88, -0.35);
    cairo_line_to(cr, -0.45, 0.05);
    cairo_line_to(cr, 0, -0.62);
    cairo_line_to(cr, 0.45, 0.05);
    cairo_line_to(cr, 0.88, -0.35);
    cairo_line_to(cr, 0.8, 0.55);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, -0.6, 0, 0.6);
    cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.92, 0.55);
    cairo_pattern_add_color_stop_rgb(p, 1, kDeepGold.r, kDeepGold.g, kDeepGold.b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set(cr, kDarkBrown);
    cairo_set_line_width(cr, 0.04);
    cairo_stroke(cr);
    rounded_rect(cr, -0.85, 0.5, 1.7, 0.25, 0.05);
    fill_stroke(cr, kGold, kDeepGold, 0.04);
    const Rgb jewels[] = {kRed, {0.2, 0.4, 0.95}, kGreen, {0.2, 0.4, 0.95}, kRed};
    for (int i = 0; i < 5; ++i) {
        circle(cr, -0.6 + i * 0.3, 0.625, 0.08);
        set(cr, jewels[i]);
        cairo_fill(cr);
    }
    for (double x : {-0.88, 0.0, 0.88}) {
        double y = x == 0.0 ? -0.62 : -0.35;
        circle(cr, x, y - 0.08, 0.09);
        fill_stroke(cr, kSnow, kIce, 0.02);
    }
    circle(cr, 0, 0.15, 0.13);
    fill_stroke(cr, kRed, kDeepRed, 0.03);
}

// A camel walking to the right, its rider in a robe of `robe`, crowned and
// holding a gift, around the camel's body at 0,0.
void camel_and_king(cairo_t* cr, Rgb robe, Rgb skin) {
    const Rgb hide{0.74, 0.56, 0.32}, hide_line{0.40, 0.26, 0.12};
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Legs, the far pair darker.
    for (int pass = 0; pass < 2; ++pass) {
        set(cr, pass ? hide : hide_line);
        cairo_set_line_width(cr, 0.065);
        const double legs[2][2] = {{-0.24, -0.10}, {0.14, 0.26}};
        for (double x : legs[pass]) {
            cairo_move_to(cr, x, 0.05);
            cairo_line_to(cr, x + (pass ? 0.04 : -0.04), 0.5);
        }
        cairo_stroke(cr);
    }
    // The neck, then body and hump as one outline.
    cairo_move_to(cr, 0.22, -0.02);
    cairo_curve_to(cr, 0.36, -0.06, 0.38, -0.26, 0.44, -0.36);
    set(cr, hide_line);
    cairo_set_line_width(cr, 0.15);
    cairo_stroke_preserve(cr);
    set(cr, hide);
    cairo_set_line_width(cr, 0.1);
    cairo_stroke(cr);
    ellipse(cr, 0.5, -0.37, 0.11, 0.06, 0.15);
    fill_stroke(cr, hide, hide_line, 0.025);
    cairo_move_to(cr, -0.34, 0.02);
    cairo_curve_to(cr, -0.34, -0.14, -0.2, -0.18, -0.12, -0.2);
    cairo_curve_to(cr, -0.04, -0.36, 0.12, -0.34, 0.16, -0.16);
    cairo_curve_to(cr, 0.3, -0.14, 0.34, 0.0, 0.3, 0.1);
    cairo_curve_to(cr, 0.1, 0.16, -0.2, 0.16, -0.34, 0.02);
    cairo_close_path(cr);
    fill_stroke(cr, hide, hide_line, 0.03);
    // A saddle cloth, the rider's robe, head, crown and gift.
    cairo_rectangle(cr, -0.2, -0.2, 0.3, 0.14);
    fill_stroke(cr, kDeepRed, hide_line, 0.02);
    cairo_move_to(cr, -0.02, -0.62);
    cairo_curve_to(cr, 0.1, -0.6, 0.14, -0.36, 0.14, -0.14);
    cairo_line_to(cr, -0.2, -0.14);
    cairo_curve_to(cr, -0.18, -0.36, -0.14, -0.6, -0.02, -0.62);
    cairo_close_path(cr);
    fill_stroke(cr, robe, kInk, 0.025);
    circle(cr, -0.01, -0.7, 0.075);
    fill_stroke(cr, skin, kInk, 0.02);
    const double crown[][2] = {{-0.08, -0.75}, {-0.09, -0.86}, {-0.045, -0.8}, {-0.01, -0.88},
                               {0.025, -0.8},  {0.07, -0.86},  {0.06, -0.75}};
    for (const auto& p : crown)
        cairo_line_to(cr, p[0], p[1]);
    cairo_close_path(cr);
    fill_stroke(cr, kGold, kDeepGold, 0.015);
    rounded_rect(cr, 0.1, -0.5, 0.12, 0.1, 0.02);
    fill_stroke(cr, kGold, kDeepGold, 0.02);
}

// The wise men on their camels, climbing toward the star that goes before
// them.
void motif_wise_men(cairo_t* cr) {
    // The star, its light and the trail it draws across the sky.
    cairo_move_to(cr, 1.02, -0.8);
    cairo_line_to(cr, -0.2, -1.1);
    cairo_line_to(cr, 0.98, -0.72);
    cairo_close_path(cr);
    cairo_pattern_t* trail = cairo_pattern_create_linear(1.0, -0.78, -0.2, -1.05);
    cairo_pattern_add_color_stop_rgba(trail, 0, 1.0, 0.95, 0.7, 0.8);
    cairo_pattern_add_color_stop_rgba(trail, 1, 1.0, 0.95, 0.7, 0.0);
    cairo_set_source(cr, trail);
    cairo_fill(cr);
    cairo_pattern_destroy(trail);
    glow(cr, 1.02, -0.78, 0.55, kFlame, 0.75);
    star_path(cr, 1.02, -0.78, 4, 0.34, 0.07, 0);
    set(cr, {1.0, 0.97, 0.85});
    cairo_fill(cr);
    // The hillside they climb.
    cairo_move_to(cr, -1.6, 1.2);
    cairo_line_to(cr, -1.6, 0.98);
    cairo_curve_to(cr, -0.7, 0.96, 0.2, 0.84, 1.6, 0.6);
    cairo_line_to(cr, 1.6, 1.2);
    cairo_close_path(cr);
    cairo_pattern_t* sand = cairo_pattern_create_linear(0, 0.6, 0, 1.2);
    cairo_pattern_add_color_stop_rgb(sand, 0, 0.62, 0.50, 0.36);
    cairo_pattern_add_color_stop_rgb(sand, 1, 0.36, 0.28, 0.22);
    cairo_set_source(cr, sand);
    cairo_fill(cr);
    cairo_pattern_destroy(sand);
    // Three kings, the last one first: purple, green, red.
    const struct {
        double x, y, scale;
        Rgb robe, skin;
    } kings[] = {
        {0.64, 0.2, 0.9, kRed, kSkin},
        {-0.1, 0.44, 0.92, kGreen, {0.80, 0.60, 0.44}},
        {-0.86, 0.58, 0.94, {0.48, 0.20, 0.62}, {0.48, 0.32, 0.22}},
    };
    for (const auto& k : kings) {
        cairo_save(cr);
        cairo_translate(cr, k.x, k.y);
        cairo_scale(cr, k.scale, k.scale);
        camel_and_king(cr, k.robe, k.skin);
        cairo_restore(cr);
    }
}

void motif_casket(cairo_t* cr) {
    glow(cr, 0, -0.2, 0.9, kFlame, 0.4);
    cairo_rectangle(cr, -0.75, -0.05, 1.5, 0.75);
    cairo_pattern_t* p = cairo_pattern_create_linear(-0.75, 0, 0.75, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, kDeepGold.r, kDeepGold.g, kDeepGold.b);
    cairo_pattern_add_color_stop_rgb(p, 0.45, 1.0, 0.9, 0.5);
    cairo_pattern_add_color_stop_rgb(p, 1, kDeepGold.r, kDeepGold.g, kDeepGold.b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    set(cr, kDarkBrown);
    cairo_set_line_width(cr, 0.04);
    cairo_stroke(cr);
    // The lid, rounded.
    cairo_move_to(cr, -0.8, -0.05);
    cairo_curve_to(cr, -0.8, -0.55, 0.8, -0.55, 0.8, -0.05);
    cairo_close_path(cr);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set(cr, kDarkBrown);
    cairo_stroke(cr);
    for (double x : {-0.45, 0.45}) {
        cairo_rectangle(cr, x - 0.06, -0.38, 0.12, 1.08);
        set(cr, kDeepRed);
        cairo_fill(cr);
    }
    for (double x : {-0.65, 0.65}) {
        circle(cr, x, 0.78, 0.08);
        fill_stroke(cr, kGold, kDarkBrown, 0.03);
    }
    rounded_rect(cr, -0.14, 0.0, 0.28, 0.3, 0.05);
    fill_stroke(cr, kRed, kDeepRed, 0.03);
    circle(cr, 0, -0.3, 0.1);
    fill_stroke(cr, {0.3, 0.5, 1.0}, {0.1, 0.2, 0.5}, 0.03);
    // Sparkles.
    for (auto [x, y] : {std::pair{-0.6, -0.6}, {0.7, -0.5}, {0.1, -0.8}}) {
        star_path(cr, x, y, 4, 0.14, 0.03, 0);
        set(cr, kSnow);
        cairo_fill(cr);
    }
}

// The nativity: the stable lit from within under the star, Mary kneeling
// in blue at the left, Joseph with his staff at the right, and the child in
// the manger between them.
void motif_nativity(cairo_t* cr) {
    // The stable's inside, warm with lamplight, and its back boards.
    cairo_rectangle(cr, -1.0, -0.4, 2.0, 1.32);
    cairo_pattern_t* light = cairo_pattern_create_radial(0, 0.5, 0.05, 0, 0.4, 1.2);
    cairo_pattern_add_color_stop_rgb(light, 0, 1.0, 0.86, 0.52);
    cairo_pattern_add_color_stop_rgb(light, 0.55, 0.78, 0.50, 0.22);
    cairo_pattern_add_color_stop_rgb(light, 1, 0.36, 0.20, 0.08);
    cairo_set_source(cr, light);
    cairo_fill(cr);
    cairo_pattern_destroy(light);
    set(cr, kDarkBrown, 0.35);
    cairo_set_line_width(cr, 0.025);
    for (double x = -0.75; x < 1.0; x += 0.25) {
        cairo_move_to(cr, x, -0.4);
        cairo_line_to(cr, x, 0.92);
    }
    cairo_stroke(cr);
    // Straw on the floor.
    ellipse(cr, 0, 0.9, 1.0, 0.1);
    set(cr, {0.86, 0.70, 0.36});
    cairo_fill(cr);
    // The posts and the thatched roof.
    for (double x : {-1.06, 0.94}) {
        cairo_rectangle(cr, x, -0.42, 0.12, 1.36);
        fill_stroke(cr, kBrown, kDarkBrown, 0.025);
    }
    cairo_move_to(cr, -1.3, -0.26);
    cairo_line_to(cr, 0, -1.0);
    cairo_line_to(cr, 1.3, -0.26);
    cairo_line_to(cr, 1.18, -0.14);
    cairo_line_to(cr, 0, -0.8);
    cairo_line_to(cr, -1.18, -0.14);
    cairo_close_path(cr);
    fill_stroke(cr, {0.80, 0.62, 0.30}, kDarkBrown, 0.035);
    set(cr, kDeepGold, 0.8);
    cairo_set_line_width(cr, 0.02);
    for (double t = 0.15; t < 1.0; t += 0.14)
        for (int side : {-1, 1}) {
            cairo_move_to(cr, side * 1.3 * t, -1.0 + 0.74 * t);
            cairo_line_to(cr, side * (1.3 * t - 0.09), -0.9 + 0.74 * t);
        }
    cairo_stroke(cr);
    // The star over the roof and its light falling on the manger.
    cairo_move_to(cr, 0.95, -0.86);
    cairo_line_to(cr, -0.22, 0.5);
    cairo_line_to(cr, 0.3, 0.5);
    cairo_close_path(cr);
    cairo_pattern_t* beam = cairo_pattern_create_linear(0.95, -0.86, 0.05, 0.5);
    cairo_pattern_add_color_stop_rgba(beam, 0, 1.0, 0.97, 0.8, 0.55);
    cairo_pattern_add_color_stop_rgba(beam, 1, 1.0, 0.97, 0.8, 0.1);
    cairo_set_source(cr, beam);
    cairo_fill(cr);
    cairo_pattern_destroy(beam);
    glow(cr, 0.98, -0.86, 0.5, kFlame, 0.8);
    star_path(cr, 0.98, -0.86, 4, 0.3, 0.06, 0);
    set(cr, {1.0, 0.97, 0.85});
    cairo_fill(cr);
    // Mary, kneeling, her blue mantle over her head.
    circle(cr, -0.6, 0.08, 0.2);
    set(cr, kGold, 0.9);
    cairo_set_line_width(cr, 0.035);
    cairo_stroke(cr);
    cairo_move_to(cr, -0.62, -0.04);
    cairo_curve_to(cr, -0.42, -0.02, -0.36, 0.5, -0.34, 0.88);
    cairo_line_to(cr, -0.94, 0.88);
    cairo_curve_to(cr, -0.92, 0.45, -0.84, -0.02, -0.62, -0.04);
    cairo_close_path(cr);
    fill_stroke(cr, {0.16, 0.34, 0.78}, {0.06, 0.14, 0.40}, 0.03);
    ellipse(cr, -0.57, 0.12, 0.075, 0.09);
    fill_stroke(cr, kSnow, {0.6, 0.65, 0.8}, 0.015);
    ellipse(cr, -0.55, 0.13, 0.055, 0.07);
    set(cr, kSkin);
    cairo_fill(cr);
    circle(cr, -0.38, 0.4, 0.05);
    set(cr, kSkin);
    cairo_fill(cr);
    // Joseph, standing, in brown, with his staff.
    circle(cr, 0.62, -0.3, 0.2);
    set(cr, kGold, 0.9);
    cairo_set_line_width(cr, 0.035);
    cairo_stroke(cr);
    cairo_move_to(cr, 0.62, -0.18);
    cairo_curve_to(cr, 0.82, -0.16, 0.86, 0.4, 0.88, 0.88);
    cairo_line_to(cr, 0.38, 0.88);
    cairo_curve_to(cr, 0.38, 0.4, 0.42, -0.16, 0.62, -0.18);
    cairo_close_path(cr);
    fill_stroke(cr, {0.56, 0.34, 0.16}, kDarkBrown, 0.03);
    cairo_rectangle(cr, 0.4, 0.2, 0.46, 0.07);
    set(cr, {0.36, 0.22, 0.10});
    cairo_fill(cr);
    circle(cr, 0.61, -0.3, 0.1);
    fill_stroke(cr, kSkin, {0.6, 0.42, 0.3}, 0.015);
    cairo_move_to(cr, 0.53, -0.27);
    cairo_curve_to(cr, 0.54, -0.16, 0.68, -0.16, 0.69, -0.27);
    set(cr, {0.42, 0.30, 0.20});
    cairo_fill(cr);
    set(cr, kDarkBrown);
    cairo_set_line_width(cr, 0.05);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 0.36, 0.88);
    cairo_line_to(cr, 0.36, -0.5);
    cairo_arc_negative(cr, 0.42, -0.5, 0.06, kPi, 0);
    cairo_stroke(cr);
    // The manger on crossed legs, hay, and the child with his halo.
    cairo_set_line_width(cr, 0.06);
    cairo_move_to(cr, -0.26, 0.56);
    cairo_line_to(cr, 0.22, 0.9);
    cairo_move_to(cr, 0.26, 0.56);
    cairo_line_to(cr, -0.22, 0.9);
    cairo_stroke(cr);
    trough_path(cr, 0.44, 0.32, 0.64, 0.24);
    fill_stroke(cr, kBrown, kDarkBrown, 0.03);
    glow(cr, -0.02, 0.36, 0.42, {1.0, 0.95, 0.75}, 0.9);
    set(cr, {0.95, 0.80, 0.36});
    cairo_set_line_width(cr, 0.03);
    for (double x = -0.28; x <= 0.28; x += 0.08) {
        cairo_move_to(cr, x, 0.45);
        cairo_line_to(cr, x + 0.05, 0.37);
    }
    cairo_stroke(cr);
    ellipse(cr, 0.04, 0.38, 0.19, 0.08);
    fill_stroke(cr, kSnow, {0.7, 0.72, 0.8}, 0.015);
    circle(cr, -0.14, 0.34, 0.1);
    set(cr, kGold);
    cairo_set_line_width(cr, 0.03);
    cairo_stroke(cr);
    circle(cr, -0.14, 0.35, 0.065);
    fill_stroke(cr, kSkin, {0.7, 0.5, 0.4}, 0.012);
}

using Motif = void (*)(cairo_t*);

constexpr Motif kMotifs[25] = {
    motif_star,        motif_bell,    motif_candle,   motif_tree,    motif_holly,
    motif_snowflake,   motif_gift,    motif_angel,    motif_bauble,  motif_candy_cane,
    motif_stocking,    motif_wreath,  motif_sheep,    motif_lantern, motif_snowman,
    motif_manger,      motif_trumpet, motif_moon,     motif_dove,    motif_chapel,
    motif_gingerbread, motif_crown,   motif_wise_men, motif_casket,  motif_nativity,
};

// ---- the picture ----------------------------------------------------------

// The cell of a day on the picture: the same truncating 5 * x / width
// arithmetic the program uses to find the day under the pointer, so that
// every pixel drawn as day d is a pixel that opens day d.
struct Cell {
    int x0, y0, x1, y1; // x1, y1 excluded
};

Cell cell_of(int index) {
    int col = index % kCols, row = index / kCols;
    // The first x with 5 * x / width == col is ceil(col * width / 5).
    auto first = [](int c, int extent, int parts) { return (c * extent + parts - 1) / parts; };
    return {first(col, kWidth, kCols), first(row, kHeight, kRows), first(col + 1, kWidth, kCols),
            first(row + 1, kHeight, kRows)};
}

// The picture is one night over Bethlehem, seen through the 25 windows of
// a wooden front: the sky with the Milky Way and its stars over the top rows,
// the star's light spreading from behind the window bars, the far hills
// with the little town on them and the snowy fields at the foot. The
// motifs hang in the windows in front of it.

// The pane of a day's window: its cell less the bars between the windows.
constexpr double kBar = 4.5;

void pane_path(cairo_t* cr, int index) {
    const Cell c = cell_of(index);
    rounded_rect(cr, c.x0 + kBar, c.y0 + kBar, c.x1 - c.x0 - 2 * kBar, c.y1 - c.y0 - 2 * kBar, 9);
}

double far_ridge(double x) {
    return 342 + 12 * std::sin(x / 70.0) + 6 * std::sin(x / 23.0 + 1.0);
}

void draw_sky(cairo_t* cr) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, kHeight);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.015, 0.025, 0.09);
    cairo_pattern_add_color_stop_rgb(sky, 0.5, 0.05, 0.09, 0.25);
    cairo_pattern_add_color_stop_rgb(sky, 0.74, 0.17, 0.21, 0.43);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.17, 0.21, 0.43);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // The Milky Way, a pale band from the upper left across the sky.
    cairo_save(cr);
    cairo_translate(cr, 300, 150);
    cairo_rotate(cr, -0.38);
    cairo_scale(cr, 420, 55);
    cairo_pattern_t* band = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(band, 0, 0.55, 0.62, 0.85, 0.22);
    cairo_pattern_add_color_stop_rgba(band, 1, 0.55, 0.62, 0.85, 0);
    cairo_set_source(cr, band);
    circle(cr, 0, 0, 1);
    cairo_fill(cr);
    cairo_pattern_destroy(band);
    cairo_restore(cr);
    Random rnd{0xC0FFEE11};
    for (int i = 0; i < 520; ++i) {
        const double x = rnd.next() * kWidth, y = rnd.next() * 360;
        const double r = 0.35 + rnd.next() * rnd.next() * 1.3;
        circle(cr, x, y, r);
        cairo_set_source_rgba(cr, 1, 1, 0.92, 0.35 + rnd.next() * 0.65);
        cairo_fill(cr);
    }
    // A few bright ones that twinkle.
    for (int i = 0; i < 14; ++i) {
        const double x = rnd.next() * kWidth, y = rnd.next() * 300;
        glow(cr, x, y, 5, {0.9, 0.92, 1.0}, 0.5);
        star_path(cr, x, y, 4, 3.2, 0.7, 0);
        cairo_set_source_rgba(cr, 1, 1, 0.95, 0.95);
        cairo_fill(cr);
    }
}

// The star over Bethlehem stands in the tenth window: its glow
// and its long rays reach into the windows all around.
constexpr double kStarX = 540, kStarY = 164;

void draw_star_light(cairo_t* cr) {
    glow(cr, kStarX, kStarY, 220, {0.95, 0.85, 0.55}, 0.30);
    glow(cr, kStarX, kStarY, 60, kFlame, 0.65);
    for (int i = 0; i < 16; ++i) {
        const double a = i * kPi / 8 + 0.1;
        const double length = (i % 2 ? 110 : 260) * (i == 4 ? 1.4 : 1.0);
        cairo_move_to(cr, kStarX, kStarY);
        cairo_line_to(cr, kStarX + length * std::cos(a - 0.012),
                      kStarY + length * std::sin(a - 0.012));
        cairo_line_to(cr, kStarX + length * std::cos(a + 0.012),
                      kStarY + length * std::sin(a + 0.012));
        cairo_close_path(cr);
        cairo_pattern_t* ray =
            cairo_pattern_create_radial(kStarX, kStarY, 0, kStarX, kStarY, length);
        cairo_pattern_add_color_stop_rgba(ray, 0, 1.0, 0.95, 0.75, 0.7);
        cairo_pattern_add_color_stop_rgba(ray, 1, 1.0, 0.95, 0.75, 0);
        cairo_set_source(cr, ray);
        cairo_fill(cr);
        cairo_pattern_destroy(ray);
    }
    star_path(cr, kStarX, kStarY, 4, 17, 2.6, -kPi / 2);
    set(cr, {1.0, 0.98, 0.88});
    cairo_fill(cr);
    star_path(cr, kStarX, kStarY, 4, 8, 1.8, -kPi / 4);
    set(cr, kGold);
    cairo_fill(cr);
}

// Land from the left edge at height `left` along two curves (control
// points and end point each) to the right edge, and down to the foot.
void hill_path(cairo_t* cr, double left, const std::array<double, 6>& first,
               const std::array<double, 6>& second) {
    cairo_move_to(cr, 0, kHeight);
    cairo_line_to(cr, 0, left);
    for (const auto& c : {first, second})
        cairo_curve_to(cr, c[0], c[1], c[2], c[3], c[4], c[5]);
    cairo_line_to(cr, kWidth, kHeight);
    cairo_close_path(cr);
}

void draw_land(cairo_t* cr) {
    // The far hills, with the town of Bethlehem along their ridge.
    cairo_move_to(cr, 0, kHeight);
    for (int x = 0; x <= kWidth; x += 4)
        cairo_line_to(cr, x, far_ridge(x));
    cairo_line_to(cr, kWidth, kHeight);
    cairo_close_path(cr);
    set(cr, {0.09, 0.11, 0.25});
    cairo_fill(cr);
    Random rnd{0xBE7A1E4};
    for (double x = 330; x < 585;) {
        const double w = 11 + rnd.next() * 16, h = 9 + rnd.next() * 18;
        const double base = far_ridge(x + w / 2) + 4;
        cairo_rectangle(cr, x, base - h, w, h + 6);
        set(cr, {0.06, 0.07, 0.17});
        cairo_fill(cr);
        if (rnd.next() < 0.3) {
            cairo_arc(cr, x + w / 2, base - h, w / 2.6, kPi, 2 * kPi);
            cairo_fill(cr);
        }
        // Lit windows.
        for (double wx = x + 3; wx + 3 < x + w; wx += 6)
            if (rnd.next() < 0.55) {
                cairo_rectangle(cr, wx, base - h + 4 + rnd.next() * (h - 8), 2.2, 2.6);
                cairo_set_source_rgba(cr, 1.0, 0.85, 0.4, 0.9);
                cairo_fill(cr);
            }
        x += w + rnd.next() * 3;
    }
    // The shepherds' hill, and the fire they keep watch by.
    hill_path(cr, 386, {120, 366, 230, 392, 330, 396}, {430, 400, 540, 380, kWidth, 392});
    set(cr, {0.13, 0.17, 0.34});
    cairo_fill(cr);
    glow(cr, 96, 378, 26, {1.0, 0.6, 0.2}, 0.7);
    // The snowy fields at the foot, and a path up to the town.
    hill_path(cr, 428, {140, 410, 300, 440, 420, 424}, {500, 414, 580, 408, kWidth, 418});
    cairo_pattern_t* snow = cairo_pattern_create_linear(0, 405, 0, kHeight);
    cairo_pattern_add_color_stop_rgb(snow, 0, 0.70, 0.77, 0.92);
    cairo_pattern_add_color_stop_rgb(snow, 1, 0.48, 0.56, 0.76);
    cairo_set_source(cr, snow);
    cairo_fill(cr);
    cairo_pattern_destroy(snow);
    cairo_move_to(cr, 180, kHeight);
    cairo_curve_to(cr, 260, 450, 330, 440, 380, 426);
    cairo_curve_to(cr, 420, 416, 440, 404, 460, 388);
    cairo_line_to(cr, 466, 388);
    cairo_curve_to(cr, 452, 406, 436, 420, 400, 432);
    cairo_curve_to(cr, 340, 452, 300, 462, 262, kHeight);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.86, 0.82, 0.74, 0.55);
    cairo_fill(cr);
}

void draw_snowfall(cairo_t* cr) {
    Random rnd{0x51F7A11};
    for (int i = 0; i < 480; ++i) {
        const double x = rnd.next() * kWidth, y = rnd.next() * kHeight;
        const double r = 0.5 + rnd.next() * 1.4;
        circle(cr, x, y, r);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.25 + rnd.next() * 0.55);
        cairo_fill(cr);
    }
}

void draw_scene(cairo_t* cr) {
    draw_sky(cr);
    draw_star_light(cr);
    draw_land(cr);
    draw_snowfall(cr);
}

// The motif in its window, in front of the night: a unit is 39 pixels, so
// that a motif fills about two thirds of the pane.
void draw_motif(cairo_t* cr, int index) {
    const Cell c = cell_of(index);
    const double w = c.x1 - c.x0 - 2 * kBar, h = c.y1 - c.y0 - 2 * kBar;
    cairo_save(cr);
    pane_path(cr, index);
    cairo_clip(cr);
    // A faint sheen on the glass.
    cairo_pattern_t* sheen =
        cairo_pattern_create_linear(c.x0 + kBar, c.y0 + kBar, c.x0 + kBar + w, c.y0 + kBar + h);
    cairo_pattern_add_color_stop_rgba(sheen, 0.2, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(sheen, 0.32, 1, 1, 1, 0.07);
    cairo_pattern_add_color_stop_rgba(sheen, 0.44, 1, 1, 1, 0);
    cairo_set_source(cr, sheen);
    cairo_paint(cr);
    cairo_pattern_destroy(sheen);
    cairo_translate(cr, c.x0 + kBar + w * 0.6, c.y0 + kBar + h * 0.53);
    cairo_scale(cr, 39, 39);
    kMotifs[index](cr);
    cairo_restore(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// The wooden front: one board with a hole for every pane, its shadow on
// the glass and a gold rim round each window.
void draw_front(cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, kWidth, kHeight);
    for (int i = 0; i < 25; ++i)
        pane_path(cr, i);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    set(cr, {0.22, 0.10, 0.06});
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (int i = 0; i < 25; ++i) {
        // The board's shadow falls a little way into the window.
        cairo_save(cr);
        pane_path(cr, i);
        cairo_clip_preserve(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
        cairo_set_line_width(cr, 9);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 4.5);
        cairo_stroke(cr);
        cairo_restore(cr);
        pane_path(cr, i);
        set(cr, kGold);
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
    }
}

// The day number on a round gold-ringed badge in the window's top left.
void draw_badge(cairo_t* cr, int index) {
    const Cell c = cell_of(index);
    const bool red = (index % kCols + index / kCols) % 2 == 0;
    const double bx = c.x0 + kBar + 21, by = c.y0 + kBar + 21;
    circle(cr, bx + 1, by + 1.5, 15.5);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
    circle(cr, bx, by, 15.5);
    fill_stroke(cr, red ? kDeepRed : kDeepGreen, kGold, 2.4);
    const std::string number = std::to_string(index + 1);
    const char* text = number.c_str();
    cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, index + 1 >= 10 ? 17 : 19);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    const double tx = bx - ext.width / 2 - ext.x_bearing, ty = by - ext.height / 2 - ext.y_bearing;
    cairo_move_to(cr, tx, ty);
    cairo_text_path(cr, text);
    set(cr, kSnow);
    cairo_fill(cr);
}

// The whole picture at `scale` times 640 x 480 (the shapes are drawn in
// the 640 x 480 units at every size, so every size shows the same picture).
cairo_surface_t* draw_picture(int scale_num, int scale_den) {
    cairo_surface_t* s = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, kWidth * scale_num / scale_den, kHeight * scale_num / scale_den);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, double(scale_num) / scale_den, double(scale_num) / scale_den);
    draw_scene(cr);
    for (int i = 0; i < 25; ++i)
        draw_motif(cr, i);
    draw_front(cr);
    for (int i = 0; i < 25; ++i)
        draw_badge(cr, i);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

// ---- files ----------------------------------------------------------------

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const bool ok = dib_write_file(path.c_str(), bytes);
    if (!ok)
        std::fprintf(stderr, "calart: cannot write %s\n", path.c_str());
    return ok;
}

// Makes `path` and the folders above it, as mkdir -p does.
bool make_folders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        std::fprintf(stderr, "calart: cannot make %s: %s\n", path.c_str(), error.message().c_str());
    return !error;
}

// Straight (not premultiplied) RGBA bytes from a cairo ARGB32 surface.
std::vector<uint8_t> rgba_of(cairo_surface_t* s) {
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t px;
            std::memcpy(&px, data + y * stride + x * 4, 4);
            uint32_t a = px >> 24;
            auto un = [a](uint32_t c) {
                return uint8_t(a ? std::min(255u, (c * 255 + a / 2) / a) : 0);
            };
            uint8_t* o = &out[(size_t(y) * w + x) * 4];
            o[0] = un((px >> 16) & 0xFF);
            o[1] = un((px >> 8) & 0xFF);
            o[2] = un(px & 0xFF);
            o[3] = uint8_t(a);
        }
    return out;
}

// The file header and BITMAPINFOHEADER of an uncompressed BMP whose colour
// table of `colours` entries (written by the caller next) the pixel rows
// of `pixel_bytes` follow directly.
std::vector<uint8_t> bmp_headers(int w, int h, int bits, uint32_t colours, uint32_t pixel_bytes) {
    const uint32_t rows_at = 14 + 40 + 4 * colours;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    dib_put32(b, rows_at + pixel_bytes);
    dib_put32(b, 0);
    dib_put32(b, rows_at);
    dib_put32(b, 40);
    dib_put32(b, uint32_t(w));
    dib_put32(b, uint32_t(h));
    dib_put16(b, 1);
    dib_put16(b, uint32_t(bits));
    dib_put32(b, 0); // BI_RGB
    dib_put32(b, pixel_bytes);
    dib_put32(b, 3780); // 96 dots per inch
    dib_put32(b, 3780);
    dib_put32(b, colours);
    dib_put32(b, 0);
    return b;
}

// 256 colours through libimagequant, dithered, then the Windows BMP form:
// file header, BITMAPINFOHEADER, a full 256-entry colour table and the
// rows bottom-up.
bool write_bmp8(cairo_surface_t* s, const std::string& path) {
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    std::vector<uint8_t> rgba = rgba_of(s);
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    liq_set_speed(attr, 1);
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), w, h, 0);
    liq_result* result = nullptr;
    if (!image || liq_image_quantize(image, attr, &result) != LIQ_OK) {
        std::fprintf(stderr, "calart: the picture could not be reduced to 256 colours\n");
        return false;
    }
    liq_set_dithering_level(result, 0.8f);
    std::vector<uint8_t> indices(size_t(w) * h);
    liq_write_remapped_image(result, image, indices.data(), indices.size());
    const liq_palette* pal = liq_get_palette(result);

    const uint32_t pixels = uint32_t(w) * h; // 640 is a multiple of 4
    std::vector<uint8_t> b = bmp_headers(w, h, 8, 256, pixels);
    for (unsigned i = 0; i < 256; ++i) {
        liq_color c = i < pal->count ? pal->entries[i] : liq_color{0, 0, 0, 255};
        b.insert(b.end(), {c.b, c.g, c.r, 0});
    }
    for (int y = h - 1; y >= 0; --y)
        b.insert(b.end(), indices.begin() + size_t(y) * w, indices.begin() + size_t(y + 1) * w);
    liq_result_destroy(result);
    liq_image_destroy(image);
    liq_attr_destroy(attr);
    return write_file(path, b);
}

// The same picture in true colour: file header, BITMAPINFOHEADER, no
// colour table, rows of blue, green, red bottom-up, each padded to four
// bytes.
bool write_bmp24(cairo_surface_t* s, const std::string& path) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const std::vector<uint8_t> rgba = rgba_of(s);
    const uint32_t row = (uint32_t(w) * 3 + 3) / 4 * 4, pixels = row * uint32_t(h);
    std::vector<uint8_t> b = bmp_headers(w, h, 24, 0, pixels);
    b.reserve(b.size() + pixels);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            b.insert(b.end(), {p[2], p[1], p[0]});
        }
        b.resize(b.size() + (row - uint32_t(w) * 3));
    }
    return write_file(path, b);
}

// ---- cursors and the icon ---------------------------------------------------

enum class Mask { Transparent, Black, White };

// A 32 x 32 drawing turned into the two masks: pixels the drawing leaves
// empty are transparent, the rest black or white by their lightness. Drawn
// without antialiasing, so that every edge is a crisp mask edge.
struct Shape {
    std::array<Mask, 32 * 32> pixels{};
    int hot_x = 0, hot_y = 0;
};

Shape shape_of(const std::function<void(cairo_t*)>& draw) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_FULL);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    Shape shape;
    std::vector<uint8_t> rgba = rgba_of(s);
    for (int i = 0; i < 32 * 32; ++i) {
        const uint8_t* p = &rgba[size_t(i) * 4];
        if (p[3] < 128)
            shape.pixels[i] = Mask::Transparent;
        else
            shape.pixels[i] = (p[0] + p[1] + p[2] > 3 * 128) ? Mask::White : Mask::Black;
    }
    cairo_surface_destroy(s);
    return shape;
}

std::vector<uint8_t> cursor_bytes(const Shape& shape) {
    std::vector<uint8_t> b;
    dib_put16(b, uint16_t(shape.hot_x));
    dib_put16(b, uint16_t(shape.hot_y));
    dib_put16(b, 32);
    dib_put16(b, 32);
    dib_put16(b, 4); // bytes a mask row
    b.push_back(1);
    b.push_back(1);
    std::vector<uint8_t> and_mask(128, 0), xor_mask(128, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t bit = uint8_t(0x80 >> (x & 7));
            Mask m = shape.pixels[y * 32 + x];
            if (m == Mask::Transparent)
                and_mask[y * 4 + x / 8] |= bit;
            if (m == Mask::White)
                xor_mask[y * 4 + x / 8] |= bit;
        }
    b.insert(b.end(), and_mask.begin(), and_mask.end());
    b.insert(b.end(), xor_mask.begin(), xor_mask.end());
    return b;
}

// The pointer, drawn pixel by pixel ('#' black, 'o' white): its tip is
// the hot spot at 0,0. At 32 x 32 a hand-set arrow is crisper than any
// rasterised outline.
constexpr const char* kArrow[] = {
    "#",        "##",        "#o#",       "#oo#",       "#ooo#",       "#oooo#",
    "#ooooo#",  "#oooooo#",  "#ooooooo#", "#oooooooo#", "#ooooo#####", "#oo#oo#",
    "#o# #oo#", "##   #oo#", "#    #oo#", "      #oo#", "       ##",
};

void stamp_arrow(Shape& shape) {
    for (size_t y = 0; y < std::size(kArrow); ++y)
        for (size_t x = 0; kArrow[y][x]; ++x) {
            char c = kArrow[y][x];
            if (c != ' ')
                shape.pixels[y * 32 + x] = c == '#' ? Mask::Black : Mask::White;
        }
}

// White digits ringed in black in the lower right, clear of the arrow.
void draw_day_number(cairo_t* cr, int day) {
    const std::string number = std::to_string(day);
    const char* text = number.c_str();
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 15);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    double x = std::round(30 - ext.width - ext.x_bearing), y = 29;
    // A black plate behind the digits keeps them readable on any picture.
    rounded_rect(cr, x + ext.x_bearing - 3, y + ext.y_bearing - 3, ext.width + 6, ext.height + 6,
                 3);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}

Shape day_cursor(int day) {
    Shape s = shape_of([day](cairo_t* cr) { draw_day_number(cr, day); });
    stamp_arrow(s);
    return s;
}

Shape class_cursor() {
    Shape s = shape_of([](cairo_t* cr) {
        star_path(cr, 21.5, 21.5, 5, 9, 3.8);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
    stamp_arrow(s);
    return s;
}

// The program icon: a snowy fir with its star, in black and white.
void icon_tree(cairo_t* cr) {
    cairo_rectangle(cr, 13.5, 25.5, 5, 5);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    const double tiers[3][3] = {{6, 6, 13}, {10, 9, 19}, {14, 13, 26}};
    for (auto [top, half, bottom] : tiers) {
        cairo_move_to(cr, 16, top);
        cairo_line_to(cr, 16 + half, bottom);
        cairo_line_to(cr, 16 - half, bottom);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
    for (auto [x, y] : {std::pair{13.0, 16.0}, {19.0, 21.0}, {12.0, 23.0}, {18.0, 12.0}}) {
        circle(cr, x, y, 1.3);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_fill(cr);
    }
    star_path(cr, 16, 4.5, 5, 4.5, 1.9);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

Shape program_icon() {
    Shape s = shape_of(icon_tree);
    s.hot_x = s.hot_y = 16;
    return s;
}

// The colour icons for desktop menus, drawn in 64 x 64 units on any
// surface: the calendar's fir and the MIDI Player's notes, each on a
// night-blue tile with a gold rim.
void icon_tile(cairo_t* cr) {
    rounded_rect(cr, 2, 2, 60, 60, 12);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 64);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.04, 0.07, 0.2);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.16, 0.26, 0.5);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set(cr, kGold);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

void calendar_icon(cairo_t* cr) {
    icon_tile(cr);
    cairo_translate(cr, 32, 33);
    cairo_scale(cr, 25, 25);
    motif_tree(cr);
}

void player_icon(cairo_t* cr) {
    icon_tile(cr);
    // Two beamed quavers in gold.
    for (auto [x, y] : {std::pair{22.0, 44.0}, {42.0, 39.0}}) {
        ellipse(cr, x, y, 6.2, 4.4, -0.4);
        fill_stroke(cr, kGold, kDeepGold, 1.0);
        cairo_rectangle(cr, x + 4.2, y - 25, 2.4, 25);
        set(cr, kGold);
        cairo_fill(cr);
    }
    cairo_move_to(cr, 26.2, 19);
    cairo_line_to(cr, 48.6, 14);
    cairo_line_to(cr, 48.6, 20);
    cairo_line_to(cr, 26.2, 25);
    cairo_close_path(cr);
    set(cr, kGold);
    cairo_fill(cr);
    star_path(cr, 50, 50, 4, 5, 1.2, 0);
    set(cr, kSnow, 0.9);
    cairo_fill(cr);
}

using IconDrawing = void (*)(cairo_t*);

bool write_icon_png(IconDrawing draw, int size, const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, size / 64.0, size / 64.0);
    draw(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    if (!ok)
        std::fprintf(stderr, "calart: cannot write %s\n", path.c_str());
    return ok;
}

bool write_icon_svg(IconDrawing draw, const std::string& path) {
    cairo_surface_t* s = cairo_svg_surface_create(path.c_str(), 64, 64);
    cairo_svg_surface_set_document_unit(s, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(s);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_finish(s);
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    if (!ok)
        std::fprintf(stderr, "calart: cannot write %s\n", path.c_str());
    return ok;
}

// The icon theme's folders under `root`: hicolor/<n>x<n>/apps for each
// size and hicolor/scalable/apps, with both programs' icons.
bool write_icon_theme(const std::string& root) {
    const struct {
        const char* name;
        IconDrawing draw;
    } icons[] = {{"yuledays", calendar_icon}, {"zymplay", player_icon}};
    bool ok = true;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string dir =
            root + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        ok = make_folders(dir) && ok;
        for (const auto& icon : icons)
            ok = write_icon_png(icon.draw, size, dir + "/" + icon.name + ".png") && ok;
    }
    const std::string scalable = root + "/hicolor/scalable/apps";
    ok = make_folders(scalable) && ok;
    for (const auto& icon : icons)
        ok = write_icon_svg(icon.draw, scalable + "/" + icon.name + ".svg") && ok;
    return ok;
}

// Enlarged view of a mask for looking at: transparent as a checkerboard.
bool write_shape_preview(const Shape& shape, const std::string& path) {
    const int zoom = 8;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 32 * zoom, 32 * zoom);
    cairo_t* cr = cairo_create(s);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            Mask m = shape.pixels[y * 32 + x];
            double v = m == Mask::White ? 1.0 : m == Mask::Black ? 0.0 : ((x + y) % 2 ? 0.55 : 0.7);
            if (m == Mask::Transparent)
                cairo_set_source_rgb(cr, 0.3, 0.45, v * 0.9);
            else
                cairo_set_source_rgb(cr, v, v, v);
            cairo_rectangle(cr, x * zoom, y * zoom, zoom, zoom);
            cairo_fill(cr);
        }
    cairo_destroy(cr);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--preview") == 0)) {
        std::fprintf(stderr, "usage: calart <output folder> [--preview <folder>]\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string preview = argc == 4 ? argv[3] : "";
    bool ok = true;

    // The picture, and the large one for big screens from the same drawing.
    const struct {
        int num, den;
        bool (*write)(cairo_surface_t*, const std::string&);
        const char *file, *png;
    } pictures[] = {{1, 1, write_bmp8, "/yulecal.bmp", "/picture.png"},
                    {5, 2, write_bmp24, "/yulecal-large.bmp", "/picture-large.png"}};
    for (const auto& p : pictures) {
        cairo_surface_t* picture = draw_picture(p.num, p.den);
        ok = p.write(picture, out + p.file) && ok;
        if (!preview.empty())
            ok = cairo_surface_write_to_png(picture, (preview + p.png).c_str()) ==
                     CAIRO_STATUS_SUCCESS &&
                 ok;
        cairo_surface_destroy(picture);
    }

    for (int day = 1; day <= 25; ++day) {
        Shape s = day_cursor(day);
        ok = write_file(out + "/day" + std::to_string(100 + day) + ".cur", cursor_bytes(s)) && ok;
        if (!preview.empty() && (day == 1 || day == 12 || day == 25))
            ok = write_shape_preview(s, preview + "/cursor" + std::to_string(day) + ".png") && ok;
    }
    Shape cls = class_cursor();
    ok = write_file(out + "/class12.cur", cursor_bytes(cls)) && ok;
    Shape icon = program_icon();
    ok = write_file(out + "/icon11.ico", cursor_bytes(icon)) && ok;
    if (!preview.empty()) {
        ok = write_shape_preview(cls, preview + "/class12.png") && ok;
        ok = write_shape_preview(icon, preview + "/icon11.png") && ok;
    }
    ok = write_icon_theme(out + "/icons") && ok;
    // Cairo's font caches hold fontconfig's patterns until both let go.
    cairo_debug_reset_static_data();
    FcFini();
    return ok ? 0 : 1;
}
