// objectpalette.cpp: the object palette. One instance for the process, bound
// to "__objectpalette__": a locked patcher of picture boxes laid out in a
// grid, one category at a time, under a tab bar of the categories. The
// holder window turns mouse and key events into questions to it; it answers,
// rebuilds its grid and makes the chosen object in the target view.
//
// Palette files and the model are outside input: a value of the wrong type
// leaves its box out (a required key) or is ignored (an optional one).

#include "browser/objectpalette.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/prefs_internal.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/binbuf.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/json.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/post.h"
#include "kiv/refpage.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "patcher/patcher_services.h"
#include "tools/clue.h"
#include "tools/tool_panel.h"
#include "view/view_clock.h"

namespace {

// Symbols are interned, so one spelling gives one pointer. The code below relies on this when it
// compares names with ==.
t_symbol* S(const char* s) { return gensym(s); }

constexpr t_fourcc kJsonType = KIV_FOURCC('J', 'S', 'O', 'N');
// The longest typed search. The buffer is one byte larger, which leaves room for the terminating
// zero after 128 characters.
constexpr long kSearchMax = 128;
// A gap longer than this between two printable keys, in milliseconds of the view clock, makes the
// next letter start a new word.
constexpr double kNewWordMs = 1000;
// Instance attributes the user's get and set do not see.
constexpr long kHiddenAttr = 768;

// The codes are negative, which keeps them out of the range 1 to 255 that palette_keyaction treats
// as typed characters.
enum {
    kKeySpace = -2,
    kKeyEscape = -3,
    kKeyReturn = -4,
    kKeyTab = -5,
    kKeyUp = -9,
    kKeyDown = -10,
    kKeyLeft = -11,
    kKeyRight = -12
};

// A named list of entries. The list holds pointers only: entries read from files are shared
// between categories and owned by the palette's fileentries, so freeing a category must not free
// them.
struct t_palettecategory {
    t_object ob;
    t_symbol* name;
    // Kept in palette order by insert_ordered, except for "Recent", where recent_front puts the
    // newest first.
    std::vector<t_dictionary*>* entries;
    long flags;  // bit 0: a prototype category, which has no tab
};

// The palette's whole state. The containers are held by pointer because object_alloc runs no C++
// constructors; objectpalette_startup creates them and objectpalette_test_reset deletes them.
struct t_objectpalette {
    t_object ob;
    // Entries taken from the palette files; prototypes and rejected boxes are not counted.
    long total;
    // The order matters: "All" is 0, "Recent" is 1, then the categories that files name, then
    // prototype categories. Tab indexes are used directly as indexes into this list, so a category
    // with a tab must not be added after one without.
    std::vector<t_palettecategory*>* categories;
    t_palettecategory* all;
    t_palettecategory* recent;
    // The picture boxes now in the patcher, in grid order. The patcher owns them, so this list has
    // to be emptied whenever they are deleted.
    std::vector<t_object*>* shown;
    // The name of the category on show. For a prototype category this is also the class name,
    // which create_prototype and write_clue depend on.
    t_symbol* current;
    t_object* patcher;
    t_rect rect;
    t_rect spacing;
    t_jrgba colour;
    t_object* tabs;
    double iconsize;
    long columns;
    double xstride, ystride;
    // When set, the next printable key starts a new search instead of extending the old one.
    char newword;
    double lastkeytime;  // on the view clock
    short textlength;
    char search[kSearchMax + 1];
    // Set while the grid shows a class's prototypes after palette_specialclick.
    char protomode;
    // The category to return to when the palette is hidden after palette_showrecent; null when
    // there is none.
    t_symbol* remembered;
    // The entries read from files, which "All" lists; prototype entries
    // belong to their category.
    std::vector<t_dictionary*>* fileentries;
    // The last layout result; layout_shown copies its parts into the separate fields above.
    PaletteGrid grid;
};

t_class* s_category_class = nullptr;
t_class* s_palette_class = nullptr;

// The symbol's thing field is the only link to the palette. It is null before startup and after a
// reset.
t_objectpalette* instance()
{
    return reinterpret_cast<t_objectpalette*>(S("__objectpalette__")->thing);
}

// ---- entries ----

t_symbol* entry_sym(t_dictionary* e, const char* key)
{
    // The dictionary getters return zero on success, so a non-zero result means the key is
    // missing. A missing key, a wrong type and a null entry all give null.
    t_atom a;
    if (!e || dictionary_getatom(e, S(key), &a) || atom_gettype(&a) != A_SYM)
        return nullptr;
    return atom_getsym(&a);
}

// A missing key and a stored 0 give the same answer, so 0 has to mean "not set" to callers. A
// float loses its fraction: 2.9 becomes 2.
t_atom_long entry_long(t_dictionary* e, const char* key)
{
    t_atom a;
    if (!e || dictionary_getatom(e, S(key), &a))
        return 0;
    if (atom_gettype(&a) == A_LONG)
        return atom_getlong(&a);
    if (atom_gettype(&a) == A_FLOAT)
        return (t_atom_long)atom_getfloat(&a);
    return 0;
}

// Unlike entry_sym this does not answer null, so goes_first can hand the name straight to strcmp.
t_symbol* entry_action(t_dictionary* e)
{
    t_symbol* s = entry_sym(e, "palette_action");
    return s ? s : S("");
}

bool entry_isproto(t_dictionary* e) { return entry_long(e, "isproto") != 0; }

// Palette order: where a new entry goes among a category's entries.
bool goes_first(t_dictionary* a, t_dictionary* b)
{
    // Three rules apply in turn: the "first" and "last" marks, then the numbers, then the action
    // names. Two entries with the same mark are decided by the later rules.
    t_symbol* const first = S("first");
    t_symbol* const last = S("last");
    t_symbol* oa = entry_sym(a, "palette_order");
    t_symbol* ob = entry_sym(b, "palette_order");
    const bool marked = oa == first || oa == last || ob == first || ob == last;
    if (marked && oa != ob) {
        if ((oa == first && ob != first) || (ob == last && oa != last))
            return true;
        if ((ob == first && oa != first) || (oa == last && ob != last))
            return false;
    }
    // A number of 0 counts as no number, and numbered entries go ahead of unnumbered ones.
    const t_atom_long na = entry_long(a, "palette_numerical_order");
    const t_atom_long nb = entry_long(b, "palette_numerical_order");
    if (na && !nb)
        return true;
    // On equal numbers the new entry goes before the one already there: with 5 and 5 the answer is
    // true both ways round. This is therefore no strict ordering and must not be given to
    // std::sort; insert_ordered only uses it to find a place.
    if (na && nb)
        return nb >= na;
    if (!na && nb)
        return false;
    // strcmp compares bytes, so capitals come before small letters. An equal name gives false,
    // which puts the new entry after the old one.
    return strcmp(entry_action(a)->name, entry_action(b)->name) < 0;
}

void insert_ordered(t_palettecategory* c, t_dictionary* e)
{
    // Walks to the first entry that the new one precedes and inserts there, or appends when there
    // is none. It does not look for duplicates; callers that could add an entry twice must check
    // first.
    std::vector<t_dictionary*>& list = *c->entries;
    auto at = std::find_if(list.begin(), list.end(),
                           [&](t_dictionary* b) { return goes_first(e, b); });
    list.insert(at, e);
}

// ---- categories ----

void category_free(t_palettecategory* c)
{
    // Runs as the class's free method. Only the list goes: prototype entries have to be freed by
    // free_prototype_entries beforehand, since nothing else points to them.
    delete c->entries;
    c->entries = nullptr;
}

// Compares symbol pointers and gives null for an unknown name, which callers use as a test that
// the category exists.
t_palettecategory* category_find(t_objectpalette* x, t_symbol* name)
{
    for (t_palettecategory* c : *x->categories)
        if (c->name == name)
            return c;
    return nullptr;
}

// Does not check whether the name is taken, so callers look it up first. The new category goes to
// the end, which leaves the indexes of existing tabs as they were. Null when the allocation fails.
t_palettecategory* category_make(t_objectpalette* x, t_symbol* name, long flags)
{
    auto* c = (t_palettecategory*)object_alloc(s_category_class);
    if (!c)
        return nullptr;
    c->name = name;
    c->entries = new std::vector<t_dictionary*>();
    c->flags = flags;
    x->categories->push_back(c);
    return c;
}

void append_entry(t_objectpalette* x, t_dictionary* e)
{
    long n = 0;
    t_atom* av = nullptr;
    if (!dictionary_getatoms(e, S("palette_category"), &n, &av) && av) {
        for (long i = 0; i < n; i++) {
            // "All" is skipped because the entry is added to it once below, whatever the file
            // says. Without the skip an entry naming "All" would be listed there twice.
            if (atom_gettype(av + i) != A_SYM || atom_getsym(av + i) == S("All"))
                continue;
            t_symbol* name = atom_getsym(av + i);
            // A category comes into being when an entry first names it, so the order of the tabs
            // follows the order in which the files are read.
            t_palettecategory* c = category_find(x, name);
            if (!c)
                c = category_make(x, name, 0);
            // A name twice in one entry lists it once.
            if (c && std::find(c->entries->begin(), c->entries->end(), e) == c->entries->end())
                insert_ordered(c, e);
        }
    }
    insert_ordered(x->all, e);
}

// ---- reading the files ----

// The keys a palette entry keeps, with the type each must have; a wrong
// type in a required key leaves the box out.
bool entry_from_box(t_dictionary* found, t_dictionary** out)
{
    *out = nullptr;
    // Both required keys must hold a usable symbol before anything is allocated, so a rejected box
    // leaves nothing to free.
    t_atom a;
    for (const char* key : {"palette_action", "pic"})
        if (dictionary_getatom(found, S(key), &a) || atom_gettype(&a) != A_SYM ||
            atom_getsym(&a) == S(""))
            return false;
    // The entry is a new dictionary holding only the kept keys, because read_palette_file frees
    // the box straight afterwards. On true the caller owns the entry.
    t_dictionary* e = dictionary_new();
    if (!e)
        return false;
    dictionary_appendsym(e, S("palette_action"), entry_sym(found, "palette_action"));
    dictionary_appendsym(e, S("pic"), entry_sym(found, "pic"));
    long n = 0;
    t_atom* av = nullptr;
    // Atoms that are not symbols are dropped without rejecting the box. If none remain the key is
    // left out, and the entry then appears only in "All".
    if (!dictionary_getatoms(found, S("palette_category"), &n, &av) && av && n > 0) {
        std::vector<t_atom> names;
        for (long i = 0; i < n; i++)
            if (atom_gettype(av + i) == A_SYM)
                names.push_back(av[i]);
        if (!names.empty())
            dictionary_appendatoms(e, S("palette_category"), (long)names.size(), names.data());
    }
    for (const char* key : {"palette_caption", "palette_order"})
        if (t_symbol* s = entry_sym(found, key))
            dictionary_appendsym(e, S(key), s);
    // The number is stored as a whole number, so 2.7 sorts as 2, and 0.5 becomes 0, which
    // goes_first reads as no number.
    if (!dictionary_getatom(found, S("palette_numerical_order"), &a) &&
        (atom_gettype(&a) == A_LONG || atom_gettype(&a) == A_FLOAT))
        dictionary_appendlong(e, S("palette_numerical_order"),
                              entry_long(found, "palette_numerical_order"));
    *out = e;
    return true;
}

void read_palette_file(t_objectpalette* x, const char* name, short folder)
{
    // A file that fails is reported and skipped; the remaining files are still read.
    t_dictionary* d = nullptr;
    if (dictionary_read(name, folder, &d) || !d) {
        cpost("object palette: %s could not be read\n", name);
        return;
    }
    // The query takes its key lists as arrays ended by a null pointer.
    t_symbol* required[] = {S("palette_action"), S("pic"), nullptr};
    t_symbol* optional[] = {S("palette_category"), S("palette_caption"), S("palette_order"),
                            S("palette_numerical_order"), nullptr};
    long n = 0;
    t_atom* found = nullptr;
    if (jpatcher_dictionary_query(d, nullptr, required, optional, &n, &found)) {
        cpost("object palette: %s is no patcher\n", name);
        object_free(d);
        return;
    }
    long skipped = 0;
    for (long i = 0; i < n; i++) {
        auto* box = (t_dictionary*)atom_getobj(found + i);
        t_dictionary* e = nullptr;
        if (entry_from_box(box, &e)) {
            // fileentries owns the entry; append_entry then puts the same pointer into "All" and
            // the categories it names.
            x->fileentries->push_back(e);
            append_entry(x, e);
            x->total++;
        } else {
            skipped++;
        }
        // The boxes from the query, the array that holds them and the file's dictionary are freed
        // separately, whether or not the box gave an entry.
        object_free(box);
    }
    if (found)
        sysmem_freeptr(found);
    if (skipped)
        cpost("object palette: %s: %ld boxes of the wrong types left out\n", name, skipped);
    object_free(d);
}

void read_palette_files(t_objectpalette* x)
{
    // With no "object-palettes" folder the palette simply has no file entries. A zero result from
    // nameinpath means the folder was found.
    short folder = 0;
    if (nameinpath("object-palettes", &folder) || !folder)
        return;
    t_folderstate* f = path_openfolder(folder);
    if (!f)
        return;
    // The names are gathered before any file is read, so that they can be sorted. The reading
    // order decides the tab order and how ties in goes_first fall, so it must be the same from run
    // to run.
    std::vector<std::string> names;
    char name[PATH_NAME_SIZE];
    t_fourcc type = 0;
    while (path_foldernextfile(f, &type, name, 0))
        if (type == kJsonType)
            names.push_back(name);
    path_closefolder(f);
    // The folder's listing has no order of its own on this system.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        read_palette_file(x, n.c_str(), folder);
}

// Four numbers of a model box's value key; false when absent or malformed.
bool four_numbers(t_dictionary* box, const char* key, double out[4])
{
    // Values after the fourth are ignored. On false some of the outputs may already be written, so
    // callers should pass a scratch array and copy it only on true.
    long n = 0;
    t_atom* av = nullptr;
    if (dictionary_getatoms(box, S(key), &n, &av) || !av || n < 4)
        return false;
    for (long i = 0; i < 4; i++) {
        if (atom_gettype(av + i) != A_LONG && atom_gettype(av + i) != A_FLOAT)
            return false;
        out[i] = atom_getfloat(av + i);
    }
    return true;
}

void read_model(t_objectpalette* x, bool keeprect)
{
    // These defaults stand for whatever the model file does not supply, and for everything when
    // there is no model file.
    double size[4] = {78, 289, 554, 256};
    double spacing[4] = {12, 40, 60, 80};
    double colour[4] = {0, 0, 0, 0.6};
    short folder = 0;
    t_dictionary* d = nullptr;
    if (!nameinpath("models", &folder) && folder &&
        !dictionary_read("palette-model.json", folder, &d) && d) {
        t_symbol* required[] = {S("kivclass"), nullptr};
        t_symbol* optional[] = {S("palette_size"), S("palette_icon_spacing"), S("palette_color"),
                                S("patching_rect"), S("color"), nullptr};
        long n = 0;
        t_atom* boxes = nullptr;
        jpatcher_dictionary_query(d, nullptr, required, optional, &n, &boxes);
        // The marker key tells which setting a box is for, and the value key holds its four
        // numbers; the marker's own value is not read. One box may carry several markers.
        struct Setting {
            const char* marker;
            const char* value;
            double* into;
            bool taken;
        } settings[] = {{"palette_size", "patching_rect", size, false},
                        {"palette_icon_spacing", "patching_rect", spacing, false},
                        {"palette_color", "color", colour, false}};
        for (long i = 0; i < n; i++) {
            auto* box = (t_dictionary*)atom_getobj(boxes + i);
            for (Setting& s : settings) {
                if (s.taken || !dictionary_hasentry(box, S(s.marker)))
                    continue;
                // The first box with a marker settles that setting even if its numbers are
                // malformed: the default then stays and later boxes with the same marker are not
                // looked at.
                s.taken = true;
                double v[4];
                if (four_numbers(box, s.value, v))
                    std::copy(v, v + 4, s.into);
            }
            object_free(box);
        }
        if (boxes)
            sysmem_freeptr(boxes);
        object_free(d);
    }
    // With keeprect the caller's rectangle is left alone, while spacing and colour still come from
    // the model.
    if (!keeprect)
        x->rect = {size[0], size[1], size[2], size[3]};
    x->spacing = {spacing[0], spacing[1], spacing[2], spacing[3]};
    x->colour = {colour[0], colour[1], colour[2], colour[3]};
}

// ---- prototypes ----

void prototype_category(t_objectpalette* x, t_symbol* classname)
{
    // The category is made before the count is checked, so a class without prototypes still gets
    // one, empty and without a tab. A file category of the same name is reused and keeps its
    // flags.
    t_palettecategory* c = category_find(x, classname);
    if (!c)
        c = category_make(x, classname, 1);
    if (!c || prototype_count(classname) <= 0)
        return;
    // The class's plain entry is put among its prototypes, so an ordinary instance can be made
    // from there too. Prototypes are marked "last", so it precedes them unless it has that mark as
    // well. The pointer is shared and not owned here.
    for (t_dictionary* e : *x->all->entries)
        if (entry_action(e) == classname) {
            insert_ordered(c, e);
            break;
        }
    long n = 0;
    t_atom* names = nullptr;
    if (prototype_getlist(classname, nullptr, &n, &names) || !names)
        return;
    for (long i = 0; i < n; i++) {
        t_symbol* name = atom_gettype(names + i) == A_SYM ? atom_getsym(names + i) : nullptr;
        if (!name || name == S(""))
            continue;
        // This entry belongs to the category alone; the isproto key below is what lets
        // free_prototype_entries recognise it later.
        t_dictionary* e = dictionary_new();
        if (!e)
            continue;
        dictionary_appendsym(e, S("kivclass"), S("fpic"));
        dictionary_appendsym(e, S("palette_action"), name);
        dictionary_appendlong(e, S("isproto"), 1);
        dictionary_appendsym(e, S("palette_caption"), name);
        dictionary_appendsym(e, S("palette_order"), S("last"));
        t_dictionary* proto = nullptr;
        long pn = 0;
        t_atom* preview = nullptr;
        // Only plain values are copied: anything else belongs to the file's
        // dictionary, which goes below.
        std::vector<t_atom> data;
        if (!prototype_getdictionary(classname, name, &proto) && proto &&
            !dictionary_getatoms(proto, S("preview_image"), &pn, &preview) && preview)
            for (long k = 0; k < pn; k++)
                if (atom_gettype(preview + k) == A_SYM || atom_gettype(preview + k) == A_LONG ||
                    atom_gettype(preview + k) == A_FLOAT)
                    data.push_back(preview[k]);
        // Either the preview data or the general picture is stored, not both, because
        // build_category uses "pic" when it is present and only otherwise looks at the data.
        if (!data.empty())
            dictionary_appendatoms(e, S("previewimagedata"), (long)data.size(), data.data());
        else
            dictionary_appendsym(e, S("pic"), S("generic.svg"));
        if (proto)
            object_free(proto);
        insert_ordered(c, e);
    }
    sysmem_freeptr(names);
}

void free_prototype_entries(t_palettecategory* c)
{
    // Only prototype entries are freed; the class's plain entry is still in use by "All" and other
    // lists. The list is emptied completely, so prototype_category has to put the plain entry
    // back.
    for (t_dictionary* e : *c->entries)
        if (entry_isproto(e))
            object_free(e);
    c->entries->clear();
}

// ---- the grid ----

t_object* make_box(t_object* patcher, t_dictionary* box)
{
    // Takes over the box dictionary in either case: it is freed directly when the wrapper cannot
    // be made, and otherwise goes with the wrapper. Callers must not use or free it afterwards.
    t_dictionary* w = dictionary_new();
    if (!w) {
        object_free(box);
        return nullptr;
    }
    dictionary_appenddictionary(w, S("box"), (t_object*)box);
    t_object* made = newobject_fromdictionary(patcher, w);
    object_free(w);
    return made;
}

void add_hidden_sym(t_object* box, const char* name, t_symbol* value)
{
    // Meant for a newly made box, as it adds the attribute without checking for an existing one.
    t_atom a;
    atom_setsym(&a, value);
    object_addattr_atoms(box, name, "symbol", kHiddenAttr, 1, &a);
}

void add_hidden_long(t_object* box, const char* name, t_atom_long value)
{
    // An existing attribute is updated in place, because palette_updateprototypes sets the count
    // again on boxes that may already have it.
    if (object_attr_get(box, S(name))) {
        object_attr_setlong(box, S(name), value);
        return;
    }
    t_atom a;
    atom_setlong(&a, value);
    object_addattr_atoms(box, name, "long", kHiddenAttr, 1, &a);
}

t_symbol* box_action(t_object* box)
{
    // Null means that the box is not one of the palette's pictures, such as the tab bar. Clearing,
    // clicking and clues all depend on this distinction.
    if (!box || !object_attr_get(box, S("palette_action")))
        return nullptr;
    return object_attr_getsym(box, S("palette_action"));
}

void layout_shown(t_objectpalette* x, long n)
{
    // Must run before cell_rect for a new number of pictures or a new size. The layout gives at
    // least one column even for n = 0, so the division in cell_rect holds.
    x->grid = objectpalette_layout(x->rect, x->spacing, n);
    x->columns = x->grid.columns;
    x->xstride = x->grid.xstride;
    x->ystride = x->grid.ystride;
    x->iconsize = x->grid.iconsize;
}

t_rect cell_rect(t_objectpalette* x, long i)
{
    // Cells fill row by row. With 8 columns, strides of 64 and spacing 12 by 40, picture 10 is in
    // column 2 of row 1: x = 2 * 64 + 12 = 140, y = 64 + 40 = 104, and its side is 64 - 12 = 52.
    const long col = i % x->columns, row = i / x->columns;
    return {col * x->xstride + x->spacing.x, row * x->ystride + x->spacing.y, x->iconsize,
            x->iconsize};
}

void build_category(t_objectpalette* x, t_symbol* name)
{
    // Adds boxes without removing the old ones, so clear_grid has to come first when a grid is
    // already there. With no such category or no patcher nothing changes, not even the current
    // name.
    t_palettecategory* c = category_find(x, name);
    if (!c || !x->patcher)
        return;
    // The loop runs over a copy of the list, so a change to the category while boxes are being
    // made cannot invalidate it.
    const std::vector<t_dictionary*> entries = *c->entries;
    layout_shown(x, (long)entries.size());
    x->shown->clear();
    for (size_t i = 0; i < entries.size(); i++) {
        t_dictionary* e = entries[i];
        // The cell follows from the entry's index, so a box that cannot be made leaves its cell
        // empty.
        const t_rect r = cell_rect(x, (long)i);
        t_dictionary* d = dictionary_sprintf(
            "@kivclass fpic @patching_rect %.6f %.6f %.6f %.6f @autofit 1", r.x, r.y, r.width,
            r.height);
        if (!d)
            continue;
        long pn = 0;
        t_atom* preview = nullptr;
        if (t_symbol* pic = entry_sym(e, "pic"))
            dictionary_appendsym(d, S("pic"), pic);
        else if (!dictionary_getatoms(e, S("previewimagedata"), &pn, &preview) && preview)
            dictionary_appendatoms(d, S("data"), pn, preview);
        t_object* box = make_box(x->patcher, d);
        if (!box)
            continue;
        t_symbol* action = entry_action(e);
        add_hidden_sym(box, "palette_action", action);
        if (t_symbol* caption = entry_sym(e, "palette_caption"))
            add_hidden_sym(box, "palette_caption", caption);
        // The count tells palette_specialcount that a class has prototypes to offer. A prototype
        // has none of its own, so it gets the isproto mark instead.
        const long protos = entry_isproto(e) ? 0 : prototype_count(action);
        if (protos > 0)
            add_hidden_long(box, "palette_protocount", protos);
        if (entry_isproto(e))
            add_hidden_long(box, "isproto", 1);
        x->shown->push_back(box);
    }
    x->current = name;
}

void clear_grid(t_objectpalette* x)
{
    if (!x->patcher)
        return;
    // The boxes are collected first and deleted afterwards, since deleting one during the walk
    // would break the chain that jbox_get_nextobject follows.
    std::vector<t_object*> doomed;
    // The tab bar stays across category changes. Comment boxes go together with the pictures even
    // though they have no action.
    for (t_object* b = jpatcher_get_firstobject(x->patcher); b; b = jbox_get_nextobject(b))
        if (b != x->tabs && (box_action(b) || jbox_get_kivclass(b) == S("comment")))
            doomed.push_back(b);
    for (t_object* b : doomed)
        object_method(x->patcher, S("deleteobj"), b);
    x->shown->clear();
}

void switch_category(t_objectpalette* x, t_symbol* name)
{
    // Checked before clearing: otherwise an unknown name would leave the user with an empty grid.
    if (!category_find(x, name))
        return;
    clear_grid(x);
    build_category(x, name);
}

// ---- the tab bar ----

void make_tabs(t_objectpalette* x)
{
    // The bar is inset by 12 on both sides, hence the width less 24: a palette 554 wide gets a bar
    // of 530.
    const t_rect& r = x->rect;
    t_dictionary* d = dictionary_sprintf(
        "@kivclass tab @patching_rect %.6f %.6f %.6f %.6f @fontsize 11.6 @fontname Arial "
        "@fontface bold @mode 1\t\t@round 18 @textcolor 1. 1. 1. 1. @tabcolor .28 .28 .28 .49 "
        "@htextcolor 1. .71 .26 1. @htabcolor .28 .28 .28 .86\t\t@clicktextcolor 1. 1. 1. 1. "
        "@clicktabcolor .28 .28 .28 .6 @hovertextcolor .78 .78 .78 1. "
        "@hovertabcolor .28 .28 .28 .4  @spacing_x 8",
        12., 8., r.width - 24, 22.);
    if (!d)
        return;
    // The names go in as atoms: any number, any length, blanks and all.
    std::vector<t_atom> names;
    // Prototype categories have no tab and are reached through palette_specialclick.
    for (t_palettecategory* c : *x->categories)
        if (!(c->flags & 1)) {
            t_atom a;
            atom_setsym(&a, c->name);
            names.push_back(a);
        }
    dictionary_appendatoms(d, S("tabs"), (long)names.size(), names.data());
    x->tabs = make_box(x->patcher, d);
    if (!x->tabs) {
        cpost("object palette: no tab bar\n");
        return;
    }
    // Selects tab 0, which is "All". That category is already on show, so palette_notify would
    // have nothing to switch.
    object_method(x->tabs, S("int"), (void*)0);
    toolpanel_attach(&x->ob, x->tabs);
}

// ---- the clue ----

t_symbol* caption_of(t_object* box)
{
    // Falls back to the action name when there is no usable caption, so a picture box has text to
    // show and to search by. Null is left for boxes without an action.
    if (!box || !object_attr_get(box, S("palette_caption")))
        return box_action(box);
    t_symbol* c = object_attr_getsym(box, S("palette_caption"));
    return c && c != S("") ? c : box_action(box);
}

void write_clue(t_objectpalette* x, t_object* box)
{
    t_symbol* action = box_action(box);
    if (!action)
        return;
    // A prototype's action is the prototype's name, not a class, so the description is looked up
    // under the current category, which bears the class name.
    const bool proto = object_attr_get(box, S("isproto")) && object_attr_getlong(box, S("isproto"));
    t_symbol* refclass = proto ? x->current : action;
    const char* description = "No description available";
    if (t_dictionary* info = object_refpage_get_class_info_fromclassname(refclass)) {
        t_symbol* digest = nullptr;
        if (!dictionary_getsym(info, S("digest"), &digest) && digest && digest != S(""))
            description = digest->name;
    }
    std::string title, text;
    if (proto) {
        title = action->name;
        // A known file suffix is removed from the title: "dark.json" shows as "dark", while
        // "dark.v2" stays whole. A name that begins with its only dot is kept, as the title would
        // otherwise be empty.
        const size_t dot = title.rfind('.');
        if (dot != std::string::npos && dot > 0) {
            const std::string suffix = title.substr(dot);
            if (suffix == ".json" || suffix == ".kivproto")
                title.resize(dot);
        }
        text = std::string(description) + ". Click to create a prototype instance of the " +
               x->current->name + " object";
    } else {
        // caption_of cannot give null here, because the action was checked at the top.
        title = caption_of(box)->name;
        text = std::string(description) + ". Click to create an instance of the " +
               action->name + " object";
    }
    jclue_writetext(0, title.c_str(), text.c_str());
}

// ---- making the object ----

void recent_front(t_objectpalette* x, t_symbol* action)
{
    // Making the same object again leaves the list as it is. Only the list changes here; a
    // "Recent" grid on show is rebuilt the next time that category is switched to.
    std::vector<t_dictionary*>& recent = *x->recent->entries;
    if (!recent.empty() && entry_action(recent.front()) == action)
        return;
    t_dictionary* found = nullptr;
    // Only file entries go into "Recent". A prototype's name normally matches none of them, and
    // then the list stays unchanged.
    for (t_dictionary* e : *x->all->entries)
        if (entry_action(e) == action && !entry_isproto(e)) {
            found = e;
            break;
        }
    if (!found)
        return;
    // Any earlier place is removed before the insertion at the front, so an entry appears once.
    recent.erase(std::remove(recent.begin(), recent.end(), found), recent.end());
    recent.insert(recent.begin(), found);
}

bool target_takes_objects(t_object* target)
{
    // New objects go only into an unlocked patcher view; a missing target, another kind of object
    // or a locked view is refused.
    return target && object_classname(target) == S("patcherview") &&
           !patcherview_get_locked(target);
}

void send_newobjects(t_object* target, t_dictionary* wrapped)
{
    // The dictionary must have the wrapped form, with the object's own keys under "box". The
    // caller still frees it afterwards.
    object_method(target, S("newobjects"), wrapped);
}

void create_prototype(t_objectpalette* x, t_object* target, t_symbol* name)
{
    // The prototype's name says nothing about its class, so this only works while that class's
    // category is the current one.
    t_symbol* classname = x->current;
    t_dictionary* d = nullptr;
    // The dictionary form is tried first. Once there is a dictionary the binbuf form is not tried,
    // even if no usable box is found in it.
    if (!prototype_getdictionary(classname, name, &d) && d) {
        t_object* boxes = nullptr;
        long n = 0;
        t_atom* av = nullptr;
        if (!dictionary_getatomarray(d, S("boxes"), &boxes) && boxes)
            atomarray_getatoms((t_atomarray*)boxes, &n, &av);
        // The file's content is checked step by step before the casts: the first element must be
        // an object and a dictionary. Further boxes in the prototype are not used.
        if (n > 0 && atom_gettype(av) == A_OBJ && atom_getobj(av) &&
            object_classname((t_object*)atom_getobj(av)) == S("dictionary")) {
            auto* first = (t_dictionary*)atom_getobj(av);
            t_object* box = nullptr;
            if (!dictionary_getdictionary(first, S("box"), &box) && box) {
                // The name is written into the box before sending, so the new object carries the
                // prototype it came from.
                dictionary_appendsym((t_dictionary*)box, S("prototypename"), name);
                send_newobjects(target, first);
            }
        }
        // The first box belongs to this dictionary, so it may only be freed after the message has
        // been sent.
        object_free(d);
        return;
    }
    void* b = nullptr;
    if (!prototype_getbinbuf(classname, name, &b) && b)
        object_method(target, S("prototype_binbuf"), b, name);
    if (b)
        freeobject((t_object*)b);
}

long create_object(t_objectpalette* x, t_object* target, t_object* box)
{
    // A refusal returns 0 before "Recent" or the clue is touched.
    t_symbol* action = box_action(box);
    if (!action || action == S("") || !target_takes_objects(target))
        return 0;
    const bool proto = object_attr_get(box, S("isproto")) && object_attr_getlong(box, S("isproto"));
    recent_front(x, action);
    if (proto) {
        create_prototype(x, target, action);
    } else if (t_dictionary* d = dictionary_sprintf("@patching_position 0. 0. @orderfront 1")) {
        dictionary_appendsym(d, S("kivclass"), action);
        t_dictionary* w = dictionary_new();
        if (w) {
            // From here the wrapper owns the inner dictionary and frees it. Only when there is no
            // wrapper must it be freed by itself.
            dictionary_appenddictionary(w, S("box"), (t_object*)d);
            send_newobjects(target, w);
            object_free(w);
        } else {
            object_free(d);
        }
    }
    jclue_clear();
    return 1;
}

// ---- typing ----

// The shown box whose caption best matches what was typed.
t_object* search_best(t_objectpalette* x)
{
    // One pass keeps the best box so far and compares the next caption with it letter by letter,
    // deciding at the first place where they differ. Captions that agree over the typed length
    // leave the earlier box in place.
    const std::string typed(x->search, (size_t)x->textlength);
    t_object* best = nullptr;
    const char* bc = nullptr;
    for (t_object* box : *x->shown) {
        t_symbol* cs = caption_of(box);
        if (!cs)
            continue;
        const char* cc = cs->name;
        if (!best) {
            best = box;
            bc = cc;
            continue;
        }
        const size_t blen = strlen(bc), clen = strlen(cc);
        for (size_t i = 0; i < typed.size(); i++) {
            // A best caption that has run out of letters gives way to the candidate; a candidate
            // that has run out, below, loses.
            if (i >= blen) {
                best = box, bc = cc;
                break;
            }
            if (i >= clen)
                break;
            const unsigned char b = (unsigned char)bc[i], c = (unsigned char)cc[i],
                                t = (unsigned char)typed[i];
            if (b == c)
                continue;
            // An exact match of the typed letter wins. For "me", "matrix" and "metro" agree on m;
            // at the second letter only "metro" has the e, so it takes over.
            if (b == t)
                break;
            if (c == t) {
                best = box, bc = cc;
                break;
            }
            // Neither letter matches. If both lie above the typed one, the later box is taken. If
            // both lie below, the closer wins: for "mz", "midi" (i is 17 below z) beats "metro" (e
            // is 21 below). If they lie on opposite sides the best stays.
            if (b > t && c > t) {
                best = box, bc = cc;
            } else if (b < t && c < t) {
                if (t - c < t - b)
                    best = box, bc = cc;
            }
            break;
        }
    }
    // Only the first letter has to match in the end, so "mz" still answers "midi", while a first
    // letter that the best caption lacks answers null.
    if (!best || typed.empty() || bc[0] != typed[0])
        return nullptr;
    return best;
}

long shown_index(t_objectpalette* x, t_object* box)
{
    // Gives -1 for a box not in the grid, including a null one, which arrow_target reads as
    // nothing highlighted.
    auto it = std::find(x->shown->begin(), x->shown->end(), box);
    return it == x->shown->end() ? -1 : (long)(it - x->shown->begin());
}

// The answer for an arrow key: a box, never beyond either end.
t_object* arrow_target(t_objectpalette* x, t_object* highlighted, long key)
{
    const std::vector<t_object*>& shown = *x->shown;
    if (shown.empty())
        return nullptr;
    const long at = shown_index(x, highlighted);
    // With nothing highlighted, right and down enter at the first box, left and up at the last.
    if (at < 0)
        return key == kKeyRight || key == kKeyDown ? shown.front() : shown.back();
    const long step = key == kKeyRight ? 1 : key == kKeyLeft ? -1 : key == kKeyDown ? x->columns
                                                                                     : -x->columns;
    // Up and down move by one row of columns. With 10 boxes in 4 columns, down from 5 gives 9,
    // while down from 7 would give 11 and so stays at 7.
    const long to = at + step;
    return to < 0 || to >= (long)shown.size() ? highlighted : shown[(size_t)to];
}

void answer_long(t_atom* rv, long v)
{
    // The sender may not want an answer, so a null answer atom is accepted.
    if (rv)
        atom_setlong(rv, v);
}

void answer_obj(t_atom* rv, t_object* o)
{
    if (rv)
        atom_setobj(rv, o);
}

// The holder's atoms: (target view, palette view, box [, key]).
bool holder_args(long ac, t_atom* av, t_object** target, t_object** box)
{
    *target = *box = nullptr;
    // True only means that there were enough atoms. Target and box can still be null when their
    // atoms are not objects, so callers check those they need.
    if (ac < 3 || !av)
        return false;
    if (atom_gettype(av) == A_OBJ)
        *target = (t_object*)atom_getobj(av);
    if (atom_gettype(av + 2) == A_OBJ)
        *box = (t_object*)atom_getobj(av + 2);
    return true;
}

// ---- messages ----

t_kiv_err palette_clickaction(t_objectpalette* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    t_object *target, *box;
    // The answer is set before any test, so the early returns below leave a defined value.
    answer_long(rv, 0);
    if (!holder_args(ac, av, &target, &box) || !box)
        return 0;
    // -1 marks the tab bar apart from 0, nothing made, and 1 from create_object.
    if (box == x->tabs) {
        answer_long(rv, -1);
        return 0;
    }
    if (box_action(box)) {
        answer_long(rv, create_object(x, target, box));
        return 0;
    }
    t_symbol* tab = nullptr;
    if (object_attr_get(box, S("palette_tab_action")))
        tab = object_attr_getsym(box, S("palette_tab_action"));
    if (tab && tab != x->current && category_find(x, tab)) {
        // Cleared because a switch by tab leaves the prototype view; otherwise
        // palette_specialcount would go on answering 0.
        x->protomode = 0;
        switch_category(x, tab);
    }
    return 0;
}

t_kiv_err palette_caption(t_objectpalette* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    t_object *target, *box;
    // An answer is set even for a missing box; the clue is written only for picture boxes.
    if (rv)
        atom_setsym(rv, S(""));
    if (!holder_args(ac, av, &target, &box) || !box)
        return 0;
    t_symbol* c = caption_of(box);
    if (rv)
        atom_setsym(rv, c ? c : S(""));
    if (box_action(box))
        write_clue(x, box);
    return 0;
}

t_kiv_err palette_trackaction(t_objectpalette* x, t_symbol* s, long ac, t_atom* av, t_atom* rv)
{
    t_object *target, *box;
    // The tab bar has no caption of its own. It answers a special symbol and shows a general clue;
    // other boxes are handled by palette_caption.
    if (holder_args(ac, av, &target, &box) && box && box == x->tabs) {
        if (rv)
            atom_setsym(rv, S("__track__"));
        jclue_writemessage("objectpalette", "tab");
        return 0;
    }
    return palette_caption(x, s, ac, av, rv);
}

t_kiv_err palette_keyaction(t_objectpalette* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    t_object *target, *box;
    answer_long(rv, 0);
    if (!holder_args(ac, av, &target, &box) || ac < 4 || atom_gettype(av + 3) != A_LONG)
        return 0;
    const long key = (long)atom_getlong(av + 3);
    const double now = viewclock_now();
    // The range test must come before isprint, which is undefined for negative codes such as the
    // arrow keys.
    const bool printable = key >= 1 && key <= 255 && isprint((int)key);
    if (printable) {
        // The time is measured from the last printable key, not from the start of the word. Keys
        // at 0, 400 and 1300 ms form one word; one at 2400, after a gap of 1100, starts another.
        if (now - x->lastkeytime > kNewWordMs)
            x->newword = 1;
        x->lastkeytime = now;
    } else {
        // Any other key after a letter ends the word.
        x->newword = 1;
    }
    switch (key) {
    case kKeyRight:
    case kKeyLeft:
    case kKeyDown:
    case kKeyUp:
        // The arrows and the search answer with the box to highlight, the other keys with a
        // number.
        answer_obj(rv, arrow_target(x, box, key));
        return 0;
    case kKeyTab:
        // Tab only moves the tab bar; the category change comes back through palette_notify when
        // the active tab changes.
        if (x->tabs)
            object_method(x->tabs, S(jkeyboard_getcurrentmodifiers() & 2 ? "prev" : "next"));
        return 0;
    case kKeyReturn:
        if (box && box_action(box))
            answer_long(rv, create_object(x, target, box));
        return 0;
    case kKeyEscape:
        answer_long(rv, 1);
        return 0;
    default:
        break;
    }
    if (!printable)
        return 0;
    // A full buffer also starts over, so the letter goes to index 127 at most and the terminating
    // zero to 128, the last byte.
    if (x->newword || x->textlength >= kSearchMax) {
        x->textlength = 0;
        x->newword = 0;
    }
    x->search[x->textlength++] = (char)tolower((int)key);
    x->search[x->textlength] = 0;
    answer_obj(rv, search_best(x));
    return 0;
}

t_kiv_err palette_specialcount(t_objectpalette* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    t_object *target, *box;
    answer_long(rv, 0);
    // While prototypes are shown the answer stays 0, since the class's plain entry among them
    // would otherwise offer the category already on show.
    if (x->protomode || !holder_args(ac, av, &target, &box) || !box ||
        !object_attr_get(box, S("palette_protocount")))
        return 0;
    answer_long(rv, (long)object_attr_getlong(box, S("palette_protocount")));
    return 0;
}

t_kiv_err palette_specialclick(t_objectpalette* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    t_object *target, *box;
    answer_long(rv, 0);
    if (!holder_args(ac, av, &target, &box))
        return 0;
    t_symbol* action = box_action(box);
    // An action without a category, or the one already on show, leaves the grid alone and answers
    // 0.
    if (!action || action == x->current || !category_find(x, action))
        return 0;
    switch_category(x, action);
    x->protomode = 1;
    // -1 stands for no chosen tab. palette_notify returns early on a negative index, so this does
    // not clear the mode just set.
    if (x->tabs)
        object_method(x->tabs, S("int"), (void*)-1);
    answer_long(rv, 1);
    return 0;
}

void palette_resizeaction(t_objectpalette* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 2 || !av)
        return;
    // Only the size changes; the position in rect is kept.
    x->rect.width = atom_getfloat(av);
    x->rect.height = atom_getfloat(av + 1);
    // The pictures move to their new cells; the boxes stay.
    layout_shown(x, (long)x->shown->size());
    for (size_t i = 0; i < x->shown->size(); i++) {
        t_rect r = cell_rect(x, (long)i);
        jbox_set_patching_rect((*x->shown)[i], &r);
    }
}

