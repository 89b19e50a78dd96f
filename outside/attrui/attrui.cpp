// attrui.cpp: the "attrui" box: it keeps the name of the attribute it is
// for in its `attr` attribute and shows that name.

#include "kiv/kernel.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/bundle.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"

#include <cstddef>

namespace {

// Draws a one-line label box whose text is the name of the symbol held in attr. Module entry
// builds and registers the class, then publishes it in s_class, which attrui_new allocates from. A
// new box first gets a default symbol, then its dictionary is applied through attr_set, and
// attrui_paint later reads the result. Painting changes nothing in the box; only construction and
// attr_set write attr.
typedef struct _attrui {
    t_jbox b;
    t_symbol* attr;
} t_attrui;

t_class* s_class = nullptr;

t_symbol* S(const char* s) { return gensym(s); }

void attrui_paint(t_attrui* x, t_object* view)
{
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    const t_jrgba fill{.87, .87, .87, 1}, frame{.5, .5, .5, 1}, ink{0, 0, 0, 1};
    // The half-unit inset centres the one-unit frame line within whole pixels: a 150 by 22 box is
    // outlined from 0.5 to 149.5 across and 0.5 to 21.5 down, so the edges are not cut.
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1, r.height - 1);
    jgraphics_set_source_jrgba(g, &fill);
    // Keeps the path, so the stroke below outlines the same rectangle.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_jrgba(g, &frame);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    t_symbol* family = jbox_get_fontname(&x->b.b_ob);
    double size = jbox_get_fontsize(&x->b.b_ob);
    t_jfont* font = jfont_create(family && family->name[0] ? family->name : "Arial", 0, 0,
                                 size > 0 ? size : 12);
    if (!font)
        return;
    if (t_jtextlayout* t = jtextlayout_withbgcolor(g, &fill)) {
        jtextlayout_settextcolor(t, &ink);
        jtextlayout_set(t, x->attr ? x->attr->name : "", font, 4, 0, r.width - 8, r.height,
                        JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED,
                        0);
        jtextlayout_draw(t, g);
        jtextlayout_destroy(t);
    }
    jfont_destroy(font);
}

t_kiv_err attr_set(t_attrui* x, t_object*, long ac, t_atom* av)
{
    // No atoms, or a first atom that is not a symbol, resets the name instead of failing; further
    // atoms are ignored.
    x->attr = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : S("");
    jbox_redraw(&x->b);
    return 0;
}

void* attrui_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto* x = (t_attrui*)object_alloc(s_class);
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, 0, ac, av)) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    // Set before the dictionary is processed, so a dictionary without attr still leaves a valid
    // symbol, while a saved name replaces it.
    x->attr = S("");
    outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void attrui_free(t_attrui* x) { jbox_free(&x->b); }

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    t_class* c = class_new("attrui", (method)attrui_new, (method)attrui_free,
                           (long)sizeof(t_attrui), nullptr, A_GIMME, 0);
    if (!c)
        return -1;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FONTATTR);
    class_addmethod(c, (method)attrui_paint, "paint", A_CANT, 0);
    class_addattr(c, attr_offset_new("attr", S("symbol"), 0, nullptr, (method)attr_set,
                                     (long)offsetof(t_attrui, attr)));
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 150. 22.");
    if (class_register(S("box"), c))
        return -1;
    s_class = c;
    return 0;
}
