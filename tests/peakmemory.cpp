// Runs a program and writes its peak resident memory in KB to a file:
//   peakmemory FILE PROGRAM [ARGS...]
// exiting with the program's status. A child's peak counts the memory of the process it was
// forked from, so a test measures the editor through this small process, not from its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    pid_t pid = fork();
    if (pid == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return 2;
    FILE *f = std::fopen(argv[1], "w");
    if (!f) return 2;
    std::fprintf(f, "%ld\n", usage.ru_maxrss);
    std::fclose(f);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
