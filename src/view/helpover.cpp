// helpover.cpp: the operator help hover and its speech-bubble box. The
// mark-up text box and the documentation button are boxes of classes not
// built yet; the hover asks for them by name and does without when missing.

#include "view/helpover.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "kiv/atom_format.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/loader.h"
#include "kiv/locate.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "view/patcherview.h"

namespace {

// Descriptions come from class data anyone can write: they are cut here.
constexpr size_t kTextMax = 4096;

t_symbol* S(const char* s) { return gensym(s); }

// State of one generated hover, used when no help file exists for the name. It owns the patcher
// and its copy of the description; box and ownerview are borrowed, and only the box is watched for
// its freeing. markup and docbutton live inside the patcher and may be null. The view is made at
// the first "vis". Callers hold the patcher, not this object, which ends when the view hides,
// documentation is opened, or the box or patcher is freed.
struct t_helpover {
    t_object ob;
    t_object* patcher;
    t_object* view;
    t_object* box;
    t_object* ownerview;
    t_symbol* helpname;
    t_symbol* ns;
    t_symbol* domain;
    t_object* markup;
    t_object* docbutton;
    char* description;
};

struct t_helpoverui {
    t_jbox b;
};

// Both stay null until helpover_initclass has run; helpover_new runs it before allocating
// anything.
t_class* s_helpover = nullptr;
t_class* s_helpoverui = nullptr;

// Escapes the five mark-up characters.
std::string entities(const char* s)
{
    std::string out;
    for (; s && *s; s++) {
        switch (*s) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += *s;
        }
    }
    return out;
}

// The description's text without its tags; unchanged when the tags do not
// pair up (not well-formed mark-up).
std::string text_of(const char* desc)
{
    std::string out;
    int depth = 0;
    for (const char* s = desc; *s; s++) {
        if (*s == '<') {
            const char* end = std::strchr(s, '>');
            if (!end)
                return desc;
            // An opening tag counts 1, a closing tag -1 and a self-closing one 0: "<b>hi</b>" goes
            // 1, 0 and gives "hi", while a lone "<br>" ends at 1 and returns the input unchanged.
            // Tag names are not compared.
            depth += s[1] == '/' ? -1 : (end[-1] == '/' ? 0 : 1);
            // Catches a closing tag that comes first: "</b>x<b>" would otherwise end at 0 and pass
            // as paired.
            if (depth < 0)
                return desc;
            s = end;
            continue;
        }
        out += *s;
    }
    return depth == 0 ? out : std::string(desc);
}

// Tags are stripped before escaping; the other way round, text_of would find no "<" left and the
// tags would show as text. The line break after the name is why the height in helpover_makepatcher
// allows one line more than the description needs.
void helpover_setmarkuptext(t_helpover* x)
{
    if (!x->markup)
        return;
    std::string name = entities(x->helpname ? x->helpname->name : "");
    std::string text = entities(text_of(x->description ? x->description : "").c_str());
    char buf[kTextMax];
    std::snprintf(buf, sizeof buf, "<a href=\"doc\" title=\"%.120s\">%s</a><br />%s<br />",
                  str_tr("Open Operator Documentation"), name.c_str(), text.c_str());
    // A private message: the text goes as it is, never through atoms.
    object_method(x->markup, S("prepend2"), buf);
}

