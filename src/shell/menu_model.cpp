// menu_model.cpp: commands, menus and their items, menu bars and toolbars.
// Every menu mirrors itself into a native menu; every item has an
// identifier through which a chosen item finds its command again.

#include <climits>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "kernel/post_internal.h"
#include "kiv/attributes.h"
#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/jgraphics.h"
#include "kiv/jpopupmenu.h"
#include "midi/midi_internal.h"
#include "patcher/patcher_internal.h"
#include "shell/native_menus.h"
#include "tools/clue.h"

namespace {

// Also serves as the mark that jmenu_init has run.
t_class* s_command_class = nullptr;
t_class* s_menu_class = nullptr;
t_class* s_bar_class = nullptr;
t_class* s_toolbar_class = nullptr;
t_class* s_toolbaritem_class = nullptr;

// Tables of plain pointers that own nothing. Whatever frees a command, menu or item has to take it
// out of them, because the loops over id2item read through every entry. A name leads to the newest
// object made under it.
struct Registries {
    std::unordered_map<t_symbol*, t_jcommand*> sym2cmd;
    std::unordered_map<t_atom_long, t_jcommand*> id2cmd;
    std::unordered_map<t_symbol*, t_jmenu*> sym2menu;
    std::unordered_map<t_atom_long, t_jmenuitem*> id2item;
    std::unordered_map<t_symbol*, t_jtoolbar*> sym2toolbar;
    // Commands superseded by a later one of their name: items made before
    // may still show them.
    std::vector<t_jcommand*> superseded;
};

// Never freed: commands and menus live as long as the process, and the
// tables that reach them must outlast every static destructor.
Registries& reg()
{
    static Registries* r = new Registries;
    return *r;
}

// The last identifier handed out. jmenu_nextid counts up before returning, so the first one is
// 4353, and 0 is left to mean that an item has none.
t_atom_long s_nextid = 4352;
// The window a command is being run for, which a receiver can ask for through jmenu_gettargetwind.
// It is null again once the command or pop-up is over.
t_object* s_targetwind = nullptr;
// While a pop-up is open, jmenu_update asks this object instead of the target it was given.
t_object* s_popuptarget = nullptr;
long s_startups = 0;
// One separator shared by all menus. Since it stands in many lists at once it has no menu or row
// of its own, and code that frees, numbers or enables items must leave it out.
t_jmenuitem s_separator{jmenuitem_separator, nullptr, nullptr, nullptr, 0, 1, {0, 0, 0, 0, 0},
                        0, 0, 0, 0};

// Types of the attributes commands carry, per command and name.
std::map<std::pair<t_jcommand*, t_symbol*>, t_symbol*>& command_types()
{
    static auto* types = new std::map<std::pair<t_jcommand*, t_symbol*>, t_symbol*>;
    return *types;
}

// Values of the attributes commands carry, per command.
std::map<t_jcommand*, std::map<t_symbol*, t_atom>>& command_values()
{
    static auto* values = new std::map<t_jcommand*, std::map<t_symbol*, t_atom>>;
    return *values;
}

t_symbol* S(const char* s) { return gensym(s); }
t_symbol* empty() { return gensym(""); }
t_symbol* orempty(t_symbol* s) { return s ? s : gensym(""); }

// The memory comes cleared, so identifier, command and row start at zero. The enabled field has to
// be set, as zero would mean a greyed item.
t_jmenuitem* item_new(long kind)
{
    auto* item = (t_jmenuitem*)sysmem_newptrclear((long)sizeof(t_jmenuitem));
    if (item) {
        item->kind = kind;
        item->enabled = 1;
    }
    return item;
}

void command_free(t_jcommand* x)
{
    auto& r = reg();
    r.superseded.erase(std::remove(r.superseded.begin(), r.superseded.end(), x),
                       r.superseded.end());
    auto named = r.sym2cmd.find(x->message);
    // A later command of the same name may have taken the entry over, in which case it must stay.
    if (named != r.sym2cmd.end() && named->second == x)
        r.sym2cmd.erase(named);
    // A command has one identifier for each item showing it, so the whole table is searched by
    // value.
    for (auto it = r.id2cmd.begin(); it != r.id2cmd.end();)
        it = it->second == x ? r.id2cmd.erase(it) : std::next(it);
    delete x->menus;
    x->menus = nullptr;
    command_values().erase(x);
    for (auto it = command_types().begin(); it != command_types().end();)
        it = it->first.first == x ? command_types().erase(it) : std::next(it);
}

void menu_free(t_jmenu* x)
{
    if (x->items) {
        for (t_jmenuitem* item : *x->items) {
            // Unregistering comes before the free, so that the identifier table does not point at
            // released memory. The shared separator has identifier 0, for which the call does
            // nothing.
            jmenuitem_unregister(item);
            if (item != &s_separator)
                sysmem_freeptr(item);
        }
        delete x->items;
        x->items = nullptr;
    }
    // Searched by value and not by x->id, because jmenuitem_removesubmenu may have blanked the
    // identifier since the menu was registered.
    for (auto it = reg().sym2menu.begin(); it != reg().sym2menu.end(); ++it)
        if (it->second == x) {
            reg().sym2menu.erase(it);
            break;
        }
    // Commands that showed the menu forget it.
    for (auto& [name, cmd] : reg().sym2cmd)
        if (cmd->menus)
            cmd->menus->erase(std::remove(cmd->menus->begin(), cmd->menus->end(), x), cmd->menus->end());
    if (x->native)
        object_free(x->native);
    x->native = nullptr;
}

void bar_free(t_jmenubar* x)
{
    // Frees the list alone. The menus in it were looked up or handed in, and do not belong to the
    // bar.
    delete x->menus;
    x->menus = nullptr;
}

void toolbar_free(t_jtoolbar* x)
{
    if (x->items) {
        // The toolbar owns its item objects, but not the commands and menus they point to.
        for (t_jtoolbaritem* item : *x->items)
            object_free(item);
        delete x->items;
        x->items = nullptr;
    }
}

void toolbaritem_free(t_jtoolbaritem*) {}

void menu_update_method(t_jmenu* x, t_object* target) { jmenu_update((t_object*)x, target); }

bool has_method(t_object* o, t_symbol* s) { return o && o->messlist && zgetfn(o, s); }

// A receiver's answer for the message: the long its "updatecommand" writes,
// or else what it returns. The patcher view returns its answer and writes
// nothing, so read from the out value alone all its commands were disabled.
long ask_update(t_object* receiver, t_symbol* message)
{
    // Marks an out value that was not written, so that a written 0 is kept apart from silence. A
    // receiver that writes 0 and returns 1 counts as disabled; one that writes nothing and returns
    // 1 counts as enabled.
    constexpr long unwritten = LONG_MIN;
    long answer = unwritten;
    const auto returned = (long)(t_ptr_int)object_method(receiver, S("updatecommand"), message,
                                                         &answer);
    return answer != unwritten ? answer : returned;
}

void add_menu_to_command(t_jcommand* cmd, t_jmenu* menu)
{
    if (!cmd->menus)
        cmd->menus = new std::vector<t_jmenu*>;
    // A menu is listed once even if it shows the command several times. Otherwise jcommand_enable
    // and jmenu_command_invalidate would go through the same menu twice.
    for (t_jmenu* m : *cmd->menus)
        if (m == menu)
            return;
    cmd->menus->push_back(menu);
}

// ---- command attributes ----

bool item_matches(t_jmenuitem* item, t_symbol* type, const t_atom* value)
{
    if (!item->menu || !item->menu->native)
        return false;
    char text[jmenu_textmax] = "";
    // The comparison uses the text the native row shows now, which may differ from the command's
    // label.
    jm_gettext(item->menu->native, item->index, text);
    if (type == S("name")) {
        t_symbol* s = atom_getsym(value);
        return s && s != empty() && !std::strcmp(text, s->name);
    }
    if (type == S("number")) {
        char* end = nullptr;
        long n = std::strtol(text, &end, 10);
        // The test on end tells a real 0 from text without digits: "12 ch" matches 12, while "off"
        // matches nothing, not even 0.
        return end != text && n == atom_getlong(value);
    }
    if (type == S("index")) {
        long i = 0;
        // The position counts from 0 and includes separators, so the entry after "A" and a
        // separator has index 2.
        for (t_jmenuitem* other : *item->menu->items) {
            if (other == item)
                return i == atom_getlong(value);
            i++;
        }
    }
    return false;
}

// Sets or clears the check mark of every registered item of the command that the value describes,
// according to the attribute's type.
void move_checks(t_jcommand* cmd, t_symbol* type, const t_atom* value, long on)
{
    for (auto& [id, item] : reg().id2item)
        if (item->command == cmd && item_matches(item, type, value))
            jmenu_checkitem(item->menu, item->index, on);
}

// An attribute that has not been set yet reads as the integer 0.
t_kiv_err cmdattr_get(t_jcommand* x, t_object* attr, long* ac, t_atom** av)
{
    t_symbol* name = (t_symbol*)object_method(attr, S("getname"));
    auto& values = command_values()[x];
    t_atom value;
    atom_setlong(&value, 0);
    if (name && values.count(name))
        value = values[name];
    char alloc = 0;
    if (t_kiv_err err = atom_alloc_array(1, ac, av, &alloc))
        return err;
    (*av)[0] = value;
    *ac = 1;
    return 0;
}

t_kiv_err cmdattr_set(t_jcommand* x, t_object* attr, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    t_symbol* name = (t_symbol*)object_method(attr, S("getname"));
    if (!name)
        return -1;
    auto& values = command_values()[x];
    auto found = command_types().find({x, name});
    t_symbol* type = found == command_types().end() ? nullptr : found->second;
    bool had = values.count(name) != 0;
    if (type && (type == S("name") || type == S("number") || type == S("index"))) {
        // The old value's check marks go before the new one's are set. In the other order, setting
        // the same value again would leave its item unchecked.
        if (had)
            move_checks(x, type, &values[name], 0);
        move_checks(x, type, av, 1);
    }
    values[name] = av[0];
    return 0;
}

// Each atom is expected to hold a dictionary with a "name" and optionally a "type". Anything else,
// and any dictionary without a name, is skipped without stopping the rest.
void add_attributes(t_jcommand* cmd, long count, t_atom* atoms)
{
    for (long i = 0; i < count && atoms; i++) {
        auto* d = (t_dictionary*)atom_getobj(atoms + i);
        if (atom_gettype(atoms + i) != A_OBJ || !d ||
            object_classname(d) != S("dictionary"))
            continue;
        t_symbol* name = nullptr;
        t_symbol* type = nullptr;
        if (dictionary_getsym(d, S("name"), &name) || !name)
            continue;
        if (dictionary_getsym(d, S("type"), &type))
            type = empty();
        t_object* attr = attribute_new(name->name, S("atom"), 0x303, (method)cmdattr_get,
                                       (method)cmdattr_set);
        // An attribute the command did not accept is still held here and must be freed; an
        // accepted one stays with the command.
        if (!attr || object_addattr(cmd, attr)) {
            if (attr)
                object_free(attr);
            continue;
        }
        command_types()[{cmd, name}] = type;
        // Starts without a stored value, so cmdattr_get answers 0 and the first cmdattr_set has no
        // old check marks to clear.
        command_values()[cmd].erase(name);
    }
}

}  // namespace

