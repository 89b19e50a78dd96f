// param_hub_window.cpp: the parameter window: a locked patcher holding one
// table box listing the companions of a top-level patcher, one column per
// parameter attribute, most cells edited in place straight into the
// companions' attributes.

#include <cstdio>
#include <cstring>

#include "app/prefs_internal.h"
#include "dataview/jdataview_internal.h"
#include "dataview/viewer_box.h"
#include "kiv/atoms.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/linklist.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/parameter.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/attr_access.h"
#include "kiv/atom_format.h"
#include "kiv/atomarray.h"
#include "kiv/memory.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "params/params_internal.h"
#include "tools/console.h"
#include "tools/clue.h"
#include "tools/tool_panel.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// The window and its patcher can each go first. Freeing the window frees the patcher through
// window_free; freeing the patcher frees the window through window_notify. Both paths null the
// patcher field so that neither object is freed twice. ob has to stay first, as the struct is
// passed around as an object.
struct t_hubwindow {
    t_object ob;
    t_object* patcher;
    t_object* view;
    t_object* viewer;
    t_object* hub;
};

// The table box. It owns the data view, whose rows are pointers to companions, and the label for
// the tool column, which is made at the first paint. box has to stay first, because the struct is
// used as a box.
struct t_windata {
    t_jbox box;
    t_jdataview* dataview;
    t_jrgba brgba;
    t_jrgba frgba;
    t_jrgba selectcolor;
    double rowheight;
    t_jtextlayout* tool_label;
};

// Each is set after its class has been registered, so a null pointer means that no such object can
// be made.
t_class* s_window_class = nullptr;
t_class* s_windata_class = nullptr;
// Shared by every window: the last closed window's place.
double s_rect[4] = {50, 100, 1050, 300};

// The positions in these lists are the values of the attributes: parameter_type 3 is Blob,
// parameter_modmode 4 is Absolute. Cells, menus and setters index them, and tests such as type <=
// 2 rely on the order, so an entry cannot be moved.
const char* const kTypes[] = {"Float", "Int (0-255)", "Enum", "Blob", "File"};
const char* const kUnits[] = {"Integer",          "Floating-point",     "Milliseconds",
                              "Frequency (Hertz)", "Loudness (Decibels)", "Percent",
                              "Stereo Pan",        "Semitones",          "Midi Note Names",
                              "Custom",            "Native (Type-based)"};
const char* const kModes[] = {"None", "Unipolar", "Bipolar", "Additive", "Absolute"};
const char* const kVisibility[] = {"Automated and Stored", "Stored Only", "Hidden"};

// A value outside the list gives an empty text instead of a read past its end.
template <size_t N>
const char* constant(const char* const (&list)[N], long v)
{
    return v >= 0 && v < (long)N ? str_tr(list[v]) : "";
}

// The reverse of constant(): finds the position of the text picked in a menu. Both the translated
// and the untranslated text match, so "Bipolar" gives 2 in another language too. No atom, an atom
// that is not a symbol and an unknown text give otherwise.
template <size_t N>
long index_of(const char* const (&list)[N], long count, t_atom* av, long otherwise)
{
    t_symbol* s = count > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr;
    for (long i = 0; s && i < (long)N; i++)
        if (!strcmp(s->name, str_tr(list[i])) || !strcmp(s->name, list[i]))
            return i;
    return otherwise;
}

// An unchecked cast. It holds because the rows put into the view are companions.
t_param_object* P(void* row) { return (t_param_object*)row; }
long type_of(void* row) { return P(row)->parameter_type.load(); }
bool is(t_symbol* col, const char* name) { return col && !strcmp(col->name, name); }

// The constant-text columns: their list, or null.
bool constant_text(t_symbol* col, void* row, const char** text)
{
    // When the column is none of these four, *text is left as it was and the result is false.
    if (is(col, "parameter_unitstyle"))
        *text = constant(kUnits, P(row)->parameter_unitstyle.load());
    else if (is(col, "parameter_type"))
        *text = constant(kTypes, type_of(row));
    else if (is(col, "parameter_modmode"))
        *text = constant(kModes, P(row)->parameter_modmode.load());
    else if (is(col, "parameter_invisible"))
        *text = constant(kVisibility, P(row)->parameter_invisible.load());
    else
        return false;
    return true;
}

bool in_list(t_symbol* col, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (is(col, n))
            return true;
    return false;
}

// The columns a Blob (3) or File (4) row shows.
bool shown(t_symbol* col, long type)
{
    if (type == 3)
        return in_list(col, {"parameter_shortname", "parameter_longname", "parameter_order",
                             "parameter_linknames", "parameter_mval", "parameter_invisible",
                             "parameter_initial_enable", "parameter_initial", "parameter_path"});
    return in_list(col, {"parameter_longname", "parameter_order", "parameter_linknames",
                         "parameter_mval", "parameter_initial_enable", "parameter_initial"});
}

// The entries of a dictionary value; for a preset store those of its slots,
// -1 when they are missing.
long entries(t_param_object* x, t_dictionary* d)
{
    // A preset store nests its slots two levels down, under "pattrstorage" and then "slots". When
    // either level is missing the result is 0, shown as "0 entries".
    if (x->owner && object_classname(x->owner) == S("pattrstorage")) {
        t_dictionary* store = nullptr;
        t_dictionary* slots = nullptr;
        if (dictionary_getdictionary(d, S("pattrstorage"), (t_object**)&store) != 0 || !store ||
            dictionary_getdictionary(store, S("slots"), (t_object**)&slots) != 0 || !slots)
            return 0;
        d = slots;
    }
    return (long)dictionary_getentrycount(d);
}

