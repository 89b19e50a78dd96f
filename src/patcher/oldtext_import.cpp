// oldtext_import.cpp: the patcher's side of old patcher text. Each "#P" line
// is a message to the patcher being built: the creator words turn old box
// arguments into box dictionaries, so old boxes are the boxes a dictionary
// makes; "connect" and "fasten" make cords by box position; the rest set the
// last box or cord, the window font and the end of the patcher.

#include <cstring>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/atom_format.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "graphics/font_numbers.h"
#include "kernel/dispatch_internal.h"
#include "kernel/inlets_internal.h"
#include "object/object_internal.h"
#include "patcher/box_internal.h"
#include "patcher/oldtext_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"
#include "kiv/jpatcher_accessors.h"

extern "C" KIV_API void set_jrgba_from_boxcolor_index(long index, t_jrgba* c);

namespace {

t_jpatcher* as_patcher(t_object* p)
{
    return jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

// Old font numbers that mean "the number the box names".
constexpr uint16_t kNoFontTable = 0xFFFF;
constexpr uint16_t kBoxFontNumber = 65436;
constexpr uint16_t kMappedFontNumber = 65336;

double atom_or_zero(long ac, const t_atom* av, long i)
{
    return i < ac ? atom_getfloat(av + i) : 0;
}

// The box list of the patcher being connected, as an array: an old file
// names both ends of each cord by list position, and walking the list for
// each would make an import quadratic. Rebuilt whenever the list's size or
// ends differ; forgotten when the patcher ends its import or goes.
struct BoxPositions {
    t_jpatcher* patcher = nullptr;
    long size = -1;
    void* head = nullptr;
    void* tail = nullptr;
    std::vector<t_object*> boxes;
};

BoxPositions s_positions;


// A box given by position in the box list (0 the newest) or as an object.
t_object* box_at(t_jpatcher* x, const t_atom* a)
{
    if (atom_gettype(a) == A_OBJ)
        return static_cast<t_object*>(atom_getobj(a));
    if (atom_gettype(a) != A_LONG)
        return nullptr;
    t_atom_long n = atom_getlong(a);
    long size = (long)linklist_getsize(x->boxlist);
    if (n < 0 || n >= size)
        return nullptr;
    BoxPositions& c = s_positions;
    void* head = x->boxlist->head;
    void* tail = x->boxlist->tail;
    if (c.patcher != x || c.size != size || c.head != head || c.tail != tail) {
        c.patcher = x;
        c.size = size;
        c.head = head;
        c.tail = tail;
        c.boxes.clear();
        c.boxes.reserve((size_t)size);
        // Main thread only, as all box list changes are.
        for (t_llelem* e = x->boxlist->head; e; e = e->next)
            c.boxes.push_back(static_cast<t_object*>(e->thing));
        if ((long)c.boxes.size() != size) {
            c.patcher = nullptr;
            return static_cast<t_object*>(linklist_getindex(x->boxlist, (long)n));
        }
    }
    return c.boxes[(size_t)n];
}

bool box_atom(const t_atom* a) { return atom_gettype(a) == A_OBJ || atom_gettype(a) == A_LONG; }

// The source outlet's own connections answer whether the cord exists, so
// an import of n cords does not scan n cords each time.
bool cord_exists(t_jpatcher* x, t_object* src, long outlet, t_object* dst, long inlet)
{
    auto* o = static_cast<t_outlet*>(jbox_getoutlet(reinterpret_cast<t_jbox*>(src), outlet));
    void* receiver = jbox_getinlet(reinterpret_cast<t_jbox*>(dst), inlet);
    if (o && receiver) {
        for (t_dll* d = o->o_connections; d; d = d->d_next)
            if (d->d_receiver == receiver && !(d->d_flags & DLL_FLAG_GONE))
                return true;
        return false;
    }
    // A placeholder end has no kernel connection to look at.
    for (long i = 0, n = (long)linklist_getsize(x->linelist); i < n; i++) {
        auto* l = static_cast<t_jpatchline*>(linklist_getindex(x->linelist, i));
        if (l && l->box1 == src && l->outletnum == outlet && l->box2 == dst &&
            l->inletnum == inlet)
            return true;
    }
    return false;
}

void set_line_color(t_object* line, const t_jrgba& c)
{
    t_atom a[4];
    atom_setfloat(a, c.red);
    atom_setfloat(a + 1, c.green);
    atom_setfloat(a + 2, c.blue);
    atom_setfloat(a + 3, c.alpha);
    object_attr_setvalueof(line, ps_color, 4, a);
}

struct PoundP {
    t_symbol* sym = gensym("#P");
    t_object* saved = sym->thing;
    explicit PoundP(t_object* p) { sym->thing = p; }
    ~PoundP() { sym->thing = saved; }
};

}  // namespace

extern "C" void jpatcher_forgetboxpositions(t_object* p)
{
    if (!p || s_positions.patcher == reinterpret_cast<t_jpatcher*>(p)) {
        s_positions.patcher = nullptr;
        s_positions.boxes.clear();
    }
}

// ---- fonts of old boxes ----

extern "C" KIV_API long jpatcher_getboxfont(t_object* p, short fontnum, double* size,
                                            t_symbol** name)
{
    t_jpatcher* x = as_patcher(p);
    t_jpatcher_oldfont* f = x ? x->oldfont : nullptr;
    if (!f || f->fontnum == kNoFontTable) {
        if (name)
            *name = fontinfo_getname((uint16_t)fontnum);
        return fontnum;
    }
    if (size)
        *size = fontinfo_getsize((long)f->fontsize);
    t_symbol* tablename = f->fontname ? f->fontname : gensym("");
    if (name) {
        *name = tablename;
        if (f->fontnum == kBoxFontNumber || f->fontnum == 0) {
            t_symbol* own = fontinfo_getname((uint16_t)fontnum);
            *name = own && own->name[0] ? own : tablename;
        }
    }
    return 0;
}

extern "C" KIV_API void jpatcher_clearsetfont(t_object* p)
{
    if (t_jpatcher* x = as_patcher(p))
        if (x->oldfont)
            x->oldfont->fontnum = kNoFontTable;
}

// The "setfont" word of "window": the font of the boxes that follow.
void jpatcher_window_setfont(t_jpatcher* x, long ac, t_atom* av)
{
    if (ac < 2 || atom_gettype(av + 1) != A_SYM || !x->oldfont)
        return;
    t_symbol* name = atom_getsym(av + 1);
    long number;
    if (name == gensym("Sans Serif")) {
        name = x->default_fontname ? x->default_fontname : gensym("Arial");
        number = fontinfo_getnumber(name);
    } else {
        char mapped = 0;
        t_symbol* to = fontmap_getmapping(name, &mapped);
        if (mapped) {
            name = to;
            number = kMappedFontNumber;
        } else {
            number = fontinfo_getnumber(name);
        }
    }
    x->oldfont->fontname = name;
    x->oldfont->fontnum = (uint16_t)(number < 0 ? kBoxFontNumber : number);
    if (ac > 2 && (atom_gettype(av + 2) == A_LONG || atom_gettype(av + 2) == A_FLOAT))
        x->oldfont->fontsize = atom_getfloat(av + 2);
}

// ---- argument converters of the box classes ----

extern "C" KIV_API long jnewobj_stdargs(t_dictionary* d, t_symbol* s, long ac, t_atom* av)
{
    if (!d)
        return 0;
    if (ac < 0 || !av)
        ac = 0;
    t_object* p = nullptr;
    dictionary_getobject(d, gensym("#P"), &p);
    if (s == gensym("newobj"))
        dictionary_appendlong(d, gensym("donewobj"), 1);
    t_atom r[4];
    atom_setfloat(r, (float)atom_or_zero(ac, av, 0));
    atom_setfloat(r + 1, (float)atom_or_zero(ac, av, 1));
    atom_setfloat(r + 2, (float)atom_or_zero(ac, av, 2));
    atom_setfloat(r + 3, 0);
    dictionary_appendatoms(d, ps_patching_rect, 4, r);
    long font = ac > 3 ? (long)atom_getlong(av + 3) : 0;
    double size = fontinfo_getsize(font & 0xFFFF);
    t_symbol* name = nullptr;
    jpatcher_getboxfont(p, (short)((font >> 16) & 0xFFFF), &size, &name);
    dictionary_appendsym(d, gensym("fontname"), name ? name : gensym("Arial"));
    dictionary_appendfloat(d, gensym("fontsize"), size);
    if (t_jpatcher* x = as_patcher(p))
        dictionary_appendlong(d, gensym("linecount"), x->oldlinecount);
    if (ac > 4) {
        long length = 0;
        char* text = nullptr;
        if (!atom_gettext(ac - 4, av + 4, &length, &text, 0) &&
            text && text[0])
            dictionary_appendstring(d, gensym("text"), text);
        if (text)
            sysmem_freeptr(text);
    }
    return 0;
}

// ---- creating boxes ----

extern "C" KIV_API t_object* jpatcher_newinstance(t_object* p, t_symbol* s, long ac, t_atom* av)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !s)
        return nullptr;
    if (ac < 0 || !av)
        ac = 0;
    t_symbol* classname = s;
    bool twobyte = false;
    if (s == gensym("user")) {
        if (ac < 1 || atom_gettype(av) != A_SYM)
            return nullptr;
        classname = atom_getsym(av);
        av++;
        ac--;
        if (classname == gensym("com")) {
            classname = gensym("comment");
            twobyte = true;
        }
    } else if (s == gensym("preset") && gensym("_preset")->thing) {
        return nullptr;
    } else if (s == gensym("vpicture")) {
        classname = gensym("fpic");
    }

    PoundP bound(p);
    short olddefault = path_getdefault();
    if (x->path)
        path_setdefault((short)x->path, 0);

    std::vector<t_atom> atoms(1);
    atom_setobj(&atoms[0], p);
    if (twobyte) {
        atoms.emplace_back();
        atom_setsym(&atoms.back(), gensym("twobytecomment"));
    }
    atoms.insert(atoms.end(), av, av + ac);

    t_class* c = class_findbyname_casefree(x->classnamespace, classname);
    // The creator words make boxes. A class of the name space that makes no
    // box ("#P user t b" names the trigger) would make an object that no box
    // list holds and that would be written to as a box: such a class fails as
    // an unknown one does, with a placeholder.
    if (c && !class_is_ui(c))
        c = nullptr;
    t_dictionary* d = nullptr;
    if (c && (c->c_flags & CLASS_FLAG_NEWDICTIONARY)) {
        d = dictionary_new();
        dictionary_appendobject_flags(d, gensym("#P"), p, OBJ_FLAG_REF);
        atom_setobj(&atoms[0], d);
        if (s == gensym("newex") || s == gensym("newobj")) {
            jnewobj_stdargs(d, s, ac, av);
            atoms.resize(1);
        }
    }
    t_object* made = nullptr;
    if (c)
        made = static_cast<t_object*>(object_new_typed_flags(
            x->classnamespace, class_nameget(c), (long)atoms.size(), atoms.data(), 1));
    if (d) {
        dictionary_chuckentry(d, gensym("#P"));
        object_free(d);
    }
    if (!made) {
        t_dictionary* bogus = dictionary_new();
        t_atom r[4];
        atom_setfloat(r, atom_or_zero(ac, av, 0));
        atom_setfloat(r + 1, atom_or_zero(ac, av, 1));
        atom_setfloat(r + 2, 100);
        atom_setfloat(r + 3, 20);
        dictionary_appendatoms(bogus, ps_patching_rect, 4, r);
        made = jpatcher_makejuibogus(p, classname, bogus);
        object_free(bogus);
    }
    if (x->path)
        path_setdefault(olddefault, 0);
    if (!made)
        return nullptr;
    auto* b = reinterpret_cast<t_jbox*>(made);
    if (x->pasteoffset[0] != 0 || x->pasteoffset[1] != 0) {
        t_rect r;
        jbox_getrect(b, ps_patching_rect, &r);
        jbox_setrect(b, ps_patching_rect, r.x + x->pasteoffset[0], r.y + x->pasteoffset[1],
                     r.width, r.height);
    }
    x->lastbox = made;
    if (x->newobjects && linklist_objptr2index(x->newobjects, made) < 0)
        linklist_append(x->newobjects, made);
    if (x->hidenew)
        jbox_set_hidden(made, 1);
    return made;
}

