# Cross-build for 32-bit Windows with MinGW-w64 (the posix thread variant, which
# GoogleTest needs). Runtime libraries linked statically: the program runs on a bare
# Windows machine with nothing beside it. SSE2 arithmetic keeps single and double
# precision results exact where x87's extended precision would change them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GLIMWAX_MINGW_TRIPLE i686-w64-mingw32)
set(GLIMWAX_WINEARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
