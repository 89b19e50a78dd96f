// pending.cpp: stands in for the application object until it is built: its
// settings keep their defaults and there are no string resources.

#include "app/pending.h"

extern "C" long sysres_getstring(short resource_id, long number, char* out)
{
    if (out)
        out[0] = 0;
    return -1;
}

extern "C" long kiv_debugsetting(void) { return 0; }

extern "C" long kiv_showconsoleatstartup(void) { return 0; }

extern "C" long isnewex(void*) { return 0; }

// ---- Object Defaults (attribute dispatch) ----
extern "C" void defaults_register(struct kivclass*, struct object*) {}

// ---- creation table ----
extern "C" void* vpatcher_new(long, long, long, long) { return nullptr; }

// ---- quitting and the overdrive lock (message-stack debugger) ----
std::atomic<char> g_kiv_quitting{0};

// ---- the application's version word (compatibility entry points) ----
extern "C" unsigned short kiv_getversionword(void) { return 0; }

// ---- the overdrive flag and "disableschedstop" (scheduler poll) ----
std::atomic<char> g_kiv_overdrive{0};
std::atomic<char> g_kiv_disableschedstop{0};

// ---- object debugging and Object Defaults (dictionary) ----
// Object debugging is off until the application object exists.
extern "C" long kivdebug_setformat(struct symbol*, const char*, ...) { return 0; }

extern "C" struct object* defaults_getinstance(void) { return nullptr; }

extern "C" long defaults_getatom(struct object*, struct symbol*, struct symbol*, struct atom*)
{
    return -1;
}

// ---- the file layer's settings: aliases, standalone mode, preferences resource file ----
short g_kiv_prefresfile = 0;
static std::atomic<short> s_kiv_standalone{0};

extern "C" short single_check(void) { return 0; }

extern "C" void kiv_setstandalone(short flag) { s_kiv_standalone = flag; }

extern "C" short kiv_getstandalone(void) { return s_kiv_standalone; }

// ---- the preferences folder and the path cache setting (path lists, special folders) ----
#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "kiv/paths.h"

namespace {

bool pending_makefolder(const std::string& folder, bool create, mode_t mode)
{
    struct stat st;
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    return create && mkdir(folder.c_str(), mode) == 0;
}

}  // namespace

extern "C" short preferences_path(const char* name, short create, short* path)
{
    const char* config = getenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    std::string base;
    if (config && config[0] == '/')
        base = config;
    else if (home && *home)
        base = std::string(home) + "/.config";
    else
        return -1;
    std::string folder = base + "/Kiv";
    // The settings folder holds the user's private files: nobody else reads it.
    if (!pending_makefolder(base, create, 0700) || !pending_makefolder(folder, create, 0700))
        return -1;
    if (name && *name) {
        folder += "/";
        folder += name;
        if (!pending_makefolder(folder, create, 0700))
            return -1;
    }
    char leaf[PATH_NAME_SIZE];
    short id = 0;
    if (path_frompathname(folder.c_str(), &id, leaf) || leaf[0] || !id)
        return -1;
    if (path)
        *path = id;
    return 0;
}

// ---- translation and the code-fragment setting (loader) ----
extern "C" const char* str_tr(const char* text) { return text; }

// ---- the "cantclosetoplevelpatchers" option (collectives) ----
extern "C" long kiv_getcantclosetoplevelpatchers(void) { return 0; }

// ---- object defaults and number preferences (box base) ----
#include <cstring>

extern "C" long defaults_comparevalue(struct object* x, struct symbol* attrname)
{
    (void)x;
    (void)attrname;
    return 0;
}

extern "C" double preferences_getfloat(const char* name)
{
    if (!name)
        return 0;
    if (!strcmp(name, "fixwidthratio"))
        return g_kiv_fixwidthratio;
    if (!strcmp(name, "default_fontsize"))
        return 12.0;
    return 0;
}

// ---- symbol preferences (patcher defaults) ----
#include "kiv/symbols.h"

extern "C" struct symbol* preferences_getsym(const char* name)
{
    if (name && (!strcmp(name, "default_fontname") || !strcmp(name, "system_fontname")))
        return gensym("Arial");
    return gensym("");
}

// ---- char preferences (box autocompletion) ----
extern "C" char preferences_getchar(const char* name)
{
    return name && !strcmp(name, "autocompletion") ? 1 : 0;
}

// ---- the "noloadbangdisable" option (loadbang objects) ----
extern "C" long kiv_getnoloadbangdisable(void) { return 0; }

// ---- start-up and shutdown steps (start-up sequence) ----
extern "C" void translation_init(void) {}
extern "C" void translation_initpaths(void) {}
extern "C" void translation_getpreferredlanguage(struct symbol** code, struct symbol** name)
{
    if (code)
        *code = gensym("en");
    if (name)
        *name = gensym("English");
}
extern "C" void preferences_preload(void) {}
extern "C" void preferences_startup(void) {}
extern "C" void preferences_shutdown(void) {}
extern "C" void simpleprefs_init(void) {}
extern "C" void defaults_startup(void) {}
extern "C" void defaults_shutdown(void) {}
extern "C" void get_kivversion(void) {}
extern "C" void onecopy_init(void) {}
extern "C" void startup_load(const char*) {}
extern "C" void startup_load_from_packages(const char*) {}
extern "C" void prototype_init5(void) {}
extern "C" void kivupdatechecker_init(void) {}
extern "C" void single_open(void) {}
extern "C" long single_checkappforfiles(void) { return 0; }

// ---- application preferences (application object class) ----
extern "C" void preferences_kivclass(struct kivclass*) {}
extern "C" void preferences_defaults(void) {}

// ---- formatted translation (application class menu texts) ----
#include <cstdarg>
#include <cstdio>
extern "C" int sprintf_tr(char* buffer, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = std::vsprintf(buffer, format, ap);
    va_end(ap);
    return n;
}

// ---- the Extras folder list (package watcher) ----
// The list is kept for the Extras menu, which comes with the menus; until
// then the refresh reaches the application object's pending "refreshmenu".
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/packages.h"

namespace {
t_linklist* s_extras_folders = nullptr;
}  // namespace

extern "C" void extras_update(void)
{
    // A positive path asks for the application's own "extras" folder first.
    t_linklist* fresh = packages_createsubpathlist("extras", 1);
    if (s_extras_folders)
        object_free(s_extras_folders);
    s_extras_folders = fresh;
    if (t_object* kiv = gensym("kiv")->thing)
        object_method(kiv, gensym("refreshmenu"), gensym("extra"));
}

extern "C" t_linklist* extras_getfolders(void) { return s_extras_folders; }

// ---- translated symbols (time-value attributes) ----
extern "C" struct symbol* gensym_tr(const char* text) { return gensym(text ? text : ""); }

// ---- translated element strings and prototypes (editing controller) ----
extern "C" long localize_lookupstring(struct symbol*, struct symbol* key, const char** text)
{
    if (text)
        *text = key && key->name ? key->name : "";
    return -1;
}

extern "C" long prototype_getdictionary(struct symbol*, struct symbol*, struct _dictionary** d)
{
    if (d)
        *d = nullptr;
    return -1;
}

extern "C" long prototype_getbinbuf(struct symbol*, struct symbol*, void** binbuf)
{
    if (binbuf)
        *binbuf = nullptr;
    return -1;
}
