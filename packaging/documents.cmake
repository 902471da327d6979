# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt. Fills the version, the release date, the
# summary (the project's description), the home page and the package
# description (packaging/description.txt) into the man page, Debian's
# changelog and the metainfo, in the folder ${documents} of the build tree.
set(documents ${PROJECT_BINARY_DIR}/documents)

# Debian's changelog names the weekday too.
if(NOT DEGREESWAPPER_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "DEGREESWAPPER_RELEASE_DATE is ${DEGREESWAPPER_RELEASE_DATE}, not YYYY-MM-DD")
endif()
set(release_year ${CMAKE_MATCH_1})
set(release_day ${CMAKE_MATCH_3})
# A leading 1 keeps math from reading 08 and 09 as octal.
math(EXPR release_month "1${CMAKE_MATCH_2} - 101")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET month_names ${release_month} release_month_name)
# Sakamoto's method, from Sunday: January and February count as months of
# the year before.
set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
list(GET month_offsets ${release_month} month_offset)
set(year ${release_year})
if(release_month LESS 2)
    math(EXPR year "${year} - 1")
endif()
math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${month_offset} + 1${release_day} - 100) % 7")
set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
list(GET weekday_names ${weekday} release_weekday)
set(debian_release_date "${release_weekday}, ${release_day} ${release_month_name} ${release_year} 00:00:00 +0000")

# The metainfo's description: the same text in XML paragraphs, each line
# indented as the file's other elements are.
file(READ ${PROJECT_SOURCE_DIR}/packaging/description.txt metainfo_description)
string(STRIP "${metainfo_description}" metainfo_description)
string(REPLACE "&" "&amp;" metainfo_description "${metainfo_description}")
string(REPLACE "<" "&lt;" metainfo_description "${metainfo_description}")
string(REPLACE ">" "&gt;" metainfo_description "${metainfo_description}")
string(REGEX REPLACE "\n[ \t]*\n[ \t\n]*" "\n    </p>\n    <p>\n" metainfo_description "${metainfo_description}")
string(REGEX REPLACE "\n([^ ])" "\n      \\1" metainfo_description "${metainfo_description}")

configure_file(degreeswapper.1 ${documents}/degreeswapper.1 @ONLY)
configure_file(packaging/changelog.in ${documents}/changelog @ONLY)
configure_file(data/io.github.degreeswapper.degreeswapper.metainfo.xml.in
    ${documents}/io.github.degreeswapper.degreeswapper.metainfo.xml @ONLY)

