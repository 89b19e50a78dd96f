// window_menu.cpp: the records the Window menu is built from: one per
// window owner, titled with the owner's title.

#include <cstring>

#include "kiv/attr_access.h"
#include "kiv/objects.h"
#include "shell/jwind.h"
#include "shell/menus_internal.h"

namespace {

// Pairs a window owner with a number in a small object, and derives the menu title from the owner
// each time it is asked, so a changed title shows without updating the item. The class is
// registered when the first item is made.
struct t_windowitem {
    t_object ob;
    t_object* owner;
    t_atom_long value;
};

t_class* s_class = nullptr;

}  // namespace

extern "C" t_object* windowitem_new(t_object* owner, t_atom_long value)
{
    if (!s_class) {
        s_class = class_new("windowitem", nullptr, nullptr, (long)sizeof(t_windowitem), nullptr, 0);
        class_register(gensym("nobox"), s_class);
    }
    auto* x = (t_windowitem*)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->value = value;
    return (t_object*)x;
}

extern "C" t_object* windowitem_getowner(t_object* item)
{
    return item ? ((t_windowitem*)item)->owner : nullptr;
}

// The buffer must hold jmenu_textmax bytes. A null item, a missing title and an empty one all give
// "<untitled>".
extern "C" void windowitem_makemenutitle(t_object* item, char* text)
{
    t_object* owner = windowitem_getowner(item);
    // A missing attribute reads as no symbol.
    t_symbol* title = owner ? object_attr_getsym(owner, gensym("title")) : nullptr;
    const char* t = title && title->name[0] ? title->name : "<untitled>";
    std::strncpy(text, t, jmenu_textmax - 1);
    // strncpy writes no terminator when the title fills the space.
    text[jmenu_textmax - 1] = 0;
}

extern "C" int windowitem_comparetitles(t_object* a, t_object* b)
{
    char ta[jmenu_textmax], tb[jmenu_textmax];
    windowitem_makemenutitle(a, ta);
    windowitem_makemenutitle(b, tb);
    return std::strcmp(ta, tb);
}

// iterate is called on the class, hence the null object. Without the class, fn is not called.
extern "C" void windowlist_traverse(method fn, void* arg)
{
    if (t_class* c = jwind_class())
        if (method iterate = (method)class_method(c, gensym("iterate")))
            ((long (*)(void*, method, void*))iterate)(nullptr, fn, arg);
}

extern "C" void windowlist_hidesubwindows(void) {}
