# SPDX-License-Identifier: MIT
# The source mode of packaging/notices/sbom.cmake, which includes it after
# its JSON functions (json_string): every file of a source artefact (a
# tarball, a Debian source package's .dsc with the files beside it, a source
# RPM), and of every tarball inside it, unpacked. Defines:
#   unpack(ARCHIVE FOLDER OUTPUT_VARIABLE)
#   add_source_files()   from ARTEFACT, with its work files beside OUTPUT,
#                        sets source_components and source_references.
include_guard(GLOBAL)

# Sets OUTPUT_VARIABLE to the files of the archive or source package
# ARCHIVE, unpacked into FOLDER, relative to it; a tarball inside is
# unpacked in turn into a folder named after it.
function(unpack archive folder output_variable)
    file(MAKE_DIRECTORY "${folder}")
    if(archive MATCHES "\\.dsc$")
        # The .dsc names the files that make the package, which lie beside it.
        get_filename_component(directory "${archive}" DIRECTORY)
        file(STRINGS "${archive}" lines)
        set(in_list FALSE)
        set(members)
        foreach(line IN LISTS lines)
            if(line MATCHES "^Checksums-Sha256:")
                set(in_list TRUE)
            elseif(in_list AND line MATCHES "^ [0-9a-f]+ [0-9]+ (.+)$")
                list(APPEND members "${CMAKE_MATCH_1}")
            else()
                set(in_list FALSE)
            endif()
        endforeach()
        foreach(member IN LISTS members)
            file(COPY "${directory}/${member}" DESTINATION "${folder}")
        endforeach()
    elseif(archive MATCHES "\\.rpm$")
        execute_process(COMMAND sh -c "rpm2cpio \"$0\" | cpio --quiet -idm" "${archive}"
            WORKING_DIRECTORY "${folder}" COMMAND_ERROR_IS_FATAL ANY)
    else()
        file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${folder}")
    endif()
    file(GLOB_RECURSE files LIST_DIRECTORIES FALSE RELATIVE "${folder}" "${folder}/*")
    set(all_files "${files}")
    list(FILTER files INCLUDE REGEX "\\.tar(\\.(gz|xz|bz2|zst))?$|\\.tgz$")
    foreach(file IN LISTS files)
        unpack("${folder}/${file}" "${folder}/${file}.contents" inner_files)
        foreach(inner IN LISTS inner_files)
            list(APPEND all_files "${file}.contents/${inner}")
        endforeach()
    endforeach()
    set(${output_variable} "${all_files}" PARENT_SCOPE)
endfunction()

# Lists every file of the source artefact as a component of type file, in
# the order of their paths, with the paths a tarball's files have within it:
# source_components and source_references, each item after ",\n" and laid
# out as string(JSON) lays out a document. A glibc source has twenty
# thousand files, and CMake copies a whole variable at each append: they
# are written to files as they come, and read once.
function(add_source_files)
    string(RANDOM LENGTH 12 random)
    set(work "${OUTPUT}.unpacked-${random}")
    file(REMOVE_RECURSE "${work}")
    unpack("${ARTEFACT}" "${work}" source_files)
    list(SORT source_files)
    file(WRITE "${work}.components" "")
    file(WRITE "${work}.references" "")
    foreach(path IN LISTS source_files)
        file(SHA256 "${work}/${path}" hash)
        string(REPLACE ".contents/" "/" shown_path "${path}")
        json_string("${shown_path}" name)
        json_string("source-file:${shown_path}" reference)
        file(APPEND "${work}.components" ",\n{\n  \"bom-ref\" : ${reference},\n  \"hashes\" : \n  [\n    {\n      \"alg\" : \"SHA-256\",\n      \"content\" : \"${hash}\"\n    }\n  ],\n  \"name\" : ${name},\n  \"type\" : \"file\"\n}")
        file(APPEND "${work}.references" ",\n${reference}")
    endforeach()
    file(READ "${work}.components" text)
    set(source_components "${text}" PARENT_SCOPE)
    file(READ "${work}.references" text)
    set(source_references "${text}" PARENT_SCOPE)
    file(REMOVE_RECURSE "${work}" "${work}.components" "${work}.references")
endfunction()
