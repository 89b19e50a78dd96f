// umenu_fill.cpp: a menu filled with the entries of a folder: the prefix and
// its folder, the listing down to `depth`, the file types, dot files, the
// old menu's `prefix_set` and folders dropped on the box.

#include "umenu.h"

#include <cstdio>
#include <cstring>

#include "kiv/jdrag.h"
#include "kiv/translation.h"
#include "uiclass.h"

namespace {

t_symbol* sym(const char* s) { return gensym(s); }

// Folders are told from files by this code: take_entry descends only into entries of this type,
// and the prefix setter passes it as the one type its search accepts.
const t_fourcc kFolderType = KIV_FOURCC('f', 'o', 'l', 'd');

// Packs up to four characters and pads with spaces, so "mp3" is stored as "mp3 " and anything
// after the fourth character is dropped. The loop stops at the terminator, so a short name is
// never read past its end.
t_fourcc code_of(t_symbol* s)
{
    char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && s->name[i]; i++)
        c[i] = s->name[i];
    // The casts keep a byte above 127 from becoming a negative int where char is signed.
    return KIV_FOURCC((unsigned char)c[0], (unsigned char)c[1], (unsigned char)c[2],
                      (unsigned char)c[3]);
}

// Reads the code from its top byte down. Padding is kept, so a type set as "mp3" is reported with
// its trailing space.
t_symbol* symbol_of(t_fourcc code)
{
    char c[5] = {(char)(code >> 24), (char)(code >> 16), (char)(code >> 8), (char)code, 0};
    return gensym(c);
}

// One folder on the chain being listed: its listing, its path name and its
// identity, so that a link back to any folder above it is not followed.
struct Level {
    // Open for as long as the level is on the chain; list_tree closes it once the folder has no
    // more entries.
    t_folderstate* state;
    short path;
    // 0 for the prefix folder, one more for each folder below it.
    t_atom_long level;
    // Device and inode together identify the folder; both are 0 when the identity could not be
    // read.
    uint64_t dev;
    uint64_t ino;
    char name[kFolderNameSize];
};

// The working state of one populate run. The settings are copies taken under the menu's lock, so
// the disk can be read without holding it. `levels` is used as a stack whose last element is the
// folder being read.
struct Listing {
    t_umenu* x;
    t_linklist* items;
    long added;
    t_atom_long depth;
    char showdotfiles;
    t_fourcc types[kMaxTypes];
    long ntypes;
    // Length of the prefix at the start of every level's name; skipping it leaves the path
    // relative to the prefix folder.
    long prefixlength;
    char separator;
    Level* levels;
    long count;
    long capacity;
};

// Compares with the open folders only, not with all those visited. A link back to an ancestor is
// refused, while a folder reached by two separate links is listed under both.
bool on_chain(const Listing& l, const t_fsref& ref)
{
    for (long i = 0; i < l.count; i++)
        if (l.levels[i].dev == ref.r_dev && l.levels[i].ino == ref.r_ino)
            return true;
    return false;
}

// Opens the folder and puts it on the chain; "no folder" when it cannot be
// listed.
void enter(Listing& l, short path, const char* name, t_atom_long level)
{
    t_fsref ref;
    // `ref` is filled only when this is true, so each later use of it is guarded by `known`.
    bool known = path && !path_tofsref(path, "", &ref);
    if (known && on_chain(l, ref))
        return;
    t_folderstate* state = path ? path_openfolder(path) : nullptr;
    if (!state) {
        object_post(&l.x->b.b_ob, "no folder");
        return;
    }
    // Grows from 0 to 8, then doubles. The old block stays in place until the new one has been
    // obtained, so running out of memory loses only this folder, which must be closed here because
    // no level owns it yet.
    if (l.count == l.capacity) {
        long grown = l.capacity ? 2 * l.capacity : 8;
        auto* more = (Level*)sysmem_newptr((unsigned long)grown * sizeof(Level));
        if (!more) {
            path_closefolder(state);
            return;
        }
        if (l.count)
            memcpy(more, l.levels, (size_t)l.count * sizeof(Level));
        if (l.levels)
            sysmem_freeptr(l.levels);
        l.levels = more;
        l.capacity = grown;
    }
    Level& v = l.levels[l.count++];
    v.state = state;
    v.path = path;
    v.level = level;
    v.dev = known ? ref.r_dev : 0;
    v.ino = known ? ref.r_ino : 0;
    strncpy_zero(v.name, name, sizeof v.name);
}

