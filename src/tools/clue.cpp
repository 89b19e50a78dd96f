// clue.cpp: the clue window, which explains what the mouse is over: a
// headline and a text written by whoever is hovered, or looked up by class
// and element in the clue table read from "kivclues.json". The last texts
// are kept while no window exists, so a window opened later shows them.

#include <atomic>
#include <cstring>
#include <string>
#include <unordered_map>

#include "kiv/atoms.h"
#include "kiv/attr_attrs.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/special_folders.h"
#include "kiv/strings.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/dispatch.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/json.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "object/attr_give.h"
#include "patcher/patcher_internal.h"
#include "tools/clue.h"
#include "tools/tool_panel.h"

// Clue texts arrive through jclue_writetext, directly or by way of a table lookup in
// jclue_writemessage, and are stored in file-level strings before show_texts copies them into two
// comment boxes of a small patcher. The window object is made when jclue_getinstance first needs
// it, and jclue_show makes its patcher visible and queues the step that attaches it to the
// patcher's view. Notices from that view drive the layout and record the window's rectangle, and a
// notice that the patcher is being freed ends the window object too. The preference accessors work
// on the same stored rectangle, colours and start-up flag, with or without a window.
std::atomic<char> g_clue_startupwind{0};

extern "C" void jcluelistener_cluemade(t_object* clue);

