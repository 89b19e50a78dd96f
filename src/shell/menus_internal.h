// menus_internal.h: the records of the menu and command model, the native
// menu rows they mirror into, and the calls the shell's menu files share.
#pragma once

#include <vector>

#include "kiv/kernel.h"
#include "kiv/menus.h"

struct _dictionary;
struct _hashtab;

// Kind 0 none, 1 character, 2 function key; modifiers 1 shift, 2 alt, 4 control.
struct t_jmenu_shortcut {
    long key;
    short kind;
    short fkey;
    short modifiers;
    short keycode;
};

struct t_jmenu;
struct t_jm;

struct t_jcommand {
    t_object ob;
    void* obex;
    t_symbol* message;
    t_symbol* label;
    t_symbol* target;
    t_symbol* invmsg;
    t_symbol* invlabel;
    t_symbol* enummsg;
    t_symbol* enumtarget;
    t_symbol* icon;
    t_symbol* downicon;
    t_symbol* downcaption;
    t_symbol* caption;
    t_symbol* extra;
    t_symbol* cluename;
    long flags;
    t_jmenu_shortcut shortcut;
    long state;
    long navkey;
    t_atom_long id;
    std::vector<t_jmenu*>* menus;
};

enum { jmenuitem_command = 1, jmenuitem_submenu = 2, jmenuitem_separator = 3 };

struct t_jmenuitem {
    long kind;
    t_jmenu* menu;
    t_jmenu* submenu;
    t_jcommand* command;
    t_atom_long id;
    long enabled;
    t_jmenu_shortcut shortcut;
    short index;
    short textchanged;
    long keep;
    t_atom_long data;
};

struct t_jmenu {
    t_object ob;
    t_symbol* id;
    t_symbol* label;
    t_symbol* enabler;
    t_symbol* icon;
    t_symbol* downicon;
    t_symbol* downcaption;
    t_symbol* caption;
    t_symbol* defaultcommand;
    long navkey;
    std::vector<t_jmenuitem*>* items;
    char flags;  // 1 an enumeration submenu, 2 a folder submenu
    t_jm* native;
};

struct t_jmenubar {
    t_object ob;
    t_symbol* id;
    std::vector<t_jmenu*>* menus;
};

struct t_jtoolbaritem {
    t_object ob;
    t_symbol* name;
    t_jcommand* command;
    t_jmenu* menu;
};

struct t_jtoolbar {
    t_object ob;
    t_symbol* id;
    std::vector<t_jtoolbaritem*>* items;
    long flags;
};

// A native menu, or one row of one.
struct t_jm {
    t_object ob;
    std::vector<t_jm*>* items;
    t_symbol* title;
    char separator;
    char enabled;
    char checked;
    char header;
    t_atom_long cmdid;
    t_jm* submenu;
    void* reference;
};

// Texts are cut to the 512-byte buffers of the interface.
enum { jmenu_textmax = 512 };

