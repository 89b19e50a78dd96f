// glent.cpp: the picture box "fpic". It shows an image or an SVG drawing
// read from a file, scaled to the box or drawn from a part of the image into
// a rectangle of the box, at an opacity, and can keep the image in the
// patcher as PNG data so that the patcher shows it without the file.

#include "kiv/kernel.h"
#include "kiv/filedialogs.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/loader.h"
#include "kiv/locate.h"
#include "kiv/translation.h"
#include "uiclass.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

namespace {

// The box flags: draws its first inlet, no frame, draws inlets last, grows
// both ways, can be highlighted (0x8 and 0x400 are passed as they always
// were and do nothing).
constexpr long kBoxFlags = 1359;
// Image types the open dialog offers; the loader knows far fewer.
constexpr long kMaxDialogTypes = 64;

// A modal open dialog runs the message loop, during which the box may be
// freed. The mark lives apart from the box: the free method sets it, and
// the reading that showed the dialog looks at it, and frees it, before it
// touches the box again. Nested dialogs of one box share it.
struct t_fpic_dialogmark {
    long freed;
    long open;
};

typedef struct _fpic {
    t_jbox box;
    t_jsurface* image;
    t_jsvg* svg;
    t_rect srcrect;
    char autofit;
    t_rect destrect;
    double xoffset;
    double yoffset;
    t_pt lastpoint;
    t_atom_long dragging;
    t_symbol* pic;
    short defaultpath;
    short picpath;
    t_object* data;
    char embed;
    char* heldbytes;
    t_atom_long heldcount;
    double alpha;
    t_symbol* heldformat;
    // Messages and attributes may be set on the scheduler thread while the
    // view paints on the main thread: the values above that they set are
    // read and written under this lock. The pictures themselves change
    // only on the main thread.
    t_systhread_mutex lock;
    t_fpic_dialogmark* dialog;
} t_fpic;

t_class* s_fpic_class = nullptr;

struct FpicSymbols {
    t_symbol* empty;
    t_symbol* none;
    t_symbol* imagefile;
    t_symbol* vectorimagefile;
    t_symbol* poundk;
    t_symbol* picture_loaded;
    t_symbol* getpictsurface;
    t_symbol* readany;
    t_symbol* read;
    t_symbol* png;
    t_symbol* data;
    t_symbol* pic;
    t_symbol* xoffset;
    t_symbol* yoffset;
    t_symbol* autofit;
    t_symbol* destrect;
};
FpicSymbols s;

struct Locked {
    explicit Locked(t_fpic* x) : x_(x) { systhread_mutex_lock(x_->lock); }
    ~Locked() { systhread_mutex_unlock(x_->lock); }
    t_fpic* x_;
};

bool is_number(const t_atom* a)
{
    return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT;
}

// ---- the picture ----

// Destroys the image and the drawing; the caller puts the new one in.
void fpic_droppicture(t_fpic* x)
{
    if (x->image)
        jgraphics_surface_destroy(x->image);
    x->image = nullptr;
    if (x->svg)
        jsvg_destroy(x->svg);
    x->svg = nullptr;
}

void fpic_dropheld(t_fpic* x)
{
    if (x->heldbytes)
        sysmem_freeptr(x->heldbytes);
    x->heldbytes = nullptr;
    x->heldcount = 0;
}

// The source rectangle and the destination become the image's bounds.
void fpic_fitrects(t_fpic* x)
{
    t_rect bounds = {0, 0, (double)jgraphics_image_surface_get_width(x->image),
                     (double)jgraphics_image_surface_get_height(x->image)};
    Locked l(x);
    x->srcrect = bounds;
    x->destrect = bounds;
}

void fpic_takesurface(t_fpic* x, t_jsurface* surface)
{
    fpic_droppicture(x);
    fpic_dropheld(x);
    x->image = surface;
    fpic_fitrects(x);
    {
        Locked l(x);
        x->embed = 1;
    }
    jbox_redraw(&x->box);
}

bool fpic_issvg(const char* name)
{
    size_t n = strlen(name);
    return n >= 5 && strcasecmp(name + n - 4, ".svg") == 0;
}

// Reads the file into the box; the old picture stays when it cannot.
void fpic_load(t_fpic* x, const char* name, short path)
{
    if (fpic_issvg(name)) {
        t_jsvg* svg = jsvg_create_from_file(name, path);
        if (!svg) {
            object_error((t_object*)x, "can't load file %s", name);
            return;
        }
        fpic_droppicture(x);
        x->svg = svg;
    } else {
        // Boxes showing one file share its decoded picture, which can take
        // hundreds of megabytes; a changed file is read again.
        t_jsurface* image = jgraphics_image_surface_create_referenced(name, path);
        if (!image) {
            object_error((t_object*)x, "can't load file %s", name);
            return;
        }
        fpic_droppicture(x);
        x->image = image;
        fpic_fitrects(x);
    }
    // A later save embeds the new picture, not the bytes of the old one.
    fpic_dropheld(x);
    object_notify((t_object*)x, s.picture_loaded, nullptr);
    {
        Locked l(x);
        x->pic = gensym(name);
        x->picpath = path;
    }
    jbox_redraw(&x->box);
}

// Finds a named picture along the search path, else in the folder that was
// the default when the box was made, else in the previous picture's. A name
// of 2,048 bytes or more would be cut by every buffer on the way: it finds
// nothing.
bool fpic_locate(t_fpic* x, t_symbol* given, char* name, short* path)
{
    size_t n = strnlen(given->name, PATH_NAME_SIZE);
    if (n >= PATH_NAME_SIZE)
        return false;
    memcpy(name, given->name, n + 1);
    t_fourcc type = 0;
    if (!locatefile_extended(name, path, &type, nullptr, 0))
        return true;
    memcpy(name, given->name, n + 1);
    short folders[2];
    {
        Locked l(x);
        folders[0] = x->defaultpath;
        folders[1] = x->picpath;
    }
    for (short folder : folders) {
        t_fileinfo info;
        if (folder && !path_fileinfo(name, folder, &info)) {
            *path = folder;
            return true;
        }
    }
    return false;
}

void fpic_readnamed(t_fpic* x, t_symbol* given)
{
    if (!given || given == s.empty || given == s.none)
        return;
    char name[PATH_NAME_SIZE];
    short path = 0;
    if (fpic_locate(x, given, name, &path))
        fpic_load(x, name, path);
}

void fpic_readchosen(t_fpic* x, bool anyfile)
{
    t_fourcc types[kMaxDialogTypes];
    short ntypes = 0;
    if (!anyfile) {
        long count = 0;
        long* list = nullptr;
        char mustfree = 0;
        jgraphics_getfiletypes(x, &count, &list, &mustfree);
        for (long i = 0; list && i < count && ntypes < kMaxDialogTypes; i++)
            types[ntypes++] = (t_fourcc)list[i];
        if (mustfree && list)
            sysmem_freeptr(list);
    }
    if (!x->dialog)
        x->dialog = (t_fpic_dialogmark*)sysmem_newptrclear(sizeof(t_fpic_dialogmark));
    if (!x->dialog)
        return;
    t_fpic_dialogmark* mark = x->dialog;
    mark->open++;
    char name[PATH_NAME_SIZE] = "";
    short path = 0;
    t_fourcc type = 0;
    short cancelled = open_dialog(name, &path, &type, types, ntypes);
    mark->open--;
    const bool freed = mark->freed != 0;
    if (!mark->open) {
        if (!freed)
            x->dialog = nullptr;
        sysmem_freeptr(mark);
    }
    if (freed || cancelled)
        return;
    fpic_load(x, name, path);
}

// "pict", "read" and "readany" on the main thread.
void fpic_doread(t_fpic* x, t_symbol* msg, short ac, t_atom* av)
{
    if (ac > 0) {
        if (av && atom_gettype(av) == A_SYM)
            fpic_readnamed(x, atom_getsym(av));
        return;
    }
    fpic_readchosen(x, msg == s.readany);
}

void fpic_read(t_fpic* x, t_symbol* msg, long ac, t_atom* av)
{
    defer((t_object*)x, (t_deferfn)fpic_doread, msg, (short)(ac > 0 ? 1 : 0), av);
}

// ---- messages ----

void fpic_noscale(t_fpic* x)
{
    {
        Locked l(x);
        x->autofit = 0;
        x->xoffset = 0;
        x->yoffset = 0;
        x->destrect = x->srcrect;
    }
    jbox_redraw(&x->box);
}

void fpic_offset(t_fpic* x, double ox, double oy)
{
    {
        Locked l(x);
        x->xoffset = ox;
        x->yoffset = oy;
    }
    jbox_redraw(&x->box);
}

void fpic_setdestrect(t_fpic* x, t_rect r)
{
    {
        Locked l(x);
        if (r.width != 0 || r.height != 0)
            x->autofit = 0;
        x->destrect = r;
    }
    jbox_redraw(&x->box);
}

void fpic_rect(t_fpic* x, double rx, double ry, double rw, double rh)
{
    fpic_setdestrect(x, t_rect{rx, ry, rw, rh});
}

void fpic_matrix(t_fpic*, t_symbol*, long, t_atom*) {}

void fpic_scalemode(t_fpic*, long) {}

// ---- attributes ----

t_kiv_err fpic_give(long* ac, t_atom** av, long count)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc_array(count, ac, av, &alloc))
        return -4;
    *ac = count;
    return 0;
}

