// shared_images.cpp: the shared memory the toolkit paints windows through.
// Linked into the toolkit's library in place of shmget and shmat (the
// linker's --wrap), so that every segment it makes
// - is the user's alone: the toolkit asks for 0777, which let every user of
//   the machine read and write another's window images;
// - is marked for removal as soon as it is attached, so that it goes when
//   the last process using it lets go: the toolkit removed it only when the
//   image was freed, and a run that was killed or crashed left its images in
//   the system until the next boot; once the system's segments were all
//   taken, shared images failed for every program.
// Linux lets the X server attach a segment marked for removal that still
// has a process attached, as the toolkit's own process is here.

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/types.h>

extern "C" {

int __real_shmget(key_t key, size_t size, int flags);
void* __real_shmat(int id, const void* address, int flags);

__attribute__((visibility("hidden"))) int __wrap_shmget(key_t key, size_t size, int flags)
{
    return __real_shmget(key, size, flags & ~0077);
}

__attribute__((visibility("hidden"))) void* __wrap_shmat(int id, const void* address,
                                                       int flags)
{
    void* at = __real_shmat(id, address, flags);
    if (at != reinterpret_cast<void*>(-1))
        shmctl(id, IPC_RMID, nullptr);
    return at;
}

}  // extern "C"
