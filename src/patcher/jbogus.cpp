// jbogus.cpp: the placeholders that stand where a patcher names a class that
// cannot be made: `jbogus`, held by an object box, and `juibogus`, a box that
// keeps every key of its entry so that saving writes it back unchanged.

#include <cstring>
#include <string>

#include "kernel/creation_internal.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/kernel.h"
#include "kiv/preferences.h"
#include "object/atomarray_internal.h"
#include "object/object_internal.h"
#include "patcher/box_internal.h"
#include "patcher/textfield_internal.h"
#include "view/patcherview.h"

namespace {

// Equal strings give the same symbol, which is why keys can be compared with == further down.
t_symbol* S(const char* s) { return gensym(s); }

// Both class pointers stay null until jbogus_initclass has run, and the constructors return null
// until then.
t_class* s_jbogus_class = nullptr;
t_class* s_juibogus_class = nullptr;

// The type of an instance attribute made from a dictionary value.
const char* type_of_value(t_dictionary* d, t_symbol* key, long ac, t_atom* av)
{
    // A dictionary, or a value of several atoms, has no single type and is kept as plain atoms. A
    // lone 5 gives "long", while 5 6 gives "atom".
    if (dictionary_entryisdictionary(d, key) || ac != 1)
        return "atom";
    switch (atom_gettype(av)) {
    case A_LONG:
        return "long";
    case A_FLOAT:
        return "float64";
    case A_SYM:
        return "symbol";
    case A_OBJ:
        return "object";
    default:
        return "atom";
    }
}

// Setter of the realclass attribute. It takes the first atom and ignores the rest; an empty value
// is refused with -1 and leaves the old name in place.
t_kiv_err realclass_set(t_juibogus* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    x->realclass = atom_getsym(av);
    return 0;
}

}  // namespace

// ---- jbogus ----

extern "C" void* jbogus_new(void)
{
    return s_jbogus_class ? object_alloc(s_jbogus_class) : nullptr;
}

// The shared handler for messages a placeholder accepts without effect, so a patch that sends to
// it runs on without errors for those messages.
extern "C" void jbogus_donothing(t_object* x) { (void)x; }

// Finds the box through "#B", takes the first word of its text and turns it into a help name. The
// caller's buffer must hold 256 bytes.
extern "C" void jbogus_helpname(t_object* x, char* buf)
{
    if (!buf)
        return;
    t_object* box = nullptr;
    const char* text = nullptr;
    if (x && !object_obex_lookup(x, S("#B"), &box) && box) {
        t_object* tf = ((t_jbox*)box)->textfield;
        if (tf)
            text = textfield_getptr((t_textfield*)tf);
    }
    // Without a box, a text field or text, the placeholder's own class name is the answer.
    if (!text) {
        strcpy(buf, "jbogus");
        return;
    }
    // The class name ends at the first blank, tab or line break: "foo 1 2" gives "foo". At most
    // 255 characters are kept, which leaves room for the final null.
    size_t n = strcspn(text, " \t\r\n");
    std::string word(text, n < 255 ? n : 255);
    char help[256] = "";
    // A help name registered for the word takes precedence; otherwise the word itself is copied.
    // Text that starts with a blank gives an empty word and so an empty result.
    if (!word.empty() && nametab_helpname(help, (long)sizeof help, S(word.c_str())) && help[0])
        strcpy(buf, help);
    else
        strcpy(buf, word.c_str());
}

namespace {

// A placeholder grows a pin for every cord a file plugs into it; a number
// from a damaged file would have it build pins for minutes. No object a
// placeholder stands for has more than this.
constexpr long kPlaceholderMaxPins = 1024;

// Accepts numbers up to 1023 and reports an error from 1024 on. Negative numbers are ruled out by
// the callers before they get here.
bool pin_in_range(t_jbox* b, long n, const char* kind)
{
    if (n < kPlaceholderMaxPins)
        return true;
    object_error(&b->b_ob, "placeholder %s %ld out of range (at most %ld): deleting patchcord",
                 kind, n, kPlaceholderMaxPins);
    return false;
}

}  // namespace

extern "C" void* jbogus_makeinlet(t_jbox* b, long n)
{
    if (!b || !b->firstin || n < 0 || !pin_in_range(b, n, "inlet"))
        return nullptr;
    // For an object box this is the held placeholder; for a juibogus box it is the box itself,
    // because its constructor points firstin there.
    t_object* held = b->firstin;
    // The held object's inlet n is its proxy n - 1 (inlet 0 is the object).
    while (inlet_count(held) <= n)
        if (!inlet_append(held, held, nullptr, nullptr))
            return nullptr;
    // The box's pins are brought up to date only after the held object has grown, and the inlet is
    // asked for after that.
    jbox_io(b);
    return jbox_getinlet(b, n);
}

