// eventcontext.cpp: the per-thread stack of event contexts, the user gesture,
// and the eventreporter box that shows the current context. Every clock and
// queue element opens a context, so opening and closing stay lock-free and,
// while the process holds at most 32 open, allocation-free.

#include "kernel/eventcontext_internal.h"

#include <mutex>

#include "kernel/inlets_internal.h"
#include "kiv/outlets.h"

namespace {

// Shared by all threads; a slot belongs to whoever turned its in-use word
// from 0 to 1.
t_eventcontext s_pool[EVENTCONTEXT_POOLSIZE];

thread_local t_eventcontext* s_current = nullptr;
thread_local t_usergesture* s_gesture = nullptr;

bool pooled(const t_eventcontext* c)
{
    return c >= s_pool && c < s_pool + EVENTCONTEXT_POOLSIZE;
}

t_eventcontext* pool_take(void)
{
    for (t_eventcontext& slot : s_pool) {
        // A plain look first keeps threads from fighting over a taken slot's line.
        if (__atomic_load_n(&slot.inuse, __ATOMIC_RELAXED))
            continue;
        uint32_t expected = 0;
        if (__atomic_compare_exchange_n(&slot.inuse, &expected, 1u, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_RELAXED))
            return &slot;
    }
    return nullptr;
}

// Fields first, then the release of the in-use word: whoever takes the slot
// next sees it clear and never has its own fields cleared under it.
void pool_give_back(t_eventcontext* c)
{
    c->kind = 0;
    c->variant = 0;
    c->data = nullptr;
    c->object = nullptr;
    c->previous = nullptr;
    __atomic_store_n(&c->inuse, 0u, __ATOMIC_RELEASE);
}

void gesture_free(t_usergesture* g)
{
    if (g->subscribers)
        object_free(g->subscribers);
    sysmem_freeptr(g);
}

long subscriber_matches(void* item, void* wanted)
{
    auto* a = (t_usergesture_subscriber*)item;
    auto* b = (t_usergesture_subscriber*)wanted;
    return a->fn == b->fn && a->arg == b->arg;
}

void subscriber_call(void* item, void*)
{
    auto* s = (t_usergesture_subscriber*)item;
    s->fn(s->arg);
}

}  // namespace

// ---- event contexts ----

extern "C" KIV_API t_eventcontext* eventcontext_begin(long kind, long variant, void* data,
                                                      t_object* object)
{
    t_eventcontext* c = pool_take();
    if (!c) {
        c = (t_eventcontext*)sysmem_newptrclear(sizeof(t_eventcontext));
        if (!c) {
            error("eventcontext_begin: out of memory");
            return nullptr;
        }
    }
    c->kind = kind;
    c->variant = variant;
    c->data = data;
    c->object = object;
    c->previous = s_current;
    s_current = c;
    return c;
}

extern "C" KIV_API void eventcontext_end(void)
{
    t_eventcontext* c = s_current;
    if (!c)
        return;
    s_current = c->previous;
    if (pooled(c))
        pool_give_back(c);
    else
        sysmem_freeptr(c);
}

extern "C" KIV_API t_eventcontext* eventcontext_get(void)
{
    return s_current;
}

extern "C" KIV_API t_eventcontext* eventcontext_set(t_eventcontext* context)
{
    t_eventcontext* was = s_current;
    s_current = context;
    return was;
}

extern "C" void eventcontext_startup(void)
{
    for (t_eventcontext& slot : s_pool) {
        uint32_t expected = 0;
        if (__atomic_compare_exchange_n(&slot.inuse, &expected, 1u, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_RELAXED))
            pool_give_back(&slot);
    }
}

extern "C" long eventcontext_ispooled(const t_eventcontext* context)
{
    return pooled(context);
}

// ---- user gestures ----

extern "C" KIV_API t_usergesture* usergesture_begin(long kind)
{
    auto* g = (t_usergesture*)sysmem_newptrclear(sizeof(t_usergesture));
    if (!g) {
        error("usergesture_begin: out of memory");
        return nullptr;
    }
    g->kind = kind;
    // The gesture replaced is not ended (its subscribers do not run), but its
    // record would otherwise be lost for good.
    if (s_gesture)
        gesture_free(s_gesture);
    s_gesture = g;
    return g;
}

extern "C" KIV_API void usergesture_end(void)
{
    t_usergesture* g = s_gesture;
    if (!g)
        return;
    // Detached before the subscribers run, so one that ends, begins or
    // subscribes to a gesture neither frees this record twice nor loses its own.
    s_gesture = nullptr;
    if (g->subscribers)
        linklist_funall(g->subscribers, subscriber_call, nullptr);
    gesture_free(g);
}

