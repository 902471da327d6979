# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt on Linux: the install rules for cmake --install
# and the Debian and RPM packages made from them by cpack.
include_guard(GLOBAL)

# ---- Documents, compressed as Debian ships them --------------------------------
find_program(GZIP gzip REQUIRED)
set(compressed_documents)
foreach(name degreeswapper.1 changelog)
    add_custom_command(OUTPUT ${documents}/${name}.gz
        COMMAND ${GZIP} -9nkf ${name}
        DEPENDS ${documents}/${name}
        WORKING_DIRECTORY ${documents}
        VERBATIM)
    list(APPEND compressed_documents ${documents}/${name}.gz)
endforeach()
add_custom_target(documents ALL DEPENDS ${compressed_documents})

# ---- Install ------------------------------------------------------------------
# An install straight into a prefix, as cmake --install makes (not a
# package's, staged under DESTDIR), leaves packaging/install/uninstall.cmake and the
# manifest of what it put in under PREFIX/share/degreeswapper, begun before
# the first rule by packaging/install/record_install.cmake: every cpack run
# rewrites the build's own install_manifest.txt with the package's paths, so
# that one would remove another installation's files. install_folders must
# name every folder a rule installs into, and each rule installs one file.
set(install_folders ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DOCDIR}
    ${CMAKE_INSTALL_DATADIR}/applications ${CMAKE_INSTALL_DATADIR}/metainfo ${CMAKE_INSTALL_DATADIR}/degreeswapper)
foreach(size 16x16 24x24 scalable)
    list(APPEND install_folders ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(CODE "set(degreeswapper_install_folders [==[${install_folders}]==])
    set(degreeswapper_uninstall_folder [==[${CMAKE_INSTALL_DATADIR}/degreeswapper]==])
    set(degreeswapper_uninstaller [==[${PROJECT_SOURCE_DIR}/packaging/install/uninstall.cmake]==])")
install(SCRIPT packaging/install/record_install.cmake)
install(TARGETS degreeswapper RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cmake --install --strip, and cpack) also drops the
# compiler's identification and the unused note, as Debian's own strip does.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/degreeswapper\"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()")
install(FILES ${documents}/degreeswapper.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${documents}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What a user reads first: what the program does, and what changed.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES NEWS.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The menu entry starts the program in a terminal; the icon theme takes the
# pixel-drawn small sizes over the scalable drawing where both exist.
install(FILES data/degreeswapper.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${documents}/io.github.degreeswapper.degreeswapper.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/icons/degreeswapper.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24)
    install(FILES data/icons/degreeswapper-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME degreeswapper.png)
endforeach()

# ---- Packages (cpack -G DEB, cpack -G RPM) ------------------------------------
set(DEGREESWAPPER_MAINTAINER "Degreeswapper developers <degreeswapper@example.org>"
    CACHE STRING "Maintainer named in the Debian package, packager in the RPM package")
set(CPACK_PACKAGE_HOMEPAGE_URL "${DEGREESWAPPER_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PROJECT_SOURCE_DIR}/packaging/shared/description.txt)
set(CPACK_GENERATOR DEB)
# Debian's synopsis starts in lower case, RPM's summary in upper case.
string(SUBSTRING "${PROJECT_DESCRIPTION}" 0 1 initial)
string(SUBSTRING "${PROJECT_DESCRIPTION}" 1 -1 rest)
string(TOLOWER "${initial}" initial)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${initial}${rest}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DEGREESWAPPER_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# RPM as Fedora's guidelines have it: not relocatable, owning none of the
# system's folders, the licence marked as one. rpmbuild takes its dates
# from SOURCE_DATE_EPOCH, else from the changelog.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_SUMMARY "${PROJECT_DESCRIPTION}")
# The metainfo file is CC0-1.0.
set(CPACK_RPM_PACKAGE_LICENSE "MIT AND CC0-1.0")
set(CPACK_RPM_PACKAGE_RELEASE 1)
# Fedora's hicolor-icon-theme owns the icons' folders.
set(CPACK_RPM_PACKAGE_REQUIRES hicolor-icon-theme)
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_CHANGELOG_FILE ${documents}/rpm-changelog)
write_rpm_changelog(${documents}/changelog ${CPACK_RPM_PACKAGE_RELEASE} ${CPACK_RPM_CHANGELOG_FILE})
set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/degreeswapper/LICENSE"
    "%doc /usr/share/doc/degreeswapper/NEWS.md" "%doc /usr/share/doc/degreeswapper/README.md")
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/applications /usr/share/doc /usr/share/licenses
    /usr/share/man /usr/share/man/man1 /usr/share/metainfo /usr/share/icons /usr/share/icons/hicolor)
foreach(size 16x16 24x24 scalable)
    list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
        /usr/share/icons/hicolor/${size} /usr/share/icons/hicolor/${size}/apps)
endforeach()
string(JOIN "\n" CPACK_RPM_SPEC_MORE_DEFINE
    "%define packager ${DEGREESWAPPER_MAINTAINER}"
    "%define source_date_epoch_from_changelog 1"
    "%define use_source_date_epoch_as_buildtime 1"
    "%define clamp_mtime_to_source_date_epoch 1"
    "%define _buildhost reproducible"
    "%define _build_id_links none")
# Permissions whatever the umask; each package gets its own files on the
# way (the lintian overrides, the licence where RPM puts it).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/linux/deb_rpm_pre_build.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/linux/deb_rpm_post_build.cmake)
include(CPack)

# ---- Linux tarball (static build) ----------------------------------------------
if(DEGREESWAPPER_STATIC)
    include(packaging/linux/tarball.cmake)
endif()
