// menu_enum.cpp: items that commands enumerate at run time, menus filled
// from a folder (subfolders as submenus, rebuilt when the folder changes),
// the table tying items to files, and the one-off pop-up of a symbol list.

#include <algorithm>
#include <cstring>
#include <string>

#include "kernel/post_internal.h"
#include "kiv/fileformats.h"
#include "kiv/fileops.h"
#include "kiv/filewatcher.h"
#include "kiv/hashtab.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "shell/native_menus.h"

namespace {

constexpr t_fourcc kFolder = KIV_FOURCC('f', 'o', 'l', 'd');

// Ties one menu item to the file it stands for. path_walk stores one per added item, keyed by the
// item's identifier, and give_file reads it back. The name keeps the file's full name even where
// the menu shows it shortened.
struct t_jenum {
    t_object ob;
    t_symbol* name;
    short path;
    t_fourcc type;
    long data;
};

// Lives only while jmenu_proxy_popup runs. items is the caller's own array, not a copy, and chosen
// is an index into it that stays -1 until proxy_invoke finds the chosen text.
struct t_menu_proxy {
    t_object ob;
    long count;
    t_symbol** items;
    long chosen;
};

// Rebuilds one command's menus when a folder changes. It owns watcher, which watcher_free
// releases, but only points at command, so the command has to outlive it.
struct t_jmenu_pathwatcher {
    t_object ob;
    t_jcommand* command;
    short path;
    long flags;
    void* watcher;
};

t_class* s_jenum_class = nullptr;
t_class* s_proxy_class = nullptr;
t_class* s_watcher_class = nullptr;

t_symbol* S(const char* s) { return gensym(s); }

// The tables are keyed by symbols, so an identifier becomes its decimal text: 4353 is stored under
// the symbol "4353". Storing and looking up must both go through here, or the keys will not meet.
t_symbol* key_of(t_atom_long id)
{
    char text[32];
    snprintf(text, sizeof text, "%lld", id);
    return gensym(text);
}

// ---- the proxy of jmenu_proxy_popup ----

void proxy_enumerate(t_menu_proxy* x, t_object* menu, t_object* command)
{
    // Each symbol picks its own kind of row: "-" gives a separator, "(Paste" a disabled row
    // reading "Paste", and anything else an enabled row. A null entry adds no row but still counts
    // in the index that proxy_invoke reports.
    for (long i = 0; i < x->count; i++) {
        t_symbol* s = x->items[i];
        if (!s)
            continue;
        if (!std::strcmp(s->name, "-"))
            jmenu_addseparator(menu);
        else if (s->name[0] == '(')
            jmenu_addenum3(menu, command, s->name + 1, nullptr, 0);
        else
            jmenu_addenum(menu, command, s->name);
    }
}

void proxy_invoke(t_menu_proxy* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    // Set before the argument check, so the caller gets a defined result on the early returns too.
    if (rv)
        atom_setlong(rv, 0);
    if (ac < 1 || !av || atom_gettype(av) != A_SYM)
        return;
    t_symbol* text = atom_getsym(av);
    for (long i = 0; i < x->count; i++) {
        t_symbol* s = x->items[i];
        if (!s)
            continue;
        // The menu shows the text without its leading parenthesis, so the comparison has to drop
        // it as well. The match is by text: for "A", "-", "(B", "C" a choice of "C" gives 3, and
        // of two entries with the same text the first one is reported.
        const char* shown = s->name[0] == '(' ? s->name + 1 : s->name;
        if (!std::strcmp(shown, text->name)) {
            x->chosen = i;
            return;
        }
    }
}

// ---- the folder watcher ----

void watcher_filechanged(t_jmenu_pathwatcher* x)
{
    // The null menu means every menu the command stands in, and the null owner leaves the binding
    // of "owner" as it is.
    if (x->command)
        jmenu_command_invalidate(x->command->message, nullptr, nullptr);
}

void watcher_free(t_jmenu_pathwatcher* x)
{
    // The watcher is null when none could be made. It is stopped before it is freed, so that it no
    // longer has this object to report to.
    if (x->watcher) {
        filewatcher_stop(x->watcher);
        object_free(x->watcher);
    }
}

bool is_separator(t_jmenuitem* item) { return item->kind == jmenuitem_separator; }

// One item of the menu, for the command; true when it left the list.
bool item_clear(t_jmenu* menu, size_t index, t_jcommand* cmd)
{
    t_jmenuitem* item = (*menu->items)[index];
    if (is_separator(item) || item->command != cmd)
        return false;
    // A folder submenu row goes together with its contents. The submenu object itself is not
    // freed, and a later rebuild can find it again in reused_submenu by its identifier. Such a row
    // has identifier 0, so there is nothing to unregister.
    if (item->kind == jmenuitem_submenu) {
        if (item->submenu)
            jmenu_clearcommands(item->submenu, cmd);
        jm_deleteitem(menu->native, item->index);
        menu->items->erase(menu->items->begin() + (long)index);
        sysmem_freeptr(item);
        return true;
    }
    // A command row that holds an enumeration submenu loses the submenu but stays in place, so the
    // next jmenu_enumerate can hang a new one on the same row.
    if (item->submenu) {
        jmenuitem_removesubmenu(item);
        return false;
    }
    if ((cmd->flags & 8) && (item->keep & 1))
        return false;
    // This must come before the item is freed: other functions walk the whole identifier table and
    // read through every item pointer in it.
    jmenuitem_unregister(item);
    jm_deleteitem(menu->native, item->index);
    menu->items->erase(menu->items->begin() + (long)index);
    sysmem_freeptr(item);
    return true;
}

// Gives back an empty submenu for the identifier, reusing a valid registered one and otherwise
// making a new one. The label and navkey apply only to a new menu; a reused one keeps what it had.
t_jmenu* reused_submenu(t_symbol* id, t_symbol* label, long navkey, t_jcommand* cmd)
{
    auto* sub = (t_jmenu*)jmenu_lookup(id);
    if (sub && jmenu_isvalid(sub)) {
        // Emptied of everything: the clearing rule keeps nothing here.
        while (!sub->items->empty()) {
            t_jmenuitem* item = sub->items->back();
            sub->items->pop_back();
            if (!is_separator(item)) {
                if (item->submenu && item->kind == jmenuitem_submenu && item->command == cmd)
                    jmenu_clearcommands(item->submenu, cmd);
                jmenuitem_unregister(item);
                sysmem_freeptr(item);
            }
        }
        // The native rows go in one call after the list is empty, so the loop above need not keep
        // any row numbers right.
        jm_deleteallitems(sub->native);
        return sub;
    }
    return (t_jmenu*)jmenu_new(id, label, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               navkey, 0, nullptr);
}

// Adds one folder's entries to the menu and calls itself for subfolders. Of the flags, 1 opens
// folders that the type list leaves out as submenus, 2 drops the extension and 4 appends "...".
// Without a type list no folder is opened: folders then become plain items like files.
void path_walk(t_jmenu* menu, t_jcommand* cmd, short path, long flags, method filter,
               const t_fourcc* types, short ntypes, t_hashtab* table)
{
    t_folderstate* f = path_openfolder(path);
    if (!f)
        return;
    char name[PATH_NAME_SIZE];
    t_fourcc type = 0;
    while (path_foldernextfile(f, &type, name, 0)) {
        // Skips the entries for the folder itself and its parent, where they are listed, as well
        // as hidden files.
        if (name[0] == '.')
            continue;
        if (types && !typelist_included(type, types, ntypes)) {
            if (type == kFolder && (flags & 1)) {
                short sub = 0;
                if (path_getpath(path, name, &sub) || !sub)
                    continue;
                std::string id = std::string("enumeratepath_") + name;
                t_jmenu* submenu = reused_submenu(gensym(id.c_str()), gensym(name), 0, cmd);
                if (!submenu)
                    continue;
                // Flag 1 marks a menu filled by enumeration, which jmenu_enumerate refuses to fill
                // again and whose command items jmenu_update passes over. Flag 2 lets
                // jmenu_clearenums drop the menu from the command's list.
                submenu->flags |= 1 | 2;
                path_walk(submenu, cmd, sub, flags, filter, types, ntypes, table);
                // Passing a null command keeps the submenu out of the command's own menu list. The
                // command is set on the row afterwards, because item_clear recognises the rows it
                // may remove by that pointer.
                if (auto* item = (t_jmenuitem*)jmenu_addsubmenu((t_object*)menu,
                                                                (t_object*)submenu, nullptr))
                    item->command = cmd;
            }
            continue;
        }
        using t_filter = long (*)(t_fourcc, const char*, short);
        // A nonzero answer from the filter leaves the entry out. The filter arrives as an untyped
        // method, so it must have exactly this signature.
        if (filter && ((t_filter)filter)(type, name, path))
            continue;
        std::string text = name;
        if (flags & 2) {
            // Only the last extension goes: "drum.kick.wav" becomes "drum.kick", and with flag 4
            // as well "drum.kick...".
            size_t dot = text.rfind('.');
            if (dot != std::string::npos && dot > 0)
                text.resize(dot);
        }
        if (flags & 4)
            text += "...";
        t_atom_long id = jmenu_addenum((t_object*)menu, (t_object*)cmd, text.c_str());
        // An identifier of 0 means the item could not be added. The entry gets the name from the
        // disk, not the shortened text, so that the file can be opened from it.
        if (table && id)
            if (t_jenum* e = (t_jenum*)jenum_new(type, name, path, 0))
                hashtab_store(table, key_of(id), (t_object*)e);
    }
    path_closefolder(f);
}

// Each out parameter may be null. A name buffer that is given must have room for PATH_NAME_SIZE
// characters.
void give_file(t_jenum* e, t_fourcc* type, char* name, short* path, long* data)
{
    if (type)
        *type = e->type;
    if (name)
        strncpy_zero(name, e->name->name, PATH_NAME_SIZE);
    if (path)
        *path = e->path;
    if (data)
        *data = e->data;
}

struct ByName {
    t_symbol* name;
    t_jenum* found;
};

void find_byname(t_hashtab_entry* e, void* arg)
{
    auto* b = (ByName*)arg;
    auto* j = (t_jenum*)e->value;
    // Symbols are unique per text, so comparing pointers compares names. The walk covers the whole
    // table, and the test on found keeps the first match when several folders hold a file of that
    // name.
    if (!b->found && j && j->name == b->name)
        b->found = j;
}

}  // namespace

