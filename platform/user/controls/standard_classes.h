// The platform's own window classes that programs create by name: BUTTON,
// STATIC, LISTBOX, EDIT, SCROLLBAR and the dialog class. The window manager
// calls this once when it starts (with the system lock held); calling it
// again does nothing.
#pragma once

namespace win16::user {

void register_standard_classes();

} // namespace win16::user
