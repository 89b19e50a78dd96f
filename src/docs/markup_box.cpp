// markup_box.cpp: the box class "markup": a mark-up text shown with clickable
// links in each view of a patcher, its links leaving the outlet, going to a
// listener or to a named receiver.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "docs/hypertext.h"
#include "docs/markup.h"
#include "graphics/graphics_internal.h"
#include "kiv/atom_format.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/compat.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/inlets.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/juce_interop.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/message_text.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/outlets.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/string_object.h"
#include "kiv/symbols.h"
#include "kiv/systhread.h"
#include "kiv/translation.h"

extern "C" {

// Keeps a mark-up text for a box, shows it in the box's latest view and turns the hrefs of its
// links into messages. Text messages and the text attribute reach the main thread first, store a
// copy in the box and run markup_layout, which has a newly made "layout" object parse that copy
// into the view's component. Without a component the text and settings are just kept, and
// markup_newpatcherview applies them once a view comes. An href goes through markup_action to the
// listener, the outlet or a named receiver. The box owns its text and its table of elements.
typedef struct _markup {
    t_jbox b;
    // The component of the latest view; the view owns it, so the box only
    // watches it.
    juce::Component::SafePointer<MarkupComponent>* component;
    void* outlet;
    int32_t border;
    // The box's own copy, null until a text is set; markup_settext replaces and frees it.
    char* text;
    t_jrgba textcolor;
    t_jrgba linkcolor;
    t_jrgba bgcolor;
    // Takes the links in place of the outlet, provided listenermessage is set too.
    t_object* listener;
    t_symbol* listenermessage;
    // 0 is left, 1 centre, 2 right; the setter shows other values as left.
    int32_t justification;
    char linkunderline;
    char linkbold;
    // Nonzero hands an href over whole, zero parses it into atoms first.
    char preservehref;
    // Read when a view's component is made, so a change does not alter a component that already
    // exists.
    char noviewport;
    // Lower-cased element names to t_markup_element records, which the box itself must free.
    t_hashtab* elements;
    // Set for texts that come from pages on disk: their ";" links would
    // reach any receiver, so they do nothing.
    char documentation;
} t_markup;

}  // extern "C"

