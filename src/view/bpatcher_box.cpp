// bpatcher_box.cpp: the "bpatcher" box, which holds a whole patcher inside a
// rectangle of its parent: loaded from a file on the search path, or embedded
// in the parent's document as the box's own dictionary. The box shows the
// inner patcher's inlets and outlets, so messages cross it unchanged.

#include <cstddef>
#include <cstring>
#include <set>
#include <string>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/fileformats.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatcher_stacking.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/linklist.h"
#include "kiv/loader.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "files/filedb_internal.h"
#include "kernel/dispatch_internal.h"
#include "loader/loader_internal.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "tools/clue.h"
#include "view/bpatcher_box.h"
#include "view/jdrag_internal.h"
#include "view/module_panel.h"

namespace {

// Keeps at most one inner patcher per box, in box.firstin, and swaps it when the name, args, embed
// flag or a dictionary changes. A file comes in through jbpatcher_replace, a dictionary through
// build_from_dictionary, and both end in jbpatcher_setpatcher, which installs the new patcher and
// releases the old one. Most attributes are simply stored, and jbpatcher_notify then acts on the
// change, but only once x->ready is set. With no patcher held, firstin points at the box itself
// and haspatcher is 0, so haspatcher must be tested before firstin is used as a patcher.
t_class* s_bpatcher_class = nullptr;

// File names longer than this are cut: the search works on fixed buffers.
constexpr size_t kMaxName = 2048;

// Room for one atom in a getter's answer, as the attribute callers expect.
bool one_atom(long* ac, t_atom** av)
{
    // The caller's own array is used when it has room for at least one atom. Otherwise one is
    // allocated, and false means that this failed, which the getters below answer with -4.
    if (!*av || *ac < 1) {
        *av = (t_atom*)sysmem_newptr(sizeof(t_atom));
        if (!*av)
            return false;
    }
    *ac = 1;
    return true;
}

t_symbol* S(const char* s) { return gensym(s); }

bool is_none(t_symbol* s) { return !s || !*s->name || s == S("<none>"); }

bool is_jpatcher(t_object* o) { return o && object_classname(o) == S("jpatcher"); }

t_object* parent_of(t_jbpatcher* x) { return x->box.patcher; }

// The args in the form a patcher load takes: one empty atom, as a cleared
// attribute leaves, means none; then padded as abstractions are.
short padded_args(t_jbpatcher* x, t_atom* out)
{
    long n = x->argc;
    // Only a lone empty symbol is dropped: one empty symbol gives 0 args, while an empty symbol
    // followed by a 5 stays two args.
    if (n == 1 && atom_gettype(x->args) == A_SYM && !*atom_getsym(x->args)->name)
        n = 0;
    short outac = 0;
    argpad((short)n, x->args, &outac, out);
    return outac;
}

void components_drop(t_jbpatcher* x) { bpatcher_components_drop(x); }

void components_attach(t_jbpatcher* x) { bpatcher_components_attach(x); }

// What the views' components act on when an attribute of the box changes.
void components_call(t_jbpatcher* x, const char* msg)
{
    if (!strcmp(msg, "bpatcher_moveoffset"))
        bpatcher_components_move(x);
    else if (!strcmp(msg, "bpatcher_updateborder"))
        bpatcher_components_updateborder(x);
    else if (!strcmp(msg, "bpatcher_updatescroll"))
        bpatcher_components_updatescroll(x);
}

// The background the inner patcher shows: its own colour, the box's, or none.
void apply_bgcolor(t_jbpatcher* x)
{
    // Mode 0 keeps the box's colour but sets its alpha to 0, mode 1 uses the colour the patcher
    // had when it was installed, and mode 2 uses the box's colour as it is. The result overwrites
    // the patcher's own colour, which is why patchercolor holds a copy.
    if (x->haspatcher) {
        t_jrgba c = x->bgcolor;
        if (x->bgmode == 1)
            c = x->patchercolor;
        else if (x->bgmode == 0)
            c.alpha = 0;
        jpatcher_set_bgcolor(x->box.firstin, &c);
    }
    // Only mode 2 shows the box's own colour, so the attribute is disabled in the others, whether
    // or not a patcher is held.
    object_attr_setdisabled((t_object*)x, S("bgcolor"), x->bgmode != 2);
}

// Detaches the inner patcher and frees it. With none held it does nothing, so a second call is
// harmless.
void release_patcher(t_jbpatcher* x)
{
    if (!x->haspatcher)
        return;
    t_object* old = x->box.firstin;
    // The panel shows the patcher that goes.
    bpatcher_module_closepanel(x);
    // The views' components go first, while the patcher they show still exists. Then firstin and
    // haspatcher are reset before object_free, so that whatever runs while the patcher is being
    // freed finds a box without one.
    components_drop(x);
    x->box.firstin = (t_object*)x;
    x->haspatcher = 0;
    object_free(old);
}

}  // namespace