extern "C" KIV_API long usergesture_add_navo_undo_subscriber(t_usergesture_fn fn, void* arg)
{
    t_usergesture* g = s_gesture;
    if (!g || !fn)
        return 0;
    t_usergesture_subscriber wanted = {fn, arg};
    if (g->subscribers) {
        void* found = nullptr;
        if (linklist_findfirst(g->subscribers, &found, subscriber_matches, &wanted) >= 0)
            return 0;
    } else {
        g->subscribers = linklist_new();
        if (!g->subscribers)
            return 0;
        linklist_flags(g->subscribers, OBJ_FLAG_MEMORY);
    }
    auto* s = (t_usergesture_subscriber*)sysmem_newptr(sizeof(t_usergesture_subscriber));
    if (!s)
        return 0;
    *s = wanted;
    if (linklist_append(g->subscribers, s) < 0) {
        sysmem_freeptr(s);
        return 0;
    }
    return 1;
}

// ---- the eventreporter box ----

namespace {

struct t_eventreporter {
    t_object ob;
    void* outlet;
};

t_class* s_reporter_class = nullptr;

t_symbol* kind_name(long kind)
{
    static const char* const names[] = {
        "class_unknown", "class_startup", "class_ui",   "class_queue",  "class_scheduler",
        "class_sysqueue", "class_audio",  "class_midi", "class_loading",
    };
    if (kind >= 0 && kind < (long)(sizeof names / sizeof names[0]))
        return gensym(names[kind]);
    return gensym("class_other");
}

t_symbol* variant_name(long variant)
{
    switch (variant) {
    case variant_none: return gensym("variant_none");
    case variant_command: return gensym("variant_command");
    case variant_mouse: return gensym("variant_mouse");
    case variant_keyboard: return gensym("variant_keyboard");
    case variant_entertext: return gensym("variant_entertext");
    case variant_paint: return gensym("variant_paint");
    case variant_window: return gensym("variant_window");
    case variant_construction: return gensym("variant_construction");
    case variant_loadbang: return gensym("variant_loadbang");
    default: return gensym("variant_other");
    }
}

bool valid_object(const t_object* x)
{
    return x && x->magic == KIV_OBJECT_MAGIC;
}

// The attribute's first atom; a missing attribute reads as no value.
bool attr_first_atom(t_object* x, const char* name, t_atom* out)
{
    long ac = 0;
    t_atom* av = nullptr;
    bool got = object_attr_getvalueof(x, gensym(name), &ac, &av) == 0 && ac > 0 && av;
    if (got)
        *out = av[0];
    if (av)
        sysmem_freeptr(av);
    return got;
}

t_symbol* name_or(t_object* x, const char* attr, const char* untitled)
{
    t_atom a;
    t_symbol* s =
        attr_first_atom(x, attr, &a) && atom_gettype(&a) == A_SYM ? atom_getsym(&a) : nullptr;
    return s && s->name[0] ? s : gensym(untitled);
}

t_symbol* patcher_name(t_object* top)
{
    return top ? name_or(top, "filename", "patcher_untitled") : gensym("<none>");
}

t_symbol* project_name(t_object* obj, t_object* top)
{
    if (top) {
        t_atom a;
        t_object* project = attr_first_atom(top, "project", &a) && atom_gettype(&a) == A_OBJ
                                ? (t_object*)atom_getobj(&a)
                                : nullptr;
        return valid_object(project) ? name_or(project, "name", "project_untitled")
                                     : gensym("<none>");
    }
    if (valid_object(obj) && object_classname(obj) == gensym("project"))
        return name_or(obj, "name", "project_untitled");
    return gensym("<none>");
}

void* eventreporter_new(t_symbol*, long, t_atom*)
{
    auto* x = (t_eventreporter*)object_alloc(s_reporter_class);
    if (!x)
        return nullptr;
    x->outlet = c_outlet_new(&x->ob, nullptr);
    return x;
}

void eventreporter_anything(t_eventreporter* x, t_symbol*, long, t_atom*)
{
    t_symbol* none = gensym("<none>");
    t_atom out[6];
    t_eventcontext* c = eventcontext_get();
    if (!c) {
        object_post(&x->ob, "no event context");
        atom_setsym(out + 0, none);
        atom_setsym(out + 1, none);
        atom_setlong(out + 2, 0);
        atom_setsym(out + 3, none);
        atom_setsym(out + 4, none);
        atom_setsym(out + 5, none);
    } else {
        t_object* obj = c->object;
        t_object* top = valid_object(obj) ? object_top_patcher(obj) : nullptr;
        atom_setsym(out + 0, kind_name(c->kind));
        atom_setsym(out + 1, variant_name(c->variant));
        atom_setlong(out + 2, (t_atom_long)(t_ptr_int)c->data);
        atom_setsym(out + 3, valid_object(obj) ? object_classname(obj) : none);
        atom_setsym(out + 4, patcher_name(top));
        atom_setsym(out + 5, project_name(obj, top));
    }
    outlet_anything(x->outlet, gensym("event"), 6, out);
}

}  // namespace

extern "C" void eventreporter_init(void)
{
    // Start-up and tests may both call it; one class record is enough, and a
    // call before the object system is up may be retried.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (s_reporter_class)
        return;
    t_class* c = class_new("eventreporter", (method)eventreporter_new, nullptr,
                           (long)sizeof(t_eventreporter), nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, (method)eventreporter_anything, "anything", A_GIMME, 0);
    if (class_register(gensym("box"), c) == 0)
        s_reporter_class = c;
    else
        class_free(c);
}
