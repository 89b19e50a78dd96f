// patcher.cpp: the patcher object: its class and attributes, construction
// from nothing, from a patcher dictionary or from the old numbers, its
// defaults, the settings that tell the views, and teardown.

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "app/prefs_internal.h"
#include "browser/project.h"
#include "browser/project_device.h"
#include "builtins/error_dispatch.h"
#include "builtins/loadbang_internal.h"
#include "kernel/dispatch_internal.h"
#include "kernel/memory_internal.h"
#include "kiv/atom_format.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/parameters.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/eventcontext.h"
#include "kiv/hashtab.h"
#include "kiv/jpatcher_stacking.h"
#include "kiv/jpatcher_traverse.h"
#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "params/parameter_system.h"
#include "kiv/translation.h"
#include "object/object_internal.h"
#include "patcher/box_internal.h"
#include "patcher/boxid_index.h"
#include "patcher/controller_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_services.h"
#include "patcher/patcher_sets_internal.h"
#include "patcher/patcher_syms.h"
#include "patcher/patcher_zoom.h"

namespace {

// Stays null until jpatcher_initclass has registered the class. Until then jpatcher_is_patcher
// answers 0, as_patcher gives null and jpatcher_new makes nothing, so the functions below that go
// through as_patcher treat their argument as no patcher.
t_class* s_jpatcher_class = nullptr;
// Raised by jpatcher_new as one of its last steps and lowered by jpatcher_free, so a patcher still
// being filled from its dictionary is not counted yet.
long s_jpatcher_instances = 0;
// Copied into each patcher by jpatcher_initdefaults. A later jpatcher_setdefaultgridsize therefore
// changes the grid of patchers made afterwards and leaves existing ones as they are.
double s_default_grid[2] = {15.0, 15.0};

// Placeholder boxes share one colour; the Object Defaults may replace it once.
t_jrgba s_jpatcher_boguscolor = {0.73, 0.62, 0.52, 0.35};
// Set by the first read and also by attr_set_boguscolor. Without the second, a colour set before
// the first read would be overwritten by the Object Defaults as soon as something asked for it.
bool s_boguscolor_read = false;

// Kept beside the patchers for objects that stand in for a patcher without
// being one (a test's or an older caller's): the kernel asks any top object.
std::mutex s_foreign_outlets_mutex;
// Built on first use. The callers hold s_foreign_outlets_mutex for as long as they use the table
// or an iterator into it. An object without an entry has the flag 0, and no entry with 0 is
// stored.
std::unordered_map<t_object*, char>& foreign_outletsdisabled()
{
    static std::unordered_map<t_object*, char> table;
    return table;
}

// The gate the public functions pass their argument through: null, an object of another class, and
// a call before the class exists give null, which each caller answers in its own way (a return,
// -1, 0 or a default).
t_jpatcher* as_patcher(t_object* p)
{
    return jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

// Keeps null out of the name and title fields and out of the atoms handed to attribute callers, so
// code that looks at the first character of the symbol's name has a symbol to look at.
t_symbol* sym_or_empty(t_symbol* s) { return s ? s : gensym(""); }

void set_rgba(t_jrgba* c, double r, double g, double b, double a)
{
    c->red = r;
    c->green = g;
    c->blue = b;
    c->alpha = a;
}

// The Object Defaults value of class "jpatcher" and the attribute, from the
// patcher's own "defaults" object, its "#P" patcher's, or the global one.
bool defaults_colour(t_jpatcher* x, const char* attr, t_jrgba* out)
{
    // The entry's key repeats the class name: for attr "bgcolor" it is "jpatcher_bgcolor", looked
    // up within the entries of class "jpatcher".
    char key[256];
    snprintf(key, sizeof(key), "%s_%s", "jpatcher", attr);
    // In order of precedence: the patcher's own object, its "#P" patcher's, the global one. A slot
    // whose lookup fails stays null and is passed over in the loop.
    t_object* sources[3] = {nullptr, nullptr, defaults_getinstance()};
    object_obex_lookup(x, gensym("defaults"), &sources[0]);
    t_object* outer = nullptr;
    // A patcher that finds itself under "#P" would only search its own "defaults" a second time,
    // so that case is left out.
    if (!object_obex_lookup(x, gensym("#P"), &outer) && outer && outer != &x->ob)
        object_obex_lookup(outer, gensym("defaults"), &sources[1]);
    for (t_object* d : sources) {
        if (!d)
            continue;
        t_atom a;
        // A nonzero answer means this source has no such entry, and the next one is tried.
        if (defaults_getatom(d, gensym("jpatcher"), gensym(key), &a))
            continue;
        t_object* arr = static_cast<t_object*>(atom_getobj(&a));
        long ac = 0;
        t_atom* av = nullptr;
        // An entry with fewer than four atoms does not count as a colour: the search goes on to
        // the next source and out keeps what it held.
        if (arr && !atomarray_getatoms((t_atomarray*)arr, &ac, &av) && ac >= 4) {
            set_rgba(out, atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                     atom_getfloat(av + 3));
            return true;
        }
    }
    return false;
}

// One colour field of the patcher, described by its place in the record, so that setting defaults
// and registering attributes can share a single table.
struct colour_default {
    const char* name;
    size_t offset;
    double value[4];  // the attribute's "defaultname" value
};

// Read in two places: jpatcher_initdefaults takes the values, and register_attributes finds the
// offsets by name. A colour added to the attribute table there needs a row here too, since a name
// that is not found leaves its offset at 0. The values should agree with the "defaultname" texts,
// as {0.8, 0.8, 0.8, 0.9} does with ".8 .8 .8 .9".
const colour_default kColours[] = {
    {"bgcolor", offsetof(t_jpatcher, bgcolor), {1, 1, 1, 1}},
    {"editing_bgcolor", offsetof(t_jpatcher, editing_bgcolor), {1, 1, 1, 1}},
    {"edit_framecolor", offsetof(t_jpatcher, edit_framecolor), {0.294, 0, 0.509, 0.15}},
    {"default_plcolor", offsetof(t_jpatcher, default_plcolor), {0.8, 0.8, 0.8, 0.9}},
    {"default_sigplcolor", offsetof(t_jpatcher, default_sigplcolor), {0.854, 1, 0.514, 1}},
    {"default_matrixplcolor", offsetof(t_jpatcher, default_matrixplcolor), {0.5, 0.9, 0.5, 1}},
    {"locked_iocolor", offsetof(t_jpatcher, locked_iocolor), {0.45, 0.45, 0.45, 1}},
    {"unlocked_iocolor", offsetof(t_jpatcher, unlocked_iocolor), {0.33, 0.33, 0.33, 1}},
};

// The offset must be that of a t_jrgba member of t_jpatcher, as the ones in kColours are; nothing
// checks it here.
t_jrgba* colour_field(t_jpatcher* x, size_t offset)
{
    return reinterpret_cast<t_jrgba*>(reinterpret_cast<char*>(x) + offset);
}

// Takes the id out of the index but leaves the field alone. Both callers cope with that:
// jpatcher_initdefaults assigns a new id straight after, and jpatcher_free is giving up the
// record.
void free_patcherid(t_jpatcher* x)
{
    if (x->patcherid && s_patcherid_to_patcher)
        boxid_index_remove(s_patcherid_to_patcher, x->patcherid, &x->ob);
}

// The "project" of a patcher dictionary: in its "patcher" entry when it has
// one, else at its top.
t_dictionary* project_dictionary(t_dictionary* d)
{
    t_dictionary* inner = nullptr;
    // A zero result means found. An entry that is found but null leaves d at the outer dictionary.
    if (!dictionary_getdictionary(d, gensym("patcher"), (t_object**)&inner) && inner)
        d = inner;
    t_dictionary* project = nullptr;
    if (dictionary_getdictionary(d, gensym("project"), (t_object**)&project))
        return nullptr;
    return project;
}

// ---- the obex prototype a new patcher takes over ----

struct proto_copy {
    t_jpatcher* x;
    t_hashtab* inherited;  // entries with flag 0x200, for the patcher's subpatchers
    bool skipdefaults;
};

// Called by hashtab_funall for each entry of the prototype. "collective" is passed over because
// take_prototype hands it to jpatcher_setcoll instead of storing it as a plain reference.
void proto_copy_entry(t_hashtab_entry* e, void* arg)
{
    auto* c = static_cast<proto_copy*>(arg);
    if (!e->key || e->key == gensym("collective"))
        return;
    if (c->skipdefaults && e->key == gensym("defaults"))
        return;
    // The prototype's owner keeps its objects; the patcher only refers to them.
    object_obex_storeflags(c->x, e->key, e->value, OBJ_FLAG_REF);
    // Entries flagged 0x200 go into the second table as well and keep the flag there, so that they
    // are passed on again when that table serves as a prototype in its turn.
    if (c->inherited && (e->flags & 0x200))
        hashtab_storeflags(c->inherited, e->key, e->value, OBJ_FLAG_REF | 0x200);
}

// Finds the prototype in one of two places: the one-shot binding left by
// jpatcher_setobexprototype, or else the table the enclosing patcher keeps under
// "##obexprototype##". A patcher with neither takes nothing over.
void take_prototype(t_jpatcher* x, long plugcontext)
{
    t_symbol* next = gensym("##nextobexprototype##");
    t_object* proto = next->thing;
    bool fromnext = proto != nullptr;
    // Cleared before any further work, so the binding serves one patcher only. Patchers made
    // later, such as the subpatchers loaded inside this one, have to find theirs through the
    // enclosing patcher.
    next->thing = nullptr;
    if (!proto && x->enclosingpatcher)
        object_obex_lookup(x->enclosingpatcher, gensym("##obexprototype##"), &proto);
    // Whatever is bound there must be a hashtab, because it is cast to one below; an object of
    // another class is ignored.
    if (!proto || object_classname(proto) != gensym("hashtab"))
        return;
    auto* h = reinterpret_cast<t_hashtab*>(proto);
    t_object* coll = nullptr;
    // The collective moves from the prototype to the patcher: it is set first, then its key is
    // taken out, so no later patcher using the same table receives it again.
    if (!hashtab_lookup(h, gensym("collective"), &coll) && coll) {
        jpatcher_setcoll(&x->ob, coll);
        hashtab_chuckkey(h, gensym("collective"));
    }
    // A table for the subpatchers is built only from a one-shot prototype. One found through the
    // enclosing patcher is shared as it stands. With plugcontext 2 the "defaults" entry is left
    // behind; with other values it is copied like the rest.
    proto_copy c = {x, fromnext ? hashtab_new(0) : nullptr, plugcontext == 2};
    hashtab_funall(h, (t_entryfn)proto_copy_entry, &c);
    if (c.inherited) {
        // Under "#RP" the subpatchers find the patcher that received the one-shot prototype,
        // however deep they are nested, since each level passes the same table on.
        hashtab_storeflags(c.inherited, gensym("#RP"), &x->ob, OBJ_FLAG_REF);
        // Stored without OBJ_FLAG_REF because this patcher made the table. The branch below stores
        // with the flag, since that table belongs to a patcher further out.
        object_obex_store(x, gensym("##obexprototype##"), (t_object*)c.inherited);
    } else {
        object_obex_storeflags(x, gensym("##obexprototype##"), proto, OBJ_FLAG_REF);
    }
}

void jpatcher_redraw_task(t_jpatcher* x)
{
    // Boxes whose redraw was spooled are announced once each, then cleared.
    jpatcher_redrawqfn(x);
}

// ---- attribute accessors ----

typedef t_kiv_err (*t_setter)(t_jpatcher*, void*, long, t_atom*);
typedef t_kiv_err (*t_getter)(t_jpatcher*, void*, long*, t_atom**);

// Getters answer in the caller's atoms when *ac says there is room, and otherwise in a new block
// that replaces *av and is left to the caller. With *ac at 1 and a getter that needs 4, a block of
// four atoms is made and *ac becomes 4. When memory runs out, *ac is unchanged and the getter
// answers -1.
bool ensure_atoms(long* ac, t_atom** av, long count)
{
    if (*ac < count || !*av) {
        *av = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * count));
        if (!*av)
            return false;
    }
    *ac = count;
    return true;
}

