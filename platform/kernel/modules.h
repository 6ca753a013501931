// The module registry, for the other areas of the platform.
#pragma once

#include <win16/module.h>
#include <win16/types.h>

#include <string>

namespace win16::kernel {

class Task;

// The descriptor of the module an instance or module handle names; null for
// anything else.
// The module handle of an instance or module handle (0 for anything else).
HMODULE module_of(HINSTANCE instance_or_module);
// The module name ("ZYMCORE"), empty for an unknown handle.
std::string module_name(HINSTANCE instance_or_module);

// The task running a program instance (null for libraries and ended
// instances).
Task* instance_task(HINSTANCE instance);

// The resource entry itself, without the copy LoadResource makes (the
// windowing layer reads its C++ menu and dialog tables so). name and type as
// for FindResource.
const Win16ResourceEntry* find_resource_entry(HINSTANCE module, LPCSTR name, LPCSTR type);

} // namespace win16::kernel
