// The About box's two templates: 122 for ordinary screens, 126 for
// large-font ones, where the picture takes fewer dialog units.
#include "framework/pictures/about.h"

#include <win16/user_dialogs.h>

namespace {

constexpr DWORD DIALOG_STYLE = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
#define ABOUT_COPYRIGHT_TEXT "Copyright \251 2026 the Yuledays developers. Free software."
#define ABOUT_CREDIT_TEXT "Carols from the public domain, arranged by the Yuledays developers"

constexpr DialogItemTemplate ABOUT_ITEMS[] = {
    dlg_ctext("", ABOUT_NAME, 0, 200, 330, 15, SS_NOPREFIX),
    dlg_ctext("", ABOUT_VERSION, 50, 216, 230, 8, SS_NOPREFIX),
    dlg_ctext("", ABOUT_TITLE, 0, 224, 330, 8, SS_NOPREFIX),
    dlg_ctext(ABOUT_COPYRIGHT_TEXT, ABOUT_COPYRIGHT, 0, 233, 330, 8, SS_NOPREFIX),
    dlg_defpushbutton("Wait...", IDOK, 145, 244, 40, 14, WS_DISABLED),
    dlg_ctext(ABOUT_CREDIT_TEXT, ABOUT_CREDIT, 0, 261, 330, 8, SS_NOPREFIX),
};
constexpr DialogTemplate ABOUT_TEMPLATE =
    dialog_template(DIALOG_STYLE, 0, 0, 330, 269, "About", "MS Sans Serif", 8, ABOUT_ITEMS);

constexpr DialogItemTemplate ABOUT_LARGE_ITEMS[] = {
    dlg_ctext("", ABOUT_NAME, 0, 162, 310, 15, SS_NOPREFIX),
    dlg_ctext("", ABOUT_VERSION, 50, 178, 210, 8, SS_NOPREFIX),
    dlg_ctext("", ABOUT_TITLE, 0, 186, 310, 8, SS_NOPREFIX),
    dlg_ctext(ABOUT_COPYRIGHT_TEXT, ABOUT_COPYRIGHT, 0, 195, 310, 8, SS_NOPREFIX),
    dlg_defpushbutton("Wait...", IDOK, 135, 206, 40, 14, WS_DISABLED),
    dlg_ctext(ABOUT_CREDIT_TEXT, ABOUT_CREDIT, 0, 223, 310, 8, SS_NOPREFIX),
};
constexpr DialogTemplate ABOUT_LARGE_TEMPLATE =
    dialog_template(DIALOG_STYLE, 0, 0, 310, 232, "About", "MS Sans Serif", 8, ABOUT_LARGE_ITEMS);

} // namespace

WIN16_DIALOG(ABOUT_DIALOG, ABOUT_TEMPLATE);
WIN16_DIALOG(ABOUT_DIALOG_LARGE, ABOUT_LARGE_TEMPLATE);
