// mgraphics.cpp: the message painter. Each message of a drawing call's name
// is forwarded, through a table filled once, to that call on the object's
// context: its own image surface, or the context an owner box hands it
// while the box paints. Object-valued messages (patterns, saved paths, SVG
// drawings, images named by reference) are here too.

#include "graphics/mgraphics.h"

#include "graphics/graphics_internal.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/linklist.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/message_text.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"

namespace {

// Two kinds of object share this layout. One made with a size owns a surface and a context; one
// made with an owner starts with neither and draws through whatever context is put in `jgraphics`.
// That field is the one the drawing messages use, and it may be null, which the message dispatcher
// reports as an error. `size` is the extent that relative coordinates are scaled by. The object
// header must stay first, because the code casts to and from t_object.
struct t_mgraphics {
    t_object ob;
    void* obex;
    long autosketch;
    long autopaint;
    long autofill;
    long relative_coords;
    t_jgraphics* jgraphics;
    t_jsurface* surface;
    t_object* owner;
    long sizecount;  // always 2: the size attribute is a fixed pair
    long size[2];
    // The context made on the own surface: code may hand the object another
    // one for a while, which is never the object's to destroy.
    t_jgraphics* owncontext;
};

// Owns its pattern, which is destroyed with the object. A wrapper created by class name holds
// null, so the handlers must accept an empty one.
struct t_mgraphics_pattern {
    t_object ob;
    t_jpattern* pattern;
};

// Owns a copied path in the same way. It has no messages of its own: it comes from copy_path and
// is handed back to append_path.
struct t_mgraphics_path {
    t_object ob;
    t_jpath* path;
};

struct t_mgraphics_svg {
    t_object ob;
    t_jsvg* svg;
    long loaded;
};

using t_converter = void (*)(t_mgraphics* x, double* v);
using t_handler = void (*)(t_mgraphics* x, t_symbol* s, long argc, t_atom* argv);

// One drawing message. If `handler` is set it does the whole call and `fn` is not looked at;
// otherwise `argcount` numbers are read, converted in place by `relative` when relative
// coordinates are on, and passed to `fn`. For a handler `argcount` is just the least number of
// atoms. `fill` marks closed shapes that autofill fills at once.
struct jgraphics_method_info {
    t_symbol* name;
    void (*fn)();  // takes the context and `argcount` doubles
    t_converter relative;
    t_handler handler;
    long argcount;
    long fill;
};

// Each stays null until its class is registered. mgraphics_initclass uses the first as its mark of
// being done, and the functions that wrap a pattern or a path test theirs to start the setup on
// demand.
t_class* s_mgraphics_class = nullptr;
t_class* s_pattern_class = nullptr;
t_class* s_path_class = nullptr;
t_class* s_svg_class = nullptr;
t_hashtab* _jgraphics_methods = nullptr;

// Interned symbols are unique, so a word in a message is recognised by comparing pointers with
// these, without comparing text.
struct Words {
    t_symbol *butt, *round, *square, *miter, *bevel, *bold, *italic, *none, *repeat, *reflect,
        *pad, *solid, *surface, *linear, *radial, *nobox, *brelix, *brx_matrix,
        *get_image_surface, *get_surface_private;
};
Words w;

// ---- numbers and relative coordinates ----

// Extreme, subnormal and non-finite values would reach the toolkit's
// rasteriser as nonsense; they count as 0.
double mgraphics_double(const t_atom* a)
{
    double d = atom_getfloat(a);
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    // The 11 exponent bits sit above the 52 fraction bits. Field 0 is zero or subnormal and 2047
    // is infinity or NaN; 1 and 2046, the outermost normal ranges, are dropped as well, so 3e-308
    // gives 0 while 1.0, with field 1023, passes.
    const unsigned exponent = (unsigned)((bits >> 52) & 0x7ff);
    if (exponent <= 1 || exponent >= 2046)
        return 0.;
    return d;
}

void mgraphics_doubles_from_atoms(long n, const t_atom* argv, long argc, double* out)
{
    // Places with no atom keep what the caller put there, which is how defaults work: four colour
    // places preset to 0 0 0 1 and three atoms leave alpha at 1.
    for (long i = 0; i < n && i < argc; i++)
        out[i] = mgraphics_double(argv + i);
}

double width_of(const t_mgraphics* x) { return (double)x->size[0]; }
double height_of(const t_mgraphics* x) { return (double)x->size[1]; }

// A zero height (an owner that has not set the size yet) would divide by
// zero; the value is then left as given.
bool has_size(const t_mgraphics* x) { return x->size[0] > 0 && x->size[1] > 0; }

// The vertical range is -1 to 1 and the horizontal one -width/height to width/height, with 0 in
// the middle, so a unit is half the height on both axes and circles stay round. At 200 by 100, -2
// gives 0, 0 gives 100 and 2 gives 200.
void horz_abs(t_mgraphics* x, double* v)
{
    if (has_size(x))
        *v = (*v * height_of(x) + width_of(x)) / 2.;
}
// Relative y grows upwards, absolute y downwards: at height 100, 1 gives 0, 0 gives 50 and -1
// gives 100.
void vert_abs(t_mgraphics* x, double* v)
{
    if (has_size(x))
        *v = (1. - *v) * height_of(x) / 2.;
}
// For lengths: no shift of origin, and the sign is kept. Widths use the height too, so 1 is 50
// pixels either way at 200 by 100.
void scale_abs(t_mgraphics* x, double* v)
{
    if (has_size(x))
        *v = *v * height_of(x) / 2.;
}
// For vertical offsets, where up is positive in relative terms: at height 100, 0.5 gives -25.
void vertscale_abs(t_mgraphics* x, double* v)
{
    if (has_size(x))
        *v = -*v * height_of(x) / 2.;
}
void horz_rel(t_mgraphics* x, double* v)
{
    if (!has_size(x))
        return;
    // Undoes horz_abs: at 200 by 100 the ratio a is 2, and x = 150 gives 2 * 2 * 150 / 200 - 2 =
    // 1.
    const double a = width_of(x) / height_of(x);
    *v = 2. * a * *v / width_of(x) - a;
}
void vert_rel(t_mgraphics* x, double* v)
{
    if (has_size(x))
        *v = 1. - 2. * *v / height_of(x);
}
void scale_rel(t_mgraphics* x, double* v)
{
    if (has_size(x))
        *v = 2. * *v / height_of(x);
}

// The per-message converters: which position of the numbers is which.
void conv_scale1(t_mgraphics* x, double* v) { scale_abs(x, v); }
void conv_point(t_mgraphics* x, double* v)
{
    horz_abs(x, v);
    vert_abs(x, v + 1);
}
// An offset from the current point has no origin to shift, but its y still turns over: (1, 1) at
// height 100 becomes (50, -50).
void conv_relpoint(t_mgraphics* x, double* v)
{
    scale_abs(x, v);
    vertscale_abs(x, v + 1);
}
// Both parts count as plain lengths, so y keeps its sign here, unlike in conv_relpoint: (1, 1) at
// height 100 becomes (50, 50).
void conv_translate(t_mgraphics* x, double* v)
{
    scale_abs(x, v);
    scale_abs(x, v + 1);
}
// A corner, then width and height as lengths. At 200 by 100, -2 1 4 2 becomes 0 0 200 100, the
// whole area.
void conv_rect(t_mgraphics* x, double* v)
{
    conv_point(x, v);
    scale_abs(x, v + 2);
    scale_abs(x, v + 3);
}
// Centre and radius change; the two angles behind them, v[3] and v[4], are left alone.
void conv_arc(t_mgraphics* x, double* v)
{
    conv_point(x, v);
    scale_abs(x, v + 2);
}
void conv_curve(t_mgraphics* x, double* v)
{
    conv_point(x, v);
    conv_point(x, v + 2);
    conv_point(x, v + 4);
}
void conv_relcurve(t_mgraphics* x, double* v)
{
    conv_relpoint(x, v);
    conv_relpoint(x, v + 2);
    conv_relpoint(x, v + 4);
}
void conv_roundrect(t_mgraphics* x, double* v)
{
    conv_rect(x, v);
    scale_abs(x, v + 4);
    scale_abs(x, v + 5);
}

// ---- own handlers of table messages ----

t_symbol* first_symbol(long argc, t_atom* argv)
{
    // Null stands for both a missing atom and one of another type. It equals none of the interned
    // words, so word handlers fall through to their default.
    return argc > 0 && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : nullptr;
}

void h_show_text(t_mgraphics* x, t_symbol*, long argc, t_atom* argv)
{
    if (t_symbol* s = first_symbol(argc, argv))
        jgraphics_show_text(x->jgraphics, s->name);
}

void h_text_path(t_mgraphics* x, t_symbol*, long argc, t_atom* argv)
{
    if (t_symbol* s = first_symbol(argc, argv))
        jgraphics_text_path(x->jgraphics, s->name);
}

void h_set_line_cap(t_mgraphics* x, t_symbol*, long argc, t_atom* argv)
{
    t_symbol* s = first_symbol(argc, argv);
    // Any other word, or none, selects 0, the butt cap. mgraphics_get_line_cap turns the same
    // codes back into words, so the two must agree.
    jgraphics_set_line_cap(x->jgraphics, s == w.round ? 1 : s == w.square ? 2 : 0);
}

void h_set_line_join(t_mgraphics* x, t_symbol*, long argc, t_atom* argv)
{
    t_symbol* s = first_symbol(argc, argv);
    jgraphics_set_line_join(x->jgraphics, s == w.round ? 1 : s == w.bevel ? 2 : 0);
}

t_jmatrix matrix_from_atoms(t_mgraphics* x, long argc, t_atom* argv)
{
    // Starts as the identity, in the order xx yx xy yy x0 y0, so missing numbers keep their
    // neutral value: 2 0 0 2 is a plain doubling with no offset.
    double v[6] = {1, 0, 0, 1, 0, 0};
    mgraphics_doubles_from_atoms(6, argv, argc, v);
    // Just the two offsets are lengths; the other four are ratios and stay. Patterns pass a null
    // x, as they have no size to convert by.
    if (x && x->relative_coords) {
        scale_abs(x, v + 4);
        scale_abs(x, v + 5);
    }
    t_jmatrix m;
    jgraphics_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
    return m;
}

void h_transform(t_mgraphics* x, t_symbol*, long argc, t_atom* argv)
{
    const t_jmatrix m = matrix_from_atoms(x, argc, argv);
    jgraphics_transform(x->jgraphics, &m);
}

void h_set_matrix(t_mgraphics* x, t_symbol*, long argc, t_atom* argv)
{
    const t_jmatrix m = matrix_from_atoms(x, argc, argv);
    jgraphics_set_matrix(x->jgraphics, &m);
}

// ---- image references ----

// The surface named by the leading atoms; a file name makes a temporary
// image object, which the caller frees after drawing. `argc` and `argv`
// come back past a leading `brx_matrix`.
t_jsurface* mgraphics_image_surface_from_args(long* argc, t_atom** argv, t_object** temporary)
{
    *temporary = nullptr;
    if (*argc <= 0 || !*argv)
        return nullptr;
    t_object* o = nullptr;
    if (atom_gettype(*argv) == A_SYM) {
        // The marker word is stepped over in the caller's own argc and argv, so afterwards argv[0]
        // is the image reference itself and argv + 1 the first number, marker or not.
        if (atom_getsym(*argv) == w.brx_matrix) {
            (*argc)--;
            (*argv)++;
            if (*argc <= 0)
                return nullptr;
            if (atom_gettype(*argv) != A_SYM && atom_gettype(*argv) != A_OBJ)
                return nullptr;
        }
    }
    if (atom_gettype(*argv) == A_SYM) {
        t_symbol* name = atom_getsym(*argv);
        // A name is looked up among registered objects first, so a living image wins over a file
        // of the same name. The class test comes before creation, so without a sketch_image class
        // the name just yields no surface.
        o = (t_object*)object_findregistered(w.brelix, name);
        if (!o && class_findbyname(w.nobox, gensym("sketch_image"))) {
            o = (t_object*)object_new_typed(w.nobox, gensym("sketch_image"), 1, *argv);
            *temporary = o;
        }
    } else if (atom_gettype(*argv) == A_OBJ) {
        o = (t_object*)atom_getobj(*argv);
    }
    if (!o)
        return nullptr;
    // The caller may get a temporary object even when this gives null, so it has to free that in
    // both cases.
    return (t_jsurface*)object_method(o, w.get_image_surface);
}

void free_temporary(t_object* o)
{
    if (o)
        object_free(o);
}

void h_set_source(t_mgraphics* x, t_symbol*, long argc, t_atom* argv)
{
    if (argc < 1 || atom_gettype(argv) != A_OBJ)
        return;
    if (t_jpattern* p = mgraphics_pattern_get((t_object*)atom_getobj(argv)))
        jgraphics_set_source(x->jgraphics, p);
}

void h_set_source_surface(t_mgraphics* x, t_symbol*, long argc, t_atom* argv)
{
    t_object* temporary = nullptr;
    t_jsurface* s = mgraphics_image_surface_from_args(&argc, &argv, &temporary);
    if (s) {
        double xy[2] = {0, 0};
        // argv[0] is still the image reference, so the offsets start one further on; a missing one
        // is 0.
        if (argc > 1)
            mgraphics_doubles_from_atoms(2, argv + 1, argc - 1, xy);
        jgraphics_set_source_surface(x->jgraphics, s, xy[0], xy[1]);
    }
    free_temporary(temporary);
}

// ---- the table ----

void add_method(const char* name, void (*fn)(), long argcount, t_converter relative,
                long fill = 0, t_handler handler = nullptr)
{
    // The entries are plain memory, not objects, hence the data flag when they are stored. If
    // memory runs out the message is left out of the table, and so is not registered with the
    // class.
    auto* info = (jgraphics_method_info*)sysmem_newptr(sizeof(jgraphics_method_info));
    if (!info)
        return;
    info->name = gensym(name);
    info->fn = fn;
    info->relative = relative;
    info->handler = handler;
    info->argcount = argcount;
    info->fill = fill;
    hashtab_storeflags(_jgraphics_methods, info->name, (t_object*)info, OBJ_FLAG_DATA);
}

template <typename F>
void (*fn_of(F f))()
{
    // The erased pointer may be called only after a cast back to its real type. call_drawing picks
    // that type from argcount, so the two have to match for every entry.
    return reinterpret_cast<void (*)()>(f);
}

void build_table()
{
    _jgraphics_methods = hashtab_new(29);
    if (!_jgraphics_methods)
        return;
    // The typed field makes the compiler check that the listed functions take a context and
    // nothing else; the next two lists do the same for one and two numbers.
    struct {
        const char* name;
        void (*fn)(t_jgraphics*);
    } zero[] = {
        {"new_path", jgraphics_new_path},
        {"close_path", jgraphics_close_path},
        {"identity_matrix", jgraphics_identity_matrix},
        {"save", jgraphics_save},
        {"restore", jgraphics_restore},
        {"push_group", jgraphics_push_group},
        {"pop_group_to_source", jgraphics_pop_group_to_source},
        {"fill", jgraphics_fill},
        {"fill_preserve", jgraphics_fill_preserve},
        {"paint", jgraphics_paint},
        {"stroke", jgraphics_stroke},
        {"stroke_preserve", jgraphics_stroke_preserve},
    };
    for (auto& e : zero)
        add_method(e.name, fn_of(e.fn), 0, nullptr);
    struct {
        const char* name;
        void (*fn)(t_jgraphics*, double);
        t_converter relative;
    } one[] = {
        {"set_font_size", jgraphics_set_font_size, nullptr},
        {"rotate", jgraphics_rotate, nullptr},
        {"fill_with_alpha", jgraphics_fill_with_alpha, nullptr},
        {"fill_preserve_with_alpha", jgraphics_fill_preserve_with_alpha, nullptr},
        {"paint_with_alpha", jgraphics_paint_with_alpha, nullptr},
        {"stroke_with_alpha", jgraphics_stroke_with_alpha, nullptr},
        {"stroke_preserve_with_alpha", jgraphics_stroke_preserve_with_alpha, nullptr},
        {"path_roundcorners", jgraphics_path_roundcorners, conv_scale1},
        {"set_line_width", jgraphics_set_line_width, conv_scale1},
    };
    for (auto& e : one)
        add_method(e.name, fn_of(e.fn), 1, e.relative);
    struct {
        const char* name;
        void (*fn)(t_jgraphics*, double, double);
        t_converter relative;
    } two[] = {
        {"move_to", jgraphics_move_to, conv_point},
        {"line_to", jgraphics_line_to, conv_point},
        {"rel_move_to", jgraphics_rel_move_to, conv_relpoint},
        {"rel_line_to", jgraphics_rel_line_to, conv_relpoint},
        {"translate", jgraphics_translate, conv_translate},
        {"scale", jgraphics_scale, nullptr},
    };
    for (auto& e : two)
        add_method(e.name, fn_of(e.fn), 2, e.relative);
    // From here on fn_of accepts any function type, so nothing checks the number given as
    // argcount: it must equal the count of doubles the function takes.
    add_method("set_source_rgb", fn_of(jgraphics_set_source_rgb), 3, nullptr);
    add_method("set_source_rgba", fn_of(jgraphics_set_source_rgba), 4, nullptr);
    add_method("scale_source_rgba", fn_of(jgraphics_scale_source_rgba), 4, nullptr);
    add_method("translate_source_rgba", fn_of(jgraphics_translate_source_rgba), 4, nullptr);
    // The final 1 marks a shape that is filled at once under autofill; open figures such as arc
    // and curve_to go without it.
    add_method("rectangle", fn_of(jgraphics_rectangle), 4, conv_rect, 1);
    add_method("ellipse", fn_of(jgraphics_ellipse), 4, conv_rect, 1);
    add_method("arc", fn_of(jgraphics_arc), 5, conv_arc);
    add_method("arc_negative", fn_of(jgraphics_arc_negative), 5, conv_arc);
    add_method("ovalarc", fn_of(jgraphics_ovalarc), 6, conv_rect);  // the angles stay
    add_method("curve_to", fn_of(jgraphics_curve_to), 6, conv_curve);
    add_method("rel_curve_to", fn_of(jgraphics_rel_curve_to), 6, conv_relcurve);
    add_method("rectangle_rounded", fn_of(jgraphics_rectangle_rounded), 6, conv_roundrect, 1);
    // These carry no function, so the dispatcher hands them their raw atoms. Words, objects and
    // optional numbers cannot pass through the list of doubles.
    add_method("show_text", nullptr, 1, nullptr, 0, h_show_text);
    add_method("text_path", nullptr, 1, nullptr, 0, h_text_path);
    add_method("set_line_cap", nullptr, 1, nullptr, 0, h_set_line_cap);
    add_method("set_line_join", nullptr, 1, nullptr, 0, h_set_line_join);
    add_method("transform", nullptr, 6, nullptr, 0, h_transform);
    add_method("set_matrix", nullptr, 6, nullptr, 0, h_set_matrix);
    add_method("set_source", nullptr, 1, nullptr, 0, h_set_source);
    add_method("set_source_surface", nullptr, 1, nullptr, 0, h_set_source_surface);
}

long mgraphics_jgraphics_method_info_cmp(const jgraphics_method_info* info, t_symbol* s)
{
    return info && info->name == s;
}

jgraphics_method_info* mgraphics_lookup_jgraphics_method_info(t_symbol* s)
{
    t_object* info = nullptr;
    // hashtab_lookup gives nonzero when the name is missing. A lookup before the table exists also
    // ends in null.
    if (!_jgraphics_methods || hashtab_lookup(_jgraphics_methods, s, &info))
        return nullptr;
    auto* found = (jgraphics_method_info*)info;
    return mgraphics_jgraphics_method_info_cmp(found, s) ? found : nullptr;
}

void call_drawing(void (*fn)(), t_jgraphics* g, long n, const double* v)
{
    // Calling through a function type other than the real one is undefined, so each count has its
    // own cast. A count beyond 6 would do nothing; a message with more numbers needs a new case
    // here and a larger array in the caller.
    switch (n) {
    case 0: reinterpret_cast<void (*)(t_jgraphics*)>(fn)(g); break;
    case 1: reinterpret_cast<void (*)(t_jgraphics*, double)>(fn)(g, v[0]); break;
    case 2: reinterpret_cast<void (*)(t_jgraphics*, double, double)>(fn)(g, v[0], v[1]); break;
    case 3:
        reinterpret_cast<void (*)(t_jgraphics*, double, double, double)>(fn)(g, v[0], v[1], v[2]);
        break;
    case 4:
        reinterpret_cast<void (*)(t_jgraphics*, double, double, double, double)>(fn)(
            g, v[0], v[1], v[2], v[3]);
        break;
    case 5:
        reinterpret_cast<void (*)(t_jgraphics*, double, double, double, double, double)>(fn)(
            g, v[0], v[1], v[2], v[3], v[4]);
        break;
    case 6:
        reinterpret_cast<void (*)(t_jgraphics*, double, double, double, double, double,
                                  double)>(fn)(g, v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
    default: break;
    }
}

void mgraphics_call_jgraphics_method(t_mgraphics* x, t_symbol* s, long argc, t_atom* argv)
{
    jgraphics_method_info* info = mgraphics_lookup_jgraphics_method_info(s);
    if (!info) {
        error("mgraphics: %s is an unrecognized method", s ? s->name : "");
        return;
    }
    // Extra atoms are allowed, and ignored for plain functions, while a missing one stops the
    // call. Messages without arguments may come with a null argv.
    if (argc < info->argcount || (info->argcount && !argv)) {
        error("mgraphics: not enough arguments for %s", s->name);
        return;
    }
    if (!x->jgraphics) {
        error("mgraphics: no jgraphics context");
        return;
    }
    if (info->handler) {
        info->handler(x, s, argc, argv);
    } else if (info->fn) {
        // At most six numbers: the scratch values live on the stack.
        double v[6] = {0, 0, 0, 0, 0, 0};
        mgraphics_doubles_from_atoms(info->argcount, argv, argc, v);
        // The conversion follows the reading of atoms, so a value dropped to 0 as unusable is
        // converted like a real 0: a relative x of 0 lands in the middle.
        if (info->relative && x->relative_coords)
            info->relative(x, v);
        call_drawing(info->fn, x->jgraphics, info->argcount, v);
    }
    // Runs after the shape has joined the path, so one rectangle message both adds the shape and
    // fills it when autofill is on.
    if (info->fill && x->autofill)
        jgraphics_fill(x->jgraphics);
}

// ---- answers ----


t_kiv_err answer_float(t_atom* rv, double v)
{
    // A caller with no place for the answer still gets success here, while answer_word gives -1.
    if (rv)
        atom_setfloat(rv, v);
    return 0;
}

t_kiv_err answer_word(t_atom* rv, t_symbol* s)
{
    if (!rv)
        return -1;
    atom_setsym(rv, s);
    return 0;
}

t_kiv_err answer_object(t_atom* rv, t_object* o)
{
    if (!rv) {
        // This function takes over `o`: with nowhere to put it, it is freed at once, or it would
        // leak. A null `o` leaves the answer untouched and still counts as success.
        free_temporary(o);
        return 0;
    }
    if (o)
        atom_setobj(rv, o);
    return 0;
}

void to_relative_point(t_mgraphics* x, double* v)
{
    // Points come back from the context in pixels, so this undoes what conv_point does on the way
    // in.
    if (x->relative_coords) {
        horz_rel(x, v);
        vert_rel(x, v + 1);
    }
}

// ---- directly registered messages ----

void mgraphics_init(t_mgraphics* x)
{
    x->autosketch = 0;
    x->autopaint = 1;
}

void mgraphics_redraw(t_mgraphics* x)
{
    if (x->owner)
        jbox_redraw((t_jbox*)x->owner);
}

void mgraphics_clear_surface(t_mgraphics* x)
{
    // A surface exists just for objects without an owner, so for an owned one this does nothing.
    // The area cleared is taken from `size` and starts at (0, 0).
    if (x->surface)
        jgraphics_image_surface_clear(x->surface, 0, 0, (int)x->size[0], (int)x->size[1]);
}

void mgraphics_select_font_face(t_mgraphics* x, t_symbol*, long argc, t_atom* argv)
{
    if (!x->jgraphics || argc < 1 || atom_gettype(argv) != A_SYM)
        return;
    long slant = 0, weight = 0;
    // Slant and weight may come in either order or be missing, and unknown words are skipped;
    // atoms after the third are not read.
    for (long i = 1; i < 3 && i < argc; i++) {
        t_symbol* s = atom_gettype(argv + i) == A_SYM ? atom_getsym(argv + i) : nullptr;
        if (s == w.italic)
            slant = 1;
        else if (s == w.bold)
            weight = 1;
    }
    jgraphics_select_font_face(x->jgraphics, atom_getsym(argv)->name, slant, weight);
}

t_kiv_err mgraphics_get_line_width(t_mgraphics* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    return answer_float(rv, x->jgraphics ? jgraphics_get_line_width(x->jgraphics) : -1.);
}

t_kiv_err mgraphics_get_line_cap(t_mgraphics* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    const int cap = x->jgraphics ? jgraphics_get_line_cap(x->jgraphics) : 0;
    // Without a context the answer is butt, the word for code 0; the join getter answers miter in
    // the same way.
    return answer_word(rv, cap == 1 ? w.round : cap == 2 ? w.square : w.butt);
}

t_kiv_err mgraphics_get_line_join(t_mgraphics* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    const int join = x->jgraphics ? jgraphics_get_line_join(x->jgraphics) : 0;
    return answer_word(rv, join == 1 ? w.round : join == 2 ? w.bevel : w.miter);
}

t_kiv_err mgraphics_get_current_point(t_mgraphics* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    double v[2] = {0, 0};
    if (x->jgraphics)
        jgraphics_get_current_point(x->jgraphics, v, v + 1);
    // Without a context the point is (0, 0) and is converted all the same: at 200 by 100 with
    // relative coordinates it reads -2 1.
    to_relative_point(x, v);
    return graphics_answer_floats(rv, 2, v);
}

// Shared by both directions. Missing numbers count as 0, and with no context the point comes
// through unmapped before the relative step.
t_kiv_err convert_point(t_mgraphics* x, long argc, t_atom* argv, t_atom* rv, bool to_device)
{
    double v[2] = {0, 0};
    mgraphics_doubles_from_atoms(2, argv, argc, v);
    if (x->jgraphics) {
        if (to_device)
            jgraphics_user_to_device(x->jgraphics, v, v + 1);
        else
            jgraphics_device_to_user(x->jgraphics, v, v + 1);
    }
    to_relative_point(x, v);
    return graphics_answer_floats(rv, 2, v);
}

t_kiv_err mgraphics_user_to_device(t_mgraphics* x, t_symbol*, long argc, t_atom* argv, t_atom* rv)
{
    return convert_point(x, argc, argv, rv, true);
}

t_kiv_err mgraphics_device_to_user(t_mgraphics* x, t_symbol*, long argc, t_atom* argv, t_atom* rv)
{
    return convert_point(x, argc, argv, rv, false);
}

t_kiv_err mgraphics_get_matrix(t_mgraphics* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    t_jmatrix m;
    jgraphics_matrix_init_identity(&m);
    if (x->jgraphics)
        jgraphics_get_matrix(x->jgraphics, &m);
    // This is the order matrix_from_atoms expects, so an answer can go back in through set_matrix.
    // The offsets return to relative lengths for the same reason: 50 at height 100 becomes 1, and
    // scale_abs makes it 50 again.
    double v[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    if (x->relative_coords) {
        scale_rel(x, v + 4);
        scale_rel(x, v + 5);
    }
    return graphics_answer_floats(rv, 6, v);
}

t_kiv_err mgraphics_fill_extents(t_mgraphics* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    double v[4] = {0, 0, 0, 0};
    if (x->jgraphics)
        jgraphics_fill_extents(x->jgraphics, v, v + 1, v + 2, v + 3);
    // Two opposite corners, not a corner and a size, so both pairs convert as points.
    to_relative_point(x, v);
    to_relative_point(x, v + 2);
    return graphics_answer_floats(rv, 4, v);
}

t_kiv_err mgraphics_in_fill(t_mgraphics* x, t_symbol*, long argc, t_atom* argv, t_atom* rv)
{
    if (argc < 2 || !argv) {
        error("mgraphics: in_fill needs x and y args");
        return -1;
    }
    if (!x->jgraphics)
        return -1;
    double v[2] = {0, 0};
    mgraphics_doubles_from_atoms(2, argv, argc, v);
    if (x->relative_coords) {
        horz_abs(x, v);
        vert_abs(x, v + 1);
    }
    if (rv)
        atom_setlong(rv, jgraphics_in_fill(x->jgraphics, v[0], v[1]) ? 1 : 0);
    return 0;
}

t_kiv_err mgraphics_font_extents(t_mgraphics* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    // Callers can tell failure by the type: a single -1 in place of the array of three numbers.
    if (!x->jgraphics)
        return answer_float(rv, -1.);
    t_jgraphics_font_extents e;
    jgraphics_font_extents(x->jgraphics, &e);
    const double v[3] = {e.ascent, e.descent, e.height};
    return graphics_answer_floats(rv, 3, v);
}

t_kiv_err mgraphics_text_measure(t_mgraphics* x, t_symbol*, long argc, t_atom* argv, t_atom* rv)
{
    if (!x->jgraphics || argc < 1 || !argv)
        return answer_float(rv, -1.);
    t_symbol* s = first_symbol(argc, argv);
    double v[2] = {0, 0};
    jgraphics_text_measure(x->jgraphics, s ? s->name : "", v, v + 1);
    return graphics_answer_floats(rv, 2, v);
}

t_kiv_err mgraphics_getfontlist(t_mgraphics* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    long count = 0;
    t_symbol** names = nullptr;
    // Once this succeeds the name list has to be freed here on each way out, even when it is
    // empty.
    if (t_kiv_err err = jfont_getfontlist(&count, &names))
        return err;
    if (count <= 0) {
        if (names)
            sysmem_freeptr(names);
        object_error((t_object*)x, "no fonts available");
        return -1;
    }
    // The answer is cut at 512 names: of 600 fonts the first 512 are given.
    const long n = count < 512 ? count : 512;
    std::vector<t_atom> atoms((size_t)n);
    for (long i = 0; i < n; i++)
        atom_setsym(&atoms[(size_t)i], names[i]);
    sysmem_freeptr(names);
    if (!rv)
        return 0;
    t_atomarray* aa = atomarray_new(n, atoms.data());
    if (!aa)
        return -1;
    atom_setobj(rv, aa);
    return 0;
}

t_jsurface* mgraphics_get_surface_private(t_mgraphics* x)
{
    // The target of the current context, not `surface`: while an owner's context is in place this
    // gives what that one draws on.
    return x->jgraphics ? jgraphics_get_target(x->jgraphics) : nullptr;
}

// ---- object-valued messages ----

t_kiv_err mgraphics_pattern_create_rgba(t_mgraphics*, t_symbol*, long argc, t_atom* argv,
                                        t_atom* rv)
{
    // Tested first, because a pattern made with no place to put it would have no owner.
    if (!rv)
        return 0;
    // Alpha defaults to 1, so 1 0 0 is an opaque red.
    double v[4] = {0, 0, 0, 1};
    mgraphics_doubles_from_atoms(4, argv, argc, v);
    t_jpattern* p = jgraphics_pattern_create_rgba(v[0], v[1], v[2], v[3]);
    // mgraphics_pattern_new_cant takes the pattern over even when it fails, so nothing is
    // destroyed here.
    return p ? answer_object(rv, mgraphics_pattern_new_cant(p)) : 0;
}

t_kiv_err mgraphics_pattern_create_linear(t_mgraphics*, t_symbol*, long argc, t_atom* argv,
                                          t_atom* rv)
{
    if (!rv)
        return 0;
    double v[4] = {0, 0, 0, 0};
    mgraphics_doubles_from_atoms(4, argv, argc, v);
    t_jpattern* p = jgraphics_pattern_create_linear(v[0], v[1], v[2], v[3]);
    return p ? answer_object(rv, mgraphics_pattern_new_cant(p)) : 0;
}

t_kiv_err mgraphics_pattern_create_radial(t_mgraphics*, t_symbol*, long argc, t_atom* argv,
                                          t_atom* rv)
{
    if (!rv)
        return 0;
    double v[6] = {0, 0, 0, 0, 0, 0};
    mgraphics_doubles_from_atoms(6, argv, argc, v);
    t_jpattern* p = jgraphics_pattern_create_radial(v[0], v[1], v[2], v[3], v[4], v[5]);
    return p ? answer_object(rv, mgraphics_pattern_new_cant(p)) : 0;
}

t_kiv_err mgraphics_pattern_create_for_surface(t_mgraphics*, t_symbol*, long argc, t_atom* argv,
                                               t_atom* rv)
{
    if (!rv || argc < 1)
        return 0;
    t_object* temporary = nullptr;
    t_jsurface* s = mgraphics_image_surface_from_args(&argc, &argv, &temporary);
    t_jpattern* p = s ? jgraphics_pattern_create_for_surface(s) : nullptr;
    // The image object goes before the pattern is wrapped, so the pattern must not depend on it
    // any more.
    free_temporary(temporary);
    return p ? answer_object(rv, mgraphics_pattern_new_cant(p)) : 0;
}

t_kiv_err mgraphics_pop_group(t_mgraphics* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    if (!rv || !x->jgraphics)
        return 0;
    t_jpattern* p = jgraphics_pop_group(x->jgraphics);
    return p ? answer_object(rv, mgraphics_pattern_new_cant(p)) : 0;
}

t_kiv_err mgraphics_copy_path(t_mgraphics* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    if (!rv || !x->jgraphics)
        return 0;
    t_jpath* p = jgraphics_copy_path(x->jgraphics);
    return p ? answer_object(rv, mgraphics_path_new_cant(p)) : 0;
}

void mgraphics_append_path(t_mgraphics* x, t_symbol*, long argc, t_atom* argv)
{
    if (!x->jgraphics || argc < 1 || !argv || atom_gettype(argv) != A_OBJ)
        return;
    if (t_jpath* p = mgraphics_path_get((t_object*)atom_getobj(argv)))
        jgraphics_append_path(x->jgraphics, p);
}

void mgraphics_image_surface_draw(t_mgraphics* x, t_symbol*, long argc, t_atom* argv)
{
    if (!x->jgraphics)
        return;
    t_object* temporary = nullptr;
    t_jsurface* s = mgraphics_image_surface_from_args(&argc, &argv, &temporary);
    if (s) {
        // The source is the whole image unless given. Four numbers after the reference need argc
        // 5, eight need 9: a name with 0 0 32 32 10 10 64 64 draws a 32 pixel square at twice its
        // size, at (10, 10).
        double src[4] = {0, 0, (double)jgraphics_image_surface_get_width(s),
                         (double)jgraphics_image_surface_get_height(s)};
        if (argc >= 5)
            mgraphics_doubles_from_atoms(4, argv + 1, argc - 1, src);
        double dst[4] = {src[0], src[1], src[2], src[3]};
        if (argc >= 9)
            mgraphics_doubles_from_atoms(4, argv + 5, argc - 5, dst);
        // The target alone is in drawing coordinates; the source rectangle stays in image pixels.
        if (x->relative_coords)
            conv_rect(x, dst);
        jgraphics_image_surface_draw(x->jgraphics, s, t_rect{src[0], src[1], src[2], src[3]},
                                     t_rect{dst[0], dst[1], dst[2], dst[3]});
    }
    free_temporary(temporary);
}

void mgraphics_image_surface_draw_fast(t_mgraphics* x, t_symbol*, long argc, t_atom* argv)
{
    if (!x->jgraphics)
        return;
    t_object* temporary = nullptr;
    if (t_jsurface* s = mgraphics_image_surface_from_args(&argc, &argv, &temporary))
        jgraphics_image_surface_draw_fast(x->jgraphics, s);
    free_temporary(temporary);
}

void* mgraphics_svg_new(t_symbol*, long argc, t_atom* argv);

void mgraphics_svg_render(t_mgraphics* x, t_symbol*, long argc, t_atom* argv)
{
    if (argc < 1 || !argv)
        return;
    if (atom_gettype(argv) == A_OBJ) {
        auto* o = (t_object*)atom_getobj(argv);
        // The class is checked before the cast, as any object can arrive here. An object atom ends
        // the message either way and is never tried as text.
        if (o && object_classname(o) == gensym("mgraphics_svg")) {
            if (auto* svg = ((t_mgraphics_svg*)o)->svg)
                jsvg_render(svg, x->jgraphics);
        }
        return;
    }
    // Text or a file name is parsed anew on each call and thrown away after drawing; a drawing
    // used often is better kept in an mgraphics_svg object and passed as that.
    auto* temp = (t_mgraphics_svg*)mgraphics_svg_new(nullptr, argc, argv);
    if (!temp)
        return;
    if (temp->svg)
        jsvg_render(temp->svg, x->jgraphics);
    object_free(temp);
}

// ---- creation and attributes ----

void* mgraphics_new(t_symbol*, long argc, t_atom* argv)
{
    auto* x = (t_mgraphics*)object_alloc(s_mgraphics_class);
    if (!x)
        return nullptr;
    x->autosketch = 1;
    x->autopaint = 0;
    x->autofill = 0;
    x->relative_coords = 0;
    x->jgraphics = nullptr;
    x->surface = nullptr;
    x->owner = nullptr;
    x->sizecount = 2;
    x->size[0] = x->size[1] = 0;
    x->owncontext = nullptr;
    // With an owner no surface is made and the size stays 0 by 0 until it is set; has_size then
    // keeps relative values as given.
    if (argc > 0 && argv && atom_gettype(argv) == A_OBJ) {
        x->owner = (t_object*)atom_getobj(argv);
        return x;
    }
    long width = 64, height = 64;
    if (argc > 0 && argv && (atom_gettype(argv) == A_LONG || atom_gettype(argv) == A_FLOAT)) {
        width = (long)atom_getlong(argv);
        height = argc > 1 ? (long)atom_getlong(argv + 1) : width;
    }
    // Very large sizes would allocate without bound; the toolkit's images
    // keep to what fits an int in bytes.
    auto limit = [](long v) { return v < 1 ? 1L : v > 16384 ? 16384L : v; };
    // With both sides at the upper limit, 16384 * 16384 * 4 bytes is 1073741824, below the int
    // maximum of 2147483647.
    width = limit(width);
    height = limit(height);
    x->surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (int)width, (int)height);
    x->jgraphics = x->surface ? jgraphics_create(x->surface) : nullptr;
    // Remembered apart from `jgraphics`, which may point elsewhere by the time the object is
    // freed.
    x->owncontext = x->jgraphics;
    x->size[0] = width;
    x->size[1] = height;
    return x;
}

void mgraphics_free(t_mgraphics* x)
{
    // An owned object made no surface or context of its own, so there is nothing to release.
    if (x->owner)
        return;
    // The context goes before the surface it draws on.
    if (x->owncontext)
        jgraphics_destroy(x->owncontext);
    if (x->surface)
        jgraphics_surface_destroy(x->surface);
    x->owncontext = x->jgraphics = nullptr;
    x->surface = nullptr;
}

t_kiv_err mgraphics_setsize(t_mgraphics* x, void*, long argc, t_atom* argv)
{
    if (argc < 2 || !argv)
        return -1;
    // Changes the numbers used for conversion and clearing; an existing surface is not made anew.
    // Zero or a negative value turns relative conversion off through has_size.
    x->size[0] = (long)atom_getlong(argv);
    x->size[1] = (long)atom_getlong(argv + 1);
    return 0;
}

// ---- the wrappers ----

void mgraphics_pattern_free(t_mgraphics_pattern* x)
{
    if (x->pattern)
        jgraphics_pattern_destroy(x->pattern);
    x->pattern = nullptr;
}

void* mgraphics_pattern_new(t_symbol*, long, t_atom*)
{
    auto* x = (t_mgraphics_pattern*)object_alloc(s_pattern_class);
    if (x)
        x->pattern = nullptr;
    return x;
}

void pattern_add_color_stop_rgba(t_mgraphics_pattern* x, t_symbol*, long argc, t_atom* argv)
{
    if (!x->pattern || argc < 1 || !argv)
        return;
    // Offset, then colour, with alpha 1 by default: 0.5 1 0 0 puts opaque red at the middle.
    double v[5] = {0, 0, 0, 0, 1};
    mgraphics_doubles_from_atoms(5, argv, argc, v);
    jgraphics_pattern_add_color_stop_rgba(x->pattern, v[0], v[1], v[2], v[3], v[4]);
}

t_kiv_err pattern_get_type(t_mgraphics_pattern* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    if (!rv)
        return -1;
    const int type = x->pattern ? (int)jgraphics_pattern_get_type(x->pattern) : 0;
    // The type code is the index, so the order of the words is fixed. An empty wrapper and an
    // unknown code both read as solid.
    t_symbol* words[] = {w.solid, w.surface, w.linear, w.radial};
    return answer_word(rv, type >= 0 && type < 4 ? words[type] : w.solid);
}

void pattern_set_extend(t_mgraphics_pattern* x, t_symbol*, long argc, t_atom* argv)
{
    if (!x->pattern)
        return;
    t_symbol* s = first_symbol(argc, argv);
    // The codes are the indices of the word list in pattern_get_extend. An unknown or missing word
    // means none.
    const int extend = s == w.repeat ? 1 : s == w.reflect ? 2 : s == w.pad ? 3 : 0;
    jgraphics_pattern_set_extend(x->pattern, extend);
}

t_kiv_err pattern_get_extend(t_mgraphics_pattern* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    if (!rv)
        return -1;
    const int extend = x->pattern ? jgraphics_pattern_get_extend(x->pattern) : 0;
    t_symbol* words[] = {w.none, w.repeat, w.reflect, w.pad};
    return answer_word(rv, extend >= 0 && extend < 4 ? words[extend] : w.none);
}

void pattern_set_matrix(t_mgraphics_pattern* x, t_symbol*, long argc, t_atom* argv)
{
    if (!x->pattern)
        return;
    const t_jmatrix m = matrix_from_atoms(nullptr, argc, argv);
    jgraphics_pattern_set_matrix(x->pattern, &m);
}

t_kiv_err pattern_get_matrix(t_mgraphics_pattern* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    // An empty wrapper answers the identity.
    t_jmatrix m;
    jgraphics_matrix_init_identity(&m);
    if (x->pattern)
        jgraphics_pattern_get_matrix(x->pattern, &m);
    const double v[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    return graphics_answer_floats(rv, 6, v);
}

void pattern_translate(t_mgraphics_pattern* x, t_symbol*, long argc, t_atom* argv)
{
    double v[2] = {0, 0};
    mgraphics_doubles_from_atoms(2, argv, argc, v);
    if (x->pattern)
        jgraphics_pattern_translate(x->pattern, v[0], v[1]);
}

void pattern_scale(t_mgraphics_pattern* x, t_symbol*, long argc, t_atom* argv)
{
    // The neutral factor is 1, not 0. One number scales x alone: 2 gives 2 by 1.
    double v[2] = {1, 1};
    mgraphics_doubles_from_atoms(2, argv, argc, v);
    if (x->pattern)
        jgraphics_pattern_scale(x->pattern, v[0], v[1]);
}

void pattern_rotate(t_mgraphics_pattern* x, t_symbol*, long argc, t_atom* argv)
{
    double v[1] = {0};
    mgraphics_doubles_from_atoms(1, argv, argc, v);
    if (x->pattern)
        jgraphics_pattern_rotate(x->pattern, v[0]);
}

void pattern_identity_matrix(t_mgraphics_pattern* x, t_symbol*, long, t_atom*)
{
    if (x->pattern)
        jgraphics_pattern_identity_matrix(x->pattern);
}

t_jsurface* pattern_get_surface_private(t_mgraphics_pattern* x)
{
    return x->pattern ? jgraphics_pattern_get_surface(x->pattern) : nullptr;
}

void mgraphics_path_free(t_mgraphics_path* x)
{
    if (x->path)
        jgraphics_path_destroy(x->path);
    x->path = nullptr;
}

void* mgraphics_path_new(t_symbol*, long, t_atom*)
{
    auto* x = (t_mgraphics_path*)object_alloc(s_path_class);
    if (x)
        x->path = nullptr;
    return x;
}

void mgraphics_svg_free(t_mgraphics_svg* x)
{
    if (x->svg)
        jsvg_destroy(x->svg);
    x->svg = nullptr;
}

void* mgraphics_svg_new(t_symbol*, long argc, t_atom* argv)
{
    auto* x = (t_mgraphics_svg*)object_alloc(s_svg_class);
    if (!x)
        return nullptr;
    x->svg = nullptr;
    x->loaded = 0;
    // An object with no drawing is still returned, and `loaded` tells it from a filled one.
    if (argc < 1 || !argv || atom_gettype(argv) != A_SYM)
        return x;
    const char* text = atom_getsym(argv)->name;
    // Markup and file names arrive in the same symbol. An opening svg tag or any closing tag marks
    // it as markup, so logo.svg goes on to the file search.
    if (std::strstr(text, "<svg") || std::strstr(text, "<SVG") || std::strstr(text, "</")) {
        x->svg = jsvg_create_from_xmlstring(text);
        if (!x->svg)
            error("could not create svg object from XML string");
    } else {
        char name[2048];
        // The search gets a writable copy, since an interned name is shared and must not be
        // changed. strncpy adds no end mark when the text fills the buffer, so the last byte is
        // set by hand; longer names are cut at 2047 characters.
        std::strncpy(name, text, sizeof name - 1);
        name[sizeof name - 1] = 0;
        short path = 0;
        t_fourcc type = 0;
        if (locatefile_extended(name, &path, &type, nullptr, 0)) {
            error("could not locate svg file: %s", text);
        } else {
            x->svg = jsvg_create_from_file(name, path);
            if (!x->svg)
                error("could not create svg object for file: %s", text);
        }
    }
    x->loaded = x->svg ? 1 : 0;
    return x;
}

t_kiv_err svg_getsize(t_mgraphics_svg* x, void*, long* ac, t_atom** av)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc_array(2, ac, av, &alloc))
        return -1;
    double wd = 0, ht = 0;
    if (x->svg)
        jsvg_get_size(x->svg, &wd, &ht);
    // A drawing that failed to load reads as 0 by 0.
    atom_setfloat(*av, wd);
    atom_setfloat(*av + 1, ht);
    *ac = 2;
    return 0;
}

void intern_words()
{
    w.butt = gensym("butt");
    w.round = gensym("round");
    w.square = gensym("square");
    w.miter = gensym("miter");
    w.bevel = gensym("bevel");
    w.bold = gensym("bold");
    w.italic = gensym("italic");
    w.none = gensym("none");
    w.repeat = gensym("repeat");
    w.reflect = gensym("reflect");
    w.pad = gensym("pad");
    w.solid = gensym("solid");
    w.surface = gensym("surface");
    w.linear = gensym("linear");
    w.radial = gensym("radial");
    w.nobox = gensym("nobox");
    w.brelix = gensym("brelix");
    w.brx_matrix = gensym("brx_matrix");
    w.get_image_surface = gensym("get_image_surface");
    w.get_surface_private = gensym("get_surface_private");
}

void mgraphics_class_setup()
{
    t_class* c = class_new("mgraphics", (method)mgraphics_new, (method)mgraphics_free,
                           (long)sizeof(t_mgraphics), nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_mgraphics, obex));
    long count = 0;
    t_symbol** keys = nullptr;
    // Each table key becomes a message bound to the one dispatcher, so a new table entry needs no
    // line here.
    if (_jgraphics_methods && !hashtab_getkeys(_jgraphics_methods, &count, &keys)) {
        for (long i = 0; i < count; i++)
            class_addmethod(c, (method)mgraphics_call_jgraphics_method, keys[i]->name, A_GIMME, 0);
        if (keys)
            sysmem_freeptr(keys);
    }
    class_addmethod(c, (method)mgraphics_init, "init", 0);
    class_addmethod(c, (method)mgraphics_redraw, "redraw", 0);
    class_addmethod(c, (method)mgraphics_clear_surface, "clear_surface", 0);
    class_addmethod(c, (method)mgraphics_select_font_face, "select_font_face", A_GIMME, 0);
    class_addmethod(c, (method)mgraphics_append_path, "append_path", A_GIMME, 0);
    class_addmethod(c, (method)mgraphics_image_surface_draw, "image_surface_draw", A_GIMME, 0);
    class_addmethod(c, (method)mgraphics_image_surface_draw_fast, "image_surface_draw_fast",
                    A_GIMME, 0);
    class_addmethod(c, (method)mgraphics_svg_render, "svg_render", A_GIMME, 0);
    // A_CANT keeps this from being sent as an ordinary message; it is for code that can use the
    // raw pointer it returns.
    class_addmethod(c, (method)mgraphics_get_surface_private, "get_surface_private", A_CANT, 0);
    // These take an extra atom for the result, as A_GIMMEBACK declares. The casts hide the
    // signature, so a handler listed here has to have that form.
    const struct {
        const char* name;
        method fn;
    } answers[] = {
        {"get_line_width", (method)mgraphics_get_line_width},
        {"get_line_cap", (method)mgraphics_get_line_cap},
        {"get_line_join", (method)mgraphics_get_line_join},
        {"get_current_point", (method)mgraphics_get_current_point},
        {"user_to_device", (method)mgraphics_user_to_device},
        {"device_to_user", (method)mgraphics_device_to_user},
        {"get_matrix", (method)mgraphics_get_matrix},
        {"fill_extents", (method)mgraphics_fill_extents},
        {"in_fill", (method)mgraphics_in_fill},
        {"font_extents", (method)mgraphics_font_extents},
        {"text_measure", (method)mgraphics_text_measure},
        {"getfontlist", (method)mgraphics_getfontlist},
        {"copy_path", (method)mgraphics_copy_path},
        {"pop_group", (method)mgraphics_pop_group},
        {"pattern_create_rgba", (method)mgraphics_pattern_create_rgba},
        {"pattern_create_linear", (method)mgraphics_pattern_create_linear},
        {"pattern_create_radial", (method)mgraphics_pattern_create_radial},
        {"pattern_create_for_surface", (method)mgraphics_pattern_create_for_surface},
    };
    for (const auto& a : answers)
        class_addmethod(c, a.fn, a.name, A_GIMMEBACK, 0);
    t_symbol* lng = gensym("long");
    class_addattr(c, attr_offset_new("autosketch", lng, 0, nullptr, nullptr,
                                     offsetof(t_mgraphics, autosketch)));
    class_addattr(c, attr_offset_new("autopaint", lng, 0, nullptr, nullptr,
                                     offsetof(t_mgraphics, autopaint)));
    class_addattr(c, attr_offset_new("autofill", lng, 0, nullptr, nullptr,
                                     offsetof(t_mgraphics, autofill)));
    class_addattr(c, attr_offset_new("relative_coords", lng, 0, nullptr, nullptr,
                                     offsetof(t_mgraphics, relative_coords)));
    class_addattr(c, attr_offset_new("jgraphics", gensym("object"),
                                     ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                     offsetof(t_mgraphics, jgraphics)));
    // Stored as an array whose length is in sizecount; the setter refuses fewer than two values,
    // so the pair is never half set.
    class_addattr(c, attr_offset_array_new("size", lng, 2, 0, nullptr, (method)mgraphics_setsize,
                                           offsetof(t_mgraphics, sizecount),
                                           offsetof(t_mgraphics, size)));
    class_register(w.nobox, c);
    // Set last, after registration, as mgraphics_initclass takes a non-null value to mean that the
    // setup is complete.
    s_mgraphics_class = c;
}

