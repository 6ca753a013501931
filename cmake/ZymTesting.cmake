# Test data from elsewhere, kept in the repository with its licence: tests
# read nothing outside the tree.
set(ZYM_CORPORA_DIR ${CMAKE_SOURCE_DIR}/tests/data)
if(NOT IS_DIRECTORY ${ZYM_CORPORA_DIR}/smf-test-files)
    message(FATAL_ERROR "the test corpus ${ZYM_CORPORA_DIR}/smf-test-files is missing")
endif()

# zym_add_test(<target> SOURCES ... [LIBRARIES ...] [LABELS ...])
#   One GoogleTest binary; each case runs in a process of its own (a session
#   is the platform state of one process).
function(zym_add_test target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    # A source that does not exist is a fault of the tree, never a reason to
    # build fewer tests.
    foreach(source ${ARG_SOURCES})
        if(NOT IS_ABSOLUTE ${source})
            set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
        endif()
        if(NOT EXISTS ${source})
            message(FATAL_ERROR "${target}: ${source} does not exist")
        endif()
    endforeach()
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock zym_test_support
        ${ARG_LIBRARIES})
    target_compile_definitions(${target} PRIVATE
        ZYM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        ZYM_BINARY_DIR="${CMAKE_BINARY_DIR}"
        ZYM_CORPORA_DIR="${ZYM_CORPORA_DIR}")
    set(properties TIMEOUT 300)
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
endfunction()

# zym_add_gallery(<target> SOURCES ... [LIBRARIES ...])
#   A program that writes screenshots for people to look at (in the folder
#   it is given, else where tests/support/screenshots.h says). Not a test:
#   ctest does not run it.
function(zym_add_gallery target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock zym_test_support
        ${ARG_LIBRARIES})
    target_compile_definitions(${target} PRIVATE
        ZYM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        ZYM_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# zym_add_fuzzer(<target> SOURCES ... [LIBRARIES ...])
#   A libFuzzer target, built only with ZYM_FUZZ (clang); scripts/run-fuzzers
#   runs every one of them.
function(zym_add_fuzzer target)
    if(NOT ZYM_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
    add_dependencies(fuzzers ${target})
endfunction()

# zym_add_xvfb_test(<name> TIMEOUT <seconds> [SCREEN <w>x<h>x<depth>] COMMAND <program> <args>...)
#   A test of the real SDL screen: <program> runs under xvfb-run (on a screen
#   of 1024x768x24 unless SCREEN says otherwise) and drives
#   the window with xdotool and ImageMagick. Always registered: without
#   those tools the test fails and says which are missing (scripts/
#   install-deps installs them), it is never left out.
function(zym_add_xvfb_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT;SCREEN" "COMMAND" ${ARGN})
    if(NOT ARG_SCREEN)
        set(ARG_SCREEN 1024x768x24)
    endif()
    find_program(XVFB_RUN xvfb-run)
    find_program(XDOTOOL xdotool)
    find_program(MAGICK_IMPORT import)
    find_program(MAGICK_CONVERT convert)
    set(missing)
    foreach(tool XVFB_RUN:xvfb-run XDOTOOL:xdotool MAGICK_IMPORT:import MAGICK_CONVERT:convert)
        string(REPLACE ":" ";" tool ${tool})
        list(GET tool 0 variable)
        list(GET tool 1 program)
        if(NOT ${variable})
            list(APPEND missing ${program})
        endif()
    endforeach()
    if(missing)
        string(REPLACE ";" ", " missing "${missing}")
        message(WARNING "${name} will fail: ${missing} not found")
        add_test(NAME ${name}
                 COMMAND sh -c "echo 'FAIL: not found: ${missing} (run scripts/install-deps)'; exit 1")
    else()
        add_test(NAME ${name} COMMAND ${XVFB_RUN} -a -s "-screen 0 ${ARG_SCREEN}" ${ARG_COMMAND})
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS xvfb)
    if(ZYM_SANITIZE)
        # The X11 and D-Bus libraries that SDL loads keep allocations until
        # the process ends, and some of them are unloaded before the leak
        # check can name them. Our own code is leak-checked by the headless
        # tests.
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    endif()
endfunction()