void helpover_makepatcher(t_helpover* x)
{
    long ac = 0;
    t_atom* av = nullptr;
    atom_setparse(&ac, &av,
                  "@defrect 0 0 1000 1000 @bgcolor 1. 1. 1. 0. @presentation 0 "
                  "@boxfadetime 0 @toolbarid \"\"");
    x->patcher = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), ac, av);
    if (av)
        sysmem_freeptr(av);
    if (!x->patcher)
        return;
    object_attr_setchar(x->patcher, S("enablehscroll"), 0);
    object_attr_setchar(x->patcher, S("enablevscroll"), 0);
    // Lines of about 30 characters fill the 184-pixel column at size 11.
    size_t len = x->description ? std::strlen(x->description) : 0;
    double lineheight = 13;
    double lines = (double)(len / 30 + 1);
    // A description of 95 characters gives 95 / 30 + 1 = 4 lines and a height of (4 + 1) * 13 + 32
    // = 97. The length counts any tags too.
    double w = 200, h = (lines + 1) * lineheight + 32;
    newobject_sprintf(x->patcher, "@kivclass helpoverui @patching_rect %.2f %.2f %.2f %.2f", 0.,
                      0., w, h);
    // The text starts 16 down because helpoverui_paint keeps that strip for the bubble's point;
    // the two offsets must change together.
    x->markup = newobject_sprintf(
        x->patcher,
        "@kivclass markup @patching_rect %.2f %.2f %.2f %.2f @border 8 @fontsize 11", 0., 16., w,
        h - 16);
    if (x->markup) {
        helpover_setmarkuptext(x);
        // A click on the link comes back as "linkaction", the message helpover_initclass binds to
        // helpover_opendoc.
        object_attr_setobj(x->markup, S("listener"), &x->ob);
        object_attr_setsym(x->markup, S("listenermessage"), S("linkaction"));
    }
    x->docbutton = newobject_sprintf(
        x->patcher,
        "@kivclass navo.button @patching_rect %.2f %.2f %.2f %.2f @hint \"%s\" "
        "@activebgcolor .62 .66 .74 1.",
        w - 18, 20., 13., 13., str_tr("Open Vog Documentation"));
    // Attached so that helpover_notify hears the button's "modified", which opens the
    // documentation, and below, the patcher's "free".
    if (x->docbutton)
        object_attach_byptr_register(x, x->docbutton, S("box"));
    object_attach_byptr_register(x, x->patcher, S("nobox"));
}

// Does nothing once a view exists, so a repeated "vis" shows the same one again.
void helpover_makepatcherview(t_helpover* x)
{
    if (!x->patcher || x->view)
        return;
    t_dictionary* d = dictionary_new();
    dictionary_appendlong(d, S("autodismiss"), 1);
    dictionary_appendlong(d, S("followownerview"), 1);
    dictionary_appendfloat(d, S("borderthickness"), 0.);
    dictionary_appendfloat(d, S("bordercornersize"), 2.);
    dictionary_appendlong(d, S("candragbackground"), 0);
    dictionary_appendobject(d, S("ownerview"), x->ownerview);
    t_rect br{0, 0, 0, 0};
    if (x->box)
        jbox_get_rect_for_view(x->box, x->ownerview, &br);
    double sx = 0, sy = 0;
    // Centres the 200-wide patcher 4 units under the box: a box at x 300, y 100, 60 wide and 22
    // high gives (230, 126), and the bubble's point, 100 in, meets the box's middle at 330.
    // Without a box the rectangle stays zero and the point is (-100, 4).
    patcherview_canvas_to_screen(x->ownerview, br.x + br.width / 2 - 100, br.y + br.height + 4,
                                 &sx, &sy);
    dictionary_appendfloat(d, S("x"), sx);
    dictionary_appendfloat(d, S("y"), sy);
    t_atom a[3];
    atom_setobj(a, x->patcher);
    atom_setsym(a + 1, S("jpopupholder"));
    atom_setobj(a + 2, d);
    x->view = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 3, a);
    if (x->view)
        object_attr_setobj(x->view, S("owner"), &x->ob);
    object_free(d);
}

// Detaches before freeing the patcher; still attached, its "free" notice would enter
// helpover_notify and free this object a second time.
void helpover_free(t_helpover* x)
{
    if (x->box)
        object_detach_byptr(x, x->box);
    if (x->docbutton)
        object_detach_byptr(x, x->docbutton);
    if (x->patcher) {
        object_detach_byptr(x, x->patcher);
        object_free(x->patcher);
    }
    if (x->description)
        sysmem_freeptr(x->description);
}

void helpover_dofree(t_helpover* x, t_symbol*, short, t_atom*) { object_free(x); }

void send_deferred(t_object* o, t_symbol* s, short ac, t_atom* av) { typedmess(o, s, ac, av); }

// Called on behalf of the link or the button, both inside the patcher that the free destroys, so
// the free waits until the call has returned. The "showdoc" message is deferred on the kiv object
// rather than on x, which may be gone by then. With nothing bound to that symbol, the hover just
// closes.
void helpover_opendoc(t_helpover* x)
{
    defer_low(&x->ob, (t_deferfn)helpover_dofree, nullptr, 0, nullptr);
    t_atom a;
    atom_setsym(&a, S("vog_common_operators.kivvig.xml"));
    if (t_object* kiv = S("kiv")->thing)
        defer_low(kiv, (t_deferfn)send_deferred, S("showdoc"), 1, &a);
}