// The text is found in stages: constant names first, then blank for columns that a Blob or File
// row does not show, then the companion's attribute, as an entry count for a dictionary and as
// formatted atoms otherwise.
void windata_getcelltext(t_windata*, t_symbol* col, void* row, char* text, long size)
{
    if (!text || size <= 0 || !row || !col)
        return;
    // Cleared first, so each early return below leaves a blank cell.
    text[0] = 0;
    const long type = type_of(row);
    // A Blob or File row shows its type and nothing else from the constant lists, except
    // visibility for a Blob, which goes through the attribute further down.
    if (type <= 2) {
        const char* k = nullptr;
        if (constant_text(col, row, &k)) {
            snprintf_zero(text, (size_t)size, "%s", k);
            return;
        }
    } else if (is(col, "parameter_type")) {
        snprintf_zero(text, (size_t)size, "%s", type == 4 ? "File" : type == 3 ? "Blob" : "");
        return;
    } else if (!shown(col, type)) {
        return;
    }
    long ac = 0;
    t_atom* av = nullptr;
    // A column that a Blob or File row does show says "empty" when there is no value; a numeric
    // row leaves the cell blank.
    if (object_attr_getvalueof(row, col, &ac, &av) != 0 || ac <= 0 || !av) {
        if (type > 2)
            snprintf_zero(text, (size_t)size, "empty");
        sysmem_freeptr(av);
        return;
    }
    if (type > 2 && atom_gettype(av) == A_OBJ && object_classname(atom_getobj(av)) ==
                                                     S("dictionary")) {
        const long n = entries(P(row), (t_dictionary*)atom_getobj(av));
        if (n == 1)
            snprintf_zero(text, (size_t)size, "%s", str_tr("1 entry"));
        else
            snprintf_zero(text, (size_t)size, tr_format("%ld entries"), n);
    } else {
        char* made = nullptr;
        long length = 0;
        // atom_gettext allocates the text when it is given none, so it is freed here, apart from
        // the atoms freed below.
        if (atom_gettext(ac, av, &length, &made, 0) == 0 && made)
            snprintf_zero(text, (size_t)size, "%s", made);
        sysmem_freeptr(made);
    }
    sysmem_freeptr(av);
}

bool numeric_column(t_symbol* col)
{
    return in_list(col, {"parameter_order", "parameter_mapping_index", "parameter_linknames",
                         "parameter_steps", "parameter_speedlim", "parameter_defer",
                         "parameter_initial_enable", "parameter_initial", "parameter_lval",
                         "parameter_mval"});
}

// Gives a cell's value as atoms. count works both ways: the room in values on entry, the number
// filled on return. Once the arguments pass the first test, at least one atom comes back.
void windata_getcellvalue(t_windata*, t_symbol* col, void* row, long* count, t_atom* values)
{
    if (!count || !values || *count < 1 || !row || !col)
        return;
    const long capacity = *count;
    *count = 0;
    const char* k = nullptr;
    const long type = type_of(row);
    // These columns give their text and not their number, so a type of 1 comes back as "Int
    // (0-255)", the same text the cell shows.
    if (in_list(col, {"parameter_type", "parameter_unitstyle", "parameter_modmode",
                      "parameter_invisible"})) {
        constant_text(col, row, &k);
        atom_setsym(values, S(k ? k : ""));
        *count = 1;
        return;
    }
    if (type <= 2 || shown(col, type)) {
        long ac = 0;
        t_atom* av = nullptr;
        if (object_attr_getvalueof(row, col, &ac, &av) == 0 && ac > 0 && av) {
            if (type > 2 && atom_gettype(av) == A_OBJ &&
                object_classname(atom_getobj(av)) == S("dictionary")) {
                char made[64];
                snprintf_zero(made, sizeof made, tr_format("%lld entries"),
                              (long long)dictionary_getentrycount(
                                  (t_dictionary*)atom_getobj(av)));
                atom_setsym(values, S(made));
                *count = 1;
            } else {
                // Atoms beyond the room given are dropped: five atoms with room for two give the
                // first two. They are copied because av is freed below.
                for (long i = 0; i < ac && i < capacity; i++)
                    values[i] = av[i];
                *count = ac < capacity ? ac : capacity;
            }
        }
        sysmem_freeptr(av);
    }
    // Reached when the column is not shown for this type or its attribute could not be read.
    if (*count == 0) {
        if (numeric_column(col))
            atom_setlong(values, 0);
        else
            atom_setsym(values, S("empty"));
        *count = 1;
    }
}

// The order of the tests is the rule. Names and order can be edited even in a read-only row;
// read-only then blocks the rest; the type depends on type_enable; after that numeric rows are
// open in full, and Blob and File rows in the listed columns.
long editable(t_symbol* col, void* row)
{
    if (!row || !col)
        return 0;
    if (in_list(col, {"parameter_longname", "parameter_shortname", "parameter_order"}))
        return 1;
    if (P(row)->readonly)
        return 0;
    if (is(col, "parameter_type"))
        return P(row)->type_enable ? 1 : 0;
    const long type = type_of(row);
    if (type <= 2)
        return 1;
    if (type == 3)
        return in_list(col, {"parameter_linknames", "parameter_mval", "parameter_invisible",
                             "parameter_initial_enable", "parameter_initial", "parameter_path"});
    if (type == 4)
        return in_list(col, {"parameter_linknames", "parameter_mval",
                             "parameter_initial_enable", "parameter_initial"});
    return 0;
}

long windata_getcelleditable(t_windata*, t_symbol* col, void* row) { return editable(col, row); }

// A color that is not written keeps what the caller put in. Linked parameters get a dark blue long
// name, and cells that cannot be edited turn grey.
void windata_getcelltextcolor(t_windata*, t_symbol* col, void* row, t_jrgba* color)
{
    if (!color || !row)
        return;
    if (is(col, "parameter_longname")) {
        if (P(row)->parameter_linknames)
            *color = {0.2, 0.2, 0.5, 1};
    } else if (!is(col, "parameter_shortname") && !is(col, "parameter_order") &&
               !editable(col, row)) {
        *color = {0.5, 0.5, 0.5, 1};
    }
}