// ---- set-up ----

extern "C" KIV_API void jmenu_init(void)
{
    // May be called any number of times. The functions that make commands, menus, bars and
    // toolbars call it first, so no caller has to set the classes up beforehand.
    if (s_command_class)
        return;
    t_class* c = class_new("command", nullptr, (method)command_free, (long)sizeof(t_jcommand),
                           nullptr, 0);
    // Tells the class where a command keeps its added attributes, which object_addattr in
    // add_attributes depends on.
    class_obexoffset_set(c, (long)offsetof(t_jcommand, obex));
    class_register(S("nobox"), c);
    s_command_class = c;

    c = class_new("menu", nullptr, (method)menu_free, (long)sizeof(t_jmenu), nullptr, 0);
    class_addmethod(c, (method)menu_update_method, "update", A_CANT, 0);
    class_register(S("nobox"), c);
    s_menu_class = c;

    c = class_new("jmenubar", nullptr, (method)bar_free, (long)sizeof(t_jmenubar), nullptr, 0);
    class_register(S("nobox"), c);
    s_bar_class = c;

    c = class_new("toolbar", nullptr, (method)toolbar_free, (long)sizeof(t_jtoolbar), nullptr, 0);
    class_register(S("nobox"), c);
    s_toolbar_class = c;

    c = class_new("toolbaritem", nullptr, (method)toolbaritem_free, (long)sizeof(t_jtoolbaritem),
                  nullptr, 0);
    class_register(S("nobox"), c);
    s_toolbaritem_class = c;

    jmenu_enum_initclasses();
    jm_init();
    for (const char* s : {"-", "", "kiv", "number", "index", "name", "window", "updatecommand",
                          "getassoc", "getptr", "owner"})
        gensym(s);
}

