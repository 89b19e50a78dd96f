// file_dialogs.cpp: every open, save and choose-folder dialog goes through
// here: the one-shot presets a caller sets just before, the prompt texts,
// and the last folder used per dialog key, kept in "kivdialogpaths.txt" of
// the preferences folder from one run to the next.

#include "kiv/filedialogs.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/prefs_hooks.h"
#include "files/ui_hooks.h"
#include "kernel/post_internal.h"
#include "kernel/sched_internal.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"

namespace {

const char* const kDialogPathsFile = "kivdialogpaths.txt";

struct DialogPath {
    t_fourcc key;
    short folder;
    char notsaved;
};

struct DialogState {
    short savefolder = 0;
    short openfolder = 0;
    short choosefolder = 0;
    short autoextension = 1;
    t_fourcc selectedtype = 0;
    t_fourcc key = 0;
    std::string* saveprompt = nullptr;
    std::string* savemessage = nullptr;
    std::string* openprompt = nullptr;
    std::string* openmessage = nullptr;
    std::vector<DialogPath> paths;  // in order of first use
};

DialogState& state()
{
    static DialogState s;
    return s;
}

const char* text_set(std::string*& slot, const char* text)
{
    delete slot;
    slot = text ? new std::string(text) : nullptr;
    return slot ? slot->c_str() : nullptr;
}

const char* text_of(const std::string* slot) { return slot ? slot->c_str() : nullptr; }

// Holds off the scheduler's Command-period stop while a dialog is up.
struct CancelIgnored {
    CancelIgnored() : previous(sched_ignorecancel(1)) {}
    ~CancelIgnored() { sched_ignorecancel(previous); }
    short previous;
};

// The key as its file text: its characters up to the first blank.
std::string key_text(t_fourcc key)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = (char)((key >> shift) & 0xFF);
        if (c == ' ' || c == 0)
            break;
        s += c;
    }
    return s;
}

// The first four characters, padded with blanks.
t_fourcc key_from_text(const char* text)
{
    unsigned char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && text[i]; i++)
        c[i] = (unsigned char)text[i];
    return KIV_FOURCC(c[0], c[1], c[2], c[3]);
}

// Takes the key for this dialog: it is used once.
t_fourcc take_key()
{
    t_fourcc k = state().key;
    state().key = 0;
    return k;
}

}  // namespace

// ---- presets and texts ----

extern "C" KIV_API void saveasdialog_pathset(short path, short force)
{
    if (force || prefs_hooks::g_kiv_setdlgtofilepath())
        state().savefolder = path;
}

extern "C" KIV_API void saveas_autoextension(char flag) { state().autoextension = flag; }

extern "C" char saveas_getautoextension(void) { return (char)state().autoextension; }

extern "C" KIV_API void saveas_setselectedtype(t_fourcc type) { state().selectedtype = type; }

extern "C" KIV_API void dialog_setkey(t_fourcc key) { state().key = key; }

extern "C" KIV_API const char* saveas_promptset(const char* text)
{
    return text_set(state().saveprompt, text);
}

extern "C" KIV_API const char* saveas_messageset(const char* text)
{
    return text_set(state().savemessage, text);
}

extern "C" KIV_API const char* open_promptset(const char* text)
{
    return text_set(state().openprompt, text);
}

extern "C" KIV_API const char* open_messageset(const char* text)
{
    return text_set(state().openmessage, text);
}

// ---- remembered folders ----

extern "C" short fileutils_getdialogpath(t_fourcc key, short* path)
{
    for (const auto& e : state().paths)
        if (e.key == key) {
            if (path)
                *path = e.folder;
            return 0;
        }
    return -1;
}

extern "C" void fileutils_savedialogpath(t_fourcc key, short path, char notsaved)
{
    for (auto& e : state().paths)
        if (e.key == key) {
            e.folder = path;
            e.notsaved = notsaved != 0;
            return;
        }
    state().paths.push_back({key, path, (char)(notsaved != 0)});
}

extern "C" void fileutils_setdialogpath(t_symbol* key, t_symbol* pathname)
{
    if (!key || !*key->name) {
        error("setdialogpath: no dialog key");
        return;
    }
    if (!pathname || !*pathname->name) {
        error("setdialogpath %s: no folder", key->name);
        return;
    }
    short folder = 0;
    char leaf[PATH_NAME_SIZE] = "";
    short parent = 0;
    if (path_frompathname(pathname->name, &parent, leaf) || leaf[0]) {
        // A file, or nothing there: only folders are remembered.
        if (!leaf[0] || path_getpath(parent, leaf, &folder)) {
            error("setdialogpath %s: no folder %s", key->name, pathname->name);
            return;
        }
    } else {
        folder = parent;
    }
    fileutils_savedialogpath(key_from_text(key->name), folder, 0);
}

