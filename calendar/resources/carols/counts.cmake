# Writes the table of carol event counts from the counts that mffc wrote,
# one file per carol, as a header and a source for the calendar program.
#
#   cmake -DCOUNT_DIR=... -DHEADER=... -DSOURCE=... -DFIRST_ID=10001
#         -DCAROLS=40 -DSTARTUP_ID=10041 -DRESOLUTION=120 -P counts.cmake
function(read_count id out)
    file(READ ${COUNT_DIR}/${id}.count text)
    string(STRIP "${text}" text)
    if(NOT text MATCHES "^[0-9]+$" OR text LESS 1 OR text GREATER 32767)
        message(FATAL_ERROR "carol ${id}: event count \"${text}\" does not fit the int16 table")
    endif()
    set(${out} ${text} PARENT_SCOPE)
endfunction()

math(EXPR last "${FIRST_ID} + ${CAROLS} - 1")
set(rows "")
foreach(id RANGE ${FIRST_ID} ${last})
    read_count(${id} n)
    string(APPEND rows "    ${n}, // ${id}\n")
endforeach()
read_count(${STARTUP_ID} startup)

set(header "// Generated from the carols at build time; do not edit.
#pragma once

#include <cstdint>

// Carol i (0 based) is resource CAROL_FIRST_ID + i of type CAROL_RESOURCE_TYPE.
constexpr uint16_t CAROL_RESOURCE_TYPE = 1000;
constexpr uint16_t CAROL_FIRST_ID = ${FIRST_ID};
constexpr int CAROL_COUNT = ${CAROLS};
constexpr uint16_t STARTUP_CAROL_ID = ${STARTUP_ID};
constexpr uint16_t CAROL_RESOLUTION = ${RESOLUTION};

// Events of each carol; the resources are padded past them with zero records.
extern const int16_t CarolEventCounts[CAROL_COUNT];
constexpr int16_t STARTUP_CAROL_EVENTS = ${startup};
")
set(source "// Generated from the carols at build time; do not edit.
#include \"carol_counts.h\"

const int16_t CarolEventCounts[CAROL_COUNT] = {
${rows}};
")
file(WRITE ${HEADER} "${header}")
file(WRITE ${SOURCE} "${source}")
