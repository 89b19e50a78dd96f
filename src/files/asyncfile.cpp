// asyncfile.cpp: asynchronous file I/O. Callers on any thread queue requests
// in a ring of 4,096 slots; one worker thread carries them out in order with
// uncached system I/O and calls each request's callback on that thread.
//
// The worker sleeps on a condition until something is queued, and a waiting
// caller sleeps until the worker has finished its own request: requests are
// numbered, and a waiter watches the number of the last one finished, never
// a slot, which a later request may already have taken again.

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "files/asyncfile_internal.h"
#include "files/fileref_internal.h"
#include "kiv/classes.h"
#include "kiv/fileops.h"
#include "kiv/memory.h"
#include "kiv/post.h"
#include "kiv/systhread.h"

namespace {

constexpr long kRingSize = 4096;

enum SlotState { kFree = 0, kQueued = 1, kRunning = 2 };

struct async_slot {
    std::atomic<int> state{kFree};
    t_asyncfile_params* params = nullptr;
    uint64_t ticket = 0;
};

struct async_state {
    std::mutex mutex;
    std::condition_variable work;     // something was queued
    std::condition_variable finished; // a request was finished
    async_slot ring[kRingSize];
    long head = 0;
    long queued = 0;
    uint64_t issued = 0;       // number of the last request queued
    uint64_t completed = 0;    // number of the last request finished
    bool started = false;
    bool running = false;      // a worker thread exists and has not ended
    bool quittask = false;
    std::atomic<bool> terminating{false};
    t_systhread thread{};
};

// Never freed: a thread may still be refused a request while the process
// ends, and a condition must not be destroyed under a waiter.
async_state& state()
{
    static async_state* s = new async_state;
    return *s;
}

thread_local bool t_on_worker = false;

void request_carryout(t_asyncfile_params* p)
{
    t_filehandle fh = p->file ? p->file->fh : nullptr;
    if (!fh && p->kind != ASYNCFILE_TERMINATE) {
        p->done = 0;
        p->result = -1;
        return;
    }
    switch (p->kind) {
    case ASYNCFILE_READ:
    case ASYNCFILE_WRITE: {
        p->done = 0;
        if (t_kiv_err err = sysfile_setpos(fh, SYSFILE_FROMSTART, (long)p->position)) {
            p->result = err;
            return;
        }
        long count = p->requested > (uint64_t)LONG_MAX ? LONG_MAX : (long)p->requested;
        t_kiv_err err = p->kind == ASYNCFILE_READ ? sysfile_readnocache(fh, &count, p->buffer)
                                                  : sysfile_writenocache(fh, &count, p->buffer);
        p->done = (uint64_t)count;
        p->result = err;
        return;
    }
    case ASYNCFILE_CLOSE:
        p->result = sysfile_close(fh);
        if (!p->result)
            p->file->fh = nullptr;
        return;
    case ASYNCFILE_GETEOF: {
        long size = 0;
        p->result = sysfile_geteof(fh, &size);
        p->position = size;
        return;
    }
    case ASYNCFILE_SETEOF: p->result = sysfile_seteof(fh, (long)p->position); return;
    case ASYNCFILE_TERMINATE: return;
    default: p->result = -1; return;
    }
}

void* asyncfile_threadproc(void*)
{
    async_state& s = state();
    t_on_worker = true;
    for (;;) {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.work.wait(lock, [&] { return s.queued > 0; });
        async_slot& slot = s.ring[s.head];
        slot.state.store(kRunning);
        t_asyncfile_params* p = slot.params;
        uint64_t ticket = slot.ticket;
        s.head = (s.head + 1) % kRingSize;
        s.queued--;
        lock.unlock();

        request_carryout(p);
        bool last = p->kind == ASYNCFILE_TERMINATE;
        if (p->callback)
            p->callback(p);

        lock.lock();
        // A later request may have taken the slot while this one ran.
        if (slot.ticket == ticket)
            slot.state.store(kFree);
        s.completed = ticket;
        if (last)
            s.running = false;
        s.finished.notify_all();
        if (last)
            return nullptr;
    }
}

t_kiv_err asyncfile_makerequest(t_asyncfile_params* p)
{
    if (!p)
        return -1;
    async_state& s = state();
    if (s.terminating.load() && p->kind != ASYNCFILE_TERMINATE)
        return -1;
    bool wait = (p->flags & ASYNCFILE_FLAG_WAIT) != 0;
    // The worker cannot wait for a request only it would carry out.
    if (wait && t_on_worker)
        return -1;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.queued >= kRingSize)
        return -1;
    // Nobody would ever finish it.
    if (wait && !s.running)
        return -1;
    async_slot& slot = s.ring[(s.head + s.queued) % kRingSize];
    uint64_t ticket = ++s.issued;
    slot.params = p;
    slot.ticket = ticket;
    slot.state.store(kQueued);
    s.queued++;
    s.work.notify_one();
    if (wait)
        s.finished.wait(lock, [&] { return s.completed >= ticket; });
    return 0;
}

bool worker_running()
{
    async_state& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.running;
}