bool has_type(const Listing& l, t_fourcc type)
{
    for (long i = 0; i < l.ntypes; i++)
        if (l.types[i] == type)
            return true;
    return false;
}

// Joins the parts into a buffer of kFolderNameSize bytes; false when they do
// not fit, for a name is never cut.
bool join(char* out, const char* a, const char* b, const char* c)
{
    // snprintf returns the length the whole text needs without its terminator, so 1023 is the
    // longest that fits and 1024 already means it was cut.
    int n = snprintf(out, kFolderNameSize, "%s%s%s", a, b, c);
    return n >= 0 && n < kFolderNameSize;
}

// Lists the entry the top folder gave.
void take_entry(Listing& l, const char* entry, t_fourcc type)
{
    Level& top = l.levels[l.count - 1];
    // An empty type list lets everything through, folders included. Otherwise the type the listing
    // gave is tried first, and only when it does not match is the file looked up by its full path
    // against the wanted types.
    bool listed = l.showdotfiles || entry[0] != '.';
    if (listed && l.ntypes && !has_type(l, type)) {
        char full[PATH_NAME_SIZE];
        short found = 0;
        t_fourcc foundtype = 0;
        listed = !path_topathname(top.path, entry, full) && strlen(full) < kFolderNameSize &&
                 !locatefile_extended(full, &found, &foundtype, l.types, (short)l.ntypes);
    }
    if (listed) {
        char text[kFolderNameSize];
        // With the prefix "Disk:/a/" (8 bytes) and the level name "Disk:/a/b/", the relative part
        // is "b/", so the entry "c.wav" becomes "b/c.wav". Entries of the prefix folder itself
        // show their bare name.
        const char* relative = top.level ? top.name + l.prefixlength : "";
        if (join(text, relative, entry, "")) {
            t_atom a;
            atom_setsym(&a, gensym(text));
            // An entry whose item cannot be made is skipped and not counted, which keeps `added`
            // in step with the items appended.
            if (t_ubuitem* it = umenu_item_new(1, &a, 0)) {
                linklist_append(l.items, it);
                l.added++;
            }
        }
    }
    // Does not depend on whether the folder was itself listed, so one rejected by the type filter
    // can still supply matching files. With a depth of 1, folders in the prefix folder are entered
    // (0 + 1 is not above 1) but those inside them are not.
    if (type != kFolderType || l.depth == 0 || top.level + 1 > l.depth)
        return;
    size_t n = strlen(top.name);
    char sep[2] = {l.separator, 0};
    char sub[kFolderNameSize];
    // The second test reserves a byte for the separator appended below: a path of 1022 bytes still
    // fits, one of 1023 is left out.
    if (!join(sub, top.name, n && top.name[n - 1] == l.separator ? "" : sep, entry) ||
        strlen(sub) + 1 >= kFolderNameSize)
        return;
    strcat(sub, sep);
    short path = 0;
    char leaf[PATH_NAME_SIZE];
    if (path_frompathname(sub, &path, leaf))
        path = 0;
    // This may move the `levels` array, so `top` must not be used afterwards. The name handed over
    // is the local copy, not one inside the array.
    enter(l, path, sub, top.level + 1);
}

// Walks the tree without recursion. Each round takes one entry from the last level; if that entry
// is a folder, take_entry may push it, and its contents are read before the parent's remaining
// entries. The walk ends when the prefix folder has been popped, or at once when it could not be
// opened.
void list_tree(Listing& l, short folder, const char* prefix)
{
    enter(l, folder, prefix, 0);
    char entry[PATH_NAME_SIZE];
    while (l.count > 0) {
        // Fetched anew each round, since the previous one may have moved the array or changed
        // which level is last.
        Level& top = l.levels[l.count - 1];
        t_fourcc type = 0;
        if (!path_foldernextfile(top.state, &type, entry, 0)) {
            path_closefolder(top.state);
            l.count--;
            continue;
        }
        take_entry(l, entry, type);
    }
    if (l.levels)
        sysmem_freeptr(l.levels);
}

// ---- attributes ----

t_kiv_err umenu_autopopulate_set(t_umenu* x, t_object*, long ac, t_atom* av)
{
    char on = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    char was = x->autopopulate;
    x->autopopulate = on;
    // Only the change from off to on fills the menu; setting it on again does not list the folder
    // a second time.
    if (!was && on)
        umenu_populate(x);
    return 0;
}

