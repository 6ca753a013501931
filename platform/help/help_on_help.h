// The built-in help on using the help viewer (HELP_HELPONHELP), written in
// the platform's own help format.
#pragma once

#include <string_view>

namespace win16::help {

std::string_view help_on_help_text();

} // namespace win16::help
