# The libraries of the Windows build: static Leptonica and Tesseract from the prefix of
# scripts/windows-toolchain, found through their CMake packages (pkg-config there does not
# know their Windows system libraries), under the names that pkg-config gives them in the
# Linux build, so that the targets link the same names on both.
enable_language(RC)

find_package(Leptonica REQUIRED CONFIG)
find_package(Tesseract REQUIRED CONFIG)

add_library(PkgConfig::LEPTONICA INTERFACE IMPORTED)
target_link_libraries(PkgConfig::LEPTONICA INTERFACE leptonica)
add_library(PkgConfig::TESSERACT INTERFACE IMPORTED)
target_link_libraries(PkgConfig::TESSERACT INTERFACE Tesseract::libtesseract)

# One file with nothing beside it: the C and C++ runtimes and the thread library linked in.
string(APPEND CMAKE_EXE_LINKER_FLAGS " -static")

# The name of the Windows packages (data/windows/package.cmake), which the tests open too.
set(GLIMMERTAP_WINDOWS_PACKAGE_NAME glimmertap-${PROJECT_VERSION}-windows-x86_64)