t_kiv_err umenu_prefix_set(t_umenu* x, t_object*, long ac, t_atom* av)
{
    t_symbol* s = ac > 0 && av ? atom_getsym(av) : umenu_syms.empty;
    t_symbol* prefix = s;
    size_t n = strlen(s->name);
    // Looks the text up as a folder and replaces it with the full path when found. A text that
    // names no folder is kept as it is, as a plain prefix.
    if (n && n < PATH_NAME_SIZE) {
        char name[PATH_NAME_SIZE];
        memcpy(name, s->name, n + 1);
        short path = 0;
        t_fourcc type = 0, fold = kFolderType;
        char full[PATH_NAME_SIZE];
        if (!locatefile_extended(name, &path, &type, &fold, 1) &&
            !path_topathname(path, name, full))
            prefix = gensym(full);
    }
    {
        UmenuLock lock(x);
        x->prefix = prefix;
    }
    // Takes the lock itself, so it runs after the block above has released it. It also decides
    // `prefixpath`, which the next test reads.
    umenu_prefix_foldertest(x);
    if (x->prefixpath && x->autopopulate)
        umenu_populate(x);
    return 0;
}

t_kiv_err umenu_types_get(t_umenu* x, t_object*, long* ac, t_atom** av)
{
    UmenuLock lock(x);
    char alloc = 0;
    // The stored codes are turned back into symbols for the caller; -4 is returned when the atoms
    // cannot be allocated.
    if (x->ntypes == 0) {
        // No atoms: an empty list.
        if (atom_alloc(ac, av, &alloc))
            return -4;
        *ac = 0;
        return 0;
    }
    if (atom_alloc_array((long)x->ntypes, ac, av, &alloc))
        return -4;
    for (t_atom_long i = 0; i < x->ntypes; i++)
        atom_setsym(*av + i, symbol_of(x->types[i]));
    return 0;
}

// Appends the codes of the symbols among the first `room` atoms.
void add_codes(t_umenu* x, long ac, t_atom* av)
{
    UmenuLock lock(x);
    // Fixed before the loop while `ntypes` grows inside it. With 60 types stored, at most 4 more
    // atoms are looked at, so the array cannot overflow.
    long room = kMaxTypes - (long)x->ntypes;
    for (long i = 0; i < ac && i < room && av; i++)
        if (av[i].type == A_SYM)
            x->types[x->ntypes++] = code_of(av[i].value.w_sym);
}

t_kiv_err umenu_types_set(t_umenu* x, t_object*, long ac, t_atom* av)
{
    {
        // The lock is released before add_codes, which takes it again for itself.
        UmenuLock lock(x);
        x->ntypes = 0;
    }
    add_codes(x, ac, av);
    if (x->autopopulate)
        umenu_populate(x);
    return 0;
}

t_kiv_err umenu_depth_set(t_umenu* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    t_atom_long v = atom_getlong(av);
    // A negative depth becomes 0, which lists the prefix folder alone.
    x->depth = v < 0 ? 0 : v;
    if (x->autopopulate)
        umenu_populate(x);
    return 0;
}

t_kiv_err umenu_showdotfiles_set(t_umenu* x, t_object*, long ac, t_atom* av)
{
    x->showdotfiles = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    if (x->autopopulate)
        umenu_populate(x);
    return 0;
}

// ---- messages ----

void umenu_populatemsg(t_umenu* x) { umenu_populate(x); }

// Adds to the types already set and, unlike setting the `types` attribute, does not refill the
// menu.
void umenu_add_types(t_umenu* x, t_symbol*, long ac, t_atom* av) { add_codes(x, ac, av); }

void umenu_prefix_autopopulate(t_umenu* x, t_symbol*, long ac, t_atom* av)
{
    // Switched off first so that setting the prefix does not fill the menu; setting the attribute
    // on below is then a change from off to on, which fills it once from the new folder.
    x->autopopulate = 0;
    t_atom a;
    atom_setsym(&a, ac > 0 && av ? atom_getsym(av) : umenu_syms.empty);
    object_attr_setvalueof(&x->b.b_ob, sym("prefix"), 1, &a);
    object_attr_setlong(&x->b.b_ob, sym("autopopulate"), 1);
}

