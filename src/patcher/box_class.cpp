// box_class.cpp: what the box base adds to a box class: the box attributes
// with their attribute-attributes, and the box methods.

#include <cstring>
#include <initializer_list>

#include "kiv/jbox.h"
#include "kiv/jpatcher_stacking.h"
#include "kiv/kernel.h"
#include "kiv/translation.h"
#include "object/object_internal.h"
#include "patcher/box_drag.h"
#include "patcher/box_internal.h"
#include "patcher/textfield_internal.h"

namespace {

const long kReadOnly = 0x302;   // cannot be set, not visible to the user
const long kHidden = 0x300;     // not visible to the user
const long kWriteOnly = 0x101;  // cannot be read
const long kNoDict = ATTR_FLAG_NODICTIONARY;

t_symbol* S(const char* s) { return gensym(s); }

// ---- attribute-attributes ----

void aa(t_class* c, const char* attr, const char* key, const char* type, const char* text,
        long flags = 0)
{
    // The flags come last here so that they can default to 0; the kernel call wants them before
    // the text.
    class_attr_addattr_parse(c, attr, key, type, flags, text);
}

// Passes the text as one symbol atom without parsing it, so "Hide on Lock" stays a single value.
// Through aa() the text would be parsed, which suits lists of numbers but not labels.
void aa_sym(t_class* c, const char* attr, const char* key, const char* text)
{
    t_atom a;
    atom_setsym(&a, S(text));
    class_attr_addattr_atoms(c, attr, key, "symbol", 0, 1, &a);
}

// The translation happens once, while the class is being set up, and the attribute keeps the
// resulting text. The category is optional: "id" passes null and gets a label only.
void label(t_class* c, const char* attr, const char* text, const char* category)
{
    aa_sym(c, attr, "label", str_tr(text));
    if (category)
        aa_sym(c, attr, "category", str_tr(category));
}

void style(t_class* c, const char* attr, const char* text) { aa_sym(c, attr, "style", text); }
void save(t_class* c, const char* attr) { aa(c, attr, "save", "long", "1"); }
void paint(t_class* c, const char* attr) { aa(c, attr, "paint", "long", "1"); }
void invisible(t_class* c, const char* attr) { aa(c, attr, "invisible", "long", "1"); }
// The text is parsed, so "0. 0. 0. 0." becomes four values that fit a rectangle, and "0" becomes
// one.
void def(t_class* c, const char* attr, const char* text) { aa(c, attr, "default", "atom", text); }

// ---- getters and setters ----

using getter = t_kiv_err (*)(t_jbox*, t_object*, long*, t_atom**);
using setter = t_kiv_err (*)(t_jbox*, t_object*, long, t_atom*);

// Prepares the answer array for the getters below. A caller may bring its own array in *ac and
// *av, or pass zero and null to have one allocated. Getters must call this before writing an atom
// and must return its error unchanged.
t_kiv_err out(long n, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -1;
    // An array that is too small is not written to: with *ac = 2 and n = 4 both are cleared, so
    // that atom_alloc_array is asked for a new one.
    if (*ac < n || !*av) {
        *ac = 0;
        *av = nullptr;
    }
    t_kiv_err err = atom_alloc_array(n, ac, av, nullptr);
    // A caller's array may be larger than needed. With *ac = 10 and n = 4 the count becomes 4, so
    // the reader doesn't take the unwritten atoms for values.
    if (!err)
        *ac = n;
    return err;
}

t_kiv_err get_obj(t_object* o, long* ac, t_atom** av)
{
    if (t_kiv_err err = out(1, ac, av))
        return err;
    atom_setobj(*av, o);
    return 0;
}

t_kiv_err get_sym(t_symbol* s, long* ac, t_atom** av)
{
    if (t_kiv_err err = out(1, ac, av))
        return err;
    // A missing symbol is reported as the empty symbol, so the atom never carries a null symbol
    // pointer.
    atom_setsym(*av, s ? s : S(""));
    return 0;
}

// The getters that follow work the value out from the box at each read and ignore the attribute
// object. That is why they are registered with offset 0, which is not a field they use.
t_kiv_err kivclass_get(t_jbox* b, t_object*, long* ac, t_atom** av)
{
    return get_sym(jbox_getclassname(b), ac, av);
}

t_kiv_err object_get(t_jbox* b, t_object*, long* ac, t_atom** av)
{
    return get_obj(jbox_getobject(b), ac, av);
}

t_kiv_err kivfilename_get(t_jbox* b, t_object*, long* ac, t_atom** av)
{
    return get_sym(jbox_getclassfilename(b), ac, av);
}

t_kiv_err description_get(t_jbox* b, t_object*, long* ac, t_atom** av)
{
    return get_sym(jbox_getdescription(b), ac, av);
}

// The two neighbours are looked up when asked for, with step 1 or -1, so no stored link has to be
// kept up to date when the order of the boxes changes.
t_kiv_err nextobject_get(t_jbox* b, t_object*, long* ac, t_atom** av)
{
    return get_obj(jbox_nextbox(b, 1), ac, av);
}

t_kiv_err prevobject_get(t_jbox* b, t_object*, long* ac, t_atom** av)
{
    return get_obj(jbox_nextbox(b, -1), ac, av);
}

// Hint and annotation are kept as C strings but shown as symbols, so the text is interned at each
// read. The atom therefore doesn't point into the box's buffer and survives the next set.
t_kiv_err string_get(const char* text, long* ac, t_atom** av)
{
    return get_sym(S(text ? text : ""), ac, av);
}

t_kiv_err hint_get(t_jbox* b, t_object*, long* ac, t_atom** av)
{
    return string_get(b->hint, ac, av);
}

t_kiv_err annotation_get(t_jbox* b, t_object*, long* ac, t_atom** av)
{
    return string_get(b->annotation, ac, av);
}

// The text must not be null, since strlen reads it at once; the setters below pass the name of a
// symbol. The box owns the returned block, and a failed allocation leaves its field null, which
// reads back as an empty symbol.
char* copy_text(const char* text)
{
    size_t n = strlen(text);
    char* s = (char*)sysmem_newptr((unsigned long)n + 1);
    if (s)
        memcpy(s, text, n + 1);
    return s;
}

t_kiv_err hint_set(t_jbox* b, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // The new text belongs to a symbol and not to this buffer, so the buffer can be released
    // before the copy is made.
    if (b->hint)
        sysmem_freeptr(b->hint);
    b->hint = copy_text(atom_getsym(av)->name);
    return 0;
}

t_kiv_err annotation_set(t_jbox* b, t_object*, long ac, t_atom* av)
{
    // Only a symbol is accepted: a number returns -1 and leaves the present annotation in place.
    if (ac < 1 || !av || atom_gettype(av) != A_SYM)
        return -1;
    if (b->annotation)
        sysmem_freeptr(b->annotation);
    b->annotation = copy_text(atom_getsym(av)->name);
    // Sent after the new text is stored, so a view that reads the annotation in response finds the
    // new one.
    jbox_notifyviews(b, S("annotation"));
    return 0;
}

// An empty list is not an error here: it clears the scripting name by setting the empty symbol.
t_kiv_err varname_set(t_jbox* b, t_object*, long ac, t_atom* av)
{
    jbox_setname(b, ac > 0 && av ? atom_getsym(av) : S(""));
    return 0;
}

t_kiv_err hidden_set(t_jbox* b, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    jbox_sethidden(b, (long)atom_getlong(av));
    return 0;
}

t_kiv_err ignoreclick_set(t_jbox* b, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    jbox_setignoreclick(b, (long)atom_getlong(av));
    return 0;
}

t_kiv_err background_set(t_jbox* b, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // A float is compared as a float, so 0.5 counts as on; read as a long it would be cut to 0 and
    // count as off.
    bool on = atom_gettype(av) == A_FLOAT ? atom_getfloat(av) != 0 : atom_getlong(av) != 0;
    return jbox_setbackground(b, on);
}

t_kiv_err presentation_set(t_jbox* b, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // Reduces the value to 0 or 1: an incoming 5 is passed on as 1.
    jbox_setpresentation(b, atom_getlong(av) ? 1 : 0);
    return 0;
}

t_kiv_err opaque_set(t_jbox* b, t_object* attr, long ac, t_atom* av)
{
    if (!attr || ac < 1 || !av)
        return -1;
    jbox_setopaque(b, (long)atom_getlong(av));
    return 0;
}

t_kiv_err useimagebuffer_set(t_jbox* b, t_object* attr, long ac, t_atom* av)
{
    if (!attr || ac < 1 || !av)
        return -1;
    jbox_setuseimagebuffer(b, (long)atom_getlong(av));
    return 0;
}

t_kiv_err editactive_set(t_jbox* b, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // Both the new and the stored value are reduced to 0 or 1 before they are compared, so setting
    // 3 on a box that is already active neither stores nor redraws.
    char on = atom_getlong(av) ? 1 : 0;
    if (on != (b->editactive ? 1 : 0)) {
        b->editactive = on;
        // The redraw comes after the store because drawing may depend on the new state.
        jbox_redraw(b);
    }
    return 0;
}

// The font setters go through the font change, which keeps the box's shape;
// justification and colour reach the text field and the views.
t_kiv_err fontname_set(t_jbox* b, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    jbox_setfontname(b, atom_getsym(av));
    return 0;
}

t_kiv_err fontsize_set(t_jbox* b, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    jbox_setfontsize(b, atom_getfloat(av));
    return 0;
}

t_kiv_err fontface_set(t_jbox* b, t_object*, long ac, t_atom* av)
{
    long face = 0;
    // Unlike its neighbours, this setter answers 0 when the value can't be read as a face. The box
    // keeps its present face and the caller sees no error.
    if (ac < 1 || !av || jbox_fontface_fromatom(av, &face))
        return 0;
    jbox_setfontface(b, face);
    return 0;
}

t_kiv_err textjustification_set(t_jbox* b, t_object*, long ac, t_atom* av)
{
    // Only an integer atom is accepted; a float or a symbol returns -1 and the justification stays
    // as it was.
    if (ac < 1 || !av || atom_gettype(av) != A_LONG)
        return -1;
    jbox_settextjustification(b, (long)atom_getlong(av));
    return 0;
}

t_kiv_err color_set(t_jbox* b, t_object* attr, long ac, t_atom* av)
{
    return jbox_attrsetcolor(b, attr, ac, av);
}

t_kiv_err textcolor_get(t_jbox* b, t_object*, long* ac, t_atom** av)
{
    // Opaque black is the answer for a box that has no text field, so reading the colour works
    // where textcolor_set would return -1.
    t_jrgba c = {0, 0, 0, 1};
    if (b->textfield)
        textfield_get_textcolor(b->textfield, &c);
    if (t_kiv_err err = out(4, ac, av))
        return err;
    atom_setfloat(*av, c.red);
    atom_setfloat(*av + 1, c.green);
    atom_setfloat(*av + 2, c.blue);
    atom_setfloat(*av + 3, c.alpha);
    return 0;
}

t_kiv_err textcolor_set(t_jbox* b, t_object*, long ac, t_atom* av)
{
    // The colour is held by the text field and not by the box, so without a text field there is
    // nowhere to store it. All four components are required; there is no default for alpha.
    if (ac < 4 || !av || !b->textfield)
        return -1;
    t_jrgba c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                 atom_getfloat(av + 3)};
    textfield_set_textcolor(b->textfield, &c);
    jbox_redraw(b);
    return 0;
}

