# The Debian package, built by scripts/package: cpack -G DEB in a Release build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glimmertap)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Glimmertap developers")
set(CPACK_PACKAGE_CONTACT "Glimmertap developers <glimmertap@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find a word on the screen and click it")
set(CPACK_PACKAGE_DESCRIPTION
    "Glimmertap watches the screen for a word and clicks it. Type the word, the
interval between checks and the lowest recognition confidence, and press
Start: the program reads the screen with the Tesseract OCR engine and its
Russian data, and clicks the centre of the first word that contains the text.
The search can be limited to a rectangle of the screen, and every click is
reported on standard output.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# glimmertap_VERSION_ARCH.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links with, found by dpkg-shlibdeps; and what it loads or reads
# without linking: the toolkit's X11 and Wayland platform plugins (only recommended by the
# toolkit), the engine's Russian data and the font the window is laid out with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-wayland, tesseract-ocr-rus, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