t_kiv_err queue_and_wait(t_asyncfile_params* p)
{
    p->flags |= ASYNCFILE_FLAG_WAIT;
    if (asyncfile_makerequest(p))
        return -1;
    return (t_kiv_err)p->result;
}

}  // namespace

extern "C" KIV_API void asyncfile_init(void)
{
    async_state& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.started)
        return;
    s.started = true;
    s.head = 0;
    s.queued = 0;
    long err = systhread_create(asyncfile_threadproc, nullptr, 0, 0, 0, &s.thread);
    if (err) {
        lock.unlock();
        error("asyncfile thread could not be created: %d", (int)err);
        return;
    }
    s.running = true;
    bool install = !s.quittask;
    s.quittask = true;
    lock.unlock();
    if (install)
        quittask_install((method)asyncfile_terminate, nullptr);
}

extern "C" KIV_API void asyncfile_terminate(void)
{
    async_state& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.running || t_on_worker)
            return;
    }
    if (s.terminating.exchange(true))
        return;
    // Requests queued before it still run; then the worker ends.
    t_asyncfile_params p = {};
    p.kind = ASYNCFILE_TERMINATE;
    p.flags = ASYNCFILE_FLAG_WAIT;
    if (asyncfile_makerequest(&p) == 0)
        systhread_join(s.thread, nullptr);
}

extern "C" void asyncfile_reset(void)
{
    async_state& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.running)
        return;
    s.started = false;
    s.terminating.store(false);
}

extern "C" long asyncfile_isterminating(void) { return state().terminating.load() ? 1 : 0; }

extern "C" unsigned long long asyncfile_requestcount(void)
{
    async_state& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.issued;
}

extern "C" KIV_API t_kiv_err asyncfile_create(const char* name, short path, long permission, t_fourcc,
                                              t_asyncfile** out, long flags)
{
    asyncfile_init();
    if (out)
        *out = nullptr;
    auto* f = (t_asyncfile*)sysmem_newptrclear(sizeof(t_asyncfile));
    if (!f)
        return -1;
    f->flags = (uint32_t)flags;
    f->permission = (uint32_t)permission;
    short err;
    // Created when missing; one that exists is opened as it is, for the
    // caller to change in place.
    if (permission == WRITE_PERM || permission == READWRITE_PERM)
        err = path_opencreatesysfile(name, path, &f->fh);
    else
        err = path_opensysfile(name, path, &f->fh, (short)permission);
    if (err)
        f->fh = nullptr;
    if (out)
        *out = f;
    else
        asyncfile_close(f);
    return err;
}

extern "C" KIV_API t_kiv_err asyncfile_read(t_asyncfile_params* params)
{
    if (!params)
        return -1;
    params->kind = ASYNCFILE_READ;
    return asyncfile_makerequest(params);
}

extern "C" KIV_API t_kiv_err asyncfile_write(t_asyncfile_params* params)
{
    if (!params)
        return -1;
    params->kind = ASYNCFILE_WRITE;
    return asyncfile_makerequest(params);
}

extern "C" KIV_API t_kiv_err asyncfile_geteof(t_asyncfile* file, long* size)
{
    t_asyncfile_params p = {};
    p.file = file;
    p.kind = ASYNCFILE_GETEOF;
    p.flags = ASYNCFILE_FLAG_WAIT;
    if (asyncfile_makerequest(&p))
        return -1;
    if (size)
        *size = (long)p.position;
    return (t_kiv_err)p.result;
}

extern "C" KIV_API t_kiv_err asyncfile_seteof(t_asyncfile* file, long size)
{
    t_asyncfile_params p = {};
    p.file = file;
    p.kind = ASYNCFILE_SETEOF;
    p.position = size;
    return queue_and_wait(&p);
}

extern "C" KIV_API t_kiv_err asyncfile_close(t_asyncfile* file)
{
    if (!file)
        return 0;
    if (file->fh) {
        t_asyncfile_params p = {};
        p.file = file;
        p.kind = ASYNCFILE_CLOSE;
        // On the worker (a callback) the close runs in line: it is the one
        // thread that touches the handle, and it cannot wait for itself.
        // With no worker left (after the terminate at quit) nothing else can
        // touch it either, and the handle is not lost.
        p.flags = ASYNCFILE_FLAG_WAIT;
        if (t_on_worker || (asyncfile_makerequest(&p) && !worker_running()))
            request_carryout(&p);
    }
    sysmem_freeptr(file);
    return 0;
}

extern "C" KIV_API t_asyncfile_params* asyncfile_params_new(void)
{
    return (t_asyncfile_params*)sysmem_newptrclear(sizeof(t_asyncfile_params));
}

extern "C" KIV_API void asyncfile_params_default(t_asyncfile_params* params)
{
    if (params)
        *params = t_asyncfile_params{};
}

extern "C" KIV_API void asyncfile_params_free(t_asyncfile_params* params) { sysmem_freeptr(params); }

extern "C" KIV_API t_asyncfile_callback asyncfile_callback_new(t_asyncfile_callback fn) { return fn; }

extern "C" KIV_API void asyncfile_callback_free(t_asyncfile_callback) {}
