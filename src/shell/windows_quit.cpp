// windows_quit.cpp: quitting through the window layer. Every window is asked
// to close first; only when all agree does the application's loop end.

#include "shell/windows_quit.h"

#include "app/kiv_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kiv/alerts.h"
#include "kiv/attr_access.h"
#include "shell/quit_signals.h"

namespace {

// Main thread only; a save question open during a quit must not start a
// second one.
bool s_quit_underway = false;

bool (*s_userclose)(juce::Component*) = nullptr;

// The window class's class-level methods, when windows exist.
method jwind_classmethod(const char* name)
{
    t_class* c = class_findbyname(gensym("nobox"), gensym("jwind"));
    return c ? class_method(c, gensym(name)) : nullptr;
}

// The application object's "quitting", when it has one.
void set_quitting(long value)
{
    t_object* kiv = gensym("kiv")->thing;
    t_symbol* quitting = gensym("quitting");
    if (kiv && object_attr_get(kiv, quitting))
        object_attr_setchar(kiv, quitting, (char)value);
}

long clean_visit(t_object* owner, void*, t_object*)
{
    wind_clean(owner);
    return 0;
}

}  // namespace

extern "C" void wind_quit(void)
{
    if (s_quit_underway)
        return;
    if (g_msg_debug.intraceloop.load(std::memory_order_relaxed)) {
        advise_explain("Quitting is not possible now",
                       "Before you can quit, you need to finish debugging", "OK", nullptr,
                       nullptr);
        quitsignals_rearm();
        return;
    }
    s_quit_underway = true;
    set_quitting(1);
    long refused = 0;
    if (method closeall = jwind_classmethod("closeall"))
        refused = (long)(intptr_t)((void* (*)(void))closeall)();
    if (refused) {
        set_quitting(0);
        // A signal's request was answered no: the next signal asks again.
        quitsignals_rearm();
    } else {
        g_kiv_quitting = 1;
        if (t_object* app = gensym("kivapplication")->thing)
            object_method(app, gensym("quit"), (void*)(intptr_t)1);
    }
    s_quit_underway = false;
}

extern "C" void wind_clean(t_object* x)
{
    t_symbol* patcher_attr = gensym("patcher");
    if (!x || !object_attr_get(x, patcher_attr))
        return;
    t_object* patcher = object_attr_getobj(x, patcher_attr);
    if (patcher)
        object_attr_setlong(patcher, gensym("dirty"), 0);
}

extern "C" void wind_allclean(void)
{
    using iterate_fn = void* (*)(void*, method, void*);
    if (method iterate = jwind_classmethod("iterate"))
        ((iterate_fn)iterate)(nullptr, (method)clean_visit, nullptr);
}

bool wind_userclose(juce::Component* window) { return s_userclose && s_userclose(window); }

void wind_setuserclosehandler(bool (*handler)(juce::Component*)) { s_userclose = handler; }
