# libsndfile for the host and the tests that read and write sound files,
# as the target sorvanta_sndfile.
#
# By default it is built here as a static library, from the same source and
# patches as the distribution's own package, and linked into the program
# with the codec libraries' static archives. The shared library pulls in
# seven codec libraries at every start, whatever the file: on a virtual
# machine where mapping and relocating a library is dear, loading them took
# about 1.3 ms of every run, a fifth of a 10 s file's whole time (0.80 of
# the time linked in, 60 alternating runs). Only libmpg123, which Debian
# ships without a static archive, is still loaded.
#
# The source comes from Debian's archive when the build is configured, and
# is checked against the SHA-256 sums of the archive's signed index before
# anything of it is used. Being a copy, it does not follow the system's
# updates: when Debian replaces the package, move the version and the sums
# below to the new one.
#
# -DSORVANTA_STATIC_SNDFILE=OFF links the system's shared libsndfile
# instead, with no download: for distribution packages, which must use the
# system's copy. Where the source cannot be fetched (no network), the build
# says so and does the same. Sanitizer and fuzzing builds use the shared
# library too: they check this project's code, not the link.
include_guard(GLOBAL)

if(SORVANTA_SANITIZE OR SORVANTA_BUILD_FUZZERS)
    set(_sorvanta_static_sndfile_default OFF)
else()
    set(_sorvanta_static_sndfile_default ON)
endif()
option(SORVANTA_STATIC_SNDFILE "Build libsndfile from Debian's source and link it statically"
       ${_sorvanta_static_sndfile_default})

add_library(sorvanta_sndfile INTERFACE)

# Debian 12's libsndfile 1.2.0-1+deb12u1, with the sums from its Sources index.
set(_version 1.2.0)
set(_debian_revision 1+deb12u1)
set(_source_file libsndfile_${_version}.orig.tar.gz)
set(_source_sha256 62dc4e2bcd45f6f0e89cbc3522cc90eb174dca0eef0a0d19ead289833b390cd7)
set(_patches_file libsndfile_${_version}-${_debian_revision}.debian.tar.xz)
set(_patches_sha256 77b8c1c5fc6d110f08535ccb76f65c284a441e544a0698e3dee65c5bda882eee)
# The archive's pool, and its permanent snapshot should the pool have moved on.
set(_sources
    https://deb.debian.org/debian/pool/main/libs/libsndfile
    http://snapshot.debian.org/archive/debian/20250520T000000Z/pool/main/libs/libsndfile)
set(_downloads ${CMAKE_BINARY_DIR}/third_party/downloads)
set(_prefix ${CMAKE_BINARY_DIR}/third_party/sndfile)

# Sets `found` to the path of `name` in the downloads, fetched from the first
# of the sources that gives it with the sum `sha256`, or to "" if none does.
function(_sorvanta_fetch name sha256 found)
    set(path ${_downloads}/${name})
    if(EXISTS ${path})
        file(SHA256 ${path} have)
        if(have STREQUAL sha256)
            set(${found} ${path} PARENT_SCOPE)
            return()
        endif()
        file(REMOVE ${path})
    endif()
    foreach(source IN LISTS _sources)
        # Checked here rather than by the download, whose failed check
        # would fail the whole configuration.
        file(DOWNLOAD ${source}/${name} ${path}.part STATUS status TLS_VERIFY ON INACTIVITY_TIMEOUT 30 TIMEOUT 300)
        list(GET status 0 code)
        list(GET status 1 why)
        if(code EQUAL 0)
            file(SHA256 ${path}.part have)
            if(have STREQUAL sha256)
                file(RENAME ${path}.part ${path})
                set(${found} ${path} PARENT_SCOPE)
                return()
            endif()
            set(why "its SHA-256 sum is ${have}, not ${sha256}")
        endif()
        file(REMOVE ${path}.part)
        message(STATUS "${source}/${name}: ${why}")
    endforeach()
    set(${found} "" PARENT_SCOPE)
endfunction()

if(SORVANTA_STATIC_SNDFILE)
    _sorvanta_fetch(${_source_file} ${_source_sha256} _source_archive)
    _sorvanta_fetch(${_patches_file} ${_patches_sha256} _patches_archive)
    if(NOT _source_archive OR NOT _patches_archive)
        message(WARNING "libsndfile's source could not be fetched with the expected sums: linking the system's "
                        "shared libsndfile instead, which costs every run the loading of its codec libraries")
        set(SORVANTA_STATIC_SNDFILE OFF)
    endif()
endif()

if(NOT SORVANTA_STATIC_SNDFILE)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
    target_link_libraries(sorvanta_sndfile INTERFACE PkgConfig::SNDFILE)
    return()
endif()

# The codecs as the package has them, each as a static archive (the linker
# takes only what libsndfile uses), in the order they need each other.
set(_codec_archives)
foreach(_codec FLAC vorbisenc vorbis opus ogg mp3lame)
    find_library(SORVANTA_${_codec}_ARCHIVE NAMES lib${_codec}.a)
    if(NOT SORVANTA_${_codec}_ARCHIVE)
        message(FATAL_ERROR "lib${_codec}.a is missing (scripts/install-deps native installs it), "
                            "or configure with -DSORVANTA_STATIC_SNDFILE=OFF")
    endif()
    list(APPEND _codec_archives ${SORVANTA_${_codec}_ARCHIVE})
endforeach()
find_library(SORVANTA_MPG123_LIBRARY NAMES mpg123 REQUIRED)

include(ExternalProject)
ExternalProject_Add(sorvanta_sndfile_build
    URL ${_source_archive}
    URL_HASH SHA256=${_source_sha256}
    DOWNLOAD_EXTRACT_TIMESTAMP TRUE
    PREFIX ${CMAKE_BINARY_DIR}/third_party/sndfile-build
    INSTALL_DIR ${_prefix}
    PATCH_COMMAND ${CMAKE_COMMAND} -DARCHIVE=${_patches_archive} -P ${CMAKE_CURRENT_LIST_DIR}/ApplyDebianPatches.cmake
    CMAKE_ARGS
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
        -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
        -DCMAKE_INSTALL_LIBDIR=lib
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON
        -DBUILD_SHARED_LIBS=OFF
        -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_REGTEST=OFF
        -DENABLE_CPACK=OFF -DENABLE_PACKAGE_CONFIG=OFF -DINSTALL_PKGCONFIG_MODULE=OFF -DINSTALL_MANPAGES=OFF
        -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON
    BUILD_BYPRODUCTS ${_prefix}/lib/libsndfile.a
)

# The imported library's headers must exist when the build is generated.
file(MAKE_DIRECTORY ${_prefix}/include)
add_library(sorvanta_sndfile_static STATIC IMPORTED GLOBAL)
set_target_properties(sorvanta_sndfile_static PROPERTIES
    IMPORTED_LOCATION ${_prefix}/lib/libsndfile.a
    INTERFACE_INCLUDE_DIRECTORIES ${_prefix}/include
    INTERFACE_LINK_LIBRARIES "${_codec_archives};${SORVANTA_MPG123_LIBRARY};m")
add_dependencies(sorvanta_sndfile_static sorvanta_sndfile_build)
target_link_libraries(sorvanta_sndfile INTERFACE sorvanta_sndfile_static)