extern "C" void jmenu_enum_initclasses(void)
{
    if (s_jenum_class)
        return;
    t_class* c = class_new("jenum", nullptr, nullptr, (long)sizeof(t_jenum), nullptr, 0);
    class_register(S("nobox"), c);
    s_jenum_class = c;
    c = class_new("menu_proxy", nullptr, nullptr, (long)sizeof(t_menu_proxy), nullptr, 0);
    // The declared type decides how a method is called. "enumerate" receives raw menu and command
    // pointers from jmenu_enumerate, while "invoke" is reached through send_item as a typed call
    // with a return atom. Changing a signature means changing its type here.
    class_addmethod(c, (method)proxy_enumerate, "enumerate", A_CANT, 0);
    class_addmethod(c, (method)proxy_invoke, "invoke", A_GIMMEBACK, 0);
    class_register(S("nobox"), c);
    s_proxy_class = c;
    c = class_new("jmenu_pathwatcher", nullptr, (method)watcher_free,
                  (long)sizeof(t_jmenu_pathwatcher), nullptr, 0);
    class_addmethod(c, (method)watcher_filechanged, "filechanged", A_CANT, 0);
    s_watcher_class = c;
}

extern "C" void* jenum_new(t_fourcc type, const char* name, short path, long data)
{
    jmenu_init();
    auto* x = (t_jenum*)object_alloc(s_jenum_class);
    if (!x)
        return nullptr;
    x->name = gensym(name ? name : "");
    x->path = path;
    x->type = type;
    x->data = data;
    return x;
}

