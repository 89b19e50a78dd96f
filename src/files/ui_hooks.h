// ui_hooks.h: the windows the files room opens or fills (src/shell,
// src/app, src/graphics): the open, save and folder dialogs, the recent-files
// menu and opening a chosen file, and a file's icon surface. Registered by
// kiv_rooms_connect() (app/room_hooks.cpp) before the start-up sequence's
// first step; see platform/hook_point.h. While nothing is registered a dialog
// answers cancelled (1), menus stay as they are, nothing opens and there is
// no icon.
#pragma once

#include "kiv/jgraphics.h"
#include "kiv/kernel.h"
#include "platform/hook_point.h"

#define KIV_UI_HOOKS(F, V)                                                                    \
    F(short, jdialog_savefile,                                                                \
      (char* name, short* path, t_fourcc* type, const t_fourcc* typelist, short numtypes,     \
       short startpath, const char* prompt, short autoextension),                             \
      (name, path, type, typelist, numtypes, startpath, prompt, autoextension), 1)            \
    F(short, jdialog_getfile,                                                                 \
      (char* name, short* path, t_fourcc* type, const t_fourcc* typelist, short numtypes,     \
       short startpath, const char* message, const char* prompt),                             \
      (name, path, type, typelist, numtypes, startpath, message, prompt), 1)                  \
    F(short, jdialog_choosefolder, (short* path, short startpath), (path, startpath), 1)      \
    F(void, jmenu_clearenums, (t_object * menu, t_object* command), (menu, command), (void)0) \
    F(t_atom_long, jmenu_addenum, (t_object * menu, t_object* command, const char* text),     \
      (menu, command, text), 0)                                                               \
    F(void, menuload_file, (const char* name, short path, t_fourcc type), (name, path, type), \
      (void)0)                                                                                \
    F(t_jsurface*, jgraphics_image_surface_create_referenced, (const char* filename, short path), \
      (filename, path), nullptr)

KIV_HOOK_POINT(ui_hooks, KIV_UI_HOOKS)