// Builds the menu of a cell. The enabled array is allocated here and left to the caller; it stays
// null when the menu is empty or there is no memory for it.
void windata_getcellmenu(t_windata*, t_symbol* col, void* row, long* count, t_atom* items,
                         char** enabled, long*)
{
    if (!count || !row)
        return;
    // count holds the room in items on entry and is zeroed at once, so the early return below
    // reports an empty menu.
    const long capacity = *count;
    *count = 0;
    if (enabled)
        *enabled = nullptr;
    if (!items)
        return;
    t_param_object* x = P(row);
    const long type = type_of(row);
    // Eleven is the length of kUnits, the longest menu. add() does not check the bound, so a
    // longer list needs longer arrays here.
    const char* texts[11];
    char on[11];
    long n = 0;
    auto add = [&](const char* t, bool e) {
        texts[n] = t;
        on[n++] = e ? 1 : 0;
    };
    if (is(col, "parameter_unitstyle")) {
        for (const char* t : kUnits)
            add(str_tr(t), true);
    } else if (is(col, "parameter_type")) {
        // Float, Int and Enum can be picked whenever the type may change at all. Blob needs a
        // type_enable above 1, and File is listed but stays disabled.
        if (x->type_enable)
            for (long i = 0; i < 5; i++)
                add(str_tr(kTypes[i]), i < 3 || (i == 3 && x->type_enable > 1));
    } else if (is(col, "parameter_modmode")) {
        // None and Absolute are open to every type; Unipolar, Bipolar and Additive are for Float
        // only.
        for (long i = 0; i < 5; i++)
            add(str_tr(kModes[i]), i == 0 || i == 4 || type == 0);
    } else if (is(col, "parameter_invisible")) {
        // Blob and File rows cannot be automated, so their first entry, "Automated and Stored", is
        // disabled.
        for (long i = 0; i < 3; i++)
            add(str_tr(kVisibility[i]), i > 0 || type <= 2);
    } else if (is(col, "tool")) {
        // tool_setvalue goes by the position in this menu: 0 reveals, 1 is the separator, 2 sets
        // the initial value and 3 updates it. A change of order has to be made in both places.
        add(str_tr("Reveal in Patcher"), true);
        add("-", false);
        add(str_tr("Set to Initial Value"), x->initial_value != nullptr);
        add(str_tr("Update Initial Value"), !x->readonly);
    }
    // A menu longer than the caller's room is cut at its end.
    if (n > capacity)
        n = capacity;
    for (long i = 0; i < n; i++)
        atom_setsym(items + i, S(texts[i]));
    *count = n;
    if (enabled && n) {
        *enabled = (char*)sysmem_newptr(n);
        if (*enabled)
            memcpy(*enabled, on, (size_t)n);
    }
}

// Switches the cells of one row on or off by type, read-only state and the attributes that depend
// on each other. It has to run again when one of these changes, which windata_notify sees to.
void enable_cells(t_windata* w, t_param_object* x, long enable)
{
    t_jdataview* dv = w->dataview;
    if (!dv || !x)
        return;
    const bool ro = x->readonly != 0;
    // A read-only row and a call with enable 0 close the same cells. The two initial columns test
    // ro instead, which is why they can stay open in a Blob row, for which the callers pass 0.
    const bool off = ro || !enable;
    const long type = x->parameter_type.load();
    const bool initial_editable = object_attr_getlong(x, S("parameter_initial_editable")) != 0;
    auto set = [&](const char* col, bool on) { jdataview_enablecell(dv, S(col), x, on ? 1 : 0); };
    set("parameter_type", x->type_enable != 0);
    set("parameter_initial_enable", !ro && type <= 3);
    set("parameter_initial",
        !ro && x->parameter_initial_enable && initial_editable && type <= 3);
    set("parameter_range", !off && type <= 2);
    // These need a Float or Int parameter, types 0 and 1. An Enum keeps its range, value, speed
    // limit and defer cells, but not these. The custom units further need the Custom unit style,
    // and the modulation range the mode Absolute, which is 4.
    for (const char* col : {"parameter_unitstyle", "parameter_exponent", "parameter_steps",
                            "parameter_modmode"})
        set(col, !off && type <= 1);
    set("parameter_units", !off && x->parameter_unitstyle.load() == PARAM_UNIT_CUSTOM);
    set("parameter_modrange", !off && type <= 1 && x->parameter_modmode.load() == 4);
    set("parameter_mval", !off && type <= 3);
    set("parameter_lval", !off && type <= 3);
    set("parameter_speedlim", !off && type <= 2);
    set("parameter_defer", !off && type <= 2);
}

// A row whose companion is marked bogus is disabled as a whole, and its cells are left as they
// are. enable_cells gets 1 for Float, Int and Enum, and 0 for Blob and File.
void enable_row(t_windata* w, t_param_object* x)
{
    const bool live = x->parameter_bogus.load() == 0;
    jdataview_enablerow(w->dataview, x, live ? 1 : 0);
    if (live)
        enable_cells(w, x, type_of(x) < 3 ? 1 : 0);
}

// ---- edits ----

void set_atoms(t_windata*, t_symbol* col, void* row, long count, t_atom* av)
{
    // Passes the atoms on unchanged, so columns with several numbers, such as a range, keep them
    // all. The write goes through the companion's attribute and not into its fields.
    if (row && col)
        object_attr_setvalueof(row, col, count, av);
}

void set_long(t_windata*, t_symbol* col, void* row, long count, t_atom* av)
{
    // A missing value is written as 0, not skipped.
    if (row && col)
        object_attr_setlong(row, col, count > 0 && av ? (t_atom_long)atom_getlong(av) : 0);
}

void set_float(t_windata*, t_symbol* col, void* row, long count, t_atom* av)
{
    if (row && col)
        object_attr_setfloat(row, col, count > 0 && av ? atom_getfloat(av) : 0.);
}

void set_unitstyle(t_windata*, t_symbol* col, void* row, long count, t_atom* av)
{
    // A text that is not in the list selects the native unit style, where the other list setters
    // fall back to 0.
    if (row)
        object_attr_setlong(row, col, index_of(kUnits, count, av, PARAM_UNIT_NATIVE));
}

