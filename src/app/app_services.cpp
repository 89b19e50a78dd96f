// app_services.cpp: string resources, the debugging and tracing switches,
// the shortcut table, the update checker and the object debugging recorder
// (`kivdebug`, whose attributes hold the values other subsystems note).

#include "app/app_services.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kiv/atom_format.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/hashtab.h"
#include "kiv/memory.h"
#include "kiv/menus.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "object/atom_format_internal.h"
#include "tools/wiretap.h"

// Keeps each service's state in file-level variables and reaches it through C functions. String
// lists are filed under their id written as a symbol, and sysres_getstring finds a list there
// before sysres_copyindex walks it. Both ways of ending a trace go through trace_set, which moves
// the tracing switches together. The recorder needs kivdebug_initclass first, then an instance
// with enabledebug set; kivdebug_setparse and kivdebug_setformat only build atoms and hand them to
// kivdebug_setatoms.
short g_kiv_debug = 0;
std::atomic<bool> g_kiv_trace{false};
std::atomic<bool> g_kiv_tracewait{false};

extern "C" long kiv_debugsetting(void) { return g_kiv_debug; }

// ---- string resources ----

namespace {

t_hashtab* s_resources = nullptr;

t_hashtab* sysres_table(void)
{
    if (!s_resources)
        if ((s_resources = hashtab_new(0)))
            hashtab_flags(s_resources, OBJ_FLAG_DATA);  // the lists are not objects
    return s_resources;
}

// Lists are keyed by the decimal text of their id, so id 128 is found only if sysres_addstring was
// given the symbol "128".
t_symbol* sysres_name(short id)
{
    char name[16];
    std::snprintf(name, sizeof name, "%d", (int)id);
    return gensym(name);
}

}  // namespace

extern "C" long sysres_copyindex(const unsigned char* list, long index, char* out)
{
    if (!list) {
        if (out)
            out[0] = 0;
        return -1;
    }
    const long count = (long)(list[0] | (list[1] << 8));
    // The separate test for an empty list is needed because index 0, which stands for the first
    // string, passes the other two when count is 0.
    if (index < 0 || count < index || count == 0) {
        if (out)
            out[0] = 0;
        return -1;
    }
    const unsigned char* p = list + 2;
    // Strings vary in length, so each one before the target is stepped over. With bytes 2 0 2 'h'
    // 'i' 3 'y' 'e' 's' and index 2, one step of 1 + 2 lands on the 3, and "yes" is copied.
    for (long i = 1; i < (index ? index : 1); i++)
        p += 1 + p[0];
    if (out) {
        // A length byte is at most 255, so text and terminator fit the 256 bytes that out must
        // have.
        std::memcpy(out, p + 1, p[0]);
        out[p[0]] = 0;
    }
    return 0;
}

// The table gets a bare pointer with no length, so the list must stay valid for as long as it can
// be looked up.
extern "C" void sysres_addstring(const unsigned char* list, t_symbol* name)
{
    if (t_hashtab* t = sysres_table())
        if (name)
            hashtab_store(t, name, (t_object*)(void*)list);
}

extern "C" long sysres_getstring(short resource_id, long number, char* out)
{
    t_object* list = nullptr;
    t_hashtab* t = sysres_table();
    if (!t || hashtab_lookup(t, sysres_name(resource_id), &list) || !list) {
        if (out)
            out[0] = 0;
        return -1;
    }
    return sysres_copyindex((const unsigned char*)(void*)list, number, out);
}

// ---- tracing ----

namespace {

// The application's switch and the debugger's are one: the senders' hooks
// read the debugger's, the cords' badges and this switch read ours.
void trace_set(bool on)
{
    g_kiv_trace = on;
    g_msg_debug.tracing.store(on ? 1 : 0, std::memory_order_relaxed);
    jmenu_command_setstate(gensym("traceenable"), on ? 1 : 0);
    wiretap_redraw();
}

}  // namespace

extern "C" void trace_enable(short state)
{
    const bool on = state != 0;
    // Repeating the current state does nothing, which keeps one kiv_unlockoverdrive for each
    // kiv_lockoverdrive. While an auto-continue is still running g_kiv_trace stays true, so
    // switching on again also ends here.
    if (on == g_kiv_trace)
        return;
    // The scheduler runs on the main thread while tracing, so a step stops
    // everything.
    if (on)
        kiv_lockoverdrive(nullptr, 0);
    g_kiv_tracewait = false;
    if (!on && msg_debug_canstep()) {
        // Switching off while paused lets the debugger run on; tracing ends
        // when it is off the step.
        msg_debug_autocontinue();
        return;
    }
    trace_set(on);
    if (!on)
        kiv_unlockoverdrive(nullptr, 0);
}

// Second half of switching off while paused: trace_enable(0) returned with tracing still on and
// the lock held, and both are undone here.
extern "C" void trace_autocontinue_ended(void)
{
    trace_set(false);
    kiv_unlockoverdrive(nullptr, 0);
}

// ---- the shortcut table ----

namespace {

struct Shortcut {
    t_atom key;
    t_symbol* text;
};
// Made by the first kiv_shortcut_add; until then the count is 0 and every text is null.
std::vector<Shortcut>* s_shortcuts = nullptr;

}  // namespace