template <double _fpic::*field>
t_kiv_err fpic_getdouble(t_fpic* x, t_object*, long* ac, t_atom** av)
{
    if (t_kiv_err err = fpic_give(ac, av, 1))
        return err;
    Locked l(x);
    atom_setfloat(*av, x->*field);
    return 0;
}

template <char _fpic::*field>
t_kiv_err fpic_getchar(t_fpic* x, t_object*, long* ac, t_atom** av)
{
    if (t_kiv_err err = fpic_give(ac, av, 1))
        return err;
    Locked l(x);
    atom_setlong(*av, x->*field);
    return 0;
}

template <double _fpic::*field>
t_kiv_err fpic_setdouble(t_fpic* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    {
        Locked l(x);
        x->*field = atom_getfloat(av);
    }
    jbox_redraw(&x->box);
    return 0;
}

t_kiv_err fpic_setautofit(t_fpic* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    const char fit = atom_getlong(av) != 0 ? 1 : 0;
    {
        Locked l(x);
        if (fit == x->autofit)
            return 0;
        x->xoffset = 0;
        x->yoffset = 0;
        x->autofit = fit;
    }
    jbox_redraw(&x->box);
    return 0;
}

t_kiv_err fpic_setembed(t_fpic* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    Locked l(x);
    x->embed = (char)atom_getlong(av);
    return 0;
}

