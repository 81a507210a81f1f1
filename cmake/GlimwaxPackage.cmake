# The package: the program (glimwax.exe, or for the browser glimwax.html), the
# user's README, the licence and what built it in one ZIP per architecture, named after
# the version and the commit. scripts/release makes all three.
if(TARGET glimwax)
    set(glimwax_readme_rows Windows)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(glimwax_package_arch win32)
        set(glimwax_arch_words "32-bit Windows (win32)")
    else()
        set(glimwax_package_arch win64)
        set(glimwax_arch_words "64-bit Windows (win64)")
    endif()
elseif(TARGET glimwax_page)
    # The page is the whole program; web/CMakeLists.txt installs it.
    set(glimwax_readme_rows page)
    set(glimwax_package_arch web)
    set(glimwax_arch_words "the browser (web)")
else()
    return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/GlimwaxBuildInfo.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/GlimwaxReadme.cmake)

# The version and the commit name a package: glimwax-1.1-0123456789ab-win32.zip (-win64,
# -web), with "-dirty" before the architecture when the tree differs from its commit.
set(glimwax_package_name glimwax-${PROJECT_VERSION}${glimwax_identity}-${glimwax_package_arch})

# Notepad before Windows 10 shows a file with bare line feeds as one long line, and a
# file without an extension opens in nothing on a double click: the package's texts are
# .txt files with CRLF line ends. README.txt is the parts of README.md for this package's
# user, as plain text, with the package's own name; the licence is LICENSE, its text
# unchanged.
set(glimwax_package_text ${CMAKE_BINARY_DIR}/package-text)
glimwax_user_readme(SOURCE ${PROJECT_SOURCE_DIR}/README.md FILE ${glimwax_package_text}/README.txt
    TITLE "Glimwax ${PROJECT_VERSION} for ${glimwax_arch_words}" PART ${glimwax_package_arch}
    ROWS ${glimwax_readme_rows} NAME ${glimwax_package_name})
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REPLACE "\r\n" "\n" licence "${licence}")
string(REPLACE "\n" "\r\n" licence "${licence}")
# Written as it is, then copied only when it changed, so an unchanged file keeps its time.
file(WRITE ${glimwax_package_text}/LICENSE.txt.new "${licence}")
configure_file(${glimwax_package_text}/LICENSE.txt.new ${glimwax_package_text}/LICENSE.txt COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md
    ${PROJECT_SOURCE_DIR}/LICENSE)
glimwax_write_buildinfo(${glimwax_package_text}/BUILDINFO.txt "${glimwax_arch_words}")
install(FILES ${glimwax_package_text}/README.txt ${glimwax_package_text}/LICENSE.txt
    ${glimwax_package_text}/BUILDINFO.txt DESTINATION . COMPONENT glimwax)
# The page carries the face its labels are drawn in, and the face's licence asks that
# its text go with it: FONT-LICENSE.txt, which the build writes into the same folder
# (platform/CMakeLists.txt).
if(glimwax_package_arch STREQUAL web)
    install(FILES ${GLIMWAX_LABELS_FACE_LICENCE} DESTINATION . COMPONENT glimwax)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME glimwax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${glimwax_package_name})
# Extracting a ZIP on Windows already makes a folder named after it.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# glimwax-....zip.sha256 beside the ZIP, one line in sha256sum's format.
set(CPACK_PACKAGE_CHECKSUM SHA256)
# CPack dates every entry at SOURCE_DATE_EPOCH when it is set; scripts/release sets it
# to the commit's time.
# The program's component only: nothing a test or a library might install.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Glimwax;glimwax;/")
include(CPack)