void set_invisible(t_windata*, t_symbol* col, void* row, long count, t_atom* av)
{
    // An unknown text gives 0, "Automated and Stored".
    if (row)
        object_attr_setlong(row, col, index_of(kVisibility, count, av, 0));
}

void set_modmode(t_windata*, t_symbol* col, void* row, long count, t_atom* av)
{
    if (row)
        object_attr_setlong(row, col, index_of(kModes, count, av, 0));
}

void set_type(t_windata*, t_symbol* col, void* row, long count, t_atom* av)
{
    // An unknown text gives 0, which is Float.
    if (row)
        object_attr_setlong(row, col, index_of(kTypes, count, av, 0));
}

void set_units(t_windata*, t_symbol* col, void* row, long count, t_atom* av)
{
    if (row)
        object_attr_setsym(row, col, count > 0 && av ? atom_getsym(av) : S(""));
}

void set_info(t_windata*, t_symbol*, void* row, long count, t_atom* av)
{
    // The column is ignored: the text goes to parameter_info whichever column sent it.
    if (row)
        object_attr_setsym(row, S("parameter_info"),
                           count > 0 && av ? atom_getsym(av) : S(""));
}

// Carries out the command picked in the tool menu; the value is the position that
// windata_getcellmenu gave it. The separator at 1 matches no branch.
void tool_setvalue(t_windata*, t_symbol*, void* row, long count, t_atom* av)
{
    t_param_object* x = P(row);
    if (!x || !x->owner || count < 1 || !av)
        return;
    const long item = (long)atom_getlong(av);
    if (item == 0) {
        // The owner's box is looked up under "#B". An owner without one has nothing to reveal.
        t_object* box = nullptr;
        object_obex_lookup(x->owner, S("#B"), &box);
        if (box)
            object_show(1, &box, nullptr);
    } else if (item == 2) {
        long ac = 0;
        t_atom* initial = nullptr;
        // The initial value goes to the owner only when it is enabled and not empty. The atoms
        // still belong to initial_value and are not freed.
        if (x->parameter_initial_enable && x->initial_value &&
            atomarray_getatoms((t_atomarray*)x->initial_value, &ac, &initial) == 0 && ac > 0)
            object_attr_setvalueof(x->owner, S("valueof"), ac, initial);
    } else if (item == 3) {
        // With the initial value already enabled, the current value is captured into it. Otherwise
        // this command just switches the initial value on.
        if (x->parameter_initial_enable)
            object_parameter_current_to_initial(x->owner);
        else
            object_attr_setlong(x, S("parameter_initial_enable"), 1);
    }
}

void rowcomponent(long* kind, long* options, long k, long o)
{
    // Both outputs are optional. The as_ functions below answer the view through this one: 1 for a
    // check box, 2 for a label, 5 for a menu.
    if (kind)
        *kind = k;
    if (options)
        *options = o;
}

void as_check(t_windata*, t_symbol*, void*, long* kind, long* options)
{
    rowcomponent(kind, options, 1, 0);
}
void as_label(t_windata*, t_symbol*, void*, long* kind, long* options)
{
    rowcomponent(kind, options, 2, 0);
}
void as_menu(t_windata*, t_symbol*, void*, long* kind, long* options)
{
    rowcomponent(kind, options, 5, 0);
}
void as_tool(t_windata*, t_symbol*, void*, long* kind, long* options)
{
    rowcomponent(kind, options, 5, 13);
}

// ---- the other client messages ----

void* windata_getrowobject(t_windata*, void* row) { return row; }

void windata_selectedrow(t_windata*, void* row)
{
    // A companion that has lost its owner still has a row, and selecting it shows nothing.
    t_object* owner = row ? P(row)->owner : nullptr;
    if (owner)
        object_show_ifvisible(1, &owner, nullptr);
}

// The direction of the sort under way: the comparison is called without its
// client.
char s_forwards = 1;

void windata_sortdata(t_windata*, t_symbol*, t_jdv_sortrec* data)
{
    // Has to arrive before the comparisons of the sort it describes. The flag is shared by all
    // windows, so one sort must be over before the next one sets it.
    if (data)
        s_forwards = data->forwards;
}

long windata_order_sort(void* a, void* b)
{
    // The arguments are swapped for a backward sort, and the result is not negated: a negated
    // "before" would be true both ways for two equal rows, which is not a valid order.
    return s_forwards ? param_object_before(a, b) : param_object_before(b, a);
}

void clue(t_symbol* col, const char** title, const char** text, char* ismessage)
{
    // The clue is not a text but a key: the column's name under the title "paramswindow", marked
    // as a message. The pointer stays good because symbols are not freed.
    if (!col || !title || !text || !ismessage)
        return;
    *title = "paramswindow";
    *text = col->name;
    *ismessage = 1;
}

void windata_columnclue(t_windata*, t_jcolumn* column, long, const char** title,
                        const char** text, char* ismessage)
{
    // A header passes its column and a cell passes the column's name; both end in clue(), so they
    // show the same help.
    if (column)
        clue(jcolumn_getname(column), title, text, ismessage);
}

void windata_cellclue(t_windata*, t_symbol* col, void*, const char** title, const char** text,
                      char* ismessage, char*)
{
    clue(col, title, text, ismessage);
}

