// dvwindow.cpp: the class "dvwindow": a small locked patcher window holding a
// dict.view box that shows a dictionary of the object's own, read from a JSON
// file or, until one is read, a sample of every kind of row.

#include "dataview/dictview.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/filedialogs.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/json.h"
#include "kiv/locate.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"

extern "C" {

// Opens a window on demand, keeps one box inside it sized to the view, and swaps the dictionary
// that box shows when a file is read. A double click builds the patcher, its box and its view,
// then attaches to patcher and view so that dvwindow_notify hears of resizes and of their going.
// Reading is handed to the main thread, where the new dictionary takes the place of the old. The
// object owns a dictionary for its whole life, while patcher, view and box are null when no window
// is open.
typedef struct _dvwindow {
    t_object ob;
    t_object* patcher;
    t_object* view;
    t_object* box;
    // Owned; the window's box only borrows it.
    t_dictionary* dictionary;
} t_dvwindow;

}  // extern "C"

namespace {

t_class* s_dvwindow_class = nullptr;
// The last window's rectangle; a width of 0 until a window was resized.
double s_rect[4] = {0, 0, 0, 0};

t_symbol* S(const char* s) { return gensym(s); }

t_dictionary* sample_level(const char* note, long level, t_dictionary* inner)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendlong(d, S("level"), level);
    dictionary_appendsym(d, S("note"), S(note));
    if (inner)
        dictionary_appenddictionary(d, S("inner"), (t_object*)inner);
    return d;
}

// Nested three levels, with every kind of row the view makes.
t_dictionary* sample_dictionary()
{
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, S("name"), S("sample"));
    dictionary_appendlong(d, S("count"), 3);
    dictionary_appendfloat(d, S("ratio"), 0.75);
    t_atom plain[4];
    atom_setlong(plain, 7);
    atom_setsym(plain + 1, S("seven"));
    atom_setfloat(plain + 2, 7.5);
    atom_setlong(plain + 3, -7);
    dictionary_appendatoms(d, S("plain"), 4, plain);
    t_dictionary* colour = dictionary_new();
    dictionary_appendsym(colour, S("colour"), S("green"));
    dictionary_appendlong(colour, S("size"), 12);
    t_atom mixed[2];
    atom_setobj(mixed, (t_object*)colour);
    atom_setlong(mixed + 1, 38);
    dictionary_appendatoms(d, S("exciting"), 2, mixed);
    // Built from the inside out, since a level takes its inner dictionary as it is made: "nested"
    // holds level 1, which holds level 2 under "inner", which holds level 3, which has no "inner"
    // entry. They are freed along with the dictionary they were put in.
    t_dictionary* deep = sample_level("deepest", 3, nullptr);
    t_dictionary* middle = sample_level("between", 2, deep);
    dictionary_appenddictionary(d, S("nested"), (t_object*)sample_level("top", 1, middle));
    return d;
}

// Attaches, registering the object first when attaching asks for a name.
void attach(t_dvwindow* x, t_object* o)
{
    if (object_attach_byptr(x, o) != 0) {
        object_register(S("nobox"), symbol_unique(), o);
        object_attach_byptr(x, o);
    }
}

// Puts the box at the origin whatever the window's place on the screen: a view of 600 by 400 at
// 200, 200 gives the box 0, 0, 600, 400. Does nothing until view and box both exist.
void dvwindow_fitbox(t_dvwindow* x)
{
    if (!x->view || !x->box)
        return;
    t_rect r{0, 0, 0, 0};
    patcherview_get_rect(x->view, &r);
    t_rect box{0, 0, r.width, r.height};
    jbox_set_patching_rect(x->box, &box);
}

// One window per object: a second double click brings the open one forward.
void dvwindow_dblclick(t_dvwindow* x)
{
    if (x->patcher) {
        object_method(x->patcher, S("front"));
        return;
    }
    // s_rect is shared by the objects of this class, so a new window opens where the last resized
    // one stood, whichever object it belonged to. Until then it is 200, 200, 600, 400.
    const bool remembered = s_rect[2] != 0;
    const double r[4] = {remembered ? s_rect[0] : 200, remembered ? s_rect[1] : 200,
                         remembered ? s_rect[2] : 600, remembered ? s_rect[3] : 400};
    t_dictionary* d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @presentation 0 @toolbarid 0", r[0], r[1], r[2],
        r[3], mayquote(str_tr("Dictionary")));
    if (!d)
        return;
    t_atom a;
    atom_setobj(&a, d);
    auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
    // The dictionary was needed only to make the patcher, so it is freed before the result is
    // tested and goes on failure too.
    object_free(d);
    if (!p)
        return;
    object_attr_setlong(p, S("locked"), 1);
    object_attr_setlong(p, S("enablehscroll"), 0);
    object_attr_setlong(p, S("enablevscroll"), 0);
    attach(x, p);
    x->patcher = p;
    x->box = newobject_sprintf(p, "@kivclass dictionaryview @patching_rect 0 0 100 100");
    if (x->box)
        object_method(x->box, S("setdictionary"), x->dictionary);
    // The box has its dictionary before the window shows; the first view is asked for afterwards.
    object_method(p, S("vis"));
    if (t_object* view = jpatcher_get_firstview(p)) {
        attach(x, view);
        x->view = view;
        dvwindow_fitbox(x);
    }
}