namespace {

t_symbol* S(const char* s) { return gensym(s); }

struct t_jclue {
    t_object ob;
    // Owned: jclue_free frees it, unless the patcher is going first and jclue_notify has already
    // set this to null.
    t_object* patcher;
    // Both boxes live in the patcher, so they are forgotten with it and not freed here.
    t_object* textbox;
    t_object* headlinebox;
    // Null until listen_to_view has run, which is later than the first jclue_show.
    t_object* view;
    char imbedsent;
    // Set when listen_to_view is queued, not when it has run, so the view may still be null while
    // this is 1.
    char listening;
    // The kind of text the window shows, copied from s_lastflag; repaint_background tests it.
    char usertext;
};

// A missing head or text is stored as the empty symbol, not as null, because jclue_getmessage
// reads both names without a test.
struct ClueEntry {
    t_symbol* head;
    t_symbol* text;
};

t_class* s_class = nullptr;
t_jclue* s_clue = nullptr;
std::string s_lasthead, s_lasttext;
// 0 picks the s_sysbg background and 1 picks s_annbg.
char s_lastflag = 0;
// In the order x, y, width, height: the place of the next window, rewritten whenever the window is
// hidden.
double s_rect[4] = {200, 200, 140, 300};
double s_sysbg[4] = {250 / 255.0, 1.0, 206 / 255.0, 1.0};
double s_annbg[4] = {1.0, 227 / 255.0, 167 / 255.0, 1.0};
double s_textcolor[4] = {0, 0, 0, 1};
// Class, then element id. The keys compare as pointers, so a lookup must make its key with gensym,
// as read_clues and jclue_getmessage do.
std::unordered_map<t_symbol*, std::unordered_map<t_symbol*, ClueEntry>> s_table;

// A null box, or one without a text field, reads as the empty symbol, so the attribute getters
// work on a window whose boxes could not be made.
t_symbol* box_text(t_object* box)
{
    t_object* tf = box ? jbox_get_textfield(box) : nullptr;
    char* text = nullptr;
    long capacity = 0;
    if (tf)
        object_method(tf, S("gettextptr"), &text, &capacity);
    return S(text ? text : "");
}

t_kiv_err headline_get(t_jclue* x, t_object*, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -1;
    // Without a count or an array from the caller one atom is allocated and handed over; otherwise
    // the caller's own first atom is filled.
    if (!*ac || !*av) {
        *av = (t_atom*)sysmem_newptr((long)sizeof(t_atom));
        if (!*av)
            return -1;
    }
    *ac = 1;
    atom_setsym(*av, box_text(x->headlinebox));
    return 0;
}

t_kiv_err text_get(t_jclue* x, t_object*, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -1;
    if (!*ac || !*av) {
        *av = (t_atom*)sysmem_newptr((long)sizeof(t_atom));
        if (!*av)
            return -1;
    }
    *ac = 1;
    atom_setsym(*av, box_text(x->textbox));
    return 0;
}

// Makes headline and text read-only as attributes; the texts change through jclue_writetext, which
// also stores them.
t_kiv_err refuse_set(t_jclue*, t_object*, long, t_atom*) { return -1; }

void set_box_text(t_object* box, const char* text)
{
    if (t_object* tf = box ? jbox_get_textfield(box) : nullptr)
        object_method(tf, S("settext"), text ? text : "");
    if (box)
        jbox_redraw((t_jbox*)box);
}

void layout(t_jclue* x)
{
    if (!x->view || !x->headlinebox || !x->textbox)
        return;
    t_rect r{};
    patcherview_get_rect(x->view, &r);
    t_rect head{0, 0, r.width, 18};
    jbox_set_rect_for_view(x->headlinebox, x->view, &head);
    // The headline's rectangle is read back because the box may not have taken the size it was
    // given. If it kept its height of 18, the text starts at 0 + 18 + 2 = 20.
    jbox_get_rect_for_view(x->headlinebox, x->view, &head);
    t_rect text{head.x, head.y + head.height + 2, head.width, r.height};
    jbox_set_rect_for_view(x->textbox, x->view, &text);
}

// The stored strings are the source and the boxes only a copy, so the same call serves a new
// window and each later change of text.
void show_texts(t_jclue* x)
{
    if (x->patcher) {
        const double* bg = s_lastflag ? s_annbg : s_sysbg;
        t_jrgba c{bg[0], bg[1], bg[2], bg[3]};
        jpatcher_set_bgcolor(x->patcher, &c);
    }
    x->usertext = s_lastflag;
    set_box_text(x->headlinebox, s_lasthead.c_str());
    set_box_text(x->textbox, s_lasttext.c_str());
    // These touches follow the box updates because the getters read the boxes: a client that asks
    // in answer to the notice must find the new text.
    object_attr_touch(&x->ob, S("headline"));
    object_attr_touch(&x->ob, S("text"));
    if (x->listening)
        layout(x);
}

t_object* make_comment(t_object* patcher, double y, double h, bool bold)
{
    t_symbol* font = preferences_getsym("system_fontname");
    const char* name = font && font->name[0] ? font->name : "Arial";
    // The width is 0 at first; jclue_new widens both boxes once it knows the window's width.
    t_object* box = newobject_sprintf(
        patcher,
        "@kivclass comment @patching_rect %.6f %.6f %.6f %.6f @fontname %s\t\t@fontsize 12.76 "
        "%s@bgcolor 1. 1. 1. 0.",
        0.0, y, 0.0, h, quotestring(name), bold ? "@fontface 1 " : "");
    if (box)
        object_attr_setdouble_array(box, S("textcolor"), 4, s_textcolor);
    return box;
}

// Two senders matter here: the patcher, whose end also ends this object, and the view, whose rect
// and visible changes are followed.
void* jclue_notify(t_jclue* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    if (msg == S("free") && sender == x->patcher) {
        toolpanel_forgetowner(x->patcher, &x->ob);
        if (x->view)
            object_detach_byptr(x, x->view);
        object_detach_byptr(x, x->patcher);
        // The fields are cleared before object_free because jclue_free would otherwise free the
        // patcher, which is already being freed.
        x->view = nullptr;
        x->patcher = nullptr;
        x->textbox = x->headlinebox = nullptr;
        if (s_clue == x)
            s_clue = nullptr;
        object_free(x);
        return nullptr;
    }
    if (msg == S("attr_modified") && sender == x->view && data) {
        auto* name = (t_symbol*)object_method((t_object*)data, S("getname"));
        if (name == S("rect")) {
            layout(x);
        } else if (name == S("visible")) {
            if (object_attr_getchar(x->view, S("visible"))) {
                g_clue_startupwind.store(1);
            } else {
                // A hidden window leaves its rectangle for the next one. The start-up flag drops
                // only when the application is not quitting, so a window that is open at quitting
                // time still counts as wanted at the next start.
                t_rect r{};
                patcherview_get_rect(x->view, &r);
                s_rect[0] = r.x, s_rect[1] = r.y, s_rect[2] = r.width, s_rect[3] = r.height;
                t_object* kiv = S("kiv")->thing;
                if (!kiv || !object_attr_getchar(kiv, S("quitting")))
                    g_clue_startupwind.store(0);
            }
        }
    }
    return nullptr;
}

void jclue_updatelookandfeel(t_jclue* x)
{
    t_symbol* font = preferences_getsym("system_fontname");
    // With no font preference the boxes keep the font they have; the fallback to Arial applies
    // only when make_comment builds them.
    if (!font || !font->name[0])
        return;
    if (x->headlinebox)
        object_attr_setsym(x->headlinebox, S("fontname"), font);
    if (x->textbox)
        object_attr_setsym(x->textbox, S("fontname"), font);
}

void jclue_free(t_jclue* x)
{
    if (s_clue == x)
        s_clue = nullptr;
    if (t_object* p = x->patcher) {
        if (x->view)
            object_detach_byptr(x, x->view);
        // Detaching comes before the patcher is freed: its free notice would otherwise reach
        // jclue_notify, which would free this object a second time.
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        object_free(p);
    }
}

// An object that refuses the attachment is registered under a unique name and then tried once
// more; the result of the second try is not reported.
void attach(t_object* client, t_object* to)
{
    if (object_attach_byptr(client, to) != 0) {
        object_register(S("nobox"), symbol_unique(), to);
        object_attach_byptr(client, to);
    }
}

// When the patcher cannot be made the object is still returned, with null fields, which is why the
// other functions test the patcher, boxes and view before using them.
t_jclue* jclue_new()
{
    if (!s_class)
        jclue_initclass();
    auto* x = s_class ? (t_jclue*)object_alloc(s_class) : nullptr;
    if (!x)
        return nullptr;
    x->patcher = x->textbox = x->headlinebox = x->view = nullptr;
    x->imbedsent = x->listening = x->usertext = 0;
    object_register(S("nobox"), symbol_unique(), x);
    // Every value goes in as itself, whatever the title's translation holds.
    t_dictionary* d = dictionary_new();
    if (d) {
        t_atom a[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(a + i, s_rect[i]);
        dictionary_appendatoms(d, S("defrect"), 4, a);
        dictionary_appendsym(d, S("title"), S(str_tr("Clue")));
        for (int i = 0; i < 4; i++)
            atom_setfloat(a + i, s_sysbg[i]);
        dictionary_appendatoms(d, S("bgcolor"), 4, a);
        dictionary_appendlong(d, S("presentation"), 0);
        dictionary_appendsym(d, S("toolbarid"), S(""));
        t_atom arg;
        atom_setobj(&arg, d);
        x->patcher = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &arg);
        object_free(d);
    }
    if (x->patcher) {
        object_attr_setchar(x->patcher, S("locked"), 1);
        object_attr_setchar(x->patcher, S("enablehscroll"), 0);
        object_attr_setchar(x->patcher, S("enablevscroll"), 0);
        attach(&x->ob, x->patcher);
        jpatcher_window_flag(x->patcher, S("float"));
        object_method(x->patcher, S("noedit"));
        t_rect r{};
        jpatcher_get_rect(x->patcher, &r);
        x->headlinebox = make_comment(x->patcher, 0, 18, true);
        // The headline takes the first 18 units and the text starts at 20; in a window 300 high
        // the text box is made 282 high.
        x->textbox = make_comment(x->patcher, 20, r.height - 18, false);
        // The boxes take the window's width.
        for (t_object* box : {x->headlinebox, x->textbox}) {
            t_rect b{};
            if (box && jbox_get_patching_rect(box, &b) == 0) {
                b.width = r.width;
                jbox_set_patching_rect(box, &b);
            }
        }
    }
    // Set before the texts are shown and the listeners told, so that a call to jclue_getinstance
    // from either finds this window and does not make a second one.
    s_clue = x;
    show_texts(x);
    // Clients that followed an earlier window follow this one.
    jcluelistener_cluemade(&x->ob);
    return x;
}

// Runs from the queue, so the patcher may have gone since jclue_show asked for it, or may have no
// view; either way nothing is attached. Once attached, the view's changes reach jclue_notify.
void listen_to_view(t_jclue* x, t_symbol*, long, t_atom*)
{
    if (!x->patcher)
        return;
    t_object* view = jpatcher_get_firstview(x->patcher);
    if (!view)
        return;
    x->view = view;
    attach(&x->ob, view);
    layout(x);
}

// Bad entries are passed over one by one: anything that is no dictionary, a class without a name,
// an element without an id. The rest of the file still loads.
void read_clues(t_dictionary* d)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (dictionary_getatoms(d, S("clues"), &ac, &av) != 0 || !av)
        return;
    for (long i = 0; i < ac; i++) {
        if (!atomisdictionary(av + i))
            continue;
        auto* cls = (t_dictionary*)atom_getobj(av + i);
        t_symbol* name = nullptr;
        if (dictionary_getsym(cls, S("class"), &name) != 0 || !name)
            continue;
        std::unordered_map<t_symbol*, ClueEntry> elements;
        long ec = 0;
        t_atom* ev = nullptr;
        // A class without elements still gets an entry, an empty one, which replaces any earlier
        // entry of that name.
        if (dictionary_getatoms(cls, S("elements"), &ec, &ev) == 0 && ev) {
            for (long j = 0; j < ec; j++) {
                if (!atomisdictionary(ev + j))
                    continue;
                auto* el = (t_dictionary*)atom_getobj(ev + j);
                t_symbol* id = nullptr;
                if (dictionary_getsym(el, S("id"), &id) != 0 || !id || !id->name[0])
                    continue;
                t_symbol* head = nullptr;
                t_symbol* text = nullptr;
                dictionary_getsym(el, S("head"), &head);
                dictionary_getsym(el, S("text"), &text);
                // Texts are translated here, once, as the file is read; lookups later return them
                // as stored. An empty head skips the translation.
                head = head && head->name[0] ? symbol_tr(head) : S("");
                text = text ? symbol_tr(text) : S("");
                elements[id] = ClueEntry{head, text};
            }
        }
        // A later class of the same name supersedes the earlier one.
        s_table[name] = std::move(elements);
    }
}

