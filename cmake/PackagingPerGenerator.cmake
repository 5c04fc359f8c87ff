# Read by CPack once per generator: each package installs only its own layout.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_VELMO_BINARY_DIR};Velmo;system;/")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_VELMO_BINARY_DIR};Velmo;bundle;/")
    # The archive holds one folder, named like the archive, with the bundle inside.
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_VELMO_BUNDLE_NAME}")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_PACKAGING_INSTALL_PREFIX /)
endif()