t_kiv_err getsym_result(t_symbol* s, long* ac, t_atom** av)
{
    if (!ensure_atoms(ac, av, 1))
        return -1;
    atom_setsym(*av, sym_or_empty(s));
    return 0;
}

t_kiv_err getlong_result(t_atom_long n, long* ac, t_atom** av)
{
    if (!ensure_atoms(ac, av, 1))
        return -1;
    atom_setlong(*av, n);
    return 0;
}

t_kiv_err getobj_result(t_object* o, long* ac, t_atom** av)
{
    if (!ensure_atoms(ac, av, 1))
        return -1;
    atom_setobj(*av, o);
    return 0;
}

// Writes n doubles as float atoms. The callers pass 4 for rectangles and colours and 1 for the
// zoom factor.
t_kiv_err getdoubles_result(const double* v, long n, long* ac, t_atom** av)
{
    if (!ensure_atoms(ac, av, n))
        return -1;
    for (long i = 0; i < n; i++)
        atom_setfloat(*av + i, v[i]);
    return 0;
}

// Keeps the low byte of the number as it is, unlike set_scrollbar, which turns it into 0 or 1. A
// null msg stores the value without telling the views.
t_kiv_err set_redraw_char(t_jpatcher* x, t_object* attr, long ac, t_atom* av, char* field,
                          t_symbol* msg)
{
    (void)attr;
    if (ac < 1 || !av)
        return -1;
    *field = (char)atom_getlong(av);
    if (msg)
        jpatcher_patchernotify(&x->ob, msg);
    return 0;
}

t_kiv_err attr_set_openinpresentation(t_jpatcher* x, t_object* a, long ac, t_atom* av)
{
    return set_redraw_char(x, a, ac, av, &x->openinpresentation, ps_redraw);
}

// The title is the text the atoms spell, each symbol as it is: written as
// atom text, a symbol with a blank (a lone blank too) would come back quoted.
t_kiv_err attr_set_title(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    const long raw_symbols = 0x2;
    // Holds 511 bytes and the closing zero; a longer title is cut by strncpy_zero.
    char text[512];
    text[0] = 0;
    long size = 0;
    char* joined = nullptr;
    // With size 0 and no buffer given, atom_gettext makes the text itself, which is why it is
    // freed below. Without atoms, or when the conversion fails, text keeps its first zero byte and
    // the title is cleared.
    if (ac > 0 && av && !atom_gettext(ac, av, &size, &joined, raw_symbols) && joined) {
        strncpy_zero(text, joined, sizeof(text));
        sysmem_freeptr(joined);
    }
    jpatcher_settitle(&x->ob, gensym(text));
    return 0;
}

t_kiv_err attr_get_filepath(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    char full[PATH_NAME_SIZE];
    full[0] = 0;
    // Both the path and a file name are needed. Lacking either, the getter still succeeds and
    // answers with an empty text instead of an error.
    if (x->path && x->filename && x->filename->name[0])
        path_topathname((short)x->path, x->filename->name, full);
    return getsym_result(gensym(full), ac, av);
}

t_kiv_err attr_set_openrect(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    if (ac < 4 || !av)
        return -1;
    jpatcher_setopenrect(&x->ob, atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                         atom_getfloat(av + 3));
    return 0;
}

t_kiv_err attr_set_devicewidth(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    x->devicewidth = atom_getfloat(av);
    jpatcher_patchernotify(&x->ob, ps_redraw);
    return 0;
}

// The fill flag decides what missing components become. The single atom 0.5 on a white opaque
// colour gives {0.5, 0, 0, 1} with fill and {0.5, 1, 1, 1} without, as the present components are
// then kept. Atoms after the fourth are ignored.
void colour_from_atoms(t_jrgba* c, long ac, t_atom* av, bool fill)
{
    double v[4] = {c->red, c->green, c->blue, c->alpha};
    if (fill) {
        v[0] = v[1] = v[2] = 0;
        v[3] = 1;
    }
    for (long i = 0; i < ac && i < 4; i++)
        v[i] = atom_getfloat(av + i);
    set_rgba(c, v[0], v[1], v[2], v[3]);
}

t_kiv_err attr_set_bgcolor(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    t_jrgba c;
    colour_from_atoms(&c, ac, av, true);
    // Goes through the public setter rather than set_colour, because that one also notifies the
    // patcher's clients and not just its views.
    jpatcher_setbgcolor(&x->ob, &c);
    return 0;
}

// Writes straight into the field, so components that were not given keep their value. plcolour
// passes a null msg because it tells the cords itself.
t_kiv_err set_colour(t_jpatcher* x, long ac, t_atom* av, t_jrgba* field, t_symbol* msg)
{
    if (ac < 1 || !av)
        return -1;
    colour_from_atoms(field, ac, av, false);
    if (msg)
        jpatcher_patchernotify(&x->ob, msg);
    return 0;
}

t_kiv_err attr_set_editing_bgcolor(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    // Sends the background message, not the plain redraw the other colours here use.
    return set_colour(x, ac, av, &x->editing_bgcolor, ps_bgcolor);
}

t_kiv_err attr_set_edit_framecolor(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    return set_colour(x, ac, av, &x->edit_framecolor, ps_redraw);
}

t_kiv_err attr_set_locked_iocolor(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    return set_colour(x, ac, av, &x->locked_iocolor, ps_redraw);
}

t_kiv_err attr_set_unlocked_iocolor(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    return set_colour(x, ac, av, &x->unlocked_iocolor, ps_redraw);
}

t_kiv_err plcolour(t_jpatcher* x, long ac, t_atom* av, t_jrgba* field)
{
    t_kiv_err err = set_colour(x, ac, av, field, nullptr);
    // Cords are told one by one to take up their colour again. The list is null once jpatcher_free
    // has started on the cords, hence the test.
    if (!err && x->linelist)
        linklist_methodall(x->linelist, gensym("updatecolor"));
    return err;
}

t_kiv_err attr_set_default_plcolor(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    return plcolour(x, ac, av, &x->default_plcolor);
}

t_kiv_err attr_set_default_sigplcolor(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    return plcolour(x, ac, av, &x->default_sigplcolor);
}

t_kiv_err attr_set_default_matrixplcolor(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    return plcolour(x, ac, av, &x->default_matrixplcolor);
}

t_kiv_err attr_get_boguscolor(t_jpatcher*, t_object*, long* ac, t_atom** av)
{
    t_jrgba c;
    // Goes through the lazy reader, so an attribute read that comes first still sees the Object
    // Defaults value. The colour is the same for all patchers, so x is not used.
    jpatcher_get_boguscolor(&c);
    double v[4] = {c.red, c.green, c.blue, c.alpha};
    return getdoubles_result(v, 4, ac, av);
}

// Changes the colour shared by all patchers, but the redraw goes to the views of this patcher
// alone.
t_kiv_err attr_set_boguscolor(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // Marked as read before the colour is written, so the Object Defaults cannot replace it later.
    // If they had not been read yet, components that are not given come from the built-in colour.
    s_boguscolor_read = true;
    colour_from_atoms(&s_jpatcher_boguscolor, ac, av, false);
    jpatcher_patchernotify(&x->ob, ps_redraw);
    return 0;
}

t_kiv_err attr_set_gridsize(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    double gx = atom_getfloat(av);
    // A single number serves both directions: "20" gives a grid of 20 by 20. jpatcher_setgridsize
    // ignores steps of 1 or less, and the attribute reports success all the same.
    double gy = ac > 1 ? atom_getfloat(av + 1) : gx;
    jpatcher_setgridsize(&x->ob, gx, gy);
    return 0;
}

// Stores 1 for any nonzero number. The message sent to the views is the attribute's own name, so
// they can tell which bar has changed.
t_kiv_err set_scrollbar(t_jpatcher* x, long ac, t_atom* av, char* field, t_symbol* msg)
{
    if (ac < 1 || !av)
        return -1;
    *field = atom_getlong(av) ? 1 : 0;
    jpatcher_patchernotify(&x->ob, msg);
    return 0;
}

t_kiv_err attr_set_enablehscroll(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    return set_scrollbar(x, ac, av, &x->enablehscroll, gensym("enablehscroll"));
}

t_kiv_err attr_set_enablevscroll(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    return set_scrollbar(x, ac, av, &x->enablevscroll, gensym("enablevscroll"));
}