void pattern_class_setup()
{
    t_class* c = class_new("mgraphics_pattern", (method)mgraphics_pattern_new,
                           (method)mgraphics_pattern_free, (long)sizeof(t_mgraphics_pattern),
                           nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, (method)pattern_add_color_stop_rgba, "add_color_stop_rgba", A_GIMME, 0);
    class_addmethod(c, (method)pattern_get_type, "get_type", A_GIMMEBACK, 0);
    class_addmethod(c, (method)pattern_set_extend, "set_extend", A_GIMME, 0);
    class_addmethod(c, (method)pattern_get_extend, "get_extend", A_GIMMEBACK, 0);
    class_addmethod(c, (method)pattern_set_matrix, "set_matrix", A_GIMME, 0);
    class_addmethod(c, (method)pattern_get_matrix, "get_matrix", A_GIMMEBACK, 0);
    class_addmethod(c, (method)pattern_translate, "translate", A_GIMME, 0);
    class_addmethod(c, (method)pattern_scale, "scale", A_GIMME, 0);
    class_addmethod(c, (method)pattern_rotate, "rotate", A_GIMME, 0);
    class_addmethod(c, (method)pattern_identity_matrix, "identity_matrix", A_GIMME, 0);
    class_addmethod(c, (method)pattern_get_surface_private, "get_surface_private", A_CANT, 0);
    class_register(w.nobox, c);
    s_pattern_class = c;
}