t_kiv_err fpic_getdestrect(t_fpic* x, t_object*, long* ac, t_atom** av)
{
    if (t_kiv_err err = fpic_give(ac, av, 4))
        return err;
    Locked l(x);
    atom_setfloat(*av, x->destrect.x);
    atom_setfloat(*av + 1, x->destrect.y);
    atom_setfloat(*av + 2, x->destrect.width);
    atom_setfloat(*av + 3, x->destrect.height);
    return 0;
}

t_kiv_err fpic_attr_setdestrect(t_fpic* x, t_object*, long ac, t_atom* av)
{
    double v[4] = {0, 0, 0, 0};
    for (long i = 0; av && i < ac && i < 4; i++)
        v[i] = atom_getfloat(av + i);
    fpic_setdestrect(x, t_rect{v[0], v[1], v[2], v[3]});
    return 0;
}

t_kiv_err fpic_getpic(t_fpic* x, t_object*, long* ac, t_atom** av)
{
    if (t_kiv_err err = fpic_give(ac, av, 1))
        return err;
    Locked l(x);
    atom_setsym(*av, x->pic);
    return 0;
}

// The read of a name set for `pic`; the name is kept as it was given.
void fpic_readpic(t_fpic* x, t_symbol* given)
{
    fpic_readnamed(x, given);
    Locked l(x);
    x->pic = given;
}

