// Drag and drop of files from the desktop onto the screen's windows.
//
// The window manager hands every drop to the handler installed here, in the
// task of the window under the point. The drop goes to the first window
// from there up through its parents that accepts files; other windows never
// hear of it.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kernel/handle_table.h"
#include "kernel/process_wide.h"
#include "user/hooks.h"
#include "win16/shell.h"

namespace win16::shell {
namespace {

struct Drop {
    std::vector<std::string> files;
    POINT point{}; // client coordinates of the receiver
    bool in_client = false;
};

std::set<uint16_t>& accepting() {
    struct Accepting;
    return kernel::process_wide<std::set<uint16_t>, Accepting>();
}

// Drop handles come from a range of their own, so that a stale or foreign
// handle never names a live drop by accident; 512 drops waiting for their
// DragFinish at once leave each slot eight generations.
struct Drops : kernel::HandleTable<Drop, kernel::NoLock> {
    Drops() : HandleTable(0xD000, 0xDFFF, 512) {}
};

kernel::HandleTable<Drop, kernel::NoLock>& drops() {
    return kernel::process_wide<Drops>();
}

bool accepts(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        return false;
    }
    return accepting().contains(static_cast<uint16_t>(hwnd)) ||
           (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

void deliver(HWND target, POINT screen, const std::vector<std::string>& files) {
    HWND receiver = target;
    while (receiver && !accepts(receiver)) {
        receiver = GetParent(receiver);
    }
    if (!receiver || files.empty()) {
        return;
    }
    Drop drop;
    drop.files = files;
    POINT p = screen;
    ScreenToClient(receiver, &p);
    RECT client;
    GetClientRect(receiver, &client);
    drop.point = p;
    drop.in_client = PtInRect(&client, p) != 0;
    const uint16_t handle = drops().add(std::move(drop));
    if (handle != 0 && !PostMessage(receiver, WM_DROPFILES, handle, 0)) {
        drops().remove(handle);
    }
}

void install() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        win16::user::set_drop_handler(deliver);
    }
}

} // namespace
} // namespace win16::shell

using namespace win16::shell;

extern "C" {

void WINAPI DragAcceptFiles(HWND hwnd, BOOL fAccept) {
    install();
    if (!IsWindow(hwnd)) {
        return;
    }
    const LONG ex = GetWindowLong(hwnd, GWL_EXSTYLE);
    // The extended style is the record; the set only stands in where the
    // style cannot be changed.
    accepting().erase(static_cast<uint16_t>(hwnd));
    if (fAccept) {
        SetWindowLong(hwnd, GWL_EXSTYLE, ex | WS_EX_ACCEPTFILES);
        if (!(GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) {
            accepting().insert(static_cast<uint16_t>(hwnd));
        }
    } else {
        SetWindowLong(hwnd, GWL_EXSTYLE, ex & ~WS_EX_ACCEPTFILES);
    }
}

UINT WINAPI DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cb) {
    const Drop* drop = drops().find(static_cast<uint16_t>(hDrop));
    if (drop == nullptr) {
        return 0;
    }
    if (iFile == 0xFFFF) {
        return static_cast<UINT>(drop->files.size());
    }
    if (iFile >= drop->files.size()) {
        return 0;
    }
    const std::string& name = drop->files[iFile];
    if (lpszFile == nullptr) {
        return static_cast<UINT>(name.size());
    }
    if (cb == 0) {
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(name.size(), cb - 1);
    std::memcpy(lpszFile, name.data(), n);
    lpszFile[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL WINAPI DragQueryPoint(HDROP hDrop, POINT* lppt) {
    const Drop* drop = drops().find(static_cast<uint16_t>(hDrop));
    if (drop == nullptr) {
        return FALSE;
    }
    if (lppt != nullptr) {
        *lppt = drop->point;
    }
    return drop->in_client ? TRUE : FALSE;
}

void WINAPI DragFinish(HDROP hDrop) {
    drops().remove(static_cast<uint16_t>(hDrop));
}

} // extern "C"
