# The release package: glimwax.exe, the README and the licence in one ZIP per
# architecture, named after the project version. scripts/release makes both.
if(NOT TARGET glimwax)
    return()
endif()

# Notepad before Windows 10 shows a file with bare line feeds as one long line, and a
# file without an extension opens in nothing on a double click: the package carries the
# README and the licence as .txt files with CRLF line ends, their text unchanged.
set(glimwax_package_text ${CMAKE_BINARY_DIR}/package-text)
foreach(pair "README.md;README.txt" "LICENSE;LICENSE.txt")
    list(GET pair 0 source)
    list(GET pair 1 target)
    file(READ ${PROJECT_SOURCE_DIR}/${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    # Written as it is, then copied only when it changed, so an unchanged file keeps its time.
    file(WRITE ${glimwax_package_text}/${target}.new "${text}")
    configure_file(${glimwax_package_text}/${target}.new ${glimwax_package_text}/${target} COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
endforeach()
install(FILES ${glimwax_package_text}/README.txt ${glimwax_package_text}/LICENSE.txt
    DESTINATION . COMPONENT glimwax)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(glimwax_package_arch win32)
else()
    set(glimwax_package_arch win64)
endif()
# scripts/release sets it to -dirty when the working tree differs from its commit.
set(GLIMWAX_PACKAGE_TAG "" CACHE STRING "Added to the package name after the version")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME glimwax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME
    glimwax-${PROJECT_VERSION}${GLIMWAX_PACKAGE_TAG}-${glimwax_package_arch})
# Extracting a ZIP on Windows already makes a folder named after it.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# glimwax-....zip.sha256 beside the ZIP, one line in sha256sum's format.
set(CPACK_PACKAGE_CHECKSUM SHA256)
# CPack dates every entry at SOURCE_DATE_EPOCH when it is set; scripts/release sets it
# to the commit's time.
# The program's component only: nothing a test or a library might install.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Glimwax;glimwax;/")
include(CPack)