// The same, deferred: the name travels as the argument, since a few
// selectors mean something to the queue.
void fpic_deferredpic(t_fpic* x, t_symbol*, short ac, t_atom* av)
{
    if (ac > 0 && av)
        fpic_readpic(x, atom_getsym(av));
}

t_kiv_err fpic_setpic(t_fpic* x, t_object*, long ac, t_atom* av)
{
    t_symbol* given = ac > 0 && av ? atom_getsym(av) : s.empty;
    if (given == s.empty)
        return 0;
    if (!systhread_ismainthread()) {
        {
            Locked l(x);
            x->pic = given;
        }
        t_atom name;
        atom_setsym(&name, given);
        defer((t_object*)x, (t_deferfn)fpic_deferredpic, s.pic, 1, &name);
        return 0;
    }
    fpic_readpic(x, given);
    return 0;
}

// ---- painting and the mouse ----

struct FpicLook {
    t_rect srcrect;
    t_rect destrect;
    double xoffset;
    double yoffset;
    double alpha;
    char autofit;
};

void fpic_svgtransform(t_jgraphics* g, t_jsvg* svg, const FpicLook& look, double w, double h)
{
    if (look.autofit) {
        double sw = 0, sh = 0;
        jsvg_get_size(svg, &sw, &sh);
        jgraphics_scale(g, w, h);
        jgraphics_scale(g, 1 / sw, 1 / sh);
    } else {
        jgraphics_translate(g, look.xoffset, look.yoffset);
    }
}

void fpic_paintsvg(t_fpic* x, t_jgraphics* g, const FpicLook& look, double w, double h)
{
    if (look.autofit) {
        // A drawing without extent has nothing to scale to the box.
        double sw = 0, sh = 0;
        jsvg_get_size(x->svg, &sw, &sh);
        if (sw <= 0 || sh <= 0)
            return;
    }
    if (look.alpha >= 1) {
        jgraphics_save(g);
        fpic_svgtransform(g, x->svg, look, w, h);
        jsvg_render(x->svg, g);
        jgraphics_restore(g);
        return;
    }
    // The drawing's shapes overlap: drawn one by one at the opacity, the
    // overlaps would show darker. It goes through an image drawn once.
    t_jsurface* offscreen = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (int)w, (int)h);
    if (!offscreen)
        return;
    if (t_jgraphics* og = jgraphics_create(offscreen)) {
        fpic_svgtransform(og, x->svg, look, w, h);
        jsvg_render(x->svg, og);
        jgraphics_destroy(og);
    }
    t_rect src = {0, 0, (double)jgraphics_image_surface_get_width(offscreen),
                  (double)jgraphics_image_surface_get_height(offscreen)};
    jgraphics_set_source_rgba(g, 1, 1, 1, look.alpha);
    jgraphics_image_surface_draw(g, offscreen, src, t_rect{0, 0, w, h});
    jgraphics_surface_destroy(offscreen);
}

void fpic_paint(t_fpic* x, t_object* view)
{
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    t_rect r = {0, 0, 0, 0};
    jbox_get_rect_for_view((t_object*)x, view, &r);
    if (!patcherview_get_locked(view)) {
        jgraphics_set_source_shared(g, 0);
        jgraphics_set_line_width(g, 1);
        jgraphics_rectangle(g, 0, 0, r.width, r.height);
        jgraphics_stroke(g);
    }
    FpicLook look;
    {
        Locked l(x);
        look = FpicLook{x->srcrect, x->destrect, x->xoffset, x->yoffset, x->alpha, x->autofit};
    }
    if (look.alpha <= 0)
        return;
    if (x->image) {
        t_rect dest = look.autofit ? t_rect{0, 0, r.width, r.height} : look.destrect;
        dest.x += look.xoffset;
        dest.y += look.yoffset;
        jgraphics_set_source_rgba(g, 1, 1, 1, look.alpha);
        jgraphics_image_surface_draw(g, x->image, look.srcrect, dest);
    } else if (x->svg) {
        fpic_paintsvg(x, g, look, r.width, r.height);
    }
}

