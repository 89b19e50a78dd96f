// catchel.cpp: the file drop target. Files dropped on the box from the
// desktop, or items of the application's own drags, leave as two bare
// symbols: the file's four-character type out of the right outlet, then its
// full path out of the left. A list of accepted types filters what it takes.

#include "kiv/kernel.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/translation.h"

#include <cstdio>
#include <cstring>

#include "uiclass.h"

namespace {

// Turns files landing on a box into a type symbol and a path symbol. Paths arrive by two roads: a
// list of dropped files, judged by catchel_cancatchels and sent by catchel_catchels through
// catchel_accept, and the items of a drag, which catchel_acceptsdrag offers to take and
// catchel_drag_drag resolves. Both roads end in catchel_output and consult the same types array,
// bounded by catchel_typecount. Class setup must run before a box is made, since it fills
// s_catchel_class and the symbols the drop code uses.
const long CATCHEL_MAXTYPES = 64;

typedef struct _catchel {
    t_jbox j_box;
    void* pathout;
    void* typeout;
    // The attributes reach their fields by offset, so a field's C type must agree with the type
    // name registered for it in catchel_addattributes: double with float64, char with char.
    double border;
    double rounded;
    t_symbol* types[CATCHEL_MAXTYPES];
    t_jrgba bordercolor;
    // Written by the types attribute along with the array; entries of types at or beyond this
    // count are not read.
    t_atom_long typecount;
    char folderslash;
} t_catchel;

const long kCatchelBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NOFRAME | JBOX_NOEFFECT_8 | JBOX_GROWBOTH;

t_class* s_catchel_class = nullptr;

// This bundle fills neither the common table nor the patcher symbol set.
struct CatchelSymbols {
    t_symbol* fold;
    t_symbol* drag_drag;
};
CatchelSymbols s_syms;

// ---- type codes ----

// The first four characters read big-endian, a shorter name padded with zero
// bytes.
t_fourcc catchel_code(t_symbol* s)
{
    // A null symbol or name reads as empty text and gives code 0, the value catchel_filetype also
    // uses for failure.
    const char* text = s && s->name ? s->name : "";
    // Unsigned bytes keep characters above 127 from spreading into the higher bytes when shifted.
    // TEXT gives 0x54455854 and a two-letter AB gives 0x41420000, which catchel_typesym turns back
    // into AB.
    unsigned char c[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && text[i]; i++)
        c[i] = (unsigned char)text[i];
    return ((t_fourcc)c[0] << 24) | ((t_fourcc)c[1] << 16) | ((t_fourcc)c[2] << 8) | c[3];
}

// The four bytes, most significant first; a zero byte ends the name.
t_symbol* catchel_typesym(t_fourcc code)
{
    char text[5] = {(char)(code >> 24), (char)(code >> 16), (char)(code >> 8), (char)code, 0};
    return gensym(text);
}

long catchel_typecount(t_catchel* x)
{
    // The count is clamped before it bounds a loop: -1 becomes 0 and 100 becomes 64.
    t_atom_long n = x->typecount;
    return n < 0 ? 0 : n > CATCHEL_MAXTYPES ? CATCHEL_MAXTYPES : (long)n;
}

// The caller's array must have room for CATCHEL_MAXTYPES codes.
short catchel_codes(t_catchel* x, t_fourcc* codes)
{
    long n = catchel_typecount(x);
    for (long i = 0; i < n; i++)
        codes[i] = catchel_code(x->types[i]);
    return (short)n;
}

// The entry of "types" naming the code, or null.
t_symbol* catchel_matchtype(t_catchel* x, t_fourcc code)
{
    // The code becomes a symbol first, so the test is by pointer: an entry matches when its whole
    // name is spelled like the code, with case and trailing spaces counting.
    t_symbol* s = catchel_typesym(code);
    for (long i = 0, n = catchel_typecount(x); i < n; i++)
        if (x->types[i] == s)
            return x->types[i];
    return nullptr;
}

// ---- output ----

// A path that cannot be written whole, with the folder's slash, into the
// path buffers is skipped: a cut path would name another file.
void catchel_output(t_catchel* x, t_symbol* path, t_symbol* type)
{
    t_symbol* out = path;
    if (type == s_syms.fold && x->folderslash) {
        char text[PATH_NAME_SIZE];
        // snprintf returns the length it wanted to write, so a result equal to the buffer size
        // already means that the slash was lost to the terminator.
        if (std::snprintf(text, sizeof text, "%s/", path->name) >= (int)sizeof text)
            return;
        out = gensym(text);
    }
    // The type goes first so that a patch can have stored it when the path arrives.
    outlet_anything(x->typeout, type, 0, nullptr);
    outlet_anything(x->pathout, out, 0, nullptr);
}

// The file's type, restricted to "types" when it has entries; 0 on failure.
t_fourcc catchel_filetype(t_catchel* x, const char* name, short path)
{
    t_fourcc codes[CATCHEL_MAXTYPES];
    short count = catchel_codes(x, codes);
    t_fileinfo info;
    // A null list with count 0 asks for no filtering. Callers take a type of 0 as a refusal, so a
    // file that has no type is turned down like one that cannot be read.
    if (path_extendedfileinfo(name, path, &info, count ? codes : nullptr, count, 1))
        return 0;
    return info.type;
}

// Resolves a dropped path and finds the accepted type: the full path and the
// type symbol to send, or false.
bool catchel_accept(t_catchel* x, t_symbol* dropped, t_symbol** full, t_symbol** type)
{
    // A name longer than a path name may be would be read cut short, and
    // name another item.
    if (!dropped || !dropped->name || std::strlen(dropped->name) >= PATH_NAME_SIZE)
        return false;
    short path = 0;
    char name[PATH_NAME_SIZE];
    if (path_frompathname(dropped->name, &path, name))
        return false;
    t_fourcc code = catchel_filetype(x, name, path);
    if (!code)
        return false;
    char fullname[PATH_NAME_SIZE];
    if (path_topathname(path, name, fullname))
        return false;
    *full = gensym(fullname);
    // By now full is set, even if the type then fails to match, so callers read the two results
    // only after true.
    if (catchel_typecount(x)) {
        *type = catchel_matchtype(x, code);
        return *type != nullptr;
    }
    *type = catchel_typesym(code);
    return true;
}

// ---- messages and drops ----

void catchel_nothing(t_catchel*) {}
void catchel_opcolor(t_catchel*, t_atom_long, t_atom_long, t_atom_long) {}

long catchel_cancatchels(t_catchel* x, t_object*, long count, t_atom* paths)
{
    // With no types listed the drop is welcomed without looking at the paths; one that cannot be
    // resolved is then passed over in catchel_catchels.
    if (!catchel_typecount(x))
        return 1;
    if (count < 1 || !paths)
        return 0;
    for (long i = 0; i < count; i++) {
        t_symbol* full = nullptr;
        t_symbol* type = nullptr;
        // One refusal turns down the whole drop: with TEXT alone in types, nine text files and one
        // folder give 0.
        if (atom_gettype(paths + i) != A_SYM ||
            !catchel_accept(x, atom_getsym(paths + i), &full, &type))
            return 0;
    }
    return 1;
}

// The view adds the drop point, which the box has no use for.
long catchel_catchels(t_catchel* x, t_object*, long count, t_atom* paths, long, long)
{
    // Each item is judged again on its own, because catchel_cancatchels keeps no results and may
    // have answered without checking. Items that fail are skipped and the rest still go out, in
    // list order.
    for (long i = 0; paths && i < count; i++) {
        t_symbol* full = nullptr;
        t_symbol* type = nullptr;
        if (atom_gettype(paths + i) == A_SYM &&
            catchel_accept(x, atom_getsym(paths + i), &full, &type))
            catchel_output(x, full, type);
    }
    return 1;
}

long catchel_acceptsdrag(t_catchel* x, t_object* drag, t_object*)
{
    char description[PATH_NAME_SIZE];
    std::snprintf(description, sizeof description, "Report pathname of %s",
                  jdrag_getitemstring(drag, 0, 0, 0));
    // The action is tied to the drag_drag message, the name catchel_drag_drag is registered under,
    // so the two must stay the same.
    jdrag_add(drag, (t_object*)x, s_syms.drag_drag, description, nullptr);
    return 1;
}

// The drop action the user chose: item n of the drag, a path or a name to
// look for along the search path.
void catchel_drag_drag(t_catchel* x, t_object* drag, long n)
{
    const char* text = jdrag_getitemstring(drag, n, 0, 0);
    // The item's text comes in a buffer of the path size: one that fills it
    // may have been cut, and a cut name would find another file.
    if (!text || !*text || std::strlen(text) >= PATH_NAME_SIZE - 1)
        return;
    t_symbol* item = gensym(text);
    short path = 0;
    char name[PATH_NAME_SIZE];
    t_fourcc found = 0;
    // A full path resolves here and skips both searches. Otherwise name is filled afresh before
    // each search, since the calls also write their result into it.
    if (path_frompathname(item->name, &path, name)) {
        std::snprintf(name, sizeof name, "%s", item->name);
        if (locatefile_extended(name, &path, &found, nullptr, 0)) {
            t_fourcc documents[64];
            short count = 0;
            typelist_make(documents, TYPELIST_DOCUMENTS, &count);
            std::snprintf(name, sizeof name, "%s", item->name);
            if (locatefile_extended(name, &path, &found, documents, count))
                return;
        }
    }
    t_fourcc codes[CATCHEL_MAXTYPES];
    // The accepted types are applied after the search and not during it: if the file found has an
    // unwanted type, the drop ends here and no other file of that name is sought.
    short ntypes = catchel_codes(x, codes);
    t_fileinfo info;
    if (path_extendedfileinfo(name, path, &info, ntypes ? codes : nullptr, ntypes, 1))
        return;
    t_fourcc code = info.type;
    // The type reported by the search stands in when the file information has none, but not when
    // types has entries. After a full path found is still 0, so such a file is not sent.
    if (!code && !ntypes)
        code = found;
    // A file of no known type is not reported.
    if (!code)
        return;
    char fullname[PATH_NAME_SIZE];
    if (path_topathname(path, name, fullname))
        return;
    t_symbol* type = catchel_typesym(code);
    if (ntypes && !(type = catchel_matchtype(x, code)))
        return;
    catchel_output(x, gensym(fullname), type);
}

void catchel_paint(t_catchel* x, t_object* view)
{
    // A locked box gets its frame from the values set in catchel_getdrawparams. What follows is
    // for the unlocked view: a faint copy of that frame under a dashed outline.
    if (patcherview_get_locked(view))
        return;
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view((t_object*)x, view, &r);
    double border = x->border;
    t_jrgba faint = x->bordercolor;
    faint.alpha *= 0.3;
    // A stroke lies half on each side of its path, so the path is moved in by half the border. In
    // a 33 by 42 box a border of 2 gives a rectangle at 1, 1 of 31 by 40, and the line covers 0 to
    // 2.
    jgraphics_rectangle_rounded(g, border * 0.5, border * 0.5, r.width - border,
                                r.height - border, x->rounded, x->rounded);
    jgraphics_set_source_jrgba(g, &faint);
    jgraphics_set_line_width(g, border);
    jgraphics_stroke(g);
    double dashes[2] = {2, 3};
    jgraphics_set_line_width(g, 1);
    // Set after the first stroke, so the frame stays solid and just the one-pixel outline is
    // dashed, 2 on and 3 off.
    jgraphics_set_dash(g, dashes, 2, 0);
    jgraphics_set_source_rgba(g, 0.4, 0.4, 0.4, 1);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_stroke(g);
}

void catchel_getdrawparams(t_catchel* x, t_object* view, t_jboxdrawparams* params)
{
    if (!params)
        return;
    // Without a view the box is treated as unlocked, with square corners to go with the dashed
    // rectangle catchel_paint draws.
    if (view && patcherview_get_locked(view)) {
        params->borderwidth = (float)x->border;
        params->bordercolor = x->bordercolor;
        params->cornersize = (float)x->rounded;
    } else {
        params->cornersize = 0;
    }
    params->fillcolor = t_jrgba{0, 0, 0, 0};
}

void catchel_assist(t_catchel*, void*, long kind, long index, char* text)
{
    if (!text)
        return;
    const char* what = nullptr;
    if (kind == 1 && index == 0)
        what = "types Specifies Acceptable File Types";
    else if (kind == 2 && index == 0)
        what = "Pathname of Dropped File";
    else if (kind == 2 && index == 1)
        what = "Type Code of Dropped File";
    if (what)
        std::snprintf(text, 512, "%s", str_tr(what));
}

void* catchel_notify(t_catchel* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    return jbox_notify(&x->j_box, s, msg, sender, data);
}

// Old arguments: left, top, right, bottom, border, then type codes.
long catchel_stdargs(t_dictionary* d, t_symbol*, long argc, t_atom* argv)
{
    if (!d || !argv)
        return 0;
    if (argc >= 4) {
        t_atom rect[4] = {argv[0], argv[1], argv[2], argv[3]};
        // Right and bottom become width and height: 10 20 43 62 2 TEXT gives the rectangle 10 20
        // 33 42, border 2 and types TEXT.
        atom_setlong(rect + 2, atom_getlong(argv + 2) - atom_getlong(argv));
        atom_setlong(rect + 3, atom_getlong(argv + 3) - atom_getlong(argv + 1));
        dictionary_appendatoms(d, gensym("patching_rect"), 4, rect);
    }
    if (argc >= 5)
        dictionary_appendlong(d, gensym("border"), atom_getlong(argv + 4));
    if (argc >= 6)
        dictionary_appendatoms(d, gensym("types"), argc - 5, argv + 5);
    // These are set however few arguments came. The 0 replaces the attribute's default of 8, so
    // boxes with old arguments have square corners.
    dictionary_appendfloat(d, gensym("rounded"), 0.);
    dictionary_appendlong(d, gensym("ignoreclick"), 1);
    dictionary_appendlong(d, gensym("folderslash"), 1);
    return 0;
}

// ---- life cycle ----

void* catchel_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto* x = (t_catchel*)object_alloc(s_catchel_class);
    if (!x)
        return nullptr;
    if (jbox_new(&x->j_box, kCatchelBoxFlags, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    // Outlets are created from right to left, so the order of these two lines puts the type on the
    // right.
    x->typeout = outlet_new(x, nullptr);
    x->pathout = outlet_new(x, nullptr);
    x->j_box.firstin = (t_object*)x;
    // The count is cleared before the dictionary is applied; clearing it afterwards would drop the
    // saved types.
    x->typecount = 0;
    attr_dictionary_process(x, d);
    jbox_ready(&x->j_box);
    return x;
}

void catchel_free(t_catchel* x) { jbox_free(&x->j_box); }

// ---- registration ----

void add_attrattr(t_class* c, const char* attr, const char* name, const char* type,
                  const char* text)
{
    class_attr_addattr_parse(c, attr, name, type, 0, text);
}

void add_symattr(t_class* c, const char* attr, const char* name, const char* text)
{
    // The text is passed as one symbol; parsed like the values in add_attrattr, a label such as
    // Border Size would split at its space.
    class_attr_addattr_format(c, attr, name, "symbol", 0, "s", gensym_tr(text));
}

void catchel_addattributes(t_class* c)
{
    t_object* border = attr_offset_new("border", gensym("float64"), 0, nullptr, nullptr,
                                       offsetof(t_catchel, border));
    // The last two arguments turn on the lower limit alone: -3 becomes 0 and 50 stays 50.
    attr_addfilter_clip(border, 0, 0, 1, 0);
    // The helpers below look the attribute up by name, so it has to be in the class before they
    // run.
    class_addattr(c, border);
    add_attrattr(c, "border", "default", "float64", "2.");
    add_symattr(c, "border", "category", "Value");
    add_symattr(c, "border", "label", "Border Size");
    add_attrattr(c, "border", "save", "long", "1");
    add_attrattr(c, "border", "paint", "long", "1");
    add_attrattr(c, "border", "basic", "long", "1");

    t_object* rounded = attr_offset_new("rounded", gensym("float64"), 0, nullptr, nullptr,
                                        offsetof(t_catchel, rounded));
    attr_addfilter_clip(rounded, 0, 0, 1, 0);
    class_addattr(c, rounded);
    add_attrattr(c, "rounded", "default", "float64", "8");
    add_symattr(c, "rounded", "category", "Value");
    add_symattr(c, "rounded", "label", "Round-ness of Box Corners");
    add_attrattr(c, "rounded", "save", "long", "1");
    add_attrattr(c, "rounded", "paint", "long", "1");

    class_addattr(c, attr_offset_array_new("types", gensym("symbol"), CATCHEL_MAXTYPES, 0,
                                           nullptr, nullptr, offsetof(t_catchel, typecount),
                                           offsetof(t_catchel, types)));
    add_symattr(c, "types", "label", "Matching Filetypes");
    add_symattr(c, "types", "category", "Value");
    add_attrattr(c, "types", "save", "long", "1");
    add_attrattr(c, "types", "basic", "long", "1");

    class_addattr(c, attr_offset_new("folderslash", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_catchel, folderslash)));
    add_attrattr(c, "folderslash", "default", "char", "1");
    add_symattr(c, "folderslash", "label", "Folder Trailing Slash");
    add_symattr(c, "folderslash", "category", "Behavior");
    add_attrattr(c, "folderslash", "save", "long", "1");
    add_attrattr(c, "folderslash", "style", "symbol", "onoff");

    uiclass_attr_rgba(c, "bordercolor", offsetof(t_catchel, bordercolor), "Border Color",
                      "0.5 0.5 0.5 1.");
    class_parameter_register_default_color(c, gensym("bordercolor"), gensym("contrast_frame"));
    add_symattr(c, "bordercolor", "category", "Color");
    add_attrattr(c, "bordercolor", "basic", "long", "1");

    // This attribute comes from the box base, so jbox_initclass must have run first.
    add_attrattr(c, "patching_rect", "default", "float64", "0. 0. 33. 42.");
}

int catchel_initclass()
{
    t_class* c = class_new("catchel", (method)catchel_new, (method)catchel_free,
                           (long)sizeof(t_catchel), nullptr, A_GIMME, 0);
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, (method)catchel_nothing, "bang", 0);
    uiclass_mark_method(c, "bang", "obsolete");
    class_addmethod(c, (method)catchel_opcolor, "opcolor", A_LONG, A_LONG, A_LONG, 0);
    uiclass_mark_method(c, "opcolor", "obsolete");
    class_addmethod(c, (method)catchel_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)catchel_getdrawparams, "getdrawparams", A_CANT, 0);
    class_addmethod(c, (method)catchel_cancatchels, "cancatchels", A_CANT, 0);
    class_addmethod(c, (method)catchel_catchels, "catchels", A_CANT, 0);
    class_addmethod(c, (method)catchel_acceptsdrag, "acceptsdrag_locked", A_CANT, 0);
    class_addmethod(c, (method)catchel_acceptsdrag, "acceptsdrag_unlocked", A_CANT, 0);
    class_addmethod(c, (method)catchel_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)catchel_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)catchel_drag_drag, "drag_drag", A_CANT, 0);
    class_addmethod(c, (method)catchel_stdargs, "stdargs", A_CANT, 0);
    catchel_addattributes(c);
    t_kiv_err err = class_register(gensym("box"), c);
    if (err)
        return (int)err;
    s_catchel_class = c;
    gensym("matchdragrole");
    gensym("dropaction_addcustom");
    s_syms.fold = gensym("fold");
    s_syms.drag_drag = gensym("drag_drag");
    return 0;
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    return catchel_initclass();
}
