// menubar.cpp: a box that describes a menu bar of its own by a script of
// messages kept with the patcher: items in the File and Edit menus, custom
// menus, and File commands redirected to its outlets. Switched on, it builds
// that bar from the interface file's "menubar" entry and shows it in every
// window; switched off, the bar it replaced comes back. One shared receiver,
// bound to `menubar`, hears the commands aimed at it and tells the attached
// (installed) boxes.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/kiv_files.h"
#include "kiv/dictionary.h"
#include "kiv/kernel.h"
#include "shell/menus_internal.h"

namespace {

constexpr long kMenus = 64;
constexpr long kMinMenus = 4;
constexpr long kFirstCustom = 5;
constexpr size_t kTextSize = 256;
constexpr long kAssistInlet = 1;

struct t_mbitem {
    t_object ob;
    long menu;
    t_atom_long number;
    t_symbol* text;
    long shortcut;
    char enabled;
    char appended;
};

struct t_mbmenu {
    t_linklist* items;
    t_symbol* saved_title;
    char defined;
    void* outlet;
    t_linklist* commands;  // made for the items at the last build; owned
    t_symbol* menu_name;
    t_symbol* title;
};

struct t_menubar {
    t_object ob;
    t_symbol* about_text;
    t_atom_long open_item;
    t_atom_long new_item;
    t_atom_long saveas_item;
    long close_enabled;
    t_mbmenu menus[kMenus];
    long menu_count;
    t_hashtab* item_table;
    long flags;
    t_jmenubar* built_bar;
    long installed;  // main thread only
    long wanted;     // the last `int` heard, from any thread; under s_request_lock
    char omit_head;
    char reading;
};

struct t_mbreceiver {
    t_object ob;
};

t_class* s_menubar_class = nullptr;
t_class* s_item_class = nullptr;
t_class* s_receiver_class = nullptr;
t_object* s_receiver = nullptr;
// Guards each box's `wanted`, written from whatever thread sends `int`.
std::mutex s_request_lock;
// The bar shown before the first custom bar went up; one for all boxes.
void* s_saved_bar = nullptr;
// The box whose bar is the one showing, if any: the one box installed.
t_menubar* s_shown_box = nullptr;
// Where the Console row stood in the application's Window menu while a bar
// built under `kivinwmenu` 0 leaves it out; -1 while the row is in place.
long s_console_place = -1;

t_symbol* S(const char* s) { return gensym(s); }

// Joins the atoms with single blanks into a buffer of kTextSize bytes; a
// longer text is cut before the first character that does not fit, never
// inside a UTF-8 sequence.
void join_atoms(char* dest, long ac, const t_atom* av)
{
    std::string all;
    for (long i = 0; i < ac; i++) {
        if (i)
            all += ' ';
        all += atom_string(av + i);
    }
    size_t n = all.size();
    if (n >= kTextSize) {
        n = kTextSize - 1;
        while (n && ((unsigned char)all[n] & 0xC0) == 0x80)
            n--;  // all[n] is the first byte dropped: back to a lead byte
    }
    memcpy(dest, all.data(), n);
    dest[n] = 0;
}

bool is_int(const t_atom* a) { return atom_gettype(a) == A_LONG; }

t_mbitem* item_new(long menu, t_atom_long number, long ac, const t_atom* av, char appended)
{
    char text[kTextSize];
    join_atoms(text, ac, av);
    auto* it = (t_mbitem*)object_alloc(s_item_class);
    if (!it)
        return nullptr;
    it->menu = menu;
    it->number = number;
    it->enabled = 1;
    it->shortcut = 0;
    it->appended = appended;
    char* body = text;
    if (*body == '(') {
        it->enabled = 0;
        body++;
    }
    size_t n = strlen(body);
    if (n > 2 && body[n - 2] == '/' && (unsigned char)body[n - 1] > ' ' &&
        (unsigned char)body[n - 1] < 0x7F) {
        it->shortcut = (unsigned char)body[n - 1];
        body[n - 2] = 0;
    }
    it->text = gensym(body);
    return it;
}

t_hashtab* table_new()
{
    t_hashtab* t = hashtab_new(0);
    if (t)
        hashtab_flags(t, OBJ_FLAG_REF);  // the items belong to the menus' lists
    return t;
}

t_symbol* item_key(t_atom_long id)
{
    char key[32];
    snprintf(key, sizeof key, "%lld", (long long)id);
    return gensym(key);
}

void menus_init(t_menubar* x)
{
    static const char* titles[kMinMenus] = {"Application", "File", "Edit", "Window"};
    for (long k = 0; k < kMenus; k++) {
        t_mbmenu* m = &x->menus[k];
        m->defined = k < kMinMenus;
        m->title = k < kMinMenus ? S(titles[k]) : nullptr;
        m->saved_title = k == 1 ? S("customfile") : k == 2 ? S("customedit") : nullptr;
        if (k == 1)
            m->menu_name = S("customfilemenu");
        else if (k == 2)
            m->menu_name = S("customeditmenu");
        else if (!m->menu_name)
            m->menu_name = symbol_unique();
        bool listed = k == 1 || k == 2 || (k >= kMinMenus && k < x->menu_count);
        m->items = listed ? linklist_new() : nullptr;
    }
    x->item_table = table_new();
}

t_jmenu* registered_menu(const t_mbmenu* m)
{
    return m->menu_name ? (t_jmenu*)jmenu_lookup(m->menu_name) : nullptr;
}

// Takes the commands of the last build out of the menu and frees them.
void clear_commands(t_mbmenu* m)
{
    if (!m->commands)
        return;
    if (t_jmenu* menu = registered_menu(m)) {
        long n = (long)linklist_getsize(m->commands);
        for (long i = 0; i < n; i++)
            jmenu_clearcommands(menu, (t_jcommand*)linklist_getindex(m->commands, i));
    }
    object_free(m->commands);  // frees the commands
    m->commands = nullptr;
}

void menus_destroy(t_menubar* x)
{
    for (long k = 0; k < kMenus; k++) {
        t_mbmenu& m = x->menus[k];
        clear_commands(&m);
        // File and Edit are the interface file's, shared by every box.
        if (m.defined && k >= kMinMenus)
            if (t_jmenu* menu = registered_menu(&m))
                object_free(menu);
        if (m.items)
            object_free(m.items);  // frees its mbitem objects
        m.items = nullptr;
        m.defined = 0;
    }
    if (x->item_table)
        object_free(x->item_table);
    x->item_table = nullptr;
}

// One script line: the head atoms, then the text split at blanks.
void script_line(void* b, const char* kind, long menu, bool numbered, t_atom_long number,
                 const char* text)
{
    std::vector<t_atom> line(3);
    atom_setsym(&line[0], S("#X"));
    atom_setsym(&line[1], S(kind));
    line.resize(2);
    t_atom a;
    if (menu) {
        atom_setlong(&a, menu);
        line.push_back(a);
    }
    if (numbered) {
        atom_setlong(&a, number);
        line.push_back(a);
    }
    std::string word;
    for (const char* p = text;; p++) {
        if (*p && *p != ' ') {
            word += *p;
            continue;
        }
        if (!word.empty()) {
            atom_setsym(&a, gensym(word.c_str()));
            line.push_back(a);
            word.clear();
        }
        if (!*p)
            break;
    }
    binbuf_insert(b, nullptr, (short)line.size(), line.data());
}

void script_add_item(void* b, const char* kind, long menu, const t_mbitem* it)
{
    std::string text = it->enabled ? "" : "(";
    text += it->text->name;
    if (it->shortcut) {
        text += '/';
        text += (char)it->shortcut;
    }
    script_line(b, kind, menu, true, it->number, text.c_str());
}

void script_add_text(void* b, const char* kind, long menu, t_symbol* text)
{
    script_line(b, kind, menu, false, 0, text->name);
}

void script_items(void* b, t_linklist* items, const char* kind, long menu)
{
    if (!items)
        return;
    long n = linklist_getsize(items);
    for (long i = 0; i < n; i++)
        if (auto* it = (t_mbitem*)linklist_getindex(items, i))
            script_add_item(b, kind, menu, it);
}

void menubar_save(t_menubar* x, void* b)
{
    if (!x->omit_head)
        binbuf_vinsert(b, "ssll", S("#N"), S("menubar"), (t_atom_long)x->menu_count,
                       (t_atom_long)x->flags);
    script_add_text(b, "about", 0, x->about_text);
    if (x->open_item)
        binbuf_vinsert(b, "ssl", S("#X"), S("open"), x->open_item);
    if (x->new_item)
        binbuf_vinsert(b, "ssl", S("#X"), S("newitem"), x->new_item);
    if (x->saveas_item)
        binbuf_vinsert(b, "ssl", S("#X"), S("saveas"), x->saveas_item);
    if (x->close_enabled)
        binbuf_vinsert(b, "ss", S("#X"), S("closeitem"));
    script_items(b, x->menus[1].items, "file", 0);
    script_items(b, x->menus[2].items, "edit", 0);
    for (long k = kFirstCustom; k <= x->menu_count; k++) {
        t_mbmenu* m = &x->menus[k - 1];
        if (!m->defined || !m->saved_title)
            continue;
        script_add_text(b, "menutitle", k, m->saved_title);
        script_items(b, m->items, "item", k);
    }
    binbuf_vinsert(b, "ss", S("#X"), S("end"));
}

void bind_script(t_menubar* x) { S("#X")->thing = (t_object*)x; }

void unbind_script(t_menubar* x)
{
    if (S("#X")->thing == (t_object*)x)
        S("#X")->thing = nullptr;
}

void* menubar_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_menubar*)object_alloc(s_menubar_class);
    if (!x)
        return nullptr;
    long count = ac >= 1 ? (long)atom_getlong(av) : kMinMenus;
    x->menu_count = count < kMinMenus ? kMinMenus : count > kMenus ? kMenus : count;
    x->flags = ac >= 2 ? (long)atom_getlong(av + 1) : 0;
    x->about_text = S("About Kiv");
    x->open_item = x->new_item = x->saveas_item = 0;
    x->close_enabled = 1;
    x->built_bar = nullptr;
    x->installed = 0;
    x->wanted = 0;
    x->omit_head = 0;
    x->reading = 0;
    for (auto& m : x->menus)
        m = t_mbmenu{};
    // Outlets made right to left, so menu 1 is the leftmost.
    for (long k = x->menu_count; k >= 1; k--)
        x->menus[k - 1].outlet = intout(x);
    menus_init(x);
    bind_script(x);
    return x;
}