// ---- cords ----

extern "C" KIV_API long jpatcher_connectobj(t_object* p, t_object* src, long outlet,
                                            t_object* dst, long inlet, long, long color,
                                            long hidden)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !src || !dst)
        return -1;
    if (cord_exists(x, src, outlet, dst, inlet))
        return -1;
    t_atom a[5];
    atom_setobj(a, p);
    atom_setobj(a + 1, src);
    atom_setlong(a + 2, outlet);
    atom_setobj(a + 3, dst);
    atom_setlong(a + 4, inlet);
    auto* line =
        static_cast<t_object*>(object_new_typed(gensym("nobox"), ps_jpatchline, 5, a));
    x->lastline = line;
    if (!line)
        return -1;
    if (color) {
        t_jrgba c;
        // Cord colour n is palette entry n - 1, the palette counted from 1.
        set_jrgba_from_boxcolor_index(color - 1, &c);
        set_line_color(line, c);
    }
    if (hidden) {
        t_atom h;
        atom_setlong(&h, 1);
        object_attr_setvalueof(line, ps_hidden, 1, &h);
    }
    return 0;
}

extern "C" KIV_API long jpatcher_connect(t_object* p, t_symbol*, long ac, t_atom* av)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return -1;
    bool shape = av && ac >= 4 && box_atom(av) && atom_gettype(av + 1) == A_LONG &&
                 box_atom(av + 2) && atom_gettype(av + 3) == A_LONG &&
                 (ac == 4 || atom_gettype(av + 4) == A_LONG);
    if (!shape) {
        post("patcher: connect: invalid arguments");
        return -1;
    }
    long color = 0;
    long hidden = x->hidenew ? 1 : 0;
    if (ac >= 5) {
        auto n = (short)(atom_getlong(av + 4) & 0xFFFF);
        hidden = n < 0 ? 1 : 0;
        color = n < 0 ? 0 : n;
    }
    return jpatcher_connectobj(p, box_at(x, av), (long)atom_getlong(av + 1), box_at(x, av + 2),
                               (long)atom_getlong(av + 3), 0, color, hidden);
}