void fpic_mousedown(t_fpic* x, t_object* view, t_pt pt, long modifiers)
{
    // Command and Shift together drag the picture inside the box.
    if ((modifiers & 3) != 3)
        return;
    x->dragging = 1;
    x->lastpoint = pt;
    jmouse_setcursor(view, (t_object*)x, 7);
}

void fpic_mousedrag(t_fpic* x, t_object*, t_pt pt, long)
{
    if (!x->dragging)
        return;
    {
        Locked l(x);
        x->xoffset += pt.x - x->lastpoint.x;
        x->yoffset += pt.y - x->lastpoint.y;
    }
    x->lastpoint = pt;
    jbox_redraw(&x->box);
}

void fpic_mouseup(t_fpic* x, t_object* view, t_pt, long)
{
    if (!x->dragging)
        return;
    x->dragging = 0;
    jmouse_setcursor(view, (t_object*)x, 1);
}

// ---- what the system asks ----

void fpic_surfacebuffer(t_fpic* x, t_jsurface* surface)
{
    if (surface)
        fpic_takesurface(x, surface);
}

// The caller keeps the image, and may destroy it: the views drop it too.
void fpic_clearsurfacebuffer(t_fpic* x)
{
    x->image = nullptr;
    jbox_redraw(&x->box);
}

long fpic_acceptsdrag_unlocked(t_fpic* x, t_object* drag, t_object*)
{
    if (!jdrag_matchdragrole(drag, s.imagefile, 0) &&
        !jdrag_matchdragrole(drag, s.vectorimagefile, 0))
        return 0;
    jdrag_box_add(drag, (t_object*)x, s.read);
    return 1;
}

void fpic_jsave(t_fpic* x, t_dictionary* d)
{
    char embed;
    {
        Locked l(x);
        embed = x->embed;
    }
    if (embed != 1 || !x->image)
        return;
    if (x->heldbytes) {
        binarydata_appendtodictionary(x->heldbytes, (long)x->heldcount, s.data, x->heldformat, d);
        return;
    }
    char* bytes = nullptr;
    long count = 0;
    if (jgraphics_write_image_surface_to_filedata(x->image, 0, &bytes, &count) || !bytes ||
        count <= 0) {
        if (bytes)
            sysmem_freeptr(bytes);
        return;
    }
    x->heldformat = s.png;
    x->heldbytes = bytes;
    x->heldcount = count;
    binarydata_appendtodictionary(bytes, count, s.data, s.png, d);
}

void fpic_fileusage(t_fpic* x, void* list)
{
    t_symbol* pic;
    short folder;
    {
        Locked l(x);
        pic = x->pic;
        folder = x->picpath;
    }
    if (pic && pic != s.empty && folder)
        fileusage_addfile(list, 0, pic->name, folder);
}

void fpic_assist(t_fpic*, void*, long kind, long index, char* text)
{
    if (text && kind == 1 && index == 0)
        std::snprintf(text, 512, "%s", str_tr("read Changes File, offset Changes Visible Area"));
}

// Old boxes: "left top right bottom", or "x y width height file xoffset
// yoffset" followed by four ignored numbers, the fit mode and four corners.
// Each argument is read only when the box had it.
t_kiv_err fpic_stdargs(t_dictionary* d, t_symbol*, long argc, t_atom* argv)
{
    if (!d || !argv || argc < 4)
        return 0;
    auto f = [argv](long i) { return atom_getfloat(argv + i); };
    if (argc == 4) {
        uiclass_set_patching_rect(d, f(0) + 1, f(1) + 1, f(2) - f(0) - 2, f(3) - f(1) - 2);
        return 0;
    }
    uiclass_set_patching_rect(d, f(0), f(1), f(2), f(3));
    if (atom_gettype(argv + 4) == A_SYM)
        dictionary_appendsym(d, s.pic, atom_getsym(argv + 4));
    if (argc >= 6)
        dictionary_appendlong(d, s.xoffset, atom_getlong(argv + 5));
    if (argc >= 7)
        dictionary_appendlong(d, s.yoffset, atom_getlong(argv + 6));
    if (argc < 12)
        return 0;
    const t_atom_long fit = atom_getlong(argv + 11);
    if (fit == 3) {
        dictionary_appendlong(d, s.autofit, 1);
    } else if (fit == 2 && argc >= 16) {
        t_atom r[4];
        atom_setfloat(r, f(12) + 1);
        atom_setfloat(r + 1, f(13) + 1);
        atom_setfloat(r + 2, f(14) - f(12) - 2);
        atom_setfloat(r + 3, f(15) - f(13) - 2);
        dictionary_appendatoms(d, s.destrect, 4, r);
    }
    return 0;
}

