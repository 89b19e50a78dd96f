// jdatatreetest.cpp: the box class "jdatatreetest", which shows the default
// folder and the folders below it as a tree in every patcher view that
// shows the box, and posts what the tree's callbacks report.

#include <climits>
#include <cstdint>
#include <set>
#include <utility>

#include "dataview/jdatatree.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/outlets.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"

namespace {

// What an item stands for: a folder (with its own path ID) or a file (with
// its folder's).
struct t_treerecord {
    char folder;
    // For a file this is the folder that holds it. For a folder, `fill` replaces it with the
    // folder's own ID, but only when the path lookup succeeds.
    short path;
    t_symbol* name;
    // A folder the walk went into; one reached again, through a link, is
    // shown but not entered.
    char entered;
};

// The box must stay the first member, because the struct's pointer is cast to t_object* wherever
// the box is handed on.
struct t_jdatatreetest {
    t_jbox box;
    void* outlet;  // nothing is ever sent through it
    t_jdatatree* tree;
    // The default folder when the box was made. Each root item gets a copy,
    // so a view's items never hold a record another view's freeing took.
    t_treerecord* root;
};

// Stays null until registration succeeds, and `jdatatreetest_new` makes no box while it is null.
t_class* s_class = nullptr;
constexpr t_fourcc kFolderType = KIV_FOURCC('f', 'o', 'l', 'd');

// A folder on disk: its device and inode, whatever path reached it.
using FolderIdentity = std::pair<uint64_t, uint64_t>;

// gensym gives one pointer per spelling, so the code compares these symbols by pointer instead of
// comparing strings.
struct Names {
    t_symbol* nobox = gensym("nobox");
    t_symbol* free_ = gensym("free");
    t_symbol* jdatatreeitem = gensym("jdatatreeitem");
    t_symbol* root = gensym("root");
    t_symbol* child1 = gensym("child1");
    t_symbol* child2 = gensym("child2");
    t_symbol* child3 = gensym("child3");
};

const Names& names()
{
    static const Names n;
    return n;
}

// The memory comes cleared, so `entered` starts at 0 until a walk sets it. Null when the
// allocation fails, which `item_for` accepts.
t_treerecord* record_new(char folder, short path, t_symbol* name)
{
    auto* r = (t_treerecord*)sysmem_newptrclear(sizeof(t_treerecord));
    if (r) {
        r->folder = folder;
        r->path = path;
        r->name = name;
    }
    return r;
}

// Leaves `out` untouched on failure, so callers read it only after a true result.
bool folder_identity(short path, FolderIdentity* out)
{
    t_fsref ref;
    if (path_tofsref(path, nullptr, &ref) != 0 || !(ref.r_flags & 1))
        return false;
    *out = {ref.r_dev, ref.r_ino};
    return true;
}

// Whether the folder holds an entry that gets a row.
bool has_visible_entry(short path)
{
    // Stops at the first name without a leading dot: a folder holding only ".cache" counts as
    // empty, just as `fill` gives it no rows.
    t_folderstate* folder = path_openfolder(path);
    if (!folder)
        return false;
    char name[NAME_MAX + 1];
    bool found = false;
    while (!found && path_foldernextfile(folder, nullptr, name, 0))
        found = name[0] != '.';
    path_closefolder(folder);
    return found;
}

// Takes over the record. On failure it is freed here; on success it belongs to the item and goes
// when the item's "free" notice reaches `jdatatreetest_notify`.
t_jdatatreeitem* item_for(t_jdatatreetest* x, t_treerecord* r)
{
    t_jdatatreeitem* item = r ? jdatatreeitem_new(r->name, r) : nullptr;
    if (!item) {
        sysmem_freeptr(r);
        return nullptr;
    }
    // Attaching makes this box hear the item's "free" notice. Without it the item's record would
    // never be released.
    object_attach_byptr_register(x, item, names().nobox);
    return item;
}

// Fills the item from its folder. A folder the walk has entered before is
// never entered again, so a link back up ends instead of going round.
void fill(t_jdatatreetest* x, t_jdatatreeitem* parent, short path,
          std::set<FolderIdentity>& entered)
{
    // Walks depth first and reads everything at once; each level keeps its own folder open while
    // the levels below it are read.
    t_folderstate* folder = path_openfolder(path);
    if (!folder)
        return;
    char name[NAME_MAX + 1];
    t_fourcc type = 0;
    while (path_foldernextfile(folder, &type, name, 0)) {
        if (name[0] == '.')
            continue;
        // Each entry starts as a file with the parent's path, and becomes a folder below if its
        // type says so.
        t_jdatatreeitem* item = item_for(x, record_new(0, path, gensym(name)));
        if (!item)
            continue;
        auto* r = (t_treerecord*)item->data;
        if (type == kFolderType) {
            r->folder = 1;
            short sub = 0;
            FolderIdentity id;
            // If the lookup fails, the row is still a folder but keeps the parent's path.
            // `entered` stays 0, so `jdatatreetest_subitems` does not look into that path.
            if (path_getpath(path, name, &sub) == 0) {
                r->path = sub;
                // The identity goes in before the recursion, so links met deeper down find it. Say
                // A holds B and B holds a link to A: A is in the set already, `second` is false,
                // and the link gets a row with `entered` 0 and no children.
                if (folder_identity(sub, &id) && entered.insert(id).second) {
                    r->entered = 1;
                    fill(x, item, sub, entered);
                }
            }
        }
        // A subfolder has all its own children by now, so the tree is joined from the bottom up.
        jdatatreeitem_addchild(parent, item);
    }
    path_closefolder(folder);
}

// ---- the tree's callbacks ----

bool has_client(t_jdatatree* tree) { return tree && jdatatree_getclient(tree); }

// Gives an empty string for a missing item or name, so the posts can pass the result to %s
// directly.
const char* name_of(t_jdatatreeitem* item) { return item && item->name ? item->name->name : ""; }

void jdatatreetest_openclose(t_jdatatree* tree, t_jdatatreeitem* item, unsigned char open)
{
    if (has_client(tree))
        post("jdatatreetest: openclose callback for %s (%d)", name_of(item), (int)open);
}

void jdatatreetest_click(t_jdatatree* tree, t_jdatatreeitem* item, int px, int py)
{
    if (has_client(tree))
        post("jdatatreetest: click callback for %s (%d %d)", name_of(item), px, py);
}

void jdatatreetest_dblclick(t_jdatatree* tree, t_jdatatreeitem* item, int px, int py)
{
    if (has_client(tree))
        post("jdatatreetest: dblclick callback for %s (%d %d)", name_of(item), px, py);
}

void jdatatreetest_select(t_jdatatree* tree, t_jdatatreeitem* item, unsigned char selected)
{
    if (has_client(tree))
        post("jdatatreetest: select callback for %s (%d)", name_of(item), (int)selected);
}

// The names are shown as they are.
void jdatatreetest_gettext(t_jdatatree*, t_jdatatreeitem*, char**, long*) {}

// Matches by name alone, so an entry on disk called "root" or "child3" is styled wherever it sits.
// Other items keep the defaults set in `paintItem`: plain and left.
void jdatatreetest_gettextstyle(t_jdatatree* tree, t_jdatatreeitem* item,
                                DATATREEITEM_STYLE* style, DATATREEITEM_ALIGN* align)
{
    if (!has_client(tree) || !item || !style || !align)
        return;
    const Names& n = names();
    if (item->name == n.root) {
        *style = 1;  // bold
        *align = 4;  // centred across
    } else if (item->name == n.child3) {
        *style = 2 | 4;  // italic, underlined
        *align = 2;      // right
    }
}

// Items not matched here keep the opaque black that `paintItem` starts from; "child2" is drawn in
// blue at half opacity.
void jdatatreetest_gettextcolor(t_jdatatree* tree, t_jdatatreeitem* item, t_jrgba* color)
{
    if (!has_client(tree) || !item || !color)
        return;
    if (item->name == names().child1)
        *color = {1, 0, 0, 1};
    else if (item->name == names().child2)
        *color = {0, 0, 1, 0.5};
}

// Writes only a 1, relying on the caller to start `has` at 0, as `mightContainSubItems` does. The
// folder is read from disk again on each call.
void jdatatreetest_subitems(t_jdatatree* tree, t_jdatatreeitem* item, unsigned char* has)
{
    if (!has_client(tree) || !item || !has)
        return;
    auto* r = (t_treerecord*)item->data;
    // `entered` keeps a folder reached again through a link from claiming sub-items, since the
    // walk gave it none.
    if (r && r->folder && r->entered && has_visible_entry(r->path))
        *has = 1;
    post("jdatatreetest: subitem callback for %s", name_of(item));
}

// ---- the box ----

t_jdatatreeitem* jdatatreetest_populate(t_jdatatreetest* x, t_jdatatree*)
{
    // The record is missing when the default folder's name could not be had or memory ran out;
    // there is then no root to show.
    if (!x->root)
        return nullptr;
    t_jdatatreeitem* root = item_for(x, record_new(1, x->root->path, x->root->name));
    if (!root)
        return nullptr;
    // The set lasts for one walk, so every view that is populated gets the full tree.
    std::set<FolderIdentity> entered;
    FolderIdentity id;
    auto* r = (t_treerecord*)root->data;
    if (folder_identity(r->path, &id)) {
        // The top folder goes in first, so a link back to it from below is not entered. If its
        // identity cannot be had, the root stands without children.
        entered.insert(id);
        r->entered = 1;
        fill(x, root, r->path, entered);
    }
    return root;
}

void jdatatreetest_showroot(t_jdatatreetest* x, long on)
{
    jdatatree_setrootitemvisible(x->tree, on);
}

// The tree shows itself in its component.
void jdatatreetest_paint(t_jdatatreetest*, t_object*) {}

void jdatatreetest_newpatcherview(t_jdatatreetest* x, t_object* view)
{
    jdatatree_patchervis(x->tree, view);
}

void jdatatreetest_freepatcherview(t_jdatatreetest* x, t_object* view)
{
    jdatatree_patcherinvis(x->tree, view);
}

// Handles only the "free" notice of a tree item, where it releases the record made for it. Other
// notices, including "free" from other classes, go on to `jbox_notify`.
t_kiv_err jdatatreetest_notify(t_jdatatreetest* x, t_symbol* s, t_symbol* msg, void* sender,
                               void* data)
{
    if (msg == names().free_ && sender && object_classname(sender) == names().jdatatreeitem) {
        auto* item = (t_jdatatreeitem*)sender;
        object_detach_byptr(x, item);
        sysmem_freeptr(item->data);
        // Cleared so nothing reaches the freed record through the item; the post below needs only
        // the item's name.
        item->data = nullptr;
        post("jdatatreetest: free called for %s", name_of(item));
        return 0;
    }
    return (t_kiv_err)(t_ptr_int)jbox_notify(&x->box, s, msg, sender, data);
}

t_object* patcher_of(t_jdatatreetest* x)
{
    t_object* patcher = nullptr;
    object_obex_lookup(x, gensym("#P"), &patcher);
    return patcher;
}

// Also runs for a half-built box, when `jdatatreetest_new` gives up and calls object_free, so the
// tree and patcher are tested before use.
void jdatatreetest_free(t_jdatatreetest* x)
{
    if (t_object* patcher = x->box.patcher ? patcher_of(x) : nullptr)
        jpatcher_removeboxlistener(patcher, (t_object*)x);
    // The tree first: its components, going with the box below, then call
    // no one; the items still tell this object they go.
    if (x->tree)
        object_free(x->tree);
    x->tree = nullptr;
    jbox_free(&x->box);
    // This is only the template. The copies held by items are released through
    // `jdatatreetest_notify`, not here.
    sysmem_freeptr(x->root);
    x->root = nullptr;
}

void* jdatatreetest_new(t_symbol*, long argc, t_atom* argv)
{
    auto* x = s_class ? (t_jdatatreetest*)object_alloc(s_class) : nullptr;
    if (!x)
        return nullptr;
    // Set before anything can fail, because `jdatatreetest_free` reads both fields on the early
    // exits below.
    x->tree = nullptr;
    x->root = nullptr;
    if (jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NOFRAME | JBOX_DRAWINLAST | JBOX_GROWBOTH |
                              JBOX_CANHILITE,
                 argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    x->tree = jdatatree_new();
    if (!x->tree) {
        object_free(x);
        return nullptr;
    }
    // No paint function is set, so the view draws each row itself and asks the text callbacks for
    // style and colour.
    t_jdatatree* t = x->tree;
    jdatatree_setclient(t, (t_object*)x);
    jdatatree_set_openclose_method(t, jdatatreetest_openclose);
    jdatatree_set_click_method(t, jdatatreetest_click);
    jdatatree_set_dblclick_method(t, jdatatreetest_dblclick);
    jdatatree_set_select_method(t, jdatatreetest_select);
    jdatatree_set_gettext_method(t, jdatatreetest_gettext);
    jdatatree_set_gettextstyle_method(t, jdatatreetest_gettextstyle);
    jdatatree_set_gettextcolor_method(t, jdatatreetest_gettextcolor);
    jdatatree_set_subitems_method(t, jdatatreetest_subitems);
    x->box.firstin = (t_object*)x;
    x->outlet = outlet_new(x, nullptr);
    // Read once, here: a later change of the default folder does not move the root of a box that
    // exists.
    const short path = path_getdefault();
    char name[PATH_NAME_SIZE];
    if (path_getname(path, name, nullptr) == 0)
        x->root = record_new(1, path, gensym(name));
    if (t_object* patcher = patcher_of(x))
        jpatcher_addboxlistener(patcher, (t_object*)x);
    // Comes last, once the tree, its callbacks and the root record are in place.
    jbox_ready(&x->box);
    return x;
}

}  // namespace

extern "C" void jdatatreetest_initclass(void)
{
    // Makes repeated calls harmless after a successful registration; after a failed one, another
    // call tries again.
    if (s_class)
        return;
    t_class* c = class_new("jdatatreetest", (method)jdatatreetest_new, (method)jdatatreetest_free,
                           (long)sizeof(t_jdatatreetest), nullptr, A_GIMME, 0);
    if (!c)
        return;
    jbox_initclass(c, JBOX_COLOR);
    class_addmethod(c, (method)jdatatreetest_showroot, "showroot", A_LONG, 0);
    // A_CANT marks methods called from C with untyped arguments, which a patch cannot send as
    // messages. "showroot" takes a checked integer and can be sent.
    class_addmethod(c, (method)jdatatreetest_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)jdatatreetest_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)jdatatreetest_freepatcherview, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)jdatatreetest_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)jdatatreetest_populate, "populate", A_CANT, 0);
    if (class_register(gensym("box"), c) != 0)
        return;
    s_class = c;
    // New boxes start from this rectangle: left 0, top 0, width 200, height 200.
    if (t_dictionary* prototype = dictionary_prototypefromclass(c)) {
        t_atom rect[4];
        atom_setfloat(rect, 0);
        atom_setfloat(rect + 1, 0);
        atom_setfloat(rect + 2, 200);
        atom_setfloat(rect + 3, 200);
        dictionary_appendatoms(prototype, gensym("patching_rect"), 4, rect);
    }
    // Builds the symbol table now instead of at the first callback.
    names();
}
