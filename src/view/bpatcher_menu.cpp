// bpatcher_menu.cpp: the bpatcher box's entries in the view's context menu,
// and the views of its inner patcher it opens.

#include <cstdio>

#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/loader.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/jpatcher_accessors.h"
#include "app/prefs_internal.h"
#include "patcher/patcher_internal.h"
#include "view/bpatcher_box.h"

namespace {

// Serves the box's context menu in two passes through one function, told apart by the incoming
// count. With 0, it fills in two entries and sets the count to 2; with 1 or 2, it carries out that
// entry. Both passes need an inner patcher, since box.firstin refers to it only while haspatcher
// is set.
t_symbol* S(const char* s) { return gensym(s); }

bool has_name(t_jbpatcher* x) { return x->name && *x->name->name && x->name != S("<none>"); }

// The entry's text: the translation of the format filled with the name,
// never the name used as a format.
t_symbol* entry(const char* format, t_jbpatcher* x)
{
    char text[2048];
    snprintf_tr(text, sizeof text, format, has_name(x) ? x->name->name : "");
    return S(text);
}

}  // namespace

void bpatcher_newview(t_jbpatcher* x)
{
    if (!x->haspatcher)
        return;
    t_atom a;
    // Only the patcher is passed, with no holder name, component or parent view as an embedded
    // inner view gets.
    atom_setobj(&a, x->box.firstin);
    if (t_object* view = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a))
        object_method(view, S("vis"));
}

extern "C" void jbpatcher_contextmenu(t_jbpatcher* x, long* count, t_symbol** items)
{
    if (!count)
        return;
    if (*count == 0) {
        if (!x->haspatcher || !items)
            return;
        items[0] = entry(x->loadedfromfile && !x->embed ? "Open Original %s"
                                                        : "New Patcher With Contents of %s",
                         x);
        items[1] = entry("New View of %s", x);
        *count = 2;
        return;
    }
    if (!x->haspatcher)
        return;
    if (*count == 1) {
        // A file that fails to load ends the command here; it doesn't fall back to copying the
        // contents.
        if (x->loadedfromfile && has_name(x)) {
            if (t_object* p = (t_object*)fileload(x->name->name, x->path))
                object_method(p, S("vis"));
            return;
        }
        t_object* fresh = jpatcher_newdefault();
        if (!fresh)
            return;
        t_dictionary* d = dictionary_new();
        object_method(x->box.firstin, S("appendtodictionary"), d);
        t_dictionary* content = nullptr;
        // The patcher's content may sit under a "patcher" key or directly in d, so d itself is the
        // fallback. In the first case content belongs to d, which is why d is freed only after the
        // paste and content is never freed separately.
        if (dictionary_getdictionary(d, S("patcher"), (t_object**)&content) || !content)
            content = d;
        jpatchercontroller_pastefromdictionary(jpatcher_get_controller(fresh), content, 0);
        object_free(d);
    } else if (*count == 2) {
        bpatcher_newview(x);
    }
}