// Setting "rect" writes the same values to both stored rectangles. The caller named neither of
// them, so each gets its own attr_modified notice here, sent after its setter has run so that a
// listener reads the new value.
t_kiv_err rect_set(t_jbox* b, t_object*, long ac, t_atom* av)
{
    if (!b)
        return -1;
    jbox_attrsetpresentation_rect(b, object_attr_get(b, S("presentation_rect")), ac, av);
    object_notify(b, S("attr_modified"), object_attr_get(b, S("presentation_rect")));
    jbox_attrsetpatching_rect(b, object_attr_get(b, S("patching_rect")), ac, av);
    object_notify(b, S("attr_modified"), object_attr_get(b, S("patching_rect")));
    return 0;
}

t_kiv_err position_set(t_jbox* b, t_object* attr, long ac, t_atom* av)
{
    if (!b || !attr)
        return -1;
    // Extra values are dropped so that only x and y are passed on: 10 20 30 40 moves the box to 10
    // 20 and leaves its size out of it.
    if (ac > 2)
        ac = 2;
    jbox_setrect_fromatoms(b, S("presentation_rect"), ac, av);
    jbox_setrect_fromatoms(b, S("patching_rect"), ac, av);
    return 0;
}

// The single-rectangle form of position_set, with the same cut to two values; the rectangle's name
// selects which view is affected.
t_kiv_err one_position_set(t_jbox* b, t_symbol* rect, long ac, t_atom* av)
{
    if (!b)
        return -1;
    jbox_setrect_fromatoms(b, rect, ac > 2 ? 2 : ac, av);
    return 0;
}

