# Run by cpack alone while it fills the package: files that only a Debian
# package has, never installed by `cmake --install`. file(INSTALL) puts
# DESTDIR, the folder the package is filled from, before the destination.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(INSTALL "${CPACK_DEGREESWAPPER_SOURCE_DIR}/packaging/lintian-overrides"
    DESTINATION "${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides"
    RENAME degreeswapper
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
