// pending.cpp: stands in for the parts of the files layer that land later
// (the open dialog): they keep nothing and find nothing.

#include "files/pending.h"
#include "kiv/filedialogs.h"

#include <cstring>



// ---- the file database's file (object-name completion) ----
#include "files/filedb_state.h"

extern "C" const char* pathcache_nativefilepath(void) { return g_pc.nativepath.c_str(); }

// ---- the open dialog (opening documents) ----
extern "C" KIV_API void dialog_setkey(t_fourcc) {}

extern "C" KIV_API short open_dialog(char*, short*, t_fourcc*, const t_fourcc*, short) { return 1; }
extern "C" void saveas_promptset(const char*) {}
extern "C" KIV_API short saveasdialog_extended(char*, short*, t_fourcc*, const t_fourcc*, short)
{
    return 1;
}

// The save dialog adds the chosen type's extension; no dialog is shown yet,
// so the setting is only kept.
namespace {
char s_autoextension = 1;
}
extern "C" KIV_API void saveas_autoextension(char flag) { s_autoextension = flag; }

// ---- the save dialog (saving documents from their windows) ----
extern "C" void saveasdialog_pathset(short, short) {}

// ---- start-up and shutdown steps (start-up sequence) ----
extern "C" void fileutils_init(void) {}
extern "C" void fileutils_saveprefs(void) {}

// ---- remembered dialog folders (application object: setdialogpath) ----
#include <map>
namespace {
std::map<t_symbol*, t_symbol*>& pending_dialogpaths()
{
    static std::map<t_symbol*, t_symbol*> paths;
    return paths;
}
}  // namespace
extern "C" void fileutils_setdialogpath(t_symbol* key, t_symbol* path)
{
    if (key && path)
        pending_dialogpaths()[key] = path;
}
extern "C" t_symbol* fileutils_getdialogpath(t_symbol* key)
{
    auto it = pending_dialogpaths().find(key);
    return it == pending_dialogpaths().end() ? nullptr : it->second;
}
