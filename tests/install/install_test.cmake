# Installs the build into an empty DESTDIR and runs the installed program as
# a user would: no plug-in beside it, no SORVANTA_PLUGIN to point at one.
#   cmake -DBUILD_DIR=... -DDESTROOT=... -DPREFIX=... -DLIBDIR=... -DBINDIR=...
#         -DMANDIR=... -DSAMPLE=... -DLV2DIR=... -DLV2INFO=... -DLV2APPLY=...
#         -DLV2_PLUGIN_URI=... -P install_test.cmake  (LV2APPLY may be empty)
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

# The bundle where LV2 hosts look, found by lilv there and nowhere else.
foreach(installed manifest.ttl sorvanta.ttl presets.ttl sorvanta.so)
    if(NOT EXISTS "${root}/${LV2DIR}/sorvanta.lv2/${installed}")
        message(FATAL_ERROR "not installed: ${PREFIX}/${LV2DIR}/sorvanta.lv2/${installed}")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env "LV2_PATH=${root}/${LV2DIR}" "${LV2INFO}" "${LV2_PLUGIN_URI}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "Bundle: +file://${root}/${LV2DIR}/sorvanta.lv2/")
    message(FATAL_ERROR "lilv did not find the installed bundle through LV2_PATH (${status}):\n${out}${err}")
endif()
# Left out where a sanitizer builds the bundle: lv2apply lacks its runtime.
if(LV2APPLY)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "LV2_PATH=${root}/${LV2DIR}"
            "${LV2APPLY}" -i "${SAMPLE}" -o "${DESTROOT}/widened-by-lv2.wav" "${LV2_PLUGIN_URI}"
        RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR NOT EXISTS "${DESTROOT}/widened-by-lv2.wav")
        message(FATAL_ERROR "lv2apply could not run the installed bundle (${status}):\n${err}")
    endif()
endif()
file(REMOVE_RECURSE "${DESTROOT}")
