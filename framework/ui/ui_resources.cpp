// The "Function Not Yet Available" notice (dialog 299) and the library's
// icon 10: a quaver on a star.
#include "framework/ui/pixel_art.h"
#include "framework/ui/utilities.h"

#include <win16/user_dialogs.h>

namespace {

constexpr DialogItemTemplate NOT_AVAILABLE_ITEMS[] = {
    dlg_icon("#10", -1, 4, 11),
    dlg_ctext("Function Not Yet Available", -1, 20, 15, 98, 12, SS_NOPREFIX),
};
constexpr DialogTemplate NOT_AVAILABLE_TEMPLATE = dialog_template(
    WS_POPUP | DS_MODALFRAME, 0, 0, 120, 40, nullptr, "MS Sans Serif", 12, NOT_AVAILABLE_ITEMS);

// '#' black, '.' white, ' ' the screen shows through.
constexpr auto NOT_AVAILABLE_ICON = pixel_art_shape(
    {
        "                                ", "               #                ",
        "               #                ", "               #                ",
        "              #.#               ", "              #.#               ",
        "             #...#              ", "             #...#              ",
        "             #...#              ", "            #.....#             ",
        "            #...###             ", "     #######....##########      ",
        "  ###...........#.##......###   ", "   #............#..#.......#    ",
        "    #...........#..##.....#     ", "     ##.........#...#...##      ",
        "       #........#..#...#        ", "        #.......#.....#         ",
        "         #......#....#          ", "         #.######....#          ",
        "         ########....#          ", "        #.#######.....#         ",
        "        #..#####......#         ", "        #....## ##....#         ",
        "        #...#     #...#         ", "       #..##       ##..#        ",
        "       #.#           #.#        ", "       ##             ##        ",
        "                                ", "                                ",
        "                                ", "                                ",
    },
    15, 15);

} // namespace

WIN16_DIALOG(FUNCNOTAVAIL_DIALOG, NOT_AVAILABLE_TEMPLATE);
WIN16_RESOURCE(RT_ICON, ZYM_ICON, NOT_AVAILABLE_ICON.data(), NOT_AVAILABLE_ICON.size());
