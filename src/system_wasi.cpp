// SPDX-License-Identifier: MIT
// The WebAssembly side of Degreeswapper's system interface (system.hpp):
// WASI's descriptors 0 and 1, read and written through the host's fd_read
// and fd_write. The host may suspend the module in fd_read until input
// comes (a web page waits for the keyboard that way), so a read waits as
// long as it takes here too.

#include "system.hpp"

#include <cstdint>
#include <wasi/api.h>

/* ==================================== Suspension ==================================== */

// Where a host that suspends the module in fd_read (through binaryen's
// asyncify, applied after linking) saves its call stack meanwhile: asyncify
// needs the bounds of the free space first, then the space. It lives here,
// in the module's static data, as nothing else of the memory is sure to stay
// unused; only the few calls between main and fd_read are ever saved.
struct SuspensionArea {
    std::uint8_t* next;
    std::uint8_t* end;
    alignas(16) std::uint8_t space[8 * 1024];
};

static SuspensionArea suspension_area;

// For the host, before each suspension: the area, emptied.
extern "C" [[clang::export_name("degreeswapper_suspension_area")]] SuspensionArea* degreeswapper_suspension_area()
{
    suspension_area.next = suspension_area.space;
    suspension_area.end = suspension_area.space + sizeof suspension_area.space;
    return &suspension_area;
}

/* ================================== Input, output =================================== */

std::size_t read_standard_input(std::span<char> buffer)
{
    __wasi_iovec_t piece { reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size() };
    __wasi_size_t length = 0;
    for (;;) {
        __wasi_errno_t error = __wasi_fd_read(0, &piece, 1, &length);
        if (error == __WASI_ERRNO_INTR)
            continue;
        return error == __WASI_ERRNO_SUCCESS ? length : 0;
    }
}

bool write_standard_output(std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        __wasi_ciovec_t piece { reinterpret_cast<std::uint8_t const*>(bytes.data() + done), bytes.size() - done };
        __wasi_size_t written = 0;
        __wasi_errno_t error = __wasi_fd_write(1, &piece, 1, &written);
        if (error == __WASI_ERRNO_INTR)
            continue;
        if (error != __WASI_ERRNO_SUCCESS || written == 0)
            return false;
        done += written;
    }
    return true;
}