t_kiv_err attr_set_boxanimatetime(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    t_atom_long t = atom_getlong(av);
    // Held between 0 and 10000 before it is narrowed to 32 bits: -5 becomes 0 and 20000 becomes
    // 10000.
    x->boxanimatetime = (int32_t)(t < 0 ? 0 : t > 10000 ? 10000 : t);
    return 0;
}

t_kiv_err attr_set_statusbarvisible(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    t_atom_long v = atom_getlong(av);
    // 0, 1 and 2 are the choices the attribute lists; any other number becomes 0, so 3 hides the
    // bar instead of counting as 2.
    x->statusbarvisible = (char)(v > 2 || v < 0 ? 0 : v);
    return 0;
}

t_kiv_err attr_set_toolbarvisible(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    x->toolbarvisible = atom_getlong(av) ? 1 : 0;
    return 0;
}

t_kiv_err attr_set_toolbarid(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    t_symbol* id = ac > 0 && av ? atom_getsym(av) : gensym("");
    // Setting the id it already has ends here: the views hear nothing and statusbarvisible is left
    // alone.
    if (id == x->toolbarid)
        return 0;
    x->toolbarid = id;
    // No toolbar definitions exist yet, so none has its flag bit 0 set.
    if (x->statusbarvisible == 2)
        x->statusbarvisible = 0;
    jpatcher_patchernotify(&x->ob, gensym("toolbarid"));
    return 0;
}

// Reports success and changes nothing. It stands as the setter of "locked" and "dirty", so an
// attempt to set them raises no error and has no effect.
t_kiv_err attr_set_ignore(t_jpatcher*, t_object*, long, t_atom*) { return 0; }

t_kiv_err attr_get_dirty(t_jpatcher* x, t_object*, long* ac, t_atom** av);

// Dirty means its own controller says so or a patcher held by one of its boxes is dirty, at any
// depth; the first one found ends the search. A patcher that cannot be saved, or that belongs to a
// collective, answers 0 without its subpatchers being asked.
long patcher_dirty(t_jpatcher* x)
{
    if (!x->cansave || x->collective)
        return 0;
    if (x->controller && jpatchercontroller_isdirty(x->controller))
        return 1;
    // By item: an index walk costs the whole prefix at every step.
    for (void* item = x->boxlist ? linklist_getindex(x->boxlist, 0) : nullptr; item;) {
        auto* b = static_cast<t_jbox*>(item);
        // Most boxes hold something that is not a patcher; as_patcher turns those into null and
        // they are passed over.
        t_jpatcher* sub = as_patcher(jbox_getobject(b));
        if (sub && patcher_dirty(sub))
            return 1;
        // Starts as null so that the loop ends after the last box even if linklist_next leaves it
        // untouched.
        void* next = nullptr;
        linklist_next(x->boxlist, item, &next);
        item = next;
    }
    return 0;
}

t_kiv_err attr_get_dirty(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getlong_result(patcher_dirty(x), ac, av);
}

t_kiv_err attr_get_rect(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    t_rect r;
    jpatcher_getrect(&x->ob, &r);
    double v[4] = {r.x, r.y, r.width, r.height};
    return getdoubles_result(v, 4, ac, av);
}

t_kiv_err attr_set_rect(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    if (ac < 4 || !av)
        return -1;
    return jpatcher_setrect(&x->ob, atom_getfloat(av), atom_getfloat(av + 1),
                            atom_getfloat(av + 2), atom_getfloat(av + 3));
}

t_kiv_err attr_get_noedit(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    // An abstraction counts as not editable unless allowmod is set, even when its own noedit field
    // is 0: abstraction 1 with allowmod 0 answers 1.
    return getlong_result(x->noedit || (x->abstraction && !x->allowmod), ac, av);
}

t_kiv_err attr_set_noedit(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    // This attribute can only be switched on. A zero is refused with -1, and a nonzero value goes
    // out as the "noedit" message, so the work of that method is done as well.
    if (ac < 1 || !av || !atom_getlong(av))
        return -1;
    object_method(x, gensym("noedit"));
    return 0;
}

t_kiv_err attr_set_collective(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    t_object* c = ac > 0 && av ? static_cast<t_object*>(atom_getobj(av)) : nullptr;
    // A null object is refused, so a collective cannot be taken away through the attribute.
    if (!c)
        return -1;
    jpatcher_setcoll(&x->ob, c);
    return 0;
}

t_kiv_err attr_get_fulltitle(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    t_symbol* t = nullptr;
    // The associated object has the first word on the title, but is asked only if it has a
    // "titleassoc" method; t stays null otherwise.
    if (x->assoc && my_object_getmethod(x->assoc, gensym("titleassoc")))
        object_method(x->assoc, gensym("titleassoc"), x, &t);
    // Then comes the title if one is set, and last the name. A patcher with no title and the name
    // "foo" answers "foo".
    if (!t || !t->name[0])
        t = x->title && x->title->name[0] ? x->title : x->name;
    return getsym_result(t, ac, av);
}

t_kiv_err attr_get_count(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getlong_result(linklist_getsize(x->boxlist), ac, av);
}

t_kiv_err attr_get_fgcount(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getlong_result(jpatcher_getfgcount(&x->ob), ac, av);
}

t_kiv_err attr_get_bgcount(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getlong_result(jpatcher_getbgcount(&x->ob), ac, av);
}

t_kiv_err attr_get_numviews(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getlong_result(linklist_getsize(x->viewlist), ac, av);
}

t_kiv_err attr_get_numwindowviews(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getlong_result(jpatcher_getnumwindowviews(&x->ob), ac, av);
}

t_kiv_err attr_get_firstobject(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getobj_result(static_cast<t_object*>(linklist_getindex(x->boxlist, 0)), ac, av);
}

t_kiv_err attr_get_lastobject(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    // Null to begin with, so that an empty list gives a null object and not a stray pointer.
    void* last = nullptr;
    linklist_last(x->boxlist, &last);
    return getobj_result(static_cast<t_object*>(last), ac, av);
}

t_kiv_err attr_get_firstline(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getobj_result(static_cast<t_object*>(linklist_getindex(x->linelist, 0)), ac, av);
}

t_kiv_err attr_get_firstview(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getobj_result(static_cast<t_object*>(linklist_getindex(x->viewlist, 0)), ac, av);
}

t_kiv_err attr_get_savefilepath(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    // Climbs outwards until a patcher with a path and a file name is found. A patcher two levels
    // inside a saved one, with no file of its own, therefore answers with the file of the
    // outermost.
    for (t_jpatcher* p = x; p; p = as_patcher(jpatcher_get_parentpatcher(&p->ob))) {
        if (p->path && p->filename && p->filename->name[0]) {
            char full[PATH_NAME_SIZE];
            // A name that cannot be built does not end the search; the next patcher outwards is
            // tried.
            if (!path_topathname((short)p->path, p->filename->name, full))
                return getsym_result(gensym(full), ac, av);
        }
        // Climbing stops at a patcher that sits in no box, even when its associated object could
        // name a parent. The document ends there for the purpose of saving.
        if (!p->box)
            break;
    }
    return getsym_result(gensym(""), ac, av);
}

t_kiv_err attr_get_pathname(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    char full[PATH_NAME_SIZE];
    full[0] = 0;
    // An empty file name makes path_topathname give the folder itself. Without a path the answer
    // is an empty text.
    if (x->path)
        path_topathname((short)x->path, "", full);
    return getsym_result(gensym(full), ac, av);
}

t_kiv_err attr_get_filename(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getsym_result(jpatcher_getfilename(&x->ob), ac, av);
}

t_kiv_err attr_get_vol(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getlong_result(x->path, ac, av);
}

t_kiv_err attr_get_parentpatcher(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getobj_result(jpatcher_get_parentpatcher(&x->ob), ac, av);
}

t_kiv_err attr_get_toppatcher(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getobj_result(jpatcher_get_toppatcher(&x->ob), ac, av);
}

t_kiv_err attr_get_kivclass(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getsym_result(object_classname(x), ac, av);
}

t_kiv_err attr_get_parentclass(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    t_object* parent = jpatcher_get_parentpatcher(&x->ob);
    // A patcher without a parent has no class to name, so an empty symbol is the answer and not an
    // error.
    return getsym_result(parent ? object_classname(parent) : gensym(""), ac, av);
}

t_kiv_err attr_get_filetype(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    return getsym_result(jpatcher_getfiletype(&x->ob), ac, av);
}

t_kiv_err attr_get_zoomfactor(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    double z = jpatcher_getzoomfactor(&x->ob);
    return getdoubles_result(&z, 1, ac, av);
}

t_kiv_err attr_set_zoomfactor(t_jpatcher* x, t_object* attr, long ac, t_atom* av)
{
    return jpatcher_attrsetzoomfactor(x, attr, ac, av);
}

t_kiv_err attr_get_presentation(t_jpatcher* x, t_object* attr, long* ac, t_atom** av)
{
    return jpatcher_attrgetpresentation(x, attr, ac, av);
}

t_kiv_err attr_set_presentation(t_jpatcher* x, t_object* attr, long ac, t_atom* av)
{
    return jpatcher_attrsetpresentation(x, attr, ac, av);
}

t_kiv_err attr_set_project(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    jpatcher_setproject(&x->ob, ac > 0 && av ? static_cast<t_object*>(atom_getobj(av)) : nullptr);
    return 0;
}

// ---- registering the attributes ----

enum {
    A_RO = ATTR_FLAG_USER_NOSET,                                        // read-only
    A_HIDDEN = ATTR_FLAG_USER_NOSET | ATTR_FLAG_USER_NOGET,             // hidden
};

// For attributes kept in a field of the record. Null accessors leave reading and writing to the
// attribute itself, so a field whose change must reach the views needs its own setter. A size
// above 1 makes an array attribute of that many values starting at the offset.
t_object* add_attr(t_class* c, const char* name, const char* type, long flags, size_t offset,
                   method get = nullptr, method set = nullptr, long size = 1)
{
    t_object* a = size > 1 ? attr_offset_array_new(name, gensym(type), size, flags, get, set, 0,
                                                   (long)offset)
                           : attr_offset_new(name, gensym(type), flags, get, set, (long)offset);
    if (a)
        class_addattr(c, a);
    return a;
}