t_kiv_err presentation_position_set(t_jbox* b, t_object* attr, long ac, t_atom* av)
{
    return attr ? one_position_set(b, S("presentation_rect"), ac, av) : -1;
}

t_kiv_err patching_position_set(t_jbox* b, t_object* attr, long ac, t_atom* av)
{
    return attr ? one_position_set(b, S("patching_rect"), ac, av) : -1;
}

// Takes exactly two values; another count returns -1 and changes nothing.
t_kiv_err one_size_set(t_jbox* b, t_symbol* rect, long ac, t_atom* av)
{
    if (!b || ac != 2 || !av)
        return -1;
    t_rect r;
    // The current rectangle is read first because jbox_setrect wants all four values. With 10 20
    // 30 40 stored and 50 60 given, the call is made with 10 20 50 60.
    jbox_getrect(b, rect, &r);
    jbox_setrect(b, rect, r.x, r.y, atom_getfloat(av), atom_getfloat(av + 1));
    return 0;
}

t_kiv_err presentation_size_set(t_jbox* b, t_object* attr, long ac, t_atom* av)
{
    return attr ? one_size_set(b, S("presentation_rect"), ac, av) : -1;
}

t_kiv_err patching_size_set(t_jbox* b, t_object* attr, long ac, t_atom* av)
{
    return attr ? one_size_set(b, S("patching_rect"), ac, av) : -1;
}

