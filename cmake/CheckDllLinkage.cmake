# cmake -DOBJDUMP=<objdump> -DDLL=<file> -DDEF=<module definition> -P CheckDllLinkage.cmake
#
# A host loads the DLL on a plain Windows installation: it may import only
# DLLs that every system has, and it must export exactly the names of its
# module definition file, undecorated.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/ExportList.cmake)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${DLL}: objdump failed")
endif()

set(system_dlls kernel32.dll user32.dll advapi32.dll comctl32.dll gdi32.dll msvcrt.dll)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
foreach(line IN LISTS imports)
    string(REGEX REPLACE "DLL Name: " "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" name)
    if(NOT name IN_LIST system_dlls)
        message(FATAL_ERROR "${DLL} imports ${name}, which is not a system DLL")
    endif()
endforeach()

sorvanta_export_list(${DEF} expected)

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([ \t]+\\[[^\n]*\n)*)" table "${dump}")
string(REGEX MATCHALL "\\] [A-Za-z_@0-9]+" exported "${CMAKE_MATCH_1}")
list(TRANSFORM exported REPLACE "\\] " "")
list(SORT exported)
if(NOT exported STREQUAL expected)
    message(FATAL_ERROR "${DLL} exports [${exported}], expected [${expected}]")
endif()
message(STATUS "${DLL}: imports system DLLs only; exports ${expected}")
