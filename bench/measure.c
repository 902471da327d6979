/* Runs a command with the bytes of a file piped into its standard input and
 * its standard output sent to /dev/null, then prints its wall time in
 * seconds and its peak resident memory in KiB.
 * Usage: measure INPUT COMMAND [ARGUMENT...] */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        fputs("usage: measure INPUT COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    int input = open(argv[1], O_RDONLY);
    if (input < 0) {
        perror(argv[1]);
        return 2;
    }
    int pipe_ends[2];
    pipe(pipe_ends);
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = fork();
    if (child == 0) {
        int output = open("/dev/null", O_WRONLY);
        dup2(pipe_ends[0], 0);
        dup2(output, 1);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    close(pipe_ends[0]);
    /* The writer stops early if the command ends without reading all. */
    signal(SIGPIPE, SIG_IGN);
    static char buffer[65536];
    ssize_t got;
    while ((got = read(input, buffer, sizeof buffer)) > 0) {
        for (ssize_t done = 0; done < got;) {
            ssize_t written = write(pipe_ends[1], buffer + done, (size_t)(got - done));
            if (written < 0)
                goto finished;
            done += written;
        }
    }
finished:
    close(pipe_ends[1]);
    int status;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    clock_gettime(CLOCK_MONOTONIC, &end);
    printf("%.6f %ld\n", (double)(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9, usage.ru_maxrss);
    return 0;
}
