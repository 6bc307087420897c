# Run in a freshly unpacked source tree: applies the patches of the Debian
# packaging archive ARCHIVE (already checked against its sum) in the order
# of debian/patches/series, as the package's own build does.
#
#   cmake -DARCHIVE=... -P ApplyDebianPatches.cmake
get_filename_component(downloads "${ARCHIVE}" DIRECTORY)
set(unpacked "${downloads}/debian-packaging")
file(REMOVE_RECURSE "${unpacked}")
file(ARCHIVE_EXTRACT INPUT "${ARCHIVE}" DESTINATION "${unpacked}")
set(patches "${unpacked}/debian/patches")
file(STRINGS "${patches}/series" series REGEX "^[^#]")
foreach(patch IN LISTS series)
    # A line may name options after the patch.
    string(REGEX REPLACE "[ \t].*" "" patch "${patch}")
    execute_process(COMMAND patch -p1 --forward --batch --silent -i "${patches}/${patch}"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${patch} did not apply")
    endif()
endforeach()
file(REMOVE_RECURSE "${unpacked}")
