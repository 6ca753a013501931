#include "framework/ui/utilities.h"

#include "framework/engine/core.h"
#include "framework/engine/core_internal.h"

#include <win16/commdlg.h>
#include <win16/kernel.h>
#include <win16/user.h>
#include <win16/user_dialogs.h>

#include <cstdarg>
#include <cstring>

namespace {

constexpr int LARGE_FONT_DPI = 120;

bool is_separator(char c) {
    // Paths are POSIX paths here; a backslash or a drive colon still counts
    // for names written the old way.
    return c == '\\' || c == ':' || c == '/';
}

HINSTANCE library_instance() {
    return GetModuleHandle("ZYMCORE");
}

// "%s" and its companions in a fixed buffer: the format's own rules, with
// the result cut at the buffer's end.
void format_into(char* out, size_t size, LPCSTR format, va_list args) {
    char buffer[1024]; // the most wvsprintf stores
    const size_t length = static_cast<size_t>(wvsprintf(buffer, format, args));
    const size_t kept = length < size ? length : size - 1;
    std::memcpy(out, buffer, kept);
    out[kept] = '\0';
}

char fold(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

BOOL run_file_dialog(bool save, WORD* owner_out, LPSTR filter, LPSTR file, LPSTR title,
                     LPCSTR extension, LPSTR directory, HWND notify, HWND owner) {
    if (!save) {
        file[0] = '\0';
    }
    for (char* p = filter; *p; ++p) {
        if (*p == '|') {
            *p = '\0';
        }
    }
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof(OPENFILENAME);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = 0;
    ofn.lpstrInitialDir = directory;
    ofn.lpstrDefExt = extension;
    ofn.Flags =
        save ? (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE)
             : (OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    // Programs of the family hear that a file dialog is about to open.
    PostMessage(notify, GETDLLBLOCKADDR()->registeredMessage, REGMSG_FILEDIALOG, 0);
    const BOOL chosen = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    *owner_out = static_cast<WORD>(owner);
    if (!chosen) {
        return 0;
    }
    std::strcpy(directory, file);
    if (ofn.nFileOffset > 0) {
        directory[ofn.nFileOffset - 1] = '\0';
    }
    return 1;
}

// The window each open modal dialog took the attention from. Dialogs nest a
// few deep at most.
struct ActiveLink {
    HWND dialog;
    HWND previous;
};
constexpr int MAX_NESTED = 16;
ActiveLink g_active[MAX_NESTED];

void remember_active(HWND dialog, HWND previous) {
    for (ActiveLink& link : g_active) {
        if (!link.dialog || link.dialog == dialog || !IsWindow(link.dialog)) {
            link = {dialog, previous};
            return;
        }
    }
}

HWND forget_active(HWND dialog) {
    for (ActiveLink& link : g_active) {
        if (link.dialog == dialog) {
            const HWND previous = link.previous;
            link = {};
            return previous;
        }
    }
    return HWND{};
}

} // namespace

extern "C" LPSTR GETNAME(LPSTR path, LPCSTR name) {
    size_t length = std::strlen(path);
    size_t cut = 0;
    for (size_t i = length; i >= 2; --i) {
        if (is_separator(path[i - 1])) {
            cut = i;
            break;
        }
    }
    path[cut] = '\0';
    std::strcat(path, name);
    return path;
}

extern "C" LPSTR NEWEXT(LPSTR path, LPCSTR extension) {
    size_t length = std::strlen(path);
    for (size_t i = length; i >= 2; --i) {
        const char c = path[i - 1];
        if (c == '.') {
            path[i - 1] = '\0';
            break;
        }
        if (c == '\\' || c == '/') {
            break;
        }
    }
    std::strcat(path, extension);
    return path;
}

extern "C" void SETWINDOWCAPTION(HWND hwnd, LPCSTR part1, LPCSTR part2, LPCSTR part3,
                                 LPCSTR leading, LPSTR work) {
    wsprintf(work, "%s    %s    %s    %s", leading, part1, part2, part3);
    SetWindowText(hwnd, work);
}

extern "C" void UICENTERDIALOG(HWND dialog) {
    const int screen_width = GetSystemMetrics(SM_CXSCREEN);
    const int screen_height = GetSystemMetrics(SM_CYSCREEN);
    RECT box;
    GetWindowRect(dialog, &box);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    HWND parent = GetParent(dialog);
    int left = 0;
    int top = 0;
    bool fits = false;
    if (parent && IsWindow(parent)) {
        RECT p;
        GetWindowRect(parent, &p);
        left = static_cast<int16_t>(p.left + static_cast<int16_t>((p.right - p.left) - width) / 2);
        top = static_cast<int16_t>(p.top + static_cast<int16_t>((p.bottom - p.top) - height) / 2);
        fits =
            left >= 0 && top >= 0 && left + width <= screen_width && top + height <= screen_height;
    }
    if (!fits) {
        left = static_cast<int16_t>(screen_width - width) / 2;
        top = static_cast<int16_t>(screen_height - height) / 2;
    }
    MoveWindow(dialog, left, top, width, height, TRUE);
}

extern "C" int16_t ZYMLOGPIXELSX(int16_t value) {
    return g_core.logPixelsX == LARGE_FONT_DPI ? static_cast<int16_t>(value * 5 / 4) : value;
}

extern "C" int16_t ZYMLOGPIXELSY(int16_t value) {
    return g_core.logPixelsY == LARGE_FONT_DPI ? static_cast<int16_t>(value * 5 / 4) : value;
}

extern "C" void PLACEWINDOW(AppBlock* app, HWND hwnd, HWND companion, WORD mode, int16_t top) {
    const int screen_width = GetSystemMetrics(SM_CXSCREEN);
    const int screen_height = GetSystemMetrics(SM_CYSCREEN);
    RECT r;
    GetWindowRect(hwnd, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    int x = (screen_width - width) / 2;
    int y = r.top;
    switch (mode) {
    case 1:
        x = 0;
        y = top;
        break;
    case 2:
        x = 0;
        y = top - ZYMLOGPIXELSY(56);
        break;
    case 3:
        y = (screen_height - height) / 2;
        break;
    case 4:
        y = 3;
        break;
    default:
        break;
    }
    MoveWindow(hwnd, x, y, width, height, TRUE);
    if (mode != 1 && mode != 2) {
        return;
    }
    if (companion) {
        RECT c;
        GetWindowRect(companion, &c);
        const int companion_width = c.right - c.left;
        MoveWindow(companion, (width - companion_width) / 2, ZYMLOGPIXELSY(30), companion_width,
                   c.bottom - c.top, TRUE);
    }
    RECT main;
    GetWindowRect(app->hwndMain, &main);
    const int frame_x = GetSystemMetrics(SM_CXFRAME);
    const int frame_y = GetSystemMetrics(SM_CYFRAME);
    const int main_width = 2 * frame_x + width + ZYMLOGPIXELSX(5);
    int main_height = 2 * frame_y + height + ZYMLOGPIXELSY(130);
    if (mode == 2) {
        main_height -= ZYMLOGPIXELSY(56);
    }
    MoveWindow(app->hwndMain, main.left, main.top, main_width, main_height, TRUE);
}

extern "C" BOOL MODALDLGINIT(HWND dialog, AppBlock* app) {
    remember_active(dialog, app->hwndActive);
    app->hwndActive = dialog;
    UICENTERDIALOG(dialog);
    ShowWindow(dialog, SW_SHOW);
    return 1;
}

extern "C" BOOL MODALDLGTERM(HWND dialog, int16_t result, AppBlock* app) {
    // A dialog opened from another one gives the attention back to that one,
    // not to the main window behind both: the framework's lock must disable
    // the window the user is really in.
    HWND previous = forget_active(dialog);
    app->hwndActive = (previous && IsWindow(previous)) ? previous : app->hwndMain;
    // The window given back is enabled exactly when the framework is
    // unlocked. A lock that came before the dialog manager disabled it (the
    // About box locks from its initialisation) left it disabled in a way
    // the manager does not undo, and the unlock enabled the dialog instead.
    if (app->hwndActive && app->dllBlock) {
        EnableWindow(app->hwndActive, app->dllBlock->locked ? FALSE : TRUE);
    }
    EndDialog(dialog, result);
    return 1;
}

extern "C" int _DLLWRITEMSG(LPCSTR caption, HINSTANCE instance, WORD kind, unsigned int string,
                            ...) {
    const auto id = static_cast<UINT>(string);
    UINT icon = 0;
    if (kind == DLLMSG_ERROR) {
        MessageBeep(MB_ICONSTOP);
        icon = MB_ICONSTOP;
    } else if (kind == DLLMSG_INFORMATION) {
        icon = MB_ICONINFORMATION;
    }
    // A program overrides any of the framework's messages by defining the
    // same string number itself.
    char format[1025];
    if (LoadString(instance, id, format, sizeof format) == 0 &&
        LoadString(library_instance(), id, format, sizeof format) == 0) {
        format[0] = '\0';
    }
    char text[1024];
    va_list args;
    va_start(args, string);
    format_into(text, sizeof text, format, args);
    va_end(args);
    return framework_message_box(text, caption, MB_OK | MB_TASKMODAL | icon);
}

int framework_message_box(LPCSTR text, LPCSTR caption, UINT style) {
    const HWND before = GetActiveWindow();
    const int answer = MessageBox(HWND{}, text, caption, style);
    if (before && IsWindow(before) && IsWindowVisible(before)) {
        SetActiveWindow(before);
    }
    return answer;
}

extern "C" int _TEMPMSGBOX(LPCSTR format, ...) {
    char text[1000];
    va_list args;
    va_start(args, format);
    format_into(text, sizeof text, format, args);
    va_end(args);
    return MessageBox(HWND{}, text, "Temporary Message Box", MB_OK | MB_ICONINFORMATION);
}

extern "C" void _ODS(LPCSTR format, ...) {
    char text[999];
    va_list args;
    va_start(args, format);
    format_into(text, sizeof text, format, args);
    va_end(args);
    char line[1000];
    line[0] = '\n';
    std::strcpy(line + 1, text);
    OutputDebugString(line);
}

extern "C" void ODSSYSEXBYTES(const BYTE* data, DWORD count) {
    static const char HEX_DIGITS[] = "0123456789abcdef";
    // Room for the prefix, thirty bytes of three characters and the newline.
    constexpr DWORD MAX_BYTES = 30;
    char line[102];
    std::strcpy(line, "SysEx = ");
    size_t out = std::strlen(line);
    for (DWORD i = 0; i < count && i < MAX_BYTES; ++i) {
        line[out++] = ' ';
        line[out++] = HEX_DIGITS[data[i] >> 4];
        line[out++] = HEX_DIGITS[data[i] & 0x0F];
    }
    line[out++] = '\n';
    line[out] = '\0';
    OutputDebugString(line);
}

extern "C" void DF(WORD, WORD) {}

extern "C" BOOL DLLMODALFUNCNOTAVAIL(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        UICENTERDIALOG(dialog);
        ShowWindow(dialog, SW_SHOW);
        if (!SetTimer(dialog, FUNCNOTAVAIL_TIMER, FUNCNOTAVAIL_MS, nullptr)) {
            EndDialog(dialog, 1);
        }
        return 1;
    }
    if (message == WM_TIMER && wParam == FUNCNOTAVAIL_TIMER) {
        KillTimer(dialog, FUNCNOTAVAIL_TIMER);
        EndDialog(dialog, 1);
    }
    return 0;
}

extern "C" LONG FUNCTIONNOTAVAILABLE(AppBlock* app) {
    return DialogBox(library_instance(), MAKEINTRESOURCE(FUNCNOTAVAIL_DIALOG), app->hwndMain,
                     DLLMODALFUNCNOTAVAIL);
}

extern "C" BOOL UTFILEOPEN(WORD* owner_out, LPSTR filter, LPSTR file, LPSTR title, LPCSTR extension,
                           LPSTR directory, HWND notify, HWND owner) {
    return run_file_dialog(false, owner_out, filter, file, title, extension, directory, notify,
                           owner);
}

extern "C" BOOL UTFILESAVEAS(WORD* owner_out, LPSTR filter, LPSTR file, LPSTR title,
                             LPCSTR extension, LPSTR directory, HWND notify, HWND owner) {
    return run_file_dialog(true, owner_out, filter, file, title, extension, directory, notify,
                           owner);
}

extern "C" LPCSTR STRIINC(LPCSTR find, LPCSTR text) {
    const size_t find_length = std::strlen(find);
    const size_t text_length = std::strlen(text);
    for (size_t at = 0; at < text_length && text_length - at >= find_length; ++at) {
        size_t i = 0;
        while (i < find_length && fold(text[at + i]) == fold(find[i])) {
            ++i;
        }
        if (i == find_length) {
            return text + at;
        }
    }
    return nullptr;
}

extern "C" void PROCESSCMDLINE(LPCSTR command_line, SwitchEntry* entries, int16_t count) {
    for (int16_t e = 0; e < count; ++e) {
        SwitchEntry& entry = entries[e];
        LPCSTR found = STRIINC(entry.name, command_line);
        if (entry.value == -1) {
            entry.value = found ? 1 : 0;
            continue;
        }
        if (!found) {
            continue;
        }
        LPCSTR p = found + std::strlen(entry.name);
        int number = 0;
        int digits = 0;
        bool clean = true;
        // Up to four digits; a fifth and further are not read.
        while (digits < 4 && *p && *p != ' ' && *p != '/') {
            if (*p < '0' || *p > '9') {
                clean = false;
                break;
            }
            number = number * 10 + (*p - '0');
            ++digits;
            ++p;
        }
        if (digits > 0 && clean && number >= entry.minValue && number <= entry.maxValue) {
            entry.value = static_cast<int16_t>(number);
        }
    }
}