void windata_tool_paint(t_windata* w, t_object* view, t_symbol*, void* row, long, double width,
                        double)
{
    t_jgraphics* g = view ? (t_jgraphics*)patcherview_get_jgraphics(view) : nullptr;
    if (!g || !row)
        return;
    // At the tool column's width of 21, h is 10.5 and the circle starts at 2.5 and is 13 across.
    const double h = width / 2.0;
    const t_jrgba active = {0.23921568627450981, 0.6431372549019608, 0.7098039215686275, 1};
    const t_jrgba grey = {0.5, 0.5, 0.5, 1};
    // Grey marks a companion that is bogus, matching the disabled row.
    const t_jrgba& fill = P(row)->parameter_bogus.load() ? grey : active;
    jgraphics_set_source_jrgba(g, &fill);
    jgraphics_ellipse(g, h - 8, h - 8, 13, 13);
    jgraphics_fill(g);
    // The label is laid out once, with the width of the first paint, and reused for every row.
    // That works because the tool column's width is fixed by equal minimum and maximum widths.
    if (!w->tool_label) {
        w->tool_label = jtextlayout_create();
        t_jfont* f = jfont_create("Arial", JGRAPHICS_FONT_SLANT_ITALIC,
                                  JGRAPHICS_FONT_WEIGHT_BOLD, 10);
        if (w->tool_label && f)
            jtextlayout_set(w->tool_label, "p", f, h - 5, h - 10, 20, 20, 9, 1);
        if (f)
            jfont_destroy(f);
    }
    if (w->tool_label) {
        const t_jrgba white = {1, 1, 1, 1};
        jtextlayout_settextcolor(w->tool_label, &white);
        jtextlayout_draw(w->tool_label, g);
    }
}

// ---- notifications and rows ----

void* windata_notify(t_windata* w, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    t_jdataview* dv = w->dataview;
    if (msg == S("param_modify") && dv && data) {
        // The record holds the companion first and the name of the changed attribute second.
        void** record = (void**)data;
        t_param_object* x = P(record[0]);
        t_symbol* name = (t_symbol*)record[1];
        if (!x || !name)
            return nullptr;
        // The attribute decides how much is refreshed: the whole row, the cells that depend on it,
        // or its own cell. A change of the link flag redraws the long name, since its colour shows
        // the link.
        if (is(name, "parameter_bogus"))
            jdataview_enablerow(dv, x, x->parameter_bogus.load() == 0 ? 1 : 0);
        else if (is(name, "parameter_linknames"))
            jdataview_redrawcell(dv, S("parameter_longname"), x);
        else if (in_list(name, {"parameter_type", "parameter_modmode",
                                "parameter_initial_enable", "parameter_unitstyle"}))
            enable_cells(w, x, type_of(x) < 3 ? 1 : 0);
        else if (is(name, "parameter_invisible"))
            enable_cells(w, x, 0);
        else
            jdataview_redrawcell(dv, name, x);
        // The rows are sorted again only when the changed attribute is the one they are sorted by;
        // other changes cannot move a row.
        if (t_jcolumn* c = jdataview_id2column(dv, jdataview_getsortcolumn(dv)))
            if (jcolumn_getname(c) == name)
                jdataview_resort(dv);
        return nullptr;
    }
    // The row is identified by the companion's pointer, which is the data of the message.
    if (msg == S("param_remove") && dv && data) {
        jdataview_deleterow(dv, data);
    } else if (msg == S("param_add") && dv && data) {
        // A new row is added first, because its cells can be switched only once the view has it,
        // and sorted into place last.
        jdataview_addrow(dv, data);
        enable_row(w, P(data));
        jdataview_resort(dv);
    } else if (msg == S("free")) {
        object_detach_byptr(w, sender);
    } else if (msg == S("visibilitychanged") && dv && sender == dv) {
        // Column visibility changed in our own view, so the cells of all rows are switched again.
        // The array ends with a null and is freed here.
        void** rows = jdataview_getallrows(dv);
        for (void** r = rows; r && *r; r++)
            enable_cells(w, P(*r), type_of(*r) < 3 ? 1 : 0);
        sysmem_freeptr(rows);
    }
    // The messages handled above reach the box too, except param_modify, which returned earlier.
    return jbox_notify(&w->box, s, msg, sender, data);
}

// Describes one attribute column. name has to start with "parameter_", because stem() skips that
// many characters without looking. hidden means that the column starts out of sight.
struct Column {
    const char* name;
    const char* label;
    long kind;  // 1 check box, 2 label, 5 menu
    long width, minimum, maximum;  // 0: the view's own
    bool sortable, hideable, numeric, hidden, colour;
};

// The table is read twice: add_columns makes the columns from it, in this order, and
// param_hub_window_initclass registers the methods they call. A new line here gets the plain atom
// setter unless another is chosen there, and shown() and editable() decide whether Blob and File
// rows use it.
const Column kColumns[] = {
    {"parameter_order", "#", 2, 30, 0, 0, true, true, true, false, true},
    {"parameter_linknames", "L", 1, 20, 20, 20, true, true, true, false, false},
    {"parameter_longname", "Name", 2, 100, 0, 200, true, false, false, false, true},
    {"parameter_scriptname", "Scripting Name", 2, 100, 0, 0, true, true, false, true, true},
    {"parameter_shortname", "Short Name", 2, 80, 0, 0, true, true, false, false, true},
    {"parameter_type", "Type", 5, 50, 0, 0, true, true, false, false, true},
    {"parameter_range", "Range", 2, 60, 0, 0, true, true, false, false, true},
    {"parameter_modmode", "Mod Mode", 5, 80, 0, 0, true, true, false, false, true},
    {"parameter_modrange", "Mod Range", 2, 80, 0, 0, true, true, false, false, true},
    {"parameter_invisible", "Visibility", 5, 70, 0, 0, true, true, false, false, true},
    {"parameter_unitstyle", "Unit Style", 5, 70, 0, 0, true, true, false, false, true},
    {"parameter_units", "Custom Units", 2, 70, 0, 0, true, true, false, true, true},
    {"parameter_exponent", "Exponent", 2, 60, 0, 0, true, true, false, false, true},
    {"parameter_steps", "Steps", 2, 0, 0, 0, true, true, true, false, true},
    {"parameter_speedlim", "Speedlim", 2, 0, 0, 0, true, true, true, false, true},
    {"parameter_defer", "D", 1, 20, 20, 20, true, true, true, false, false},
    {"parameter_initial_enable", "I", 1, 20, 20, 20, true, true, true, false, false},
    {"parameter_initial", "Initial Value", 2, 80, 0, 0, true, true, true, false, true},
    {"parameter_lval", "Lin Value", 2, 70, 0, 0, true, true, true, true, true},
    {"parameter_mval", "Value", 2, 100, 0, 0, true, true, true, false, true},
};

