# SPDX-License-Identifier: MIT
# Measures the page's folder as a first visit downloads it, and fails the
# build when it is over its budget:
#   cmake -DFOLDER=DIR -DOUTPUT=FILE -DBUDGET=BYTES -DGZIPPED_BUDGET=BYTES -P size.cmake
# The size is the sum of the files' sizes; the gzipped size the sum of each
# file's `gzip -9n`, as a web host compresses each response. OUTPUT gets
# the figures, one `name value` a line: files, bytes, gzipped.
foreach(variable FOLDER OUTPUT BUDGET GZIPPED_BUDGET)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "size.cmake needs -D${variable}=...")
    endif()
endforeach()
find_program(GZIP gzip REQUIRED)

file(GLOB names RELATIVE ${FOLDER} ${FOLDER}/*)
list(LENGTH names count)
if(count EQUAL 0)
    message(FATAL_ERROR "The page's folder, ${FOLDER}, holds no file: give its absolute path.")
endif()
set(bytes 0)
set(gzipped 0)
set(packed ${OUTPUT}.gz)
foreach(name IN LISTS names)
    file(SIZE ${FOLDER}/${name} size)
    execute_process(COMMAND ${GZIP} -9 -n -c ${FOLDER}/${name} OUTPUT_FILE ${packed}
        COMMAND_ERROR_IS_FATAL ANY)
    file(SIZE ${packed} packed_size)
    math(EXPR bytes "${bytes} + ${size}")
    math(EXPR gzipped "${gzipped} + ${packed_size}")
endforeach()
file(REMOVE ${packed} ${OUTPUT})

if(bytes GREATER BUDGET OR gzipped GREATER GZIPPED_BUDGET)
    message(FATAL_ERROR "The page's folder, ${FOLDER}, is ${bytes} bytes, ${gzipped} gzipped "
        "file by file: over its budget of ${BUDGET} bytes, ${GZIPPED_BUDGET} gzipped.")
endif()
file(WRITE ${OUTPUT} "files ${count}\nbytes ${bytes}\ngzipped ${gzipped}\n")
message(STATUS "The page's folder: ${count} files, ${bytes} bytes, ${gzipped} gzipped "
    "(budget ${BUDGET}, ${GZIPPED_BUDGET} gzipped)")
