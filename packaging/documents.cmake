# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt. Fills the version, the release date, the
# summary (the project's description), the home page and the package
# description (packaging/description.txt) into the man page, Debian's
# changelog and the metainfo, in the folder ${documents} of the build tree,
# and defines write_rpm_changelog for the RPM package.
set(documents ${PROJECT_BINARY_DIR}/documents)

# The changelogs name the weekday, which rpmbuild checks against the date.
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

# Writes OUTPUT, an RPM changelog with the entries of the Debian changelog
# DEBIAN, each with the package's RELEASE number after the version as RPM
# names a build.
function(write_rpm_changelog debian release output)
    file(READ ${debian} text)
    # Each line becomes one list item: a semicolon in the text must not split it.
    string(ASCII 31 semicolon)
    string(REPLACE ";" "${semicolon}" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(rpm_changelog "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[^ ].* \\(([^)]+)\\)")
            set(version ${CMAKE_MATCH_1})
            set(changes "")
        elseif(line MATCHES "^  \\* (.*)")
            string(APPEND changes "- ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^    (.*)")
            string(APPEND changes "  ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
            string(APPEND rpm_changelog "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5}"
                " ${CMAKE_MATCH_1} - ${version}-${release}\n${changes}\n")
        endif()
    endforeach()
    string(REPLACE "${semicolon}" ";" rpm_changelog "${rpm_changelog}")
    file(WRITE ${output} "${rpm_changelog}")
endfunction()