extern "C" void kiv_shortcut_add(long ac, t_atom* av)
{
    if (ac < 2 || !av)
        return;
    if (!s_shortcuts)
        s_shortcuts = new std::vector<Shortcut>;
    char* text = nullptr;
    long size = 0;
    atom_gettext(ac - 1, av + 1, &size, &text, 0);
    std::string t = text ? text : "";
    if (text)
        sysmem_freeptr(text);
    if (t.size() > 1023)
        t.resize(1023);
    s_shortcuts->push_back({av[0], gensym(t.c_str())});
}

extern "C" long kiv_shortcut_count(void) { return s_shortcuts ? (long)s_shortcuts->size() : 0; }

extern "C" t_symbol* kiv_shortcut_text(long i)
{
    if (!s_shortcuts || i < 0 || i >= (long)s_shortcuts->size())
        return nullptr;
    return (*s_shortcuts)[(size_t)i].text;
}

// ---- the update checker ----

extern "C" void kivupdatechecker_init(void) {}
extern "C" void kivupdatechecker_startcheck(void*) {}
extern "C" void* kivupdatechecker_new(void) { return nullptr; }

// ---- object debugging ----

namespace {

t_class* s_kivdebug_class = nullptr;
t_kivdebug* s_kivdebug = nullptr;
t_symbol* s_atomtype = nullptr;

void kivdebug_free(t_kivdebug*) {}

}  // namespace

extern "C" void kivdebug_initclass(void)
{
    if (s_kivdebug_class)
        return;
    t_class* c = class_new("kivdebug", (method)kivdebug_new, (method)kivdebug_free,
                           (long)sizeof(t_kivdebug), nullptr, 0);
    if (!c)
        return;
    if (t_object* a = attr_offset_new("enabledebug", gensym("char"), 0, nullptr, nullptr,
                                      (long)offsetof(t_kivdebug, enabledebug)))
        class_addattr(c, a);
    class_register(gensym("nobox"), c);
    s_kivdebug_class = c;
}

extern "C" t_kivdebug* kivdebug_new(void)
{
    kivdebug_initclass();
    if (!s_kivdebug_class)
        return nullptr;
    auto* x = (t_kivdebug*)object_alloc(s_kivdebug_class);
    if (!x)
        return nullptr;
    x->enabledebug = 0;
    object_register(gensym("nobox"), symbol_unique(), x);
    gensym("kivdebug")->thing = (t_object*)x;
    s_kivdebug = x;
    return x;
}

// object_new ends up in kivdebug_new, which sets s_kivdebug; callers must test that pointer again,
// since creation can fail.
extern "C" void kivdebug_makeinstance(void)
{
    if (!s_kivdebug && s_kivdebug_class)
        object_new(gensym("nobox"), gensym("kivdebug"));
}

extern "C" t_kivdebug* kivdebug_getinstance(void) { return s_kivdebug; }

extern "C" long kivdebug_isenabled(void) { return s_kivdebug ? s_kivdebug->enabledebug : 0; }

extern "C" long kivdebug_setatoms(t_symbol* name, long ac, t_atom* av)
{
    if (!s_kivdebug_class || !name)
        return -1;
    kivdebug_makeinstance();
    // A new instance starts with enabledebug 0, so the call that creates it returns -1 and records
    // nothing.
    if (!s_kivdebug || !s_kivdebug->enabledebug)
        return -1;
    if (!s_atomtype)
        s_atomtype = gensym("atom");
    // The first value noted under a name adds an attribute of that name; later calls find it and
    // only replace its value.
    if (!object_attr_get(s_kivdebug, name)) {
        t_object* a = attribute_new(name->name, s_atomtype, 0, nullptr, nullptr);
        if (!a)
            return -1;
        if (t_kiv_err err = object_addattr(s_kivdebug, a)) {
            object_free(a);
            return err;
        }
    }
    return object_attr_setvalueof(s_kivdebug, name, ac, av);
}

extern "C" long kivdebug_setparse(t_symbol* name, const char* text)
{
    // Being switched off is no error here: the answer is 0, where kivdebug_setatoms gives -1, and
    // no text is parsed.
    if (!s_kivdebug_class || !s_kivdebug || !s_kivdebug->enabledebug)
        return 0;
    long ac = 0;
    t_atom* av = nullptr;
    atom_setparse(&ac, &av, text ? text : "");
    long r = kivdebug_setatoms(name, ac, av);
    // atom_setparse allocates the atoms, and they are freed whether or not the value was recorded.
    if (av)
        sysmem_freeptr(av);
    return r;
}

extern "C" long kivdebug_setformat(t_symbol* name, const char* fmt, ...)
{
    // Called on every patcher box made: nothing is built while it is off.
    if (!s_kivdebug_class || !s_kivdebug || !s_kivdebug->enabledebug || !fmt)
        return 0;
    long ac = 0;
    t_atom* av = nullptr;
    va_list args;
    va_start(args, fmt);
    atom_setformat_va(&ac, &av, fmt, args);
    va_end(args);
    long r = kivdebug_setatoms(name, ac, av);
    if (av)
        sysmem_freeptr(av);
    return r;
}
