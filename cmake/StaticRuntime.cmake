# The C++ runtime linked into the program and its libraries. Loading the
# shared one, with the two libraries it needs, took about 2 ms of every
# run (half of a short file's time) on a virtual machine where mapping
# and relocating a library is dear; linked in, only what is used comes,
# already bound. Each library keeps its copy to itself (--exclude-libs),
# so a host's runtime is never bound to ours, and the only C++ values that
# cross a boundary (the picture module's strings) come from the same
# compiler and the same allocator.
#
# Sanitizer builds keep the shared runtime: their own runtime must replace
# its allocation functions.
function(sorvanta_link_runtime_statically target)
    if(WIN32 OR SORVANTA_SANITIZE OR SORVANTA_BUILD_FUZZERS)
        return()
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
endfunction()