extern "C" t_class* jmenu_class(void) { return s_menu_class; }

extern "C" long jmenu_isvalid(void* menu)
{
    // The magic number is checked before the class is asked for, so an object already marked dead
    // is turned down. The pointer must still lead to readable memory. Before jmenu_init the answer
    // is 0.
    return menu && s_menu_class && ((t_object*)menu)->magic == KIV_OBJECT_MAGIC &&
           object_class((t_object*)menu) == s_menu_class;
}

namespace {

// The MIDI port lists, shown as a pop-up menu: the 1-based item chosen, or
// 0 when the menu was dismissed.
long midi_port_popup(const t_midiportmenu* menu, long x, long y)
{
    t_jpopupmenu* p = menu ? jpopupmenu_create() : nullptr;
    if (!p)
        return 0;
    // Identifiers are list positions plus one, with separators counted. For "A", "-", "B" a choice
    // of "B" returns 3, which leads straight back to its entry, and 0 stays free for a dismissed
    // menu.
    for (size_t i = 0; i < menu->items.size(); i++) {
        t_symbol* item = menu->items[i];
        const char* text = item && item->name ? item->name : "";
        if (!std::strcmp(text, "-"))
            jpopupmenu_addseperator(p);
        else
            jpopupmenu_additem(p, (int)i + 1, text, nullptr, (long)i + 1 == menu->checked, 0,
                               nullptr);
    }
    int chosen = jpopupmenu_popup(p, t_pt{(double)x, (double)y}, (int)menu->checked);
    jpopupmenu_destroy(p);
    return chosen > 0 ? chosen : 0;
}

// The patcher model's menus (a box's context menu, the drop actions), in
// their own font and colours or the standard dark style.
long patcher_popup(const t_patcher_menuitem* items, long count, const t_patcher_menustyle* style,
                   int x, int y)
{
    t_jpopupmenu* p = jpopupmenu_create();
    if (!p)
        return 0;
    t_jfont* font = nullptr;
    if (style && style->standard) {
        jpopupmenu_setstandardstyle(p, 1, 0, style->fontsize);
    } else if (style) {
        // A missing font name, a size of 0 or a font that cannot be made leaves the menu in its
        // default font, while the colours are applied regardless.
        if (style->fontname && style->fontsize > 0 &&
            (font = jfont_create(style->fontname->name, 0, 0, style->fontsize)))
            jpopupmenu_setfont(p, font);
        jpopupmenu_setcolors(p, style->text, style->background, style->hightext,
                             style->highlight);
    }
    for (long i = 0; i < count; i++) {
        if (items[i].separator)
            jpopupmenu_addseperator(p);
        else
            jpopupmenu_additem(p, (int)i + 1, items[i].text ? items[i].text : "", nullptr, 0,
                               !items[i].enabled, nullptr);
    }
    int chosen = jpopupmenu_popup(p, t_pt{(double)x, (double)y}, 0);
    jpopupmenu_destroy(p);
    // The font is in use by the pop-up and is therefore released after it.
    if (font)
        jfont_destroy(font);
    return chosen > 0 ? chosen : 0;
}

}  // namespace

extern "C" void jmenu_startup(void)
{
    s_startups++;
    sysmenu_setbar(sysmenu_getbar());
    // The MIDI and patcher code get their pop-ups as function pointers, so both must have been
    // handed over here before either can show a menu through this code.
    sysmidi_setpopupfn(midi_port_popup);
    patcher_setpopupfn(patcher_popup);
}

extern "C" long jmenu_startup_count(void) { return s_startups; }

extern "C" t_atom_long jmenu_nextid(void) { return ++s_nextid; }

// ---- making objects ----

