# Run in a freshly unpacked source tree: fetches the Debian packaging
# archive ARCHIVE from the first of URLS ('|'-separated) that answers,
# checks it against SHA256, and applies its patches in the order of
# debian/patches/series, as the package's own build does.
#
#   cmake -DURLS=... -DSHA256=... -DARCHIVE=... -P ApplyDebianPatches.cmake
string(REPLACE "|" ";" urls "${URLS}")

if(EXISTS "${ARCHIVE}")
    file(SHA256 "${ARCHIVE}" have)
    if(NOT have STREQUAL SHA256)
        file(REMOVE "${ARCHIVE}")
    endif()
endif()
foreach(url IN LISTS urls)
    if(EXISTS "${ARCHIVE}")
        break()
    endif()
    file(DOWNLOAD "${url}" "${ARCHIVE}.part" STATUS status EXPECTED_HASH SHA256=${SHA256})
    list(GET status 0 code)
    if(code EQUAL 0)
        file(RENAME "${ARCHIVE}.part" "${ARCHIVE}")
    else()
        file(REMOVE "${ARCHIVE}.part")
        list(GET status 1 why)
        message(STATUS "${url}: ${why}")
    endif()
endforeach()
if(NOT EXISTS "${ARCHIVE}")
    message(FATAL_ERROR "could not fetch ${ARCHIVE} with the expected SHA-256 sum")
endif()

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
