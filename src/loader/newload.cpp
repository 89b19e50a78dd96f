// newload.cpp: making an object from a class name the object creator does
// not know: a loaded box class, an external bundle, or a patcher document
// used as an abstraction. Also the argument vector every abstraction gets.

#include "loader/loader_internal.h"

#include <cstring>

#include "kernel/creation_internal.h"
#include "kernel/memory_internal.h"
#include "kiv/classes.h"
#include "kiv/creation.h"
#include "kiv/dispatch.h"
#include "kiv/fileformats.h"
#include "kiv/filekinds.h"
#include "kiv/kernel.h"
#include "kiv/locate.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/translation.h"
#include "object/object_internal.h"

namespace {

// The one-shot override of loader_setpath; the next newload consumes it.
t_fourcc s_loader_usetype = 0;
short s_loader_usepath = 0;

constexpr t_fourcc kTypeText = KIV_FOURCC('T', 'E', 'X', 'T');

// Every abstraction instance gets its own #0, from 1000 up.
t_atom_long g_kiv_dollzerocount = 1000;

t_symbol* box_space() { return gensym("box"); }

bool memory_is_low() { return g_kiv_memislow.load(); }

bool is_external_type(t_fourcc type)
{
    t_fourcc types[4];
    short count = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &count);
    // An empty list would accept every type.
    return type && count && typelist_included(type, types, count);
}

// The loaded-class lookup: true when the name answered (the object may still
// be null). With memory low it answers found with nothing, so that no
// further search runs and nothing is posted.
bool loaded_lookup(t_symbol* name, long ac, t_atom* av, void** out)
{
    *out = nullptr;
    if (memory_is_low())
        return true;
    t_class* c = class_getifloaded_casefree(box_space(), name);
    if (!c)
        return false;
    *out = object_new_typed(box_space(), class_nameget(c), ac, av);
    return true;
}

void* loading_lookup(t_symbol* name, long ac, t_atom* av)
{
    t_class* c = class_findbyname_casefree(box_space(), name);
    return c ? object_new_typed(box_space(), class_nameget(c), ac, av) : nullptr;
}

void* extload(const char* filename, short path, t_symbol* classname, long ac, t_atom* av)
{
    if (memory_is_low())
        return nullptr;
    if (external_load(filename, path, classname))
        return nullptr;
    void* x = nullptr;
    if (loaded_lookup(classname, ac, av, &x) && x)
        return x;
    if (!strcmp(filename, classname->name))
        return nullptr;
    // An external may register its class under its file's base name only.
    char base[PATH_NAME_SIZE];
    strncpy(base, filename, sizeof base - 1);
    base[sizeof base - 1] = 0;
    t_fourcc types[4];
    short count = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &count);
    fileformat_stripsuffix(base, types, count);
    loaded_lookup(gensym(base), ac, av, &x);
    return x;
}

}  // namespace

extern "C" KIV_API void argpad(short ac, const t_atom* av, short* outac, t_atom* out)
{
    if (!out)
        return;
    atom_setlong(out, g_kiv_dollzerocount++);
    short n = ac < 0 || !av ? 0 : ac;
    if (n > LOADER_ARGPAD_COUNT - 1)
        n = LOADER_ARGPAD_COUNT - 1;
    for (short i = 0; i < n; i++)
        out[i + 1] = av[i];
    for (short i = n + 1; i < LOADER_ARGPAD_COUNT; i++)
        atom_setlong(out + i, 0);
    if (outac)
        *outac = LOADER_ARGPAD_COUNT;
}

extern "C" KIV_API void loader_setpath(t_fourcc type, short path)
{
    s_loader_usetype = type;
    s_loader_usepath = path;
}

extern "C" KIV_API t_symbol* auxtable_checksym(t_symbol* name)
{
    t_class* c = name ? class_findbyname_casefree(box_space(), name) : nullptr;
    return c ? class_nameget(c) : nullptr;
}

extern "C" void* intload_type(const char* filename, short path, t_fourcc type, t_symbol*,
                              short ac, t_atom* av, short editor)
{
    if (memory_is_low())
        return nullptr;
    t_atom args[LOADER_ARGPAD_COUNT];
    short count = 0;
    argpad(ac, av, &count, args);
    return lowload_type(filename, path, type, count, args, editor);
}

namespace {

// Steps after the loaded classes had no answer: the name table's mapping,
// the file search and the route by the file's type. *quiet is set when the
// route made its own reports, so that "No such object" is not added.
void* newload_fromfile(t_symbol* classname, long ac, t_atom* av, t_fourcc usetype,
                       short usepath, bool* quiet)
{
    char mapped[512];
    const long mapping = nametab_filename_whole(mapped, classname);
    if (mapping < 0)
        return nullptr;
    const bool was_mapped = mapping != 0;
    char filename[PATH_NAME_SIZE];
    strncpy(filename, mapped, sizeof filename - 1);
    filename[sizeof filename - 1] = 0;
    if (was_mapped && zgetfn(&g_kiv_qnewobj, gensym(filename))) {
        *quiet = true;
        return typedmess(&g_kiv_qnewobj, gensym(filename), (short)ac, av);
    }

    t_fourcc type = usetype;
    short path = 0;
    if (!usepath) {
        t_fourcc types[16];
        short count = 0;
        typelist_make(types, TYPELIST_EXTERNALS | TYPELIST_DOCUMENTS, &count);
        if (locatefile_extended(filename, &path, &type, types, count))
            return nullptr;
    }
    if (!was_mapped && is_external_type(type)) {
        if (void* x = loading_lookup(gensym(filename), ac, av))
            return x;
    }
    if (usepath) {
        path = usepath;
        type = usetype;
    }
    if (is_external_type(type)) {
        *quiet = true;
        return extload(filename, path, classname, ac, av);
    }
    if (type == kTypeText) {
        t_symbol* kind = nullptr;
        if (!filekind_getname(filename, path, &kind) && kind == gensym("reffile"))
            return nullptr;
    }
    void* x = intload_type(filename, path, type, classname, (short)ac, av, 0);
    if (x && object_classname(x) == gensym("jpatcher"))
        object_method(x, gensym("setclass"));
    return x;
}

}  // namespace

extern "C" void* newload(t_symbol* classname, long ac, t_atom* av)
{
    // Taken at once, so that whatever happens below (and any newload nested
    // in an abstraction's loading) sees no override.
    const t_fourcc usetype = s_loader_usetype;
    const short usepath = s_loader_usepath;
    s_loader_usetype = 0;
    s_loader_usepath = 0;
    if (!classname)
        return nullptr;
    // Loading an abstraction or an external may rebind the patcher being
    // built; the boxes after this one belong to the outer one.
    t_symbol* ps_patcher = gensym("#P");
    t_object* patcher = ps_patcher->thing;

    void* x = nullptr;
    if (loaded_lookup(classname, ac, av, &x))
        return x;
    if (!class_load(classname) && loaded_lookup(classname, ac, av, &x))
        return x;

    bool quiet = false;
    x = newload_fromfile(classname, ac, av, usetype, usepath, &quiet);
    if (!x && !quiet)
        object_error(gensym("#B")->thing, "%s: %s", classname->name, str_tr("No such object"));
    ps_patcher->thing = patcher;
    return x;
}