extern "C" void fileutils_saveprefs(void)
{
    short prefs = 0;
    if (prefs_hooks::preferences_path("", 1, &prefs))
        return;
    void* b = prefs_hooks::textpreferences_open();
    if (!b)
        return;
    for (const auto& e : state().paths) {
        char full[PATH_NAME_SIZE];
        if (e.notsaved || !e.folder || path_topathname(e.folder, "", full) || !full[0])
            continue;
        const std::string key = key_text(e.key);
        if (key.empty())
            continue;
        prefs_hooks::textpreferences_addsymbols(b, gensym("setdialogpath"), gensym(key.c_str()),
                                                gensym(full));
    }
    prefs_hooks::textpreferences_close(b, kDialogPathsFile, prefs);
}

extern "C" void fileutils_init(void)
{
    // For code that cannot link to the function: it finds it by name.
    gensym("dialog_setkey")->thing = (t_object*)(void*)dialog_setkey;
    state().paths.clear();
    // Data, never run: only setdialogpath lines are delivered.
    prefs_hooks::textpreferences_read(kDialogPathsFile, 0, 0);
}

// ---- the dialogs ----

extern "C" KIV_API short saveasdialog_extended(char* name, short* path, t_fourcc* type,
                                               const t_fourcc* typelist, short numtypes)
{
    if (numtypes == 0)
        return saveas_dialog(name, path, nullptr);
    if (prefs_hooks::g_kiv_testing_dialogsuppress())
        return 1;
    DialogState& s = state();
    CancelIgnored quiet;
    // A save starts in the pending folder; without one, in the folder its
    // key remembers, as the desktop's own save panels start where the last
    // save went (the toolkit's panel keeps no such memory of its own).
    short start = s.savefolder;
    s.savefolder = 0;
    if (!start && s.key)
        fileutils_getdialogpath(s.key, &start);
    if (s.selectedtype) {
        if (type)
            *type = s.selectedtype;
        s.selectedtype = 0;
    } else if (type && type != typelist) {
        *type = 0;
    }
    short r = ui_hooks::jdialog_savefile(name, path, type, typelist, numtypes, start, text_of(s.saveprompt),
                               s.autoextension ? 1 : 0);
    if (t_fourcc key = take_key()) {
        if (r == 0)
            fileutils_savedialogpath(key, path ? *path : 0, 0);
        else
            fileutils_savedialogpath(key, 0, 1);
    }
    return r ? (short)1 : (short)0;
}

extern "C" KIV_API short saveas_dialog(char* name, short* path, short* binary)
{
    if (prefs_hooks::g_kiv_testing_dialogsuppress())
        return 1;
    const t_fourcc kivb = KIV_FOURCC('k', 'i', 'v', 'b');
    const t_fourcc text = KIV_FOURCC('T', 'E', 'X', 'T');
    t_fourcc types[2] = {kivb, text};
    // Without a binary flag only text; with one, 'kivb' offered first when set.
    const t_fourcc* list = binary ? types : types + 1;
    short count = binary ? 2 : 1;
    t_fourcc chosen = binary && *binary ? kivb : text;
    saveas_setselectedtype(chosen);
    short r = saveasdialog_extended(name, path, &chosen, list, count);
    if (r == 0 && binary)
        *binary = chosen == kivb ? 2 : 0;
    return r;
}

extern "C" KIV_API short open_dialog(char* name, short* path, t_fourcc* type,
                                     const t_fourcc* typelist, short numtypes)
{
    if (prefs_hooks::g_kiv_testing_dialogsuppress())
        return 1;
    DialogState& s = state();
    CancelIgnored quiet;
    if (s.key && !s.openfolder) {
        short remembered = 0;
        if (fileutils_getdialogpath(s.key, &remembered) == 0)
            s.openfolder = remembered;
    }
    short start = s.openfolder;
    s.openfolder = 0;
    short r = ui_hooks::jdialog_getfile(name, path, type, typelist, numtypes ? numtypes : (short)-1, start,
                              text_of(s.openmessage), text_of(s.openprompt));
    if (t_fourcc key = take_key())
        fileutils_savedialogpath(key, path ? *path : 0, r != 0);
    return r ? (short)1 : (short)0;
}

extern "C" void getfolder_startin(short path) { state().choosefolder = path; }

extern "C" KIV_API short getfolder(short* path)
{
    const t_fourcc fold = KIV_FOURCC('f', 'o', 'l', 'd');
    short start = state().choosefolder;
    state().choosefolder = 0;
    if (!start)
        fileutils_getdialogpath(fold, &start);
    short r;
    {
        CancelIgnored quiet;
        r = ui_hooks::jdialog_choosefolder(path, start);
    }
    if (r == 0)
        fileutils_savedialogpath(fold, path ? *path : 0, 0);
    return r;
}

extern "C" void hate(const char* message) { debug_printf("%s", message ? message : ""); }