// The shortcuts of a menu's items, defined again in the model being built
// (each model keeps its own key presses).
void renew_shortcuts(t_jmenu* menu, int depth = 0)
{
    if (!menu || !menu->items || depth > 16)
        return;
    for (t_jmenuitem* item : *menu->items) {
        if (item->kind == jmenuitem_separator)
            continue;
        jmenuitem_setshortcut(item);
        if (item->submenu)
            renew_shortcuts(item->submenu, depth + 1);
    }
}

// One item into the menu: a command of its own aimed at the receiver, the
// new row's identifier leading back to the item.
void build_item(t_menubar* x, t_mbmenu* m, t_jmenu* menu, t_mbitem* it)
{
    char key[2] = {(char)it->shortcut, 0};
    t_jcommand* cmd = jcommand_new(symbol_unique(), it->text, S("menubar"), nullptr, S(""), S(""),
                                   S(""), it->shortcut ? gensym(key) : nullptr, 0, 0, nullptr,
                                   nullptr, nullptr, nullptr, S(""), 0, nullptr);
    if (!cmd)
        return;
    if (!m->commands)
        m->commands = linklist_new();
    linklist_append(m->commands, cmd);
    t_jmenuitem* row = jmenu_add(menu, cmd);
    if (!row)
        return;
    if (!it->enabled)
        jmenuitem_enable(row, 0);
    if (x->item_table)
        hashtab_store(x->item_table, item_key(row->id), (t_object*)it);
}

