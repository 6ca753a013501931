# zym_add_test(<target> SOURCES ... [LIBRARIES ...] [LABELS ...])
#   One GoogleTest binary; each case runs in a process of its own (a session
#   is the platform state of one process).
function(zym_add_test target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    # While a test is being written its list may name files that do not exist
    # yet; outside CI that skips the one test instead of breaking the tree.
    foreach(source ${ARG_SOURCES})
        if(NOT IS_ABSOLUTE ${source})
            set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
        endif()
        if(NOT EXISTS ${source} AND NOT "$ENV{CI}")
            message(WARNING "${target}: skipped, ${source} does not exist")
            return()
        endif()
    endforeach()
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${ARG_LIBRARIES})
    target_compile_definitions(${target} PRIVATE
        ZYM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        ZYM_BINARY_DIR="${CMAKE_BINARY_DIR}"
        ZYM_CORPORA_DIR="${CMAKE_SOURCE_DIR}/../shared/corpora")
    set(properties TIMEOUT 300)
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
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