extern "C" KIV_API long jpatcher_fasten(t_object* p, t_symbol* s, long ac, t_atom* av)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return -1;
    x->lastline = nullptr;
    long r = jpatcher_connect(p, s, ac < 4 ? ac : 4, av);
    if (r || !x->lastline || ac <= 4)
        return r;
    long n = (ac - 4) & ~1L;
    if (n) {
        std::vector<t_atom> points((size_t)n);
        for (long i = 0; i < n; i++)
            atom_setfloat(&points[(size_t)i], (double)atom_getlong(av + 4 + i));
        object_attr_setvalueof(x->lastline, ps_midpoints, n, points.data());
    }
    return 0;
}

extern "C" KIV_API void jpatcher_lcolor(t_object* p, long n)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !x->lastline)
        return;
    t_jrgba c;
    if (n == 1)
        c = t_jrgba{0.6667, 0.6667, 0.6667, 1};
    else if (n <= 0)
        c = x->default_plcolor;
    else
        set_jrgba_from_boxcolor_index(n, &c);
    set_line_color(x->lastline, c);
}

// ---- the last box, hidden creation and the rest ----

extern "C" KIV_API void jpatcher_noclick(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (x && x->lastbox)
        jbox_set_ignoreclick(x->lastbox, 1);
}

extern "C" KIV_API void jpatcher_hidden(t_object* p, t_symbol*, long ac, t_atom* av)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || ac < 1 || !av || atom_gettype(av) != A_SYM)
        return;
    long saved = x->hidenew;
    x->hidenew = 1;
    t_atom rv;
    object_method_typed(p, atom_getsym(av), ac - 1, av + 1, &rv);
    x->hidenew = saved;
}