// ---- enumerated items ----

extern "C" KIV_API t_atom_long jmenu_addenum3(t_object* m, t_object* c, const char* text,
                                              void** out, long enabled)
{
    auto* menu = (t_jmenu*)m;
    auto* cmd = (t_jcommand*)c;
    if (out)
        *out = nullptr;
    // Failure is reported as 0, which cannot be mistaken for an item because jmenu_nextid starts
    // at 4353.
    if (!jmenu_isvalid(menu) || !cmd)
        return 0;
    auto* item = (t_jmenuitem*)sysmem_newptrclear((long)sizeof(t_jmenuitem));
    if (!item)
        return 0;
    item->kind = jmenuitem_command;
    item->command = cmd;
    item->id = jmenu_nextid();
    // Set before the item is appended, since jmenu_appenditem greys the native row according to
    // this field.
    item->enabled = enabled ? 1 : 0;
    jmenu_appenditem(m, item, text);
    if (out)
        *out = item;
    return item->id;
}

extern "C" KIV_API t_atom_long jmenu_addenum2(t_object* menu, t_object* command, const char* text,
                                              void** out)
{
    return jmenu_addenum3(menu, command, text, out, 1);
}

extern "C" KIV_API t_atom_long jmenu_addenum(t_object* menu, t_object* command, const char* text)
{
    return jmenu_addenum3(menu, command, text, nullptr, 1);
}

