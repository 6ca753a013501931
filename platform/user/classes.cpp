#include "user/classes.h"

#include "user/lifecycle.h"
#include "user/procs.h"

#include <strings.h>

#include <cstring>

namespace win16::user {
namespace {

ATOM g_next_atom = 0xC000;

bool same_name(const WindowClass& c, LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    return strcasecmp(c.name.c_str(), name) == 0;
}

WindowClass* exact_class(LPCSTR name, HINSTANCE instance, bool global) {
    for (auto& c : state().classes) {
        if (!same_name(*c, name))
            continue;
        bool is_global = c->system || (c->style & CS_GLOBALCLASS);
        if (global ? is_global : (!is_global && c->instance == instance))
            return c.get();
    }
    return nullptr;
}

WindowClass* add_class(const WNDCLASS& wc, bool system) {
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName ||
        !wc.lpfnWndProc)
        return nullptr;
    if (wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > 1024 || wc.cbWndExtra > 1024)
        return nullptr;
    bool global = system || (wc.style & CS_GLOBALCLASS);
    // Win16 refuses a second class of the same name in the same module, and
    // a second global class of a name.
    if (exact_class(wc.lpszClassName, wc.hInstance, global))
        return nullptr;
    auto c = std::make_unique<WindowClass>();
    c->atom = g_next_atom++;
    c->name = wc.lpszClassName;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->class_extra = wc.cbClsExtra;
    c->window_extra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    if (wc.lpszMenuName) {
        if (IS_INTRESOURCE(wc.lpszMenuName))
            c->menu_id = static_cast<WORD>(reinterpret_cast<uintptr_t>(wc.lpszMenuName));
        else
            c->menu_name = wc.lpszMenuName;
    }
    c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    c->system = system;
    state().classes.push_back(std::move(c));
    return state().classes.back().get();
}

WindowClass* class_of(HWND hwnd) {
    Window* w = find_window(hwnd);
    return w ? w->cls : nullptr;
}

} // namespace

WindowClass* find_class(LPCSTR name, HINSTANCE instance) {
    if (!name)
        return nullptr;
    if (WindowClass* c = exact_class(name, instance, false))
        return c;
    return exact_class(name, instance, true);
}

WindowClass* register_system_class(const WNDCLASS& wc) {
    return add_class(wc, true);
}

} // namespace win16::user

using namespace win16::user;
namespace gdi = win16::gdi;
namespace kernel = win16::kernel;

extern "C" {

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc)
        return 0;
    ensure_window_manager();
    WindowClass* c = add_class(*wc, false);
    return c ? c->atom : 0;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE instance) {
    if (!className)
        return FALSE;
    auto& classes = state().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        WindowClass& c = **it;
        if (c.system || !same_name(c, className) || c.instance != instance)
            continue;
        if (c.windows > 0)
            return FALSE; // windows of the class still exist
        classes.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, LPWNDCLASS wc) {
    WindowClass* c = find_class(className, instance);
    if (!c || !wc)
        return FALSE;
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->class_extra;
    wc->cbWndExtra = c->window_extra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszMenuName = c->menu_id ? MAKEINTRESOURCE(c->menu_id)
                                  : (c->menu_name.empty() ? nullptr : c->menu_name.c_str());
    wc->lpszClassName = c->name.c_str();
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
    WindowClass* c = class_of(hwnd);
    if (!c || !buffer || size <= 0)
        return 0;
    int n = std::min<int>(size - 1, static_cast<int>(c->name.size()));
    std::memcpy(buffer, c->name.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

WORD GetClassWord(HWND hwnd, int offset) {
    WindowClass* c = class_of(hwnd);
    if (!c)
        return 0;
    if (offset >= 0) {
        if (offset + 2 > c->class_extra)
            return 0;
        return static_cast<WORD>(c->extra[offset] | (c->extra[offset + 1] << 8));
    }
    switch (offset) {
    case GCW_HBRBACKGROUND:
        return c->background.value;
    case GCW_HCURSOR:
        return c->cursor.value;
    case GCW_HICON:
        return c->icon.value;
    case GCW_HMODULE:
        return c->instance.value;
    case GCW_CBWNDEXTRA:
        return static_cast<WORD>(c->window_extra);
    case GCW_CBCLSEXTRA:
        return static_cast<WORD>(c->class_extra);
    case GCW_STYLE:
        return c->style;
    case GCW_ATOM:
        return c->atom;
    default:
        return 0;
    }
}

LONG GetClassLong(HWND hwnd, int offset) {
    WindowClass* c = class_of(hwnd);
    if (!c)
        return 0;
    if (offset == GCL_WNDPROC)
        return proc_token(c->proc); // a native address does not fit a LONG
    if (offset >= 0) {
        if (offset + 4 > c->class_extra)
            return 0;
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | c->extra[offset + i];
        return static_cast<LONG>(v);
    }
    return GetClassWord(hwnd, offset);
}

} // extern "C"
