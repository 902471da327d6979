# SPDX-License-Identifier: MIT
# Writes the SBOM of one downloadable file: a CycloneDX 1.5 JSON document
# naming the file, with its SHA-256, what it holds, and where each part
# comes from. CycloneDX rather than SPDX because CycloneDX's own JSON
# schemas and validator (@cyclonedx/cyclonedx-library, pinned in
# package.json) are what checks it; Debian and npm offer no maintained
# validator for SPDX 2.3 documents.
#
# binary: a file holding the program, linked with a map (the Linux
#   tarballs, the Windows zip, the web zip). The program and every library
#   the map shows was linked into it, read by packaging/notices/linked_libraries.cmake
#   as NOTICES.txt is, with the licence and package of its row in
#   packaging/notices/library_table.cmake and the Debian package (name, version,
#   architecture) that installed the files the linker took; a library whose
#   source goes with the program (glibc, linked statically) also names that
#   Debian source package and its .dsc, which the release puts beside the file:
#     cmake -DMODE=binary -DARTEFACT=FILE -DMAP=MAP -DPROGRAM=NAME
#           -DVERSION=VERSION -DRELEASE_DATE=YYYY-MM-DD -DSOURCE_DIR=DIR -DOUTPUT=FILE.cdx.json -P sbom.cmake
# package: a .deb or .rpm of the dynamically linked program. The program
#   and the shared libraries it loads, from its DT_NEEDED entries: a .deb's
#   each with the Debian package that installs it here; an .rpm's by soname
#   alone, as whatever system installs the RPM provides them; with MAP, also
#   what the map shows was linked into the program itself (start-up code):
#     cmake -DMODE=package -DARTEFACT=FILE -DEXECUTABLE=PROGRAM_FILE [-DMAP=MAP]
#           -DPROGRAM=NAME -DVERSION=VERSION -DRELEASE_DATE=YYYY-MM-DD -DSOURCE_DIR=DIR -DOUTPUT=FILE.cdx.json -P sbom.cmake
# source: a source tarball (.tar.gz, .tar.xz), a Debian source package
#   (its .dsc, beside the files it names) or a source RPM. Every file in it,
#   and in every tarball inside it, with its SHA-256, and the project's
#   licence, or LICENCE's (an SPDX expression; empty, none, for another's
#   source whose files state their own):
#     cmake -DMODE=source -DARTEFACT=FILE [-DLICENCE=EXPRESSION] -DPROGRAM=NAME
#           -DVERSION=VERSION -DRELEASE_DATE=YYYY-MM-DD -DSOURCE_DIR=DIR -DOUTPUT=FILE.cdx.json -P sbom.cmake
#
# -DPROGRAM and -DSOURCE_DIR may be left out: the program is then
# degreeswapper, the source folder the one above this script. -DVERSION and
# -DRELEASE_DATE are CMakeLists.txt's DEGREESWAPPER_VERSION and
# DEGREESWAPPER_RELEASE_DATE, which packaging/release/project_version.sh
# reads for a script run by hand.
# Optional everywhere: -DHOMEPAGE=URL, the program's home page. The
# document's one time is the one packaging/shared/source_date_epoch.cmake
# gives; its serial number is derived from the file's name, version and
# hash; every list is sorted: one file gives one SBOM.
cmake_minimum_required(VERSION 3.25)

# By default the program is degreeswapper, the source folder the one that
# holds this script's packaging/.
if(NOT DEFINED PROGRAM)
    set(PROGRAM degreeswapper)
endif()
if(NOT DEFINED SOURCE_DIR)
    get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
endif()
foreach(variable MODE ARTEFACT PROGRAM VERSION RELEASE_DATE SOURCE_DIR OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "sbom.cmake needs -D${variable}=... (see the top of ${CMAKE_CURRENT_LIST_FILE})")
    endif()
endforeach()
if(NOT EXISTS "${ARTEFACT}")
    message(FATAL_ERROR "${ARTEFACT}, whose SBOM was asked for, does not exist")
endif()
# Relative paths are the caller's, from the folder it runs in.
foreach(variable ARTEFACT OUTPUT MAP EXECUTABLE SOURCE_DIR)
    if(DEFINED ${variable})
        get_filename_component(${variable} "${${variable}}" ABSOLUTE)
    endif()