t_kiv_err size_set(t_jbox* b, t_object* attr, long ac, t_atom* av)
{
    if (!attr)
        return -1;
    // A wrong count is caught on the presentation rectangle, so the error returns before either
    // rectangle has changed.
    if (t_kiv_err err = one_size_set(b, S("presentation_rect"), ac, av))
        return err;
    return one_size_set(b, S("patching_rect"), ac, av);
}

t_kiv_err count_get(long n, long* ac, t_atom** av)
{
    if (t_kiv_err err = out(1, ac, av))
        return err;
    atom_setlong(*av, n);
    return 0;
}

t_kiv_err numinlets_get(t_jbox* b, t_object*, long* ac, t_atom** av)
{
    return count_get(jbox_numinlets(b), ac, av);
}

t_kiv_err numoutlets_get(t_jbox* b, t_object*, long* ac, t_atom** av)
{
    return count_get(jbox_numoutlets(b), ac, av);
}

t_kiv_err outlettype_get(t_jbox* b, t_object*, long* ac, t_atom** av)
{
    long n = jbox_numoutlets(b);
    // With no outlets, one atom is requested so that *av is a real array, and then the count is
    // set back to 0. Asking out() for zero atoms would not ensure that.
    if (n == 0) {
        // An empty list still answers with an array the caller may free.
        if (t_kiv_err err = out(1, ac, av))
            return err;
        *ac = 0;
        return 0;
    }
    if (t_kiv_err err = out(n, ac, av))
        return err;
    // An outlet without a type still fills its place with the empty symbol, so atom i belongs to
    // outlet i and the count equals the number of outlets.
    for (long i = 0; i < n; i++)
        if (t_symbol* type = outlet_gets2(jbox_getoutlet(b, i)))
            atom_setsym(*av + i, type);
        else
            atom_setsym(*av + i, gensym(""));
    return 0;
}

// ---- adding them ----

// Read-only attributes refuse to be set: the dictionary reader and scripts
// call the setter whatever the flags say, and the default one would write at
// the offset.
t_kiv_err refuse_set(t_jbox*, t_object*, long, t_atom*) { return -1; }

// Creates one attribute and adds it to the class. A null getter or setter leaves that direction to
// the default access at offset, so the offset must then name a real field of the given type.
// Returns null, with nothing added, when the attribute can't be created.
t_object* add(t_class* c, const char* name, const char* type, long flags, getter g, setter s,
              long offset)
{
    // Applies only when no setter was given. A setter that is passed explicitly stays in use even
    // with a read-only flag, which ignoreclick below relies on.
    if (!s && (flags & ATTR_FLAG_NOSET))
        s = refuse_set;
    t_object* a = attr_offset_new(name, S(type), flags, (method)g, (method)s, offset);
    if (a)
        class_addattr(c, a);
    return a;
}

// As add(), for a fixed number of values that lie one after another in memory; offset is that of
// the first.
t_object* add_array(t_class* c, const char* name, const char* type, long size, long flags,
                    getter g, setter s, long offset)
{
    if (!s && (flags & ATTR_FLAG_NOSET))
        s = refuse_set;
    t_object* a =
        attr_offset_array_new(name, S(type), size, flags, (method)g, (method)s, 0, offset);
    if (a)
        class_addattr(c, a);
    return a;
}

// The field may be a path such as patching_rect.width, which lets the size attributes begin in the
// middle of a rectangle.
#define OFF(field) ((long)offsetof(t_jbox, field))

// The flag here applies to the "jboxattr" mark itself, not to the attribute that carries it.
void mark_base(t_class* c, const char* name, bool nodict_attrattr = false)
{
    aa(c, name, "jboxattr", "long", "1", nodict_attrattr ? kNoDict : 0);
}

bool s_syms_interned = false;

}  // namespace