extern "C" {

// Takes over p as the inner patcher, or empties the box when p is null or not a patcher. The box
// owns p from here on and frees it at the next swap or in jbpatcher_free.
void jbpatcher_setpatcher(t_jbpatcher* x, t_object* p)
{
    // Installing the patcher already held must stop here: going on would free it and then install
    // the freed object.
    if (x->haspatcher && p == x->box.firstin)
        return;
    // A null p is the normal way to empty the box and gives no error; only an object of another
    // class does.
    if (!is_jpatcher(p)) {
        release_patcher(x);
        x->box.firstin = (t_object*)x;
        x->box.drawfirstin = 1;
        if (p)
            object_error((t_object*)x, "what was loaded is not a patcher!");
        return;
    }
    // The cords of the box are gathered before the old patcher goes, so the
    // ones the new patcher's inlets and outlets still fit come back.
    long nlines = 0;
    t_atom* lines = nullptr;
    // Cords are gathered only when a patcher is being replaced. On a first load there are no inner
    // inlets or outlets they could have been attached to.
    if (x->haspatcher && parent_of(x))
        jpatcher_baglines(parent_of(x), (t_object*)x, &nlines, &lines);
    release_patcher(x);
    x->box.firstin = p;
    // The patcher's own colour has to be read before apply_bgcolor at the end overwrites it; read
    // later, mode 1 would show the override instead.
    jpatcher_get_bgcolor(p, &x->patchercolor);
    x->box.drawfirstin = 0;
    x->haspatcher = 1;
    // The patcher is told which box holds it, but only if its class answers this message.
    if (zgetfn(p, S("imbed")))
        object_method(p, S("imbed"), x);
    // loadedfromfile is what jbpatcher_updatepath later checks before it looks the file up again,
    // so an embedded patcher leaves it 0 even when its content has just been read from a file.
    if (x->embed) {
        x->loadedfromfile = 0;
    } else {
        x->loadedfromfile = 1;
        object_method(p, S("setclass"));
    }
    // An embedded patcher takes the name but path 0, as it no longer stands for a file in a
    // folder.
    if (!is_none(x->name))
        jpatcher_filename(p, x->name->name, x->embed ? 0 : x->path);
    if (lines) {
        if (parent_of(x))
            jpatcher_restorelines((t_jpatcher*)parent_of(x), nlines, lines);
        // The gathered atoms can hold objects that belong to this method once they are handed out.
        // They are freed after the restore, which reads them, and also when there was no parent to
        // restore into.
        for (long i = 0; i < nlines; i++)
            if (atom_gettype(lines + i) == A_OBJ)
                object_free(atom_getobj(lines + i));
        sysmem_freeptr(lines);
    }
    // The components come back last, when firstin, haspatcher and the cords already describe the
    // new patcher.
    components_attach(x);
    bpatcher_module_findpanel(x);
    apply_bgcolor(x);
}

// Loads a patcher file with the box's args, subpatcher windows kept shut and
// "#P" naming the parent while its boxes are made.
t_object* jbpatcher_load(t_jbpatcher* x, const char* name, short path, t_fourcc type)
{
    // This set is shared by all boxes and lasts as long as the program, so a name's metadata is
    // added once however many boxes load it. "foo.kivpat" is entered as "foo"; a name whose only
    // dot comes first, such as ".foo", stays whole.
    static std::set<std::string> announced;
    std::string base = name;
    if (size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0)
        base.resize(dot);
    if (announced.insert(base).second) {
        t_atom meta[4];
        atom_setsym(meta, S(base.c_str()));
        atom_setsym(meta + 1, S("patcher"));
        atom_setsym(meta + 2, S("tag"));
        atom_setsym(meta + 3, S("bpatcher"));
        pathcache_addmetadata(nullptr, nullptr, 4, meta);
    }
    t_atom av[10];
    short ac = padded_args(x, av);
    t_symbol* inhibit = S("inhibit_subpatcher_vis");
    t_symbol* hashp = S("#P");
    // Both symbols are global slots that an outer load may be using, since a bpatcher can sit
    // inside another one. The old values are saved and put back, so that after a nested load the
    // outer one still finds its own.
    t_object* oldinhibit = inhibit->thing;
    t_object* oldp = hashp->thing;
    inhibit->thing = (t_object*)x;
    hashp->thing = parent_of(x);
    auto* loaded = (t_object*)lowload_type(name, path, type, ac, av, 0);
    inhibit->thing = oldinhibit;
    hashp->thing = oldp;
    return loaded;
}

// Swaps the content for the file named s, or empties the box when s names none. A failed search or
// load also empties it, so the old patcher doesn't survive an error; it can only come back through
// undo.
void jbpatcher_replace(t_jbpatcher* x, t_symbol* s, long undo)
{
    t_object* parent = parent_of(x);
    if (x->haspatcher && undo && parent) {
        // The box's patcher as it was, so that undoing the reload brings it back.
        t_object* c = jpatcher_get_controller(parent);
        // The state is saved only inside a transaction that is already open. Saving the
        // patcherdictionary attribute calls patcherdictionary_get, so it must happen before the
        // old patcher is released.
        if (t_object* group = c ? jpatchercontroller_toptransaction(c) : nullptr) {
            t_atom box;
            atom_setobj(&box, x);
            jpatchercontroller_saveattr(c, group, 1, &box, S("patcherdictionary"));
        }
    }
    if (is_none(s)) {
        // Setting the attribute on a ready box sends a notification that leads back into this
        // method. The test stops that inner call from setting the name again.
        if (x->name != S("<none>"))
            object_attr_setsym(x, S("name"), S("<none>"));
        jbpatcher_setpatcher(x, nullptr);
        return;
    }
    char name[kMaxName];
    snprintf(name, sizeof name, "%s", s->name);
    t_fourcc types[FILEFORMAT_MAXSUFFIXES];
    short ntypes = 0;
    typelist_make(types, TYPELIST_DOCUMENTS, &ntypes);
    short path = 0;
    t_fourcc type = 0;
    // A nonzero answer means not found. The buffer is filled again from s before the second try,
    // because the search can change it. The second try drops the last suffix, so "foo.bar" is
    // searched as "foo".
    if (locatefile_extended(name, &path, &type, types, ntypes)) {
        snprintf(name, sizeof name, "%s", s->name);
        if (char* dot = strrchr(name, '.'))
            *dot = 0;
        if (locatefile_extended(name, &path, &type, types, ntypes)) {
            object_error((t_object*)x, "bpatcher: error loading patcher %s", s->name);
            jbpatcher_setpatcher(x, nullptr);
            return;
        }
    }
    if (type != KIV_FOURCC('J', 'S', 'O', 'N')) {
        // A file saved in the current format beside an old one wins.
        char kivpat[kMaxName];
        snprintf(kivpat, sizeof kivpat, "%s", name);
        if (char* dot = strrchr(kivpat, '.'))
            *dot = 0;
        strncat(kivpat, ".kivpat", sizeof kivpat - strlen(kivpat) - 1);
        t_fourcc t = 0;
        // The comparison skips the check when the name already ends in ".kivpat". Otherwise
        // "foo.old" leads to "foo.kivpat", looked for only in the folder where the first file was
        // found.
        if (strcmp(kivpat, name) && getfiletype(kivpat, path, &t) == 0) {
            snprintf(name, sizeof name, "%s", kivpat);
            type = KIV_FOURCC('J', 'S', 'O', 'N');
        }
    }
    t_object* loaded = jbpatcher_load(x, name, path, type);
    if (!loaded)
        object_error((t_object*)x, "bpatcher: error loading patcher %s", s->name);
    // The name is the file found, set without the reload its notification asks.
    long ready = x->ready;
    // With ready at 0 jbpatcher_notify returns at once; otherwise setting the name would start
    // this same load again. The earlier value is put back instead of 1, as the caller may itself
    // have had it at 0.
    x->ready = 0;
    if (x->name != S(name))
        object_attr_setsym(x, S("name"), S(name));
    x->ready = ready;
    // Path and type are kept so that jbpatcher_pupdate can load the same file again without
    // searching. They are stored even if the load failed, and before jbpatcher_setpatcher, which
    // passes the path on.
    x->path = path;
    x->filetype = type;
    jbpatcher_setpatcher(x, loaded);
    if (!loaded)
        return;
    short parentpath = parent ? (short)((t_jpatcher*)parent)->path : 0;
    short again = 0;
    t_fourcc againtype = 0;
    char look[kMaxName];
    snprintf(look, sizeof look, "%s", name);
    // The name is searched afresh on a copy, starting from path 0. The warning appears only if
    // that fails and the file isn't in the parent's folder, since such a file would not be found
    // when the document is opened again.
    bool found = locatefile_extended(look, &again, &againtype, types, ntypes) == 0;
    if (path != parentpath && !found)
        object_warn((t_object*)x, "%s: patcher is not in the search path", name);
}

}  // extern "C"

