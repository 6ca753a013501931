#include "help/help_on_help.h"

namespace win16::help {

std::string_view help_on_help_text() {
    return R"(HELPFILE 1
title: How to Use Help
contents: using-help

@topic using-help
title: How to Use Help
context: 1
keywords: help; using help; contents
see: finding-topics, searching, going-back

The help window shows one topic at a time. The buttons along its top take
you to the program's list of topics, to the keyword search, and back to the
topics you saw before.

Double-click a topic in a list, or select it and press Enter, to read it.
Related topics are listed under the text of a topic.

@topic finding-topics
title: Finding a Topic
keywords: contents; topics; finding topics
see: searching

Choose Contents to see the program's main topic or its list of topics.
Scroll through the list with the scroll bar or the arrow keys, and
double-click the topic you want.

@topic searching
title: Searching by Keyword
keywords: search; keywords; finding topics
see: finding-topics

Choose Search to look a subject up by keyword:

- Type the first letters of a word. The list of keywords jumps to the
  words that begin with them.
- Select a keyword to list the topics that mention it.
- Double-click a topic, or choose Go To, to read it.

@topic going-back
title: Going Back
keywords: back; history
see: using-help

Choose Back to return to the topic you read before this one. Each press
goes one topic further back.
)";
}

} // namespace win16::help
