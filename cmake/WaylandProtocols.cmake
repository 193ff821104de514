# Client code for Wayland protocols, generated at build time by wayland-scanner.
#
#   include(WaylandProtocols)
#   if(WAYLAND_CLIENT_FOUND)
#       wayland_client_protocol(<target> <xml>)
#
# Generates <name>-client-protocol.h and the protocol's glue code from <xml> (named
# <name>.xml) for <target>, which then includes "<name>-client-protocol.h" and links
# wayland-client and the glue. WAYLAND_CLIENT_FOUND tells whether wayland-client and
# wayland-scanner are there (pkg-config). The glue code is C: the directory that
# holds the targets must have enabled the C language (project(... LANGUAGES CXX C), or
# enable_language(C) there).
#
# Where Debian keeps the protocol descriptions:
#   WAYLAND_PROTOCOLS_DIR  wayland-protocols (stable/, staging/, unstable/), when installed
#   WLR_PROTOCOLS_DIR      the wlroots ones (wlr-*-unstable-v1.xml), which Debian ships only
#                          with the sources of a Rust crate (librust-wayland-protocols-dev)

find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
pkg_check_modules(WAYLAND_SCANNER QUIET wayland-scanner)
if(WAYLAND_SCANNER_FOUND)
    pkg_get_variable(WAYLAND_SCANNER_PROGRAM wayland-scanner wayland_scanner)
endif()
if(NOT WAYLAND_SCANNER_PROGRAM OR NOT EXISTS "${WAYLAND_SCANNER_PROGRAM}")
    find_program(WAYLAND_SCANNER_PROGRAM wayland-scanner)
endif()
if(NOT WAYLAND_SCANNER_PROGRAM)
    set(WAYLAND_CLIENT_FOUND FALSE)
endif()

pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
file(GLOB WLR_PROTOCOLS_DIR LIST_DIRECTORIES TRUE
     /usr/share/cargo/registry/wayland-protocols-*/wlr-protocols/unstable)
if(WLR_PROTOCOLS_DIR)
    list(SORT WLR_PROTOCOLS_DIR COMPARE NATURAL ORDER DESCENDING)
    list(GET WLR_PROTOCOLS_DIR 0 WLR_PROTOCOLS_DIR)
endif()

function(wayland_client_protocol target xml)
    if(NOT WAYLAND_CLIENT_FOUND)
        message(FATAL_ERROR "wayland_client_protocol: wayland-client or wayland-scanner is missing")
    endif()
    if(NOT CMAKE_C_COMPILER_LOADED)
        message(FATAL_ERROR "wayland_client_protocol: the glue code is C; enable the C language")
    endif()
    if(NOT EXISTS "${xml}")
        message(FATAL_ERROR "wayland_client_protocol: ${xml} not found")
    endif()
    get_filename_component(name "${xml}" NAME_WE)
    # The generated code goes into an object library of the target's own, which keeps it
    # out of reach of the target's compile options (warnings that are for C++ and ours).
    set(glue_target "${target}_wayland_protocols")
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/${glue_target}")
    if(NOT TARGET ${glue_target})
        add_library(${glue_target} OBJECT)
        target_include_directories(${glue_target} PUBLIC "${dir}")
        target_link_libraries(${glue_target} PUBLIC PkgConfig::WAYLAND_CLIENT)
        target_link_libraries(${target} PRIVATE ${glue_target})
    endif()
    set(header "${dir}/${name}-client-protocol.h")
    set(glue "${dir}/${name}-protocol.c")
    add_custom_command(
        OUTPUT "${header}" "${glue}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
        COMMAND "${WAYLAND_SCANNER_PROGRAM}" client-header "${xml}" "${header}"
        COMMAND "${WAYLAND_SCANNER_PROGRAM}" private-code "${xml}" "${glue}"
        DEPENDS "${xml}"
        COMMENT "Generating the client code of ${name}"
        VERBATIM)
    target_sources(${glue_target} PRIVATE "${header}" "${glue}")
endfunction()