// The menu with the items of the list, those of the last build gone. Items
// added by `append` are built too, in their place: the bar shows what the
// script holds whenever it goes up again.
t_jmenu* build_menu(t_menubar* x, long k)
{
    t_mbmenu* m = &x->menus[k];
    t_jmenu* menu = registered_menu(m);
    if (!menu)
        return nullptr;
    clear_commands(m);
    renew_shortcuts(menu);
    long n = m->items ? (long)linklist_getsize(m->items) : 0;
    for (long i = 0; i < n; i++)
        if (auto* it = (t_mbitem*)linklist_getindex(m->items, i))
            build_item(x, m, menu, it);
    return menu;
}

bool bar_holds(const t_jmenubar* bar, const t_jmenu* menu)
{
    if (!bar || !bar->menus)
        return false;
    for (const t_jmenu* m : *bar->menus)
        if (m == menu)
            return true;
    return false;
}

// The model showing learns a menu's new rows: their commands and keys.
void model_learn(t_jmenu* menu)
{
    sysmenu_insert(menu->native, 0);
    sysmenu_setbar(sysmenu_getbar());
}

long command_place(const t_jmenu* menu, const t_jcommand* cmd)
{
    for (size_t i = 0; cmd && i < menu->items->size(); i++)
        if ((*menu->items)[i]->kind == jmenuitem_command && (*menu->items)[i]->command == cmd)
            return (long)i;
    return -1;
}