t_kiv_err rect_get(t_object*, t_object*, long* ac, t_atom** av)
{
    t_object* view = s_clue && s_clue->patcher ? jpatcher_get_firstview(s_clue->patcher) : nullptr;
    return toolpanel_getrect(view, s_rect, ac, av);
}

// Only the stored rectangle is handed on, not the window: the new value serves as defrect when the
// next window is made.
t_kiv_err rect_set(t_object*, t_object*, long ac, t_atom* av)
{
    return toolpanel_setrect(s_rect, 50, ac, av);
}

// The start-up flag is an atomic the start-up sequence reads, so the option
// has its own accessors rather than a bare flag pointer.
t_kiv_err startup_get(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_long(ac, av, g_clue_startupwind.load() ? 1 : 0);
}

t_kiv_err startup_set(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // Any non-zero number is stored as 1.
    g_clue_startupwind.store(atom_getlong(av) ? 1 : 0);
    return 0;
}

// The colours: the four values of each, taken as the graphics service takes
// colours (three or more numbers, alpha 1 when missing); fewer leave it.
t_kiv_err colour_give(const double c[4], long* ac, t_atom** av)
{
    t_atom a[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(a + i, c[i]);
    return attr_give_atoms(ac, av, 4, a);
}

t_kiv_err colour_take(double c[4], long ac, t_atom* av)
{
    // The atoms are converted into a local colour first, so a refused value leaves all four stored
    // numbers as they were.
    t_jrgba rgba{};
    if (atoms_to_jrgba(ac, av, &rgba) != 0)
        return -1;
    c[0] = rgba.red, c[1] = rgba.green, c[2] = rgba.blue, c[3] = rgba.alpha;
    return 0;
}

// The window's background follows the colour of the kind of text it shows.
void repaint_background(bool usertext)
{
    // A colour for the other kind of text is only stored. If the annotation colour changes while a
    // clue with flag 0 is showing, show_texts applies it with the next annotation.
    if (s_clue && s_clue->patcher && (s_clue->usertext != 0) == usertext) {
        const double* bg = usertext ? s_annbg : s_sysbg;
        t_jrgba c{bg[0], bg[1], bg[2], bg[3]};
        jpatcher_set_bgcolor(s_clue->patcher, &c);
    }
}

t_kiv_err bgcolor_get(t_object*, t_object*, long* ac, t_atom** av)
{
    return colour_give(s_sysbg, ac, av);
}

t_kiv_err bgcolor_set(t_object*, t_object*, long ac, t_atom* av)
{
    if (colour_take(s_sysbg, ac, av) != 0)
        return -1;
    repaint_background(false);
    return 0;
}

t_kiv_err anncolor_get(t_object*, t_object*, long* ac, t_atom** av)
{
    return colour_give(s_annbg, ac, av);
}

t_kiv_err anncolor_set(t_object*, t_object*, long ac, t_atom* av)
{
    if (colour_take(s_annbg, ac, av) != 0)
        return -1;
    repaint_background(true);
    return 0;
}

t_kiv_err textcolor_get(t_object*, t_object*, long* ac, t_atom** av)
{
    return colour_give(s_textcolor, ac, av);
}

t_kiv_err textcolor_set(t_object*, t_object*, long ac, t_atom* av)
{
    if (colour_take(s_textcolor, ac, av) != 0)
        return -1;
    // Boxes that already exist are told directly; later ones get the stored colour in
    // make_comment.
    if (s_clue) {
        t_atom a[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(a + i, s_textcolor[i]);
        for (t_object* box : {s_clue->headlinebox, s_clue->textbox})
            if (box)
                object_method_typed(box, S("textcolor"), 4, a, nullptr);
    }
    return 0;
}

}  // namespace

// Adds to the table rather than starting it anew: classes the file does not name keep their
// entries. A file that reads well but holds no clues also returns 0.
extern "C" long jclue_readfile(const char* name, short path)
{
    t_dictionary* d = nullptr;
    if (dictionary_read(name, path, &d) != 0 || !d)
        return -1;
    read_clues(d);
    object_free(d);
    return 0;
}

extern "C" void jclue_initclass(void)
{
    if (s_class)
        return;
    t_class* c = class_new("jclue", nullptr, (method)jclue_free, (long)sizeof(t_jclue), nullptr, 0,
                           0);
    if (!c)
        return;
    class_addattr(c, attribute_new("headline", S("symbol"), 0, (method)headline_get,
                                   (method)refuse_set));
    class_addattr(c, attribute_new("text", S("symbol"), 0, (method)text_get, (method)refuse_set));
    class_addmethod(c, (method)jclue_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)jclue_updatelookandfeel, "updatelookandfeel", 0);
    class_addmethod(c, (method)listen_to_view, "listentoview", A_GIMME, 0);
    if (class_register(S("nobox"), c) != 0)
        return;
    // Assigned only after registration has succeeded, so after a failure the next jclue_new tries
    // again. From here on, further calls return at the top, and the preferences and the clue file
    // are handled once.
    s_class = c;
    jclue_definepreferences();
    short folder = 0;
    // The result is ignored: without the file the table stays empty, and texts written directly
    // still show.
    if (path_sysnameinpath("interfaces", &folder) == 0 && folder)
        jclue_readfile("kivclues.json", folder);
}

