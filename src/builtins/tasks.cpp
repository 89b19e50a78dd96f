// tasks.cpp: tasks, repeating work run from a queue element on the main
// thread, rescheduled by their own result until it is negative or they are
// killed.

#include <atomic>
#include <cstring>
#include <new>

#include "kiv/kernel.h"
#include "kiv/tasks.h"

struct _spawn_task {
    t_object ob;
    t_object* target;
    void* arg;
    t_spawn_workfn work;
    t_spawn_donefn done;
    short argc;
    t_atom* argv;
    void* run_qelem;
    short urgent;
    std::atomic<short> killed;
    t_atom_long last_result;
    void* delay_clock;
    // Set while the task is a client of its target, so that the target's
    // freeing clears `target` instead of leaving it dangling.
    bool watching;
};

namespace {

void task_schedule(t_spawn_task* x)
{
    if (x->urgent)
        qelem_front(x->run_qelem);
    else
        qelem_set(x->run_qelem);
}

void task_clock(t_spawn_task* x) { task_schedule(x); }

// The target's freeing: a freed object must never be read again, not even
// for its magic word.
t_kiv_err task_notify(t_spawn_task* x, t_symbol* s, t_symbol* msg, void* sender, void*)
{
    static t_symbol* const s_free = gensym("free");
    if (msg == s_free && sender == x->target) {
        x->target = nullptr;
        x->watching = false;
        x->killed.store(1);
    }
    (void)s;
    return 0;
}

void task_free(t_spawn_task* x)
{
    if (x->watching && x->target)
        object_detach_byptr(x, x->target);
    x->watching = false;
    if (x->run_qelem)
        qelem_free(x->run_qelem);
    x->run_qelem = nullptr;
    if (x->delay_clock)
        clock_free(x->delay_clock);
    x->delay_clock = nullptr;
    if (x->done)
        x->done(x, x->arg, x->argc, x->argv);
    if (x->argv)
        sysmem_freeptr(x->argv);
    x->argv = nullptr;
    x->killed.~atomic<short>();
}

void task_run(t_spawn_task* x)
{
    bool gone = x->killed.load() || !x->work ||
                (x->target && x->target->magic != KIV_OBJECT_MAGIC);
    if (gone) {
        object_free(x);
        return;
    }
    t_atom_long result = x->work(x->target, x->arg, x->argc, x->argv);
    if (result < 0) {
        object_free(x);
        return;
    }
    x->last_result = result;
    if (result > 0)
        clock_delay(x->delay_clock, result);
    else
        task_schedule(x);
}

// Made by the first task, whichever thread starts it.
t_class* task_class(void)
{
    static t_class* const c = [] {
        t_class* k = class_new("spawn_task", nullptr, (method)task_free,
                               (long)sizeof(t_spawn_task), nullptr, 0);
        class_addmethod(k, (method)task_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace

extern "C" t_spawn_task* spawn_new(t_object* target, t_spawn_workfn work, t_spawn_donefn done,
                                   void* arg, long argc, t_atom* argv, long urgent)
{
    if (argc < 0 || !argv)
        argc = 0;
    if (argc > 32767)
        argc = 32767;  // the count is a 16-bit field
    auto* x = (t_spawn_task*)object_alloc(task_class());
    if (!x)
        return nullptr;
    new (&x->killed) std::atomic<short>(0);
    x->target = target;
    x->arg = arg;
    x->work = work;
    x->argc = (short)argc;
    x->urgent = urgent ? 1 : 0;
    x->argv = (t_atom*)sysmem_newptr((long)sizeof(t_atom) * (argc ? argc : 1));
    x->run_qelem = qelem_new(x, (t_qelemfn)task_run);
    x->delay_clock = clock_new(x, (method)task_clock);
    if (!x->argv || !x->run_qelem || !x->delay_clock) {
        object_free(x);
        return nullptr;
    }
    if (argc)
        std::memcpy(x->argv, argv, sizeof(t_atom) * (size_t)argc);
    x->done = done;
    if (target && target->magic == KIV_OBJECT_MAGIC &&
        object_attach_byptr_register(x, target, gensym("nobox")) == 0)
        x->watching = true;
    task_schedule(x);
    return x;
}

extern "C" void spawn_kill(t_spawn_task* task)
{
    if (task)
        task->killed.store(1);
}
