#!/bin/bash
# Fails when the shared library registers destructors to run at exit: an
# object with a destructor at namespace scope or in a function-local static
# makes the compiler register it with __cxa_atexit from the function that
# makes it. Process-wide state is never destroyed instead
# (kernel::process_wide), since tasks, the display thread and driver
# callbacks may still use it while the process exits. Plain atexit
# handlers (libc's atexit calls __cxa_atexit itself) are not destructors.
#   no_exit_destructors.sh LIBRARY
set -euo pipefail
lib=$1
callers=$(objdump -d --no-show-raw-insn -C "$lib" |
    awk '/^[0-9a-f]+ <.*>:$/ { fn = $0 }
         /(call|jmp) .*<__cxa_atexit@plt>/ && fn !~ /<atexit>:$/ { print "  " fn }' |
    sort -u)
if [ -z "$callers" ]; then
    echo "$lib registers no destructors to run at exit"
    exit 0
fi
echo "$lib registers destructors to run at exit, in:"
echo "$callers"
exit 1