extern "C" void* jbogus_makeoutlet(t_jbox* b, long n)
{
    if (!b || !b->firstin || n < 0 || !pin_in_range(b, n, "outlet"))
        return nullptr;
    t_object* held = b->firstin;
    // Pins are added until number n exists: with one outlet present and n = 3, three more are
    // made. A pin that already exists is returned with nothing added.
    while (outlet_count(held) <= n)
        if (!outlet_append(held, nullptr, nullptr))
            return nullptr;
    jbox_io(b);
    return outlet_nth(held, n);
}

// ---- juibogus ----

namespace {

// Tells values that point at arrays, dictionaries or other objects, and so need copies, from plain
// numbers and symbols.
bool has_objects(long ac, const t_atom* av)
{
    for (long i = 0; i < ac; i++)
        if (av[i].type == A_OBJ)
            return true;
    return false;
}

t_symbol* keptvalues_key()
{
    static t_symbol* const key = gensym("#bogusvalues");
    return key;
}

// The placeholder's own copies of its values that hold arrays or
// dictionaries, by attribute name: a dictionary in the extended header,
// freed with the object; null when there are none.
t_dictionary* kept_values(t_object* x, bool make)
{
    t_object* kept = nullptr;
    if (!object_obex_lookup(x, keptvalues_key(), &kept) && kept)
        return (t_dictionary*)kept;
    // Callers that only want to look pass make as false, so an object with no such values does not
    // get an empty dictionary.
    if (!make)
        return nullptr;
    t_dictionary* made = dictionary_new();
    // A dictionary that could not be stored has no owner, so it is freed here and null is
    // returned.
    if (made && object_obex_store(x, keptvalues_key(), (t_object*)made)) {
        object_free(made);
        made = nullptr;
    }
    return made;
}

}  // namespace

// Returns a deep copy that the caller owns. Null means either that the value holds no objects or
// that copying failed, so callers check for objects first to tell the two apart.
extern "C" t_atomarray* placeholder_copyvalue(long ac, t_atom* av)
{
    if (!has_objects(ac, av))
        return nullptr;
    // The first array merely wraps the caller's atoms so that they can be cloned; it is released
    // once the clone exists.
    t_atomarray* shallow = atomarray_new(ac, av);
    t_atomarray* copy = shallow ? atomarray_clone(shallow) : nullptr;
    if (shallow)
        object_free(shallow);
    if (!copy)
        return nullptr;
    // The cloned contents belong to the copy, and this flag makes them go when the copy is freed.
    atomarray_flags(copy, ATOMARRAY_FLAG_FREECHILDREN);
    long n = 0;
    t_atom* copied = nullptr;
    atomarray_getatoms(copy, &n, &copied);
    // An object that cannot be copied leaves a null atom: no copy then.
    for (long i = 0; i < n; i++)
        if (copied[i].type == A_OBJ && !copied[i].value.w_obj) {
            object_free(copy);
            return nullptr;
        }
    return copy;
}

extern "C" void object_addattrs_fromdictionary(t_object* x, t_dictionary* d)
{
    if (!x || !d)
        return;
    long n = 0;
    t_symbol** keys = nullptr;
    // In the dictionary's order, which the box writes them back in.
    if (dictionary_getkeys_ordered(d, &n, &keys))
        return;
    for (long i = 0; i < n; i++) {
        t_symbol* key = keys[i];
        // Keys that already exist as attributes, such as those of the box class, are left to the
        // normal attribute processing. Only keys the placeholder does not know get an attribute of
        // their own.
        if (key == S("arguments") || key == S("#P") || object_attr_get(x, key))
            continue;
        long ac = 0;
        t_atom* av = nullptr;
        // An entry that cannot be read or is empty makes no attribute.
        if (dictionary_getatoms(d, key, &ac, &av) || ac <= 0)
            continue;
        // Arrays and dictionaries in the value belong to the dictionary,
        // which may go before the box: the box keeps copies of its own.
        if (has_objects(ac, av)) {
            t_atomarray* own = placeholder_copyvalue(ac, av);
            t_dictionary* kept = own ? kept_values(x, true) : nullptr;
            // Once appended, the copy belongs to the kept dictionary. If that fails it is freed
            // here and the key is skipped, so no attribute ends up pointing at the source
            // dictionary.
            if (!kept || dictionary_appendatomarray(kept, key, (t_object*)own)) {
                if (own)
                    object_free(own);
                continue;
            }
            // From here on the value is read from the box's own copy.
            atomarray_getatoms(own, &ac, &av);
        }
        t_object* attr = attribute_new(key->name, S(type_of_value(d, key, ac, av)), 0, nullptr,
                                       nullptr);
        if (!attr)
            continue;
        // An attribute that was not added still belongs to this function and is freed.
        if (object_addattr(x, attr)) {
            object_free(attr);
            continue;
        }
        object_attr_setvalueof(x, key, ac, av);
        t_atom one;
        atom_setlong(&one, 1);
        // The save mark is what gets the unknown key written out again with the box.
        object_attr_addattr_atoms(x, key->name, "save", "char", 0, 1, &one);
        object_attr_addattr_atoms(x, key->name, "bogus", "char", 0, 1, &one);
    }
    dictionary_freekeys(d, n, keys);
}