void palette_invisaction(t_objectpalette* x)
{
    // Goes back only if "Recent" is still on show, so a category the user chose in the meantime
    // stays. The memory is cleared either way.
    if (x->remembered && x->current == S("Recent") && x->remembered != x->current)
        switch_category(x, x->remembered);
    x->remembered = nullptr;
}

void palette_holderoptions(t_objectpalette*, int64_t* options)
{
    if (options)
        *options = 3;
}

void palette_getrect(t_objectpalette* x, t_rect* r)
{
    if (r)
        *r = x->rect;
}

void palette_getcategories(t_objectpalette* x, std::vector<t_palettecategory*>** out)
{
    // Hands out the palette's own list, not a copy; the palette still owns it.
    if (out)
        *out = x->categories;
}

void palette_showrecent(t_objectpalette* x)
{
    if (x->current == S("Recent"))
        return;
    // Stored only when "Recent" is not already on show, so a repeated call does not overwrite the
    // category to return to.
    x->remembered = x->current;
    // Index 1 is "Recent", the second category made at startup. Without a tab bar the category is
    // switched directly.
    if (x->tabs)
        object_method(x->tabs, S("set"), (void*)1);
    else
        switch_category(x, S("Recent"));
}

void palette_updateprototypes(t_objectpalette* x, t_symbol* classname)
{
    if (!classname || classname == S(""))
        return;
    // The old prototypes go first, because prototype_category only adds and would otherwise list
    // the remaining ones twice.
    if (t_palettecategory* c = category_find(x, classname))
        free_prototype_entries(c);
    prototype_category(x, classname);
    const long count = prototype_count(classname);
    // The class's plain picture may be on show in any category, so its count is refreshed there
    // without rebuilding the grid.
    for (t_object* box : *x->shown)
        if (box_action(box) == classname && !(object_attr_get(box, S("isproto")) &&
                                              object_attr_getlong(box, S("isproto"))))
            add_hidden_long(box, "palette_protocount", count);
    // The pictures themselves are rebuilt only when this class's prototypes are on show.
    if (x->protomode && x->current == classname) {
        clear_grid(x);
        build_category(x, classname);
    }
}