extern "C" t_jcommand* jcommand_new(t_symbol* message, t_symbol* label, t_symbol* target,
                                    t_symbol* enumtarget, t_symbol* enummsg, t_symbol* invmsg,
                                    t_symbol* invlabel, t_symbol* shortcut, long flags,
                                    long navkey, t_symbol* icon, t_symbol* downicon,
                                    t_symbol* caption, t_symbol* downcaption, t_symbol* cluename,
                                    long attrcount, t_atom* attrs)
{
    jmenu_init();
    if (!message)
        return nullptr;
    auto* x = (t_jcommand*)object_alloc(s_command_class);
    if (!x)
        return nullptr;
    x->message = message;
    x->label = orempty(label);
    // A missing or empty target means the application object, which is bound to the symbol "kiv".
    x->target = target && target != empty() ? target : S("kiv");
    x->enumtarget = enumtarget;
    x->enummsg = orempty(enummsg);
    x->invmsg = orempty(invmsg);
    x->invlabel = orempty(invlabel);
    x->icon = icon;
    x->downicon = downicon;
    x->caption = caption;
    x->downcaption = downcaption;
    x->extra = nullptr;
    x->cluename = orempty(cluename);
    // Of the bits read here and in menu_enum.cpp, 1 makes the command an option that is switched
    // on and off, 2 keeps such an option from marking the preferences changed, 8 enumerates into a
    // submenu, 16 starts it checked and 0x200 shows its items as headers.
    x->flags = flags;
    // Kind 0 means no shortcut. Clearing everything also matters to jmenu_parseshortcut, which
    // does not write every field in each of its cases.
    x->shortcut = t_jmenu_shortcut{0, 0, 0, 0, 0};
    if (shortcut && shortcut != empty())
        jmenu_parseshortcut(shortcut->name, &x->shortcut);
    x->state = (flags & 16) ? 1 : 0;
    x->navkey = navkey;
    x->id = 0;
    x->menus = new std::vector<t_jmenu*>;
    add_attributes(x, attrcount, attrs);
    auto& names = reg().sym2cmd;
    // The newer command takes the name, but the older one is kept rather than freed, because
    // existing items still point to it.
    if (names.count(message)) {
        cpost("jcommand_new: duplicate command for %s\n", message->name);
        reg().superseded.push_back(names[message]);
    }
    names[message] = x;
    return x;
}

extern "C" KIV_API t_object* jmenu_new(t_symbol* id, t_symbol* label, t_symbol* enabler,
                                       t_symbol* icon, t_symbol* downicon, t_symbol* caption,
                                       t_symbol* downcaption, t_symbol* defaultcommand,
                                       long navkey, long count, t_atom* names)
{
    jmenu_init();
    auto* x = (t_jmenu*)object_alloc(s_menu_class);
    if (!x)
        return nullptr;
    x->id = orempty(id);
    x->label = orempty(label);
    x->enabler = orempty(enabler);
    x->icon = icon;
    x->downicon = downicon;
    x->caption = caption;
    x->downcaption = downcaption;
    x->defaultcommand = defaultcommand;
    x->navkey = navkey;
    // The item list, the native menu and the registry entry must all exist before
    // jmenu_addsymarray runs, since each item added there goes into both the list and the native
    // menu.
    x->items = new std::vector<t_jmenuitem*>;
    x->flags = 0;
    x->native = (t_jm*)sysmenu_new(0, x->label->name);
    jm_setreference(x->native, x);
    reg().sym2menu[x->id] = x;
    jmenu_addsymarray(x, count, names);
    return (t_object*)x;
}

extern "C" void jmenu_addsymarray(t_jmenu* menu, long count, t_atom* names)
{
    // Names are resolved at once, so commands and submenus must be made before the menu that lists
    // them. A command is tried before a menu, so it wins where both share a name, and an unknown
    // name is reported and left out.
    for (long i = 0; i < count && names; i++) {
        if (atom_gettype(names + i) != A_SYM)
            continue;
        t_symbol* s = atom_getsym(names + i);
        if (s == S("-")) {
            jmenu_addseparator((t_object*)menu);
        } else if (t_jcommand* cmd = (t_jcommand*)jcommand_lookup(s)) {
            jmenu_add(menu, cmd);
        } else if (t_jmenu* sub = (t_jmenu*)jmenu_lookup(s)) {
            t_jcommand* enabler = nullptr;
            // The enabler is the command whose "updatecommand" answer decides whether the
            // submenu's row is enabled.
            if (sub->enabler != empty())
                enabler = (t_jcommand*)jcommand_lookup(sub->enabler);
            jmenu_addsubmenu((t_object*)menu, (t_object*)sub, (t_object*)enabler);
        } else {
            error("jmenu: %s: reference to undefined command or submenu", s->name);
        }
    }
}

extern "C" t_jmenubar* jmenubar_new(t_symbol* id, long position, long count, t_atom* names)
{
    jmenu_init();
    auto* x = (t_jmenubar*)object_alloc(s_bar_class);
    if (!x)
        return nullptr;
    x->id = orempty(id);
    x->menus = new std::vector<t_jmenu*>;
    // A name without a registered menu is passed over, so the menus have to be made before the
    // bar.
    for (long i = 0; i < count && names; i++)
        if (atom_gettype(names + i) == A_SYM)
            if (auto* m = (t_jmenu*)jmenu_lookup(atom_getsym(names + i)))
                jmenubar_addmenu(x, m, position);
    return x;
}

extern "C" void jmenubar_addmenu(t_jmenubar* bar, t_jmenu* menu, long position)
{
    if (!bar || !menu)
        return;
    bar->menus->push_back(menu);
    // With position -1 the menu is only listed in the bar object and not inserted among the
    // system's menus.
    if (position != -1)
        sysmenu_insert(menu->native, position);
}

extern "C" t_jtoolbar* jtoolbar_new(t_symbol* id, long count, t_atom* names)
{
    jmenu_init();
    auto* x = (t_jtoolbar*)object_alloc(s_toolbar_class);
    if (!x)
        return nullptr;
    x->id = orempty(id);
    x->items = new std::vector<t_jtoolbaritem*>;
    x->flags = 0;
    reg().sym2toolbar[x->id] = x;
    for (long i = 0; i < count && names; i++) {
        if (atom_gettype(names + i) != A_SYM)
            continue;
        t_symbol* s = atom_getsym(names + i);
        auto* item = (t_jtoolbaritem*)object_alloc(s_toolbaritem_class);
        if (!item)
            continue;
        item->name = s;
        item->command = (t_jcommand*)jcommand_lookup(s);
        item->menu = nullptr;
        // A name that is no command may be that of a menu, whose default command then answers a
        // plain click. An item that finds neither is still added, so readers of the toolbar have
        // to allow for a null command.
        if (!item->command)
            if (auto* m = (t_jmenu*)jmenu_lookup(s)) {
                item->menu = m;
                if (m->defaultcommand)
                    item->command = (t_jcommand*)jcommand_lookup(m->defaultcommand);
            }
        x->items->push_back(item);
    }
    return x;
}

