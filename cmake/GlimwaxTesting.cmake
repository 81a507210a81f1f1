# GoogleTest from its sources, so the native and the cross build use one framework.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# WebAssembly without shared memory has no threads: the browser build's tests run on one.
if(EMSCRIPTEN)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
else()
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
endif()
add_subdirectory(${GLIMWAX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# The framework is not what the sanitizers are there to check, and instrumented it is
# the slowest file of the native build by far. The test programs that link it are
# still instrumented and carry the runtimes.
if(GLIMWAX_SANITIZER_FLAGS)
    foreach(framework gtest gtest_main gmock gmock_main)
        get_target_property(options ${framework} COMPILE_OPTIONS)
        list(REMOVE_ITEM options ${GLIMWAX_SANITIZER_FLAGS})
        set_target_properties(${framework} PROPERTIES COMPILE_OPTIONS "${options}")
    endforeach()
endif()

# Under Wine every test shares the build tree's prefix and one running wineserver,
# started before the first test and ended after the last (or, should the run be
# interrupted, once idle for a minute). A layer that needs other settings or a server
# of its own runs in a linked copy of that prefix (cmake/wine-run --from), made by
# the build after it.
if(GLIMWAX_WINEPREFIX)
    # The prefix is made by the build, once, so no test pays for it.
    add_custom_command(OUTPUT ${GLIMWAX_WINEPREFIX}/.glimwax-ready
        COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --prepare
        COMMENT "Making the Wine prefix of this build tree")
    add_custom_target(wine_prefix ALL DEPENDS ${GLIMWAX_WINEPREFIX}/.glimwax-ready)
    add_test(NAME wine_server_start COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start)
    set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine LABELS "wine;render;resources;e2e")
    add_test(NAME wine_server_stop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop)
    set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine LABELS "wine;render;resources;e2e")
endif()

# glimwax_linked_prefix(TARGET READY FILE COMMENT TEXT COMMAND ...)
# A layer's linked copy of the build tree's prefix, made by the build through
# `COMMAND --prepare`, once, so no test pays for it, and again after the build tree's
# prefix; FILE is what the command leaves in the copy once it is ready.
function(glimwax_linked_prefix target)
    cmake_parse_arguments(ARG "" "READY;COMMENT" "COMMAND" ${ARGN})
    add_custom_command(OUTPUT ${ARG_READY}
        COMMAND ${ARG_COMMAND} --prepare
        DEPENDS ${GLIMWAX_WINEPREFIX}/.glimwax-ready
        COMMENT "${ARG_COMMENT}")
    add_custom_target(${target} ALL DEPENDS ${ARG_READY})
    add_dependencies(${target} wine_prefix)
endfunction()

# glimwax_add_gtest(NAME LABEL label SOURCES ... LIBRARIES ...)
# One test program; natively labelled as given, under Wine or node run through the
# emulator.
function(glimwax_add_gtest name)
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main GTest::gmock)
    if(EMSCRIPTEN)
        # A program for node: the wasm is read from disk and compiled at once (node's
        # fetch cannot load a file path), the exit code is main's, and the heap grows.
        target_link_options(${name} PRIVATE -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0
            -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 600)
    if(GLIMWAX_WINEPREFIX)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
    endif()
endfunction()

# The label of the core tests: "unit" natively, "wine" for the same sources under Wine.
if(WIN32)
    set(GLIMWAX_CORE_LABEL wine)
else()
    set(GLIMWAX_CORE_LABEL unit)
endif()
