// audio_external_bundle.cpp: a bundle linked to libkiv alone that uses the
// audio glue as an audio external does: classes made by name, methods
// called directly. Its main takes the run record of the test that loads it
// (audio_external_test.cpp) in place of a bundle.

#include <cstring>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/bundle.h"
#include "kiv/objects.h"
#include "kiv/paths.h"

namespace {

struct ExternalRun {
    const char* path;   // a raw file to write and read back
    long opened;
    long format;
    long length;
    float values[4];
    long typecount;
};

template <typename R, typename... A>
R call(t_object* x, const char* name, A... args)
{
    method m = object_getmethod(x, gensym(name));
    return m ? ((R(*)(t_object*, A...))(void (*)(void))m)(x, args...) : R();
}

}  // namespace

KIV_BUNDLE_MAIN(arg)
{
    auto* run = (ExternalRun*)arg;
    short folder = 0;
    char name[PATH_NAME_SIZE];
    if (path_frompathname(run->path, &folder, name))
        return 1;
    auto* sf = (t_object*)object_new(gensym("nobox"), gensym("jsoundfile"));
    if (!sf)
        return 1;
    const float written[4] = {0.5f, -0.5f, 0.25f, -0.25f};
    call<long>(sf, "open", folder, (const char*)name, 1L, 0L);
    call<void>(sf, "format", (t_fourcc)KIV_FOURCC('D', 'A', 'T', 'A'));
    call<long>(sf, "writefloats", written, 2L, 2L, 32L, 1L);
    run->opened = call<long>(sf, "open", folder, (const char*)name, 1L, 0L);
    run->format = call<long>(sf, "getformat");
    run->length = call<long>(sf, "getlength");
    object_attr_setlong(sf, gensym("forcefloat"), 1);
    call<void>(sf, "readfloats", run->values, 0L, 4L, 1L);
    object_free(sf);

    auto* types = (t_object*)object_new(gensym("nobox"), gensym("jaw_typelist"));
    t_symbol** names = nullptr;
    run->typecount = -1;
    if (types) {
        call<void>(types, "gettypes", &names, &run->typecount);
        object_free(types);
    }
    return 0;
}