extern "C" void jmenu_enumerate(t_jmenu* menu, t_jcommand* cmd)
{
    // A menu with flag 1 is itself the product of an enumeration and is refilled through its
    // parent, so it is refused here.
    if (!menu || !cmd || (menu->flags & 1))
        return;
    t_jmenu* sub = nullptr;
    t_jmenu* fill = menu;
    // Flag 8 puts the enumerated items in a submenu of their own instead of directly in the menu.
    // Its identifier comes from the command's message: "open" gives "open_submenu".
    if (cmd->flags & 8) {
        std::string id = std::string(cmd->message->name) + "_submenu";
        sub = reused_submenu(gensym(id.c_str()), cmd->label, cmd->navkey, cmd);
        if (!sub)
            return;
        sub->flags |= 1;
        fill = sub;
    }
    t_object* target = cmd->enumtarget ? cmd->enumtarget->thing : nullptr;
    if (target) {
        object_method(target, cmd->enummsg, fill, cmd);
    } else {
        // Stands in the menu until the next rebuild.
        t_atom_long id = jmenu_addenum((t_object*)fill, (t_object*)cmd, "standin");
        if (t_jmenuitem* item = jmenuitem_fromid(id))
            item->keep |= 1;
    }
    if (!sub)
        return;
    t_jmenuitem* holder = nullptr;
    // The command's row from an earlier round is looked for first, so that a rebuild keeps the
    // submenu at its place in the menu rather than appending another row.
    for (t_jmenuitem* item : *menu->items)
        if (!is_separator(item) && item->command == cmd) {
            holder = item;
            break;
        }
    if (holder) {
        if (holder->submenu && holder->submenu != sub)
            jmenuitem_removesubmenu(holder);
        holder->submenu = sub;
        jm_assignsubmenu(menu->native, holder->index, sub->native);
        return;
    }
    if (auto* item = (t_jmenuitem*)jmenu_addsubmenu((t_object*)menu, (t_object*)sub, nullptr)) {
        item->command = cmd;
        // The row is appended as a submenu item, so that the native submenu gets attached, and
        // only then turned into a command item. As such item_clear takes away its submenu but
        // leaves the row standing.
        item->kind = jmenuitem_command;
        item->keep |= 1;
    }
}

extern "C" void jmenuitem_removesubmenu(t_jmenuitem* item)
{
    if (!item)
        return;
    t_jmenu* sub = item->submenu;
    if (jmenu_isvalid(sub)) {
        t_jcommand* cmd = item->command;
        if (cmd) {
            long flags = cmd->flags;
            cmd->flags &= ~8L;
            jmenu_clearcommands(sub, cmd);
            cmd->flags = flags;
        }
        jmenu_renumber(sub);
        if (jmenu_lookup(sub->id) == (t_object*)sub) {
            // Out of the registry, the object itself stays.
            sub->id = gensym("");
        }
    } else if (sub) {
        cpost("bad submenu\n");
    }
    if (item->menu)
        jm_assignsubmenu(item->menu->native, item->index, nullptr);
    item->submenu = nullptr;
}

