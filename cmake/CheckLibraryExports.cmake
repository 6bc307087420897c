# cmake -DNM=<nm> -DLIBRARY=<file> -DDEF=<module definition> -P CheckLibraryExports.cmake
#
# The native library must export exactly the names of the module definition
# file, as the DLL does: anything more (template code from the standard
# headers, a helper of a static library) could bind to a host's own copy.
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${LIBRARY}: nm failed")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${dump}")
set(exported "")
foreach(line IN LISTS lines)
    # "address type name"; the type of code and data is a letter.
    if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ ]+)$")
        list(APPEND exported "${CMAKE_MATCH_1}")
    endif()
endforeach()

file(STRINGS ${DEF} def_lines)
set(expected "")
set(in_exports FALSE)
foreach(line IN LISTS def_lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "EXPORTS")
        set(in_exports TRUE)
    elseif(in_exports AND NOT line STREQUAL "")
        list(APPEND expected "${line}")
    endif()
endforeach()

list(SORT exported)
list(SORT expected)
if(NOT exported STREQUAL expected)
    message(FATAL_ERROR "${LIBRARY} exports [${exported}], expected [${expected}]")
endif()
message(STATUS "${LIBRARY}: exports ${expected}")
