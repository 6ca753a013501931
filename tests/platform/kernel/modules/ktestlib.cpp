#include "ktestlib.h"

#include <win16/module.h>

namespace {

// Module data, set up by the entry routine.
KTestCounts g_counts;
KTestReport g_reports[8];
int g_report_count;

} // namespace

// Global on purpose, like KFAILLIB's: each module's descriptor must still
// name its own entry.
int LibMain(HINSTANCE instance, WORD, WORD heap_size, LPSTR);
int LibMain(HINSTANCE instance, WORD, WORD heap_size, LPSTR) {
    ++g_counts.entries;
    g_counts.entry_instance = instance;
    g_counts.entry_heap_size = heap_size;
    g_counts.usage_at_entry = GetModuleUsage(instance);
    g_counts.entry_task = GetCurrentTask();
    g_report_count = 0;
    return 1;
}

namespace {

int WEP(int) {
    ++g_counts.exits;
    return 1;
}

} // namespace

KTestCounts KTESTCOUNTS() {
    return g_counts;
}

int KTESTREPORTCOUNT() {
    return g_report_count;
}

KTestReport KTESTREPORTAT(int index) {
    return (index >= 0 && index < g_report_count) ? g_reports[index] : KTestReport{};
}

void KTESTREPORT(HINSTANCE instance, HINSTANCE previous, LPCSTR cmd_line) {
    if (g_report_count >= 8)
        return;
    KTestReport& r = g_reports[g_report_count++];
    r.instance = instance;
    r.previous = previous;
    r.task = GetCurrentTask();
    lstrcpyn(r.cmd_line, cmd_line, sizeof r.cmd_line);
}

LONG KTESTADD(LONG a, LONG b) {
    return a + b;
}

// Resources: two string tables (within one, the first entry of an id
// wins), a C++ data table, a named resource of a named type; the carol
// bytes are embedded by the build.
static const Win16String kStrings[] = {
    {1, "Yuledays"},
    {2, "December %i, %i"},
    {7, ""},
    {1, "shadowed"},
};
WIN16_STRINGTABLE(kStrings);
static const Win16String kMoreStrings[] = {
    {3, "from the second table"},
};
WIN16_STRINGTABLE(kMoreStrings);

alignas(8) static const unsigned char kRcData[] = {1, 2, 3, 4, 5};
WIN16_RESOURCE(RT_RCDATA, 5, kRcData, sizeof kRcData);

alignas(8) static const char kNamed[] = "named bytes";
extern "C" const Win16ResourceEntry ktestlib_named_entry WIN16_RESOURCE_SECTION = {
    0, 0, sizeof kNamed, "CUSTOM", "MYDATA", kNamed};

static const Win16Export kExports[] = {
    WIN16_EXPORT(KTESTCOUNTS, 1),
    WIN16_EXPORT(KTESTADD, 5),
    WIN16_EXPORT_AS("KTestReport", KTESTREPORT, 0),
};

WIN16_MODULE(.kind = WIN16_LIBRARY, .exports = kExports, .lib_main = LibMain, .wep = WEP,
             .heap_size = 1024);
