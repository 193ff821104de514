# glimmertap.exe's resources: the icon (icons/glimmertap.ico, packed from the PNG sizes by
# scripts/render-icons), the manifest and the version information; the program is a GUI
# program (no console window of its own).
set(GLIMMERTAP_PUBLISHER "Glimmertap developers")
set(GLIMMERTAP_COPYRIGHT "Copyright (C) ${release_year} the Glimmertap developers")
set(version_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
                  ${PROJECT_VERSION_TWEAK})
list(TRANSFORM version_parts REPLACE "^$" "0")
list(LENGTH version_parts count)
while(count LESS 4)
    list(APPEND version_parts 0)
    math(EXPR count "${count} + 1")
endwhile()
list(JOIN version_parts "." GLIMMERTAP_FILE_VERSION)
list(JOIN version_parts "," GLIMMERTAP_FILE_VERSION_COMMAS)

set(GLIMMERTAP_ICO ${CMAKE_CURRENT_SOURCE_DIR}/icons/glimmertap.ico)
set(GLIMMERTAP_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/glimmertap.exe.manifest)
configure_file(windows/glimmertap.exe.manifest.in ${GLIMMERTAP_MANIFEST} @ONLY)
configure_file(windows/glimmertap.rc.in glimmertap.rc @ONLY)
target_sources(glimmertap PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/glimmertap.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/glimmertap.rc PROPERTIES
                            OBJECT_DEPENDS "${GLIMMERTAP_ICO};${GLIMMERTAP_MANIFEST}")
set_target_properties(glimmertap PROPERTIES WIN32_EXECUTABLE ON)

# The portable zip and the installer.
include(windows/package.cmake)