extern "C" void jtoolbar_funall(t_jtoolbar* toolbar, method fn, void* arg)
{
    if (!toolbar || !fn)
        return;
    // The callback comes in as an untyped method and must take the item and the argument, in that
    // order. The item list must not change while it runs.
    for (t_jtoolbaritem* item : *toolbar->items)
        ((void (*)(t_jtoolbaritem*, void*))fn)(item, arg);
}

// ---- adding items ----

extern "C" t_jmenuitem* jmenu_add(t_jmenu* menu, t_jcommand* cmd)
{
    if (!menu || !cmd)
        return nullptr;
    // Noted before the enumeration, because jmenu_command_invalidate finds the menus to rebuild
    // through this list, even when no item has been added.
    add_menu_to_command(cmd, menu);
    // An enumerating command can give any number of items, none included, so there is no single
    // one to return. Null is therefore not a sign of failure here.
    if (cmd->enummsg != empty()) {
        jmenu_enumerate(menu, cmd);
        return nullptr;
    }
    t_jmenuitem* item = item_new(jmenuitem_command);
    if (!item)
        return nullptr;
    item->command = cmd;
    // Some commands have a fixed identifier of their own, and 0 means that the next free one is
    // used.
    long edit = jmenu_jucecommandid(cmd->message);
    item->id = edit ? edit : jmenu_nextid();
    item->shortcut = cmd->shortcut;
    jmenu_appenditem((t_object*)menu, item, cmd->label->name);
    // The first plain command added becomes the default of a menu made without one.
    if (!menu->defaultcommand)
        menu->defaultcommand = cmd->message;
    return item;
}

extern "C" t_jmenuitem* jmenu_insert(t_jmenu* menu, t_jcommand* cmd, long position)
{
    t_jmenuitem* item = jmenu_add(menu, cmd);
    if (!item)
        return nullptr;
    // Appended as every item is, then moved with its native row: the rows
    // stand in the list's order, one for one.
    auto& items = *menu->items;
    size_t last = items.size() - 1;
    // A position below 0 means the front, and one past the end leaves the item last.
    size_t to = (size_t)std::clamp(position, 0L, (long)last);
    // The native rows can be moved along only if they match the items one for one. If the counts
    // differ the item stays at the end, where its row number is right.
    if (to == last || !menu->native || menu->native->items->size() != items.size())
        return item;
    auto& rows = *menu->native->items;
    // Turns the tail by one place: inserting X at 1 into A B C first gives A B C X and then A X B
    // C. Both lists need the same turn, and then new row numbers, because items find their native
    // rows by number.
    std::rotate(items.begin() + (long)to, items.end() - 1, items.end());
    std::rotate(rows.begin() + (long)to, rows.end() - 1, rows.end());
    jmenu_renumber(menu);
    return item;
}

extern "C" KIV_API void* jmenu_addsubmenu(t_object* m, t_object* s, t_object* c)
{
    auto* menu = (t_jmenu*)m;
    auto* sub = (t_jmenu*)s;
    if (!menu || !sub)
        return nullptr;
    t_jmenuitem* item = item_new(jmenuitem_submenu);
    if (!item)
        return nullptr;
    item->submenu = sub;
    item->command = (t_jcommand*)c;
    // What is listed with the command is the submenu, not the menu that receives the row.
    if (item->command)
        add_menu_to_command(item->command, sub);
    jmenu_appenditem(m, item, sub->label->name);
    return item;
}

extern "C" KIV_API void jmenu_addseparator(t_object* menu)
{
    if (menu)
        jmenu_appenditem(menu, &s_separator, "-");
}

extern "C" KIV_API void jmenu_appenditem(t_object* m, void* i, const char* text)
{
    auto* menu = (t_jmenu*)m;
    auto* item = (t_jmenuitem*)i;
    if (!menu || !item)
        return;
    // The list and the native menu grow together, one entry and one row at a time. Everything that
    // addresses a row by its index relies on that.
    menu->items->push_back(item);
    if (item == &s_separator || item->kind == jmenuitem_separator) {
        sysmenu_appendseparator(menu->native);
        // Leaves before the menu is set, because the shared separator cannot belong to any single
        // menu.
        return;
    }
    item->menu = menu;
    char buf[jmenu_textmax];
    // Longer text is cut to jmenu_textmax - 1 characters, and the terminator is set by hand since
    // strncpy leaves it out in that case.
    std::strncpy(buf, text ? text : "", jmenu_textmax - 1);
    buf[jmenu_textmax - 1] = 0;
    if (!std::strcmp(buf, "-"))
        sysmenu_appendseparator(menu->native);
    else
        jm_appenditem(menu->native, buf);
    // Rows count from 1, so the number of rows after the append is the new item's own row. It must
    // be known before the calls below, which address the row by it.
    item->index = (short)jm_itemcount(menu->native);
    if (item->kind == jmenuitem_submenu && item->submenu)
        jm_assignsubmenu(menu->native, item->index, item->submenu->native);
    if (item->kind == jmenuitem_command && item->command) {
        jm_setcmdid(menu->native, item->index, item->id);
        if (item->shortcut.kind)
            sysmenu_setshortcut(menu->native, item->id, item->index, item->shortcut.kind,
                                item->shortcut.key, item->shortcut.modifiers, item->shortcut.fkey,
                                item->shortcut.keycode);
        // The state lives on the command, so an item added later shows the same check mark as the
        // earlier ones.
        if (item->command->state)
            jm_checkitem(menu->native, item->index, 1);
        if (item->command->flags & 0x200)
            jm_setheader(menu->native, item->index, 1);
        jmenuitem_register(item);
        // The command remembers the identifier of the item added last, which is the one
        // jtoolbaritem_processclick runs it by.
        item->command->id = item->id;
    }
    // The native row is only touched for a disabled item, so an item may be greyed before it
    // belongs to a menu and still come out right.
    if (!item->enabled)
        jm_setitem(menu->native, item->index, 0);
}