extern "C" void jclue_definepreferences(void)
{
    // Without the application object (headless start-ups) there are no
    // preferences to define.
    static bool done = false;
    if (done || !S("kiv")->thing)
        return;
    // Marked done only once the application object exists, so a call that came too early does not
    // block a later one.
    done = true;
    const long flags = PREFERENCES_FLAGS_INVISIBLE;
    preferences_define("cluewindow_rect", "atom", "Clue Window Location", "rect", "Clue", 0,
                       (method)rect_get, (method)rect_set, flags);
    preferences_define("cluewindow_startup", "char", "Clue Window at Startup", "onoff", "Clue", 0,
                       (method)startup_get, (method)startup_set, flags);
    preferences_define("cluewindow_bgcolor", "atom", "Clue Window Background Color", "rgba",
                       "Clue", 0, (method)bgcolor_get, (method)bgcolor_set, 0);
    preferences_define("cluewindow_textcolor", "atom", "Clue Window Text Color", "rgba", "Clue",
                       0, (method)textcolor_get, (method)textcolor_set, 0);
    preferences_define("cluewindow_anncolor", "atom", "Clue Window Annotation Color", "rgba",
                       "Clue", 0, (method)anncolor_get, (method)anncolor_set, 0);
}

// Null texts are stored as empty ones. A negative flag keeps the current kind of text, and so its
// background, which is how jclue_clear empties the window without recolouring it.
extern "C" void jclue_writetext(long flags, const char* headline, const char* text)
{
    // This compares addresses, not contents: jclue_show passes the stored strings' own pointers,
    // and assigning a string from its own buffer is needless.
    if (headline != s_lasthead.c_str())
        s_lasthead = headline ? headline : "";
    if (text != s_lasttext.c_str())
        s_lasttext = text ? text : "";
    if (flags >= 0)
        s_lastflag = flags ? 1 : 0;
    if (s_clue)
        show_texts(s_clue);
}