// The Window menu is the application's own, shared by every bar: a bar
// that leaves the Console row out takes it out for its time only, and the
// row goes back to its place for any other bar.
void console_row_leave(t_jmenu* window)
{
    auto* cmd = (t_jcommand*)jcommand_lookup(S("kivwindow"));
    long place = command_place(window, cmd);
    if (place < 0)
        return;
    s_console_place = place;
    jmenu_clearcommands(window, cmd);
}

// True when the row went back.
bool console_row_return(t_jmenu* window)
{
    long place = s_console_place;
    s_console_place = -1;
    auto* cmd = (t_jcommand*)jcommand_lookup(S("kivwindow"));
    if (place < 0 || !cmd || command_place(window, cmd) >= 0)
        return false;
    return jmenu_insert(window, cmd, place) != nullptr;
}

// Builds the bar into the model current now (the one made by its first menu).
void menubar_build(t_menubar* x)
{
    if (auto* about = (t_jcommand*)jcommand_lookup(S("customabout"))) {
        t_symbol* label = x->about_text && x->about_text->name[0] ? x->about_text : nullptr;
        if (!label)
            if (auto* standard = (t_jcommand*)jcommand_lookup(S("about")))
                label = standard->label;
        if (label) {
            about->label = label;
            jmenu_command_settext(S("customabout"), label->name);
        }
    }
    if (x->built_bar)
        object_free(x->built_bar);
    x->built_bar = nullptr;
    t_dictionary* d = jmenu_interface_getdictionary();
    t_dictionary* entry = nullptr;
    if (d && !dictionary_getdictionary(d, S("menubar"), (t_object**)&entry) && entry)
        x->built_bar = jmenubar_fromdictionary(entry, symbol_unique(), "menus_menubar");
    if (x->item_table)
        object_free(x->item_table);
    x->item_table = table_new();

    if (registered_menu(&x->menus[1]))
        jmenu_command_enable(S("close"), x->close_enabled != 0);
    build_menu(x, 1);
    build_menu(x, 2);
    for (long k = kFirstCustom - 1; k < kMenus; k++)
        if (x->menus[k].defined)
            if (t_jmenu* menu = build_menu(x, k))
                if (x->built_bar)
                    jmenubar_addmenu(x->built_bar, menu, 0);
    if (!x->built_bar)
        return;
    if (auto* window = (t_jmenu*)jmenu_lookup(S("windowmenu"))) {
        renew_shortcuts(window);
        if (g_kiv_nostatusitem)
            console_row_leave(window);
        else
            console_row_return(window);
        jmenubar_addmenu(x->built_bar, window, 0);
    }
    if (auto* help = (t_jmenu*)jmenu_lookup(S("customhelpmenu"))) {
        renew_shortcuts(help);
        jmenubar_addmenu(x->built_bar, help, 0);
    }
    // File and Edit went into the model before their items were made: the
    // model learns the new rows' commands (and so their keys) again.
    for (t_jmenu* menu : *x->built_bar->menus)
        sysmenu_insert(menu->native, 0);
}