// For values that have no field. The getter supplies the whole answer, including how many atoms it
// has.
t_object* add_computed(t_class* c, const char* name, const char* type, long flags, method get,
                       method set = nullptr)
{
    t_object* a = attribute_new(name, gensym(type), flags, get, set);
    if (a)
        class_addattr(c, a);
    return a;
}

void attr_attr(t_class* c, const char* attr, const char* key, const char* type, const char* text)
{
    // The text is parsed into atoms, so a value containing blanks must carry its own quotation
    // marks to remain one symbol.
    class_attr_addattr_parse(c, attr, key, type, 0, text);
}

// Label, category and style of an inspector attribute.
void inspect(t_class* c, const char* attr, const char* label, const char* category,
             const char* style)
{
    char quoted[256];
    // Quoted because labels contain blanks: "Open in Presentation" would otherwise be parsed as
    // three atoms. The category below goes in without quotes, which suits the single words passed
    // here.
    snprintf(quoted, sizeof(quoted), "\"%s\"", str_tr(label));
    attr_attr(c, attr, "label", "symbol", quoted);
    if (category && category[0])
        attr_attr(c, attr, "category", "symbol", str_tr(category));
    if (style && style[0])
        attr_attr(c, attr, "style", "symbol", style);
}

void invisible(t_class* c, const char* attr) { attr_attr(c, attr, "invisible", "long", "1"); }

#define OFF(field) offsetof(t_jpatcher, field)

// Runs once, while the class is being built and before it is registered.
void register_attributes(t_class* c)
{
    add_attr(c, "openinpresentation", "char", 0, OFF(openinpresentation), nullptr,
             (method)attr_set_openinpresentation);
    inspect(c, "openinpresentation", "Open in Presentation", "View", "onoff");
    attr_attr(c, "openinpresentation", "basic", "long", "1");
    add_attr(c, "title", "symbol", 0, OFF(title), nullptr, (method)attr_set_title);
    inspect(c, "title", "Title", nullptr, nullptr);
    add_computed(c, "filepath", "symbol", A_RO, (method)attr_get_filepath);
    inspect(c, "filepath", "File Path", nullptr, nullptr);
    add_attr(c, "openrect", "float64", 0, OFF(openrect), nullptr, (method)attr_set_openrect, 4);
    inspect(c, "openrect", "Fixed Initial Window Location", "View", "rect");
    add_attr(c, "devicewidth", "float64", 0, OFF(devicewidth), nullptr,
             (method)attr_set_devicewidth);
    inspect(c, "devicewidth", "Device Width", "View", nullptr);
    invisible(c, "devicewidth");

    struct colour_attr {
        const char* name;
        const char* label;
        const char* defaultname;
        method set;
        bool invisible;
    };
    // The texts are what the attribute declares as its default, while the values a new patcher
    // starts with come from kColours; change both together.
    const colour_attr colours[] = {
        {"bgcolor", "Background Color", "1. 1. 1. 1.", (method)attr_set_bgcolor, false},
        {"editing_bgcolor", "Unlocked Background Color", "1. 1. 1. 1.",
         (method)attr_set_editing_bgcolor, false},
        {"edit_framecolor", "Text Editing Frame Color", "0.294 0. 0.509 0.15",
         (method)attr_set_edit_framecolor, false},
        {"default_plcolor", "Default Patchline Color", ".8 .8 .8 .9",
         (method)attr_set_default_plcolor, true},
        {"default_sigplcolor", "Default Signal Patchline Color", "0.854 1. 0.514 1.",
         (method)attr_set_default_sigplcolor, true},
        {"default_matrixplcolor", "Default Matrix Patchline Color", "0.5 0.9 .5 1.",
         (method)attr_set_default_matrixplcolor, true},
        {"locked_iocolor", "Locked Inlet Outlet Color", ".45 .45 .45 1.",
         (method)attr_set_locked_iocolor, true},
        {"unlocked_iocolor", "Unlocked Inlet Outlet Color", ".33 .33 .33 1.",
         (method)attr_set_unlocked_iocolor, true},
    };
    for (const auto& col : colours) {
        // The field is looked up by name in kColours. A name that is missing there would leave 0,
        // which is no colour's place.
        size_t offset = 0;
        for (const auto& d : kColours)
            if (!std::strcmp(d.name, col.name))
                offset = d.offset;
        add_attr(c, col.name, "float64", 0, offset, nullptr, col.set, 4);
        inspect(c, col.name, col.label, "Color", "rgba");
        attr_attr(c, col.name, "defaultname", "float64", col.defaultname);
        if (col.invisible)
            invisible(c, col.name);
    }
    attr_attr(c, "bgcolor", "basic", "long", "1");
    add_computed(c, "boguscolor", "float64", 0, (method)attr_get_boguscolor,
                 (method)attr_set_boguscolor);
    inspect(c, "boguscolor", "Bogus Object Color", "Color", "rgba");
    invisible(c, "boguscolor");

    add_attr(c, "gridsize", "float64", 0, OFF(gridsize), nullptr, (method)attr_set_gridsize, 2);
    inspect(c, "gridsize", "Grid Size", "Editing", nullptr);
    add_attr(c, "gridonopen", "char", 0, OFF(gridonopen));
    inspect(c, "gridonopen", "Show Grid on Open", "View", "enumindex");
    // The position in this list is the stored number: 0 is "default", 1 "off" and 2 "on".
    // jpatcher_initdefaults starts both grid attributes at 0.
    attr_attr(c, "gridonopen", "enumvals", "atom", "default off on");
    add_attr(c, "gridsnaponopen", "char", 0, OFF(gridsnaponopen));
    inspect(c, "gridsnaponopen", "Snap to Grid on Open", "View", "enumindex");
    attr_attr(c, "gridsnaponopen", "enumvals", "atom", "default off on");
    add_attr(c, "imprint", "char", 0, OFF(imprint));
    inspect(c, "imprint", "Save Default-Valued Object Attributes", "Editing", "onoff");
    add_attr(c, "defaultfocusbox", "symbol", 0, OFF(defaultfocusbox));
    inspect(c, "defaultfocusbox", "Default Focus Box", "View", "text_onesymbol");
    add_attr(c, "enablehscroll", "char", 0, OFF(enablehscroll), nullptr,
             (method)attr_set_enablehscroll);
    inspect(c, "enablehscroll", "Show Horizontal Scrollbar", "View", "onoff");
    add_attr(c, "enablevscroll", "char", 0, OFF(enablevscroll), nullptr,
             (method)attr_set_enablevscroll);
    inspect(c, "enablevscroll", "Show Vertical Scrollbar", "View", "onoff");
    add_attr(c, "boxanimatetime", "long", 0, OFF(boxanimatetime), nullptr,
             (method)attr_set_boxanimatetime);
    inspect(c, "boxanimatetime", "Box Animate Time", "Editing", nullptr);

    add_attr(c, "default_fontname", "symbol", 0, OFF(default_fontname));
    inspect(c, "default_fontname", "Default Font Name", "Font", "font");
    add_attr(c, "default_fontface", "long", 0, OFF(default_fontface));
    inspect(c, "default_fontface", "Default Font Style", "Font", "enumindex");
    // Numbered from 0 to 3. The inner quotation marks keep "bold italic" together as the one entry
    // 3.
    attr_attr(c, "default_fontface", "enumvals", "atom", "regular bold italic \"bold italic\"");
    add_attr(c, "default_fontsize", "float64", 0, OFF(default_fontsize));
    inspect(c, "default_fontsize", "Default Font Size", "Font", "enum");
    attr_attr(c, "default_fontsize", "enumvals", "atom",
              "8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72");
    for (const char* f : {"default_fontname", "default_fontface", "default_fontsize"}) {
        attr_attr(c, f, "save", "long", "1");
        attr_attr(c, f, "paint", "long", "1");
        attr_attr(c, f, "basic", "long", "1");
    }
    add_attr(c, "statusbarvisible", "char", 0, OFF(statusbarvisible), nullptr,
             (method)attr_set_statusbarvisible);
    inspect(c, "statusbarvisible", "Show Status Bar on Open", "View", "enumindex");
    // The entries stand for 0, 1 and 2, the range attr_set_statusbarvisible accepts. New patchers
    // start at 2, the third entry.
    attr_attr(c, "statusbarvisible", "enumvals", "atom",
              "No Yes \"When Toolbar is Shown on Open\"");
    add_attr(c, "toolbarvisible", "char", 0, OFF(toolbarvisible), nullptr,
             (method)attr_set_toolbarvisible);
    inspect(c, "toolbarvisible", "Show Toolbar on Open", "View", "onoff");
    add_attr(c, "toolbarid", "symbol", 0, OFF(toolbarid), nullptr, (method)attr_set_toolbarid);
    inspect(c, "toolbarid", "Toolbar ID", "View", nullptr);
    invisible(c, "toolbarid");
    for (const char* io : {"inlettargetwidth", "inletscaleratio", "inletinset"}) {
        // Each name picks its field by comparison, and the last branch takes whatever remains. A
        // fourth name added to the loop without a branch of its own would silently share
        // inletinset's field.
        size_t off = !std::strcmp(io, "inlettargetwidth") ? OFF(inlettargetwidth)
                     : !std::strcmp(io, "inletscaleratio") ? OFF(inletscaleratio)
                                                            : OFF(inletinset);
        add_attr(c, io, "float64", 0, off);
        attr_attr(c, io, "paint", "long", "1");
        invisible(c, io);
    }
    inspect(c, "inlettargetwidth", "Inlet/Outlet Width", nullptr, nullptr);
    inspect(c, "inletscaleratio", "Inlet/Outlet Scale Ratio", nullptr, nullptr);
    inspect(c, "inletinset", "Inlet/Outlet Inset", nullptr, nullptr);
    add_attr(c, "showrootpatcherontab", "char", 0, OFF(showrootpatcherontab),
             (method)jpatcher_attrget_showrootpatcherontab,
             (method)jpatcher_attrset_showrootpatcherontab);
    inspect(c, "showrootpatcherontab", "Show Root Patcher on Tab", nullptr, "onoff");
    invisible(c, "showrootpatcherontab");
    for (const char* d : {"description", "digest", "tags"}) {
        // As with the inlet attributes, a name that matches neither comparison gets the last
        // field, tags.
        size_t off = !std::strcmp(d, "description") ? OFF(description)
                     : !std::strcmp(d, "digest")    ? OFF(digest)
                                                    : OFF(tags);
        add_attr(c, d, "symbol", 0, off);
        attr_attr(c, d, "save", "long", "1");
    }
    inspect(c, "description", "Description", "Description", "text_onesymbol");
    inspect(c, "digest", "Digest", "Description", "text_onesymbol");
    inspect(c, "tags", "Tags", "Description", "text_onesymbol");
    add_attr(c, "globalpatchername", "symbol", 0, OFF(globalpatchername), nullptr,
             (method)jpatcher_attrsetglobalpatchername);
    inspect(c, "globalpatchername", "Global Patcher Name", nullptr, nullptr);
    attr_attr(c, "globalpatchername", "save", "long", "1");

    // Internal attributes: none of these shows in the inspector.
    struct internal {
        const char* name;
        const char* type;
        long flags;
        size_t offset;  // 0: computed
        method get;
        method set;
        long size;
    };
    // The offset decides how a row is registered. One with an offset may also have accessors,
    // which then stand in for direct access, as "filename" has; one with 0 depends on its
    // accessors entirely.
    const internal internals[] = {
        {"box", "object", A_RO, OFF(box), nullptr, nullptr, 1},
        {"locked", "char", A_RO, OFF(locked), nullptr, (method)attr_set_ignore, 1},
        {"presentation", "char", 0, 0, (method)attr_get_presentation,
         (method)attr_set_presentation, 1},
        {"count", "long", A_RO, 0, (method)attr_get_count, nullptr, 1},
        {"fgcount", "long", A_RO, 0, (method)attr_get_fgcount, nullptr, 1},
        {"bgcount", "long", A_RO, 0, (method)attr_get_bgcount, nullptr, 1},
        {"numviews", "long", A_RO, 0, (method)attr_get_numviews, nullptr, 1},
        {"numwindowviews", "long", A_RO, 0, (method)attr_get_numwindowviews, nullptr, 1},
        {"firstobject", "object", A_RO, 0, (method)attr_get_firstobject, nullptr, 1},
        {"lastobject", "object", A_RO, 0, (method)attr_get_lastobject, nullptr, 1},
        {"firstline", "object", A_RO, 0, (method)attr_get_firstline, nullptr, 1},
        {"firstview", "object", A_RO, 0, (method)attr_get_firstview, nullptr, 1},
        {"fulltitle", "symbol", A_RO, 0, (method)attr_get_fulltitle, nullptr, 1},
        {"name", "symbol", A_RO, OFF(name), nullptr, nullptr, 1},
        {"filename", "symbol", 0, OFF(filename), (method)attr_get_filename, nullptr, 1},
        {"vol", "long", A_RO, 0, (method)attr_get_vol, nullptr, 1},
        {"savefilepath", "symbol", A_RO, 0, (method)attr_get_savefilepath, nullptr, 1},
        {"pathname", "symbol", A_HIDDEN, 0, (method)attr_get_pathname, nullptr, 1},
        {"fileversion", "long", 0, OFF(fileversion), nullptr, nullptr, 1},
        {"noedit", "char", 0, 0, (method)attr_get_noedit, (method)attr_set_noedit, 1},
        {"collective", "object", 0, OFF(collective), nullptr, (method)attr_set_collective, 1},
        {"cansave", "char", A_RO, OFF(cansave), nullptr, nullptr, 1},
        {"dirty", "char", A_RO, 0, (method)attr_get_dirty, (method)attr_set_ignore, 1},
        {"bglocked", "char", 0, OFF(bglocked), nullptr, nullptr, 1},
        {"savingdefault", "char", 0, OFF(savingdefault), nullptr, nullptr, 1},
        {"rect", "float64", 0, 0, (method)attr_get_rect, (method)attr_set_rect, 4},
        {"defrect", "float64", 0, OFF(defrect), nullptr, nullptr, 4},
        {"deviceheight", "float64", 0, OFF(deviceheight), nullptr, nullptr, 1},
        {"parentpatcher", "object", A_RO, 0, (method)attr_get_parentpatcher, nullptr, 1},
        {"toppatcher", "object", A_RO, 0, (method)attr_get_toppatcher, nullptr, 1},
        {"kivclass", "symbol", A_RO, 0, (method)attr_get_kivclass, nullptr, 1},
        {"parentclass", "symbol", A_RO, 0, (method)attr_get_parentclass, nullptr, 1},
        {"controller", "object", A_RO, OFF(controller), nullptr, nullptr, 1},
        {"classnamespace", "symbol", A_HIDDEN, OFF(classnamespace), nullptr, nullptr, 1},
        {"filetype", "symbol", A_RO, 0, (method)attr_get_filetype, nullptr, 1},
        {"project", "object", 0, OFF(project), nullptr, (method)attr_set_project, 1},
        {"savetoolbarid", "symbol", 0, OFF(savetoolbarid), nullptr, nullptr, 1},
        {"readonlytoolbarid", "symbol", 0, OFF(readonlytoolbarid), nullptr, nullptr, 1},
        {"importing", "char", 0, OFF(importing), nullptr, nullptr, 1},
        {"save_frozen_text", "char", 0, OFF(save_frozen_text), nullptr, nullptr, 1},
        {"zoomfactor", "float64", 0, 0, (method)attr_get_zoomfactor,
         (method)attr_set_zoomfactor, 1},
        {"saver", "object", A_HIDDEN, OFF(saver), nullptr, nullptr, 1},
        {"showcpuusage", "char", 0, OFF(showcpuusage), nullptr, nullptr, 1},
        {"ishelpfile", "char", 0, OFF(ishelpfile), nullptr, nullptr, 1},
        {"lockededit", "char", 0, OFF(lockededit), nullptr, nullptr, 1},
    };
    for (const auto& a : internals) {
        // "box" is a field attribute but is recognised by name, so it would be registered as one
        // even if its offset were 0. The size column counts for field attributes only; the four
        // values of "rect" come from attr_get_rect itself.
        if (a.offset || !std::strcmp(a.name, "box"))
            add_attr(c, a.name, a.type, a.flags, a.offset, a.get, a.set, a.size);
        else
            add_computed(c, a.name, a.type, a.flags, a.get, a.set);
        invisible(c, a.name);
    }
}