namespace {

void patcher_background(t_jpatcher* x)
{
    if (auto* b = static_cast<t_object*>(linklist_getindex(x->boxlist, 0)))
        jbox_set_background(b, 1);
}

void patcher_origin(t_jpatcher*, t_symbol*, long, t_atom*) {}

void patcher_setbglock(t_jpatcher* x, long flag) { jpatcher_setbglocked(&x->ob, (char)flag); }

void set_box_attr(t_jpatcher* x, const char* name, long ac, t_atom* av)
{
    if (x->box && object_attr_get(x->box, gensym(name)))
        object_attr_setvalueof(x->box, gensym(name), ac, av);
}

void patcher_border(t_jpatcher* x, long width)
{
    t_atom a;
    atom_setlong(&a, width);
    set_box_attr(x, "border", 1, &a);
}

void patcher_offset(t_jpatcher* x, long dx, long dy)
{
    t_atom a[2];
    atom_setlong(a, dx);
    atom_setlong(a + 1, dy);
    set_box_attr(x, "offset", 2, a);
}

// The evaluation's result: the loader takes the patcher a text ends with.
t_object* patcher_pop(t_jpatcher* x, long show)
{
    // A patcher ended already (the one a paste goes into is) gives the text
    // back to its enclosing patcher but is not queued for its loadbang a
    // second time: the queue would keep it once freed.
    if (!x->importing) {
        gensym("#P")->thing = x->enclosingpatcher;
        gensym("#B")->thing = x->enclosingbox;
        g_kiv_newest = &x->ob;
        return &x->ob;
    }
    jpatcher_pop(x, show);
    return &x->ob;
}

}  // namespace