void path_class_setup()
{
    t_class* c = class_new("mgraphics_path", (method)mgraphics_path_new,
                           (method)mgraphics_path_free, (long)sizeof(t_mgraphics_path), nullptr,
                           A_GIMME, 0);
    if (!c)
        return;
    class_register(w.nobox, c);
    s_path_class = c;
}

void svg_class_setup()
{
    t_class* c = class_new("mgraphics_svg", (method)mgraphics_svg_new, (method)mgraphics_svg_free,
                           (long)sizeof(t_mgraphics_svg), nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_addattr(c, attr_offset_new("loaded", gensym("long"), ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_mgraphics_svg, loaded)));
    // No field stands behind this one: svg_getsize asks the drawing each time.
    class_addattr(c, attribute_new("size", gensym("float32"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                   (method)svg_getsize, nullptr));
    class_register(w.nobox, c);
    s_svg_class = c;
}

}  // namespace

// ---- interface ----

extern "C" void mgraphics_initclass(void)
{
    if (s_mgraphics_class)
        return;
    // The order counts: class registration needs the interned w.nobox, and mgraphics_class_setup
    // reads the finished table.
    intern_words();
    if (!_jgraphics_methods)
        build_table();
    pattern_class_setup();
    path_class_setup();
    svg_class_setup();
    mgraphics_class_setup();
}