extern "C" {

// ---- the model (menu_model.cpp) ----
t_jcommand* jcommand_new(t_symbol* message, t_symbol* label, t_symbol* target,
                         t_symbol* enumtarget, t_symbol* enummsg, t_symbol* invmsg,
                         t_symbol* invlabel, t_symbol* shortcut, long flags, long navkey,
                         t_symbol* icon, t_symbol* downicon, t_symbol* caption,
                         t_symbol* downcaption, t_symbol* cluename, long attrcount,
                         t_atom* attrs);
t_jcommand* jcommand_fromid(t_atom_long id);
t_jmenuitem* jmenuitem_fromid(t_atom_long id);
t_jmenuitem* jmenu_add(t_jmenu* menu, t_jcommand* command);
// As jmenu_add, the item put at the 0-based position (the end when beyond).
t_jmenuitem* jmenu_insert(t_jmenu* menu, t_jcommand* command, long position);
void jmenu_addsymarray(t_jmenu* menu, long count, t_atom* names);
t_jmenubar* jmenubar_new(t_symbol* id, long position, long count, t_atom* names);
void jmenubar_addmenu(t_jmenubar* bar, t_jmenu* menu, long position);
t_jtoolbar* jtoolbar_new(t_symbol* id, long count, t_atom* names);
t_jtoolbar* jtoolbar_lookup(t_symbol* id);
void jtoolbar_funall(t_jtoolbar* toolbar, method fn, void* arg);
void jtoolbaritem_getstatus(t_jtoolbaritem* item, t_object* target, long* checked,
                            long* enabled);
void jtoolbaritem_processclick(t_jtoolbaritem* item, t_object* window, long popup, long x,
                               long y);
void jcommand_enable(t_jcommand* command, long enabled);
long jcommand_getenable(t_jcommand* command, t_object* target);
void jcommand_setshortcut(t_jcommand* command, const char* text);
void jmenuitem_setshortcut(t_jmenuitem* item);
void jmenuitem_enable(t_jmenuitem* item, long enabled);
void jmenuitem_getcheck(t_jmenuitem* item, long* check);
void jmenu_enableitem(t_jmenu* menu, long index, long enabled);
void jmenu_checkitem(t_jmenu* menu, long index, long checked);
void jmenu_markitem(t_jmenu* menu, long index, long mark);
void jmenu_parseshortcut(const char* text, t_jmenu_shortcut* out);
long jmenu_command_process(t_jcommand* command, t_atom_long id, t_object* window);
void jmenu_popup(t_jmenu* menu, t_object* window, long x, long y, t_symbol* name);
t_object* jmenu_gettargetwind(void);
void jmenu_cleartargetwind(t_object* window);
void jcommand_showclue(t_jcommand* command, const char* fallback);
void jmenu_showcmdclue(t_atom_long id);
void jmenu_startup(void);
// Test access: how often the tick installed the menu bar.
long jmenu_startup_count(void);
// The next item identifier (4353 first), and the registries' entries of an item.
t_atom_long jmenu_nextid(void);
void jmenuitem_register(t_jmenuitem* item);
void jmenuitem_unregister(t_jmenuitem* item);
// Renumbers an item list's native rows 1, 2, 3 ... in list order.
void jmenu_renumber(t_jmenu* menu);
// Puts registry entries back after a menu and a command made for a moment.
void jmenu_restore(t_symbol* menuname, t_object* menu, t_symbol* cmdname, t_object* cmd);
// The menu's class, so others can tell a menu from any object.
t_class* jmenu_class(void);
long jmenu_isvalid(void* menu);

// ---- enumerated items (menu_enum.cpp) ----
void jmenu_enumerate(t_jmenu* menu, t_jcommand* command);
void jmenu_clearcommands(t_jmenu* menu, t_jcommand* command);
void jmenuitem_removesubmenu(t_jmenuitem* item);
long jmenu_enumerate_getfilebyname(struct _hashtab* table, t_symbol* name, t_fourcc* type,
                                   char* filename, short* path, long* data);
void* jenum_new(t_fourcc type, const char* name, short path, long data);
void jcommand_watchpath(t_jcommand* command, short path, long flags);
void jmenu_enum_initclasses(void);

// ---- the interface definition file (interface_file.cpp) ----
void interface_init(void);
long jmenu_interface_fromfile(const char* name, short path);
long jmenu_interface_fromjsonfile(const char* name, short path);
long jmenu_interface_fromdictionary(struct _dictionary* d);
struct _dictionary* jmenu_interface_getdictionary(void);
t_jcommand* jcommand_fromdictionary(struct _dictionary* d);
t_jmenu* jmenu_fromdictionary(struct _dictionary* d);
t_jtoolbar* jtoolbar_fromdictionary(struct _dictionary* d);
t_jmenubar* jmenubar_fromdictionary(struct _dictionary* d, t_symbol* name, const char* listkey);
void jmenu_stringstosymbols(long count, t_atom* atoms, t_atom** out);
// Forgets the kept dictionary (tests load several files).
void jmenu_interface_forget(void);

// ---- application menu commands (menu_commands.cpp) ----
short interface_process(t_atom_long id, t_object* window);
t_object* interface_gettopwindow(void);
t_object* interface_gettopnonfloatingwindow(void);
void interface_menubar_process(t_atom_long id);
void interface_editmenuoverride_enable(long on);
void interface_setmenus_forwindow(t_object* window, t_jm* native);
void interface_setmenus_default(void);
void interface_listwindows(t_object* menu, t_object* command);
void interface_selectwindow_fromcmd(t_atom_long id);
void interface_getkeycommands(t_symbol* ns, t_symbol* context, long* count, t_symbol*** keys,
                              t_symbol*** texts);
bool interface_keycommand_enabled(t_object* record, t_symbol* ns);
void kiv_cancelwelcome(void);
long kiv_cancelwelcome_count(void);
void kiv_overdrive(long on);
void kiv_refreshall(void);
long kiv_refreshall_count(void);
// The snap-to-grid flag "g_kiv_snaptogrid" holds.
extern long g_kiv_snaptogrid;

// ---- the old C calls and the menu bar (native_menus.cpp) ----
void* sysmenu_getbar(void);
void sysmenu_setbar(void* model);
void sysmenu_clearbar(void);
void sysmenu_destroybar(void* model);
void sysmenu_setheader(void* menu, long row, long on);
void sysmenu_insertitem(void* menu, long position, const char* text);
void sysmenu_deleteitemsfrom(void* menu, long row);
void sysmenu_setrawtext(void* menu, long row, const char* text);
void* sysmenu_getreference(void* menu, long tag);
void sysmenu_init(void);
// Shows (1) or hides (0) the menu bars of every window.
void cocoa_utils_showmenubar(long show);
long cocoa_utils_menubarshown(void);
void cocoa_utils_editmenustatus(void);
void cocoa_utils_updatewindowsmenu(void);

// ---- window-menu records (window_menu.cpp) ----
t_object* windowitem_new(t_object* owner, t_atom_long value);
void windowitem_makemenutitle(t_object* item, char* text);
int windowitem_comparetitles(t_object* a, t_object* b);
t_object* windowitem_getowner(t_object* item);
void windowlist_traverse(method fn, void* arg);
void windowlist_hidesubwindows(void);

}  // extern "C"
