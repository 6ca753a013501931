// Finding the C++ tables (menus, dialog templates, accelerators) that a
// module declares as resources.
#pragma once

#include <cstring>
#include <optional>
#include <vector>

#include "win16/types.h"

namespace win16::user {

// The bytes of resource `name` (an integer id through MAKEINTRESOURCE, a
// "#123" string, or a name) of integer type `type` in module `instance`;
// empty when the module has no such resource.
std::vector<uint8_t> load_resource_bytes(HINSTANCE instance, LPCSTR name, WORD type);

// A table resource is the table record itself (whose pointers lead into the
// module's constant data). A resource of another size is not such a table.
template <class T>
std::optional<T> load_table_resource(HINSTANCE instance, LPCSTR name, WORD type) {
    const std::vector<uint8_t> bytes = load_resource_bytes(instance, name, type);
    if (bytes.size() != sizeof(T)) {
        return std::nullopt;
    }
    T table;
    std::memcpy(static_cast<void*>(&table), bytes.data(), sizeof(T));
    return table;
}

} // namespace win16::user
