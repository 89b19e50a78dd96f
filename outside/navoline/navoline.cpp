// navoline.cpp: the "navo.line" box, a horizontal line across the middle of
// its box in its "color", one pixel thick whatever the box's height.

#include "kiv/kernel.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/bundle.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"

#include <cstddef>

namespace {

// The box header b has to stay the first member, because the object is passed both as a t_navoline
// and as a plain t_object pointer. The color attribute writes its four doubles straight into color
// by offset.
typedef struct _navoline {
    t_jbox b;
    t_jrgba color;
} t_navoline;

t_class* s_class = nullptr;

t_symbol* S(const char* s) { return gensym(s); }

void navoline_paint(t_navoline* x, t_object* view)
{
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    // The cast drops the fraction, so the line fills one whole row of pixels instead of blurring
    // over two: a height of 6 or 7 gives y = 3. A box less than 1 high draws at 0.
    const double y = r.height >= 1 ? (double)(long)(r.height / 2) : 0;
    jgraphics_rectangle(g, 0, y, r.width, 1);
    jgraphics_set_source_jrgba(g, &x->color);
    jgraphics_fill(g);
}

void* navoline_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto* x = (t_navoline*)object_alloc(s_class);
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, JBOX_NOFRAME | JBOX_GROWBOTH, ac, av)) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    // The default has to come before attr_dictionary_process, which then overwrites it with a
    // color saved in the dictionary.
    x->color = t_jrgba{0.6, 0.6, 0.6, 1};
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void navoline_free(t_navoline* x) { jbox_free(&x->b); }

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    t_class* c = class_new("navo.line", (method)navoline_new, (method)navoline_free,
                           (long)sizeof(t_navoline), nullptr, A_GIMME, 0);
    if (!c)
        return -1;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, (method)navoline_paint, "paint", A_CANT, 0);
    class_addattr(c, attr_offset_array_new("color", S("float64"), 4, 0, nullptr,
                                           (method)jgraphics_attr_setrgba, 0,
                                           (long)offsetof(t_navoline, color)));
    class_attr_addattr_parse(c, "color", "style", "symbol", 0, "rgba");
    // At this default height of 6 the line is drawn at y = 3.
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 100. 6.");
    if (class_register(S("box"), c))
        return -1;
    // navoline_new allocates from s_class, so it is set only once registration has succeeded.
    s_class = c;
    return 0;
}
