// Files dropped from the desktop (drag and drop).
//
// A window that called DragAcceptFiles(hwnd, TRUE) receives WM_DROPFILES
// (posted, wParam the HDROP) when files are dropped on it or on a child of
// it that does not accept files itself. The receiver reads the names with
// DragQueryFile and releases the drop with DragFinish.
#pragma once

#include "win16/types.h"
#include "win16/user.h"

using HDROP = HANDLE;

extern "C" {

void WINAPI DragAcceptFiles(HWND hwnd, BOOL fAccept);
// iFile 0xFFFF: the number of files. lpszFile null: the length of name
// iFile without its terminating zero. Otherwise copies at most cb - 1
// characters and answers how many were copied.
UINT WINAPI DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cb);
// The drop point in client coordinates of the receiving window; TRUE when
// it lies in its client area.
BOOL WINAPI DragQueryPoint(HDROP hDrop, POINT* lppt);
void WINAPI DragFinish(HDROP hDrop);

} // extern "C"
