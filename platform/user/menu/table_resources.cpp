#include "user/menu/table_resources.h"

#include "win16/kernel.h"

namespace win16::user {

std::vector<uint8_t> load_resource_bytes(HINSTANCE instance, LPCSTR name, WORD type) {
    std::vector<uint8_t> bytes;
    if (name == nullptr) {
        return bytes;
    }
    HRSRC resource = FindResource(instance, name, MAKEINTRESOURCE(type));
    if (!resource) {
        return bytes;
    }
    const DWORD size = SizeofResource(instance, resource);
    HGLOBAL block = LoadResource(instance, resource);
    if (!block) {
        return bytes;
    }
    if (const void* data = LockResource(block); data != nullptr && size > 0) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.assign(p, p + size);
    }
    FreeResource(block);
    return bytes;
}

} // namespace win16::user
