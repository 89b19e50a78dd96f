// dictview_box.cpp: the box class "dict.view" (also "dictionaryview"): a
// dictionary shown as a tree in each view of a patcher, either one looked up
// by name and followed as it changes, or one handed to it and only borrowed.

#include "dataview/dictview.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/dictobj.h"
#include "kiv/jbox.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"

extern "C" {

typedef struct _dictview {
    t_jbox b;
    // The component of the latest view; the view owns it, so the box only
    // watches it.
    juce::Component::SafePointer<DictionaryViewComponent>* component;
    t_dictionary* dictionary;
    t_symbol* name;
    // Handed in by setdictionary: neither retained nor attached to.
    char borrowed;
} t_dictview;

}  // extern "C"

namespace {

t_class* s_dictview_class = nullptr;
constexpr long kBoxFlags = JBOX_GROWBOTH | JBOX_NOFRAME | JBOX_DRAWFIRSTIN;

t_symbol* S(const char* s) { return gensym(s); }

DictionaryViewComponent* dictview_component(t_dictview* x)
{
    return x->component ? x->component->getComponent() : nullptr;
}

void dictview_rebuild(t_dictview* x)
{
    if (DictionaryViewComponent* c = dictview_component(x))
        c->rebuild(x->dictionary);
}

// Gives up the dictionary shown: a held one is detached from and released,
// a borrowed one only forgotten.
void dictview_letgo(t_dictview* x)
{
    if (x->dictionary && !x->borrowed) {
        object_detach_byptr(x, x->dictionary);
        dictobj_release(x->dictionary);
    }
    x->dictionary = nullptr;
    x->borrowed = 0;
}

// On the main thread: shows the dictionary registered under the name.
void dictview_dolookup(t_dictview* x, t_symbol*, short ac, t_atom* av)
{
    t_symbol* name = ac > 0 ? atom_getsym(av) : S("");
    t_dictionary* d = dictobj_findregistered_retain(name);
    if (!d) {
        if (name->name[0])
            object_error((t_object*)x, "no dictionary named %s", name->name);
        return;
    }
    // The lookup's retain keeps the dictionary alive when it is the one let go.
    dictview_letgo(x);
    object_retain((t_object*)d);
    x->dictionary = d;
    x->borrowed = 0;
    x->name = name;
    dictview_rebuild(x);
    object_attach_byptr(x, d);
    dictobj_release(d);
}

void dictview_lookup(t_dictview* x, t_symbol* name)
{
    t_atom a;
    atom_setsym(&a, name ? name : S(""));
    defer((t_object*)x, (t_deferfn)dictview_dolookup, nullptr, 1, &a);
}

void dictview_dictionary(t_dictview* x, t_symbol* name) { dictview_lookup(x, name); }

void dictview_bang(t_dictview* x) { dictview_lookup(x, x->name); }

void dictview_setdictionary(t_dictview* x, t_dictionary* d)
{
    // A dictionary held until now would otherwise keep its retain for ever.
    dictview_letgo(x);
    x->dictionary = d;
    x->borrowed = 1;
    dictview_rebuild(x);
}

t_kiv_err dictview_notify(t_dictview* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    if (msg == S("modified") && sender && sender == x->dictionary) {
        dictview_bang(x);
        return 0;
    }
    return (t_kiv_err)(t_ptr_int)jbox_notify(&x->b, s, msg, sender, data);
}

// ---- views ----

void dictview_newpatcherview(t_dictview* x, t_object* view)
{
    auto* c = new DictionaryViewComponent(view);
    c->setVisible(true);
    object_method(view, S("setcontainedcomponent"), x, c);
    if (!x->component)
        x->component = new juce::Component::SafePointer<DictionaryViewComponent>();
    *x->component = c;
    if (x->dictionary)
        c->rebuild(x->dictionary);
}

void dictview_freepatcherview(t_dictview* x, t_object* view)
{
    DictionaryViewComponent* c = dictview_component(x);
    if (c && c->getPatcherView() == view)
        *x->component = nullptr;
}

void dictview_nothing(t_dictview*, t_object*) {}

void* dictview_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d || !s_dictview_class)
        return nullptr;
    auto* x = (t_dictview*)object_alloc(s_dictview_class);
    if (!x)
        return nullptr;
    x->component = nullptr;
    x->dictionary = nullptr;
    x->name = S("");
    x->borrowed = 0;
    if (jbox_new(&x->b, kBoxFlags, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void dictview_free(t_dictview* x)
{
    jbox_free(&x->b);
    dictview_letgo(x);
    delete x->component;
    x->component = nullptr;
}

}  // namespace

void dictview_box_initclass(void)
{
    if (s_dictview_class)
        return;
    t_class* c = class_new("dict.view", (method)dictview_new, (method)dictview_free,
                           (long)sizeof(t_dictview), nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, (method)dictview_dictionary, "dictionary", A_SYM, 0);
    class_addmethod(c, (method)dictview_bang, "bang", 0);
    class_addmethod(c, (method)dictview_setdictionary, "setdictionary", A_CANT, 0);
    class_addmethod(c, (method)dictview_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)dictview_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)dictview_freepatcherview, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)dictview_nothing, "patcherview_vis", A_CANT, 0);
    class_addmethod(c, (method)dictview_nothing, "patcherview_invis", A_CANT, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 100. 100.");
    if (class_register(S("box"), c) != 0)
        return;
    class_alias(c, S("dictionaryview"));
    s_dictview_class = c;
}

DictionaryViewComponent* dictview_getcomponent(t_object* box)
{
    return box && s_dictview_class && object_class(box) == s_dictview_class
               ? dictview_component((t_dictview*)box)
               : nullptr;
}

extern "C" void dictionaryview_initclass(void)
{
    dictview_box_initclass();
    dvwindow_initclass();
}
