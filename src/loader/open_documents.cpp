// open_documents.cpp: opening a document known by name or handed over by the
// user (a name on the search path, a drop, the Open dialog, a start-up file):
// decide what the file is, reuse an open window when asked, and hand patchers
// to the patcher-file loader.

#include <cstring>
#include <strings.h>

#include "kiv/attr_access.h"
#include "kiv/collectives.h"
#include "kiv/fileformats.h"
#include "kiv/fileinfo.h"
#include "kiv/loader.h"
#include "kiv/locate.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "browser/project.h"
#include "browser/project_zip.h"
#include "builtins/error_dispatch.h"
#include "builtins/patcher_control.h"
#include "kernel/creation_internal.h"
#include "loader/loader_internal.h"

namespace {

constexpr t_fourcc kTypeJSON = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc kTypeTEXT = KIV_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kTypeKivb = KIV_FOURCC('k', 'i', 'v', 'b');
constexpr t_fourcc kTypeColl = KIV_FOURCC('k', 'v', '@', 'c');
constexpr t_fourcc kTypeOldColl = KIV_FOURCC('k', 'i', 'v', 'c');
constexpr t_fourcc kTypeProject = KIV_FOURCC('m', 'P', 'r', 'j');
constexpr t_fourcc kTypeZippedProject = KIV_FOURCC('m', 'Z', 'i', 'p');
constexpr t_fourcc kTypeExternal = KIV_FOURCC('i', 'L', 'a', 'X');
constexpr t_fourcc kTypeExternal64 = KIV_FOURCC('k', 'v', '6', '4');

// Documents, then collectives, then everything: each list extends the one before.
const t_fourcc s_alltypes[] = {
    kTypeExternal,
    kTypeExternal64,
    kTypeJSON,
    kTypeKivb,
    kTypeTEXT,
    KIV_FOURCC('V', 'o', 'g', 'X'),
    KIV_FOURCC('g', 'D', 'S', 'P'),
    KIV_FOURCC('g', 'B', 'R', 'X'),
    kTypeProject,
    kTypeZippedProject,
    kTypeColl,
};
// Skipping the two external types leaves JSON first: a count of 8 ends at kTypeZippedProject, and
// 9 takes in kTypeColl. The three counts rest on the order of s_alltypes, so a type added or moved
// there means adjusting the offset and the counts together.
const t_fourcc* const s_documenttypes = s_alltypes + 2;
constexpr short kDocumentCount = 8;
constexpr short kDocumentsAndCollectivesCount = 9;
constexpr short kAllCount = 11;

// kTypeOldColl is in none of the lists above, but a caller that passes it as the type still gets
// the collective route.
bool is_collective(t_fourcc type) { return type == kTypeColl || type == kTypeOldColl; }

// The document lists hold more than these three, so a file can be located as a document and still
// not take the patcher route.
bool is_patcher(t_fourcc type) { return type == kTypeJSON || type == kTypeTEXT || type == kTypeKivb; }

// Null is accepted, so a load's result can be passed on unchecked.
void send_vis(void* patcher)
{
    if (patcher)
        object_method(patcher, gensym("vis"));
}

void (*s_openfailed)(void) = nullptr;

// A patcher the user asked for: opened and shown, or, when it could not be
// read, the user is told so.
void* load_asked(const char* filename, short path, t_fourcc type)
{
    // A null result alone does not call the handler; the failure count must also have changed
    // during this load.
    long failures = loader_failurecount();
    void* result = fileload_unique(filename, path, type, 0);
    send_vis(result);
    if (!result && loader_failurecount() != failures && s_openfailed)
        s_openfailed();
    return result;
}

// Filled by crosshatch on first use, then the same static array is handed out on each call, so a
// change made through the pointer would show up in later drops.
t_atom* placeholder_vector()
{
    static t_atom vector[LOADER_ARGPAD_COUNT];
    static bool made = false;
    if (!made) {
        crosshatch(vector);
        made = true;
    }
    return vector;
}

}  // namespace

extern "C" KIV_API void* stringload(const char* name)
{
    return stringload_unique(name, 0);
}

extern "C" void* stringload_unique(const char* name, short reuse)
{
    if (!name)
        return nullptr;
    // The search gets a writable copy, and the load below uses whatever name it leaves there.
    char located[PATH_NAME_SIZE];
    strncpy_zero(located, name, sizeof located);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(located, &path, &type, s_documenttypes, kDocumentCount))
        return nullptr;
    void* result = reuse ? loader_findtoplevelwindow(name, path) : nullptr;
    if (!result)
        result = fileload_unique(located, path, type, 0);
    send_vis(result);
    return result;
}

extern "C" KIV_API void* nameload(const char* name, short ac, t_atom* av, short visible)
{
    // Reuse is 0, so an already open window is not looked for and the file is loaded again.
    return nameload_unique(name, ac, av, visible != 0, 0);
}