t_kiv_err palette_notify(t_objectpalette* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    // Freed objects are forgotten at once. The tab bar and the pictures live in the patcher, so
    // when it goes the pointers to them are dropped as well.
    if (msg == S("free")) {
        if (sender == x->tabs)
            x->tabs = nullptr;
        else if (sender == x->patcher)
            x->patcher = nullptr, x->tabs = nullptr, x->shown->clear();
        return 0;
    }
    if (msg != S("attr_modified") || !x->tabs || sender != x->tabs || !data)
        return 0;
    if ((t_symbol*)object_method(data, S("getname")) != S("activetab"))
        return 0;
    // The tab index serves as category index because categories without a tab come after those
    // with one.
    const t_atom_long index = object_attr_getlong(x->tabs, S("activetab"));
    if (index < 0 || index >= (t_atom_long)x->categories->size())
        return 0;
    t_symbol* chosen = (*x->categories)[(size_t)index]->name;
    x->protomode = 0;
    if (chosen != x->current)
        switch_category(x, chosen);
    return 0;
}

void palette_initclasses()
{
    // The palette class pointer is set last, so it shows that both classes have been registered.
    if (s_palette_class)
        return;
    s_category_class = class_new("palettecategory", nullptr, (method)category_free,
                                 (long)sizeof(t_palettecategory), nullptr, 0);
    t_class* c = class_new("objectpalette", nullptr, nullptr, (long)sizeof(t_objectpalette),
                           nullptr, 0);
    // These messages return a value: with A_GIMMEBACK the handler gets an extra atom for its
    // answer. A double click is handled just like a single one.
    for (auto m : {std::make_pair("clickaction", (method)palette_clickaction),
                   std::make_pair("doubleclickaction", (method)palette_clickaction),
                   std::make_pair("trackaction", (method)palette_trackaction),
                   std::make_pair("caption", (method)palette_caption),
                   std::make_pair("keyaction", (method)palette_keyaction),
                   std::make_pair("specialcount", (method)palette_specialcount),
                   std::make_pair("specialclick", (method)palette_specialclick)})
        class_addmethod(c, m.second, m.first, A_GIMMEBACK, 0);
    class_addmethod(c, (method)palette_resizeaction, "resizeaction", A_GIMME, 0);
    class_addmethod(c, (method)palette_invisaction, "invisaction", A_CANT, 0);
    class_addmethod(c, (method)palette_holderoptions, "holderoptions", A_CANT, 0);
    class_addmethod(c, (method)palette_getrect, "getrect", A_CANT, 0);
    class_addmethod(c, (method)palette_getcategories, "getcategories", A_CANT, 0);
    class_addmethod(c, (method)palette_showrecent, "showrecent", 0);
    class_addmethod(c, (method)palette_updateprototypes, "updateprototypes", A_SYM, 0);
    class_addmethod(c, (method)palette_notify, "notify", A_CANT, 0);
    s_palette_class = c;
}

}  // namespace

