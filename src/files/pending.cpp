// pending.cpp: stands in for the parts of the files layer that land later
// (the open dialog): they keep nothing and find nothing.

#include "files/pending.h"

#include <cstring>



// ---- the file database's file (object-name completion) ----
#include "files/filedb_state.h"

extern "C" const char* pathcache_nativefilepath(void) { return g_pc.nativepath.c_str(); }

// ---- the open dialog (opening documents) ----
extern "C" void dialog_setkey(t_fourcc) {}

extern "C" short open_dialog(char*, short*, t_fourcc*, const t_fourcc*, short) { return 1; }
extern "C" void saveas_promptset(const char*) {}
extern "C" short saveasdialog_extended(char*, short*, t_fourcc*, const t_fourcc*, short)
{
    return 1;
}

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
