# SPDX-License-Identifier: MIT
# Included last by the install rules of a platform whose package is a zip
# (Windows, the web page), once they have set zip_platform: `cpack -G ZIP`
# then packs what they install into degreeswapper-VERSION-PLATFORM.zip,
# one folder of that name, and writes its SBOM beside it,
# degreeswapper-VERSION-PLATFORM.zip.cdx.json.
include_guard(GLOBAL)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${DEGREESWAPPER_VERSION}-${zip_platform})
# Every entry's time and folder mode set whatever the build's time and umask,
# and the zip made again with nothing of the builder's user or timezone.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/shared/zip_pre_build.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/shared/zip_post_build.cmake)
# Beside the zip, its SBOM (packaging/notices/sbom.cmake), from the program's linker
# map, which its NOTICES.txt is written from too.
set(CPACK_DEGREESWAPPER_MAP ${PROJECT_BINARY_DIR}/degreeswapper.map)
set(CPACK_DEGREESWAPPER_VERSION ${DEGREESWAPPER_VERSION})
set(CPACK_DEGREESWAPPER_HOMEPAGE ${DEGREESWAPPER_HOMEPAGE})
include(CPack)
