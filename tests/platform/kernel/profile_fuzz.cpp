// Profile text under arbitrary input: lookups and edits never crash, and a
// key that was set reads back as set, whatever the file held before.
#include "kernel/profile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// A name the file format can hold: no line break, no outer blanks, and
// none of the characters that end it.
bool usable(const std::string& s, const char* forbidden, bool is_key) {
    if (s.empty() || blank(s.front()) || blank(s.back()))
        return false;
    if (s.find_first_of(forbidden) != std::string::npos)
        return false;
    return !is_key || (s.front() != ';' && s.front() != '[');
}

std::string trim(std::string s) {
    while (!s.empty() && blank(s.front()))
        s.erase(s.begin());
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace win16::kernel::profile;
    // Layout: section NUL key NUL value NUL text.
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t a = input.find('\0');
    size_t b = a == std::string::npos ? a : input.find('\0', a + 1);
    size_t c = b == std::string::npos ? b : input.find('\0', b + 1);
    if (c == std::string::npos) {
        lookup(input, "A", "k");
        section_names(input);
        key_names(input, "A");
        return 0;
    }
    const std::string section = input.substr(0, a);
    const std::string key = input.substr(a + 1, b - a - 1);
    const std::string value = input.substr(b + 1, c - b - 1);
    const std::string text = input.substr(c + 1);

    section_names(text);
    key_names(text, section);
    edit(text, section, nullptr, nullptr);
    edit(text, section, key.c_str(), nullptr);
    if (!usable(section, "]\r\n", false) || !usable(key, "=\r\n", true) ||
        value.find_first_of("\r\n") != std::string::npos)
        return 0;
    const std::string edited = edit(text, section, key.c_str(), value.c_str());
    const auto read = lookup(edited, section, key);
    if (!read || *read != trim(value))
        std::abort();
    return 0;
}
