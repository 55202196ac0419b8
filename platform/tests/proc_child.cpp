// A small child program for the process tests.
//   zw_proc_child fds   prints the numbers of its open descriptors above 2, then "end"
//   zw_proc_child cwd   prints its working directory
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (std::strcmp(argv[1], "fds") == 0) {
        DIR* dir = opendir("/proc/self/fd");
        if (!dir) return 3;
        const int own = dirfd(dir);
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            const int fd = std::atoi(e->d_name);
            if (fd > 2 && fd != own) std::printf("%d\n", fd);
        }
        closedir(dir);
        std::printf("end\n");
        return 0;
    }
    if (std::strcmp(argv[1], "cwd") == 0) {
        char buf[4096];
        if (!getcwd(buf, sizeof buf)) return 3;
        std::printf("%s\n", buf);
        return 0;
    }
    return 2;
}