// The box no longer owns the bar: it hears the receiver no more, and its
// items leave File and Edit, which every box shares, so the next box's bar
// shows only its own.
void menubar_letgo(t_menubar* x)
{
    object_detach_byptr(x, s_receiver);
    x->installed = 0;
    if (s_shown_box == x)
        s_shown_box = nullptr;
    clear_commands(&x->menus[1]);
    clear_commands(&x->menus[2]);
}

void menubar_restore(t_menubar* x)
{
    if (!x->installed)
        return;
    menubar_letgo(x);
    if (!s_saved_bar)
        return;
    void* current = sysmenu_getbar();
    sysmenu_clearbar();
    if (current != s_saved_bar)
        sysmenu_destroybar(current);
    sysmenu_setbar(s_saved_bar);
    s_saved_bar = nullptr;
    if (auto* window = (t_jmenu*)jmenu_lookup(S("windowmenu")))
        if (console_row_return(window))
            model_learn(window);
}

void menubar_install(t_menubar* x, t_symbol*, short, t_atom*)
{
    if (x->installed)
        return;
    // One bar shows at a time. The box whose bar this one replaces is
    // switched off, so that neither its `int 0` nor its freeing takes this
    // bar down, and the next restoring brings back the standard bar.
    if (s_shown_box && s_shown_box != x)
        menubar_letgo(s_shown_box);
    void* current = sysmenu_getbar();
    if (!s_saved_bar)
        s_saved_bar = current;
    sysmenu_clearbar();
    // Another box's bar, replaced: nothing else holds it.
    if (current && current != s_saved_bar)
        sysmenu_destroybar(current);
    menubar_build(x);
    sysmenu_setbar(sysmenu_getbar());
    s_shown_box = x;
    x->installed = 1;
    object_attach_byptr(x, s_receiver);
}

void menubar_restore_deferred(t_menubar* x, t_symbol*, short, t_atom*) { menubar_restore(x); }

void menubar_free(t_menubar* x)
{
    menubar_restore(x);
    unbind_script(x);
    menus_destroy(x);
    if (x->built_bar)
        object_free(x->built_bar);
    x->built_bar = nullptr;
}

// On the main thread: the bar follows the last request, however many came
// before this ran.
void menubar_apply(t_menubar* x, t_symbol*, short, t_atom*)
{
    long wanted;
    {
        std::lock_guard<std::mutex> hold(s_request_lock);
        wanted = x->wanted;
    }
    if (wanted)
        menubar_install(x, nullptr, 0, nullptr);
    else
        menubar_restore(x);
}

void menubar_int(t_menubar* x, t_atom_long n)
{
    // Only the request is kept here, so `int 1` then `int 0` from another
    // thread before the install ends with no bar of this box.
    {
        std::lock_guard<std::mutex> hold(s_request_lock);
        x->wanted = n != 0;
    }
    defer((t_object*)x, (t_deferfn)menubar_apply, nullptr, 0, nullptr);
}

void menubar_about(t_menubar* x, t_symbol* s, long ac, t_atom* av)
{
    x->reading = 1;
    if (ac < 1) {
        object_error((t_object*)x, "%s: bad or missing arguments", s->name);
        return;
    }
    char text[kTextSize];
    join_atoms(text, ac, av);
    x->about_text = gensym(text);
}

void menubar_open(t_menubar* x, t_atom_long n) { x->open_item = n; }
void menubar_newitem(t_menubar* x, t_atom_long n) { x->new_item = n; }
void menubar_saveas(t_menubar* x, t_atom_long n) { x->saveas_item = n; }
void menubar_closeitem(t_menubar* x) { x->close_enabled = 1; }