// The flags decide which optional groups a class gets: fonts, justification, colour, fixed click
// and text methods. Each attribute has to be added before its label, style or default, because
// those find it in the class by name.
extern "C" KIV_API void jbox_initclass(t_class* c, long flags)
{
    if (!c)
        return;
    // This is what makes is_box in the accessors answer true for objects of this class, and so
    // what permits their cast to t_jbox*.
    class_set_ui(c);
    // The offset is the first byte after the t_object header, so t_jbox has to keep that slot
    // directly behind its header. Inserting a field before it would break this line.
    class_obexoffset_set(c, (long)sizeof(t_object));

    // Write-only, because a single answer could not describe two rectangles that may differ;
    // readers ask for presentation_rect or patching_rect.
    add_array(c, "rect", "float64", 4, kWriteOnly, nullptr, rect_set, OFF(patching_rect));

    add_array(c, "presentation_rect", "float64", 4, 0, nullptr,
              (setter)jbox_attrsetpresentation_rect, OFF(presentation_rect));
    save(c, "presentation_rect");
    style(c, "presentation_rect", "rect");
    label(c, "presentation_rect", "Presentation Rectangle", "Appearance");
    def(c, "presentation_rect", "0. 0. 0. 0.");

    add_array(c, "patching_rect", "float64", 4, 0, nullptr, (setter)jbox_attrsetpatching_rect,
              OFF(patching_rect));
    save(c, "patching_rect");
    style(c, "patching_rect", "rect");
    label(c, "patching_rect", "Patching Rectangle", "Appearance");

    add_array(c, "position", "float64", 2, kWriteOnly, nullptr, position_set,
              OFF(patching_rect));
    // Has no storage of its own: the offset is the start of the rectangle, so the default read
    // gives its first two values, x and y. The alias names the attribute whose data this is.
    add_array(c, "presentation_position", "float64", 2, 0, nullptr, presentation_position_set,
              OFF(presentation_rect));
    aa_sym(c, "presentation_position", "alias", "presentation_rect");
    add_array(c, "patching_position", "float64", 2, 0, nullptr, patching_position_set,
              OFF(patching_rect));
    aa_sym(c, "patching_position", "alias", "patching_rect");
    // Starting at width, two values cover width and height. This depends on t_rect keeping height
    // directly after width, both as doubles.
    add_array(c, "size", "float64", 2, kWriteOnly, nullptr, size_set, OFF(patching_rect.width));
    add_array(c, "presentation_size", "float64", 2, 0, nullptr, presentation_size_set,
              OFF(presentation_rect.width));
    aa_sym(c, "presentation_size", "alias", "presentation_rect");
    add_array(c, "patching_size", "float64", 2, 0, nullptr, patching_size_set,
              OFF(patching_rect.width));
    aa_sym(c, "patching_size", "alias", "patching_rect");
    // Both dimensions get a minimum of 10 here; presentation_size is given none.
    aa(c, "patching_size", "min", "float64", "10. 10.");

    add(c, "kivclass", "symbol", kReadOnly, kivclass_get, nullptr, 0);
    invisible(c, "kivclass");
    add(c, "object", "object", kReadOnly, object_get, nullptr, 0);
    invisible(c, "object");
    add(c, "patcher", "object", kReadOnly, nullptr, nullptr, OFF(patcher));
    invisible(c, "patcher");

    add(c, "hidden", "char", kNoDict, nullptr, hidden_set, OFF(hidden));
    save(c, "hidden");
    style(c, "hidden", "onoff");
    label(c, "hidden", "Hide on Lock", "Appearance");
    def(c, "hidden", "0");

    // Either flag brings the font attributes, but the text methods near the end need
    // JBOX_TEXTFIELD itself.
    if (flags & (JBOX_TEXTFIELD | JBOX_FONTATTR)) {
        add(c, "fontname", "symbol", kNoDict, nullptr, fontname_set, OFF(fontname));
        save(c, "fontname");
        paint(c, "fontname");
        style(c, "fontname", "font");
        label(c, "fontname", "Font Name", "Font");

        add(c, "fontface", "char", kNoDict, nullptr, fontface_set, OFF(fontface));
        save(c, "fontface");
        paint(c, "fontface");
        style(c, "fontface", "enumindex");
        {
            // The style is "enumindex", so the place in this list is the stored number: 0 regular,
            // 1 bold, 2 italic, 3 bold italic. Reordering the entries would change what existing
            // values mean. They are built as atoms so that a translated name with a space remains
            // one entry.
            t_atom v[4];
            atom_setsym(v, S(str_tr("regular")));
            atom_setsym(v + 1, S(str_tr("bold")));
            atom_setsym(v + 2, S(str_tr("italic")));
            atom_setsym(v + 3, S(str_tr("bold italic")));
            class_attr_addattr_atoms(c, "fontface", "enumvals", "atom", 0, 4, v);
        }
        label(c, "fontface", "Font Style", "Font");
        def(c, "fontface", "0");

        add(c, "fontsize", "float64", kNoDict, nullptr, fontsize_set, OFF(fontsize));
        save(c, "fontsize");
        paint(c, "fontsize");
        style(c, "fontsize", "enum");
        // Here the style is "enum", so the entries are the sizes themselves and not positions in
        // the list; a size can be inserted without changing the meaning of stored ones.
        aa(c, "fontsize", "enumvals", "atom", "8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72");
        label(c, "fontsize", "Font Size", "Font");

        // Needs both its own getter and its own setter: the colour lives in the text field, and
        // default access at offset 0 would reach the start of the box object instead.
        add_array(c, "textcolor", "float64", 4, kNoDict, textcolor_get, textcolor_set, 0);
        style(c, "textcolor", "rgba");
        label(c, "textcolor", "Text Color", "Color");
        paint(c, "textcolor");
        save(c, "textcolor");
    }
    if (flags & JBOX_TEXTJUSTIFICATION) {
        add(c, "textjustification", "char", kNoDict, nullptr, textjustification_set,
            OFF(textjustification));
        save(c, "textjustification");
        paint(c, "textjustification");
        style(c, "textjustification", "enumindex");
        // As with the font face, the index is the value: 0 left, 1 center, 2 right, so the default
        // "0" below means left.
        t_atom v[3];
        atom_setsym(v, S(str_tr("left")));
        atom_setsym(v + 1, S(str_tr("center")));
        atom_setsym(v + 2, S(str_tr("right")));
        class_attr_addattr_atoms(c, "textjustification", "enumvals", "atom", 0, 3, v);
        label(c, "textjustification", "Text Justification", "Font");
        def(c, "textjustification", "0");
    }

    add(c, "hint", "symbol", kNoDict, hint_get, hint_set, 0);
    style(c, "hint", "text_onesymbol");
    label(c, "hint", "Hint", "Description");
    add(c, "hinttrack", "char", kReadOnly | kNoDict, nullptr, nullptr, OFF(hinttrack));
    invisible(c, "hinttrack");

    if (flags & JBOX_COLOR) {
        add_array(c, "color", "float64", 4, kNoDict, nullptr, color_set, OFF(color));
        save(c, "color");
        style(c, "color", "rgba");
        label(c, "color", "Color", "Color");
    }

    // Getter only: add() fills in refuse_set, so an attempt to set a neighbour returns -1 and the
    // order of the boxes stays as it is.
    add(c, "nextobject", "object", kReadOnly | kNoDict, nextobject_get, nullptr, 0);
    invisible(c, "nextobject");
    add(c, "prevobject", "object", kReadOnly | kNoDict, prevobject_get, nullptr, 0);
    invisible(c, "prevobject");

    add(c, "varname", "symbol", kNoDict, nullptr, varname_set, OFF(varname));
    aa(c, "varname", "unique", "long", "1");
    style(c, "varname", "filtertext");
    label(c, "varname", "Scripting Name", "Name");
    aa_sym(c, "varname", "filterval", ".:");

    add(c, "id", "symbol", kReadOnly | kNoDict, nullptr, nullptr, OFF(id));
    invisible(c, "id");
    save(c, "id");
    style(c, "id", "text");
    label(c, "id", "Object ID", nullptr);

    add(c, "canhilite", "char", kReadOnly | kNoDict, nullptr, nullptr, OFF(canhilite));
    invisible(c, "canhilite");

    add(c, "background", "char", kNoDict, nullptr, background_set, OFF(background));
    save(c, "background");
    style(c, "background", "onoff");
    label(c, "background", "Include in Background", "Appearance");
    def(c, "background", "0");

    // A class with JBOX_IGNORECLICK has the setting fixed: the attribute becomes read-only and
    // invisible, and its default is "1" where other classes have "0". The annotation is also
    // marked disabled further down.
    bool fixedclick = (flags & JBOX_IGNORECLICK) != 0;
    add(c, "ignoreclick", "char", (fixedclick ? kReadOnly : 0) | kNoDict, nullptr,
        ignoreclick_set, OFF(ignoreclick));
    save(c, "ignoreclick");
    style(c, "ignoreclick", "onoff");
    label(c, "ignoreclick", "Ignore Click", "Behavior");
    def(c, "ignoreclick", fixedclick ? "1" : "0");
    if (fixedclick)
        invisible(c, "ignoreclick");

    add(c, "kivfilename", "symbol", kReadOnly, kivfilename_get, nullptr, 0);
    invisible(c, "kivfilename");
    add(c, "description", "symbol", kReadOnly, description_get, nullptr, 0);
    invisible(c, "description");

    add(c, "drawfirstin", "char", kReadOnly, nullptr, nullptr, OFF(drawfirstin));
    add(c, "growy", "char", kReadOnly, nullptr, nullptr, OFF(growy));
    add(c, "growboth", "char", kReadOnly, nullptr, nullptr, OFF(growboth));
    add(c, "nogrow", "char", kReadOnly, nullptr, nullptr, OFF(nogrow));
    add(c, "drawinlast", "char", kReadOnly, nullptr, nullptr, OFF(drawinlast));
    // The loop comes after all five are added, since the mark is attached by attribute name.
    for (const char* n : {"drawfirstin", "growy", "growboth", "nogrow", "drawinlast"})
        invisible(c, n);
    // Hidden but not read-only, and without a setter of its own, so jbox_set_mousedragdelta writes
    // the field through the default access.
    add(c, "mousedragdelta", "char", kHidden, nullptr, nullptr, OFF(mousedragdelta));
    invisible(c, "mousedragdelta");
    add(c, "textfield", "object", kReadOnly, nullptr, nullptr, OFF(textfield));
    invisible(c, "textfield");

    add(c, "opaque", "char", kHidden, nullptr, opaque_set, OFF(opaque));
    invisible(c, "opaque");
    add(c, "editactive", "char", kHidden, nullptr, editactive_set, OFF(editactive));
    invisible(c, "editactive");
    add(c, "useimagebuffer", "char", kHidden, nullptr, useimagebuffer_set, OFF(useimagebuffer));
    invisible(c, "useimagebuffer");
    add(c, "paintoverchildren", "char", kHidden, nullptr, nullptr, OFF(paintoverchildren));
    invisible(c, "paintoverchildren");
    add(c, "prototypename", "symbol", kHidden, nullptr, nullptr, OFF(prototypename));
    invisible(c, "prototypename");

    add(c, "presentation", "char", 0, nullptr, presentation_set, OFF(presentation));
    save(c, "presentation");
    style(c, "presentation", "onoff");
    label(c, "presentation", "Include in Presentation", "Appearance");
    def(c, "presentation", "0");

    add(c, "droprole", "atom", kReadOnly, jbox_droprole_get, nullptr, 0);
    invisible(c, "droprole");

    add(c, "annotation", "symbol", kNoDict, annotation_get, annotation_set, 0);
    style(c, "annotation", "text_onesymbol");
    label(c, "annotation", "Annotation", "Description");
    if (fixedclick)
        aa(c, "annotation", "disabled", "long", "1");

    add(c, "numinlets", "long", kReadOnly | kNoDict, numinlets_get, nullptr, 0);
    add(c, "numoutlets", "long", kReadOnly | kNoDict, numoutlets_get, nullptr, 0);
    add(c, "outlettype", "symbol", kReadOnly | kNoDict, outlettype_get, nullptr, 0);
    // These three are computed and refuse to be set, yet are marked for saving.
    for (const char* n : {"numinlets", "numoutlets", "outlettype"}) {
        invisible(c, n);
        save(c, n);
    }

    // Every attribute of the base says so; a few carry the mark where the
    // dictionary reader does not apply it.
    for (const char* n :
         {"rect", "presentation_rect", "patching_rect", "position", "presentation_position",
          "patching_position", "size", "presentation_size", "patching_size", "kivclass",
          "object", "patcher", "hidden", "hint", "hinttrack", "nextobject", "prevobject",
          "varname", "id", "canhilite", "background", "ignoreclick", "kivfilename",
          "description", "drawfirstin", "growy", "growboth", "nogrow", "drawinlast",
          "mousedragdelta", "textfield", "presentation", "droprole", "annotation",
          "numinlets", "numoutlets", "outlettype"})
        mark_base(c, n);
    // For these the mark itself carries kNoDict, through the third argument of mark_base.
    for (const char* n :
         {"opaque", "editactive", "useimagebuffer", "paintoverchildren", "prototypename"})
        mark_base(c, n, true);
    // The conditions here and in the two tests below must match those under which the attributes
    // were added above; otherwise a mark would name an attribute that the class doesn't have. A
    // new base attribute needs an entry in one of these lists.
    if (flags & (JBOX_TEXTFIELD | JBOX_FONTATTR))
        for (const char* n : {"fontname", "fontface", "fontsize", "textcolor"})
            mark_base(c, n);
    if (flags & JBOX_TEXTJUSTIFICATION)
        mark_base(c, "textjustification");
    if (flags & JBOX_COLOR)
        mark_base(c, "color");

    class_addmethod(c, (method)jbox_message, "message", A_GIMME, 0);
    class_addmethod(c, (method)jbox_help, "help", A_GIMME, 0);
    class_addmethod(c, (method)jbox_reference, "reference", A_GIMME, 0);
    class_addmethod(c, (method)jbox_openquery, "openquery", A_GIMME, 0);
    class_addmethod(c, (method)jbox_subpatcher, "subpatcher", A_GIMMEBACK, 0);
    // Registered as A_GIMMEBACK so that it can return a value: jbox_get_understanding sends this
    // message and reads the answer from the result atom.
    class_addmethod(c, (method)jbox_understands, "understands", A_GIMMEBACK, 0);
    class_addmethod(c, (method)jbox_bpupdate, "bpupdate", A_CANT, 0);
    class_addmethod(c, (method)jbox_appendtodictionary, "appendtodictionary", A_CANT, 0);
    class_addmethod(c, (method)jbox_orderafter, "orderafter", A_CANT, 0);
    class_addmethod(c, (method)jbox_orderbefore, "orderbefore", A_CANT, 0);
    class_addmethod(c, (method)jbox_orderincrement, "orderincrement", A_CANT, 0);
    class_addmethod(c, (method)jbox_orderdecrement, "orderdecrement", A_CANT, 0);
    class_addmethod(c, (method)jbox_bringtofront, "bringtofront", A_CANT, 0);
    class_addmethod(c, (method)jbox_bringforward, "bringforward", A_CANT, 0);
    class_addmethod(c, (method)jbox_sendtoback, "sendtoback", A_CANT, 0);
    class_addmethod(c, (method)jbox_sendbackward, "sendbackward", A_CANT, 0);
    class_addmethod(c, (method)jbox_canmoveforward, "canmoveforward", A_CANT, 0);
    class_addmethod(c, (method)jbox_canmovebackward, "canmovebackward", A_CANT, 0);
    class_addmethod(c, (method)jbox_dump, "boxdump", A_CANT, 0);
    class_addmethod(c, (method)jbox_iosetup, "iosetup", A_CANT, 0);
    class_addmethod(c, (method)jbox_dynlet_begin, "dynlet_begin", A_CANT, 0);
    class_addmethod(c, (method)jbox_dynlet_end, "dynlet_end", A_CANT, 0);
    class_addmethod(c, (method)jbox_dynlet_update, "dynlet_update", A_CANT, 0);
    class_addmethod(c, (method)jbox_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)jbox_fontchanged, "fontchanged", A_CANT, 0);
    class_addmethod(c, (method)jbox_bfont, "bfont", A_CANT, 0);
    jbox_adddragmethods(c);
    if (flags & JBOX_TEXTFIELD) {
        // A text box answers "bfixwidth" with jbox_bfixwidth, and only if JBOX_FIXWIDTH is set as
        // well. With JBOX_TEXTFIELD alone the message is not added, since the branch below is for
        // boxes without text.
        if (flags & JBOX_FIXWIDTH)
            class_addmethod(c, (method)jbox_bfixwidth, "bfixwidth", A_GIMME, 0);
        class_addmethod(c, (method)jbox_reline, "reline", A_CANT, 0);
        class_addmethod(c, (method)jbox_settext, "settext", A_CANT, 0);
        class_addmethod(c, (method)jbox_measuretext, "measuretext", A_CANT, 0);
        class_addmethod(c, (method)jbox_fontfixwidth, "fontfixwidth", A_CANT, 0);
    } else if (flags & JBOX_FIXWIDTH) {
        // The same message on a box without a text field goes to jbox_set_to_defaultsize, so
        // senders use one name for both kinds.
        class_addmethod(c, (method)jbox_set_to_defaultsize, "bfixwidth", A_GIMME, 0);
    }

    // This function runs for each box class, but the symbols are needed in the table only once.
    // gensym returns the existing symbol for a known name, so the flag merely saves repeated
    // lookups.
    if (!s_syms_interned) {
        for (const char* n : {"ready", "save_frozen_text", "bold italic", "prevfocus",
                              "nextfocus", "saved_attribute_attributes", "object_clone",
                              "valueof", "attr_attr_save", "connectionaccept", "autofrozen",
                              "textjustification"})
            gensym(n);
        s_syms_interned = true;
    }
}