extern "C" t_object* jpatcher_finishimport(t_object* outer)
{
    t_symbol* bindp = gensym("#P");
    t_object* finished = nullptr;
    // Each pop binds the enclosing patcher again, so this ends at the outer
    // binding or at anything that is not a patcher being imported.
    while (bindp->thing && bindp->thing != outer) {
        t_jpatcher* x = as_patcher(bindp->thing);
        if (!x || !x->importing)
            break;
        finished = patcher_pop(x, 0);
    }
    return finished;
}

extern "C" void jpatcher_registerinternals(t_class* c)
{
    const char* const creators[] = {"button", "toggle",  "slider", "message",  "newobj",
                                    "newex",  "comment", "number", "flonum",   "inlet",
                                    "outlet", "user",    "bpatcher", "vpicture", "preset"};
    for (const char* word : creators)
        class_addmethod(c, (method)jpatcher_newinstance, word, A_GIMME, 0);
    class_addmethod(c, (method)jpatcher_connect, "connect", A_GIMME, 0);
    class_addmethod(c, (method)jpatcher_fasten, "fasten", A_GIMME, 0);
    class_addmethod(c, (method)patcher_pop, "pop", A_DEFLONG, 0);
    class_addmethod(c, (method)jpatcher_hidden, "hidden", A_GIMME, 0);
    class_addmethod(c, (method)jpatcher_lcolor, "lcolor", A_LONG, 0);
    class_addmethod(c, (method)jpatcher_noclick, "noclick", 0);
    class_addmethod(c, (method)patcher_background, "background", 0);
    class_addmethod(c, (method)patcher_origin, "origin", A_GIMME, 0);
    class_addmethod(c, (method)patcher_setbglock, "setbglock", A_LONG, 0);
    class_addmethod(c, (method)patcher_border, "border", A_LONG, 0);
    class_addmethod(c, (method)patcher_offset, "offset", A_LONG, A_LONG, 0);
}
