// process_child.cpp: the program inside the test application bundle. It
// does one thing its arguments ask and ends:
//   args FILE WORD...     writes its own path and each word, one a line
//   sleep MS              sleeps that long
//   region NAME SEM TEXT  writes TEXT into the shared region NAME, then
//                         posts the semaphore SEM

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc >= 3 && !strcmp(argv[1], "args")) {
        FILE* f = fopen(argv[2], "w");
        if (!f)
            return 1;
        fprintf(f, "%s\n", argv[0]);
        for (int i = 3; i < argc; i++)
            fprintf(f, "%s\n", argv[i]);
        fclose(f);
        return 0;
    }
    if (argc >= 3 && !strcmp(argv[1], "sleep")) {
        usleep((useconds_t)atoi(argv[2]) * 1000);
        return 0;
    }
    if (argc >= 5 && !strcmp(argv[1], "region")) {
        std::string region = std::string("/") + argv[2];
        std::string sem = std::string("/") + argv[3];
        int fd = shm_open(region.c_str(), O_RDWR, 0);
        if (fd < 0)
            return 2;
        void* at = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (at == MAP_FAILED)
            return 3;
        strcpy((char*)at, argv[4]);
        sem_t* s = sem_open(sem.c_str(), 0);
        if (s == SEM_FAILED)
            return 4;
        sem_post(s);
        sem_close(s);
        return 0;
    }
    return 9;
}