// The order matters: the box is set up first, then attributes are made for unknown keys, then the
// dictionary's values are applied, and jbox_ready comes last, when the box is complete.
extern "C" void* juibogus_new(t_symbol* s, long argc, t_atom* argv)
{
    (void)s;
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (!d || !s_juibogus_class)
        return nullptr;
    t_juibogus* x = (t_juibogus*)object_alloc(s_juibogus_class);
    if (!x)
        return nullptr;
    // A failed box setup frees the half-made object and returns null.
    if (jbox_new(&x->b, 0x4b, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    // The box is its own held object, so jbogus_makeinlet and jbogus_makeoutlet can add pins to it
    // just as they do for an object box.
    x->b.firstin = (t_object*)x;
    object_addattrs_fromdictionary((t_object*)x, d);
    // This sets known and newly made attributes alike, so it has to follow the call that adds
    // them.
    attr_dictionary_process(x, d);
    // Setting the attributes from the dictionary gave them its arrays and
    // dictionaries again: they take back the box's own copies.
    if (t_dictionary* kept = kept_values((t_object*)x, false)) {
        long n = 0;
        t_symbol** keys = nullptr;
        if (!dictionary_getkeys_ordered(kept, &n, &keys)) {
            for (long i = 0; i < n; i++) {
                long ac = 0;
                t_atom* av = nullptr;
                if (!dictionary_getatoms(kept, keys[i], &ac, &av) && ac > 0)
                    object_attr_setvalueof(x, keys[i], ac, av);
            }
            dictionary_freekeys(kept, n, keys);
        }
    }
    jbox_ready(&x->b);
    return x;
}

extern "C" void juibogus_free(t_juibogus* x) { jbox_free(&x->b); }

// Gives the name of the class the box stands for, which is null while realclass is unset.
extern "C" void juibogus_postname(t_juibogus* x, t_symbol** name)
{
    if (x && name)
        *name = x->realclass;
}

extern "C" void juibogus_helpname(t_juibogus* x, char* buf)
{
    if (!buf)
        return;
    const char* n = x && x->realclass ? x->realclass->name : "";
    // A longer name is cut to 255 characters. strncpy writes no final null in that case, so the
    // next line adds it; the buffer must hold 256 bytes.
    strncpy(buf, n, 255);
    buf[255] = 0;
}

// Draws the text in the largest size that fits and returns that size, or 0 when none fits or a
// font cannot be made.
extern "C" long jgraphics_textbox(t_jgraphics* g, const char* text, t_rect* r, const t_jrgba* color,
                                  long justification, const char* fontname, double inset,
                                  double smallest, double largest, long slant, long weight)
{
    if (!text || !r)
        return 0;
    // The inset is a fraction of the rectangle, not a distance: a width of 100 with inset 0.1
    // leaves 90 for the text.
    double uw = r->width - inset * r->width;
    double uh = r->height - inset * r->height;
    // Sizes are tried downwards in steps of one. With 24 and 10 as limits that is at most 15
    // fonts, each destroyed before the next is made.
    for (double size = largest; size >= smallest; size -= 1) {
        t_jfont* font = jfont_create(fontname ? fontname : "", slant, weight, size);
        if (!font)
            return 0;
        double w = 0, h = 0;
        long lines = 0;
        // The huge wrap width keeps the text from wrapping, so its full unwrapped width is
        // measured.
        jfont_text_measuretext_wrapped(font, text, 1e9, 0, &w, &h, &lines);
        if (w < uw && h < uh) {
            t_jtextlayout* layout = jtextlayout_withbgcolor(g, nullptr);
            if (layout) {
                jtextlayout_set(layout, text, font, r->x + inset * r->width,
                                r->y + inset * r->height, uw, uh, justification, 3);
                jtextlayout_settextcolor(layout, color);
                jtextlayout_draw(layout, g);
                jtextlayout_destroy(layout);
            }
            jfont_destroy(font);
            return (long)size;
        }
        jfont_destroy(font);
    }
    return 0;
}

extern "C" void juibogus_paint(t_juibogus* x, t_object* view)
{
    // The graphics context comes from the view, and without one there is nothing to draw.
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!x || !g)
        return;
    t_rect r;
    // Only the width and height are used below, since painting starts at 0, 0 of the box itself.
    jbox_getrect(&x->b, object_attr_getlong(view, S("presentation")) ? S("presentation_rect")
                                                                      : S("patching_rect"),
                 &r);
    t_jrgba frame = {0.8, 0.8, 0.8, 1};
    jgraphics_set_source_jrgba(g, &frame);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_stroke(g);
    t_jrgba hatch;
    jbox_get_boguscolor(&x->b, &hatch);
    jgraphics_set_source_jrgba(g, &hatch);
    jgraphics_diagonal_line_fill(g, 5, 0, 0, r.width, r.height);
    char label[256];
    // Longer class names are cut to fit the label.
    if (x->realclass && x->realclass->name[0])
        snprintf(label, sizeof label, "(%s)", x->realclass->name);
    else
        snprintf(label, sizeof label, "(juibogus)");
    t_jrgba textcolor = {0.6, 0.6, 0.6, 1};
    t_rect box = {0, 0, r.width, r.height};
    t_symbol* font = preferences_getsym("system_fontname");
    // The label shrinks from size 24 to 10. In a box too small even for 10 it is left out, and the
    // frame and hatching remain.
    jgraphics_textbox(g, label, &box, &textcolor, 9, font ? font->name : "", 0.1, 10, 24, 0, 1);
}

// ---- the classes ----

extern "C" void jbogus_initclass(void)
{
    // Each class is made only while its pointer is null, so calling this again registers nothing
    // twice.
    if (!s_jbogus_class) {
        // The instance is a bare t_object: this placeholder keeps no data and reads its name from
        // the box's text.
        t_class* c = class_new("jbogus", (method)jbogus_new, nullptr, (long)sizeof(t_object),
                               nullptr, 0);
        class_addmethod(c, (method)jbogus_donothing, "int", A_LONG, 0);
        class_addmethod(c, (method)jbogus_donothing, "float", A_FLOAT, 0);
        class_addmethod(c, (method)jbogus_donothing, "bang", 0);
        class_addmethod(c, (method)jbogus_donothing, "list", A_GIMME, 0);
        class_addmethod(c, (method)jbogus_donothing, "anything", A_GIMME, 0);
        class_addmethod(c, (method)jbogus_helpname, "helpname", A_CANT, 0);
        class_register(S("box"), c);
        s_jbogus_class = c;
    }
    if (!s_juibogus_class) {
        t_class* c = class_new("juibogus", (method)juibogus_new, (method)juibogus_free,
                               (long)sizeof(t_juibogus), nullptr, A_GIMME, 0);
        // The constructor needs the box's dictionary and fails without one; this flag asks for the
        // class to be created with it.
        c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(c, 0);
        class_addmethod(c, (method)jbogus_donothing, "int", A_LONG, 0);
        class_addmethod(c, (method)jbogus_donothing, "float", A_FLOAT, 0);
        class_addmethod(c, (method)jbogus_donothing, "bang", 0);
        class_addmethod(c, (method)jbogus_donothing, "list", A_GIMME, 0);
        class_addmethod(c, (method)jbogus_donothing, "anything", A_GIMME, 0);
        // Clicks are swallowed as well, so the placeholder does not react to the mouse.
        class_addmethod(c, (method)jbogus_donothing, "mousedown", A_CANT, 0);
        class_addmethod(c, (method)juibogus_paint, "paint", A_CANT, 0);
        class_addmethod(c, (method)juibogus_postname, "postname", A_CANT, 0);
        class_addmethod(c, (method)juibogus_helpname, "helpname", A_CANT, 0);
        // The value is stored in the struct field that painting, postname and helpname read.
        class_addattr(c, attr_offset_new("realclass", S("symbol"), 0, nullptr,
                                         (method)realclass_set,
                                         (long)offsetof(t_juibogus, realclass)));
        class_register(S("box"), c);
        s_juibogus_class = c;
    }
}
