// ipc.cpp: named counting semaphores and named shared-memory regions, over
// POSIX named semaphores and shared memory. A name is one word without "/";
// the system's name is "/" and the word. New ones are made with O_EXCL,
// mode 0600, after any old one of that name is removed, so nobody else can
// slip in a region of their own under the name; an existing region is
// opened only when it belongs to this user.

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "kiv/kernel.h"
#include "kiv/sysprocess.h"
#include "kernel/processes_internal.h"

namespace {

// sem_open adds "sem." to the name in a folder whose names hold NAME_MAX.
constexpr size_t kNameMax = NAME_MAX - 4;

bool system_name(const char* name, std::string* out)
{
    if (!name || !*name || strchr(name, '/') || strlen(name) > kNameMax || !strcmp(name, ".") ||
        !strcmp(name, ".."))
        return false;
    *out = std::string("/") + name;
    return true;
}

sem_t* as_sem(t_syssem s) { return (sem_t*)s; }

}  // namespace

// ---- semaphores ----

extern "C" t_kiv_err syssem_new(t_syssem* sem, const char* name, long create, long, long value)
{
    if (!sem || !name)
        return -1;
    *sem = nullptr;
    std::string full;
    if (!system_name(name, &full))
        return -1;
    sem_t* s = SEM_FAILED;
    if (create) {
        if (value < 0 || value > SEM_VALUE_MAX)
            return -1;
        sem_unlink(full.c_str());
        s = sem_open(full.c_str(), O_CREAT | O_EXCL, 0600, (unsigned)value);
    } else {
        s = sem_open(full.c_str(), 0);
    }
    if (s == SEM_FAILED)
        return -1;
    *sem = s;
    return 0;
}

extern "C" KIV_API t_kiv_err syssem_create(t_syssem* sem, const char* name, long, long value)
{
    return syssem_new(sem, name, 1, 0, value);
}

extern "C" KIV_API t_kiv_err syssem_open(t_syssem* sem, const char* name, long)
{
    return syssem_new(sem, name, 0, 0, 0);
}

extern "C" KIV_API t_kiv_err syssem_wait(t_syssem sem)
{
    if (!sem)
        return -1;
    int r;
    do {
        r = sem_wait(as_sem(sem));
    } while (r && errno == EINTR);
    return r ? -1 : 0;
}

extern "C" KIV_API t_kiv_err syssem_trywait(t_syssem sem)
{
    return sem && sem_trywait(as_sem(sem)) == 0 ? 0 : -1;
}

extern "C" KIV_API t_kiv_err syssem_post(t_syssem sem)
{
    return sem && sem_post(as_sem(sem)) == 0 ? 0 : -1;
}

extern "C" KIV_API t_kiv_err syssem_close(t_syssem sem)
{
    if (!sem)
        return 0;
    return sem_close(as_sem(sem)) == 0 ? 0 : -1;
}

// ---- shared memory ----

extern "C" KIV_API t_kiv_err sysshmem_alloc(t_sysshmem* region, const char* name, long size,
                                            long flags)
{
    if (!region || !name)
        return -1;
    *region = nullptr;
    std::string full;
    if (!system_name(name, &full) || size < 0)
        return -1;
    const bool readonly = flags & SYSSHMEM_FLAGS_READONLY;
    const int access = readonly ? O_RDONLY : O_RDWR;
    int fd = -1;
    if (size > 0) {
        shm_unlink(full.c_str());
        fd = shm_open(full.c_str(), O_CREAT | O_EXCL | access, 0600);
        // The mode asked for, whatever the umask takes away or leaves.
        if (fd >= 0 && fchmod(fd, 0600)) {
            close(fd);
            return -1;
        }
    } else {
        fd = shm_open(full.c_str(), access, 0);
    }
    if (fd < 0)
        return -1;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    struct stat st;
    if ((size > 0 && ftruncate(fd, (off_t)size)) || fstat(fd, &st) || st.st_uid != geteuid() ||
        st.st_size <= 0) {
        close(fd);
        return -1;
    }
    const size_t length = (size_t)st.st_size;
    void* at = mmap(nullptr, length, PROT_READ | (readonly ? 0 : PROT_WRITE), MAP_SHARED, fd, 0);
    if (at == MAP_FAILED) {
        close(fd);
        return -1;
    }
    auto* block = (t_sysshmem_block*)sysmem_newptrclear(sizeof(t_sysshmem_block));
    if (!block) {
        munmap(at, length);
        close(fd);
        return -1;
    }
    block->size = (long)length;
    block->ptr = at;
    block->handle = fd;
    *region = block;
    return 0;
}

extern "C" KIV_API t_kiv_err sysshmem_open(t_sysshmem* region, const char* name, long flags)
{
    return sysshmem_alloc(region, name, 0, flags);
}

extern "C" KIV_API unsigned long sysshmem_getsize(t_sysshmem region)
{
    return region ? (unsigned long)region->size : 0;
}

extern "C" KIV_API void* sysshmem_getptr(t_sysshmem region) { return region ? region->ptr : nullptr; }

extern "C" KIV_API t_kiv_err sysshmem_close(t_sysshmem region)
{
    if (!region)
        return -1;
    bool ok = munmap(region->ptr, (size_t)region->size) == 0;
    ok = close((int)region->handle) == 0 && ok;
    sysmem_freeptr(region);
    return ok ? 0 : -1;
}