extern "C" t_object* mgraphics_pattern_new_cant(t_jpattern* pattern)
{
    // A pattern can be wrapped before anyone has set up the classes, so this does it on demand.
    if (!s_pattern_class)
        mgraphics_initclass();
    auto* x = (t_mgraphics_pattern*)mgraphics_pattern_new(nullptr, 0, nullptr);
    if (!x) {
        // The pattern was handed over for good, so a failed wrap has to destroy it.
        if (pattern)
            jgraphics_pattern_destroy(pattern);
        return nullptr;
    }
    x->pattern = pattern;
    return (t_object*)x;
}

extern "C" t_object* mgraphics_path_new_cant(t_jpath* path)
{
    if (!s_path_class)
        mgraphics_initclass();
    auto* x = (t_mgraphics_path*)mgraphics_path_new(nullptr, 0, nullptr);
    if (!x) {
        if (path)
            jgraphics_path_destroy(path);
        return nullptr;
    }
    x->path = path;
    return (t_object*)x;
}

extern "C" t_jpattern* mgraphics_pattern_get(t_object* x)
{
    // The name test keeps the cast from reading some other object. The pointer stays the
    // wrapper's, so callers must not destroy it, and it is null for an empty wrapper.
    if (!x || object_classname(x) != gensym("mgraphics_pattern"))
        return nullptr;
    return ((t_mgraphics_pattern*)x)->pattern;
}

