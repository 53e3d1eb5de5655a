# What `cmake --install` puts in place besides the programs, and the Debian
# package of it (`cpack -G DEB`): the desktop entry and icon, the manual
# pages, the tools' bash completion, the licence and the changelog.

set(IE_PACKAGE_MAINTAINER "Quennet BitMaps developers <quennet-bitmaps@localhost>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"; packagers set it")
set(IE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quennet-bitmaps)
set(IE_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${IE_PACKAGING_OUT})
find_program(IE_GZIP gzip REQUIRED)

# Debian wants manual pages and changelogs compressed, reproducibly (-n: no
# name or time stamp inside).
function(ie_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${IE_GZIP} -9nc ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()

set(IE_MAN_PAGES bmpdecode bmppage)
if(IE_GUI)
  list(APPEND IE_MAN_PAGES quennet-bitmaps bmpprint)
  install(FILES packaging/quennet-bitmaps.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES packaging/quennet-bitmaps.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
set(IE_PACKAGING_FILES)
foreach(page ${IE_MAN_PAGES})
  ie_gzip(${CMAKE_SOURCE_DIR}/packaging/man/${page}.1 ${IE_PACKAGING_OUT}/${page}.1.gz)
  list(APPEND IE_PACKAGING_FILES ${IE_PACKAGING_OUT}/${page}.1.gz)
  install(FILES ${IE_PACKAGING_OUT}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# One completion file serves the tools; bash-completion looks it up by the
# command's name, so the others are links to it.
set(IE_COMPLETIONS ${IE_PACKAGING_OUT}/completions)
file(MAKE_DIRECTORY ${IE_COMPLETIONS})
configure_file(packaging/completion/bmptools.bash ${IE_COMPLETIONS}/bmpdecode COPYONLY)
foreach(tool bmppage bmpprint)
  file(CREATE_LINK bmpdecode ${IE_COMPLETIONS}/${tool} SYMBOLIC)
endforeach()
install(DIRECTORY ${IE_COMPLETIONS}/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The licence as Debian's machine-readable copyright file: the copyright
# line goes to its field, the permission text to the licence paragraph.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE IE_LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${IE_LICENSE}")
set(IE_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*\n(Permission)" "\\1" IE_LICENSE_TEXT "${IE_LICENSE}")
string(STRIP "${IE_LICENSE_TEXT}" IE_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" IE_LICENSE_TEXT "${IE_LICENSE_TEXT}")
string(REPLACE "\n" "\n " IE_LICENSE_TEXT "${IE_LICENSE_TEXT}")
file(WRITE ${IE_PACKAGING_OUT}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: quennet-bitmaps
Comment: The libraries the programs link (Qt, the C++ runtime) are separate
 packages, each with its own copyright file.

Files: *
Copyright: ${IE_COPYRIGHT}
License: Expat

License: Expat
 ${IE_LICENSE_TEXT}
")
install(FILES ${IE_PACKAGING_OUT}/copyright DESTINATION ${IE_DOC_DIR})
configure_file(packaging/changelog.in ${IE_PACKAGING_OUT}/changelog @ONLY)
ie_gzip(${IE_PACKAGING_OUT}/changelog ${IE_PACKAGING_OUT}/changelog.gz)
list(APPEND IE_PACKAGING_FILES ${IE_PACKAGING_OUT}/changelog.gz)
install(FILES ${IE_PACKAGING_OUT}/changelog.gz DESTINATION ${IE_DOC_DIR})
add_custom_target(packaging_files ALL DEPENDS ${IE_PACKAGING_FILES})

set(CPACK_PACKAGE_NAME quennet-bitmaps)
set(CPACK_PACKAGE_CONTACT "${IE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print pictures with a live page preview")
set(CPACK_PACKAGE_DESCRIPTION "Imprimir Quennet BitMaps is a small desktop utility for printing
pictures. Its window shows a folder tree, the BMP pictures of the chosen
folder and a preview; a double-click opens a print preview dialog that sets
the margins, the position on the page, the size (natural, fit to page,
stretch to page or a given size) and a gamma correction, shows the printed
page at every change, and prints to a CUPS queue or, without one, to a PDF
file. The dialog speaks 21 languages.
Given picture files, from the Open With menu of a file manager or a shell,
it opens the dialog on the first and prints them all as one job, one page
each.
The tools bmpdecode, bmppage and bmpprint load, lay out and print pictures
the same way from scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link name their own packages; Qt's platform
# plugins are loaded at run time, so their package is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
include(CPack)