bool check_reading(t_menubar* x, t_symbol* s)
{
    if (!x->reading)
        object_error((t_object*)x, "%s: not reading a script", s->name);
    return x->reading;
}

t_mbitem* add_item(t_menubar* x, long menu, t_atom_long number, long ac, t_atom* av,
                   char appended)
{
    t_mbitem* it = item_new(menu, number, ac, av, appended);
    if (it)
        linklist_append(x->menus[menu].items, it);
    return it;
}

void menubar_fileedit(t_menubar* x, t_symbol* s, long ac, t_atom* av)
{
    if (!check_reading(x, s))
        return;
    if (ac < 2 || !is_int(av)) {
        object_error((t_object*)x, "%s: bad or missing arguments", s->name);
        return;
    }
    add_item(x, s == S("file") ? 1 : 2, atom_getlong(av), ac - 1, av + 1, 0);
}

void menubar_menutitle(t_menubar* x, t_symbol* s, long ac, t_atom* av)
{
    if (!check_reading(x, s))
        return;
    if (ac < 2 || !is_int(av)) {
        object_error((t_object*)x, "%s: bad or missing arguments", s->name);
        return;
    }
    long k = (long)atom_getlong(av);
    if (k < kFirstCustom) {
        object_error((t_object*)x, "menutitle: index must be >= 5 (was %ld)", k);
        return;
    }
    if (k > x->menu_count) {
        object_error((t_object*)x, "menutitle: index must be <= %ld (was %ld)", x->menu_count, k);
        return;
    }
    char text[kTextSize];
    join_atoms(text, ac - 1, av + 1);
    t_mbmenu* m = &x->menus[k - 1];
    m->saved_title = m->title = gensym(text);
    m->defined = 1;
    // A second title for the menu renames it: its rows may be showing.
    if (t_jmenu* menu = registered_menu(m)) {
        menu->label = m->title;
        if (menu->native)
            menu->native->title = m->title;
        return;
    }
    jmenu_new(m->menu_name, m->title, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
              nullptr);
}

// `item` and `append` want the menu and item numbers as integers; the first
// two atoms, of which at least one must be an integer.
bool item_args(t_menubar* x, t_symbol* s, long ac, t_atom* av)
{
    if (ac < 3 || (!is_int(av) && !is_int(av + 1))) {
        object_error((t_object*)x, "%s: bad or missing arguments", s->name);
        return false;
    }
    return true;
}

void menubar_item(t_menubar* x, t_symbol* s, long ac, t_atom* av)
{
    if (!check_reading(x, s) || !item_args(x, s, ac, av))
        return;
    long k = (long)atom_getlong(av);
    if (k < kFirstCustom || k > x->menu_count) {
        object_error((t_object*)x, "item: %ld illegal as item number", k);
        return;
    }
    if (!x->menus[k - 1].defined) {
        object_error((t_object*)x, "item: menu %ld not initialized with menutitle message", k);
        return;
    }
    add_item(x, k - 1, atom_getlong(av + 1), ac - 2, av + 2, 0);
}

void menubar_append(t_menubar* x, t_symbol* s, long ac, t_atom* av)
{
    if (!item_args(x, s, ac, av))
        return;
    long k = (long)atom_getlong(av);
    if (k < kFirstCustom || k > x->menu_count) {
        object_error((t_object*)x, "append: %d illegal as item number", (int)k);
        return;
    }
    if (!x->menus[k - 1].defined) {
        object_error((t_object*)x, "append: menu %d not initialized", (int)k);
        return;
    }
    t_mbitem* it = add_item(x, k - 1, atom_getlong(av + 1), ac - 2, av + 2, 1);
    t_mbmenu* m = &x->menus[k - 1];
    t_jmenu* menu = registered_menu(m);
    if (!it || !menu)
        return;
    build_item(x, m, menu, it);
    // On the bar showing: the model learns the row's command and key now.
    if (x->installed && s_shown_box == x && bar_holds(x->built_bar, menu))
        model_learn(menu);
}

