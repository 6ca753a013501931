// INI text: lookups and edits on a file's text, kept apart from the file
// access so that the rules can be checked on their own.
//
// Lines end with LF, CRLF or CR. A line is, after its leading blanks: empty,
// a comment (';' first), a section header ('[' first; the name runs to ']'
// or the end of the line), an entry (key '=' value, both trimmed) or
// anything else (kept, never an entry). Names compare without case; the first
// section of a name and the first entry of a key win. Edits change only the
// lines they must and keep every other byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win16::kernel::profile {

std::optional<std::string> lookup(std::string_view text, std::string_view section,
                                  std::string_view key);
std::vector<std::string> section_names(std::string_view text);
std::vector<std::string> key_names(std::string_view text, std::string_view section);

// key null: the section goes; value null: the key goes; else key = value is
// set (replacing the first entry of the key, or added at the end of the
// first section of the name, or in a new section at the end).
std::string edit(std::string_view text, std::string_view section, const char* key,
                 const char* value);

} // namespace win16::kernel::profile
