# cmake -DNM=<nm> -DLIBRARY=<file> -DDEF=<module definition> -P CheckLibraryExports.cmake
#
# The native library must export exactly the names of the module definition
# file, as the DLL does: anything more (template code from the standard
# headers, a helper of a static library) could bind to a host's own copy.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/ExportList.cmake)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${LIBRARY}: nm failed")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${dump}")
set(exported "")
foreach(line IN LISTS lines)
    # "address type name". Only global names can bind to a host's: an
    # upper-case type, or u (unique global). The linker may list local
    # names (lower case) in the dynamic table too, such as the bounds of
    # the sections that a coverage-instrumented build counts in.
    if(line MATCHES "^[0-9a-fA-F]+ [A-Zu] ([^ ]+)$")
        list(APPEND exported "${CMAKE_MATCH_1}")
    endif()
endforeach()

sorvanta_export_list(${DEF} expected)

list(SORT exported)
if(NOT exported STREQUAL expected)
    message(FATAL_ERROR "${LIBRARY} exports [${exported}], expected [${expected}]")
endif()
message(STATUS "${LIBRARY}: exports ${expected}")
