# Installs the build into an empty DESTDIR and runs the installed program as
# a user would: no plug-in beside it, no SORVANTA_PLUGIN to point at one.
#   cmake -DBUILD_DIR=... -DDESTROOT=... -DPREFIX=... -DLIBDIR=... -DBINDIR=...
#         -DMANDIR=... -DSAMPLE=... -P install_test.cmake
file(REMOVE_RECURSE "${DESTROOT}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DESTROOT} ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()

set(root "${DESTROOT}${PREFIX}")
foreach(installed "${BINDIR}/sorvanta" "${LIBDIR}/sorvanta/libsorvanta.so" "${LIBDIR}/sorvanta/libsorvanta_picture.so"
        "${MANDIR}/man1/sorvanta.1")
    if(NOT EXISTS "${root}/${installed}")
        message(FATAL_ERROR "not installed: ${PREFIX}/${installed}")
    endif()
endforeach()
if(EXISTS "${root}/${BINDIR}/libsorvanta.so")
    message(FATAL_ERROR "the plug-in was installed beside the program, so the test would prove nothing")
endif()

set(program "${root}/${BINDIR}/sorvanta")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=SORVANTA_PLUGIN "${program}" info
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "name: +Sorvanta")
    message(FATAL_ERROR "installed 'sorvanta info' failed (${status}):\n${out}${err}")
endif()
if(NOT out MATCHES "plug-in: [^\n]*/${LIBDIR}/sorvanta/libsorvanta.so")
    message(FATAL_ERROR "the installed program did not load the installed plug-in:\n${out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=SORVANTA_PLUGIN
        "${program}" -q process "${SAMPLE}" "${DESTROOT}/widened.wav" --plot "${DESTROOT}/widened.png"
    RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS "${DESTROOT}/widened.wav" OR NOT EXISTS "${DESTROOT}/widened.png")
    message(FATAL_ERROR "installed 'sorvanta process --plot' failed (${status}):\n${err}")
endif()
file(REMOVE_RECURSE "${DESTROOT}")
