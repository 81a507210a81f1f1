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
# of its own runs in a session of a linked copy of that prefix (glimwax_wine_session).
if(GLIMWAX_WINEPREFIX)
    # The prefix is made by the build, once, so no test pays for it, and again after
    # an upgrade of Wine, which changes wine.inf; the tests' own calls of the Wine
    # tooling make it again all the same, should the build not have run since.
    set(wine_changes)
    find_program(GLIMWAX_WINE wine)
    if(GLIMWAX_WINE)
        file(REAL_PATH ${GLIMWAX_WINE} wine_program)
        get_filename_component(wine_folder ${wine_program} DIRECTORY)
        get_filename_component(wine_inf ${wine_folder}/../share/wine/wine.inf ABSOLUTE)
        if(EXISTS ${wine_inf})
            set(wine_changes ${wine_inf})
        endif()
    endif()
    add_custom_command(OUTPUT ${GLIMWAX_WINEPREFIX}/.glimwax-ready
        COMMAND ${GLIMWAX_WINE_TOOLS}/prefix ${GLIMWAX_WINEPREFIX} ${GLIMWAX_WINEARCH}
        DEPENDS ${wine_changes}
        COMMENT "Making the Wine prefix of this build tree")
    add_custom_target(wine_prefix ALL DEPENDS ${GLIMWAX_WINEPREFIX}/.glimwax-ready)
    set(shared_server ${GLIMWAX_WINE_TOOLS}/server ${GLIMWAX_WINEPREFIX} ${GLIMWAX_WINEARCH})
    add_test(NAME wine_server_start COMMAND ${shared_server} --start)
    set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine LABELS "wine;render;resources;e2e")
    add_test(NAME wine_server_stop COMMAND ${shared_server} --stop)
    set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine LABELS "wine;render;resources;e2e")
endif()

# glimwax_wine_session(VAR PREFIX DIR [SIZE WxH] [NO_DESKTOP | HEADLESS] [DARK_SCHEME])
# A layer's own Wine session (tools/wine/session) in DIR, a linked copy of the build
# tree's prefix: on a private Xvfb of WxH (default 1280x800) inside a Wine desktop, on
# the bare display (NO_DESKTOP), or with no display (HEADLESS); with DARK_SCHEME, under
# a colour scheme of white text on a black window colour. VAR is the command that
# starts the session, to be followed by its other options, "--" and what to run in it;
# VAR_RUN runs a Windows program in DIR (tools/wine/run). The build links the copy with
# the session's settings, once, so no test pays for it, and again after the build
# tree's prefix is made again.
function(glimwax_wine_session var)
    cmake_parse_arguments(ARG "NO_DESKTOP;HEADLESS;DARK_SCHEME" "PREFIX;SIZE" "" ${ARGN})
    set(session ${GLIMWAX_WINE_TOOLS}/session ${ARG_PREFIX} ${GLIMWAX_WINEARCH}
        --from ${GLIMWAX_WINEPREFIX})
    if(ARG_HEADLESS)
        list(APPEND session --headless)
        set(settings --null-display)
    else()
        if(NOT ARG_SIZE)
            set(ARG_SIZE 1280x800)
        endif()
        list(APPEND session --size ${ARG_SIZE})
        if(ARG_NO_DESKTOP)
            list(APPEND session --no-desktop)
            set(settings)
        else()
            set(settings --desktop ${ARG_SIZE})
        endif()
    endif()
    if(ARG_DARK_SCHEME)
        list(APPEND session --dark-scheme)
        list(APPEND settings --dark-scheme)
    endif()
    file(RELATIVE_PATH name ${CMAKE_BINARY_DIR} ${ARG_PREFIX})
    string(MAKE_C_IDENTIFIER ${name} target)
    # Sessions of one layer may share its copy, and so take turns.
    if(NOT TARGET ${target})
        add_custom_command(OUTPUT ${ARG_PREFIX}/.glimwax-ready
            COMMAND ${GLIMWAX_WINE_TOOLS}/prefix ${ARG_PREFIX} ${GLIMWAX_WINEARCH}
                --from ${GLIMWAX_WINEPREFIX} ${settings}
            DEPENDS ${GLIMWAX_WINEPREFIX}/.glimwax-ready
            COMMENT "Linking the Wine prefix ${name}")
        add_custom_target(${target} ALL DEPENDS ${ARG_PREFIX}/.glimwax-ready)
        add_dependencies(${target} wine_prefix)
    endif()
    set(${var} ${session} PARENT_SCOPE)
    set(${var}_RUN ${GLIMWAX_WINE_TOOLS}/run ${ARG_PREFIX} ${GLIMWAX_WINEARCH} PARENT_SCOPE)
