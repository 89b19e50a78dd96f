// testpost_bundle.cpp: a bundle built like every plug-in. Its main binds the
// symbol "testpost" to the bundle it was given and posts a line, both through
// names resolved from libkiv when the bundle is loaded.

#include "kiv/kernel.h"

KIV_BUNDLE_MAIN(bundle)
{
    t_symbol* s = gensym("testpost");
    s->thing = static_cast<t_object*>(bundle);
    post("testpost: loaded as %s", s->name);
    return 0;
}
