# sorvanta_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>])
#
# A GoogleTest executable registered with CTest. Natively every test case is
# listed on its own; on the cross build the executable runs once under Wine
# in a prefix of its own inside the build tree, so no user's Wine setup is
# touched, and on a virtual X display of its own, since the plug-in opens
# windows.
include_guard(GLOBAL)

if(SORVANTA_BUILD_TESTS)
    if(WIN32)
        set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
        # GoogleTest from its sources, built by the cross compiler. Distributions
        # keep them under <prefix>/src beside the compilers' <prefix>/bin;
        # -DSORVANTA_GOOGLETEST_SOURCE_DIR=<dir> names another tree.
        get_filename_component(compiler_prefix "${CMAKE_CXX_COMPILER}" DIRECTORY)
        get_filename_component(compiler_prefix "${compiler_prefix}" DIRECTORY)
        get_filename_component(cmake_prefix "${CMAKE_COMMAND}" DIRECTORY)
        get_filename_component(cmake_prefix "${cmake_prefix}" DIRECTORY)
        find_path(SORVANTA_GOOGLETEST_SOURCE_DIR
            NAMES googletest/include/gtest/gtest.h
            HINTS ${compiler_prefix} ${cmake_prefix}
            PATH_SUFFIXES src/googletest
            DOC "GoogleTest's source tree, built for the tests of the cross build"
            NO_CMAKE_FIND_ROOT_PATH)
        if(NOT SORVANTA_GOOGLETEST_SOURCE_DIR)
            message(FATAL_ERROR "GoogleTest's sources not found: install them (scripts/install-deps native) "
                "or set SORVANTA_GOOGLETEST_SOURCE_DIR")
        endif()
        add_subdirectory(${SORVANTA_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
        set(SORVANTA_GTEST_MAIN GTest::gtest_main)
        if(NOT TARGET GTest::gtest_main)
            add_library(GTest::gtest_main ALIAS gtest_main)
            add_library(GTest::gtest ALIAS gtest)
        endif()
        set(SORVANTA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
        set(SORVANTA_WINE_ENVIRONMENT "WINEPREFIX=${SORVANTA_WINEPREFIX};WINEDEBUG=-all")
        find_program(SORVANTA_WINE wine REQUIRED)
        find_program(SORVANTA_XVFB Xvfb REQUIRED)
        # Every Wine process of the prefix shares one desktop, which takes the
        # display of the first, so they all run on the same virtual display.
        set(SORVANTA_XVFB_DIR ${CMAKE_BINARY_DIR}/xvfb)
        set(SORVANTA_ON_DISPLAY sh ${PROJECT_SOURCE_DIR}/tests/support/xvfb-display run ${SORVANTA_XVFB_DIR})
        add_test(NAME x_display_start
            COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/xvfb-display start ${SORVANTA_XVFB_DIR})
        add_test(NAME x_display_stop
            COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/xvfb-display stop ${SORVANTA_XVFB_DIR})
        set_tests_properties(x_display_start PROPERTIES FIXTURES_SETUP XDisplay TIMEOUT 30)
        set_tests_properties(x_display_stop PROPERTIES
            ENVIRONMENT "${SORVANTA_WINE_ENVIRONMENT}" FIXTURES_CLEANUP XDisplay TIMEOUT 60)
        # Tests started in parallel must not race to create the prefix.
        add_test(NAME wine_prefix COMMAND ${SORVANTA_ON_DISPLAY} ${SORVANTA_WINE} wineboot --init)
        set_tests_properties(wine_prefix PROPERTIES
            ENVIRONMENT "${SORVANTA_WINE_ENVIRONMENT}" FIXTURES_SETUP WinePrefix FIXTURES_REQUIRED XDisplay
            TIMEOUT 300)
    else()
        find_package(GTest REQUIRED)
        include(GoogleTest)
    endif()
endif()

function(sorvanta_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    if(WIN32)
        # Tests sit beside Sorvanta.dll, where LoadLibrary looks first.
        add_test(NAME ${name} COMMAND ${SORVANTA_ON_DISPLAY} ${SORVANTA_WINE} $<TARGET_FILE:${name}>
            WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "${SORVANTA_WINE_ENVIRONMENT}" FIXTURES_REQUIRED "WinePrefix;XDisplay" TIMEOUT 300)
    else()
        gtest_discover_tests(${name}
            WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
            PROPERTIES ENVIRONMENT "SORVANTA_PLUGIN=$<TARGET_FILE:sorvanta_plugin>")
    endif()
endfunction()