// checkitem, markitem, enableitem: menu, row, value. Here 1 and 2 name File
// and Edit (the shared menus the build fills), 5 and up the box's own menus.
t_jmenu* state_menu(t_menubar* x, long k)
{
    if (k == 1 || k == 2)
        return registered_menu(&x->menus[k]);
    if (k >= kFirstCustom && k <= x->menu_count && x->menus[k - 1].defined)
        return registered_menu(&x->menus[k - 1]);
    return nullptr;
}

void menubar_checkitem(t_menubar* x, t_atom_long k, t_atom_long row, t_atom_long value)
{
    if (t_jmenu* menu = state_menu(x, (long)k))
        jmenu_checkitem(menu, (long)row, (long)value);
}

void menubar_markitem(t_menubar* x, t_atom_long k, t_atom_long row, t_atom_long value)
{
    if (t_jmenu* menu = state_menu(x, (long)k))
        jmenu_markitem(menu, (long)row, (long)value);
}

void menubar_enableitem(t_menubar* x, t_atom_long k, t_atom_long row, t_atom_long value)
{
    if (t_jmenu* menu = state_menu(x, (long)k))
        jmenu_enableitem(menu, (long)row, (long)value);
}

void menubar_end(t_menubar* x)
{
    x->reading = 0;
    unbind_script(x);
}

void menubar_stop(t_menubar* x) { menubar_restore(x); }

// The script editor needs a window; without one it answers cancelled, which
// changes nothing.
void menubar_dblclick(t_menubar*) {}

void out_file(t_menubar* x, t_atom_long n) { outlet_int(x->menus[1].outlet, n); }

void send_kiv(const char* msg)
{
    if (t_object* app = S("kiv")->thing)
        typedmess(app, S(msg), 0, nullptr);
}

// The document of the window the chosen command targets.
void send_front(const char* msg)
{
    t_object* w = jmenu_gettargetwind();
    auto* owner = w && zgetfn(w, S("getassoc")) ? (t_object*)object_method(w, S("getassoc"))
                                                : nullptr;
    if (owner)
        object_method(owner, S(msg));
}

t_kiv_err menubar_notify(t_menubar* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    if (sender != s_receiver)
        return 0;
    if (msg == S("itemchosen")) {
        t_atom_long id = (t_atom_long)(intptr_t)data;
        t_object* found = nullptr;
        if (x->item_table && !hashtab_lookup(x->item_table, item_key(id), &found) && found) {
            auto* it = (t_mbitem*)found;
            if (it->menu >= 0 && it->menu < kMenus && x->menus[it->menu].defined &&
                x->menus[it->menu].outlet)
                outlet_int(x->menus[it->menu].outlet, it->number);
        }
    } else if (msg == S("customabout")) {
        outlet_int(x->menus[0].outlet, 1);
    } else if (msg == S("customnew")) {
        if (x->new_item)
            out_file(x, x->new_item);
        else
            send_kiv("newjpatcher");
    } else if (msg == S("customopen")) {
        if (x->open_item)
            out_file(x, x->open_item);
        else
            send_kiv("jopen");
    } else if (msg == S("customsaveas")) {
        if (x->saveas_item)
            out_file(x, x->saveas_item);
        else
            send_front("windsaveas");
    } else if (msg == S("customsave")) {
        if (x->saveas_item)
            out_file(x, x->saveas_item - 1);
        else
            send_front("windsave");
    } else if (msg == S("backtokiv")) {
        defer_low((t_object*)x, (t_deferfn)menubar_restore_deferred, nullptr, 0, nullptr);
    } else if (msg == S("windowmenuindex")) {
        outlet_int(x->menus[3].outlet, (t_atom_long)(intptr_t)data);
    }
    return 0;
}

void menubar_assist(t_menubar* x, void*, long kind, long index, char* out)
{
    if (kind == kAssistInlet) {
        snprintf(out, 512, "1 Enables Menus, 0 Disables Menus");
        return;
    }
    if (index < 0 || index >= x->menu_count)
        return;
    if (t_symbol* title = x->menus[index].title)
        snprintf(out, 512, "%s Menu Item Index Chosen", title->name);
    else
        snprintf(out, 512, "Menu %ld Item Index Chosen", index + 1);
}

