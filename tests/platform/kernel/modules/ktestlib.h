// A library module for the kernel's module tests: it counts its entry and
// exit calls and keeps what the test program's instances report.
#pragma once

#include <win16/kernel.h>

struct KTestCounts {
    int entries;
    int exits;
    HINSTANCE entry_instance;
    WORD entry_heap_size;
    int usage_at_entry;
    HTASK entry_task;
};

struct KTestReport {
    HINSTANCE instance;
    HINSTANCE previous;
    HTASK task;
    char cmd_line[32];
};

KTestCounts KTESTCOUNTS();
int KTESTREPORTCOUNT();
KTestReport KTESTREPORTAT(int index);
void KTESTREPORT(HINSTANCE instance, HINSTANCE previous, LPCSTR cmd_line);
LONG KTESTADD(LONG a, LONG b);
