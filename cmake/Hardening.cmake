# Debian's hardening flags, as dpkg-buildflags gives them with every feature on (stack
# protector, fortified functions, format checks, read-only relocations bound at start),
# for the Release build the packages are made from. Optimisation and debug information
# stay the build type's own; the sanitizer builds keep theirs untouched.
option(VELMO_DEBIAN_HARDENING "Build Release with Debian's hardening flags" ON)

if(VELMO_DEBIAN_HARDENING AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT VELMO_SANITIZE)
    find_program(VELMO_DPKG_BUILDFLAGS dpkg-buildflags)
    if(NOT VELMO_DPKG_BUILDFLAGS)
        message(FATAL_ERROR "dpkg-buildflags (dpkg-dev) is needed for the hardened Release build, "
                            "or configure with -DVELMO_DEBIAN_HARDENING=OFF")
    endif()
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${VELMO_DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-g$|^-O[0-9sg]?$|^-ffile-prefix-map=")
        set(hardening_${kind} ${flags})
    endforeach()
    add_compile_options(${hardening_CPPFLAGS} ${hardening_CXXFLAGS})
    add_link_options(${hardening_LDFLAGS})
    list(JOIN hardening_CPPFLAGS " " shown_cpp)
    list(JOIN hardening_CXXFLAGS " " shown_cxx)
    list(JOIN hardening_LDFLAGS " " shown_ld)
    message(STATUS "Debian hardening: ${shown_cpp} ${shown_cxx} ${shown_ld}")
endif()