// The receiver: commands aimed at `menubar` arrive here and go on to the
// attached boxes. The command layer calls with an argument; a bare call is
// not a command and is ignored.
void receiver_anything(t_mbreceiver* r, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1)
        return;
    object_notify(r, S("itemchosen"), (void*)(intptr_t)atom_getlong(av + ac - 1));
}

void receiver_named(t_mbreceiver* r, t_symbol* s, long ac, t_atom*)
{
    if (ac < 1)
        return;
    object_notify(r, s, nullptr);
}

void receiver_windowmenuindex(t_mbreceiver* r, t_symbol* s, long ac, t_atom* av)
{
    if (ac < 1)
        return;
    object_notify(r, s, (void*)(intptr_t)atom_getlong(av));
}

void receiver_make()
{
    t_class* c = class_new("mbreceiver", nullptr, nullptr, (long)sizeof(t_mbreceiver), nullptr, 0);
    class_addmethod(c, (method)receiver_anything, "anything", A_GIMME, 0);
    for (const char* name : {"customabout", "customnew", "customopen", "customclose",
                             "customsaveas", "customsave", "backtokiv"})
        class_addmethod(c, (method)receiver_named, name, A_GIMME, 0);
    class_addmethod(c, (method)receiver_windowmenuindex, "windowmenuindex", A_GIMME, 0);
    class_register(S("nobox"), c);
    s_receiver_class = c;
    s_receiver = (t_object*)object_alloc(c);
    if (!s_receiver)
        return;
    object_register(S("nobox"), symbol_unique(), s_receiver);
    S("menubar")->thing = s_receiver;
}

}  // namespace

extern "C" void menubar_initclass(void)
{
    if (s_menubar_class)
        return;  // both start-up lists name it; one class, one receiver
    s_item_class = class_new("mbitem", nullptr, nullptr, (long)sizeof(t_mbitem), nullptr, 0);
    t_class* c = class_new("menubar", (method)menubar_new, (method)menubar_free,
                           (long)sizeof(t_menubar), nullptr, A_GIMME, 0);
    class_addmethod(c, (method)menubar_int, "int", A_LONG, 0);
    class_addmethod(c, (method)menubar_about, "about", A_GIMME, 0);
    class_addmethod(c, (method)menubar_about, "apple", A_GIMME, 0);
    class_addmethod(c, (method)menubar_open, "open", A_LONG, 0);
    class_addmethod(c, (method)menubar_newitem, "newitem", A_LONG, 0);
    class_addmethod(c, (method)menubar_saveas, "saveas", A_LONG, 0);
    class_addmethod(c, (method)menubar_closeitem, "closeitem", 0);
    class_addmethod(c, (method)menubar_fileedit, "file", A_GIMME, 0);
    class_addmethod(c, (method)menubar_fileedit, "edit", A_GIMME, 0);
    class_addmethod(c, (method)menubar_menutitle, "menutitle", A_GIMME, 0);
    class_addmethod(c, (method)menubar_item, "item", A_GIMME, 0);
    class_addmethod(c, (method)menubar_append, "append", A_GIMME, 0);
    class_addmethod(c, (method)menubar_checkitem, "checkitem", A_LONG, A_LONG, A_LONG, 0);
    class_addmethod(c, (method)menubar_markitem, "markitem", A_LONG, A_LONG, A_LONG, 0);
    class_addmethod(c, (method)menubar_enableitem, "enableitem", A_LONG, A_LONG, A_LONG, 0);
    class_addmethod(c, (method)menubar_end, "end", 0);
    class_addmethod(c, (method)menubar_save, "save", A_CANT, 0);
    class_addmethod(c, (method)menubar_dblclick, "dblclick", A_CANT, 0);
    class_addmethod(c, (method)menubar_stop, "stop", A_CANT, 0);
    class_addmethod(c, (method)menubar_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)menubar_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_register(S("box"), c);
    s_menubar_class = c;
    receiver_make();
}
