#include "kernel/objects.h"

#include "kernel/process_wide.h"

namespace win16::kernel {

namespace {

// Win16's descriptor table held 8192 selectors; the rest of the range gives
// each slot seven generations.
struct KernelHandles : HandleTable<KernelObject> {
    KernelHandles() : HandleTable(kFirstKernelHandle, kForeignInstance - 1, kKernelHandleSlots) {}
};

// Never destroyed: task threads may still look handles up while the
// process ends.
KernelHandles& table() {
    return process_wide<KernelHandles>();
}

} // namespace

uint16_t add_object(KernelObject object) {
    return table().add(object);
}

std::optional<KernelObject> find_object(uint16_t handle) {
    const KernelObject* object = table().find(handle);
    return object ? std::optional<KernelObject>(*object) : std::nullopt;
}

bool remove_object(uint16_t handle) {
    return table().remove(handle);
}

} // namespace win16::kernel