#undef OFF

}  // namespace

// ---- the class ----

extern "C" t_class* jpatcher_class(void) { return s_jpatcher_class; }

// Tests in a fixed order: null first, then whether the class exists, then the magic number, and
// only then the class, so object_class_of is not asked about something that is no kernel object.
// The pointer is read, so it must still point to valid memory.
extern "C" KIV_API long jpatcher_is_patcher(t_object* x)
{
    return x && s_jpatcher_class && x->magic == KIV_OBJECT_MAGIC &&
           object_class_of(x) == s_jpatcher_class;
}

extern "C" void jpatcher_initclass(void)
{
    // A second call does nothing, so the attributes and methods are not added twice.
    if (s_jpatcher_class)
        return;
    jpatcher_syms_init();
    t_class* c = class_new("jpatcher", (method)jpatcher_new, (method)jpatcher_free,
                           sizeof(t_jpatcher), nullptr, A_GIMME, 0);
    // Tells the kernel where in the record the attached entries live; the object_obex calls on a
    // patcher depend on it.
    class_obexoffset_set(c, (long)offsetof(t_jpatcher, obex));
    jpatcher_addmethods(c);
    jpatcher_addselectionmethods(c);
    register_attributes(c);
    jpatcher_addservicemethods(c);
    jpatcher_registerinternals(c);
    jpatcher_addscriptmethods(c);
    jpatcher_adddependencymethods(c);
    // The name space must be "nobox", the one jpatcher_new registers its instances in.
    class_register(gensym("nobox"), c);
    // Set only now, so no patcher can be made or recognised while the class is half built.
    s_jpatcher_class = c;
    // The host's colour table restyles patchers through these roles.
    static const char* const roles[][2] = {{"bgcolor", "surface_bg"},
                                           {"editing_bgcolor", "surface_bg"},
                                           {"default_plcolor", "control_fg"},
                                           {"locked_iocolor", "contrast_frame"},
                                           {"unlocked_iocolor", "contrast_frame"}};
    for (const auto& r : roles)
        class_parameter_register_default_color(c, gensym(r[0]), gensym(r[1]));
    // The results are dropped on purpose: the calls are there to put the names into the symbol
    // table.
    for (const char* s :
         {"topserialnumber", "filechanged", "##nextobexprototype##", "##mixerengineinstance##",
          "##pluginterface##", "viewownswindow", "getcpuusage_forpatcher", "inserttext", "dsp64",
          "#S", "pluginterface", "plugcontext", "##obexprototype##", "appversion", "major",
          "minor", "revision", "architecture", "x64", "inhibit_subpatcher_vis"})
        gensym(s);
    jpatcher_naming_init();
    jpatchline_initclass();
    jpatcher_classfactory_initclass();
}

// Holds for the next patcher made and no longer, because take_prototype clears the binding. The
// table remains the caller's, but its "collective" entry is removed when a patcher takes it.
extern "C" KIV_API void jpatcher_setobexprototype(t_object* prototype)
{
    gensym("##nextobexprototype##")->thing = prototype;
}

extern "C" void jpatcher_getdefaultgridsize(double* x, double* y)
{
    if (x)
        *x = s_default_grid[0];
    if (y)
        *y = s_default_grid[1];
}

extern "C" void jpatcher_setdefaultgridsize(double x, double y)
{
    // A step of 1 or less would make the grid useless: such a step is kept.
    if (x > 1)
        s_default_grid[0] = x;
    // Each direction is judged alone: from 15 by 15, a call with 20 and 0.5 gives 20 by 15.
    if (y > 1)
        s_default_grid[1] = y;
}

// ---- construction ----

