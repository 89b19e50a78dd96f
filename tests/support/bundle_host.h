// bundle_host.h: whether this test binary can host a plug-in bundle.
#pragma once

#include <dlfcn.h>

#include "kiv/classes.h"

// A bundle binds its interface names to libkiv.so. A test binary holds the
// library's code itself: it must export the interface and answer for
// libkiv.so, or loading the bundle would bring in a second, unstarted libkiv.
inline bool binary_serves_as_libkiv()
{
    void* self = dlopen("libkiv.so", RTLD_NOW | RTLD_NOLOAD);
    bool serves = self && dlsym(self, "class_new") == (void*)&class_new;
    if (self)
        dlclose(self);
    return serves;
}