extern "C" t_jpath* mgraphics_path_get(t_object* x)
{
    if (!x || object_classname(x) != gensym("mgraphics_path"))
        return nullptr;
    return ((t_mgraphics_path*)x)->path;
}

// This and the entry points below convert whatever relative_coords says, so the caller decides
// when. The object is not checked for its class and must be an mgraphics; nulls are ignored.
extern "C" void mgraphics_convert_horz_to_absolute(t_object* x, double* v)
{
    if (x && v)
        horz_abs((t_mgraphics*)x, v);
}
extern "C" void mgraphics_convert_vert_to_absolute(t_object* x, double* v)
{
    if (x && v)
        vert_abs((t_mgraphics*)x, v);
}
extern "C" void mgraphics_convert_scale_to_absolute(t_object* x, double* v)
{
    if (x && v)
        scale_abs((t_mgraphics*)x, v);
}
extern "C" void mgraphics_convert_vertscale_to_absolute(t_object* x, double* v)
{
    if (x && v)
        vertscale_abs((t_mgraphics*)x, v);
}
extern "C" void mgraphics_convert_horz_to_relative(t_object* x, double* v)
{
    if (x && v)
        horz_rel((t_mgraphics*)x, v);
}
extern "C" void mgraphics_convert_vert_to_relative(t_object* x, double* v)
{
    if (x && v)
        vert_rel((t_mgraphics*)x, v);
}
extern "C" void mgraphics_convert_scale_to_relative(t_object* x, double* v)
{
    if (x && v)
        scale_rel((t_mgraphics*)x, v);
}
extern "C" void mgraphics_convert_absolute_to_scale(t_object* x, double* v)
{
    if (x && v)
        scale_rel((t_mgraphics*)x, v);
}

// The answer of a getter that gives numbers: an atom array of floats.
t_kiv_err graphics_answer_floats(t_atom* rv, long n, const double* v)
{
    // No place for the answer is success with nothing made; -1 is left for an array that could not
    // be created.
    if (!rv)
        return 0;
    std::vector<t_atom> atoms((size_t)n);
    for (long i = 0; i < n; i++)
        atom_setfloat(&atoms[(size_t)i], v[i]);
    t_atomarray* aa = atomarray_new(n, atoms.data());
    if (!aa)
        return -1;
    atom_setobj(rv, aa);
    return 0;
}