extern "C" void jclue_clear(void) { jclue_writetext(-1, "", ""); }

// The pointers handed out are the symbols' own names, not copies, so the caller must not free or
// change them. A null category or name is looked up as the empty symbol, and on -1 the out
// pointers are left untouched.
extern "C" long jclue_getmessage(const char* category, const char* name, const char** head,
                                 const char** text)
{
    auto c = s_table.find(S(category ? category : ""));
    if (c == s_table.end())
        return -1;
    auto e = c->second.find(S(name ? name : ""));
    if (e == c->second.end())
        return -1;
    if (head)
        *head = e->second.head->name;
    if (text)
        *text = e->second.text->name;
    return 0;
}

extern "C" void jclue_writemessage(const char* category, const char* name)
{
    const char* head = nullptr;
    const char* text = nullptr;
    // An unknown category or name leaves the clue already showing in place.
    if (jclue_getmessage(category, name, &head, &text) == 0)
        jclue_writetext(0, head, text);
}

extern "C" const char* jclue_lasttext(void)
{
    // The static string keeps the returned pointer valid until the next call. A head "Gain" with
    // text "Level" gives "Gain: Level", a head alone gives "Gain: ", and two empty texts give an
    // empty string.
    static std::string joined;
    joined = s_lasthead.empty() && s_lasttext.empty() ? "" : s_lasthead + ": " + s_lasttext;
    return joined.c_str();
}