void helpover_vis(t_helpover* x)
{
    helpover_makepatcherview(x);
    if (x->view)
        object_method(x->view, S("vis"));
}

// Hiding ends the hover for good. The free is deferred since it takes away the patcher that the
// hiding view is showing.
void helpover_invis(t_helpover* x, t_object*)
{
    defer_low(&x->ob, (t_deferfn)helpover_dofree, nullptr, 0, nullptr);
}

long helpover_isvisible(t_helpover* x)
{
    return x->view ? (long)object_attr_getlong(x->view, S("visible")) : 0;
}

// Symbols are unique per string, so messages compare by pointer. Each "free" branch clears the
// pointers to what is going before it frees x, so that helpover_free does not touch them again.
t_kiv_err helpover_notify(t_helpover* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    if (msg == S("free") && sender == x->box) {
        x->box = nullptr;
        object_free(x);
    } else if (msg == S("free") && sender == x->patcher) {
        // All four pointers go together, as the button, text and view do not outlast the patcher.
        // The button is detached while its pointer is still known.
        object_detach_byptr(x, x->patcher);
        if (x->docbutton)
            object_detach_byptr(x, x->docbutton);
        x->patcher = nullptr;
        x->docbutton = nullptr;
        x->markup = nullptr;
        x->view = nullptr;
        object_free(x);
    } else if (msg == S("modified") && sender == x->docbutton) {
        helpover_opendoc(x);
    }
    return 0;
}

void* helpoverui_new(t_symbol*, long ac, t_atom* av)
{
    // Made by a patcher: (patcher, dictionary).
    t_dictionary* d = ac >= 2 ? object_dictionaryarg(ac - 1, av + 1) : nullptr;
    if (!d)
        return nullptr;
    auto* x = (t_helpoverui*)object_alloc(s_helpoverui);
    if (!x)
        return nullptr;
    // A nonzero result means failure.
    if (jbox_new(&x->b, 0x22E, ac, av)) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    attr_dictionary_process(x, d);
    // Comes last, once the attributes from the dictionary are in place.
    jbox_ready(&x->b);
    return x;
}

void helpoverui_free(t_helpoverui* x) { jbox_free(&x->b); }

void helpoverui_paint(t_helpoverui* x, t_object* view)
{
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{0, 0, 0, 0};
    // Only the size is used: drawing is in the box's own coordinates, from (0, 0).
    jbox_get_rect_for_view((t_object*)x, view, &r);
    double w = r.width, h = r.height;
    jgraphics_bubble(g, 0, 16, w, h - 16, 7, w / 2, 0, 0, 0.5, 16);
    t_jpattern* p = jgraphics_pattern_create_linear(0, 0, 0, h);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 0.47, 0.47, 0.47, 1);
    // The grey drops by 0.10 between these two stops, about as much as over the whole stretch
    // above, which makes a visible band across the middle.
    jgraphics_pattern_add_color_stop_rgba(p, 0.45, 0.36, 0.36, 0.36, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 0.55, 0.26, 0.26, 0.26, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0.16, 0.16, 0.16, 1);
    jgraphics_set_source(g, p);
    // Keeps the path, so the stroke below outlines the same bubble.
    jgraphics_fill_preserve(g);
    jgraphics_pattern_destroy(p);
    jgraphics_set_source_rgba(g, 0.25, 0.25, 0.25, 1);
    jgraphics_stroke(g);
}

}  // namespace

// Expects a name already mapped by helpover_filename, since a bare "/" fails here but its "div"
// passes. Null, empty, "a/b" and "a..b" give 0; "a.b" gives 1.
extern "C" long helpover_nameok(const char* name)
{
    if (!name || !*name)
        return 0;
    return std::strchr(name, '/') || std::strstr(name, "..") ? 0 : 1;
}