// The column's message stem: its name without the prefix.
const char* stem(const char* name) { return name + strlen("parameter_"); }

t_symbol* message(const char* name, const char* suffix)
{
    char made[128];
    // "parameter_units" with "_setvalue" gives "units_setvalue". The columns and the class both
    // take their names from here, so the two cannot drift apart.
    snprintf_zero(made, sizeof made, "%s%s", stem(name), suffix);
    return S(made);
}

void add_columns(t_windata* w)
{
    t_jdataview* dv = w->dataview;
    // The tool column comes first and is set up by hand: it has no attribute behind it, paints
    // itself, cannot be sorted or hidden, and is held at 21 wide.
    if (t_jcolumn* c = jdataview_addcolumn(dv, S("tool"), nullptr)) {
        jcolumn_setlabel(c, S(""));
        jcolumn_setwidth(c, 21);
        jcolumn_setminwidth(c, 21);
        jcolumn_setmaxwidth(c, 21);
        jcolumn_setsortable(c, 0);
        jcolumn_sethideable(c, 0);
        jcolumn_setcustompaint(c, S("tool_paint"));
        jcolumn_setrowcomponentmsg(c, S("tool_rowcomponent"));
        jcolumn_setvaluemsg(c, S("tool_setvalue"), nullptr, nullptr);
        jcolumn_setcellcluemsg(c, S("cellclue"));
    }
    for (const Column& k : kColumns) {
        t_jcolumn* c = jdataview_addcolumn(dv, S(k.name), nullptr);
        if (!c)
            continue;
        jcolumn_setlabel(c, S(k.label));
        // A zero leaves the view's own width or limit in place.
        if (k.width)
            jcolumn_setwidth(c, k.width);
        if (k.minimum)
            jcolumn_setminwidth(c, k.minimum);
        if (k.maximum)
            jcolumn_setmaxwidth(c, k.maximum);
        jcolumn_setsortable(c, k.sortable ? 1 : 0);
        jcolumn_sethideable(c, k.hideable ? 1 : 0);
        jcolumn_setnumeric(c, k.numeric ? 1 : 0);
        if (k.hidden)
            jcolumn_setvisible(c, 0);
        if (k.colour)
            jcolumn_setcelltextcolormsg(c, S("getcelltextcolor"));
        // This column is sorted by the companions themselves through windata_order_sort, not by
        // the cell's value.
        if (is(S(k.name), "parameter_order"))
            jcolumn_setcustomsort(c, S("order_sort"));
        // These names have to exist as methods of the box's class, since the view sends them to
        // its client.
        jcolumn_setrowcomponentmsg(c, message(k.name, "_rowcomponent"));
        jcolumn_setvaluemsg(c, message(k.name, "_setvalue"), nullptr, nullptr);
        jcolumn_setcellcluemsg(c, S("cellclue"));
    }
}

void windata_free(t_windata* w)
{
    if (w->dataview) {
        // Detached before it is freed, so the view's end does not call back into windata_notify.
        // The fields are nulled and the box itself goes last.
        object_detach_byptr(w, w->dataview);
        object_free(w->dataview);
        w->dataview = nullptr;
    }
    if (w->tool_label)
        jtextlayout_destroy(w->tool_label);
    w->tool_label = nullptr;
    jbox_free(&w->box);
}

void* windata_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    auto* w = d && s_windata_class ? (t_windata*)object_alloc(s_windata_class) : nullptr;
    if (!w)
        return nullptr;
    // Both pointers are nulled before the first step that can fail: the failure paths free the
    // object, and windata_free tests them.
    w->dataview = nullptr;
    w->tool_label = nullptr;
    w->brgba = {1, 1, 1, 1};
    w->frgba = {0.95, 0.95, 0.95, 1};
    w->selectcolor = {0.8, 0.8, 0, 0.5};
    w->rowheight = 18;
    if (jbox_new(&w->box, 71, argc, argv) != 0) {
        object_free(w);
        return nullptr;
    }
    w->box.firstin = (t_object*)w;
    // The saved attributes overwrite the defaults set above. The view is made after this, so it
    // starts with the saved colours and row height.
    attr_dictionary_process(w, d);
    w->dataview = jdataview_new();
    if (!w->dataview) {
        object_free(w);
        return nullptr;
    }
    jdataview_setclient(w->dataview, (t_object*)w);
    jdataview_setautosizeright(w->dataview, 1);
    // The view follows the box to the right and to the bottom when the box is resized.
    jdataview_setautosizebottom(w->dataview, 1);
    jdataview_setrowcolor1(w->dataview, &w->brgba);
    jdataview_setrowcolor2(w->dataview, &w->frgba);
    jdataview_setheight(w->dataview, (long)w->rowheight);
    jdataview_setcolumnheadercluemsg(w->dataview, S("columnclue"));
    jdataview_setselectcolor(w->dataview, &w->selectcolor);
    add_columns(w);
    jdataview_setautosizerightcolumn(w->dataview, 1);
    // The attachment is what brings the view's own messages, such as visibilitychanged, to
    // windata_notify; windata_free undoes it.
    toolpanel_attach((t_object*)w, (t_object*)w->dataview);
    // Comes last, when the view and its columns are complete.
    jbox_ready(&w->box);
    return w;
}

// ---- the window ----