namespace {

// Set once registration has succeeded; until then markup_new makes no box.
t_class* s_markup_class = nullptr;
constexpr long kBoxFlags = JBOX_GROWBOTH | JBOX_NOFRAME | JBOX_DRAWFIRSTIN;

t_symbol* S(const char* s) { return gensym(s); }

// Null in two cases: no view has come yet, or the SafePointer cleared itself when its component
// was deleted.
MarkupComponent* markup_component(t_markup* x)
{
    return x->component ? x->component->getComponent() : nullptr;
}

// The new copy is made before the old text is freed, so the argument may point into x->text. Null
// leaves the box without a text; an empty string is still a text and gets laid out.
void markup_settext(t_markup* x, const char* text)
{
    char* copy = nullptr;
    if (text) {
        size_t n = std::strlen(text);
        copy = (char*)sysmem_newptr((unsigned long)n + 1);
        std::memcpy(copy, text, n + 1);
    }
    if (x->text)
        sysmem_freeptr(x->text);
    x->text = copy;
}

// Each call makes its own parser and frees it on both ways out. Every change to the text or to a
// painted attribute ends here, so it must cope with a box that has no component or no text yet.
void markup_layout(t_markup* x)
{
    MarkupComponent* c = markup_component(x);
    if (!c || !x->text)
        return;
    auto* l = (t_layout*)object_new(S("nobox"), S("layout"));
    if (!l)
        return;
    object_method(l, S("setcomponent"), c);
    object_method(l, S("setbgcolor"), &x->bgcolor);
    // Integers are widened to pointer size because object_method passes its arguments as pointers;
    // colours go by address.
    object_method(l, S("setjustification"), (void*)(t_atom_long)x->justification);
    t_symbol* face = jbox_get_fontname((t_object*)x);
    object_method(l, S("setinitialfont"), face ? face : S(""),
                  (void*)(t_atom_long)jbox_get_fontsize((t_object*)x), &x->textcolor);
    object_method(l, S("setlinkstyle"), (void*)(t_atom_long)x->linkbold,
                  (void*)(t_atom_long)x->linkunderline, &x->linkcolor);
    object_method(l, S("initparsing"), x->text, x->elements);
    // Nonzero means the parse succeeded, and only then is the box redrawn from here.
    if (object_method(l, S("parse"))) {
        object_free(l);
        jbox_redraw(&x->b);
        return;
    }
    // Line, message and source are read from the parser, so it is freed after they are posted.
    object_error((t_object*)x, "parsing error at line %ld: %s", layout_geterrorline(l),
                 layout_geterrorstring(l));
    if (l->source)
        object_post((t_object*)x, "text: %s", l->source);
    object_free(l);
}

// Atoms as text: symbols raw (flag 0x2) or with the standard quoting.
std::string atoms_text(long ac, t_atom* av, bool raw)
{
    if (ac <= 0 || !av)
        return {};
    // A zero size with a null pointer makes atom_gettext allocate the buffer, which is freed below
    // once copied.
    long size = 0;
    char* text = nullptr;
    if (atom_gettext(ac, av, &size, &text, raw ? 0x2 : 0) != 0 || !text)
        return {};
    std::string s = text;
    sysmem_freeptr(text);
    return s;
}

// ---- text messages, moved to the main thread ----

void markup_doset(t_markup* x, t_symbol*, short ac, t_atom* av)
{
    // Symbols keep the standard quoting here, unlike in prepend and append. No atoms give an empty
    // string, so a bare "set" clears the text.
    markup_settext(x, atoms_text(ac, av, false).c_str());
    markup_layout(x);
}

// Puts the new words in front, with a blank between them and a text that is not empty: "b" before
// "a" gives "b a". No words leave the text alone.
void markup_doprepend(t_markup* x, t_symbol*, short ac, t_atom* av)
{
    std::string add = atoms_text(ac, av, true);
    if (add.empty())
        return;
    if (x->text && x->text[0])
        add += std::string(" ") + x->text;
    markup_settext(x, add.c_str());
    markup_layout(x);
}

void markup_doappend(t_markup* x, t_symbol*, short ac, t_atom* av)
{
    std::string add = atoms_text(ac, av, true);
    if (add.empty())
        return;
    std::string text = x->text ? x->text : "";
    // The blank is added even to an empty text, so appending "a" to nothing gives " a".
    text += " " + add;
    markup_settext(x, text.c_str());
    markup_layout(x);
}

void markup_dotext(t_markup* x, t_symbol*, short ac, t_atom* av)
{
    // A string object hands over its characters directly; one that returns null clears the text.
    if (ac > 0 && atom_gettype(av) == A_OBJ) {
        auto* s = (const char*)object_method(atom_getobj(av), S("getptr"));
        markup_settext(x, s ? s : "");
    } else if (ac == 1 && atom_gettype(av) == A_SYM) {
        // A lone symbol is taken by its name, since atoms_text would put quotes round one that
        // holds blanks.
        markup_settext(x, atom_getsym(av)->name);
    } else if (ac > 0) {
        markup_settext(x, atoms_text(ac, av, false).c_str());
    }
    // Without atoms the stored text stays and is merely laid out again.
    markup_layout(x);
}

// On the main thread the change is done when this returns. From another thread it is queued, so
// the caller must not expect the new text yet.
void markup_onmain(t_markup* x, t_deferfn fn, t_symbol* s, long ac, t_atom* av)
{
    if (systhread_ismainthread())
        fn((t_object*)x, s, (short)ac, av);
    else
        defer_low((t_object*)x, fn, s, (short)ac, av);
}

void markup_set(t_markup* x, t_symbol* s, long ac, t_atom* av)
{
    markup_onmain(x, (t_deferfn)markup_doset, s, ac, av);
}

void markup_prepend(t_markup* x, t_symbol* s, long ac, t_atom* av)
{
    markup_onmain(x, (t_deferfn)markup_doprepend, s, ac, av);
}

void markup_append(t_markup* x, t_symbol* s, long ac, t_atom* av)
{
    markup_onmain(x, (t_deferfn)markup_doappend, s, ac, av);
}

// Prepends a C string rather than atoms, at once and on the calling thread, without passing
// through markup_onmain.
void markup_prepend2(t_markup* x, const char* text)
{
    if (!text)
        return;
    std::string s = text;
    if (x->text && x->text[0])
        s += std::string(" ") + x->text;
    markup_settext(x, s.c_str());
    markup_layout(x);
}

t_kiv_err markup_text_get(t_markup* x, t_object*, long* ac, t_atom** av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return -1;
    // Each call makes a new string object, empty when the box has no text. It is not kept in the
    // box, which is why markup_getattrtext can free it.
    atom_setobj(*av, (t_object*)string_new(x->text ? x->text : ""));
    *ac = 1;
    return 0;
}

t_kiv_err markup_text_set(t_markup* x, t_object*, long ac, t_atom* av)
{
    // Success is returned even when the change is still queued for the main thread.
    markup_onmain(x, (t_deferfn)markup_dotext, S("text"), ac, av);
    return 0;
}

t_kiv_err markup_border_set(t_markup* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    // Stored even without a component; markup_newpatcherview gives it to the next one.
    x->border = (int32_t)atom_getlong(av);
    if (MarkupComponent* c = markup_component(x))
        c->setBorderSize(x->border);
    markup_layout(x);
    return 0;
}

t_kiv_err markup_justification_set(t_markup* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    x->justification = (int32_t)atom_getlong(av);
    if (MarkupComponent* c = markup_component(x)) {
        t_atom_long j = x->justification;
        // Set directly on the text already shown; markup_layout passes the same number to the
        // parser for later parses.
        c->getLayout()->setJustification(j == 2   ? juce::Justification::right
                                         : j == 1 ? juce::Justification::centred
                                                  : juce::Justification::left);
    }
    return 0;
}

// ---- links ----

void markup_action(t_markup* x, const char* href)
{
    if (!href)
        return;
    // The href stays one piece: "set 3" leaves the outlet as a single symbol, not as the message
    // set with the argument 3.
    if (x->preservehref) {
        // The listener gets a C string here but a count and atoms in the parsed case below, so its
        // method must fit the preservehref setting.
        if (x->listener && x->listenermessage)
            object_method(x->listener, x->listenermessage, (void*)href);
        else
            outlet_anything(x->outlet, S(href), 0, nullptr);
        return;
    }
    long ac = 0;
    t_atom* av = nullptr;
    // The count and pointer start at zero so that atom_setparse allocates the atoms, which are
    // freed at the end.
    atom_setparse(&ac, &av, href);
    if (ac > 0 && av) {
        if (!(atom_gettype(av) == A_SEMI)) {
            if (x->listener && x->listenermessage)
                object_method(x->listener, x->listenermessage, (void*)(t_ptr_int)ac, av);
            else
                outlet_atoms(x->outlet, (short)ac, av);
        } else if (!x->documentation && ac >= 3 && atom_gettype(av + 1) == A_SYM &&
                   atom_gettype(av + 2) == A_SYM) {
            // For "; foo bar 1" the atoms are the semicolon, foo, bar and 1, so ac is 4: the
            // object bound to foo gets the message bar with ac - 3 = 1 argument, starting at av +
            // 3.
            t_symbol* name = atom_getsym(av + 1);
            // A name with nothing bound to it has a null thing, and the link then does nothing.
            if (name->thing)
                object_method_typed(name->thing, atom_getsym(av + 2), ac - 3, av + 3, nullptr);
        }
    }
    if (av)
        sysmem_freeptr(av);
}

// ---- elements ----

void markup_define_element(t_markup* x, t_symbol*, long ac, t_atom* av)
{
    // The arguments are name, format, link, bold, italic and underline, then an optional colour as
    // a symbol.
    if (ac < 6) {
        object_error((t_object*)x, "not enough arguments for define_element");
        return;
    }
    std::string name = atom_getsym(av)->name;
    // Only ASCII capitals are folded, so "Note" is stored under "note".
    for (char& ch : name)
        if (ch >= 'A' && ch <= 'Z')
            ch = (char)(ch - 'A' + 'a');
    t_symbol* format = atom_getsym(av + 1);
    // Checked whatever the link argument says, so the format of an element that is no link must
    // pass too. A refusal leaves an earlier definition in place.
    if (!element_format_ok(format->name)) {
        object_error((t_object*)x, "define_element: bad format");
        return;
    }
    t_jrgba colour = {0, 0, 0, 0};
    if (ac > 6 && atom_gettype(av + 6) == A_SYM)
        layout_hexcolorstring2jrgba(atom_getsym(av + 6)->name, &colour);
    t_markup_element* e = element_new(S(name.c_str()), format, atom_getlong(av + 2),
                                      atom_getlong(av + 3), atom_getlong(av + 4),
                                      atom_getlong(av + 5), &colour);
    t_object* old = nullptr;
    // An earlier definition leaves the table before it is freed, so the table never holds a dead
    // record; storing over it without this would leak it.
    if (hashtab_lookup(x->elements, e->name, &old) == 0 && old) {
        hashtab_chuckkey(x->elements, e->name);
        element_free((t_markup_element*)old);
    }
    // The records are plain data, not objects, so the flag keeps the table from treating them as
    // objects; element_free must release them.
    hashtab_storeflags(x->elements, e->name, (t_object*)e, OBJ_FLAG_DATA);
}

// The key goes before its record is freed, as in markup_define_element. An unknown name changes
// nothing.
void markup_undefine_element(t_markup* x, t_symbol* name)
{
    t_object* old = nullptr;
    if (name && hashtab_lookup(x->elements, name, &old) == 0 && old) {
        hashtab_chuckkey(x->elements, name);
        element_free((t_markup_element*)old);
    }
}

const char* markup_escapedtext(t_markup*, const char* text)
{
    return markup_escapedtext_util(text ? text : "");
}

// ---- views and notifications ----

void markup_newpatcherview(t_markup* x, t_object* view)
{
    auto* c = new MarkupComponent((t_object*)x, !x->noviewport);
    c->setVisible(true);
    c->setBorderSize(x->border);
    // The holder is made for the first view and reused. With several views the newest component
    // replaces the earlier one here, and later layouts reach the newest alone.
    if (!x->component)
        x->component = new juce::Component::SafePointer<MarkupComponent>();
    *x->component = c;
    object_method(view, S("setcontainedcomponent"), x, c);
    // Shows a text that was set while there was no view.
    markup_layout(x);
}

void markup_freepatcherview(t_markup* x, t_object*)
{
    // The view disposes of the component; only the latest is remembered.
    (void)x;
}

void markup_nothing(t_markup*, t_object*) {}

// Lays the text out again when one of the box's own attributes marked "paint" changes, so a new
// colour or link style reaches the parsed text. The notification goes on to jbox_notify in every
// case.
t_kiv_err markup_notify(t_markup* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    if (msg == S("attr_modified") && sender == x && data) {
        auto* name = (t_symbol*)object_method(data, S("getname"));
        long n = 0;
        t_atom* v = nullptr;
        // The setters of text and border lay out by themselves; leaving them in would parse the
        // text twice for each change.
        if (name && name != S("text") && name != S("border")
            && object_attr_attr_getvalueof((t_object*)x, name, S("paint"), &n, &v) == 0 && n > 0
            && atom_getlong(v))
            markup_layout(x);
        if (v)
            sysmem_freeptr(v);
    }
    return (t_kiv_err)(t_ptr_int)jbox_notify(&x->b, s, msg, sender, data);
}

// The text is the caller's to free, as every attribute's text is: a copy,
// never the box's own. The atom is the value the text getter made for this
// call, a string no one else holds, and the text is read from the box
// instead: the string goes here, or every look at the text would leave one.
void markup_getattrtext(t_markup* x, t_symbol* name, t_atom* av, long* len, char** text)
{
    if (name != S("text") || !len || !text)
        return;
    // The class is checked before freeing, so an atom holding some other object is left alone.
    if (av && atom_gettype(av) == A_OBJ && atom_getobj(av) &&
        object_classname(atom_getobj(av)) == S("string")) {
        object_free(atom_getobj(av));
        // Cleared so that the caller is not left with a pointer to the freed string.
        atom_setobj(av, nullptr);
    }
    const char* from = x->text ? x->text : "";
    const size_t n = std::strlen(from);
    // One byte more for the closing NUL, which the reported length leaves out: "abc" takes 4 bytes
    // and reports 3.
    char* copy = (char*)sysmem_newptr((long)n + 1);
    if (!copy)
        return;
    std::memcpy(copy, from, n + 1);
    *text = copy;
    *len = (long)n;
}

// Writes three runs straight into the component, without the parser; the box's stored text stays
// as it was.
void markup_test(t_markup* x)
{
    MarkupComponent* c = markup_component(x);
    if (!c)
        return;
    HypertextComponent* h = c->getLayout();
    h->clear();
    juce::Font plain = font_make("Arial", false, false, 13.0f);
    juce::Font bold = font_make("Arial", true, false, 13.0f);
    h->appendText("foo", plain, juce::Colours::black);
    h->appendText("bar", bold, juce::Colours::black);
    h->appendText("bas", plain, juce::Colours::black);
    jbox_redraw(&x->b);
}

void markup_assist(t_markup*, void*, long io, long, char* s)
{
    // The caller's buffer must hold at least 512 bytes.
    std::snprintf(s, 512, "%s",
                  str_tr(io == 1 ? "Messages to Set or Modify Text" : "Output When Link Clicked"));
}

void* markup_new(t_symbol*, long ac, t_atom* av)
{
    // The box is built from a dictionary; without one no box is made.
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d || !s_markup_class)
        return nullptr;
    auto* x = (t_markup*)object_alloc(s_markup_class);
    if (!x)
        return nullptr;
    // These fields are set before jbox_new because object_free on its failure runs markup_free,
    // which reads component, text and elements.
    x->component = nullptr;
    x->text = nullptr;
    x->noviewport = 0;
    x->documentation = 0;
    x->elements = hashtab_new(59);
    if (jbox_new(&x->b, kBoxFlags, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    x->outlet = outlet_new(x, nullptr);
    // A setter that runs here before any view exists stores its value and lays out nothing. The
    // attributes are in place before jbox_ready announces the box.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void markup_free(t_markup* x)
{
    if (x->elements) {
        // The table does not free its records, so they are released one by one through the list of
        // keys, itself an allocated array to free.
        long n = 0;
        t_symbol** keys = nullptr;
        hashtab_getkeys(x->elements, &n, &keys);
        for (long i = 0; i < n; ++i) {
            t_object* e = nullptr;
            if (hashtab_lookup(x->elements, keys[i], &e) == 0)
                element_free((t_markup_element*)e);
        }
        if (keys)
            sysmem_freeptr(keys);
        // Frees the table alone; its records are already gone.
        hashtab_chuck(x->elements);
        x->elements = nullptr;
    }
    markup_settext(x, nullptr);
    jbox_free(&x->b);
    // Deletes the watching pointer, not the component, which its view owns.
    delete x->component;
    x->component = nullptr;
}

// Adds the inspector's details to an attribute and marks it as saved. A null category, label,
// default or style is left out. The paint flag is also what markup_notify looks up to decide on a
// new layout.
void add_meta(t_class* c, const char* name, const char* category, const char* label,
              const char* deflt, const char* style, bool paint, bool basic)
{
    if (category)
        class_attr_addattr_parse(c, name, "category", "symbol", 0, str_tr(category));
    if (label) {
        t_atom a;
        // Passed as one finished symbol, so that a label with blanks such as "Border Size" is not
        // parsed into two atoms.
        atom_setsym(&a, gensym_tr(label));
        class_attr_addattr_atoms(c, name, "label", "symbol", 0, 1, &a);
    }
    if (deflt)
        class_attr_addattr_parse(c, name, "default", "atom", 0, deflt);
    class_attr_addattr_parse(c, name, "save", "long", 0, "1");
    if (paint)
        class_attr_addattr_parse(c, name, "paint", "long", 0, "1");
    if (basic)
        class_attr_addattr_parse(c, name, "basic", "long", 0, "1");
    if (style)
        class_attr_addattr_parse(c, name, "style", "symbol", 0, style);
}

#define OFF(field) (long)offsetof(t_markup, field)

// The colour field is treated as an array of four doubles in the order red, green, blue, alpha;
// "0. 0. 1. 1." is opaque blue.
void add_colour(t_class* c, const char* name, long offset, const char* label, const char* deflt)
{
    class_addattr(c, attr_offset_array_new(name, S("float64"), 4, 0, nullptr,
                                           (method)jgraphics_attr_setrgba, 0, offset));
    add_meta(c, name, "Color", label, deflt, "rgba", true, true);
}

// For on/off fields that are one char wide: the attribute writes at the given offset with that
// size, so the field's type must match.
void add_char(t_class* c, const char* name, long offset, const char* label, const char* deflt)
{
    class_addattr(c, attr_offset_new(name, S("char"), 0, nullptr, nullptr, offset));
    add_meta(c, name, "Text", label, deflt, "onoff", true, false);
}

}  // namespace

extern "C" void markup_initclass(void)
{
    // Comes before the early return, so the parser's class is asked for on every call;
    // markup_layout cannot work without it.
    layout_initclass();
    if (s_markup_class)
        return;
    t_class* c = class_new("markup", (method)markup_new, (method)markup_free,
                           (long)sizeof(t_markup), nullptr, A_GIMME, 0);
    if (!c)
        return;
    // Makes the class's constructor receive a dictionary, which markup_new insists on.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FONTATTR);
    // A_CANT keeps a method from being sent as a message in a patcher; C code calls it with
    // untyped arguments, so its signature must match its callers by hand.
    class_addmethod(c, (method)markup_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)markup_nothing, "patcherview_vis", A_CANT, 0);
    class_addmethod(c, (method)markup_nothing, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)markup_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)markup_freepatcherview, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)markup_action, "action", A_CANT, 0);
    class_addmethod(c, (method)markup_getattrtext, "getattrtext", A_CANT, 0);
    class_addmethod(c, (method)markup_prepend, "prepend", A_GIMME, 0);
    class_addmethod(c, (method)markup_prepend2, "prepend2", A_CANT, 0);
    class_addmethod(c, (method)markup_append, "append", A_GIMME, 0);
    class_addmethod(c, (method)markup_set, "set", A_GIMME, 0);
    class_addmethod(c, (method)markup_test, "__test", 0);
    class_addmethod(c, (method)markup_escapedtext, "escapedtext", A_CANT, 0);
    class_addmethod(c, (method)markup_define_element, "define_element", A_GIMME, 0);
    class_addmethod(c, (method)markup_undefine_element, "undefine_element", A_SYM, 0);
    class_addmethod(c, (method)markup_assist, "assist", A_CANT, 0);

    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 200. 200.");
    class_addattr(c, attr_offset_new("border", S("int32"), 0, nullptr,
                                     (method)markup_border_set, OFF(border)));
    add_meta(c, "border", "Appearance", "Border Size", "0", nullptr, true, false);
    // Has no offset, since the field is a C string: the getter and setter convert it to and from
    // atoms.
    class_addattr(c, attribute_new("text", S("atom"), 0, (method)markup_text_get,
                                   (method)markup_text_set));
    add_meta(c, "text", "Text", "Source Text", nullptr, "text_large_stringobject", true, true);
    add_colour(c, "bgcolor", OFF(bgcolor), "Background Color", "0. 0. 0. 0.");
    add_colour(c, "textcolor", OFF(textcolor), "Text Color", "0. 0. 0. 1.");
    add_colour(c, "linkcolor", OFF(linkcolor), "Link Color", "0. 0. 1. 1.");
    // Users cannot set this one, as it holds a raw object pointer that C code supplies.
    class_addattr(c, attr_offset_new("listener", S("object"), ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, OFF(listener)));
    class_attr_addattr_parse(c, "listener", "invisible", "long", 0, "1");
    class_addattr(c, attr_offset_new("listenermessage", S("symbol"), 0, nullptr, nullptr,
                                     OFF(listenermessage)));
    class_attr_addattr_parse(c, "listenermessage", "invisible", "long", 0, "1");
    add_char(c, "linkunderline", OFF(linkunderline), "Underline Links", "1");
    add_char(c, "linkbold", OFF(linkbold), "Links in Boldface", "0");
    add_char(c, "preservehref", OFF(preservehref), "Output HREFs as Symbols", "0");
    class_addattr(c, attr_offset_new("justification", S("int32"), 0, nullptr,
                                     (method)markup_justification_set, OFF(justification)));
    add_meta(c, "justification", "Text", "Justification", "0", "enumindex", true, false);
    // The order gives the stored index and must match the numbers tested in
    // markup_justification_set.
    t_atom just[3];
    atom_setsym(just, S("left"));
    atom_setsym(just + 1, S("center"));
    atom_setsym(just + 2, S("right"));
    class_attr_addattr_atoms(c, "justification", "enumvals", "atom", 0, 3, just);
    class_addattr(c, attr_offset_new("noviewport", S("char"), 0, nullptr, nullptr,
                                     OFF(noviewport)));
    class_attr_addattr_parse(c, "noviewport", "save", "long", 0, "1");
    class_attr_addattr_parse(c, "noviewport", "invisible", "long", 0, "1");
    // Not marked as saved here, unlike noviewport, so whoever fills the box with page text has to
    // set it.
    class_addattr(c, attr_offset_new("documentation", S("char"), 0, nullptr, nullptr,
                                     OFF(documentation)));
    class_attr_addattr_parse(c, "documentation", "invisible", "long", 0, "1");
    // On failure s_markup_class stays null, so markup_new refuses and a later call tries again.
    if (class_register(S("box"), c) != 0)
        return;
    s_markup_class = c;
}

// The class name is compared before the cast, so any other kind of box yields null instead of
// being read as a t_markup.
MarkupComponent* markup_getcomponent(t_object* box)
{
    return box && object_classname(box) == gensym("markup") ? markup_component((t_markup*)box)
                                                            : nullptr;
}
