// The panic dialog (123): one meter, which the dialog moves while it resets
// the ports.
#include <win16/user_dialogs.h>

namespace {

constexpr DialogItemTemplate PANIC_ITEMS[] = {
    dlg_control("ZymMeter", "", 101, 0, 16, 8, 156, 12),
};
constexpr DialogTemplate PANIC_TEMPLATE =
    dialog_template(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 188, 28,
                    "Quavix Systems -- Panic Button", "MS Sans Serif", 8, PANIC_ITEMS);

} // namespace

// WIN16_DIALOG names its entry after the translation unit's __COUNTER__,
// which the library's string table has taken already; the entry is
// spelled out under a name of its own.
extern "C" const Win16ResourceEntry win16_resource_entry_panic_dialog WIN16_RESOURCE_SECTION = {
    5, 123, static_cast<uint32_t>(sizeof(PANIC_TEMPLATE)), nullptr, nullptr, &PANIC_TEMPLATE};