namespace {

// Makes the inner patcher from a dictionary and installs it. The given dictionary is changed, as
// its arguments are rewritten, but it stays the caller's to free. On failure the box is left empty
// and -1 is returned.
t_kiv_err build_from_dictionary(t_jbpatcher* x, t_dictionary* given)
{
    t_dictionary* pd = nullptr;
    // The patcher may sit under a "patcher" key, as in a saved box, or the dictionary may be the
    // patcher itself, as with the new, empty one that embed_set passes.
    if (dictionary_getdictionary(given, S("patcher"), (t_object**)&pd) || !pd)
        pd = given;
    t_atom av[10];
    short ac = padded_args(x, av);
    // The box's present args replace any that were stored in the dictionary, so an edit to args
    // counts when the patcher is built again.
    dictionary_deleteentry(pd, S("arguments"));
    dictionary_appendatoms(pd, S("arguments"), ac, av);
    t_atom a;
    atom_setobj(&a, pd);
    t_symbol* hashp = S("#P");
    // As in jbpatcher_load, "#P" names the parent only while the inner boxes are made, and the
    // previous value returns afterwards.
    t_object* oldp = hashp->thing;
    hashp->thing = parent_of(x);
    auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
    hashp->thing = oldp;
    jbpatcher_setpatcher(x, p);
    return p ? 0 : -1;
}

// ---- attributes ----

t_kiv_err noscroll_get(t_jbpatcher* x, t_object*, long* ac, t_atom** av)
{
    if (!one_atom(ac, av))
        return -4;
    atom_setlong(*av, x->lockeddragscroll ? 0 : 1);
    return 0;
}

// The inverse of lockeddragscroll, with no field of its own. It sets the other attribute by name,
// so that listeners hear of the change: noscroll 1 gives lockeddragscroll 0.
t_kiv_err noscroll_set(t_jbpatcher* x, t_object*, long ac, t_atom* av)
{
    if (ac && av)
        object_attr_setchar(x, S("lockeddragscroll"), atom_getlong(av) ? 0 : 1);
    return 0;
}

// A null or negative list clears the args. The reload comes later, from the notification, not from
// here.
t_kiv_err args_set(t_jbpatcher* x, t_object*, long ac, t_atom* av)
{
    // The args are a fixed array: a longer list keeps its first 256.
    if (ac < 0 || !av)
        ac = 0;
    if (ac > BPATCHER_MAXARGS)
        ac = BPATCHER_MAXARGS;
    for (long i = 0; i < ac; i++)
        x->args[i] = av[i];
    x->argc = ac;
    return 0;
}

// Each call answers with a new dictionary, which stays empty when no patcher is held. Undo in
// jbpatcher_replace relies on this attribute, together with its setter, to save and rebuild the
// content.
t_kiv_err patcherdictionary_get(t_jbpatcher* x, t_object*, long* ac, t_atom** av)
{
    if (!one_atom(ac, av))
        return -4;
    t_dictionary* d = dictionary_new();
    if (x->haspatcher)
        object_method(x->box.firstin, S("appendtodictionary"), d);
    atom_setobj(*av, d);
    return 0;
}

// Accepts exactly one atom that holds a dictionary; anything else gives -1 and leaves the present
// patcher alone.
t_kiv_err patcherdictionary_set(t_jbpatcher* x, t_object*, long ac, t_atom* av)
{
    if (ac != 1 || !av || atom_gettype(av) != A_OBJ || !atom_getobj(av) ||
        object_classname(atom_getobj(av)) != S("dictionary"))
        return -1;
    return build_from_dictionary(x, (t_dictionary*)atom_getobj(av));
}

t_kiv_err embed_set(t_jbpatcher* x, t_object*, long ac, t_atom* av)
{
    if (!ac || !av)
        return 0;
    char on = atom_getlong(av) ? 1 : 0;
    // Setting the value it already has must do nothing, since switching embed off reloads the file
    // and drops the inner edits.
    if (on == x->embed)
        return 0;
    x->embed = on;
    object_attr_setdisabled((t_object*)x, S("name"), on);
    // While the box is being made only the flag is stored. jbpatcher_new decides afterwards
    // whether to build from a dictionary or to load a file.
    if (!x->ready)
        return 0;
    if (on) {
        // Turning embed on keeps the patcher already held and only cuts its tie to the file. A box
        // without one gets an empty patcher, so there is something to edit and save.
        if (!x->haspatcher) {
            t_dictionary* d = dictionary_new();
            build_from_dictionary(x, d);
            object_free(d);
        }
        x->loadedfromfile = 0;
        if (x->haspatcher) {
            object_method(x->box.firstin, S("clearclass"));
            jpatcher_filename(x->box.firstin, is_none(x->name) ? "" : x->name->name, 0);
        }
    } else {
        // Turning embed off goes back to the file, with undo on because the embedded content is
        // about to be lost. If the name is none, the box ends up empty.
        jbpatcher_replace(x, x->name, 1);
    }
    return 0;
}

void add_attr_meta(t_class* c, const char* name, const char* category, const char* label,
                   const char* deflt)
{
    if (category)
        class_attr_addattr_parse(c, name, "category", "symbol", 0, category);
    if (label) {
        t_atom a;
        atom_setsym(&a, S(label));
        class_attr_addattr_atoms(c, name, "label", "symbol", 0, 1, &a);
    }
    if (deflt)
        class_attr_addattr_parse(c, name, "default", "atom", 0, deflt);
    // Whatever is declared through this helper is saved with the box. noscroll and
    // patcherdictionary don't pass through it, as their values are already covered by
    // lockeddragscroll and by jbpatcher_jsave.
    class_attr_addattr_parse(c, name, "save", "long", 0, "1");
}

// Declares a one-byte attribute that is read and written in place at the given offset. The field
// must therefore be a char. With no setter the value is just stored, and any effect has to come
// from jbpatcher_notify.
void add_char(t_class* c, const char* name, long offset, const char* category, const char* label,
              const char* deflt, const char* style = "onoff", method set = nullptr)
{
    class_addattr(c, attr_offset_new(name, S("char"), 0, nullptr, set, offset));
    add_attr_meta(c, name, category, label, deflt);
    if (style)
        class_attr_addattr_parse(c, name, "style", "symbol", 0, style);
}

#define OFF(field) (long)offsetof(t_jbpatcher, field)

void add_attributes(t_class* c)
{
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 128. 128.");
    class_addattr(c, attr_offset_array_new("offset", S("float64"), 2, 0, nullptr, nullptr, 0,
                                           OFF(offset)));
    add_attr_meta(c, "offset", "Appearance", "Offset", "0. 0.");
    add_char(c, "border", OFF(border), "Appearance", "Border", "0");
    class_attr_addattr_parse(c, "border", "basic", "long", 0, "1");
    class_attr_addattr_parse(c, "border", "paint", "long", 0, "1");
    add_char(c, "modulemode", OFF(modulemode), "Behavior", "Module Mode", "0");
    class_attr_addattr_parse(c, "modulemode", "paint", "long", 0, "1");
    class_attr_addattr_parse(c, "modulemode", "invisible", "long", 0, "1");
    class_addattr(c, attr_offset_new("name", S("symbol"), 0, nullptr, nullptr, OFF(name)));
    add_attr_meta(c, "name", "Patcher", "Patcher File", "<none>");
    class_attr_addattr_parse(c, "name", "order", "long", 0, "1");
    class_attr_addattr_parse(c, "name", "basic", "long", 0, "1");
    class_attr_addattr_parse(c, "name", "style", "symbol", 0, "patcher");
    class_addattr(c, attr_offset_array_new("args", S("atom"), BPATCHER_MAXARGS, 0, nullptr,
                                           (method)args_set, OFF(argc), OFF(args)));
    add_attr_meta(c, "args", "Patcher", "Argument(s)", nullptr);
    class_attr_addattr_parse(c, "args", "order", "long", 0, "2");
    class_attr_addattr_parse(c, "args", "style", "symbol", 0, "text_large");
    add_char(c, "embed", OFF(embed), "Patcher", "Embed Patcher in Parent", "0", "onoff",
             (method)embed_set);
    class_attr_addattr_parse(c, "embed", "order", "long", 0, "3");
    class_attr_addattr_parse(c, "embed", "basic", "long", 0, "1");
    class_addattr(c, attr_offset_array_new("bgcolor", S("float64"), 4, 0, nullptr,
                                           (method)jgraphics_attr_setrgba, 0, OFF(bgcolor)));
    add_attr_meta(c, "bgcolor", "Color", "Background Color", "1. 1. 1. 1.");
    class_attr_addattr_parse(c, "bgcolor", "paint", "long", 0, "1");
    class_attr_addattr_parse(c, "bgcolor", "style", "symbol", 0, "rgba");
    add_char(c, "bgmode", OFF(bgmode), "Appearance", "Background Mode", "0", "enumindex");
    // The order of these names is the meaning of bgmode: index 0, 1 and 2 must match the cases in
    // apply_bgcolor.
    t_atom modes[3];
    atom_setsym(modes, S("Transparent"));
    atom_setsym(modes + 1, S("Patcher Background Color"));
    atom_setsym(modes + 2, S("Override Background Color"));
    class_attr_addattr_atoms(c, "bgmode", "enumvals", "atom", 0, 3, modes);
    add_char(c, "lockeddragscroll", OFF(lockeddragscroll), "Behavior",
             "Enable Drag-Scrolling when Locked", "0");
    add_char(c, "clickthrough", OFF(clickthrough), "Behavior", "Click-through", "0");
    add_char(c, "enablehscroll", OFF(enablehscroll), "Behavior", "Enable Horizontal Scrollbar",
             "0");
    add_char(c, "enablevscroll", OFF(enablevscroll), "Behavior", "Enable Vertical Scrollbar",
             "0");
    class_addattr(c, attribute_new("noscroll", S("char"), 0, (method)noscroll_get,
                                   (method)noscroll_set));
    class_attr_addattr_parse(c, "noscroll", "invisible", "long", 0, "1");
    class_addattr(c, attribute_new("patcherdictionary", S("object"), 0,
                                   (method)patcherdictionary_get, (method)patcherdictionary_set));
    class_attr_addattr_parse(c, "patcherdictionary", "invisible", "long", 0, "1");
}

// ---- messages ----

// Old patcher text: rectangle, offset, then the name, a flags word and args.
t_kiv_err jbpatcher_stdargs(t_dictionary* d, t_symbol*, long argc, t_atom* argv)
{
    // The rectangle takes four atoms and the offset two, so fewer than 6 can't be read. Name,
    // flags and args are optional and are told apart by type and order.
    if (!d || argc < 6 || !argv)
        return -1;
    t_atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, atom_getfloat(argv + i));
    dictionary_appendatoms(d, S("patching_rect"), 4, rect);
    t_atom off[2];
    atom_setfloat(off, atom_getfloat(argv + 4));
    atom_setfloat(off + 1, atom_getfloat(argv + 5));
    dictionary_appendatoms(d, S("offset"), 2, off);
    long i = 6;
    if (i < argc && atom_gettype(argv + i) == A_SYM)
        dictionary_appendsym(d, S("name"), atom_getsym(argv + i++));
    if (i < argc && atom_gettype(argv + i) == A_LONG) {
        // Bit 0 is the border, bit 1 is embed, and bit 2 switches drag-scrolling off. Flags 3 give
        // border 1, embed 1 and lockeddragscroll 1; flags 5 give border 1, embed 0 and
        // lockeddragscroll 0.
        long flags = (long)atom_getlong(argv + i++);
        dictionary_appendlong(d, S("border"), flags & 1);
        dictionary_appendlong(d, S("embed"), (flags >> 1) & 1);
        dictionary_appendlong(d, S("lockeddragscroll"), (flags & 4) ? 0 : 1);
    }
    if (i < argc) {
        long n = argc - i;
        if (n > BPATCHER_MAXARGS)
            n = BPATCHER_MAXARGS;
        dictionary_appendatoms(d, S("args"), n, argv + i);
    }
    return 0;
}

