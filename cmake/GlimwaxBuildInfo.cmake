# What identifies a build and what made it, read at configure time (scripts/release
# configures afresh before every release build):
#   glimwax_commit     the commit of the source tree, or empty outside a git checkout
#   glimwax_dirty      YES when the tree differs from that commit (changes or untracked
#                      files), or is no checkout at all
#   glimwax_identity   for the package name: "-" and 12 digits of the commit, then
#                      "-dirty" for a dirty tree; just "-dirty" with no commit
# and glimwax_write_buildinfo(FILE ARCH_WORDS), the BUILDINFO.txt of a package (of
# glimwax.exe, or of glimwax.html in the browser build).

# Only a checkout whose top is this source tree names a commit: a copy of the tree
# unpacked inside another checkout must not take that one's.
set(glimwax_commit "")
set(glimwax_dirty YES)
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
        OUTPUT_VARIABLE glimwax_git_top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
        RESULT_VARIABLE glimwax_git_result)
    if(glimwax_git_result EQUAL 0)
        file(REAL_PATH "${glimwax_git_top}" glimwax_git_top)
        file(REAL_PATH "${PROJECT_SOURCE_DIR}" glimwax_source_real)
    endif()
    if(glimwax_git_result EQUAL 0 AND glimwax_git_top STREQUAL glimwax_source_real)
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --verify HEAD
            OUTPUT_VARIABLE glimwax_commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} status --porcelain
            OUTPUT_VARIABLE glimwax_git_status ERROR_QUIET)
        if(glimwax_commit AND glimwax_git_status STREQUAL "")
            set(glimwax_dirty NO)
        endif()
    endif()
endif()
set(glimwax_identity "")
if(glimwax_commit)
    string(SUBSTRING ${glimwax_commit} 0 12 glimwax_short_commit)
    set(glimwax_identity "-${glimwax_short_commit}")
endif()
if(glimwax_dirty)
    string(APPEND glimwax_identity "-dirty")
endif()

# The Debian package that installed FILE, with its version, or what is known without.
function(glimwax_debian_package file out)
    set(${out} "" PARENT_SCOPE)
    find_program(GLIMWAX_DPKG_QUERY dpkg-query)
    if(NOT GLIMWAX_DPKG_QUERY OR NOT EXISTS "${file}")
        return()
    endif()
    file(REAL_PATH "${file}" real)
    execute_process(COMMAND ${GLIMWAX_DPKG_QUERY} -S ${real}
        OUTPUT_VARIABLE owner RESULT_VARIABLE result ERROR_QUIET)
    if(NOT result EQUAL 0 OR NOT owner MATCHES "^([^:, ]+)")
        return()
    endif()
    set(package ${CMAKE_MATCH_1})
    execute_process(COMMAND ${GLIMWAX_DPKG_QUERY} -W -f=\${Version} ${package}
        OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(${out} ", from Debian's package ${package} ${version}" PARENT_SCOPE)
endfunction()

# The first line a tool prints for --version.
function(glimwax_tool_version tool out)
    execute_process(COMMAND ${tool} --version OUTPUT_VARIABLE text ERROR_QUIET)
    string(REGEX REPLACE "\n.*" "" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# glimwax_write_buildinfo(FILE ARCH_WORDS): the commit, the version and the toolchain,
# CRLF, no date: packing the same build twice gives the same bytes.
function(glimwax_write_buildinfo file arch_words)
    if(glimwax_commit AND glimwax_dirty)
        set(commit "${glimwax_commit}, with changes that commit does not hold (dirty)")
    elseif(glimwax_commit)
        set(commit "${glimwax_commit}")
    else()
        set(commit "none: not built from a git checkout (dirty)")
    endif()
    set(program glimwax.exe)
    set(lines "Glimwax ${PROJECT_VERSION} for ${arch_words}, as built" ""
        "commit: ${commit}" "version: ${PROJECT_VERSION}" "build type: ${CMAKE_BUILD_TYPE}")

    glimwax_tool_version(${CMAKE_CXX_COMPILER} compiler)
    glimwax_debian_package(${CMAKE_CXX_COMPILER} compiler_package)
    list(APPEND lines "compiler: ${compiler}${compiler_package}")
    if(MINGW)
        glimwax_tool_version(${CMAKE_LINKER} binutils)
        glimwax_debian_package(${CMAKE_LINKER} binutils_package)
        list(APPEND lines "binutils: ${binutils}${binutils_package}")
        # The runtime's own version, from its headers, and the package of its library.
        set(probe ${CMAKE_BINARY_DIR}/buildinfo/mingw_version.c)
        file(WRITE ${probe} "#include <_mingw.h>\nglimwax_runtime __MINGW64_VERSION_MAJOR "
            "__MINGW64_VERSION_MINOR __MINGW64_VERSION_BUGFIX\n")
        execute_process(COMMAND ${CMAKE_C_COMPILER} -E -P ${probe}
            OUTPUT_VARIABLE expanded ERROR_QUIET)
        set(runtime unknown)
        if(expanded MATCHES "glimwax_runtime ([0-9]+) ([0-9]+) ([0-9]+)")
            set(runtime "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
        endif()
        execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libmingw32.a
            OUTPUT_VARIABLE library OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        glimwax_debian_package("${library}" runtime_package)
        list(APPEND lines "MinGW-w64 runtime: ${runtime}${runtime_package}")
    elseif(EMSCRIPTEN)
        # Emscripten drives LLVM's compiler and linker, Binaryen's optimiser and, for its
        # script, node with acorn: each of them shapes the page's bytes.
        set(em_config ${EMSCRIPTEN_ROOT_PATH}/em-config.py)
        execute_process(COMMAND ${em_config} LLVM_ROOT OUTPUT_VARIABLE llvm
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        execute_process(COMMAND ${em_config} BINARYEN_ROOT OUTPUT_VARIABLE binaryen
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        glimwax_tool_version(${llvm}/clang clang)
        glimwax_debian_package(${llvm}/clang clang_package)
        glimwax_tool_version(${binaryen}/bin/wasm-opt wasm_opt)
        glimwax_debian_package(${binaryen}/bin/wasm-opt wasm_opt_package)
        find_program(GLIMWAX_NODE_FOR_INFO NAMES node nodejs)
        glimwax_tool_version(${GLIMWAX_NODE_FOR_INFO} node)
        glimwax_debian_package(${GLIMWAX_NODE_FOR_INFO} node_package)
        set(acorn ${GLIMWAX_NODE_PATH}/acorn/package.json)
        set(acorn_version unknown)
        if(EXISTS ${acorn})
            file(READ ${acorn} acorn_json)
            string(JSON acorn_version ERROR_VARIABLE acorn_error GET "${acorn_json}" version)
        endif()
        glimwax_debian_package(${acorn} acorn_package)
        list(APPEND lines "LLVM: ${clang}${clang_package}"
            "Binaryen: ${wasm_opt}${wasm_opt_package}" "node: ${node}${node_package}"
            "acorn: ${acorn_version}${acorn_package}")
        set(program glimwax.html)
    endif()
    list(APPEND lines "CMake: ${CMAKE_VERSION}" ""
        "The same commit built with the same toolchain gives the same ${program}, byte"
        "for byte, in any folder: to check this one, build that commit with scripts/release"
        "and compare your ${program} with this package's.")
    string(REPLACE ";" "\r\n" text "${lines}")
    # Written as it is, then copied only when it changed, so an unchanged file keeps its time.
    file(WRITE ${file}.new "${text}\r\n")
    configure_file(${file}.new ${file} COPYONLY)
endfunction()