// The cell never goes below one pixel: the search for a fitting cell would
// otherwise pass 0 and divide by it, and the pictures would have no size.
PaletteGrid objectpalette_layout(const t_rect& rect, const t_rect& spacing, long n)
{
    PaletteGrid g;
    // The floor of 10 keeps the usable area positive for very small windows, so cell starts at 10
    // or more.
    const double aw = std::max(10.0, rect.width - spacing.x);
    const double ah = std::max(10.0, rect.height - spacing.y - 20);
    // Starts with one row of cells up to 64 and shrinks them by 1 until n fit; whenever another
    // row fits at that size, the row is added and the cell grows back to fill the height. With 542
    // by 196 usable and n = 20: 8 columns in one row, then 16 cells in two, then 24 in three, so 3
    // rows of 64.
    long r = 1;
    double cell = std::min(64.0, ah / r);
    while (std::floor(aw / cell) * r < n && cell - 1 >= 1) {
        cell -= 1;
        if (ah / (r + 1) >= cell) {
            r++;
            cell = std::min(64.0, ah / r);
        }
    }
    long columns = std::max(1L, (long)std::floor(aw / cell));
    double xstride = cell;
    // Two rows with more columns than pictures means that one row holds them all, so they are
    // spread across the width with a stride no larger than the height. The test for n > 0 prevents
    // a division by zero and a column count of 0.
    if (r == 2 && columns > n && n > 0) {
        columns = n;
        xstride = std::min(ah, aw / n);
    }
    g.rows = r;
    g.columns = columns;
    g.cell = cell;
    g.xstride = xstride;
    g.ystride = cell;
    // A cell narrower than the margin would give pictures no size at all.
    g.iconsize = std::max(1.0, xstride - spacing.x);
    return g;
}