void* window_notify(t_hubwindow* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    // Only the end of the window's own patcher matters here; other senders and messages are
    // ignored.
    if (msg != S("free") || !sender || sender != x->patcher)
        return nullptr;
    // The next window opens where this one was.
    if (t_object* view = jpatcher_get_firstview(x->patcher)) {
        t_rect r{};
        if (patcherview_get_rect(view, &r) == 0)
            s_rect[0] = r.x, s_rect[1] = r.y, s_rect[2] = r.width, s_rect[3] = r.height;
    }
    toolpanel_forgetowner(x->patcher, &x->ob);
    // The viewer box goes with the patcher, after this: it must not tell a
    // freed window that it goes.
    if (x->viewer)
        object_detach_byptr(x, x->viewer);
    object_detach_byptr(x, x->patcher);
    if (x->viewer && x->hub)
        object_detach_byptr(x->viewer, x->hub);
    // With these nulled, the window_free that object_free runs finds nothing to detach and does
    // not free the patcher, which is already going.
    x->patcher = nullptr;
    x->viewer = nullptr;
    x->view = nullptr;
    // The window frees itself here, so x must not be touched after this.
    object_free(x);
    return nullptr;
}

void window_free(t_hubwindow* x)
{
    // The path where the window goes first. The attachments are cut before the patcher is freed,
    // so its end does not send window_notify to a window half gone. When window_notify started the
    // free, viewer and patcher are null and nothing is left to do.
    if (x->viewer)
        object_detach_byptr(x, x->viewer);
    if (t_object* p = x->patcher) {
        if (x->viewer && x->hub)
            object_detach_byptr(x->viewer, x->hub);
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        object_free(p);
    }
}

t_object* window_getviewer(t_hubwindow* x, t_object** out)
{
    // The viewer is given both as the result and through out, which may be null.
    if (out)
        *out = x->viewer;
    return x->viewer;
}

t_object* window_getpatcherview(t_hubwindow* x) { return x->view; }

long window_updatecommand(t_hubwindow* x, t_symbol* cmd, long* enabled)
{
    // The command counts as enabled until object_commandenabled has been asked; its result is
    // returned.
    if (enabled)
        *enabled = 1;
    return object_commandenabled(&x->ob, cmd);
}

t_hubwindow* window_new(t_param_hub* hub)
{
    auto* x = s_window_class ? (t_hubwindow*)object_alloc(s_window_class) : nullptr;
    if (!x)
        return nullptr;
    // alloc is followed by nulls so that the failure path below can go through window_free.
    x->patcher = x->view = x->viewer = nullptr;
    x->hub = (t_object*)hub;
    // The title names the patcher that the hub serves. Without a patcher or a name that part stays
    // empty, and a name longer than 255 characters is cut.
    t_symbol* name = hub->patcher ? object_attr_getsym(hub->patcher, S("name")) : nullptr;
    char served[256];
    snprintf_zero(served, sizeof served, "%s", name ? name->name : "");
    char title[600];
    snprintf_zero(title, sizeof title, tr_format("Parameter Objects in %s"), served);
    x->patcher = toolpanel_newpatcher(title, s_rect);
    if (!x->patcher) {
        object_free(x);
        return nullptr;
    }
    // Attached at once, so that window_notify hears when the user closes the patcher.
    toolpanel_attach(&x->ob, x->patcher);
    x->viewer = toolpanel_addviewer(x->patcher, "param_hub_windata", 12);
    // A window without its table is still returned; param_hub_show_window then adds no rows.
    if (x->viewer) {
        object_attr_setsym(x->viewer, S("fontname"), S("Arial"));
        object_attr_setfloat(x->viewer, S("rowheight"), 18);
        object_attach_byptr(&x->ob, x->viewer);
    }
    object_method(x->patcher, S("vis"));
    // The view is asked for after the patcher has been shown, and may still be null.
    x->view = jpatcher_get_firstview(x->patcher);
    if (x->view)
        object_attr_setobj(x->view, S("owner"), &x->ob);
    // The table listens to the hub itself: param_add, param_remove and param_modify reach
    // windata_notify this way. The window undoes this attachment on both of its ways out.
    if (x->viewer)
        toolpanel_attach(x->viewer, (t_object*)hub);
    return x;
}

// Gives the "vis" message the signature that defer() calls; the arguments are not used.
void defer_vis(t_object* view, t_symbol*, short, t_atom*) { object_method(view, S("vis")); }

}  // namespace

extern "C" void param_hub_windata_addsomerows(t_object* viewer, long count, t_object** rows)
{
    // The cast is unchecked: viewer has to be the table box that window_new made.
    auto* w = (t_windata*)viewer;
    if (!w || !w->dataview || count <= 0 || !rows)
        return;
    // The rows go into the view as one block and their cells are switched afterwards, since a cell
    // needs its row to be there. Null entries are passed over in the second step.
    jdataview_addrows(w->dataview, count, (void**)rows);
    for (long i = count - 1; i >= 0; i--)
        if (rows[i])
            enable_row(w, P(rows[i]));
}

extern "C" void param_hub_show_window(t_param_hub* hub)
{
    if (!hub || !s_window_class)
        return;
    // A hub has one window at most. When it is open its view is brought up again, through defer so
    // that this happens on the main thread.
    if (hub->window) {
        t_object* view = (t_object*)object_method(hub->window, S("getpatcherview"));
        if (view)
            defer(view, (t_deferfn)defer_vis, nullptr, 0, nullptr);
        return;
    }
    t_hubwindow* w = window_new(hub);
    if (!w)
        return;
    // Recorded before the rows are filled, so a further call finds this window and does not build
    // a second one.
    hub->window = &w->ob;
    toolpanel_attach((t_object*)hub, &w->ob);
    // The lock is taken after the window is built and held to the end, so the list cannot change
    // between the copy and the rows made from it.
    ParamHubLock lock(hub);
    t_linklist* list = hub->current ? hub->current->parameters : nullptr;
    const long n = list ? (long)linklist_getsize(list) : 0;
    if (n <= 0 || !w->viewer)
        return;
    auto** rows = (t_object**)sysmem_newptr(n * (long)sizeof(t_object*));
    if (!rows)
        return;
    // The list is copied into a plain array, the form that the table takes its rows in. The array
    // is freed below; the companions stay the hub's.
    for (long i = 0; i < n; i++)
        rows[i] = (t_object*)linklist_getindex(list, i);
    param_hub_windata_addsomerows(w->viewer, n, rows);
    sysmem_freeptr(rows);
}

