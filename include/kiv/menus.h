/* menus.h: commands and menus built from the interface definition file, the
   items that commands enumerate, and the old C menu calls. Menus, commands
   and items are objects; the calls take them as t_object pointers. */
#ifndef KIV_MENUS_H
#define KIV_MENUS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

struct _hashtab;

/* ---- the model ---- */
KIV_API void jmenu_init(void);
/* A menu registered under id; count names (symbols) become its items. */
KIV_API t_object* jmenu_new(t_symbol* id, t_symbol* label, t_symbol* enabler, t_symbol* icon,
                            t_symbol* downicon, t_symbol* caption, t_symbol* downcaption,
                            t_symbol* defaultcommand, long navkey, long count, t_atom* names);
KIV_API void* jmenu_addsubmenu(t_object* menu, t_object* submenu, t_object* command);
KIV_API void jmenu_addseparator(t_object* menu);
KIV_API void jmenu_appenditem(t_object* menu, void* item, const char* text);
KIV_API t_object* jcommand_lookup(t_symbol* name);
KIV_API t_object* jmenu_lookup(t_symbol* id);

/* By name: -1 when no command has that name, else 0. */
KIV_API long jmenu_command_enable(t_symbol* name, long enabled);
KIV_API void jmenu_command_enableall_fortarget(t_symbol* target, long enabled);
KIV_API long jmenu_command_setstate(t_symbol* name, long state);
KIV_API long jmenu_command_getstate(t_symbol* name, long* state);
KIV_API long jmenu_command_settext(t_symbol* name, const char* text);
KIV_API long jmenu_command_invert(t_symbol* name, long inverted);
KIV_API long jmenu_command_setid(t_symbol* name, t_atom_long id);

/* Enables and checks every item for the target (an owner object or null). */
KIV_API void jmenu_update(t_object* menu, t_object* target);
/* Runs the command of the item; -1 when no command has that identifier. */
KIV_API long jmenu_process(t_atom_long id, t_object* window);

/* ---- enumerated items and folder menus ---- */
KIV_API t_atom_long jmenu_addenum(t_object* menu, t_object* command, const char* text);
KIV_API t_atom_long jmenu_addenum2(t_object* menu, t_object* command, const char* text,
                                   void** item);
KIV_API t_atom_long jmenu_addenum3(t_object* menu, t_object* command, const char* text,
                                   void** item, long enabled);
KIV_API void jmenu_command_invalidate(t_symbol* name, t_object* menu, t_object* owner);
KIV_API void jmenu_clearenums(t_object* menu, t_object* command);
/* function(index, argument, text of 512 bytes, out data) until it answers 0. */
KIV_API void jmenu_enumerate_data(t_object* menu, t_object* command, long ignored,
                                  method function, void* argument, struct _hashtab* table);
/* flags: 1 subfolders as submenus, 2 strip the suffix, 4 append "...", 8 keep
   the items already there. selector: typelist_make flags, 0 for every entry. */
KIV_API void jmenu_enumerate_path(t_object* menu, t_object* command, short path, long flags,
                                  method filter, long selector, struct _hashtab* table);
KIV_API long jmenu_enumerate_getfile(struct _hashtab* table, t_atom_long id, t_fourcc* type,
                                     char* name, short* path, long* data);
/* The chosen index, or -1 when nothing was chosen or the view has no window. */
KIV_API long jmenu_proxy_popup(long count, t_symbol** symbols, t_object* view, long x, long y);

/* ---- the old C menu calls ---- */
KIV_API void* sysmenu_new(short number, const char* title);
KIV_API void sysmenu_dispose(void* menu);
KIV_API void sysmenu_appenditem(void* menu, const char* text);
KIV_API void sysmenu_appendrawitem(void* menu, const char* text);
KIV_API void sysmenu_appendseparator(void* menu);
KIV_API void sysmenu_deleteitem(void* menu, long row);
KIV_API void sysmenu_deleteallitems(void* menu);
KIV_API long sysmenu_itemcount(void* menu);
KIV_API void sysmenu_settext(void* menu, long row, const char* text);
KIV_API void sysmenu_gettext(void* menu, long row, char* text);
KIV_API void sysmenu_gettitle(void* menu, char* text);
KIV_API short sysmenu_getid(void* menu);
KIV_API void sysmenu_cmdid_set(void* menu, long row, t_atom_long id);
KIV_API void sysmenu_checkitem(void* menu, long row, long on);
KIV_API long sysmenu_getcheck(void* menu, long row, long* on);
KIV_API void sysmenu_setitem(void* menu, long row, long enabled);
KIV_API void sysmenu_assignsubmenu(void* menu, long row, void* submenu);
KIV_API void sysmenu_setreference(void* menu, long tag, void* reference);
KIV_API void sysmenu_setshortcut(void* menu, t_atom_long id, long row, long kind, long key,
                                 long modifiers, long fkey, long keycode);
KIV_API void sysmenu_insert(void* menu, long position);
KIV_API void sysmenu_insertsubmenu(void* menu);
KIV_API t_atom_long sysmenu_cmdid_popup(void* menu, long x, long y, long ignored);
KIV_API long sysmenu_popup(void* menu, long x, long y, long ignored);
KIV_API short sysmenu_gethelp(short* out);
KIV_API void sysmenu_copyitems(void* from, void* to);
KIV_API void sysmenu_setfont(void* menu, long font, long size);
KIV_API void sysmenu_delete(void* menu);
KIV_API void sysmenu_deletemh(void* menu);
KIV_API void* sysmenu_menufromid(long id);

KIV_EXTERN_C_END

#endif
