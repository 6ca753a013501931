// The kernel's one handle space: global blocks, modules, instances, tasks and
// resources all draw their handles from it, so that a handle of one kind
// never names a live object of another (GlobalFree of a task handle fails).
//
// The space only names objects; each kind is owned by a table of its own
// (blocks by the global heap, modules by the registry, instances and
// resources by their module, tasks by the scheduler). An object holds its
// KernelHandle, so that its handle names it exactly as long as it lives,
// or until it gives the handle up earlier (a task that ended).
#pragma once

#include "kernel/handle_table.h"

#include <win16/types.h>

#include <cstdint>
#include <variant>

namespace win16::kernel {

struct Block;
struct Module;
struct Instance;
class Task;
struct Resource;

using KernelObject = std::variant<Block*, Module*, Instance*, Task*, Resource*>;

// Module and instance handles must stay above 31 (values below are error
// codes of LoadLibrary and WinExec); 0xFFFF stands for an instance of a
// program running in another process.
inline constexpr uint16_t kFirstKernelHandle = 32;
inline constexpr uint16_t kForeignInstance = 0xFFFF;
inline constexpr uint16_t kKernelHandleSlots = 8192;

// 0 when every slot is in use.
uint16_t add_object(KernelObject object);
// The object a live handle names; nullopt otherwise.
std::optional<KernelObject> find_object(uint16_t handle);
bool remove_object(uint16_t handle);

// The object of kind T the handle names; null for a handle of another kind
// or one that names nothing.
template <class T> T* find_as(uint16_t handle) {
    const std::optional<KernelObject> object = find_object(handle);
    T* const* found = object ? std::get_if<T*>(&*object) : nullptr;
    return found ? *found : nullptr;
}

// An object's entry in the handle space. It does not move: the object it
// names is owned through a pointer that does not move either.
class KernelHandle {
public:
    template <class T> explicit KernelHandle(T* object) : m_value(add_object(object)) {
        m_listed = m_value != 0;
    }
    ~KernelHandle() { unlist(); }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;

    // 0 when the handle space was full: the object then has no handle.
    HANDLE get() const { return HANDLE(m_value); }
    uint16_t value() const { return m_value; }
    explicit operator bool() const { return m_value != 0; }

    // From now on the handle names nothing; its value stays readable.
    void unlist() {
        if (m_listed)
            remove_object(m_value);
        m_listed = false;
    }

private:
    uint16_t m_value;
    bool m_listed = false;
};

} // namespace win16::kernel