endfunction()

# glimwax_gtest_run(VAR NAME [REPORT])
# VAR: the command that runs the GoogleTest program NAME (followed by whatever runs it
# and its arguments) and passes only if its report, REPORT (default reports/NAME.json in
# this folder's build tree, a fresh one each run), shows that every test it lists ran
# to its end and passed, whatever exit code Wine or node hands back (tools/gtest-run).
function(glimwax_gtest_run var name)
    set(report ${CMAKE_CURRENT_BINARY_DIR}/reports/${name}.json)
    if(ARGC GREATER 2)
        set(report ${ARGV2})
    endif()
    set(command ${PROJECT_SOURCE_DIR}/tools/gtest-run --name ${name})
    if(GLIMWAX_WINEPREFIX)
        list(APPEND command --windows-paths)
    endif()
    set(${var} ${command} ${report} -- PARENT_SCOPE)
endfunction()

# glimwax_session_test(NAME LABEL label [SIZE WxH | HEADLESS] [DARK_SCHEME])
# The test program NAME, a target of this folder, under Wine in a session of its own
# (glimwax_wine_session, with the copy in this folder's wineprefix-NAME; under the dark
# scheme with DARK_SCHEME) and ended well
# inside the test's timeout should it hang, so that the server and the display still go
# with it; elsewhere run as it is.
function(glimwax_session_test name)
    cmake_parse_arguments(ARG "HEADLESS;DARK_SCHEME" "LABEL;SIZE" "" ${ARGN})
    if(GLIMWAX_WINEPREFIX)
        set(kind SIZE ${ARG_SIZE})
        if(ARG_HEADLESS)
            set(kind HEADLESS)
        endif()
        if(ARG_DARK_SCHEME)
            list(APPEND kind DARK_SCHEME)
        endif()
        glimwax_wine_session(session PREFIX ${CMAKE_CURRENT_BINARY_DIR}/wineprefix-${name} ${kind})
        glimwax_gtest_run(run ${name})
        add_test(NAME ${name} COMMAND ${session} --time-limit 300 --
            ${run} ${session_RUN} $<TARGET_FILE:${name}> --gtest_color=no)
    else()
        glimwax_gtest_run(run ${name})
        add_test(NAME ${name} COMMAND ${run} $<TARGET_FILE:${name}> --gtest_color=no)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 600)
endfunction()

# glimwax_add_gtest(NAME LABEL label SOURCES ... LIBRARIES ... [PROGRAM_ONLY])
# One test program; natively labelled as given, under Wine or node run through the
# emulator. PROGRAM_ONLY: the program alone, for tests that run it otherwise.
function(glimwax_add_gtest name)
    cmake_parse_arguments(ARG "PROGRAM_ONLY" "LABEL" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main GTest::gmock)
    if(EMSCRIPTEN)
        # A program for node: the wasm is read from disk and compiled at once (node's
        # fetch cannot load a file path), the exit code is main's, and the heap grows.
        # The host's file system as it is (NODERAWFS), for the program's report.
        target_link_options(${name} PRIVATE -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0
            -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1)
    endif()
    if(ARG_PROGRAM_ONLY)
        return()
    endif()
    # CTest puts the emulator (Wine's run, or node) before a program only when the
    # command is the program itself; here it comes after tools/gtest-run.
    glimwax_gtest_run(run ${name})
    add_test(NAME ${name} COMMAND ${run} ${CMAKE_CROSSCOMPILING_EMULATOR}
        $<TARGET_FILE:${name}> --gtest_color=no)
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