extern "C" t_object* objectpalette_startup(t_object** out, const t_rect* rect)
{
    // A second call makes nothing and ignores the rectangle; it returns the existing patcher.
    if (t_objectpalette* x = instance()) {
        if (out)
            *out = &x->ob;
        return x->patcher;
    }
    palette_initclasses();
    auto* x = (t_objectpalette*)object_alloc(s_palette_class);
    if (!x)
        return nullptr;
    // The lists must exist before category_make, which appends to categories.
    x->categories = new std::vector<t_palettecategory*>();
    x->shown = new std::vector<t_object*>();
    x->fileentries = new std::vector<t_dictionary*>();
    // These two must be made first and in this order: the startup tab relies on index 0 and
    // palette_showrecent on index 1.
    x->all = category_make(x, S("All"), 0);
    x->recent = category_make(x, S("Recent"), 0);
    x->current = S("All");
    x->newword = 1;
    x->grid = PaletteGrid();
    S("__objectpalette__")->thing = &x->ob;
    // The files are read before the prototypes, since the classes are taken from the entries in
    // "All" and prototype categories must come after those with tabs.
    read_palette_files(x);
    // A rectangle with neither width nor height counts as none, and the model's is used.
    const bool keeprect = rect && (rect->width != 0 || rect->height != 0);
    if (keeprect)
        x->rect = *rect;
    read_model(x, keeprect);
    // One prototype category per class, however many entries name it.
    std::vector<t_symbol*> classes;
    for (t_dictionary* e : *x->all->entries)
        if (std::find(classes.begin(), classes.end(), entry_action(e)) == classes.end())
            classes.push_back(entry_action(e));
    for (t_symbol* c : classes)
        prototype_category(x, c);
    const t_rect& r = x->rect;
    const t_jrgba& c = x->colour;
    t_dictionary* d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title object-palette @enablehscroll 0 @enablevscroll 0 "
        "@bgcolor %.6f %.6f %.6f %.6f @presentation 0 @boxfadetime 0 @toolbarid \"\"",
        r.x, r.y, r.width, r.height, c.red, c.green, c.blue, c.alpha);
    if (d) {
        t_atom arg;
        atom_setobj(&arg, d);
        x->patcher = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &arg);
        object_free(d);
    }
    if (x->patcher) {
        object_attr_setchar(x->patcher, S("locked"), 1);
        toolpanel_attach(&x->ob, x->patcher);
        // The grid needs the rectangle and spacing set by read_model. The tabs come last, once the
        // list of categories is complete.
        build_category(x, S("All"));
        make_tabs(x);
    } else {
        // The palette stays bound without a patcher, so later calls return null and do not try
        // again.
        object_error(&x->ob, "could not make the palette's patcher");
    }
    if (out)
        *out = &x->ob;
    return x->patcher;
}

