# sorvanta_export_list(<module definition> <variable>): the names after
# EXPORTS in the module definition file, sorted; the one list of exports
# that both builds' checks compare against.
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