// Arguments in order: prefix mode, auto-populate, prefix, depth. The fields are written directly
// instead of through the attribute setters, so the menu is filled at most once, at the end, when
// all of them are in place.
void umenu_prefix_setmsg(t_umenu* x, t_symbol*, long ac, t_atom* av)
{
    x->import = 0;
    if (ac < 1 || !av)
        return;
    x->prefix_mode = atom_getlong(av);
    if (ac >= 2)
        x->autopopulate = (char)atom_getlong(av + 1);
    // Stays null with a single argument, which leaves the prefix unchanged. Two arguments clear
    // it, and so does a number as the third and last. When more follow, the number is taken as
    // text: 12 gives "12" and 1.5 gives "1.500000".
    t_symbol* prefix = nullptr;
    if (ac == 2) {
        prefix = umenu_syms.empty;
    } else if (ac >= 3) {
        char text[64];
        if (av[2].type == A_SYM)
            prefix = av[2].value.w_sym == umenu_syms.none ? umenu_syms.empty : av[2].value.w_sym;
        else if ((av[2].type == A_LONG || av[2].type == A_FLOAT) && ac == 3)
            prefix = umenu_syms.empty;
        else if (av[2].type == A_LONG)
            snprintf(text, sizeof text, "%lld", av[2].value.w_long), prefix = gensym(text);
        else if (av[2].type == A_FLOAT)
            snprintf(text, sizeof text, "%f", av[2].value.w_float), prefix = gensym(text);
    }
    if (prefix) {
        UmenuLock lock(x);
        x->prefix = prefix;
    }
    if (ac >= 4) {
        // The depth is never negative, whoever sets it.
        t_atom_long depth = atom_getlong(av + 3);
        x->depth = depth < 0 ? 0 : depth;
    }
    umenu_prefix_foldertest(x);
    if (x->prefixpath && x->autopopulate)
        umenu_populate(x);
}

long umenu_acceptsdrag(t_umenu* x, t_object* drag, t_object*)
{
    // Drags without the folder role are refused. For the others the box offers
    // `prefix_autopopulate`, the message that takes a new prefix and fills the menu from it.
    if (!drag || !jdrag_matchdragrole(drag, umenu_syms.fold_role, 0))
        return 0;
    jdrag_box_add(drag, &x->b.b_ob, umenu_syms.prefix_autopopulate);
    return 1;
}

void add_attr(t_class* c, t_object* a, const char* label, const char* style)
{
    if (!a)
        return;
    // The calls below find the attribute by its name in the class, so it has to be added before
    // them.
    class_addattr(c, a);
    auto* name = (t_symbol*)object_method(a, sym("getname"));
    class_attr_addattr_parse(c, name->name, "save", "long", 0, "1");
    if (style)
        class_attr_addattr_parse(c, name->name, "style", "symbol", 0, style);
    class_attr_addattr_format(c, name->name, "label", "symbol", 0, "s", gensym_tr(label));
    class_attr_addattr_format(c, name->name, "category", "symbol", 0, "s", gensym_tr("Files"));
}

#define UOFF(field) ((long)offsetof(t_umenu, field))

}  // namespace

void umenu_fill_addmethods(t_class* c)
{
    class_addmethod(c, (method)umenu_populatemsg, "populate", 0);
    class_addmethod(c, (method)umenu_prefix_setmsg, "prefix_set", A_GIMME, 0);
    uiclass_mark_method(c, "prefix_set", "undocumented");
    class_addmethod(c, (method)umenu_prefix_autopopulate, "prefix_autopopulate", A_GIMME, 0);
    uiclass_mark_method(c, "prefix_autopopulate", "undocumented");
    class_addmethod(c, (method)umenu_add_types, "add_types", A_GIMME, 0);
    uiclass_mark_method(c, "add_types", "undocumented");
    class_addmethod(c, (method)umenu_acceptsdrag, "acceptsdrag_unlocked", A_CANT, 0);
    class_addmethod(c, (method)umenu_acceptsdrag, "acceptsdrag_locked", A_CANT, 0);
}