extern "C" void objectpalette_definepreferences(void) {}

ObjectPaletteState objectpalette_test_state(void)
{
    // Without a palette the state keeps its initial values. The lists are copies, but the box and
    // object pointers in them are the live ones and last only until the grid is rebuilt or the
    // palette reset.
    ObjectPaletteState s;
    t_objectpalette* x = instance();
    if (!x)
        return s;
    s.palette = &x->ob;
    s.patcher = x->patcher;
    s.tabs = x->tabs;
    s.current = x->current;
    s.remembered = x->remembered;
    s.protomode = x->protomode != 0;
    s.total = x->total;
    s.rect = x->rect;
    s.spacing = x->spacing;
    s.colour = x->colour;
    s.grid = x->grid;
    for (t_palettecategory* c : *x->categories) {
        s.categories.push_back(c->name);
        s.flags.push_back(c->flags);
        std::vector<t_symbol*> actions;
        for (t_dictionary* e : *c->entries)
            actions.push_back(entry_action(e));
        s.actions.push_back(actions);
    }
    s.shown = *x->shown;
    s.search.assign(x->search, (size_t)x->textlength);
    return s;
}

void objectpalette_test_reset(void)
{
    t_objectpalette* x = instance();
    if (!x)
        return;
    // Unbound first, so that instance() finds no half-freed palette during the steps below.
    S("__objectpalette__")->thing = nullptr;
    if (x->patcher) {
        // Detached before freeing, so the palette gets no "free" notice from the patcher or the
        // tab bar while it is being taken down.
        object_detach_byptr(x, x->patcher);
        if (x->tabs)
            object_detach_byptr(x, x->tabs);
        t_object* p = x->patcher;
        x->patcher = nullptr;
        x->tabs = nullptr;
        object_free(p);
    }
    // Prototype entries are freed before their category, whose free method deletes the list that
    // leads to them.
    for (t_palettecategory* c : *x->categories) {
        if (c->flags & 1)
            free_prototype_entries(c);
        object_free(c);
    }
    // Entries from files are freed through this one list, because several categories may hold the
    // same pointer.
    for (t_dictionary* e : *x->fileentries)
        object_free(e);
    // The palette class has no free method, so its lists are deleted here by hand.
    delete x->categories;
    delete x->shown;
    delete x->fileentries;
    object_free(x);
}
