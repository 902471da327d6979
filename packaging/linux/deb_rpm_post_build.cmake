# SPDX-License-Identifier: MIT
# Run by cpack on the finished .deb or RPM (CPACK_POST_BUILD_SCRIPTS, set by
# packaging/linux/linux.cmake), each named in CPACK_PACKAGE_FILES. Its ar archive takes each member's
# mode from the file cpack wrote, that is from the umask; dpkg-deb writes
# 100644 for every member, and so is every member's mode set here, in place.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    file(SIZE "${package}" package_size)
    # An ar archive: an 8-byte signature, then members, each a 60-byte header
    # (name 16, time 12, owner 6, group 6, mode 8, size 10, end 2 bytes) and
    # its data, padded to an even length.
    set(offset 8)
    while(offset LESS package_size)
        file(READ "${package}" header OFFSET ${offset} LIMIT 60)
        string(SUBSTRING "${header}" 48 10 member_size)
        string(STRIP "${member_size}" member_size)
        if(NOT member_size MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${package}: no ar member header at byte ${offset}")
        endif()
        math(EXPR mode_offset "${offset} + 40")
        execute_process(
            COMMAND printf "%-8s" 100644
            COMMAND dd "of=${package}" bs=1 seek=${mode_offset} conv=notrunc status=none
            COMMAND_ERROR_IS_FATAL ANY)
        math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
endforeach()