void* jbpatcher_notify(t_jbpatcher* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    // This keeps attribute changes from acting while the box is being made, and while
    // jbpatcher_replace corrects the name.
    if (!x->ready)
        return nullptr;
    if (msg == S("attr_modified") && sender == x) {
        t_symbol* attr = (t_symbol*)object_method((t_object*)data, S("getname"));
        bool abstraction_edit =
            x->haspatcher && ((t_jpatcher*)x->box.firstin)->abstraction == 2;
        if (attr == S("name")) {
            // Undo is asked for only when the content may hold edits that no file has: an embedded
            // patcher, or an abstraction whose state is 2.
            jbpatcher_replace(x, x->name, x->embed || abstraction_edit);
            components_call(x, "bpatcher_updateborder");
            jbox_redraw(&x->box);
        } else if (attr == S("offset")) {
            components_call(x, "bpatcher_moveoffset");
        } else if (attr == S("args")) {
            // A reload would throw away embedded content or edits in progress, so the new args
            // only wait there. Otherwise the file is loaded again with them at once.
            if (x->embed || abstraction_edit)
                object_error_obtrusive((t_object*)x,
                                       "args will be updated when patcher is reloaded");
            else
                jbpatcher_replace(x, x->name, 0);
        } else if (attr == S("border") || attr == S("modulemode")) {
            components_call(x, "bpatcher_updateborder");
            jbox_redraw(&x->box);
        } else if (attr == S("enablehscroll") || attr == S("enablevscroll")) {
            components_call(x, "bpatcher_updatescroll");
        } else if (attr == S("bgcolor") || attr == S("bgmode")) {
            apply_bgcolor(x);
        }
    } else if (msg == S("attr_modified") && sender &&
               object_classname((t_object*)sender) == S("patcherview") &&
               patcherview_get_patcher((t_object*)sender) != x->box.firstin &&
               (t_symbol*)object_method((t_object*)data, S("getname")) == S("zoomfactor")) {
        // The view showing the box has changed its zoom, not the view inside it. With no patcher
        // held firstin is the box itself, so any patcher view passes this test.
        jbpatcher_notifyzoom(x, (t_object*)sender);
    } else if (msg == S("attr_modified") && sender && x->haspatcher &&
               object_classname((t_object*)sender) == S("patcherview") &&
               patcherview_get_patcher((t_object*)sender) == x->box.firstin) {
        // An inner view: the file's name and args stay put while it has edits.
        t_symbol* attr = (t_symbol*)object_method((t_object*)data, S("getname"));
        if (attr == S("dirty")) {
            long dirty = jpatcher_get_dirty(x->box.firstin);
            object_attr_setdisabled((t_object*)x, S("args"), dirty);
            object_attr_setdisabled((t_object*)x, S("name"), dirty);
        }
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

}  // namespace

extern "C" {

// Used while dragging. It writes the field directly and so has to do by hand what the attribute
// would: move the components and notify. An unchanged offset returns early and sends nothing.
void jbpatcher_setoffset(t_jbpatcher* x, double ox, double oy)
{
    if (ox == x->offset[0] && oy == x->offset[1])
        return;
    x->offset[0] = ox;
    x->offset[1] = oy;
    components_call(x, "bpatcher_moveoffset");
    object_notify(x, S("attr_modified"), object_attr_get(x, S("offset")));
}

void jbpatcher_mousedown(t_jbpatcher* x, t_object* view, t_pt pt, long modifiers)
{
    if (x->modulemode && bpatcher_module_mousedown(x, view, pt, modifiers))
        return;
    bool cmdshift = (modifiers & 1) && (modifiers & 2);
    // Both modifier bits are needed to start a scroll. In an unlocked view that is enough; in a
    // locked one lockeddragscroll must be on as well.
    if (cmdshift && (!patcherview_get_locked(view) || x->lockeddragscroll)) {
        x->dragscrolling = 1;
        x->dragpt = pt;
        jbox_set_mousedragdelta((t_object*)x, 0);
    }
}

void jbpatcher_mousedrag(t_jbpatcher* x, t_object* view, t_pt pt, long modifiers)
{
    if (x->modulemode && bpatcher_module_mousedrag(x, view, pt, modifiers))
        return;
    if (!x->dragscrolling)
        return;
    // Each drag adds only the way since the last point, so dragpt must move along at the end.
    // Pressed at x 50 and dragged to 53 and then 60, the offset grows by 3 and then by 7, 10 in
    // all.
    jbpatcher_setoffset(x, x->offset[0] + (pt.x - x->dragpt.x), x->offset[1] + (pt.y - x->dragpt.y));
    char text[128];
    snprintf(text, sizeof text, "X Offset %ld, Y Offset %ld", (long)x->offset[0],
             (long)x->offset[1]);
    jclue_writetext(0, "Move bpatcher Contents", text);
    x->dragpt = pt;
}

void jbpatcher_mouseup(t_jbpatcher* x, t_object* view, t_pt pt, long modifiers)
{
    if (x->modulemode)
        bpatcher_module_mouseup(x, view, pt, modifiers);
    x->dragscrolling = 0;
}

// Tells whether the point belongs to the box (1) or falls through to what lies behind it (0). Only
// a box with clickthrough on can answer 0.
long jbpatcher_hittest(t_jbpatcher* x, t_object* view, t_pt pt)
{
    if (!x->haspatcher)
        return x->clickthrough ? 0 : 1;
    long modifiers = jkeyboard_getcurrentmodifiers();
    // One of the two modifiers is enough to make the whole rectangle count, so that a press meant
    // to scroll reaches the box even over empty space.
    if ((x->lockeddragscroll && (modifiers & (1 | 2))) || !x->clickthrough)
        return 1;
    t_object* inner = bpatcher_innerview(x, view);
    if (!inner)
        return 1;
    // The offset is where the inner origin lies in the box, so it is taken away to get inner
    // coordinates: with offset 10, a point at x 30 is tested at 20.
    t_pt p = {pt.x - x->offset[0], pt.y - x->offset[1]};
    long part = 0;
    t_object* box = nullptr;
    long extra = 0;
    jpatcher_hittest(x->box.firstin, inner, &part, &box, &extra, p.x, p.y);
    return box ? 1 : 0;
}

}  // extern "C"

namespace {

void jbpatcher_paint(t_jbpatcher*, t_object*) {}

// Ends the reading of an embedded patcher from old text: the newest patcher becomes the content,
// and "#BP" goes back to the box that was waiting before this one.
void jbpatcher_pop(t_jbpatcher* x, long)
{
    jbpatcher_setpatcher(x, g_kiv_newest);
    S("#BP")->thing = x->previousbp;
}

// Only embedded content is written into the parent's document. A patcher that came from a file is
// saved as its name and args alone.
void jbpatcher_jsave(t_jbpatcher* x, t_dictionary* d)
{
    if (x->embed && x->haspatcher && d)
        object_method(x->box.firstin, S("appendtodictionary"), d);
}

void jbpatcher_replace_msg(t_jbpatcher* x, t_symbol* s) { jbpatcher_replace(x, s, 0); }

// Loads the file again from the stored path and type, without a search and without undo. Embedded
// content has no file to follow and is left alone.
void jbpatcher_pupdate(t_jbpatcher* x, void*, void*)
{
    if (x->embed)
        return;
    t_object* loaded = is_none(x->name) ? nullptr
                                        : jbpatcher_load(x, x->name->name, x->path, x->filetype);
    if (!loaded)
        object_error((t_object*)x, "bpatcher: error loading patcher %s",
                     x->name ? x->name->name : "");
    jbpatcher_setpatcher(x, loaded);
}

const char* jbpatcher_pname(t_jbpatcher* x)
{
    return is_none(x->name) ? "bpatcher" : x->name->name;
}

// In a locked patcher the drag goes to the content, otherwise to the box. With no patcher held
// both are the box, as firstin points back at it.
t_object* jbpatcher_dragtarget(t_jbpatcher* x, long locked)
{
    return locked ? x->box.firstin : (t_object*)x;
}

void jbpatcher_updatepath(t_jbpatcher* x)
{
    if (!x->loadedfromfile || is_none(x->name))
        return;
    char name[kMaxName];
    snprintf(name, sizeof name, "%s", x->name->name);
    short path = 0;
    t_fourcc type = 0;
    // A path inside a collective (negative) is not kept.
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0 && path <= 0)
        x->path = path;
}

// One inquiry record, as jdrag_inquire's readers take it.
long jbpatcher_getfilesquery(t_jbpatcher*, t_linklist* out)
{
    if (!out)
        return 0;
    auto* r = (t_draginquiry*)sysmem_newptr(sizeof(t_draginquiry));
    if (!r)
        return 0;
    r->role = S("bpatchers");
    r->message = S("replace");
    linklist_append(out, r);
    return 0;
}

void jbpatcher_editobject(t_jbpatcher* x)
{
    if (x->haspatcher)
        bpatcher_newview(x);
}

void jbpatcher_recreate(t_jbpatcher* x, t_object* view, t_symbol* msg)
{
    t_object* inner = bpatcher_innerview(x, view);
    if (!x->haspatcher || !inner)
        return;
    // Passes the message on to those inner boxes that answer it, with the inner view instead of
    // the parent's, since that is the view they are drawn in.
    for (t_object* b = jpatcher_get_firstobject(x->box.firstin); b; b = jbox_get_nextobject(b))
        if (zgetfn(b, msg))
            object_method(b, msg, inner);
}

void jbpatcher_recreate_vis(t_jbpatcher* x, t_object* view)
{
    jbpatcher_recreate(x, view, S("recreate_vis"));
}

void jbpatcher_recreate_invis(t_jbpatcher* x, t_object* view)
{
    jbpatcher_recreate(x, view, S("recreate_invis"));
}

void* jbpatcher_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    t_object* parent = nullptr;
    // The dictionary must name the parent under "#P". Without it, or before jbpatcher_initclass
    // has registered the class, no box is made.
    if (!d || dictionary_getobject(d, S("#P"), &parent) || !parent || !s_bpatcher_class)
        return nullptr;
    auto* x = (t_jbpatcher*)object_alloc(s_bpatcher_class);
    if (!x)
        return nullptr;
    x->components = linklist_new();
    linklist_flags(x->components, OBJ_FLAG_REF);
    x->argc = 0;
    x->path = (short)((t_jpatcher*)parent)->path;
    x->loadedfromfile = 0;
    x->dragscrolling = 0;
    x->name = S("<none>");
    t_symbol* candidate = nullptr;
    const char* boxtext = nullptr;
    if (dictionary_getstring(d, S("boxtext"), &boxtext) == 0 && boxtext) {
        // The second word of the box text is kept as a possible file name: "bpatcher foo 1 2"
        // gives "foo". It is used further down only if the attributes set no name.
        const char* p = strchr(boxtext, ' ');
        if (p) {
            while (*p == ' ')
                p++;
            size_t n = strcspn(p, " ");
            if (n)
                candidate = S(std::string(p, n).c_str());
        }
    }
    if (jbox_new(&x->box, JBOX_NOFRAME | JBOX_DRAWINLAST | JBOX_GROWBOTH | JBOX_INSPECTBOX, argc,
                 argv)) {
        x->box.firstin = (t_object*)x;
        x->box.drawfirstin = 1;
        return x;
    }
    x->box.firstin = (t_object*)x;
    x->box.drawfirstin = 1;
    object_attr_setchar(x, S("useimagebuffer"), 0);
    // The attributes are read with ready at 0, so the name and args don't each start a load. The
    // one load follows below, when all of them are known.
    x->ready = 0;
    attr_dictionary_process(x, d);
    object_attr_setdisabled((t_object*)x, S("name"), x->embed);
    // The field is set directly, not through the attribute, because the load below already does
    // what the notification would ask for.
    if (is_none(x->name) && candidate)
        x->name = candidate;
    x->patchercolor = x->bgcolor;
    x->ready = 1;
    t_dictionary* pd = nullptr;
    // A patcher stored in the dictionary wins over the name, so a box with both opens its stored
    // content and reads no file.
    if (dictionary_getdictionary(d, S("patcher"), (t_object**)&pd) == 0 && pd)
        build_from_dictionary(x, d);
    else if (!is_none(x->name))
        jbpatcher_replace(x, x->name, 0);
    bpatcher_module_init(x);
    jbox_ready(&x->box);
    if (x->embed) {
        // An embedded box puts itself on "#BP" to wait for a patcher that jbpatcher_pop may
        // deliver. previousbp links back to the box that was waiting, so nested boxes unwind in
        // order.
        x->previousbp = S("#BP")->thing;
        S("#BP")->thing = (t_object*)x;
        x->loadedfromfile = 0;
    }
    return x;
}

