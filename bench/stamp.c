/* Started by the launcher in the launch benchmark: appends its pid and the time it
   started (CLOCK_MONOTONIC and CLOCK_REALTIME, in ns) to the file VORL_BENCH_STAMP
   names, then exits. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(void) {
    struct timespec mono, real;
    clock_gettime(CLOCK_MONOTONIC, &mono);
    clock_gettime(CLOCK_REALTIME, &real);
    const char* path = getenv("VORL_BENCH_STAMP");
    if (!path)
        return 2;
    char line[96];
    const int n = snprintf(line, sizeof line, "%ld %lld %lld\n", (long)getpid(),
                           (long long)mono.tv_sec * 1000000000LL + mono.tv_nsec,
                           (long long)real.tv_sec * 1000000000LL + real.tv_nsec);
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0)
        return 1;
    /* One write, so that a reader never sees half a line. */
    const int ok = write(fd, line, (size_t)n) == n;
    close(fd);
    return ok ? 0 : 1;
}