// ---- life ----

// The embedded picture replaces one read from the file; bytes that do not
// decode, or decode to no image, leave the box as the file made it.
void fpic_takeembedded(t_fpic* x, t_atomarray* data)
{
    char* bytes = nullptr;
    long count = 0;
    t_symbol* format = nullptr;
    t_jsurface* image = nullptr;
    if (!atomarray_decodebinarydata(data, &bytes, &count, &format))
        image = jgraphics_image_surface_create_from_filedata(bytes, count);
    if (!image) {
        if (bytes)
            sysmem_freeptr(bytes);
        object_error((t_object*)x, "error decoding embedded image data");
        return;
    }
    fpic_droppicture(x);
    fpic_dropheld(x);
    x->image = image;
    x->heldbytes = bytes;
    x->heldcount = count;
    x->heldformat = format ? format : s.empty;
    fpic_fitrects(x);
}

void* fpic_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (!d || !s_fpic_class)
        return nullptr;
    auto* x = (t_fpic*)object_alloc(s_fpic_class);
    if (!x)
        return nullptr;
    if (systhread_mutex_new(&x->lock, SYSTHREAD_MUTEX_NORMAL)) {
        x->lock = nullptr;
        object_free(x);
        return nullptr;
    }
    x->alpha = 1;
    x->pic = s.empty;
    x->heldformat = s.empty;
    x->defaultpath = path_getdefault();
    if (jbox_new(&x->box, kBoxFlags, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    x->box.firstin = (t_object*)x;

    // Read before the attributes are applied, so that "autofit" coming
    // again through its setter does not clear the saved offsets.
    t_atom a;
    if (!dictionary_getatom(d, s.xoffset, &a) && is_number(&a))
        x->xoffset = atom_getfloat(&a);
    if (!dictionary_getatom(d, s.yoffset, &a) && is_number(&a))
        x->yoffset = atom_getfloat(&a);
    t_atom_long fit = 0;
    if (!dictionary_getlong(d, s.autofit, &fit))
        x->autofit = fit != 0 ? 1 : 0;

    attr_dictionary_process(x, d);

    if (x->data) {
        fpic_takeembedded(x, (t_atomarray*)x->data);
    } else if (t_object* old = s.poundk->thing) {
        auto* surface = (t_jsurface*)object_method(old, s.getpictsurface);
        object_free(old);
        s.poundk->thing = nullptr;
        if (surface)
            fpic_takesurface(x, surface);
    }
    // The array belongs to the box dictionary, which goes after creation.
    x->data = nullptr;

    t_rect r;
    if (!dictionary_gettrect(d, s.destrect, &r)) {
        Locked l(x);
        x->destrect = r;
    }
    jbox_ready(&x->box);
    return x;
}

void fpic_free(t_fpic* x)
{
    if (x->dialog)
        x->dialog->freed = 1;
    fpic_droppicture(x);
    fpic_dropheld(x);
    jbox_free(&x->box);
    if (x->lock)
        systhread_mutex_free(x->lock);
    x->lock = nullptr;
}

// ---- registration ----

void fpic_label(t_class* c, const char* name, const char* label)
{
    class_attr_addattr_format(c, name, "label", "symbol", 0, "s", gensym_tr(label));
}

void fpic_attr(t_class* c, const char* name, const char* type, method get, method set,
               long offset)
{
    class_addattr(c, attr_offset_new(name, gensym(type), 0, get, set, offset));
}

void fpic_addattributes(t_class* c)
{
    t_symbol* sticky = gensym("sticky_attr");
    t_symbol* category = gensym("category");
    if (t_object* value = attribute_new_format("category", gensym("symbol"), 0, "s",
                                               gensym_tr("Value")))
        if (class_sticky(c, sticky, category, value))
            object_free(value);

    fpic_attr(c, "pic", "symbol", (method)fpic_getpic, (method)fpic_setpic,
              offsetof(t_fpic, pic));
    class_attr_addattr_parse(c, "pic", "default", "symbol", 0, "<none>");
    class_attr_addattr_parse(c, "pic", "save", "long", 0, "1");
    fpic_label(c, "pic", "Image File");
    class_attr_addattr_parse(c, "pic", "style", "symbol", 0, "imagefile");
    class_attr_addattr_parse(c, "pic", "paint", "long", 0, "1");
    class_attr_addattr_parse(c, "pic", "basic", "long", 0, "1");

    fpic_attr(c, "autofit", "char", (method)fpic_getchar<&_fpic::autofit>,
              (method)fpic_setautofit, offsetof(t_fpic, autofit));
    class_attr_addattr_parse(c, "autofit", "default", "char", 0, "0");
    class_attr_addattr_parse(c, "autofit", "save", "long", 0, "1");
    fpic_label(c, "autofit", "Scale to Box");
    class_attr_addattr_parse(c, "autofit", "style", "symbol", 0, "onoff");
    class_attr_addattr_parse(c, "autofit", "paint", "long", 0, "1");
    class_attr_addattr_parse(c, "autofit", "basic", "long", 0, "1");

    fpic_attr(c, "xoffset", "float64", (method)fpic_getdouble<&_fpic::xoffset>,
              (method)fpic_setdouble<&_fpic::xoffset>, offsetof(t_fpic, xoffset));
    class_attr_addattr_parse(c, "xoffset", "default", "float64", 0, "0.");
    class_attr_addattr_parse(c, "xoffset", "save", "long", 0, "1");
    fpic_label(c, "xoffset", "Source X Offset");
    class_attr_addattr_parse(c, "xoffset", "paint", "long", 0, "1");

    fpic_attr(c, "yoffset", "float64", (method)fpic_getdouble<&_fpic::yoffset>,
              (method)fpic_setdouble<&_fpic::yoffset>, offsetof(t_fpic, yoffset));
    class_attr_addattr_parse(c, "yoffset", "default", "float64", 0, "0.");
    class_attr_addattr_parse(c, "yoffset", "save", "long", 0, "1");
    fpic_label(c, "yoffset", "Source Y Offset");
    class_attr_addattr_parse(c, "yoffset", "paint", "long", 0, "1");

    class_addattr(c, attr_offset_array_new("destrect", gensym("float64"), 4, 0,
                                           (method)fpic_getdestrect,
                                           (method)fpic_attr_setdestrect, 0,
                                           offsetof(t_fpic, destrect)));
    fpic_label(c, "destrect", "Destination Rectangle");
    class_attr_addattr_parse(c, "destrect", "style", "symbol", 0, "rect");
    class_sticky_clear(c, sticky, category);

    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 100. 50.");

    fpic_attr(c, "embed", "char", (method)fpic_getchar<&_fpic::embed>, (method)fpic_setembed,
              offsetof(t_fpic, embed));
    class_attr_addattr_parse(c, "embed", "default", "char", 0, "0");
    class_attr_addattr_parse(c, "embed", "save", "long", 0, "1");
    fpic_label(c, "embed", "Embed Image in Patcher");
    class_attr_addattr_parse(c, "embed", "style", "symbol", 0, "onoff");
    class_attr_addattr_parse(c, "embed", "basic", "long", 0, "1");

    fpic_attr(c, "data", "object", nullptr, nullptr, offsetof(t_fpic, data));
    class_attr_addattr_parse(c, "data", "atomarray", "long", 0, "1");
    class_attr_addattr_parse(c, "data", "invisible", "long", 0, "1");

    fpic_attr(c, "alpha", "float64", (method)fpic_getdouble<&_fpic::alpha>,
              (method)fpic_setdouble<&_fpic::alpha>, offsetof(t_fpic, alpha));
    if (t_object* alpha = class_attr_get(c, gensym("alpha")))
        attr_addfilter_clip(alpha, 0, 1, 1, 1);
    class_attr_addattr_parse(c, "alpha", "default", "float64", 0, "1.");
    class_attr_addattr_parse(c, "alpha", "save", "long", 0, "1");
    fpic_label(c, "alpha", "Transparency");
    class_attr_addattr_parse(c, "alpha", "paint", "long", 0, "1");
    class_attr_addattr_parse(c, "alpha", "basic", "long", 0, "1");
    class_attr_addattr_format(c, "alpha", "category", "symbol", 0, "s",
                              gensym_tr("Appearance"));
}

}  // namespace

