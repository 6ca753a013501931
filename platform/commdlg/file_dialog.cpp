// The Open and Save As dialogs: a name field, the files of the current
// folder that match the chosen filter, the folders to move to, and the
// list of filters.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kernel/process_wide.h"
#include "win16/commdlg.h"
#include "win16/message_params.h"
#include "win16/user_dialogs.h"

namespace win16::commdlg {
namespace {

enum : WORD {
    kNameLabel = 1090,
    kName = 1152,
    kFiles = 1120,
    kFolderLabel = 1091,
    kFolder = 1088,
    kFolders = 1121,
    kTypesLabel = 1089,
    kTypes = 1136,
};

constexpr DialogItemTemplate kItems[] = {
    dlg_ltext("File &Name:", kNameLabel, 6, 6, 90, 9),
    dlg_edittext(kName, 6, 16, 90, 12, ES_AUTOHSCROLL),
    dlg_listbox(kFiles, 6, 32, 90, 68, LBS_SORT | WS_TABSTOP),
    dlg_ltext("&Directories:", kFolderLabel, 104, 6, 96, 9),
    dlg_ltext("", kFolder, 104, 17, 96, 9, SS_NOPREFIX),
    dlg_listbox(kFolders, 104, 32, 96, 68, LBS_SORT | WS_TABSTOP),
    dlg_ltext("List Files of &Type:", kTypesLabel, 6, 104, 90, 9),
    dlg_listbox(kTypes, 6, 114, 194, 36, WS_TABSTOP),
    dlg_defpushbutton("OK", IDOK, 208, 6, 50, 14),
    dlg_pushbutton("Cancel", IDCANCEL, 208, 24, 50, 14),
};

struct Filter {
    std::string description;
    std::vector<std::string> patterns;
};

struct Session {
    OPENFILENAME* ofn = nullptr;
    bool save = false;
    std::string folder;
    std::vector<Filter> filters;
    int filter = 0;
    std::vector<std::string> typed_patterns; // a wildcard the user typed replaces the filter
    bool accepted = false;
};

DWORD g_last_error = 0;

std::map<uint16_t, Session*>& sessions() {
    return kernel::process_wide<std::map<uint16_t, Session*>>();
}

std::vector<std::string> split_patterns(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find(';', start);
        std::string p =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        p.erase(0, p.find_first_not_of(' '));
        if (!p.empty()) {
            out.push_back(p == "*.*" ? "*" : p);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

std::vector<Filter> parse_filters(LPCSTR text) {
    std::vector<Filter> filters;
    if (text == nullptr) {
        return filters;
    }
    // Pairs of zero-ended strings; an empty string ends the list. A last
    // description without its pattern is dropped.
    const char* p = text;
    while (*p != '\0' && filters.size() < 64) {
        Filter f;
        f.description = p;
        p += f.description.size() + 1;
        if (*p == '\0') {
            break;
        }
        const std::string patterns = p;
        p += patterns.size() + 1;
        f.patterns = split_patterns(patterns);
        filters.push_back(std::move(f));
    }
    return filters;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string join(const std::string& folder, const std::string& name) {
    if (!name.empty() && name.front() == '/') {
        return name;
    }
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Resolves "." and ".." so that the folder line stays readable.
std::string normalise(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) {
        out += "/" + part;
    }
    return out.empty() ? "/" : out;
}

// Every file, when no filter says otherwise.
struct AllFiles : std::vector<std::string> {
    AllFiles() : vector{"*"} {}
};

const std::vector<std::string>& active_patterns(const Session& s) {
    if (!s.typed_patterns.empty()) {
        return s.typed_patterns;
    }
    if (s.filter >= 0 && s.filter < static_cast<int>(s.filters.size())) {
        return s.filters[static_cast<std::size_t>(s.filter)].patterns;
    }
    return kernel::process_wide<const AllFiles>();
}

bool matches(const std::vector<std::string>& patterns, const std::string& name) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
        return ::fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    });
}

void refresh(HWND dialog, Session& s) {
    HWND files = GetDlgItem(dialog, kFiles);
    HWND folders = GetDlgItem(dialog, kFolders);
    SendMessage(files, LB_RESETCONTENT, 0, 0);
    SendMessage(folders, LB_RESETCONTENT, 0, 0);
    SetDlgItemText(dialog, kFolder, s.folder.c_str());
    if (s.folder != "/") {
        SendMessage(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[..]"));
    }
    DIR* dir = ::opendir(s.folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const auto& patterns = active_patterns(s);
    int count = 0;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.front() == '.') {
            continue;
        }
        // Enough for any folder a person browses; the rest is not listed.
        if (++count > 5000) {
            break;
        }
        const std::string path = join(s.folder, name);
        if (is_directory(path)) {
            const std::string shown = "[" + name + "]";
            SendMessage(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        } else if (matches(patterns, name)) {
            SendMessage(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        }
    }
    ::closedir(dir);
}

std::string item_text(HWND list, int index) {
    const LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string caption_of(const Session& s) {
    if (s.ofn->lpstrTitle != nullptr) {
        return s.ofn->lpstrTitle;
    }
    return s.save ? "Save As" : "Open";
}

void warn(HWND dialog, const Session& s, const std::string& text) {
    MessageBox(dialog, text.c_str(), caption_of(s).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

bool deliver(HWND dialog, Session& s, const std::string& path) {
    OPENFILENAME& ofn = *s.ofn;
    const auto slash = path.find_last_of('/');
    const std::string name = path.substr(slash + 1);
    if (ofn.lpstrFile == nullptr || path.size() + 1 > ofn.nMaxFile) {
        g_last_error = FNERR_BUFFERTOOSMALL;
        // The first two bytes tell the size the buffer would need.
        if (ofn.lpstrFile != nullptr && ofn.nMaxFile >= 2) {
            const auto needed = static_cast<WORD>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
            std::memcpy(ofn.lpstrFile, &needed, sizeof needed);
        }
        EndDialog(dialog, 0);
        return true;
    }
    std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
    ofn.nFileOffset = static_cast<UINT>(slash + 1);
    const auto dot = name.find_last_of('.');
    ofn.nFileExtension = dot == std::string::npos ? 0 : static_cast<UINT>(slash + 1 + dot + 1);
    if (ofn.lpstrFileTitle != nullptr && ofn.nMaxFileTitle > 0) {
        const std::size_t n = std::min<std::size_t>(name.size(), ofn.nMaxFileTitle - 1);
        std::memcpy(ofn.lpstrFileTitle, name.c_str(), n);
        ofn.lpstrFileTitle[n] = '\0';
    }
    ofn.nFilterIndex = static_cast<DWORD>(s.filter + 1);
    s.accepted = true;
    EndDialog(dialog, IDOK);
    return true;
}

void accept(HWND dialog, Session& s) {
    char typed[1024] = {};
    GetDlgItemText(dialog, kName, typed, sizeof typed);
    std::string name = typed;
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    if (name.empty()) {
        MessageBeep(0);
        return;
    }
    if (name.find_first_of("*?") != std::string::npos) {
        // A wildcard is a filter of the user's own.
        const auto slash = name.find_last_of('/');
        if (slash != std::string::npos) {
            const std::string folder = normalise(join(s.folder, name.substr(0, slash + 1)));
            if (is_directory(folder)) {
                s.folder = folder;
            }
            name = name.substr(slash + 1);
        }
        s.typed_patterns = split_patterns(name);
        SetDlgItemText(dialog, kName, name.c_str());
        refresh(dialog, s);
        return;
    }
    std::string path = normalise(join(s.folder, name));
    if (is_directory(path)) {
        s.folder = path;
        SetDlgItemText(dialog, kName, "");
        refresh(dialog, s);
        return;
    }
    const auto slash = path.find_last_of('/');
    std::string base = path.substr(slash + 1);
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    const char* ext = s.ofn->lpstrDefExt;
    if (ext != nullptr && ext[0] != '\0' && base.find('.') == std::string::npos &&
        !(!s.save && exists(path))) {
        path += ".";
        path += ext;
        base = path.substr(slash + 1);
    }
    const DWORD flags = s.ofn->Flags;
    if (!is_directory(folder)) {
        if (flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST) || s.save) {
            warn(dialog, s,
                 folder + "\nPath does not exist.\nPlease verify the correct path was given.");
            return;
        }
    }
    if (!s.save && (flags & OFN_FILEMUSTEXIST) && !exists(path)) {
        warn(dialog, s, base + "\nFile not found.\nPlease verify the correct filename was given.");
        return;
    }
    if (s.save) {
        if (exists(path) && (flags & OFN_OVERWRITEPROMPT)) {
            const std::string question = path + " already exists.\nDo you want to replace it?";
            if (MessageBox(dialog, question.c_str(), caption_of(s).c_str(),
                           MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
                return;
            }
        }
        // Instead of creating and deleting a test file, ask whether the
        // file could be written: the same answer without touching the disk.
        if (!(flags & OFN_NOTESTFILECREATE)) {
            const bool writable = exists(path) ? ::access(path.c_str(), W_OK) == 0
                                               : ::access(folder.c_str(), W_OK) == 0;
            if (!writable) {
                warn(dialog, s,
                     path +
                         "\nThis file cannot be written.\nMake sure the folder may be written to.");
                return;
            }
        }
    }
    deliver(dialog, s, path);
}

BOOL CALLBACK dialog_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* s = reinterpret_cast<Session*>(lParam);
        sessions()[static_cast<uint16_t>(hwnd)] = s;
        SetWindowText(hwnd, caption_of(*s).c_str());
        HWND types = GetDlgItem(hwnd, kTypes);
        for (const Filter& f : s->filters) {
            SendMessage(types, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(f.description.c_str()));
        }
        SendMessage(types, LB_SETCURSEL, static_cast<WPARAM>(s->filter), 0);
        std::string proposed = (s->ofn->lpstrFile != nullptr) ? s->ofn->lpstrFile : "";
        const auto slash = proposed.find_last_of('/');
        if (slash != std::string::npos) {
            const std::string folder = normalise(join(s->folder, proposed.substr(0, slash + 1)));
            if (is_directory(folder)) {
                s->folder = folder;
            }
            proposed = proposed.substr(slash + 1);
        }
        if (proposed.empty() && !s->filters.empty() && !active_patterns(*s).empty()) {
            proposed = active_patterns(*s).front();
        }
        SetDlgItemText(hwnd, kName, proposed.c_str());
        refresh(hwnd, *s);
        // Centred over the owner's screen.
        RECT r;
        GetWindowRect(hwnd, &r);
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        MoveWindow(hwnd, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                   (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, FALSE);
        return TRUE;
    }
    case WM_COMMAND: {
        auto it = sessions().find(static_cast<uint16_t>(hwnd));
        if (it == sessions().end()) {
            return FALSE;
        }
        Session& s = *it->second;
        const WORD code = crack_command(wParam, lParam).code;
        switch (wParam) {
        case IDOK:
            accept(hwnd, s);
            return TRUE;
        case IDCANCEL:
            EndDialog(hwnd, 0);
            return TRUE;
        case kFiles:
            if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
                HWND files = GetDlgItem(hwnd, kFiles);
                const int sel = static_cast<int>(SendMessage(files, LB_GETCURSEL, 0, 0));
                if (sel >= 0) {
                    SetDlgItemText(hwnd, kName, item_text(files, sel).c_str());
                    if (code == LBN_DBLCLK) {
                        accept(hwnd, s);
                    }
                }
            }
            return TRUE;
        case kFolders:
            if (code == LBN_DBLCLK) {
                HWND folders = GetDlgItem(hwnd, kFolders);
                const int sel = static_cast<int>(SendMessage(folders, LB_GETCURSEL, 0, 0));
                std::string entry = sel >= 0 ? item_text(folders, sel) : "";
                if (entry.size() > 2) {
                    entry = entry.substr(1, entry.size() - 2);
                    const std::string target = normalise(join(s.folder, entry));
                    if (is_directory(target)) {
                        s.folder = target;
                        refresh(hwnd, s);
                    }
                }
            }
            return TRUE;
        case kTypes:
            if (code == LBN_SELCHANGE) {
                const int sel =
                    static_cast<int>(SendMessage(GetDlgItem(hwnd, kTypes), LB_GETCURSEL, 0, 0));
                if (sel >= 0) {
                    s.filter = sel;
                    s.typed_patterns.clear();
                    char typed[1024] = {};
                    GetDlgItemText(hwnd, kName, typed, sizeof typed);
                    if (typed[0] == '\0' || std::strpbrk(typed, "*?") != nullptr) {
                        const auto& patterns = active_patterns(s);
                        SetDlgItemText(hwnd, kName,
                                       patterns.empty() ? "" : patterns.front().c_str());
                    }
                    refresh(hwnd, s);
                }
            }
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_NCDESTROY:
        sessions().erase(static_cast<uint16_t>(hwnd));
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL run(OPENFILENAME* ofn, bool save) {
    g_last_error = 0;
    if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAME)) {
        g_last_error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    Session s;
    s.ofn = ofn;
    s.save = save;
    s.filters = parse_filters(ofn->lpstrFilter);
    s.filter = ofn->nFilterIndex > 0 ? static_cast<int>(ofn->nFilterIndex) - 1 : 0;
    if (s.filter >= static_cast<int>(s.filters.size())) {
        s.filter = 0;
    }
    if (ofn->lpstrInitialDir != nullptr && ofn->lpstrInitialDir[0] != '\0' &&
        is_directory(ofn->lpstrInitialDir)) {
        s.folder = ofn->lpstrInitialDir;
    } else {
        char cwd[4096];
        s.folder = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    }
    s.folder = normalise(s.folder);
    const DialogTemplate tmpl =
        dialog_template(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 264, 156,
                        save ? "Save As" : "Open", "MS Sans Serif", 8, kItems);
    const int result = DialogBoxIndirectParam(ofn->hInstance, &tmpl, ofn->hwndOwner, dialog_proc,
                                              reinterpret_cast<LPARAM>(&s));
    if (result == -1) {
        g_last_error = CDERR_INITIALIZATION;
        return FALSE;
    }
    return s.accepted && result == IDOK ? TRUE : FALSE;
}

} // namespace
} // namespace win16::commdlg

extern "C" {

BOOL WINAPI GetOpenFileName(OPENFILENAME* ofn) {
    return win16::commdlg::run(ofn, false);
}

BOOL WINAPI GetSaveFileName(OPENFILENAME* ofn) {
    return win16::commdlg::run(ofn, true);
}

DWORD WINAPI CommDlgExtendedError() {
    return win16::commdlg::g_last_error;
}

} // extern "C"