extern "C" KIV_API void jpatcher_initdefaults(t_object* p)
{
    // Also a public call, so it may run on a patcher that is already in use. It resets the fields,
    // while the lists, the controller and the boxes stay as they are.
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    t_symbol* empty = gensym("");
    x->loadbangserial = 0;
    x->nextloadbang = nullptr;
    x->defrect = {0, 0, 640, 480};
    x->title = x->name = x->filename = empty;
    x->path = 0;
    x->nextboxid = 1;
    x->lastbox = x->lastline = nullptr;
    if (x->oldfont) {
        x->oldfont->fontname = empty;
        // jpatcher_pop and jpatcher_pastefrombinbuf put the same value back when old text ends, so
        // a font from one text does not carry over into the next.
        x->oldfont->fontnum = 0xFFFF;
        x->oldfont->fontsize = 0;
    }
    x->hidenew = 0;
    x->oldlinecount = 0;
    x->pasteoffset[0] = x->pasteoffset[1] = 0;
    x->freeing = 0;
    // Patchers start locked. jpatcher_new writes the value from the dictionary or the numbers only
    // near its end, after the contents have been read.
    x->locked = 1;
    x->noedit = 0;
    x->abstraction = 0;
    x->cansave = 1;
    x->bglocked = 0;
    x->compiled = 0;
    x->freed = 0;
    x->assoc = nullptr;
    // A copy of the global step, so the patcher keeps its grid when the global one changes.
    jpatcher_getdefaultgridsize(&x->gridsize[0], &x->gridsize[1]);
    x->scale = 1.0;
    x->fontscale = 1.0;
    x->inlettargetwidth = 9.0;
    x->inletscaleratio = 0.85;
    x->iodrawparam = 3.0;
    const double draw[7] = {3, 0, 3, 0, 0, 1, 0};
    // The size comes from the local array, so the array in the record must have room for the same
    // seven doubles; a change to one needs the other.
    std::memcpy(x->boxdrawdefaults, draw, sizeof(draw));
    set_rgba(&x->boxbordercolor, 146 / 255.0, 146 / 255.0, 146 / 255.0, 1);
    set_rgba(&x->boxfillcolor, 1, 1, 1, 0);
    x->boxanimatetime = 200;
    x->presentation = 0;
    x->freebangdone = 0;
    x->windowexec[0] = x->windowexec[1] = 0;
    x->enablehscroll = x->enablevscroll = 1;
    x->openinpresentation = 0;
    x->toolbarvisible = 1;
    x->toolbarid = empty;
    // The font is read from the preferences at this moment and then belongs to the patcher; a
    // later change of preference does not reach it.
    x->default_fontname = preferences_getsym("default_fontname");
    x->default_fontsize = preferences_getfloat("default_fontsize");
    x->default_fontface = 0;
    x->globalpatchername = empty;
    x->defaultfocusbox = empty;
    x->allowmod = x->dragging = 0;
    x->gridonopen = x->gridsnaponopen = 0;
    x->imprint = x->importing = x->oldformat = x->savingdefault = x->visited = 0;
    x->save_frozen_text = 1;
    x->linesuspended = 0;
    x->inletinset = 5.0;
    x->importedfilename = empty;
    x->savingview = nullptr;
    x->openrect = {0, 0, 0, 0};
    x->fileversion = 1;
    x->tempmark = 0;
    x->dspchain = nullptr;
    x->zoomfactor = 1.0;
    x->devicewidth = x->deviceheight = 0;
    x->showrootpatcherontab = 1;
    x->lockededit = 0;
    x->statusbarvisible = 2;
    x->cordoutline = 1;
    x->viewparam = 0;
    const double view[7] = {0.3, 1, 0.9, 0.4, 0.6, 1, 0.9};
    std::memcpy(x->viewparams, view, sizeof(view));
    x->cordcontrast = 0.3;
    x->cordpathparam = 0.3;
    x->cordoutlinewidth = 3.0;
    x->cordstrokewidth = 0.5;
    x->showcpuusage = 0;
    x->savetoolbarid = empty;
    x->readonlytoolbarid = gensym("readonlypatcher");
    x->description = x->digest = x->tags = empty;
    x->saver = nullptr;
    x->relativepath = 0;
    x->ishelpfile = 0;
    // A fresh record has no colour yet: the attributes' own default values
    // stand in wherever the Object Defaults have no entry.
    for (const auto& d : kColours) {
        t_jrgba* c = colour_field(x, d.offset);
        // A colour counts as not yet set only when all four components are 0. Opaque black, {0, 0,
        // 0, 1}, is therefore kept if the function runs again on a patcher that has colours.
        if (c->red == 0 && c->green == 0 && c->blue == 0 && c->alpha == 0)
            set_rgba(c, d.value[0], d.value[1], d.value[2], d.value[3]);
        // The result can be ignored: when no source has an entry, c still holds the value from the
        // table or the one it had.
        defaults_colour(x, d.name, c);
    }
    // The old id goes out of the index before the field is overwritten. Otherwise a second run on
    // the same patcher would leave an entry that nothing could remove, as the old id would be
    // forgotten.
    free_patcherid(x);
    x->patcherid = jpatcher_newpatcherid();
    if (s_patcherid_to_patcher)
        boxid_index_store(s_patcherid_to_patcher, x->patcherid, &x->ob);
}

extern "C" KIV_API void* jpatcher_new(t_symbol*, long argc, t_atom* argv)
{
    if (!s_jpatcher_class)
        return nullptr;
    auto* x = static_cast<t_jpatcher*>(object_alloc(s_jpatcher_class));
    if (!x)
        return nullptr;
    // Any other answer means the registry has freed it (its name was taken);
    // a same-class holder of the name gave us a reference we do not keep.
    if (void* got = object_register(gensym("nobox"), symbol_unique(), x); got != x) {
        if (got)
            object_release(static_cast<t_object*>(got));
        return nullptr;
    }
    // From here the constructor works like a push: the patcher bound to "#P" and the box bound to
    // "#B" are saved in the record, the new patcher takes the place of the first, and jpatcher_pop
    // puts both back. The failure returns come earlier, so they leave the bindings as they found
    // them.
    t_symbol* bindp = gensym("#P");
    t_symbol* bindb = gensym("#B");
    x->enclosingpatcher = bindp->thing;
    x->enclosingbox = bindb->thing;
    x->oldfont = reinterpret_cast<t_jpatcher_oldfont*>(
        sysmem_newptrclear(sizeof(t_jpatcher_oldfont)));
    bindp->thing = &x->ob;

    t_dictionary* d = nullptr;
    // The dictionary form is exactly one argument, an object of class dictionary. Another single
    // argument is ignored and gives an empty patcher with default settings.
    if (argc == 1 && argv && atom_gettype(argv) == A_OBJ) {
        auto* o = static_cast<t_object*>(atom_getobj(argv));
        if (o && object_classname(o) == gensym("dictionary"))
            d = reinterpret_cast<t_dictionary*>(o);
    }
    // Has to be set before anything is loaded, because jpatcher_is_tlp_loading answers 0 without
    // it.
    x->loading = JPATCHER_LOADING;

    bool context = false;
    // Only an outermost patcher opens an event; the ones loaded inside it run within that event.
    // The flag remembers who opened it, so that the same call closes it.
    if (!x->enclosingpatcher) {
        eventcontext_begin(class_loading, variant_construction, nullptr, &x->ob);
        context = true;
    }

    // The lists must exist before the contents are read, since boxes and cords link themselves in
    // while the dictionary is worked through. Boxes and cords belong to the patcher, so these two
    // lists get no reference flag.
    x->boxlist = linklist_new();
    x->linelist = linklist_new();
    x->viewlist = linklist_new();
    x->pvars = linklist_new();
    // Views, pvars and named boxes belong to others: the lists only point at them.
    linklist_flags(x->viewlist, OBJ_FLAG_REF);
    linklist_flags(x->pvars, OBJ_FLAG_REF);
    jpatcher_namedboxes_new(x);
    x->boxids = boxid_index_new();
    x->redrawqelem = qelem_new(x, (t_qelemfn)jpatcher_redraw_task);
    // If the class is not registered, the controller stays null; code that uses it, such as
    // patcher_dirty and jpatcher_free, tests for that.
    if (class_findbyname(gensym("nobox"), gensym("jpatchercontroller"))) {
        t_atom a;
        atom_setobj(&a, x);
        x->controller = static_cast<t_object*>(
            object_new_typed(gensym("nobox"), gensym("jpatchercontroller"), 1, &a));
    }
    x->classnamespace = gensym("box");
    x->mixerqelem = nullptr;
    x->project = nullptr;
    x->embeddedproject = 0;
    jpatcher_initdefaults(&x->ob);
    // Subpatchers and abstractions loaded in a project's event belong to it.
    t_object* eventproject = event_getproject();
    if (eventproject)
        jpatcher_setproject(&x->ob, eventproject);
    // Object Defaults tell their clients of every change.
    if (t_object* defaults = defaults_getinstance())
        object_attach_byptr(x, defaults);
    take_prototype(x, 1);
    // In the host a device patcher carries its own project; the prototype has
    // just given it its device name.
    if (d && !eventproject && param_host_is_navo9())
        if (t_dictionary* pd = project_dictionary(d))
            project_newfrompatcherdictionary(&x->ob, pd);

    // What holds when the dictionary lacks the entries or too few numbers are given: locked, with
    // no window.
    long visible = 0;
    long locked = 1;
    if (d) {
        // The whole contents are made here, subpatchers included. Each of those runs through
        // jpatcher_new in turn and finds this patcher bound to "#P".
        jpatcher_fromdictionary(&x->ob, d);
        t_atom_long v = 0;
        if (!dictionary_getlong(d, gensym("visible"), &v))
            visible = (long)v;
        if (!dictionary_getlong(d, gensym("locked"), &v))
            locked = (long)v;
        x->presentation = x->openinpresentation;
        x->oldformat = 0;
    } else if (argc >= 4 && argv) {
        // The old form is left, top, width, height, then locked and visible if present. "100 80
        // 500 400 0 1" gives a 500 by 400 patcher at 100, 80 that is unlocked and shown. Fewer
        // than four numbers leave the default rectangle.
        x->defrect = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                      atom_getfloat(argv + 3)};
        locked = argc > 4 ? (long)atom_getlong(argv + 4) : 1;
        visible = argc > 5 ? (long)atom_getlong(argv + 5) : 0;
        x->importing = 1;
        x->oldformat = 1;
        // A subpatcher gets no path, since its contents are in the file of the patcher around it.
        if (!x->enclosingpatcher)
            x->path = path_getdefault();
    }

    // Runs after the contents are loaded and is given the dictionary, which is null for the old
    // form and for an empty patcher.
    t_object* definer = nullptr;
    if (!object_obex_lookup(x, gensym("##attributedefiner##"), &definer) && definer)
        object_method(definer, gensym("defineattributes"), x, d);

    x->locked = (char)locked;
    object_notify(x, gensym("attr_modified"), object_attr_get(x, ps_locked));
    // Taken from openinpresentation once more, now that the definer has run, which may have set
    // attributes.
    x->presentation = d ? x->openinpresentation : 0;

    // While anything is bound to this symbol, no patcher opens its window, whatever its file says.
    // jpatcher_pop follows the same rule.
    if (visible && !gensym("inhibit_subpatcher_vis")->thing)
        jpatcher_vis_imp(&x->ob, 1);

    // A patcher from a dictionary, or an empty one, is complete and gives "#P" and "#B" back now.
    // One made from the old numbers stays bound, since the text that follows must fill it, and is
    // popped later when that text ends. The 0 is because the window has been dealt with above.
    if (d || argc < 4)
        jpatcher_pop(x, 0);

    // From here the patcher hears its own notifications. Attaching after loading spares it those
    // sent while it was being filled. jpatcher_free detaches it again before the lists go.
    object_attach_byptr(x, x);
    if (context)
        eventcontext_end();
    // Clears the remembered answer of jpatcher_is_tlp_loading together with the loading bit.
    x->loading = 0;
    s_jpatcher_instances++;
    // Matters only while jpatcher_pastefrombinbuf runs, which frees the patchers on that list that
    // ended up in no box; at other times the call does nothing.
    jpatcher_notepasted(&x->ob, 1);
    return x;
}

