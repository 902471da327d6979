// SPDX-License-Identifier: MIT
// The POSIX side of Degreeswapper's system interface (system.hpp):
// descriptors 0 and 1, read and written with read(2) and write(2).

#include "system.hpp"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

/* ==================================== Readiness ===================================== */

// Blocks until `descriptor` is ready for `events`: standard input and output
// may come non-blocking from whatever started the program.
static void wait_until_ready(int descriptor, short events)
{
    pollfd ready { descriptor, events, 0 };
    ::poll(&ready, 1, -1);
}

/* ================================== Input, output =================================== */

std::size_t read_standard_input(std::span<char> buffer)
{
    for (;;) {
        ssize_t length = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (length > 0)
            return static_cast<std::size_t>(length);
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0 && errno == EAGAIN) {
            wait_until_ready(STDIN_FILENO, POLLIN);
            continue;
        }
        return 0;
    }
}

bool write_standard_output(std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written > 0)
            done += static_cast<std::size_t>(written);
        else if (written < 0 && errno == EAGAIN)
            wait_until_ready(STDOUT_FILENO, POLLOUT);
        else if (!(written < 0 && errno == EINTR))
            return false;
    }
    return true;
}