void umenu_fill_addattributes(t_class* c)
{
    add_attr(c, attr_offset_new("autopopulate", sym("char"), 0, nullptr,
                                (method)umenu_autopopulate_set, UOFF(autopopulate)),
             "Auto-Populate", "onoff");
    class_attr_addattr_parse(c, "autopopulate", "default", "char", 0, "0");

    t_object* mode = attr_offset_new("prefix_mode", sym("long"), 0, nullptr, nullptr,
                                     UOFF(prefix_mode));
    // Clips values to 0 through 2, the range of the kPrefix constants.
    if (mode)
        attr_addfilter_clip(mode, 0, 2, 1, 1);
    add_attr(c, mode, "Prefix Mode", "enumindex");
    t_atom v[3];
    // The names must stay in the order of the kPrefix constants, because the stored value is the
    // index into this list.
    atom_setsym(v, gensym_tr("Concatenate"));
    atom_setsym(v + 1, gensym_tr("Prepend"));
    atom_setsym(v + 2, gensym_tr("Ignore"));
    class_attr_addattr_atoms(c, "prefix_mode", "enumvals", "atom", 0, 3, v);
    class_attr_addattr_parse(c, "prefix_mode", "default", "long", 0, "0");

    add_attr(c, attr_offset_new("prefix", sym("symbol"), 0, nullptr, (method)umenu_prefix_set,
                                UOFF(prefix)),
             "Prefix or Folder", "filefolder");

    // Declared as symbols but stored as four-character codes, so both accessors are needed to
    // convert; `ntypes` holds the number in use.
    add_attr(c, attr_offset_array_new("types", sym("symbol"), kMaxTypes, 0,
                                      (method)umenu_types_get, (method)umenu_types_set,
                                      UOFF(ntypes), UOFF(types)),
             "File Types", "text_large");

    add_attr(c, attr_offset_new("depth", sym("long"), 0, nullptr, (method)umenu_depth_set,
                                UOFF(depth)),
             "Folder Depth", nullptr);
    class_attr_addattr_parse(c, "depth", "default", "long", 0, "0");
}

void umenu_fill_addshowdotfiles(t_class* c)
{
    add_attr(c, attr_offset_new("showdotfiles", sym("char"), 0, nullptr,
                                (method)umenu_showdotfiles_set, UOFF(showdotfiles)),
             "Show Dot Files", "onoff");
    class_attr_addattr_parse(c, "showdotfiles", "default", "char", 0, "0");
}

void umenu_prefix_foldertest(t_umenu* x)
{
    UmenuLock lock(x);
    // Cleared first, so every early return below leaves the menu without a folder, and
    // umenu_populate then does nothing.
    x->prefixpath = 0;
    const char* p = x->prefix ? x->prefix->name : "";
    size_t n = strlen(p);
    // A prefix too long for the folder buffers, its separator included,
    // names no folder: it is never cut to one.
    if (!n || n + 1 >= kFolderNameSize)
        return;
    short id = 0;
    char leaf[PATH_NAME_SIZE];
    // A leaf left over means the path does not end at a folder.
    if (path_frompathname(p, &id, leaf) || leaf[0])
        return;
    x->prefixpath = id;
    char sep = (char)path_getseparator(p);
    // Names of entries and subfolders are put directly after the prefix, so it must end in a
    // separator. The longest prefix accepted is 1022 bytes, which with separator and terminator
    // fills the 1024 exactly. A prefix that already ends in one is unchanged, so the test can be
    // repeated.
    if (p[n - 1] != sep) {
        char extended[kFolderNameSize];
        memcpy(extended, p, n);
        extended[n] = sep;
        extended[n + 1] = 0;
        x->prefix = gensym(extended);
    }
}

void umenu_populate(t_umenu* x)
{
    Listing l;
    memset(&l, 0, sizeof l);
    l.x = x;
    short folder;
    char prefix[kFolderNameSize];
    {
        UmenuLock lock(x);
        folder = x->prefixpath;
        // Without a folder the present items stay as they are.
        if (!folder)
            return;
        strncpy_zero(prefix, x->prefix->name, sizeof prefix);
        l.depth = x->depth;
        l.showdotfiles = x->showdotfiles;
        l.ntypes = (long)x->ntypes;
        memcpy(l.types, x->types, sizeof l.types);
    }
    l.prefixlength = (long)strlen(prefix);
    l.separator = (char)path_getseparator(prefix);
    l.items = linklist_new();
    if (!l.items)
        return;
    linklist_readonly(l.items, 1);
    // The new items are gathered apart and put in at once, so the lock is
    // not held over the disk.
    list_tree(l, folder, prefix);
    t_linklist* old;
    {
        // List, count and current index change together, so a reader holding the lock never sees
        // an index or count belonging to the other list. A folder that gave no entries leaves the
        // menu empty.
        UmenuLock lock(x);
        old = x->items;
        x->items = l.items;
        x->nitems = l.added;
        x->current = 0;
    }
    // Freed after the swap, when the menu no longer points to it. The reply and the notification
    // also come after the lock is released.
    object_free(old);
    umenu_dump(x, umenu_syms.populate, l.added);
    umenu_items_changed(x);
}