endforeach()

# The library table, its family matcher and the map's reader.
include(${CMAKE_CURRENT_LIST_DIR}/linked_libraries.cmake)

# ---- JSON ----------------------------------------------------------------------------
# CMake's string(JSON) keeps an object's members sorted by name and writes
# them indented, the same way every time.

# Sets OUTPUT_VARIABLE to TEXT as a JSON string.
function(json_string text output_variable)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    set(${output_variable} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Sets the member NAME of the JSON object in VARIABLE to the string TEXT.
function(json_set_string variable name text)
    json_string("${text}" text)
    string(JSON value SET "${${variable}}" ${name} "${text}")
    set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# Sets OUTPUT_VARIABLE to a component object of TYPE, with its bom-ref REFERENCE and NAME.
function(new_component output_variable)
    cmake_parse_arguments(PARSE_ARGV 1 component "" "TYPE;REFERENCE;NAME" "")
    set(type "${component_TYPE}")
    set(reference "${component_REFERENCE}")
    set(name "${component_NAME}")
    set(component "{}")
    json_set_string(component type "${type}")
    json_set_string(component bom-ref "${reference}")
    json_set_string(component name "${name}")
    set(${output_variable} "${component}" PARENT_SCOPE)
endfunction()

# Sets the component in VARIABLE's licences to the SPDX EXPRESSION.
function(set_licence variable expression)
    set(licence "{}")
    json_set_string(licence expression "${expression}")
    string(JSON value SET "${${variable}}" licenses "[${licence}]")
    set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# Sets the component in VARIABLE's hashes to the SHA-256 HASH.
function(set_sha256 variable hash)
    set(entry "{}")
    json_set_string(entry alg SHA-256)
    json_set_string(entry content "${hash}")
    string(JSON value SET "${${variable}}" hashes "[${entry}]")
    set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# ---- Debian packages -------------------------------------------------------------
# Finds the Debian package that installed each of FILES, with one query of
# dpkg's database for them all (each takes a second), and sets
# package_of_file_HASH, HASH the MD5 of the file's path, to its
# NAME;VERSION;ARCHITECTURE, or to nothing where no package did.
function(find_debian_packages files)
    dpkg_search_paths("${files}" candidates)
    # It fails when any one is of no package, and still names the others'.
    execute_process(COMMAND dpkg-query --search ${candidates} OUTPUT_VARIABLE owners ERROR_QUIET)
    string(REPLACE "\n" ";" owners "${owners}")
    set(packages)
    foreach(owner IN LISTS owners)
        if(owner MATCHES "^([^:,]+)(:[^:,]+)?: (/.*)$")
            set(package ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
            set(path "${CMAKE_MATCH_3}")
            string(REGEX REPLACE "^(/lib)" "/usr\\1" path "${path}")
            string(MD5 key "${path}")
            set(owner_${key} ${package})
            list(APPEND packages ${package})
        endif()
    endforeach()
    if(packages)
        list(REMOVE_DUPLICATES packages)
        execute_process(COMMAND dpkg-query --show "--showformat=\${binary:Package}|\${Package};\${Version};\${Architecture}\n" ${packages}
            OUTPUT_VARIABLE details COMMAND_ERROR_IS_FATAL ANY)
        string(REPLACE "\n" "|" details "${details}")
        string(REPLACE "|" ";" details "${details}")
    endif()
    foreach(file IN LISTS files)
        string(MD5 key "${file}")
        set(found)
        if(owner_${key})
            # The package's own line: binary:Package names it with its
            # architecture where the package is of one, as --search does.
            list(FIND details "${owner_${key}}" index)
            if(NOT index EQUAL -1)
                math(EXPR index "${index} + 1")
                list(SUBLIST details ${index} 3 found)
            endif()
        endif()
        set(package_of_file_${key} "${found}" PARENT_SCOPE)
    endforeach()
endfunction()

# Sets OUTPUT_VARIABLE to the package URL of DETAILS (NAME;VERSION;ARCHITECTURE).
function(debian_purl details output_variable)
    list(GET details 0 name)
    list(GET details 1 version)
    list(GET details 2 architecture)
    # A version's epoch colon and its plus signs are escaped in a purl.
    string(REPLACE "%" "%25" version "${version}")
    string(REPLACE ":" "%3A" version "${version}")
    string(REPLACE "+" "%2B" version "${version}")
    set(${output_variable} "pkg:deb/debian/${name}@${version}?arch=${architecture}" PARENT_SCOPE)
endfunction()

# Sets the component in VARIABLE's version, supplier and purl from DETAILS.
function(set_debian_origin variable details)
    set(component "${${variable}}")
    list(GET details 1 version)
    json_set_string(component version "${version}")
    debian_purl("${details}" purl)
    json_set_string(component purl "${purl}")
    string(JSON component SET "${component}" supplier "{\"name\": \"Debian\", \"url\": [\"https://www.debian.org\"]}")
    set(${variable} "${component}" PARENT_SCOPE)
endfunction()

# Sets the library component in VARIABLE's pedigree to the Debian source
# package that FAMILY's linked files were built from (see
# packaging/notices/linked_libraries.cmake), with the .dsc that the release
# publishes beside the file as where to get it.
function(set_source_package variable family)
    set(source "{}")
    json_set_string(source type library)
    json_set_string(source name "${source_package_of_${family}}")
    json_set_string(source version "${source_version_of_${family}}")
    debian_purl("${source_package_of_${family}};${source_version_of_${family}};source" purl)
    json_set_string(source purl "${purl}")
    set(reference "{}")
    json_set_string(reference type distribution)
    json_set_string(reference url "${source_dsc_of_${family}}")
    json_set_string(reference comment "The source this library was built from: published beside this file, with the files the .dsc names")
    string(JSON source SET "${source}" externalReferences "[${reference}]")
    string(JSON value SET "${${variable}}" pedigree "{\"ancestors\": [${source}]}")
    set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# ---- The file, and the program -----------------------------------------------------
get_filename_component(artefact_name "${ARTEFACT}" NAME)
file(SHA256 "${ARTEFACT}" artefact_hash)

# The project's licence, as its files state it in their first lines.
file(STRINGS "${SOURCE_DIR}/CMakeLists.txt" licence_line REGEX "SPDX-License-Identifier:" LIMIT_COUNT 1)
string(REGEX REPLACE ".*SPDX-License-Identifier: *" "" project_licence "${licence_line}")

new_component(artefact_component TYPE file REFERENCE "file:${artefact_name}" NAME "${artefact_name}")
json_set_string(artefact_component version "${VERSION}")
set_sha256(artefact_component ${artefact_hash})

new_component(program_component TYPE application REFERENCE "program:${PROGRAM}" NAME "${PROGRAM}")
json_set_string(program_component version "${VERSION}")
set_licence(program_component "${project_licence}")
if(HOMEPAGE)
    set(reference "{}")
    json_set_string(reference type website)
    json_set_string(reference url "${HOMEPAGE}")
    string(JSON program_component SET "${program_component}" externalReferences "[${reference}]")
endif()

set(components)
set(program_dependencies)

# ---- Linked libraries ----------------------------------------------------------------
# Appends to components a library component for each family that MAP shows
# was linked in, and its reference to program_dependencies. Where the
# table names the family's package, the files the linker took must come
# from it (or its cross build's package), so that table and build agree.
function(add_linked_libraries)
    read_linked_libraries("${MAP}" "${PROGRAM}")
    foreach(family IN LISTS linked_families)
        new_component(component TYPE library REFERENCE "library:${family}" NAME "${name_of_${family}}")
        set_licence(component "${spdx_of_${family}}")
        set(origins)
        find_debian_packages("${paths_of_${family}}")
        foreach(path IN LISTS paths_of_${family})
            string(MD5 key "${path}")
            set(details ${package_of_file_${key}})
            if(NOT details)
                message(FATAL_ERROR "${path}, which the linker took for ${family}, is of no Debian package: "
                    "its origin cannot be named")
            endif()
            list(GET details 0 package)
            # A cross build's package is the native one's name, its
            # architecture and -cross.
            string(REGEX REPLACE "-[a-z0-9]+-cross$" "" native_package "${package}")
            if(NOT native_package STREQUAL package_of_${family})
                message(FATAL_ERROR "${path}, which the linker took for ${family}, comes from Debian's ${package}, "
                    "but packaging/notices/library_table.cmake names ${package_of_${family}}")
            endif()
            string(REPLACE ";" "|" details "${details}")
            list(APPEND origins "${details}")
        endforeach()
        if(origins)
            list(REMOVE_DUPLICATES origins)
            list(GET origins 0 details)
            string(REPLACE "|" ";" details "${details}")
            set_debian_origin(component "${details}")
            list(JOIN files_of_${family} ", " files)
            json_set_string(component description "Linked into the program from ${files}")
            if(DEFINED source_version_of_${family})
                set_source_package(component ${family})
            endif()
        else()
            json_set_string(component description
                "Found in the linker's map by its code's names: compiled into the program, or inside another library named here")
        endif()
        list(APPEND components "${component}")
        list(APPEND program_dependencies "library:${family}")
    endforeach()
    set(components "${components}" PARENT_SCOPE)
    set(program_dependencies "${program_dependencies}" PARENT_SCOPE)
endfunction()

# ---- Shared libraries ---------------------------------------------------------------
# Appends to components a library component for each shared library the
# program EXECUTABLE names in DT_NEEDED, of the family whose row (see
# packaging/notices/library_table.cmake's shared_library_families) gives
# its licence, and its reference to program_dependencies.
function(add_shared_libraries)
    if(NOT DEFINED EXECUTABLE OR NOT EXISTS "${EXECUTABLE}")
        message(FATAL_ERROR "The package mode needs -DEXECUTABLE=..., the program the package holds")
    endif()
    execute_process(COMMAND readelf --dynamic --wide "${EXECUTABLE}"
        OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed_entries "${dynamic}")
    execute_process(COMMAND dpkg-architecture --query DEB_HOST_MULTIARCH
        OUTPUT_VARIABLE multiarch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(sonames)
    foreach(entry IN LISTS needed_entries)
        string(REGEX REPLACE ".*\\[(.+)\\]$" "\\1" soname "${entry}")
        list(APPEND sonames ${soname})
    endforeach()
    list(SORT sonames)
    foreach(soname IN LISTS sonames)
        match_families(family "${soname}" "${shared_library_families}" FIRST)
        if(NOT family)
            message(FATAL_ERROR "${EXECUTABLE} needs ${soname}, of no library family that packaging/notices/library_table.cmake "
                "knows: name it in its shared_library_families, with its row")
        endif()
        new_component(component TYPE library REFERENCE "shared-library:${soname}" NAME "${soname}")
        set_licence(component "${spdx_of_${family}}")
        if(ARTEFACT MATCHES "\\.rpm$")
            # Fedora's, openSUSE's or another system's own packages provide
            # them where the RPM is installed, not Debian's.
            json_set_string(component description
                "${name_of_${family}}, loaded by the program as it starts: provided by the system the package is installed on")
        else()
            find_debian_packages("/usr/lib/${multiarch}/${soname}")
            string(MD5 key "/usr/lib/${multiarch}/${soname}")
            set(details ${package_of_file_${key}})
            if(NOT details)
                message(FATAL_ERROR "No Debian package installs ${soname} in /usr/lib/${multiarch}")
            endif()
            set_debian_origin(component "${details}")
            json_set_string(component description "${name_of_${family}}, loaded by the program as it starts")
        endif()
        json_set_string(component scope required)
        list(APPEND components "${component}")
        list(APPEND program_dependencies "shared-library:${soname}")
    endforeach()
    set(components "${components}" PARENT_SCOPE)
    set(program_dependencies "${program_dependencies}" PARENT_SCOPE)
endfunction()

# ---- Source files ---------------------------------------------------------------------
include(${CMAKE_CURRENT_LIST_DIR}/sbom_source.cmake)

# ---- Mode -----------------------------------------------------------------------------
if(MODE STREQUAL "binary")
    if(NOT DEFINED MAP)
        message(FATAL_ERROR "The binary mode needs -DMAP=..., the program's linker map")
    endif()
    add_linked_libraries()
elseif(MODE STREQUAL "package")
    add_shared_libraries()
    if(DEFINED MAP)
        add_linked_libraries()
    endif()
elseif(MODE STREQUAL "source")
    add_source_files()
    if(NOT DEFINED LICENCE)
        set(LICENCE "${project_licence}")
    endif()
    if(NOT LICENCE STREQUAL "")
        set_licence(artefact_component "${LICENCE}")
    endif()
else()
    message(FATAL_ERROR "MODE is ${MODE}: binary, package or source (see the top of ${CMAKE_CURRENT_LIST_FILE})")
endif()

# ---- The document ----------------------------------------------------------------
# Its time: SOURCE_DATE_EPOCH's, which string(TIMESTAMP) takes.
include(${SOURCE_DIR}/packaging/shared/source_date_epoch.cmake)
set_source_date_epoch("${SOURCE_DIR}" "${RELEASE_DATE}")
string(TIMESTAMP timestamp "%Y-%m-%dT%H:%M:%SZ" UTC)
# The namespace is the URL namespace of RFC 4122.
string(UUID serial NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8
    NAME "${artefact_name} ${VERSION} ${artefact_hash}" TYPE SHA1)

# string(JSON) parses the whole document at each change: the lists, which
# a source tarball's files make thousands long, are written as text instead,
# laid out as string(JSON) lays out the rest.

# Sets OUTPUT_VARIABLE to the JSON array of the JSON values in ITEMS, each
# after ",\n" and laid out as at the top level, as the member of an object
# at DEPTH.
function(json_array_text items depth output_variable)
    if(items STREQUAL "")
        set(${output_variable} "[]" PARENT_SCOPE)
        return()
    endif()
    string(REPEAT "  " ${depth} outer)
    string(SUBSTRING "${items}" 1 -1 items)
    string(REPLACE "\n" "\n${outer}  " items "${items}")
    set(${output_variable} "\n${outer}[${items}\n${outer}]" PARENT_SCOPE)
endfunction()

# The program first, then the rest in the order of their references.
set(references)
foreach(component IN LISTS components)
    string(JSON reference GET "${component}" bom-ref)
    # A reference holds characters a variable's name cannot.
    string(MD5 key "${reference}")
    set(component_${key} "${component}")
    list(APPEND references "${reference}")
endforeach()
set(component_items)
if(MODE STREQUAL "source")
    set(component_items "${source_components}")
else()
    string(APPEND component_items ",\n${program_component}")
endif()
if(references)
    list(SORT references)
    foreach(reference IN LISTS references)
        string(MD5 key "${reference}")
        string(APPEND component_items ",\n${component_${key}}")
    endforeach()
endif()

# What depends on what: the file holds the program (a source artefact its
# files), the program needs its libraries.
set(dependency_items)
# Appends to dependency_items that REFERENCE depends on DEPENDS_ON, JSON
# strings each after ",\n".
function(add_dependency reference depends_on)
    json_array_text("${depends_on}" 1 depends_on)
    json_string("${reference}" reference)
    set(dependency_items "${dependency_items},\n{\n  \"dependsOn\" : ${depends_on},\n  \"ref\" : ${reference}\n}" PARENT_SCOPE)
endfunction()
if(MODE STREQUAL "source")
    add_dependency("file:${artefact_name}" "${source_references}")
else()
    set(program_items)
    if(program_dependencies)
        list(SORT program_dependencies)
    endif()
    foreach(reference IN LISTS program_dependencies)
        json_string("${reference}" quoted)
        string(APPEND program_items ",\n${quoted}")
    endforeach()
    json_string("program:${PROGRAM}" quoted)
    add_dependency("file:${artefact_name}" ",\n${quoted}")
    add_dependency("program:${PROGRAM}" "${program_items}")
    foreach(reference IN LISTS program_dependencies)
        add_dependency("${reference}" "")
    endforeach()
endif()

set(document "{\"bomFormat\": \"CycloneDX\", \"specVersion\": \"1.5\", \"version\": 1}")
json_set_string(document components "@components@")
json_set_string(document dependencies "@dependencies@")
json_set_string(document serialNumber "urn:uuid:${serial}")
set(metadata "{}")
json_set_string(metadata timestamp "${timestamp}")
string(JSON metadata SET "${metadata}" component "${artefact_component}")
string(JSON document SET "${document}" metadata "${metadata}")
json_array_text("${component_items}" 1 components_text)
json_array_text("${dependency_items}" 1 dependencies_text)
string(REPLACE "\"@components@\"" "${components_text}" document "${document}")
string(REPLACE "\"@dependencies@\"" "${dependencies_text}" document "${document}")

file(WRITE "${OUTPUT}" "${document}\n")
