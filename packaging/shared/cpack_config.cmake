# SPDX-License-Identifier: MIT
# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE), with
# CPACK_DEGREESWAPPER_SOURCE_DIR and CPACK_DEGREESWAPPER_RELEASE_DATE from
# CMakeLists.txt: every package's timestamps come from SOURCE_DATE_EPOCH,
# set here by packaging/shared/source_date_epoch.cmake's rule when the
# packager has not set it, for cpack and the scripts it runs.
include(${CPACK_DEGREESWAPPER_SOURCE_DIR}/packaging/shared/source_date_epoch.cmake)
set_source_date_epoch("${CPACK_DEGREESWAPPER_SOURCE_DIR}" "${CPACK_DEGREESWAPPER_RELEASE_DATE}")
