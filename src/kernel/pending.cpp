// pending.cpp: stands in for the scheduler, queues, inlets and outlets until
// they are built, doing the least the built modules rely on.

#include "kernel/pending.h"

#include <chrono>

#include "kernel/inlets_internal.h"

extern "C" double systimer_gettime(void)
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

extern "C" long scheduler_any_threads_possible(void) { return 0; }

// ---- schedulers and queues ----

extern "C" t_object* scheduler_fromobject(t_object*) { return nullptr; }

extern "C" t_object* scheduler_getglobal(long) { return nullptr; }

extern "C" void scheduler_purgeclocks(t_object*, t_object*) {}

extern "C" t_critical scheduler_get_clock_critical(t_object*) { return nullptr; }

extern "C" t_object* scheduler_getowner(t_object*) { return nullptr; }

extern "C" void sched_purgeqelems(t_object*) {}

extern "C" void* defer_medium(void* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av)
{
    // No queue yet: run now, which is what the main thread would see.
    fn((t_object*)x, s, ac, av);
    return nullptr;
}

// ---- binbuf ----
// No binbuf holds anything yet: every cursor is at the end, nothing is kept.

extern "C" short binbuf_getatom(void*, long*, long*, t_atom*) { return 1; }

extern "C" long binbuf_insert(void*, t_symbol*, short, t_atom*) { return -1; }

// ---- message text: the text of one atom ----

#include <cstdio>
#include <cstring>

namespace {

const char* atom_text_of(unsigned char type, const void* value, bool evaluator)
{
    static thread_local char text[2][32768];
    char* out = text[evaluator ? 1 : 0];
    union word w;
    if (value)
        std::memcpy(&w, value, sizeof w);
    else
        w.w_long = 0;
    switch (type) {
    case A_NOTHING:
        return "(end)";
    case A_LONG:
        std::snprintf(out, sizeof text[0], "%lld", (long long)w.w_long);
        return out;
    case A_FLOAT:
        if (evaluator)
            return "?";
        std::snprintf(out, sizeof text[0], "%.2f", w.w_float);
        return out;
    case A_SYM:
        std::snprintf(out, sizeof text[0], "%s", w.w_sym ? w.w_sym->name : "");
        return out;
    case A_OBJ:
        if (!w.w_obj && !evaluator)
            return "NULL";
        std::snprintf(out, sizeof text[0], "%s", object_classname(w.w_obj)->name);
        return out;
    case A_SEMI:
        return ";";
    case A_COMMA:
        return ",";
    case A_DOLLAR:
        std::snprintf(out, sizeof text[0], "$%lld", (long long)w.w_long);
        return out;
    case A_DOLLSYM:
        std::snprintf(out, sizeof text[0], "$%s", w.w_sym ? w.w_sym->name : "");
        return out;
    default:
        return "?";
    }
}

}  // namespace

extern "C" const char* atom_string(const t_atom* a)
{
    return a ? atom_text_of((unsigned char)a->type, &a->value, false) : "(end)";
}

extern "C" const char* attostr(unsigned char type, const void* value)
{
    return atom_text_of(type, value, true);
}

// ---- message text: atom arrays for callers ----
extern "C" t_max_err atom_alloc_array(long count, long* capacity, t_atom** array, char* allocated)
{
    if (!capacity || !array)
        return -1;
    if (*capacity && *array) {
        if (allocated)
            *allocated = 0;
        if (*capacity < count)
            return -1;
        *capacity = count;
        return 0;
    }
    *capacity = 0;
    *array = (t_atom*)sysmem_newptr((unsigned long)(count > 0 ? count : 1) * sizeof(t_atom));
    if (!*array)
        return -4;
    if (allocated)
        *allocated = 1;
    *capacity = count;
    return 0;
}

// ---- clocks (compatibility entry points) ----
// No scheduler yet: time stands still at 0 and no clock ever runs.
extern "C" void clock_getftime(double* time)
{
    if (time)
        *time = 0.0;
}

extern "C" void clock_set(void*, t_atom_long) {}

extern "C" void clock_unset(void*) {}

extern "C" void clock_delay(void*, t_atom_long) {}

// ---- queue elements and the low-priority queue service (qelems) ----
#include <mutex>
#include <vector>

#include "kiv/memory.h"

namespace {
struct pending_qelem {
    void* arg;
    t_qelemfn fn;
    bool set;
};
std::mutex s_qelem_mutex;
std::vector<pending_qelem*>& qelem_queue()
{
    static std::vector<pending_qelem*> queue;
    return queue;
}
}  // namespace

extern "C" void* qelem_new(void* arg, t_qelemfn fn)
{
    pending_qelem* q = (pending_qelem*)sysmem_newptrclear(sizeof(pending_qelem));
    if (q) {
        q->arg = arg;
        q->fn = fn;
    }
    return q;
}

extern "C" void qelem_set(void* x)
{
    pending_qelem* q = (pending_qelem*)x;
    if (!q)
        return;
    std::lock_guard<std::mutex> lock(s_qelem_mutex);
    if (!q->set) {
        q->set = true;
        qelem_queue().push_back(q);
    }
}

extern "C" void qelem_free(void* x)
{
    pending_qelem* q = (pending_qelem*)x;
    if (!q)
        return;
    {
        std::lock_guard<std::mutex> lock(s_qelem_mutex);
        auto& queue = qelem_queue();
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (*it == q) {
                queue.erase(it);
                break;
            }
        }
    }
    sysmem_freeptr(q);
}

extern "C" void sched_dequeue(void)
{
    // One element at a time, the mutex released while it runs: its function
    // may set or free elements. Only those queued when the service starts.
    size_t n;
    {
        std::lock_guard<std::mutex> lock(s_qelem_mutex);
        n = qelem_queue().size();
    }
    while (n--) {
        pending_qelem* q;
        {
            std::lock_guard<std::mutex> lock(s_qelem_mutex);
            auto& queue = qelem_queue();
            if (queue.empty())
                return;
            q = queue.front();
            queue.erase(queue.begin());
            q->set = false;
        }
        q->fn(q->arg);
    }
}

// ---- schedulers: timer regions (connecting outlets) ----
// Only the global scheduler exists so far, and null names its timer region.
extern "C" t_critical scheduler_get_timer_critical(t_object*) { return nullptr; }