extern "C" void jmenuitem_register(t_jmenuitem* item)
{
    if (!item || !item->id)
        return;
    // Items of a command with a fixed identifier share one entry, and the last one registered
    // holds it.
    reg().id2item[item->id] = item;
    if (item->command)
        reg().id2cmd[item->id] = item->command;
}

extern "C" void jmenuitem_unregister(t_jmenuitem* item)
{
    if (!item || !item->id)
        return;
    auto it = reg().id2item.find(item->id);
    // Removes the entry only if it is still this item's. Without the test, freeing one menu would
    // cut off another menu's item that took over the same identifier.
    if (it != reg().id2item.end() && it->second == item) {
        reg().id2item.erase(it);
        auto c = reg().id2cmd.find(item->id);
        if (c != reg().id2cmd.end() && c->second == item->command)
            reg().id2cmd.erase(c);
    }
}

extern "C" void jmenu_renumber(t_jmenu* menu)
{
    if (!menu)
        return;
    short row = 1;
    for (t_jmenuitem* item : *menu->items) {
        // A separator takes up a row but stores no number: for A, separator, B the numbers are 1
        // and 3.
        if (item != &s_separator)
            item->index = row;
        row++;
    }
}

// ---- state of items ----

extern "C" void jmenuitem_enable(t_jmenuitem* item, long enabled)
{
    if (!item || item == &s_separator)
        return;
    item->enabled = enabled ? 1 : 0;
    // An item that is in no menu yet only remembers the setting, and jmenu_appenditem applies it
    // later.
    if (item->menu)
        jm_setitem(item->menu->native, item->index, item->enabled);
}

extern "C" void jcommand_enable(t_jcommand* cmd, long enabled)
{
    if (!cmd || !cmd->menus)
        return;
    // Goes through the menus listed for the command, so items without a registered identifier are
    // reached as well.
    for (t_jmenu* m : *cmd->menus)
        for (t_jmenuitem* item : *m->items)
            if (item->command == cmd)
                jmenuitem_enable(item, enabled);
}

extern "C" KIV_API long jmenu_command_enable(t_symbol* name, long enabled)
{
    auto* cmd = (t_jcommand*)jcommand_lookup(name);
    if (!cmd)
        return -1;
    jcommand_enable(cmd, enabled);
    return 0;
}

extern "C" KIV_API void jmenu_command_enableall_fortarget(t_symbol* target, long enabled)
{
    // Covers registered items only. Targets are symbols, so the pointer comparison is a comparison
    // by name.
    for (auto& [id, item] : reg().id2item)
        if (item->command && item->command->target == target)
            jmenuitem_enable(item, enabled);
}

extern "C" KIV_API long jmenu_command_setstate(t_symbol* name, long state)
{
    auto* cmd = (t_jcommand*)jcommand_lookup(name);
    if (!cmd)
        return -1;
    // Kept on the command as well as shown on the rows, so that items added later and toolbar
    // items pick it up.
    cmd->state = state;
    for (auto& [id, item] : reg().id2item)
        if (item->command == cmd && item->menu)
            jm_checkitem(item->menu->native, item->index, state);
    return 0;
}

extern "C" KIV_API long jmenu_command_getstate(t_symbol* name, long* state)
{
    auto* cmd = (t_jcommand*)jcommand_lookup(name);
    if (!cmd)
        return -1;
    if (state)
        *state = cmd->state;
    return 0;
}

namespace {

void show_text(t_jcommand* cmd, const char* text)
{
    for (auto& [id, item] : reg().id2item)
        if (item->command == cmd && item->menu) {
            jm_settext(item->menu->native, item->index, text);
            // The new text is temporary: the mark makes the next jmenu_update put the command's
            // label back.
            item->textchanged = 1;
        }
}

}  // namespace

extern "C" KIV_API long jmenu_command_settext(t_symbol* name, const char* text)
{
    auto* cmd = (t_jcommand*)jcommand_lookup(name);
    if (!cmd)
        return -1;
    show_text(cmd, text);
    return 0;
}

extern "C" KIV_API long jmenu_command_invert(t_symbol* name, long inverted)
{
    auto* cmd = (t_jcommand*)jcommand_lookup(name);
    if (!cmd)
        return -1;
    // This is more than a change of wording. When the item is chosen, jmenu_command_process
    // compares the row's text with the inverted label to decide which of the two messages to send.
    show_text(cmd, inverted ? cmd->invlabel->name : cmd->label->name);
    return 0;
}

extern "C" KIV_API long jmenu_command_setid(t_symbol* name, t_atom_long id)
{
    auto* cmd = (t_jcommand*)jcommand_lookup(name);
    if (!cmd)
        return -1;
    // An identifier that is already taken stays with its command, and the call still returns 0.
    if (reg().id2cmd.count(id))
        return 0;
    reg().id2cmd[id] = cmd;
    cmd->id = id;
    return 0;
}

extern "C" void jcommand_setshortcut(t_jcommand* cmd, const char* text)
{
    if (!cmd)
        return;
    // Items copy the shortcut when jmenu_add makes them, so a change here shows only on items
    // added afterwards.
    if (!text || !*text)
        cmd->shortcut.kind = 0;
    else
        jmenu_parseshortcut(text, &cmd->shortcut);
}

extern "C" void jmenuitem_setshortcut(t_jmenuitem* item)
{
    if (item && item->menu && item->shortcut.kind)
        sysmenu_setshortcut(item->menu->native, item->id, item->index, item->shortcut.kind,
                            item->shortcut.key, item->shortcut.modifiers, item->shortcut.fkey,
                            item->shortcut.keycode);
}

extern "C" void jmenu_enableitem(t_jmenu* menu, long index, long enabled)
{
    if (menu)
        for (t_jmenuitem* item : *menu->items)
            if (item != &s_separator && item->index == index)
                jmenuitem_enable(item, enabled);
}