extern "C" KIV_API void* nameload_unique(const char* name, short ac, t_atom* av, short visible,
                                         short reuse)
{
    if (!name)
        return nullptr;
    char located[PATH_NAME_SIZE];
    strncpy_zero(located, name, sizeof located);
    short path = 0;
    t_fourcc type = 0;
    // Nine types instead of stringload's eight, so a collective can be found by name here.
    if (locatefile_extended(located, &path, &type, s_documenttypes, kDocumentsAndCollectivesCount))
        return nullptr;
    return nameload_unique_internal(located, path, type, ac, av, visible, reuse);
}

extern "C" KIV_API void* nameload_unique_internal(const char* filename, short path, t_fourcc type,
                                                  short ac, t_atom* av, short visible,
                                                  short reuse)
{
    if (!filename)
        return nullptr;
    // This comes before the type is looked at: an open window is returned for any type, ac and av
    // go unused, and it is brought to the front only if visible is set.
    if (reuse) {
        if (t_object* open = loader_findtoplevelwindow(filename, path)) {
            if (visible)
                object_method(open, gensym("front"));
            return open;
        }
    }
    if (is_patcher(type)) {
        // newload reaches intload_type without this call, so the check restarts for a document
        // opened here but not for each abstraction loaded inside it.
        loader_startrecursecheck();
        void* result = intload_type(filename, path, type, nullptr, ac, av, 0);
        if (result && visible) {
            // A name too long for the buffer leaves the suffix empty and so does not count as a
            // help file. The comparison ignores case, and the attribute is set before the window
            // is shown.
            char suffix[PATH_NAME_SIZE] = "";
            if (strlen(filename) < sizeof suffix)
                fileformat_suffix(filename, suffix);
            if (!strcasecmp(suffix, ".kivhelp"))
                object_attr_setchar(result, gensym("ishelpfile"), 1);
            send_vis(result);
        }
        return result;
    }
    // A collective is opened but gives no object back, so null from here does not by itself mean
    // failure.
    if (is_collective(type))
        xpcoll_open(filename, path, type, 1, ac, av);
    return nullptr;
}

// Returns 1 when a branch below took the file, even if its load failed, and 0 for a null name,
// failed file info or a type left to opened_load at the end.
extern "C" short dropload(const char* filename, short path)
{
    if (!filename)
        return 0;
    t_fileinfo info;
    if (path_extendedfileinfo(filename, path, &info, s_alltypes, kAllCount, 1))
        return 0;
    t_fourcc type = info.type;
    if (is_collective(type)) {
        path_setdefault(path, 0);
        xpcoll_open(filename, path, type, 1, LOADER_ARGPAD_COUNT, placeholder_vector());
        recent_add(filename, path, type, 0);
        return 1;
    }
    if (type == kTypeExternal || type == kTypeExternal64) {
        t_symbol* classname = nullptr;
        nametab_objectname(filename, &classname);
        external_load(filename, path, classname);
        return 1;
    }
    if (is_patcher(type)) {
        // A patcher that does not load goes on to opened_load and is not added to the recent
        // files.
        if (load_asked(filename, path, type))
            recent_add(filename, path, type, 0);
        else
            opened_load(filename, path, type);
        return 1;
    }
    if (type == kTypeProject) {
        project_load(filename, path);
        recent_add(filename, path, type, 0);
        return 1;
    }
    if (type == kTypeZippedProject) {
        project_unpack(filename, path);
        return 1;
    }
    opened_load(filename, path, type);
    return 0;
}

extern "C" void menuload(void)
{
    char name[PATH_NAME_SIZE] = "";
    short path = 0;
    t_fourcc type = 0;
    dialog_setkey(KIV_FOURCC('m', 'o', 'p', 'n'));
    // A nonzero answer ends the command with nothing opened.
    if (open_dialog(name, &path, &type, s_documenttypes, kDocumentsAndCollectivesCount))
        return;
    menuload_file(name, path, type);
}

extern "C" void menuload_file(const char* name, short path, t_fourcc type)
{
    if (!name || !*name)
        return;
    t_fileinfo info;
    // The branches follow the caller's type, while load_asked and recent_add get the type read
    // from the file, which stays 0 if that read fails.
    t_fourcc reread = 0;
    if (!path_extendedfileinfo(name, path, &info, s_documenttypes, kDocumentsAndCollectivesCount, 1))
        reread = info.type;
    if (type == kTypeProject)
        project_load(name, path);
    else if (type == kTypeZippedProject)
        project_unpack(name, path);
    else if (is_collective(type))
        xpcoll_open(name, path, type, 1, 0, nullptr);
    else
        load_asked(name, path, reread);
    recent_add(name, path, reread, 0);
}

// Null is allowed and turns the notice off, as load_asked tests the pointer before calling.
extern "C" void loader_setopenfailedhandler(void (*handler)(void)) { s_openfailed = handler; }

extern "C" short startupfile(const char* filename, short path, t_fourcc type)
{
    t_symbol* comment = gensym("//");
    t_object* previous = comment->thing;
    // While the file loads, the "//" symbol is bound to the same object as "kiv". The old binding
    // is put back before the result is tested, so a failed load restores it too.
    comment->thing = gensym("kiv")->thing;
    void* result = primload_type(filename, path, type);
    comment->thing = previous;
    if (!result)
        return 0;
    object_method(result, gensym("front"));
    return 1;
}