// Matches whole names only: "<=" becomes "lte", while "+=" comes back as the caller's own pointer,
// as does null.
extern "C" const char* helpover_filename(const char* name)
{
    static const char* const table[][2] = {
        {"+", "plus"}, {"-", "minus"}, {"*", "times"}, {"/", "div"},  {"%", "mod"},
        {">", "gt"},   {"<", "lt"},    {"==", "eq"},   {"!=", "noteq"}, {"<=", "lte"},
        {">=", "gte"},
    };
    for (const auto& row : table)
        if (name && !std::strcmp(name, row[0]))
            return row[1];
    return name;
}

extern "C" t_object* helpover_filesearch(t_symbol* ns, t_symbol*, t_symbol* helpname)
{
    if (!ns || !helpname)
        return nullptr;
    // An operator's file is sought only along the search path: a name that
    // could step out of it is refused ("/" itself maps to "div").
    const char* mapped = helpover_filename(helpname->name);
    if (!helpover_nameok(mapped))
        return nullptr;
    char name[512];
    // A name that does not fit is refused, so a shortened one never finds a different file. For
    // "+" the name ends in "-plus.kivhelp".
    if (std::snprintf(name, sizeof name, "%s-%s.kivhelp", ns->name, mapped) >= (int)sizeof name)
        return nullptr;
    short path = 0;
    t_fourcc type = 0;
    // Nonzero means not found, which sends helpover_new on to the generated bubble.
    if (locatefile_extended(name, &path, &type, nullptr, 0))
        return nullptr;
    t_atom args[10];
    for (t_atom& a : args)
        atom_setsym(&a, S("#"));
    return (t_object*)nameload(name, 10, args, 1);
}

// Returns a patcher either way: the one loaded from a help file, with no t_helpover behind it, or
// the generated one. Null means a missing or refused name, or a failed allocation or patcher.
extern "C" t_object* helpover_new(t_object* ownerview, t_symbol* ns, t_object* box,
                                  t_symbol* helpname, const char* description)
{
    helpover_initclass();
    if (!helpname || !helpover_nameok(helpover_filename(helpname->name))) {
        if (helpname)
            object_error(nullptr, "helpover: the help name %.64s is refused", helpname->name);
        return nullptr;
    }
    if (t_object* p = helpover_filesearch(ns, S("common"), helpname))
        return p;
    auto* x = (t_helpover*)object_alloc(s_helpover);
    if (!x)
        return nullptr;
    x->ownerview = ownerview;
    x->box = box;
    x->helpname = helpname;
    x->ns = ns;
    x->domain = S("common");
    // Keeps at most 4095 characters, so 5000 are cut to 4095. The cleared extra byte ends the
    // string, and a null description becomes an empty one.
    size_t len = description ? strnlen(description, kTextMax - 1) : 0;
    x->description = (char*)sysmem_newptrclear((long)len + 1);
    if (x->description && description)
        std::memcpy(x->description, description, len);
    // Lets the hover close itself when the box it describes is freed.
    if (box)
        object_attach_byptr_register(x, box, S("box"));
    helpover_makepatcher(x);
    return x->patcher;
}

// Can be called repeatedly, as each class is registered only while its pointer is null. It must
// run before helpover_makepatcher, which creates the bubble by its class name.
extern "C" void helpover_initclass(void)
{
    if (!s_helpover) {
        t_class* c = class_new("helpover", nullptr, (method)helpover_free,
                               (long)sizeof(t_helpover), nullptr, 0);
        class_addmethod(c, (method)helpover_vis, "vis", A_CANT, 0);
        class_addmethod(c, (method)helpover_invis, "patcherview_invis", A_CANT, 0);
        class_addmethod(c, (method)helpover_isvisible, "isvisible", A_CANT, 0);
        class_addmethod(c, (method)helpover_notify, "notify", A_CANT, 0);
        class_addmethod(c, (method)helpover_opendoc, "linkaction", A_CANT, 0);
        class_register(S("nobox"), c);
        s_helpover = c;
    }
    if (!s_helpoverui) {
        t_class* c = class_new("helpoverui", (method)helpoverui_new, (method)helpoverui_free,
                               (long)sizeof(t_helpoverui), nullptr, A_GIMME, 0);
        jbox_initclass(c, 0);
        class_addmethod(c, (method)helpoverui_paint, "paint", A_CANT, 0);
        class_register(S("box"), c);
        s_helpoverui = c;
    }
}
