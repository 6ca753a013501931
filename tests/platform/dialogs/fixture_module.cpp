// A library module whose resources are a menu, a dialog and an
// accelerator table, as a program's are.
#include "win16/module.h"
#include "win16/user.h"

WIN16_MODULE(.kind = WIN16_LIBRARY);

namespace {

constexpr MenuTemplateItem kHelp[] = {
    {MF_STRING, 1825, "&Contents...\tF1"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 1830, "&About Yuledays..."},
};
constexpr MenuTemplateItem kPopup[] = {
    {MF_STRING, 1288, "&Play Album\tCtrl+P"},
    menu_popup("&Help", kHelp),
};
constexpr MenuTemplateItem kTop[] = {menu_popup("", kPopup)};
constexpr MenuTemplate kMenu = menu_template(kTop);

constexpr DialogItemTemplate kItems[] = {
    dlg_ltext("Welcome", -1, 10, 10, 100, 8),
    dlg_defpushbutton("&New International", 101, 20, 30, 72, 14),
    dlg_pushbutton("&King James", 102, 100, 30, 72, 14),
};
constexpr DialogTemplate kWelcome = dialog_template(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0,
                                                    200, 50, "Welcome", "MS Sans Serif", 8, kItems);

constexpr ACCEL kKeys[] = {
    {FVIRTKEY, VK_F1, 1825},
    {FVIRTKEY | FCONTROL, 'P', 1288},
};
constexpr AcceleratorTable kAccelerators = accelerator_table(kKeys);

} // namespace

WIN16_MENU_NAMED("YDMenu", kMenu);
WIN16_DIALOG(301, kWelcome);
WIN16_ACCELERATORS(100, kAccelerators);