// The counterpart of the binding done in jpatcher_new. The saved values are put back without a
// check of what is bound now, so nested patchers have to be popped from the innermost outwards.
extern "C" void jpatcher_pop(t_jpatcher* x, long show)
{
    gensym("#P")->thing = x->enclosingpatcher;
    gensym("#B")->thing = x->enclosingbox;
    if (show && !gensym("inhibit_subpatcher_vis")->thing)
        jpatcher_vis_imp(&x->ob, 1);
    x->importing = 0;
    jpatcher_forgetboxpositions(&x->ob);
    if (x->oldfont)
        x->oldfont->fontnum = 0xFFFF;
    // Queued at this point because the patcher's contents are complete, which its loadbangs rely
    // on.
    loadbang_queueobject(&x->ob);
    g_kiv_newest = &x->ob;
}

extern "C" KIV_API void jpatcher_free(t_object* p)
{
    t_jpatcher* x = reinterpret_cast<t_jpatcher*>(p);
    loadbang_deleteobject(p);
    // Takes it off the list of pasted patchers, so the clean-up after a paste does not meet a
    // pointer to a freed patcher.
    jpatcher_notepasted(p, 0);
    jpatcher_forgetboxpositions(p);
    // Free bangs go out while every box is still there.
    jpatcher_freebang(p);
    x->freed = 1;
    // The associated object hears of the closing while boxes, cords and views are all still in
    // place.
    if (x->assoc && my_object_getmethod(x->assoc, gensym("pclose")))
        object_method(x->assoc, gensym("pclose"), x);
    jpatcher_tab_free(p);
    // Views are told now, while the patcher still exists, not from a deferred call.
    for (t_atom_long i = 0, n = linklist_getsize(x->viewlist); i < n; i++)
        object_method(linklist_getindex(x->viewlist, (long)i), ps_patchernotify, ps_free, x);
    if (x->filewatcher) {
        object_free(x->filewatcher);
        x->filewatcher = nullptr;
    }
    // Undoes the attachment to itself, so the notifications sent while its parts are taken down do
    // not come back to it.
    object_detach_byptr(x, x);
    if (x->viewlist) {
        object_free(x->viewlist);
        x->viewlist = nullptr;
    }
    // Stays set while cords and boxes are being freed, so code they call can tell that the whole
    // patcher is going.
    x->freeing = 1;
    if (x->linelist) {
        // The field is cleared before the list is freed. A cord that unlinks itself on the way out
        // then finds no list in jpatcher_unlinkline and cannot alter the one being taken down.
        t_linklist* lines = x->linelist;
        x->linelist = nullptr;
        object_free(lines);
    }
    if (x->boxlist) {
        // Each box unlinks itself as it goes; take the head until none is left.
        while (void* b = linklist_getindex(x->boxlist, 0)) {
            // If freeing the box did not shorten the list, the head is taken out by hand below.
            // Without that, the loop would meet the same freed pointer again and never end.
            t_atom_long before = linklist_getsize(x->boxlist);
            object_free(b);
            if (linklist_getsize(x->boxlist) == before)
                linklist_chuckindex(x->boxlist, 0);
        }
        object_free(x->boxlist);
        x->boxlist = nullptr;
    }
    // The indexes of names and ids go after the boxes, because jpatcher_unlinkbox still removes
    // each box from them.
    jpatcher_namedboxes_free(x);
    if (x->boxids) {
        boxid_index_free(x->boxids);
        x->boxids = nullptr;
    }
    if (x->pvars) {
        object_free(x->pvars);
        x->pvars = nullptr;
    }
    x->freeing = 0;
    if (x->controller) {
        object_free(x->controller);
        x->controller = nullptr;
    }
    if (x->collective) {
        jpatcher_freecoll(&x->ob);
    }
    if (x->boxlisteners) {
        object_free(x->boxlisteners);
        x->boxlisteners = nullptr;
    }
    x->dspchain = nullptr;
    if (x->redrawqelem) {
        qelem_free(x->redrawqelem);
        x->redrawqelem = nullptr;
    }
    if (x->mixerqelem) {
        qelem_free(x->mixerqelem);
        x->mixerqelem = nullptr;
    }
    // Happens when a patcher is freed before it was popped. The binding is cleared rather than
    // given back to the enclosing patcher, so text that follows cannot reach a freed one.
    if (gensym("#P")->thing == p)
        gensym("#P")->thing = nullptr;
    if (x->oldfont) {
        sysmem_freeptr(x->oldfont);
        x->oldfont = nullptr;
    }
    t_object* found = nullptr;
    // The name is removed only if it still leads to this patcher; another patcher may have taken
    // it over, and that entry has to stay.
    if (g_globalpatchernames && x->globalpatchername && x->globalpatchername->name[0] &&
        !hashtab_lookup(g_globalpatchernames, x->globalpatchername, &found) && found == p)
        hashtab_chuckkey(g_globalpatchernames, x->globalpatchername);
    free_patcherid(x);
    if (x->vismessages) {
        object_free(x->vismessages);
        x->vismessages = nullptr;
    }
    jpatcher_clearall_obtrusiveerrors(p);
    if (x->newobjects) {
        object_free(x->newobjects);
        x->newobjects = nullptr;
    }
    if (x->tabs) {
        object_free(x->tabs);
        x->tabs = nullptr;
    }
    if (x->namechanges) {
        object_free(x->namechanges);
        x->namechanges = nullptr;
    }
    if (x->project) {
        // The patcher detaches from its project in either case but frees it only when the project
        // was embedded, that is, its own. A shared project lives on for the other patchers in it.
        object_detach_byptr(x, x->project);
        if (x->embeddedproject)
            object_free(x->project);
        x->project = nullptr;
    }
    if (x->dependencies) {
        object_free(x->dependencies);
        x->dependencies = nullptr;
    }
    if (x->dependencylist) {
        object_free(x->dependencylist);
        x->dependencylist = nullptr;
    }
    // Matches the object_register in jpatcher_new and comes late, so the patcher is still
    // registered while its parts go.
    object_unregister(x);
    s_jpatcher_instances--;
    // A closed patcher's blocks lie all through the heap; without this its
    // pages stay with the program until the next load happens to trim.
    sysmem_release_when_quiet();
}

// ---- settings that tell the views ----

extern "C" KIV_API void jpatcher_setbgcolor(t_object* p, t_jrgba* color)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !color)
        return;
    // The colour is copied, so the caller's record need not outlive the call. Clients of the
    // notification get the caller's pointer.
    x->bgcolor = *color;
    jpatcher_patchernotify(p, ps_bgcolor);
    object_notify(x, ps_bgcolor, color);
}

extern "C" KIV_API void jpatcher_setopenrect(t_object* p, double x0, double y0, double w,
                                             double h)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    x->openrect = {x0, y0, w, h};
    jpatcher_patchernotify(p, ps_redraw);
}

extern "C" KIV_API void jpatcher_setbglocked(t_object* p, char flag)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    x->bglocked = flag;
    jpatcher_patchernotify(p, ps_bglocked);
}

extern "C" KIV_API void jpatcher_setbglock(t_object* p, char flag) { jpatcher_setbglocked(p, flag); }

extern "C" KIV_API void jpatcher_setname(t_object* p, t_symbol* name)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    x->name = sym_or_empty(name);
    jpatcher_patchernotify(p, ps_title);
}

extern "C" KIV_API void jpatcher_settitle(t_object* p, t_symbol* title)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    x->title = sym_or_empty(title);
    jpatcher_patchernotify(p, ps_title);
}

extern "C" KIV_API void jpatcher_setgridsize(t_object* p, double gx, double gy)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    // A step of 1 or less leaves that direction as it is: on a 15 by 15 grid, 0 and 20 give 15 by
    // 20. If nothing changes in the end, the views are not told.
    double nx = gx > 1 ? gx : x->gridsize[0];
    double ny = gy > 1 ? gy : x->gridsize[1];
    if (nx == x->gridsize[0] && ny == x->gridsize[1])
        return;
    x->gridsize[0] = nx;
    x->gridsize[1] = ny;
    jpatcher_patchernotify(p, ps_snaptogrid);
}

