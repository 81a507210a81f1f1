# Cross-build for 64-bit Windows with MinGW-w64; SSE2 is the x86_64 default.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GLIMWAX_MINGW_TRIPLE x86_64-w64-mingw32)
set(GLIMWAX_WINEARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