// A freed patcher takes its box and view with it, so the three pointers are cleared together and
// the next double click builds a new window. A change of the view's "rect" is remembered for later
// windows and passed on to the box.
t_kiv_err dvwindow_notify(t_dvwindow* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    if (msg == S("free")) {
        if (sender == x->patcher) {
            x->patcher = nullptr;
            x->view = nullptr;
            x->box = nullptr;
        } else if (sender == x->view) {
            x->view = nullptr;
        }
    } else if (msg == S("attr_modified") && sender && sender == x->view && data
               && object_method(data, S("getname")) == S("rect")) {
        t_rect r{0, 0, 0, 0};
        patcherview_get_rect(x->view, &r);
        s_rect[0] = r.x;
        s_rect[1] = r.y;
        s_rect[2] = r.width;
        s_rect[3] = r.height;
        dvwindow_fitbox(x);
    }
    return 0;
}

// On the main thread, where the open window's box rebuilds and a dialog may
// show.
void dvwindow_doread(t_dvwindow* x, t_symbol* s, short, t_atom*)
{
    char name[PATH_NAME_SIZE] = "";
    short path = 0;
    t_fourcc type = 0;
    t_fourcc json = KIV_FOURCC('J', 'S', 'O', 'N');
    // An empty name, which `read` without an argument gives through A_DEFSYM, opens the dialog
    // instead. A result other than 0 from either call ends the read with the present dictionary
    // kept.
    if (s && s->name[0]) {
        strncpy_zero(name, s->name, sizeof name);
        if (locatefile_extended(name, &path, &type, &json, 1)) {
            object_error((t_object*)x, "file not found: %s", s->name);
            return;
        }
    } else if (open_dialog(name, &path, &type, &json, 1)) {
        return;
    }
    t_dictionary* d = nullptr;
    if (dictionary_read(name, path, &d) != 0 || !d) {
        if (d)
            object_free(d);
        return;
    }
    // The open window's box borrows the dictionary: it takes the new one
    // before the old goes.
    t_dictionary* old = x->dictionary;
    x->dictionary = d;
    if (x->box)
        object_method(x->box, S("setdictionary"), d);
    if (old)
        object_free(old);
}

// Goes through defer because the message may come from the scheduler thread.
void dvwindow_read(t_dvwindow* x, t_symbol* s)
{
    defer((t_object*)x, (t_deferfn)dvwindow_doread, s, 0, nullptr);
}

void* dvwindow_new(t_symbol*, long, t_atom*)
{
    auto* x = (t_dvwindow*)object_alloc(s_dvwindow_class);
    if (!x)
        return nullptr;
    x->patcher = nullptr;
    x->view = nullptr;
    x->box = nullptr;
    x->dictionary = sample_dictionary();
    return x;
}

// Detaches before freeing the patcher, so that its going sends no notification to an object half
// taken down. The dictionary is freed last, after the box that borrows it.
void dvwindow_free(t_dvwindow* x)
{
    if (t_object* p = x->patcher) {
        if (x->view)
            object_detach_byptr(x, x->view);
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        x->view = nullptr;
        x->box = nullptr;
        object_free(p);
    }
    if (x->dictionary)
        object_free(x->dictionary);
    x->dictionary = nullptr;
}

}  // namespace

void dvwindow_initclass(void)
{
    if (s_dvwindow_class)
        return;
    t_class* c = class_new("dvwindow", (method)dvwindow_new, (method)dvwindow_free,
                           (long)sizeof(t_dvwindow), nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, (method)dvwindow_dblclick, "dblclick", A_CANT, 0);
    class_addmethod(c, (method)dvwindow_read, "read", A_DEFSYM, 0);
    class_addmethod(c, (method)dvwindow_notify, "notify", A_CANT, 0);
    if (class_register(S("box"), c) != 0)
        return;
    s_dvwindow_class = c;
}
