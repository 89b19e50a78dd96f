// help_entries.cpp: the help, reference and query entry points of objects
// and class names. This edition opens no help patchers or reference pages:
// the names are looked up as the documentation would look them up, and
// nothing more happens; only the file query reaches the application object.

#include <string>

#include "kiv/kernel.h"
#include "kiv/jpatcher_accessors.h"
#include "docs/refpage.h"
#include "kernel/creation_internal.h"
#include "object/object_internal.h"
#include "patcher/help_entries_internal.h"

namespace {

void (*s_refpagelistener)(const char*) = nullptr;

}  // namespace

extern "C" void openrefpage_test_listen(void (*fn)(const char* name)) { s_refpagelistener = fn; }

extern "C" KIV_API void openhelp(const char*) {}

// No reference pages open here; a test may hear the name asked for.
extern "C" KIV_API void openrefpage(const char* name)
{
    if (s_refpagelistener)
        s_refpagelistener(name);
}
extern "C" KIV_API void openrefbar(const char*) {}
extern "C" KIV_API void object_openquery(t_object*) {}

extern "C" KIV_API void object_openhelp(t_object* o)
{
    char name[1024] = "";
    object_gethelpfilename(o, name);
}

extern "C" KIV_API void object_openrefpage(t_object* o)
{
    char name[1024] = "";
    object_gethelpfilename(o, name);
}

extern "C" KIV_API void object_getrefpagefilename(t_object* o, char* name)
{
    object_gethelpfilename(o, name);
}

extern "C" KIV_API void classname_openrefpage(t_symbol* classname)
{
    if (classname)
        object_refpage_objname2objname(classname);
}

extern "C" KIV_API void classname_openhelp(t_symbol* classname)
{
    if (!classname)
        return;
    char help[1024] = "";
    if (!nametab_helpname(help, (long)sizeof help, classname))
        class_getifloaded(gensym("box"), classname);
}

extern "C" KIV_API void classname_openquery(t_symbol* classname)
{
    t_object* kiv = gensym("kiv")->thing;
    if (!classname || !kiv)
        return;
    // The query is one atom made from the name, never text parsed again: a
    // name holding quotes or an "@" would otherwise change the message.
    const std::string head = "@default_query";
    std::string query = "ezquery text contains " + std::string(classname->name);
    const size_t room = 1023 - head.size() - 3;  // the blank and the two quotes
    if (query.size() > room)
        query.resize(room);
    t_atom a[2];
    atom_setsym(a, gensym(head.c_str()));
    atom_setsym(a + 1, gensym(query.c_str()));
    typedmess(kiv, gensym("newfilebrowser"), 2, a);
}
