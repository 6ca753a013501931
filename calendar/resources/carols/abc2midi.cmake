# Runs abc2midi on one carol and fails the build on any error it reports.
# abc2midi exits with 0 even when it rejects a line, so its output decides.
#
#   cmake -DABC2MIDI=... -DINPUT=x.abc -DOUTPUT=x.mid -P abc2midi.cmake
file(REMOVE ${OUTPUT})
execute_process(
    COMMAND ${ABC2MIDI} ${INPUT} -o ${OUTPUT}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
string(REGEX MATCHALL "[^\n]*(Error|Warning)[^\n]*" problems "${out}")
# abc2midi warns of every melody line without words once a tune has some.
# carolcheck has already refused a line of notes without its w: line (after
# which abc2midi would time the words wrongly); what is left are lines of
# rests, which cannot carry words.
list(FILTER problems EXCLUDE REGEX "Line of music without lyrics")
if(NOT result EQUAL 0 OR problems OR NOT EXISTS ${OUTPUT})
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "abc2midi could not convert ${INPUT} cleanly:\n${out}")
endif()