extern "C" void jmenu_checkitem(t_jmenu* menu, long index, long checked)
{
    if (menu)
        jm_checkitem(menu->native, index, checked);
}

extern "C" void jmenuitem_getcheck(t_jmenuitem* item, long* check)
{
    // The native row is asked, and an item without a menu counts as unchecked.
    long on = 0;
    if (item && item->menu)
        jm_getcheck(item->menu->native, item->index, &on);
    if (check)
        *check = on;
}

extern "C" void jmenu_markitem(t_jmenu*, long, long) {}

// ---- shortcuts ----

extern "C" void jmenu_parseshortcut(const char* text, t_jmenu_shortcut* out)
{
    if (!text || !out)
        return;
    // Modifiers are found as lower-case words anywhere in the text, and their bits add up:
    // "shift-alt-S" gives 1 + 2 = 3.
    short mods = 0;
    if (std::strstr(text, "shift"))
        mods |= 1;
    if (std::strstr(text, "alt") || std::strstr(text, "opt"))
        mods |= 2;
    if (std::strstr(text, "ctrl"))
        mods |= 4;
    out->modifiers = mods;
    // A capital F with something after it is read as a function key, so "shift-F5" gives kind 2,
    // fkey 5 and modifiers 1. In "ctrl-F" nothing follows the F, and it is taken as a plain letter
    // below. An F followed by no number gives kind 0, no shortcut.
    const char* f = std::strchr(text, 'F');
    if (f && std::strlen(f) >= 2) {
        long n = std::atol(f + 1);
        if (n) {
            out->kind = 2;
            out->key = 16;
            out->fkey = (short)n;
        } else {
            out->kind = 0;
        }
        return;
    }
    out->kind = 1;
    if (std::strstr(text, "del")) {
        out->key = 9;
        out->keycode = 23;
    } else if (*text) {
        // The key is the last character of the text, so "ctrl-S" gives S.
        out->key = (signed char)text[std::strlen(text) - 1];
        out->keycode = 0;
    }
}

// ---- updating ----

extern "C" long jcommand_getenable(t_jcommand* cmd, t_object* target)
{
    if (!cmd)
        return -1;
    // A command for "owner" asks the object passed in, and any other asks the object its target
    // symbol is bound to. The answer -1 means that nobody could be asked, and callers then leave
    // the item as it is.
    t_object* receiver = cmd->target == S("owner") ? target : cmd->target->thing;
    if (!has_method(receiver, S("updatecommand")))
        return -1;
    return ask_update(receiver, cmd->message);
}

extern "C" KIV_API void jmenu_update(t_object* m, t_object* target)
{
    auto* menu = (t_jmenu*)m;
    if (!menu)
        return;
    if (s_popuptarget)
        target = s_popuptarget;
    for (t_jmenuitem* item : *menu->items) {
        if (item == &s_separator || item->kind == jmenuitem_separator)
            continue;
        if (item->kind == jmenuitem_command && !item->submenu) {
            // Enumerated items all share one command, so its single answer would overwrite what
            // the enumeration set for each of them.
            if (menu->flags & 1)
                continue;
            // Undoes the temporary text from show_text before the receiver is asked, so that its
            // "updatecommand" can set a new one.
            if (item->textchanged && item->command) {
                jm_settext(menu->native, item->index, item->command->label->name);
                item->textchanged = 0;
            }
            long answer = jcommand_getenable(item->command, target);
            if (answer != -1)
                jmenuitem_enable(item, answer != 0);
            continue;
        }
        // Submenu items, and commands holding an enumeration submenu.
        if (item->command && item->command->target == S("owner") && target) {
            // The row is enabled or greyed as a whole by the owner's answer, without going into
            // the submenu.
            if (has_method(target, S("updatecommand")))
                jmenuitem_enable(item, ask_update(target, item->command->message) != 0);
            continue;
        }
        t_jmenu* sub = item->submenu;
        if (!sub)
            continue;
        // A submenu without an enabler is always reachable, so its own items are updated instead.
        // Where there is one, only the row's state is decided here.
        if (sub->enabler == empty()) {
            jmenu_update((t_object*)sub, target);
            continue;
        }
        auto* enabler = (t_jcommand*)jcommand_lookup(sub->enabler);
        if (enabler && enabler->target == S("owner") && target &&
            has_method(target, S("updatecommand")))
            jmenuitem_enable(item, ask_update(target, enabler->message) != 0);
    }
}

extern "C" void jtoolbaritem_getstatus(t_jtoolbaritem* item, t_object* target, long* checked,
                                       long* enabled)
{
    if (!item || !item->command)
        return;
    if (checked)
        *checked = item->command->state;
    // If nobody answers, enabled keeps the caller's value, and without a command both values do,
    // so the caller should set them first.
    long e = jcommand_getenable(item->command, target);
    if (enabled && e != -1)
        *enabled = e;
}

// ---- running ----

namespace {

// Private methods that take a chosen item (the application object's "extra",
// "window") are called as a list with a return atom; the rest are typed.
void send_item(t_object* receiver, t_symbol* msg, long ac, t_atom* av)
{
    t_atom rv;
    t_messlist* m = class_mess(object_class(receiver), msg);
    if (m && (unsigned char)m->argtypes[0] == A_CANT)
        object_method(receiver, msg, msg, (void*)(t_ptr_int)ac, av, &rv);
    else
        object_method_typed(receiver, msg, ac, av, &rv);
}

}  // namespace