extern "C" KIV_API t_kiv_err jpatcher_setrect(t_object* p, double x0, double y0, double w,
                                              double h)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return -1;
    // With a view open, its window is what moves and defrect keeps the old rectangle; without one,
    // defrect is changed. jpatcher_getrect asks in the same order, so a value set is read from the
    // same place.
    if (t_object* view = static_cast<t_object*>(linklist_getindex(x->viewlist, 0))) {
        double v[4] = {x0, y0, w, h};
        return object_attr_setdouble_array(view, ps_rect, 4, v);
    }
    x->defrect = {x0, y0, w, h};
    return 0;
}

extern "C" KIV_API t_kiv_err jpatcher_getrect(t_object* p, t_rect* r)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !r)
        return -1;
    if (t_object* view = static_cast<t_object*>(linklist_getindex(x->viewlist, 0))) {
        // Zeros, so that the caller gets an empty rectangle and not random numbers if the view
        // does not fill them in.
        double v[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(view, ps_rect, 4, v);
        *r = {v[0], v[1], v[2], v[3]};
        return 0;
    }
    *r = x->defrect;
    return 0;
}

extern "C" KIV_API double jpatcher_getzoomfactor(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return 1.0;
    // As with the rectangle, the first view has precedence over the patcher's own field.
    if (t_object* view = static_cast<t_object*>(linklist_getindex(x->viewlist, 0)))
        return object_attr_getfloat(view, ps_zoomfactor);
    return x->zoomfactor;
}

extern "C" KIV_API void jpatcher_get_boguscolor(t_jrgba* color)
{
    if (!s_boguscolor_read) {
        // Set before the lookup, so a missing or too short entry is not searched for again; the
        // built-in colour then stays. A null color is allowed and only triggers the read.
        s_boguscolor_read = true;
        t_atom a;
        if (t_object* d = defaults_getinstance())
            if (!defaults_getatom(d, gensym("jpatcher"), gensym("jpatcher_boguscolor"), &a)) {
                long ac = 0;
                t_atom* av = nullptr;
                auto* arr = static_cast<t_atomarray*>(atom_getobj(&a));
                if (arr && !atomarray_getatoms(arr, &ac, &av) && ac >= 4)
                    set_rgba(&s_jpatcher_boguscolor, atom_getfloat(av), atom_getfloat(av + 1),
                             atom_getfloat(av + 2), atom_getfloat(av + 3));
            }
    }
    if (color)
        *color = s_jpatcher_boguscolor;
}

extern "C" KIV_API void jpatcher_linkbox(t_object* p, t_object* box)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !box)
        return;
    // New boxes go to the head, so the box linked last is the first one a walk meets until the
    // list is reordered.
    linklist_insertindex(x->boxlist, box, 0);
    t_symbol* id = reinterpret_cast<t_jbox*>(box)->id;
    // A box without an id yet is in the list but not in the index.
    if (id && id->name[0])
        jpatcher_registerboxid(p, box, id);
}

extern "C" KIV_API void jpatcher_unlinkbox(t_object* p, t_object* box)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !box)
        return;
    // The box has to be intact at this point: its id and name are the keys under which it is found
    // and removed. It is taken out of the lists but not freed here.
    auto* b = reinterpret_cast<t_jbox*>(box);
    jpatcher_unregisterboxid(p, box, b->id);
    if (b->varname && b->varname->name[0])
        jpatcher_namedbox_remove(x, b->varname, box);
    if (x->newobjects)
        linklist_chuckobject(x->newobjects, box);
    // Would otherwise go on pointing to a box that may be about to be freed; lastline is treated
    // the same way below.
    if (x->lastbox == box)
        x->lastbox = nullptr;
    if (x->boxlist)
        linklist_chuckobject(x->boxlist, box);
}

extern "C" KIV_API void jpatcher_linkline(t_object* p, t_object* line)
{
    t_jpatcher* x = as_patcher(p);
    // The list is null once teardown has begun on the cords; a cord linked then is left out.
    if (x && line && x->linelist)
        linklist_insertindex(x->linelist, line, 0);
}

extern "C" KIV_API void jpatcher_unlinkline(t_object* p, t_object* line)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !line)
        return;
    if (x->lastline == line)
        x->lastline = nullptr;
    if (x->linelist) {
        linklist_chuckobject(x->linelist, line);
        // Counts removals only while the list exists, so the cords freed in jpatcher_free do not
        // add to it.
        x->lineunlinks++;
    }
}

extern "C" KIV_API t_symbol* jpatcher_get_default_fontname(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    return x ? x->default_fontname : preferences_getsym("default_fontname");
}

extern "C" KIV_API double jpatcher_get_default_fontsize(t_object* p)
{
    // Handed out in single precision, as the accessor family does.
    t_jpatcher* x = as_patcher(p);
    return (float)(x ? x->default_fontsize : preferences_getfloat("default_fontsize"));
}

extern "C" KIV_API long jpatcher_get_default_fontface(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    return x ? x->default_fontface : 0;
}

extern "C" KIV_API t_object* jpatcher_get_parentpatcher(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return nullptr;
    // The box is asked first: a patcher in a box belongs to the patcher that box lies in, whatever
    // its associated object might say.
    if (x->box)
        return reinterpret_cast<t_jbox*>(x->box)->patcher;
    if (x->assoc && my_object_getmethod(x->assoc, ps_parentpatcher)) {
        // Null to begin with, so an associated object that fills nothing in means no parent.
        t_object* parent = nullptr;
        object_method(x->assoc, ps_parentpatcher, &parent);
        return parent;
    }
    return nullptr;
}

extern "C" KIV_API t_object* jpatcher_get_toppatcher(t_object* p)
{
    if (!as_patcher(p))
        return p;  // an object that stands in for a patcher is its own top
    t_object* top = p;
    // Climbs from parent to parent and keeps the last one found. The comparison with top stops at
    // a patcher that names itself as its parent.
    for (t_object* up = jpatcher_get_parentpatcher(p); up && up != top;
         up = jpatcher_get_parentpatcher(up))
        top = up;
    return top;
}

extern "C" KIV_API char jpatcher_get_outletsdisabled(t_object* p)
{
    // A real patcher keeps the flag in its record, read without a lock; the acquire here goes with
    // the release in the setter, so what was written before the flag was set is seen after it is
    // read. Other objects use the locked table.
    if (t_jpatcher* x = as_patcher(p))
        return __atomic_load_n(&x->outletsdisabled, __ATOMIC_ACQUIRE);
    std::lock_guard<std::mutex> lock(s_foreign_outlets_mutex);
    auto it = foreign_outletsdisabled().find(p);
    return it == foreign_outletsdisabled().end() ? 0 : it->second;
}

extern "C" KIV_API void jpatcher_set_outletsdisabled(t_object* p, char flag)
{
    if (t_jpatcher* x = as_patcher(p)) {
        __atomic_store_n(&x->outletsdisabled, flag, __ATOMIC_RELEASE);
        return;
    }
    std::lock_guard<std::mutex> lock(s_foreign_outlets_mutex);
    // A zero removes the entry, so the table holds only objects whose outlets are disabled. An
    // object that is never set back to 0 keeps its entry.
    if (flag)
        foreign_outletsdisabled()[p] = flag;
    else
        foreign_outletsdisabled().erase(p);
}

extern "C" KIV_API long jpatcher_containedwithin(t_object* p, t_symbol* classname,
                                                 long nearestonly)
{
    // Looks at the class of the box that holds each patcher on the way out. If a patcher sits in a
    // box of class A, and that one's patcher in a box of class B, asking for B gives 1, but 0 with
    // nearestonly, which stops after the first box. A patcher in no box ends the search.
    for (t_jpatcher* x = as_patcher(p); x; x = as_patcher(jpatcher_get_parentpatcher(&x->ob))) {
        if (!x->box)
            return 0;
        if (object_classname(x->box) == classname)
            return 1;
        if (nearestonly)
            return 0;
    }
    return 0;
}

extern "C" KIV_API t_object* jpatcher_getview(t_object* p, long flags)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return nullptr;
    // Gives the first view that meets the conditions: bit 1 wants it visible, bit 2 wants it to
    // have a "jframe", and 0 takes the first there is.
    for (t_atom_long i = 0, n = linklist_getsize(x->viewlist); i < n; i++) {
        auto* v = static_cast<t_object*>(linklist_getindex(x->viewlist, (long)i));
        if ((flags & 1) && !object_attr_getlong(v, ps_visible))
            continue;
        if ((flags & 2) && !object_attr_getobj(v, gensym("jframe")))
            continue;
        return v;
    }
    // Bit 4 carries the search on in the parent with the same flags. With 5, a patcher without a
    // visible view answers with a visible one of the nearest patcher outwards that has one. A null
    // parent ends it with null.
    if (flags & 4)
        return jpatcher_getview(jpatcher_get_parentpatcher(p), flags);
    return nullptr;
}

extern "C" KIV_API long jpatcher_is_tlp_loading(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !(x->loading & JPATCHER_LOADING))
        return 0;
    // The answer is worked out on the first call and then kept in the loading bits, so the stack
    // of events is walked once per load. It holds until jpatcher_new sets loading back to 0.
    if (!(x->loading & JPATCHER_LOADING_TLP_KNOWN)) {
        bool loading = false;
        for (t_eventcontext* e = eventcontext_get(); e; e = e->previous)
            if (e->kind == class_loading)
                loading = true;
        x->loading |= JPATCHER_LOADING_TLP_KNOWN | (loading ? JPATCHER_LOADING_TLP : 0);
    }
    return (x->loading & JPATCHER_LOADING_TLP) != 0;
}

namespace {

// Patchers nested in the boxes get the flag as well, at any depth, so an abstraction is marked as
// a whole and attr_get_noedit gives a consistent answer inside it.
void setabstraction_deep(t_jpatcher* x, char flag)
{
    x->abstraction = flag;
    for (t_atom_long i = 0, n = linklist_getsize(x->boxlist); i < n; i++) {
        auto* b = static_cast<t_jbox*>(linklist_getindex(x->boxlist, (long)i));
        if (t_jpatcher* sub = as_patcher(b ? jbox_getobject(b) : nullptr))
            setabstraction_deep(sub, flag);
    }
}

}  // namespace

extern "C" KIV_API void jpatcher_setabstraction(t_object* p, long flag)
{
    // Any nonzero flag is stored as 1; an object that is not a patcher is ignored.
    if (t_jpatcher* x = as_patcher(p))
        setabstraction_deep(x, flag ? 1 : 0);
}