extern "C" void jmenu_clearcommands(t_jmenu* menu, t_jcommand* cmd)
{
    if (!menu || !cmd)
        return;
    // From the last item back: a deleted row leaves the rows before it where
    // their items say they are.
    for (size_t i = menu->items->size(); i-- > 0;)
        item_clear(menu, i, cmd);
    // Items behind a deleted row still carry their old number. With rows A 1, B 2 and C 3,
    // clearing B leaves C at 3 until this makes it 2.
    jmenu_renumber(menu);
}

extern "C" KIV_API void jmenu_clearenums(t_object* m, t_object* c)
{
    auto* cmd = (t_jcommand*)c;
    if (!cmd)
        return;
    if (m) {
        if (jmenu_isvalid(m))
            jmenu_clearcommands((t_jmenu*)m, cmd);
        return;
    }
    if (!cmd->menus)
        return;
    // A copy, because the loop below erases entries from the command's own list.
    auto menus = *cmd->menus;
    for (t_jmenu* menu : menus) {
        jmenu_clearcommands(menu, cmd);
        // Folder submenus go with their items.
        if (menu->flags & 2)
            cmd->menus->erase(std::remove(cmd->menus->begin(), cmd->menus->end(), menu), cmd->menus->end());
    }
}

extern "C" KIV_API void jmenu_command_invalidate(t_symbol* name, t_object* m, t_object* owner)
{
    auto* cmd = (t_jcommand*)jcommand_lookup(name);
    if (!cmd || cmd->enummsg == gensym(""))
        return;
    t_symbol* o = gensym("owner");
    t_object* saved = o->thing;
    // An enumeration addressed to "owner" reaches whatever object that symbol is bound to. The
    // given owner is lent to the symbol for the rebuild only, and the earlier binding is put back
    // at the end.
    bool swap = owner && cmd->enumtarget == o;
    if (swap)
        o->thing = owner;
    if (m) {
        jmenu_clearcommands((t_jmenu*)m, cmd);
        jmenu_enumerate((t_jmenu*)m, cmd);
    } else if (cmd->menus) {
        // Iterates over a copy, since enumerating runs the target object's code and that may
        // change the command's menu list.
        auto menus = *cmd->menus;
        for (t_jmenu* menu : menus) {
            if (menu->flags & 1)
                continue;
            jmenu_clearcommands(menu, cmd);
            jmenu_enumerate(menu, cmd);
        }
    }
    if (swap)
        o->thing = saved;
}

extern "C" KIV_API void jmenu_enumerate_data(t_object* m, t_object* c, long, method fn,
                                             void* arg, t_hashtab* table)
{
    if (!m || !c || !fn)
        return;
    jmenu_clearenums(m, c);
    using t_fn = long (*)(long, void*, char*, void**);
    for (long i = 0;; i++) {
        // Text and data start empty on each round, so nothing from the previous item carries over.
        // The callback is asked for 0, 1, 2 and so on until it returns 0, and must therefore end
        // the list itself.
        char text[jmenu_textmax] = "";
        void* data = nullptr;
        if (!((t_fn)fn)(i, arg, text, &data))
            break;
        text[jmenu_textmax - 1] = 0;
        t_atom_long id = jmenu_addenum(m, c, text);
        if (table && data && id)
            hashtab_store(table, key_of(id), (t_object*)data);
    }
}

extern "C" KIV_API void jmenu_enumerate_path(t_object* m, t_object* c, short path, long flags,
                                             method filter, long selector, t_hashtab* table)
{
    auto* menu = (t_jmenu*)m;
    auto* cmd = (t_jcommand*)c;
    if (!jmenu_isvalid(menu) || !cmd)
        return;
    // Flag 8 adds the folder's items to those already there, so several folders can fill one menu.
    // Without it the earlier enumerated items are cleared first.
    if (!(flags & 8))
        jmenu_clearenums(m, c);
    t_fourcc types[256];
    short ntypes = 0;
    const t_fourcc* list = nullptr;
    if (selector) {
        typelist_make(types, selector, &ntypes);
        list = types;
    }
    path_walk(menu, cmd, path, flags, filter, list, ntypes, table);
}

