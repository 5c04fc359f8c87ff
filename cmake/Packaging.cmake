# Installing Velmo and its two packages.
#
# `cmake --install` puts the system layout under the prefix: bin/velmo, the desktop entry
# (which also makes Velmo the handler of its callback URLs), the icon in the hicolor theme,
# the AppStream metainfo, the manual page, the copyright file and the changelog. CPack
# makes two packages from the same build:
#   DEB  that system layout under /usr, with the Debian dependencies computed;
#   TGZ  the self-installing bundle: one folder holding velmo, bundle.json (identifier,
#        version and the archive's name) and the icons, with no absolute path in it.
#        Started from anywhere but its per-user place, it copies itself there.
# The bundle's files are their own install component, left out of a plain
# `cmake --install`.
include(GNUInstallDirs)

# Shown in the AppStream release list, the Debian changelog and the manual page; moves
# with the version (both spellings).
set(VELMO_RELEASE_DATE "2026-12-13")
set(VELMO_RELEASE_DATE_RFC2822 "Sun, 13 Dec 2026 00:00:00 +0000")
set(VELMO_BUNDLE_NAME "velmo-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")

set(desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
set(generated_dir ${PROJECT_BINARY_DIR}/packaging)
configure_file(${desktop_dir}/app.desktop.in ${generated_dir}/${VELMO_APP_ID}.desktop @ONLY)
configure_file(${desktop_dir}/metainfo.xml.in ${generated_dir}/${VELMO_APP_ID}.metainfo.xml @ONLY)
configure_file(${desktop_dir}/bundle.json.in ${generated_dir}/bundle.json @ONLY)

# What Debian expects beside the program: the copyright file, the changelog and the
# manual page, the last two compressed as dpkg-deb wants them (gzip -9n: no name, no time).
set(debian_dir ${PROJECT_SOURCE_DIR}/resources/debian)
configure_file(${debian_dir}/changelog.in ${generated_dir}/changelog @ONLY)
configure_file(${debian_dir}/velmo.1.in ${generated_dir}/velmo.1 @ONLY)
foreach(file changelog velmo.1)
    execute_process(COMMAND gzip -9n -c ${generated_dir}/${file} OUTPUT_FILE ${generated_dir}/${file}.gz
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(icon_svg ${desktop_dir}/icons/app.velmo.Velmo.svg)
set(icon_sizes 16 24 32 48 64 128 256 512)

# Every library comes from the system: no search path of our own, which in a bundle
# would point beside the folder it was unpacked into.
set_target_properties(velmo PROPERTIES INSTALL_RPATH "")

# The system layout.
install(TARGETS velmo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT system)
install(FILES ${generated_dir}/${VELMO_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT system)
install(FILES ${generated_dir}/${VELMO_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT system)
install(FILES ${icon_svg} RENAME ${VELMO_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT system)
foreach(size IN LISTS icon_sizes)
    install(FILES ${desktop_dir}/icons/app.velmo.Velmo-${size}.png RENAME ${VELMO_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT system)
endforeach()

install(FILES ${debian_dir}/copyright ${generated_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmo COMPONENT system)
install(FILES ${generated_dir}/velmo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT system)

# The bundle, relative to its own folder.
install(TARGETS velmo RUNTIME DESTINATION . COMPONENT bundle EXCLUDE_FROM_ALL)
install(FILES ${generated_dir}/bundle.json DESTINATION . COMPONENT bundle EXCLUDE_FROM_ALL)
install(FILES ${icon_svg} RENAME ${VELMO_APP_ID}.svg DESTINATION icons COMPONENT bundle EXCLUDE_FROM_ALL)
install(FILES ${desktop_dir}/icons/app.velmo.Velmo-256.png RENAME ${VELMO_APP_ID}.png
    DESTINATION icons COMPONENT bundle EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VENDOR "Velmo")
set(CPACK_PACKAGE_CONTACT "Velmo <support@velmo.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Voice writing: hold a hotkey, speak, release")
# The extended description, one line of the control file per line here.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Velmo lives in the system tray of an X11 session. Hold its hotkey in any"
    "application, speak and release: the speech is transcribed by a cloud"
    "recogniser, polished into clean text in the language you chose and pasted"
    "where the cursor is. With text selected, what you say is an instruction"
    "instead (make it more formal, say), and the selection is replaced by the"
    "rewritten text. A floating bubble shows what Velmo is doing.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://velmo.app")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the views' QML modules, the
# SVG image and icon plugins, and the certificate authorities every call to the backend
# and the sign-in service (all HTTPS) is checked against.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-templates, qml6-module-qtquick-window, libqt6svg6, ca-certificates")
# Opening the sign-in page (xdg-open), the desktop's trash (gio), the accessibility bus,
# and the two typefaces the interface is designed in (without them it falls back to
# DejaVu).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libglib2.0-bin, at-spi2-core, fonts-quicksand, fonts-ebgaramond")

set(CPACK_VELMO_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_VELMO_BUNDLE_NAME ${VELMO_BUNDLE_NAME})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackagingPerGenerator.cmake)
include(CPack)
