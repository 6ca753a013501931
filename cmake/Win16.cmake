# CMake helpers for the modules of the platform.
#
#   add_win16_library(<target> MODULE <NAME> SOURCES ... [LIBRARIES ...])
#       A library module (a shared object lib<target>.so) linked against the
#       platform. <NAME> is the module name the kernel registers (ZYMCORE).
#
#   add_win16_program(<target> MODULE <NAME> SOURCES ... [LIBRARIES ...] [IMAGE])
#       A program module. Without IMAGE: an executable whose main() is the
#       platform's (it boots the session and runs WinMain in the program's
#       task). With IMAGE: a program image file <target>, a shared object
#       that WinExec loads and starts as a task.
#
#   win16_embed_resources(<target> TYPE <type> ID <id> FILE <file> [TYPE ... ID ... FILE ...])
#       Embeds binary files as resources of the module <target>; files may be
#       outputs of custom commands (they are dependencies of the build).
#
# Every module's sources see WIN16_MODULE_NAME, its module name as a string.

function(_win16_module_common target module_name)
    target_link_libraries(${target} PRIVATE win16)
    # Each shared module's references to its own functions bind to its own
    # definitions: its descriptor's entry routine, exit routine and WinMain
    # must never resolve to a function of the same name in the program or
    # in another module loaded before it.
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
        target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
    endif()
    target_compile_definitions(${target} PRIVATE WIN16_MODULE_NAME="${module_name}")
    set_property(TARGET ${target} PROPERTY WIN16_MODULE_NAME ${module_name})
endfunction()

function(add_win16_library target)
    cmake_parse_arguments(ARG "" "MODULE" "SOURCES;LIBRARIES" ${ARGN})
    if(NOT ARG_MODULE)
        string(TOUPPER ${target} ARG_MODULE)
    endif()
    add_library(${target} SHARED ${ARG_SOURCES})
    _win16_module_common(${target} ${ARG_MODULE})
    target_link_libraries(${target} PUBLIC win16 ${ARG_LIBRARIES})
endfunction()

function(add_win16_program target)
    cmake_parse_arguments(ARG "IMAGE" "MODULE" "SOURCES;LIBRARIES" ${ARGN})
    if(NOT ARG_MODULE)
        string(TOUPPER ${target} ARG_MODULE)
    endif()
    if(ARG_IMAGE)
        add_library(${target} MODULE ${ARG_SOURCES})
        set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "")
        set_property(TARGET ${target} PROPERTY WIN16_PROGRAM_IMAGE TRUE)
    else()
        add_executable(${target} ${ARG_SOURCES})
        # The kernel finds the program's descriptor and resources in the
        # executable itself.
        set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
        target_link_libraries(${target} PRIVATE win16_main)
    endif()
    _win16_module_common(${target} ${ARG_MODULE})
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
endfunction()

function(win16_embed_resources target)
    set(args ${ARGN})
    set(tool_args)
    set(depends)
    list(LENGTH args count)
    math(EXPR rest "${count} % 6")
    if(count EQUAL 0 OR NOT rest EQUAL 0)
        message(FATAL_ERROR "win16_embed_resources(${target}): expected TYPE <t> ID <id> FILE <f> ...")
    endif()
    while(args)
        list(POP_FRONT args kw_type type kw_id id kw_file file)
        if(NOT kw_type STREQUAL "TYPE" OR NOT kw_id STREQUAL "ID" OR NOT kw_file STREQUAL "FILE")
            message(FATAL_ERROR "win16_embed_resources(${target}): expected TYPE <t> ID <id> FILE <f>, got ${kw_type} ${kw_id} ${kw_file}")
        endif()
        if(NOT IS_ABSOLUTE ${file})
            set(file ${CMAKE_CURRENT_SOURCE_DIR}/${file})
        endif()
        list(APPEND tool_args ${type} ${id} ${file})
        list(APPEND depends ${file})
    endwhile()

    get_property(n TARGET ${target} PROPERTY WIN16_EMBED_COUNT)
    if(NOT n)
        set(n 0)
    endif()
    math(EXPR next "${n} + 1")
    set_property(TARGET ${target} PROPERTY WIN16_EMBED_COUNT ${next})

    set(prefix "win16_embed_${target}_${n}")
    string(MAKE_C_IDENTIFIER ${prefix} prefix)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${prefix}.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND win16_embed ${output} ${prefix} ${tool_args}
        DEPENDS win16_embed ${depends}
        COMMENT "Embedding resources of ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()

# A program's help file copied next to the program, where the program looks
# for it (its own name with ".Hlp"), by the custom target <target>; the
# source's path is kept in the cache variable <variable> for the tests and
# the install rules.
function(win16_help_file target source variable)
    get_filename_component(name ${source} NAME)
    set(${variable} ${source} CACHE INTERNAL "")
    set(output ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name})
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${output}
        DEPENDS ${source}
        COMMENT "Help file ${name}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
