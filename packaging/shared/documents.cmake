# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt. Fills the version, the release date, the
# summary (the project's description), the home page and the package
# description (packaging/shared/description.txt) into the man page and the
# metainfo, and writes cpack's changelog from debian/changelog, in the
# folder ${documents} of the build tree, and defines write_rpm_changelog for
# the RPM package.
include_guard(GLOBAL)
set(documents ${PROJECT_BINARY_DIR}/documents)

if(NOT DEGREESWAPPER_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    message(FATAL_ERROR "DEGREESWAPPER_RELEASE_DATE is ${DEGREESWAPPER_RELEASE_DATE}, not YYYY-MM-DD")
endif()

# The metainfo's description: the same text in XML paragraphs, each line
# indented as the file's other elements are.
file(READ ${PROJECT_SOURCE_DIR}/packaging/shared/description.txt metainfo_description)
string(STRIP "${metainfo_description}" metainfo_description)
string(REPLACE "&" "&amp;" metainfo_description "${metainfo_description}")
string(REPLACE "<" "&lt;" metainfo_description "${metainfo_description}")
string(REPLACE ">" "&gt;" metainfo_description "${metainfo_description}")
string(REGEX REPLACE "\n[ \t]*\n[ \t\n]*" "\n    </p>\n    <p>\n" metainfo_description "${metainfo_description}")
string(REGEX REPLACE "\n([^ ])" "\n      \\1" metainfo_description "${metainfo_description}")

# A development version is announced to software centres as one.
if(DEGREESWAPPER_VERSION MATCHES "~dev$")
    set(metainfo_release_type development)
else()
    set(metainfo_release_type stable)
endif()

configure_file(degreeswapper.1 ${documents}/degreeswapper.1 @ONLY)
# cpack's packages, which have no Debian revision, carry debian/changelog's
# entries with the revision taken off each version: one changelog to keep.
configure_file(debian/changelog ${documents}/debian-changelog COPYONLY)
file(READ ${documents}/debian-changelog changelog_text)
string(REGEX REPLACE "(^|\n)degreeswapper \\(([^)]+)-[0-9]+\\)" "\\1degreeswapper (\\2)" changelog_text "${changelog_text}")
file(WRITE ${documents}/changelog "${changelog_text}")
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