// The bundle's entry is the class's registration: the picture box reads
// neither the common symbols nor the patcher symbol set it carries.
KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    s.empty = gensym("");
    s.none = gensym("<none>");
    s.imagefile = gensym("imagefile");
    s.vectorimagefile = gensym("vectorimagefile");
    s.poundk = gensym("#K");
    s.picture_loaded = gensym("picture_loaded");
    s.getpictsurface = gensym("getpictsurface");
    s.readany = gensym("readany");
    s.read = gensym("read");
    s.png = gensym("png");
    s.data = gensym("data");
    s.pic = gensym("pic");
    s.xoffset = gensym("xoffset");
    s.yoffset = gensym("yoffset");
    s.autofit = gensym("autofit");
    s.destrect = gensym("destrect");
    t_class* c = class_new("fpic", (method)fpic_new, (method)fpic_free, (long)sizeof(t_fpic),
                           nullptr, A_GIMME, 0);
    if (!c)
        return -1;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_NOEFFECT_100000);

    for (const char* name : {"pict", "read", "readany"})
        class_addmethod(c, (method)fpic_read, name, A_GIMME, 0);
    class_addmethod(c, (method)fpic_noscale, "noscale", 0);
    class_addmethod(c, (method)fpic_offset, "offset", A_FLOAT, A_FLOAT, 0);
    class_addmethod(c, (method)fpic_rect, "rect", A_DEFFLOAT, A_DEFFLOAT, A_DEFFLOAT, A_DEFFLOAT,
                    0);
    class_addmethod(c, (method)fpic_matrix, "matrix", A_GIMME, 0);
    uiclass_mark_method(c, "matrix", "undocumented");
    class_addmethod(c, (method)fpic_scalemode, "scalemode", A_DEFLONG, 0);
    uiclass_mark_method(c, "scalemode", "undocumented");

    class_addmethod(c, (method)fpic_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)fpic_mousedown, "mousedown", A_CANT, 0);
    class_addmethod(c, (method)fpic_mousedrag, "mousedrag", A_CANT, 0);
    class_addmethod(c, (method)fpic_mouseup, "mouseup", A_CANT, 0);
    class_addmethod(c, (method)fpic_surfacebuffer, "surfacebuffer", A_CANT, 0);
    class_addmethod(c, (method)fpic_clearsurfacebuffer, "clearsurfacebuffer", A_CANT, 0);
    class_addmethod(c, (method)jgraphics_getfiletypes, "getfiletypes", A_CANT, 0);
    class_addmethod(c, (method)fpic_acceptsdrag_unlocked, "acceptsdrag_unlocked", A_CANT, 0);
    class_addmethod(c, (method)jbox_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)fpic_stdargs, "stdargs", A_CANT, 0);
    class_addmethod(c, (method)fpic_jsave, "jsave", A_CANT, 0);
    class_addmethod(c, (method)fpic_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)fpic_fileusage, "fileusage", A_CANT, 0);

    fpic_addattributes(c);

    if (t_kiv_err err = class_register(gensym("box"), c))
        return (int)err;
    s_fpic_class = c;
    return 0;
}
