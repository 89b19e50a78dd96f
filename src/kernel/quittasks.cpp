// quittasks.cpp: functions run once at shutdown, newest first. Installed and
// run on the main thread only, so the list takes no lock.

#include "kiv/kernel.h"
#include "kernel/old_classes_internal.h"

namespace {

struct quittask {
    quittask* next;
    method fn;
    void* arg;
};

quittask* s_util_quittask_head = nullptr;

// Unlinks and frees the first task that matches; match_arg false ignores arg.
void quittask_unlink(method m, void* a, bool match_arg)
{
    for (quittask** p = &s_util_quittask_head; *p; p = &(*p)->next) {
        quittask* t = *p;
        if (t->fn == m && (!match_arg || t->arg == a)) {
            *p = t->next;
            sysmem_freeptr(t);
            return;
        }
    }
}

}  // namespace

extern "C" KIV_API void quittask_install(method m, void* a)
{
    quittask* t = (quittask*)sysmem_newptr(sizeof(quittask));
    if (!t)
        return;
    t->fn = m;
    t->arg = a;
    t->next = s_util_quittask_head;
    s_util_quittask_head = t;
}

extern "C" KIV_API void quittask_remove(method m) { quittask_unlink(m, nullptr, false); }

extern "C" KIV_API void quittask_remove2(method m, void* a) { quittask_unlink(m, a, true); }

extern "C" void quittask_exec(void)
{
    // A task may install or remove others while it runs: pop before calling.
    while (quittask* t = s_util_quittask_head) {
        s_util_quittask_head = t->next;
        method fn = t->fn;
        void* arg = t->arg;
        sysmem_freeptr(t);
        if (fn)
            fn(arg);
    }
}