void jbpatcher_free(t_jbpatcher* x)
{
    // The patcher is released first, while the box and its list of components still exist, because
    // detaching the views needs both.
    jbpatcher_setpatcher(x, nullptr);
    bpatcher_module_free(x);
    jbox_free(&x->box);
    // The inlets and outlets shown were the inner patcher's: none is ours.
    x->box.b_ob.inlets = nullptr;
    x->box.b_ob.outlets = nullptr;
    // "#BP" is put back only if this box is still the one waiting; after a pop, or with a later
    // box on top, it is left as it is.
    if (S("#BP")->thing == (t_object*)x)
        S("#BP")->thing = x->previousbp;
    if (x->components) {
        linklist_chuck(x->components);
        x->components = nullptr;
    }
}

}  // namespace

extern "C" {
void jbpatcher_newpatcherview(t_jbpatcher* x, t_object* parentview);
void jbpatcher_freepatcherview(t_jbpatcher* x, t_object* parentview);
void jbpatcher_contextmenu(t_jbpatcher* x, long* count, t_symbol** items);
long jbpatcher_acceptsdrag_unlocked(t_jbpatcher* x, t_object* drag, t_object* view);
void jbpatcher_drag_replace(t_jbpatcher* x, t_object* drag, long index);
}

extern "C" void jbpatcher_initclass(void)
{
    // Repeated calls do nothing. The static is set only after registration has succeeded, so a
    // failed attempt can be made again.
    if (s_bpatcher_class)
        return;
    bpatcher_holder_initclass();
    t_class* c = class_new("bpatcher", (method)jbpatcher_new, (method)jbpatcher_free,
                           (long)sizeof(t_jbpatcher), nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    // Its inlets are the inner patcher's: the box itself has none.
    c->c_noinlet = 1;
    jbox_initclass(c, JBOX_NOFRAME | JBOX_DRAWINLAST | JBOX_GROWBOTH | JBOX_INSPECTBOX);
    add_attributes(c);
    class_addmethod(c, (method)jbpatcher_stdargs, "stdargs", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_mousedown, "mousedown", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_mousedrag, "mousedrag", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_mouseup, "mouseup", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_hittest, "hittest", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_pop, "pop", A_LONG, 0);
    class_addmethod(c, (method)jbpatcher_jsave, "jsave", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_replace_msg, "replace", A_SYM, 0);
    class_addmethod(c, (method)jbpatcher_pupdate, "pupdate", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_setpatcher, "setpatcher", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_pname, "pname", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_contextmenu, "contextmenu", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_freepatcherview, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_recreate_vis, "recreate_vis", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_recreate_invis, "recreate_invis", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_acceptsdrag_unlocked, "acceptsdrag_unlocked", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_dragtarget, "dragtarget", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_drag_replace, "drag_replace", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_updatepath, "updatepath", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_getfilesquery, "getfilesquery", A_CANT, 0);
    class_addmethod(c, (method)jbpatcher_editobject, "editobject", A_CANT, 0);
    bpatcher_module_initclass(c);
    if (class_register(S("box"), c) != 0)
        return;
    s_bpatcher_class = c;
}