// Null only when the class or the object could not be made; a window object without a patcher is
// still returned.
extern "C" t_object* jclue_getinstance(void)
{
    if (!s_clue)
        jclue_new();
    return s_clue ? &s_clue->ob : nullptr;
}

extern "C" void jclue_show(void)
{
    t_jclue* x = (t_jclue*)jclue_getinstance();
    if (!x || !x->patcher)
        return;
    t_object* kiv = S("kiv")->thing;
    // Noted before the clue window appears and brought to the front again afterwards, so that
    // showing clues does not leave the user's window behind.
    t_object* active = kiv ? object_attr_getobj(kiv, S("activewindow")) : nullptr;
    object_method(x->patcher, S("vis"));
    if (!x->imbedsent) {
        jpatcher_patchernotify(x->patcher, S("imbed"));
        x->imbedsent = 1;
    }
    if (active)
        object_method(active, S("bringtofront"));
    if (t_object* view = jpatcher_get_firstview(x->patcher)) {
        object_attr_setobj(view, S("owner"), &x->ob);
        object_attr_setchar(view, S("listwindow"), 0);
    }
    if (!x->listening) {
        // The attachment waits in the low-priority queue. The flag is set at once, so a second
        // jclue_show before the queue runs does not add another.
        defer_low(&x->ob, (t_deferfn)listen_to_view, nullptr, 0, nullptr);
        x->listening = 1;
    }
    // Writes the stored texts back through the usual path, with the flag unchanged, so the window
    // shows them as it opens.
    jclue_writetext(s_lastflag, s_lasthead.c_str(), s_lasttext.c_str());
    g_clue_startupwind.store(1);
}

// Unlike jclue_getinstance this makes no window; null means there is none, or none with a patcher.
extern "C" t_object* jclue_getpatcher(void) { return s_clue ? s_clue->patcher : nullptr; }

extern "C" void jclue_shutdown(void)
{
    if (s_clue) {
        t_jclue* x = s_clue;
        // Cleared before the free, so that code run while the window is taken down sees no window
        // and does not write into it.
        s_clue = nullptr;
        object_free(x);
    }
}