extern "C" KIV_API long jmenu_enumerate_getfile(t_hashtab* table, t_atom_long id, t_fourcc* type,
                                                char* name, short* path, long* data)
{
    t_object* found = nullptr;
    if (!table)
        return -1;
    if (t_kiv_err err = hashtab_lookup(table, key_of(id), &found))
        return err;
    // The entry is read as a t_jenum, so the table must be one filled from a folder. A table from
    // jmenu_enumerate_data holds the callback's own objects instead.
    give_file((t_jenum*)found, type, name, path, data);
    return 0;
}

extern "C" long jmenu_enumerate_getfilebyname(t_hashtab* table, t_symbol* name, t_fourcc* type,
                                              char* filename, short* path, long* data)
{
    if (!table || !name)
        return -1;
    ByName b{name, nullptr};
    hashtab_funall(table, (t_entryfn)find_byname, &b);
    if (!b.found)
        return -1;
    give_file(b.found, type, filename, path, data);
    return 0;
}

extern "C" void jcommand_watchpath(t_jcommand* cmd, short path, long flags)
{
    jmenu_init();
    auto* x = (t_jmenu_pathwatcher*)object_alloc(s_watcher_class);
    if (!x)
        return;
    x->command = cmd;
    x->path = path;
    x->flags = flags;
    x->watcher = filewatcher_new((t_object*)x, path, "");
    // Started only after all fields are set, because watcher_filechanged reads the command.
    if (x->watcher)
        filewatcher_start(x->watcher);
}

// ---- the one-off pop-up ----

extern "C" KIV_API long jmenu_proxy_popup(long count, t_symbol** symbols, t_object* view, long x,
                                          long y)
{
    if (!view || !zgetfn(view, S("getwind")))
        return -1;
    auto* window = (t_object*)object_method(view, S("getwind"));
    if (!window)
        return -1;
    jmenu_init();
    auto* proxy = (t_menu_proxy*)object_alloc(s_proxy_class);
    if (!proxy)
        return -1;
    proxy->count = count;
    proxy->items = symbols;
    proxy->chosen = -1;
    // A command finds its target through a symbol, so the proxy is bound to one for the time of
    // the pop-up. The items must be in place by then, as jmenu_add enumerates them at once.
    t_symbol* bind = S("__jmenu_proxy__");
    t_object* saved = bind->thing;
    bind->thing = (t_object*)proxy;
    // Made for this pop-up only: not left in the registries.
    t_object* savedmenu = jmenu_lookup(S("proxypop"));
    t_object* savedcmd = jcommand_lookup(S("invoke"));
    auto* menu = (t_jmenu*)jmenu_new(S("proxypop"), S("proxypop"), nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, 0, 0, nullptr);
    t_jcommand* cmd = jcommand_new(S("invoke"), S("Inv"), bind, bind, S("enumerate"), nullptr,
                                   nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 0, nullptr);
    long chosen = -1;
    if (menu && cmd) {
        jmenu_add(menu, cmd);
        // The choice is handled before this returns: jmenu_process sends the command on to
        // proxy_invoke, which sets chosen. A dismissed menu leaves it at -1.
        jmenu_popup(menu, window, x, y, nullptr);
        chosen = proxy->chosen;
    }
    if (menu)
        object_free(menu);
    if (cmd)
        object_free(cmd);
    // Freeing took the temporary menu and command out of the registries, and this puts back
    // whatever held their names before. The symbol gets its old binding back before the proxy is
    // freed, so it does not point at a dead object.
    jmenu_restore(S("proxypop"), savedmenu, S("invoke"), savedcmd);
    bind->thing = saved;
    object_free(proxy);
    return chosen;
}