extern "C" long jmenu_command_process(t_jcommand* cmd, t_atom_long id, t_object* window)
{
    char text[jmenu_textmax] = "";
    t_jmenuitem* item = jmenuitem_fromid(id);
    // The text is read before anything is sent, since it selects the inverted message and is the
    // first argument of an enumerated item. It stays empty when the identifier belongs to no item.
    if (item && item->menu)
        jm_gettext(item->menu->native, item->index, text);
    t_object* receiver = nullptr;
    // "window" addresses the window itself and "owner" the object its "getassoc" returns. Other
    // targets go to whatever their symbol is bound to. Without a receiver nothing is sent and the
    // result is -1.
    if (cmd->target == S("window"))
        receiver = window;
    else if (cmd->target == S("owner"))
        receiver = window ? (t_object*)object_method(window, S("getassoc")) : nullptr;
    else
        receiver = cmd->target->thing;
    if (!receiver)
        return -1;
    s_targetwind = window;
    t_atom av[4];
    if (!(cmd->flags & 1)) {
        if (cmd->enummsg == empty()) {
            t_symbol* msg = cmd->message;
            if (cmd->invmsg != empty() && !std::strcmp(text, cmd->invlabel->name))
                msg = cmd->invmsg;
            atom_setlong(av, id);
            send_item(receiver, msg, 1, av);
        } else {
            // An enumerated item sends its text, its identifier, the command's extra symbol if
            // there is one, and the item's data. That is four atoms at most, which is the size of
            // av.
            long ac = 0;
            atom_setsym(av + ac++, gensym(text));
            atom_setlong(av + ac++, id);
            if (cmd->extra)
                atom_setsym(av + ac++, cmd->extra);
            atom_setlong(av + ac++, item ? item->data : 0);
            // The receiver may rebuild the menu and free the item, so everything needed from it is
            // read before the call and nothing after.
            send_item(receiver, cmd->message, ac, av);
        }
    } else {
        if (item) {
            long checked = 0;
            jmenuitem_getcheck(item, &checked);
            // An option is sent the value it should take, the opposite of its present check mark:
            // 0 if checked, 1 if not. The mark itself is not changed here.
            atom_setlong(av, checked ? 0 : 1);
            send_item(receiver, cmd->message, 1, av);
        }
        if (!(cmd->flags & 2))
            if (t_object* kiv = S("kiv")->thing)
                send_item(kiv, S("optionsdirty"), 0, nullptr);
    }
    s_targetwind = nullptr;
    return 0;
}

extern "C" KIV_API long jmenu_process(t_atom_long id, t_object* window)
{
    t_jcommand* cmd = jcommand_fromid(id);
    if (!cmd)
        return -1;
    // A command, in the user-interface class of contexts.
    eventcontext_begin(2, 256, window, nullptr);
    // Only an unknown identifier makes jmenu_process fail; the command's own result is dropped.
    // The event context is closed right after, so no return may come between the two calls.
    jmenu_command_process(cmd, id, window);
    eventcontext_end();
    return 0;
}

extern "C" void jtoolbaritem_processclick(t_jtoolbaritem* item, t_object* window, long popup,
                                          long x, long y)
{
    if (!item)
        return;
    if (item->menu && popup) {
        jmenu_popup(item->menu, window, x, y, item->name);
        return;
    }
    if (item->command)
        jmenu_process(item->command->id, window);
}

extern "C" void jmenu_popup(t_jmenu* menu, t_object* window, long x, long y, t_symbol*)
{
    if (!menu)
        return;
    if (window) {
        // Both are set before the menu opens, so that items are updated for this window's object
        // and not for the one in front. A window without "getassoc" leaves the pop-up without such
        // a target.
        s_targetwind = window;
        s_popuptarget = has_method(window, S("getassoc"))
                            ? (t_object*)object_method(window, S("getassoc"))
                            : nullptr;
    }
    t_atom_long id = sysmenu_cmdid_popup(menu->native, x, y, 0);
    // An identifier of 0 means the menu was dismissed.
    if (id)
        jmenu_process(id, window);
    s_popuptarget = nullptr;
    s_targetwind = nullptr;
}

extern "C" t_object* jmenu_gettargetwind(void) { return s_targetwind; }

extern "C" void jmenu_cleartargetwind(t_object* window)
{
    // Forgets the window only if it is the one a command is running for, so another window's
    // command is not disturbed.
    if (s_targetwind == window)
        s_targetwind = nullptr;
}

extern "C" void jcommand_showclue(t_jcommand* cmd, const char*)
{
    // No clue table is loaded in this edition: every clue is empty, which
    // clears the clue window.
    (void)cmd;
    jclue_clear();
}

extern "C" void jmenu_showcmdclue(t_atom_long id)
{
    if (t_jcommand* cmd = jcommand_fromid(id))
        jcommand_showclue(cmd, nullptr);
}

// ---- lookups ----

extern "C" KIV_API t_object* jcommand_lookup(t_symbol* name)
{
    auto it = reg().sym2cmd.find(name);
    return it == reg().sym2cmd.end() ? nullptr : (t_object*)it->second;
}

extern "C" t_jcommand* jcommand_fromid(t_atom_long id)
{
    auto it = reg().id2cmd.find(id);
    return it == reg().id2cmd.end() ? nullptr : it->second;
}

extern "C" KIV_API t_object* jmenu_lookup(t_symbol* id)
{
    auto it = reg().sym2menu.find(id);
    return it == reg().sym2menu.end() ? nullptr : (t_object*)it->second;
}

extern "C" t_jmenuitem* jmenuitem_fromid(t_atom_long id)
{
    auto it = reg().id2item.find(id);
    return it == reg().id2item.end() ? nullptr : it->second;
}

extern "C" void jmenu_restore(t_symbol* menuname, t_object* menu, t_symbol* cmdname,
                              t_object* cmd)
{
    // Null means that the name was free before. There is then nothing to put back, and the entry
    // is left alone.
    if (menu)
        reg().sym2menu[menuname] = (t_jmenu*)menu;
    if (cmd)
        reg().sym2cmd[cmdname] = (t_jcommand*)cmd;
}

extern "C" t_jtoolbar* jtoolbar_lookup(t_symbol* id)
{
    auto it = reg().sym2toolbar.find(id);
    return it == reg().sym2toolbar.end() ? nullptr : it->second;
}
