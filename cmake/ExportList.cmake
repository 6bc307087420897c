# sorvanta_export_list(<module definition> <variable>): the names after
# EXPORTS in the module definition file, sorted, which both builds' checks
# compare the built library against. The configure step holds the file to
# the export list in include/sorvanta_exports.h.
function(sorvanta_export_list def variable)
    file(STRINGS ${def} def_lines)
    set(names "")
    set(in_exports FALSE)
    foreach(line IN LISTS def_lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "EXPORTS")
            set(in_exports TRUE)
        elseif(in_exports AND NOT line STREQUAL "")
            list(APPEND names "${line}")
        endif()
    endforeach()
    list(SORT names)
    set(${variable} "${names}" PARENT_SCOPE)
endfunction()

# sorvanta_listed_exports(<list header> <variable>): the names that the
# SORVANTA_EXPORTS list of include/sorvanta_exports.h gives, sorted.
function(sorvanta_listed_exports header variable)
    file(READ ${header} text)
    string(FIND "${text}" "#define SORVANTA_EXPORTS(X)" start)
    if(start EQUAL -1)
        message(FATAL_ERROR "${header}: no SORVANTA_EXPORTS list")
    endif()
    string(SUBSTRING "${text}" ${start} -1 text)
    # X(result, name, (parameters))
    string(REGEX MATCHALL "X\\([A-Za-z_0-9 ]+, *[A-Za-z_0-9]+," entries "${text}")
    set(names "")
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE "^X\\([A-Za-z_0-9 ]+, *([A-Za-z_0-9]+),$" "\\1" name "${entry}")
        list(APPEND names "${name}")
    endforeach()
    list(SORT names)
    set(${variable} "${names}" PARENT_SCOPE)
endfunction()
