/* SPDX-License-Identifier: MIT */
/* Runs a command with bytes piped into its standard input and its standard
 * output sent to /dev/null, then prints its wall time in seconds and its
 * peak resident memory in KiB.
 *
 * Usage: measure INPUT COMMAND [ARGUMENT...]
 *            the bytes of the file INPUT;
 *        measure --stream PREFIX FILL COUNT SUFFIX COMMAND [ARGUMENT...]
 *            PREFIX, COUNT copies of the byte FILL, then SUFFIX, made on the fly;
 *        measure --endless SECONDS FILL COMMAND [ARGUMENT...]
 *            the byte FILL without end; the command is killed after SECONDS.
 *            Prints the bytes it took per second, its peak memory, and its
 *            resident memory after the first tenth of the time and at the end. */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return (double)time.tv_sec + (double)time.tv_nsec / 1e9;
}

/* The resident memory of a running process in KiB, from /proc. */
static long resident_kib(pid_t process)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)process);
    FILE *status = fopen(path, "r");
    long kib = -1;
    while (status && fgets(line, sizeof line, status))
        if (sscanf(line, "VmRSS: %ld", &kib) == 1)
            break;
    if (status)
        fclose(status);
    return kib;
}

/* Writes all of `bytes` unless the reader has gone. Returns 0 then. */
static int write_all(int descriptor, const char *bytes, size_t length)
{
    while (length > 0) {
        ssize_t written = write(descriptor, bytes, length);
        if (written < 0)
            return 0;
        bytes += written;
        length -= (size_t)written;
    }
    return 1;
}

int main(int argc, char **argv)
{
    enum { file, stream, endless } mode = file;
    int first_command = 2;
    if (argc >= 7 && strcmp(argv[1], "--stream") == 0) {
        mode = stream;
        first_command = 6;
    } else if (argc >= 5 && strcmp(argv[1], "--endless") == 0) {
        mode = endless;
        first_command = 4;
    } else if (argc < 3 || argv[1][0] == '-') {
        fputs("usage: measure INPUT COMMAND [ARGUMENT...]\n"
              "       measure --stream PREFIX FILL COUNT SUFFIX COMMAND [ARGUMENT...]\n"
              "       measure --endless SECONDS FILL COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    int input = -1;
    if (mode == file && (input = open(argv[1], O_RDONLY)) < 0) {
        perror(argv[1]);
        return 2;
    }
    static char buffer[65536];
    if (mode != file)
        memset(buffer, argv[3][0], sizeof buffer);
    int pipe_ends[2];
    pipe(pipe_ends);
    double start = now();
    pid_t child = fork();
    if (child == 0) {
        int output = open("/dev/null", O_WRONLY);
        dup2(pipe_ends[0], 0);
        dup2(output, 1);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        execvp(argv[first_command], argv + first_command);
        _exit(127);
    }
    close(pipe_ends[0]);
    /* The writer stops early if the command ends without reading all. */
    signal(SIGPIPE, SIG_IGN);
    long early_kib = -1, late_kib = -1;
    unsigned long long sent = 0;
    if (mode == file) {
        ssize_t got;
        while ((got = read(input, buffer, sizeof buffer)) > 0 && write_all(pipe_ends[1], buffer, (size_t)got))
            ;
    } else if (mode == stream) {
        unsigned long long count = strtoull(argv[4], NULL, 10);
        int reading = write_all(pipe_ends[1], argv[2], strlen(argv[2]));
        for (; reading && count > 0; count -= count < sizeof buffer ? count : sizeof buffer)
            reading = write_all(pipe_ends[1], buffer, count < sizeof buffer ? count : sizeof buffer);
        if (reading)
            write_all(pipe_ends[1], argv[5], strlen(argv[5]));
    } else {
        double seconds = atof(argv[2]);
        while (now() - start < seconds && write_all(pipe_ends[1], buffer, sizeof buffer)) {
            sent += sizeof buffer;
            if (early_kib < 0 && now() - start >= seconds / 10)
                early_kib = resident_kib(child);
        }
        late_kib = resident_kib(child);
        kill(child, SIGKILL);
    }
    close(pipe_ends[1]);
    int status;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    double elapsed = now() - start;
    if (mode == endless)
        printf("%.0f %ld %ld %ld\n", (double)sent / elapsed, usage.ru_maxrss, early_kib, late_kib);
    else
        printf("%.6f %ld\n", elapsed, usage.ru_maxrss);
    return 0;
}
