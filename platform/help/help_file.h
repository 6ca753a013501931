// The platform's plain-text help files (docs/help-format.md): topics with
// titles, context numbers, keywords and related topics.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win16::help {

struct HelpTopic {
    std::string id;
    std::string title;
    std::optional<uint32_t> context;
    std::vector<std::string> keywords;
    std::vector<std::string> see; // ids of related topics
    // Paragraphs separated by "\n\n"; a single "\n" keeps a line break.
    std::string body;
};

struct HelpFile {
    std::string title;
    std::string contents; // id of the contents topic, empty when the file names none
    std::vector<HelpTopic> topics;

    const HelpTopic* find(std::string_view id) const;
    const HelpTopic* by_context(uint32_t context) const;
    // Every keyword once, sorted without regard to case.
    std::vector<std::string> keywords() const;
    // The keywords that begin with `prefix` (case ignored); all for "".
    std::vector<std::string> keywords_with_prefix(std::string_view prefix) const;
    std::vector<const HelpTopic*> topics_for_keyword(std::string_view keyword) const;
};

struct HelpParse {
    std::optional<HelpFile> file;
    std::string error; // "line 12: unknown field "titel"" when file is empty
};

// Files larger than this are refused rather than read.
constexpr std::size_t kMaxHelpFileBytes = 4 * 1024 * 1024;

HelpParse parse_help(std::string_view text);

// Reads and parses a file; the error names the file and the fault.
HelpParse load_help_file(const std::string& path);

bool equal_nocase(std::string_view a, std::string_view b);

} // namespace win16::help
