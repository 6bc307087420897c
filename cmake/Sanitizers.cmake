# Sanitizer and fuzzing builds (native only).
#
#   -DSORVANTA_SANITIZE=address;undefined   every target checked for memory
#                                           errors, leaks and undefined behaviour
#   -DSORVANTA_SANITIZE=thread              every target checked for data races
#   -DSORVANTA_BUILD_FUZZERS=ON             the libFuzzer targets in fuzz/ (clang)
#
# A report ends the process with a failure instead of being printed and
# passed over, so a test that triggers one fails.
include_guard(GLOBAL)

set(SORVANTA_SANITIZE "" CACHE STRING "Sanitizers for every target: address;undefined, or thread")
option(SORVANTA_BUILD_FUZZERS "Build the libFuzzer targets (needs clang)" OFF)

if(SORVANTA_SANITIZE OR SORVANTA_BUILD_FUZZERS)
    if(WIN32)
        message(FATAL_ERROR "Sanitizer and fuzzing builds are native builds only")
    endif()
endif()

if(SORVANTA_SANITIZE)
    if("thread" IN_LIST SORVANTA_SANITIZE AND "address" IN_LIST SORVANTA_SANITIZE)
        message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer cannot share a build")
    endif()
    list(JOIN SORVANTA_SANITIZE "," sanitizers)
    add_compile_options(-fsanitize=${sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${sanitizers})
endif()

if(SORVANTA_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "The fuzz targets need clang's libFuzzer: configure with CMAKE_CXX_COMPILER=clang++")
    endif()
    if(NOT "address" IN_LIST SORVANTA_SANITIZE)
        message(FATAL_ERROR "The fuzz targets need SORVANTA_SANITIZE=address;undefined: a fuzzer only sees the faults that crash")
    endif()
    # Coverage feedback from all of our code, not just the targets' own files.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
