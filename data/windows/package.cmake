# What the Windows packages hold (scripts/package-windows): the portable archive
# glimmertap-VERSION-windows-x86_64.zip and the installer
# glimmertap-VERSION-windows-x86_64-setup.exe (NSIS) carry the same files:
#   glimmertap.exe, tessdata/rus.traineddata (Debian's tesseract-ocr-rus), README.txt
#   (Russian and English), and licenses/: the licence of every component linked into the
#   exe, from the Debian packages built from the same sources, the licence texts they name,
#   and how the components were built (the prefix's MANIFEST.txt).
set(GLIMMERTAP_CONTACT "glimmertap@example.org")
set(GLIMMERTAP_RUS_DATA /usr/share/tesseract-ocr/5/tessdata/rus.traineddata
    CACHE FILEPATH "The engine's Russian data that the Windows packages carry")

install(TARGETS glimmertap RUNTIME DESTINATION .)
install(FILES ${GLIMMERTAP_RUS_DATA} DESTINATION tessdata)
configure_file(windows/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)

# The licences: each component's Debian copyright file, named after the component.
set(licences
    "Qt.txt=/usr/share/doc/libqt6core6/copyright"
    "Tesseract.txt=/usr/share/doc/libtesseract5/copyright"
    "Leptonica.txt=/usr/share/doc/liblept5/copyright"
    "rus.traineddata.txt=/usr/share/doc/tesseract-ocr-rus/copyright"
    "mingw-w64 runtime and winpthreads.txt=/usr/share/doc/mingw-w64-common/copyright"
    "GCC runtime (libgcc, libstdc++).txt=/usr/share/doc/gcc-mingw-w64-base/copyright"
    "GPL-2.txt=/usr/share/common-licenses/GPL-2"
    "GPL-3.txt=/usr/share/common-licenses/GPL-3"
    "LGPL-2.1.txt=/usr/share/common-licenses/LGPL-2.1"
    "LGPL-3.txt=/usr/share/common-licenses/LGPL-3"
    "Apache-2.0.txt=/usr/share/common-licenses/Apache-2.0"
    "BUILD-MANIFEST.txt=${WINDOWS_X86_64_PREFIX}/MANIFEST.txt")
foreach(licence IN LISTS licences)
    string(REGEX MATCH "^([^=]+)=(.+)$" pair "${licence}")
    install(FILES ${CMAKE_MATCH_2} DESTINATION licenses RENAME ${CMAKE_MATCH_1})
endforeach()

set(CPACK_GENERATOR "ZIP;NSIS")
# Values go into the CPack configuration as they are written here.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME Glimmertap)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${GLIMMERTAP_PUBLISHER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Find a word on the screen and click it")
set(CPACK_PACKAGE_FILE_NAME ${GLIMMERTAP_WINDOWS_PACKAGE_NAME})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Glimmertap)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Glimmertap)
set(CPACK_STRIP_FILES OFF)  # the exe is stripped when linked
# The zip unpacks into a folder of its own name.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

# The installer: a 64-bit Unicode NSIS installer for every user of the machine, in
# Program Files, in the user's language; an entry in Apps & features with the version,
# the publisher, the icon and the uninstaller; a Start-menu entry named as the program is
# in both its languages, with the program's icon and a description in both.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "Glimmertap")  # also the Start-menu folder
set(CPACK_NSIS_DISPLAY_NAME "Glimmertap")
set(CPACK_NSIS_INSTALLED_ICON_NAME glimmertap.exe)
set(CPACK_NSIS_MUI_ICON ${GLIMMERTAP_ICO})
set(CPACK_NSIS_MUI_UNIICON ${GLIMMERTAP_ICO})
set(CPACK_NSIS_CONTACT "${GLIMMERTAP_CONTACT}")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_CREATE_ICONS_EXTRA [[
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Glimmertap.lnk" "$INSTDIR\glimmertap.exe" "" "$INSTDIR\glimmertap.exe" 0 SW_SHOWNORMAL "" "Находит слово на экране и нажимает на него. Finds a word on the screen and clicks it."
]])
set(CPACK_NSIS_DELETE_ICONS_EXTRA [[
  Delete "$SMPROGRAMS\$MUI_TEMP\Glimmertap.lnk"
]])
# The installer takes its own file name.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/windows_package_names.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
if(CPACK_GENERATOR STREQUAL \"NSIS\")
    set(CPACK_PACKAGE_FILE_NAME \"\${CPACK_PACKAGE_FILE_NAME}-setup\")
endif()
")
include(CPack)