extern "C" void param_hub_summon(t_object* x)
{
    t_object* patcher = nullptr;
    // Climbs from the object to its patcher under "#P", and from there to the top patcher, where
    // the hub is looked up. A null object, one outside a patcher and a patcher without a hub all
    // end in the same error message.
    if (x)
        object_obex_lookup(x, S("#P"), &patcher);
    t_object* top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
    if (t_param_hub* hub = top ? param_hub_of(top) : nullptr)
        param_hub_show_window(hub);
    else
        object_error_obtrusive(nullptr, "parameter: missing parameter hub.");
}

extern "C" void param_hub_window_initclass(void)
{
    // s_window_class is set last, so a second call returns here once both classes stand.
    if (s_window_class)
        return;
    t_class* c = class_new("param_hub_windata", (method)windata_new, (method)windata_free,
                           (long)sizeof(t_windata), nullptr, A_GIMME, 0);
    if (!c)
        return;
    // Makes the box receive its saved attributes as a dictionary; windata_new gives up without
    // one.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_COLOR);
    const struct {
        method fn;
        const char* name;
    } methods[] = {
        {(method)windata_notify, "notify"},
        {(method)viewerbox_newpatcherview<t_windata, &t_windata::dataview>, "newpatcherview"},
        {(method)viewerbox_freepatcherview<t_windata, &t_windata::dataview>, "freepatcherview"},
        {(method)viewerbox_containersizechange<t_windata>, "containersizechange"},
        {(method)windata_getcelltext, "getcelltext"},
        {(method)windata_getcellmenu, "getcellmenu"},
        {(method)windata_getcellvalue, "getcellvalue"},
        {(method)windata_getcelleditable, "getcelleditable"},
        {(method)windata_getcelltextcolor, "getcelltextcolor"},
        {(method)windata_getrowobject, "getrowobject"},
        {(method)windata_selectedrow, "selectedrow"},
        {(method)windata_order_sort, "order_sort"},
        {(method)windata_sortdata, "sortdata"},
        {(method)windata_columnclue, "columnclue"},
        {(method)windata_cellclue, "cellclue"},
        {(method)windata_tool_paint, "tool_paint"},
        {(method)as_tool, "tool_rowcomponent"},
        {(method)tool_setvalue, "tool_setvalue"},
        {(method)as_label, "info_rowcomponent"},
        {(method)set_info, "info_setvalue"},
    };
    for (const auto& m : methods)
        class_addmethod(c, m.fn, m.name, A_CANT, 0);
    for (const Column& k : kColumns) {
        // The kind from the table picks the function that tells the view how to draw the cell;
        // anything but 1 and 5 is a label.
        method comp = k.kind == 1 ? (method)as_check : k.kind == 5 ? (method)as_menu
                                                                    : (method)as_label;
        class_addmethod(c, comp, message(k.name, "_rowcomponent")->name, A_CANT, 0);
        const char* s = stem(k.name);
        // Columns not named below, such as names, ranges and values, keep this setter and pass
        // their atoms on as they are. The others need one number, or a menu text turned into its
        // number.
        method set = (method)set_atoms;
        if (in_list(S(k.name), {"parameter_defer", "parameter_steps", "parameter_initial_enable",
                                "parameter_linknames", "parameter_order"}))
            set = (method)set_long;
        else if (in_list(S(k.name), {"parameter_lval", "parameter_exponent",
                                     "parameter_speedlim"}))
            set = (method)set_float;
        else if (!strcmp(s, "unitstyle"))
            set = (method)set_unitstyle;
        else if (!strcmp(s, "invisible"))
            set = (method)set_invisible;
        else if (!strcmp(s, "modmode"))
            set = (method)set_modmode;
        else if (!strcmp(s, "type"))
            set = (method)set_type;
        else if (!strcmp(s, "units"))
            set = (method)set_units;
        class_addmethod(c, set, message(k.name, "_setvalue")->name, A_CANT, 0);
    }
    // There is no such column in the table above, so its two methods are registered by hand.
    class_addmethod(c, (method)as_label, "mapping_index_rowcomponent", A_CANT, 0);
    class_addmethod(c, (method)set_long, "mapping_index_setvalue", A_CANT, 0);
    // The data view can be read from outside through "dv", but not set, because the box owns it.
    class_addattr(c, attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, (long)offsetof(t_windata, dataview)));
    toolpanel_addcolour(c, "brgba", (long)offsetof(t_windata, brgba), "1. 1. 1. 1.", false);
    toolpanel_addcolour(c, "frgba", (long)offsetof(t_windata, frgba), "0.95 0.95 0.95 1.",
                        false);
    class_addattr(c, attr_offset_new("rowheight", S("float64"), 0, nullptr, nullptr,
                                     (long)offsetof(t_windata, rowheight)));
    // The same height that windata_new starts with; the two have to be changed together.
    class_attr_addattr_parse(c, "rowheight", "default", "atom", 0, "18");
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 200. 200.");
    // The box class is needed by the window class that follows, so a failure here leaves both
    // pointers null and the window cannot be opened.
    if (class_register(S("box"), c) != 0)
        return;
    s_windata_class = c;

    // The window has no constructor of its own: window_new allocates it and fills in the fields.
    // It is registered under "nobox", because it is not placed in a patcher.
    c = class_new("param_hub_window", nullptr, (method)window_free, (long)sizeof(t_hubwindow),
                  nullptr, 0, 0);
    if (!c)
        return;
    class_addmethod(c, (method)window_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)window_getviewer, "getviewer", A_CANT, 0);
    class_addmethod(c, (method)window_getpatcherview, "getpatcherview", A_CANT, 0);
    class_addmethod(c, (method)window_updatecommand, "updatecommand", A_CANT, 0);
    if (class_register(S("nobox"), c) != 0)
        return;
    s_window_class = c;
}
