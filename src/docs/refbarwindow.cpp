// refbarwindow.cpp: the "refbarwindow" class: the reference of one class,
// or the operator list of a class name space, in a small patcher of its
// own: the name as a link, its digest, the sidebar with a filter field and a
// details pane. It follows the selection of a watched view and keeps a back
// and forward history of the pages shown.

#include <cstring>
#include <string>

#include "docs/markup.h"
#include "docs/refbar.h"
#include "docs/refbarwindow.h"
#include "docs/refpage.h"
#include "kiv/atom_format.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/locate.h"
#include "kiv/paths.h"
#include "kiv/preferences.h"
#include "kiv/translation.h"

extern "C" {

// Keeps the state that ties one documentation window together. Requests arrive as notifications
// from watched objects, as markup links or as history commands, and they end in show_class or
// show_operators. Both record the page being left before they change the page state, and rebuild
// the sidebar on the way to layout, which places the boxes. Sidebar selections then fill the
// details pane through setdetails. Boxes are made on first need, so a null box pointer means that
// part has not been shown yet.
typedef struct _refbarwindow {
    t_object ob;
    t_object* patcher;
    t_object* view;
    t_object* refbar;
    t_object* app;
    // The patcher view whose selection the window follows; follow_activewindow replaces it when
    // another tab of the owner becomes current.
    t_object* watched;
    // The owner view's window, compared with the active window so that activity in unrelated
    // windows is ignored. It stays null without an owner.
    t_object* holder;
    t_object* namebox;
    t_object* digestbox;
    t_object* panel;
    t_object* search;
    t_object* operators;
    t_object* details;
    long dragging;
    char showdetails;
    // The page's class name after object_refpage_objname2objname, and null on the operator list. A
    // null classinfo beside a set name means that the lookup failed.
    t_symbol* objectname;
    t_symbol* classnamespace;
    t_dictionary* classinfo;
    // Left, top, width and height. The constructor presets them because boxes are sized from the
    // last two before a view exists; layout then refreshes them.
    double rect[4];
    // Page names with the most recent at index 0, in both history lists. The symbol "operators"
    // stands for the operator list page.
    t_linklist* back;
    t_linklist* forward;
    // Set by go() around one page change, so that remember() knows which history list should
    // receive the page being left.
    long goingback;
    long goingforward;
    t_object* ownerpatcherview;
} t_refbarwindow;

}  // extern "C"

namespace {

t_class* s_class = nullptr;

t_symbol* S(const char* s) { return gensym(s); }

// Symbols are unique per string, so the code compares pointers with these and spares a table
// search on each notification.
struct WindowSyms {
    t_symbol* box = S("box");
    t_symbol* empty = S("");
    t_symbol* operators = S("operators");
    t_symbol* object = S("object");
    t_symbol* link = S("link");
    t_symbol* free = S("free");
    t_symbol* attr_modified = S("attr_modified");
    t_symbol* searchtext = S("searchtext");
    t_symbol* startdrag = S("startdrag");
    t_symbol* enddrag = S("enddrag");
    t_symbol* activewindow = S("activewindow");
    t_symbol* selectedboxes = S("selectedboxes");
    t_symbol* selecteditem = S("selecteditem");
    t_symbol* rect = S("rect");
    t_symbol* getname = S("getname");
    t_symbol* classnamespace = S("classnamespace");
    t_symbol* seealsos = S("seealsos");
    t_symbol* kiv = S("kiv");
    t_symbol* showdoc = S("showdoc");
    t_symbol* type = S("type");
    t_symbol* name = S("name");
    t_symbol* tutorial = S("tutorial");
    t_symbol* vignette = S("vignette");
};

const WindowSyms& ws()
{
    static const WindowSyms s;
    return s;
}

// A failed first attempt is taken to mean that the object is not registered yet: it gets a unique
// name in the "nobox" name space and the attachment is tried again. A null object is accepted, so
// callers can pass optional members.
void attach(t_refbarwindow* x, t_object* o)
{
    if (!o)
        return;
    if (object_attach_byptr(x, o) != 0) {
        object_register(S("nobox"), symbol_unique(), o);
        object_attach_byptr(x, o);
    }
}

void detach(t_refbarwindow* x, t_object* o)
{
    if (o)
        object_detach_byptr(x, o);
}

// ---- boxes ----

// A box from a dictionary built here: texts from preferences or pages never
// pass through box text, where a quote or an "@" could add attributes.
struct BoxSpec {
    t_dictionary* d;
    explicit BoxSpec(const char* cls) : d(dictionary_new())
    {
        dictionary_appendsym(d, S("kivclass"), S(cls));
        t_symbol* font = preferences_getsym("system_fontname");
        // An unset font preference leaves the key out altogether, rather than storing an empty
        // font name.
        if (font && font != ws().empty)
            dictionary_appendsym(d, S("fontname"), font);
    }
    BoxSpec& rect(double x, double y, double w, double h)
    {
        t_atom r[4];
        atom_setfloat(r, x);
        atom_setfloat(r + 1, y);
        atom_setfloat(r + 2, w);
        atom_setfloat(r + 3, h);
        dictionary_appendatoms(d, S("patching_rect"), 4, r);
        return *this;
    }
    // Sizes and on/off switches alike are stored as floats, so border 2 goes in as 2.0.
    BoxSpec& num(const char* key, double v)
    {
        dictionary_appendfloat(d, S(key), v);
        return *this;
    }
    BoxSpec& sym(const char* key, t_symbol* v)
    {
        // A null symbol is stored as the empty one, so the key is present either way.
        dictionary_appendsym(d, S(key), v ? v : ws().empty);
        return *this;
    }
    BoxSpec& colour(const char* key, double r, double g, double b, double a)
    {
        t_atom c[4];
        atom_setfloat(c, r);
        atom_setfloat(c + 1, g);
        atom_setfloat(c + 2, b);
        atom_setfloat(c + 3, a);
        dictionary_appendatoms(d, S(key), 4, c);
        return *this;
    }
    t_object* make(t_object* patcher)
    {
        t_atom a, rv;
        atom_setobj(&a, d);
        // The result starts as a null object, so a creation that sets no result reads as a failure
        // below.
        atom_setobj(&rv, nullptr);
        jpatcher_newobject(patcher, S("newobject"), 1, &a, &rv);
        object_free(d);
        d = nullptr;
        t_object* box = (t_object*)atom_getobj(&rv);
        // Hands back the object inside the box, not the creation result itself; null means that no
        // box was made.
        return box ? jbox_get_object(box) : nullptr;
    }
};

double width(t_refbarwindow* x) { return x->rect[2]; }
double height(t_refbarwindow* x) { return x->rect[3]; }

// Takes the caller's pointer by reference and clears it before the free, so nothing reached during
// the free can find the dying box through the window. Detaching first keeps the box's own "free"
// notification from coming back here.
void remove_box(t_refbarwindow* x, t_object*& box)
{
    if (!box)
        return;
    t_object* b = box;
    box = nullptr;
    if (b == x->search)
        x->search = nullptr;
    detach(x, b);
    object_free(b);
}

// Teaches a markup box a tag of its own. The format is the message a click sends, with the tagged
// text in place of %s: "object %s" around "foo" gives "object foo", which refbarwindow_linkaction
// reads as two atoms.
void define(t_object* markup, const char* element, const char* format, long link, long bold,
            long italic, long underline)
{
    t_atom a[6];
    atom_setsym(a, S(element));
    atom_setsym(a + 1, S(format));
    atom_setlong(a + 2, link);
    atom_setlong(a + 3, bold);
    atom_setlong(a + 4, italic);
    atom_setlong(a + 5, underline);
    object_method_typed(markup, S("define_element"), 6, a, nullptr);
}

// The listen argument names the method of this window that receives link clicks, so it must match
// a name added in refbarwindow_initclass. The box starts at the left edge; layout moves it to its
// final place.
t_object* make_markup(t_refbarwindow* x, double fontsize, long border, const char* listen,
                      double y, double w, double h)
{
    BoxSpec spec("markup");
    spec.rect(0, y, w, h).num("fontsize", fontsize).num("border", border);
    t_object* m = spec.make(x->patcher);
    if (!m)
        return nullptr;
    object_attr_setobj(m, S("listener"), &x->ob);
    object_attr_setsym(m, S("listenermessage"), S(listen));
    object_attr_setchar(m, S("documentation"), 1);
    return m;
}

void make_namebox(t_refbarwindow* x)
{
    if (x->namebox)
        return;
    x->namebox = make_markup(x, 20, 2, "linkshowdescription", 0, 2 * width(x) / 3, 26);
    if (!x->namebox)
        return;
    object_attr_setchar(x->namebox, S("noviewport"), 1);
    t_atom black[4];
    // Red, green and blue become 0 and the fourth value, alpha, becomes 1: opaque black.
    for (int i = 0; i < 4; i++)
        atom_setfloat(black + i, i == 3 ? 1 : 0);
    object_attr_setvalueof(x->namebox, S("linkcolor"), 4, black);
    define(x->namebox, "o", "object %s", 1, 0, 0, 0);
}

void make_digestbox(t_refbarwindow* x)
{
    if (x->digestbox)
        return;
    BoxSpec spec("comment");
    x->digestbox = spec.rect(0, 26, width(x), 24).num("fontsize", 11).make(x->patcher);
}

void make_search(t_refbarwindow* x)
{
    if (x->search)
        return;
    BoxSpec spec("searchentry");
    spec.rect(2 * width(x) / 3, 1, width(x) / 3, 22)
        .sym("emptytext", S("filter"))
        .num("fontsize", 11.6)
        .num("output_on_keypress", 1)
        .num("repetitious", 1)
        .num("deboss", 1)
        .num("indent", 3);
    x->search = spec.make(x->patcher);
    // The search field is attached because its text arrives as a "searchtext" notification, which
    // refbarwindow_notify passes on to the sidebar as a filter.
    attach(x, x->search);
}

void make_operators(t_refbarwindow* x)
{
    if (x->operators)
        return;
    double w = width(x);
    x->operators = make_markup(x, 12.5, 2, "linkshowoperators", 25, w / 3, 24);
    if (!x->operators)
        return;
    object_attr_setchar(x->operators, S("noviewport"), 1);
    // The format has no %s, so a click sends the single atom "operators" whatever the tagged text
    // is. The check in refbarwindow_linkshowoperators relies on that.
    define(x->operators, "m", "operators", 1, 0, 1, 0);
    object_attr_setsym(x->operators, S("text"), S("<m>operators</m> "));
}

void make_details(t_refbarwindow* x)
{
    if (x->details)
        return;
    double w = width(x), h = height(x);
    // The panel is tested separately because it may exist although an earlier attempt to make the
    // details box failed. It is made first and placed in the background, behind the text.
    if (!x->panel) {
        BoxSpec panel("panel");
        x->panel = panel.rect(0, h - 118, w + 1, 120)
                       .num("border", 1)
                       .colour("bordercolor", 0.5, 0.5, 0.5, 1.0)
                       .num("rounded", 0)
                       .num("background", 1)
                       .make(x->patcher);
    }
    x->details = make_markup(x, 12.5, 8, "linkaction", h - 119, w, 119);
    if (!x->details)
        return;
    t_atom bg[4];
    const double c[4] = {0.87, 0.894, 0.917, 1.};
    for (int i = 0; i < 4; i++)
        atom_setfloat(bg + i, c[i]);
    object_attr_setvalueof(x->details, S("bgcolor"), 4, bg);
    define(x->details, "o", "object %s", 1, 0, 0, 1);
    // This tag is no link: it sets its text in italics, while the "o" tag above is a clickable,
    // underlined object name.
    define(x->details, "m", "message %s", 0, 0, 1, 0);
}

// The sidebar is made anew for each page, since its class and name space are given as creation
// attributes. The old one is detached and freed first. The result may be null, and x->refbar then
// is null too.
t_object* make_refbar(t_refbarwindow* x, t_symbol* objectname)
{
    remove_box(x, x->refbar);
    BoxSpec spec("refbar");
    // The height matches layout with details shown: for a window 600 high, 600 - 170 = 430, and
    // layout gets 600 - 50 - 120 = 430. Starting at 52, the sidebar ends at 482, just where the
    // panel begins (600 - 118).
    x->refbar = spec.rect(0, 52, width(x), height(x) - 170)
                    .sym("objectname", objectname)
                    .sym("classnamespace", x->classnamespace)
                    .make(x->patcher);
    attach(x, x->refbar);
    return x->refbar;
}

void set_rect(t_object* box, double l, double t, double w, double h)
{
    t_rect r{l, t, w, h};
    if (box)
        jbox_set_patching_rect(box, &r);
}

void set_hidden(t_object* box, long hidden)
{
    if (box)
        object_attr_setlong(box, S("hidden"), hidden);
}

// Places the boxes from the current view size and can be called at any time: missing boxes are
// skipped, and without a usable view rectangle the last known size is kept. It also applies
// showdetails, so any change to that flag must be followed by a call.
void layout(t_refbarwindow* x)
{
    if (x->view) {
        t_rect r{0, 0, 0, 0};
        // A width of zero is ignored, as it would collapse the boxes and overwrite the last good
        // size.
        if (patcherview_get_rect(x->view, &r) == 0 && r.width > 0) {
            x->rect[0] = r.x;
            x->rect[1] = r.y;
            x->rect[2] = r.width;
            x->rect[3] = r.height;
        }
    }
    double w = width(x), h = height(x);
    const double bottom = 26 + 24;
    set_rect(x->namebox, 3, 0, 2 * w / 3 - 3, 24);
    set_rect(x->digestbox, 0, 26, w, 24);
    set_rect(x->refbar, 0, bottom + 2, w, h - bottom - (x->showdetails ? 120 : 0));
    set_rect(x->search, 2 * w / 3, 1, w / 3, 22);
    // Moves the link towards the middle of the right third, counting 60 units for the word. At
    // width 250 the third is 83.3 and the inset 11.7, so the box starts at 178.3. Below width 180
    // the inset would be negative and is taken as 0.
    double inset = (w / 3 - 60) / 2;
    set_rect(x->operators, 2 * w / 3 + (inset > 0 ? inset : 0), 25, w / 3, 22);
    set_rect(x->panel, 0, h - 118, w + 1, 120);
    set_rect(x->details, 0, h - 117, w, 119);
    set_hidden(x->panel, x->showdetails ? 0 : 1);
    set_hidden(x->details, x->showdetails ? 0 : 1);
}

// ---- pages ----

t_symbol* owner_namespace(t_refbarwindow* x)
{
    t_object* owner = x->ownerpatcherview;
    t_object* patcher = owner ? object_attr_getobj(owner, S("patcher")) : nullptr;
    t_symbol* ns = patcher ? object_attr_getsym(patcher, ws().classnamespace) : nullptr;
    return ns && ns != ws().empty ? ns : ws().box;
}

// Files the page being left, so it must run before objectname, classinfo or classnamespace change.
// A class counts only if its information was found; otherwise a name space other than "box" counts
// as its operator list, and in "box" nothing is filed.
void remember(t_refbarwindow* x)
{
    t_symbol* page = nullptr;
    if (x->objectname && x->classinfo)
        page = x->objectname;
    else if (x->classnamespace && x->classnamespace != ws().box)
        page = ws().operators;
    if (!page)
        return;
    // Going back files the page under forward. Any other move files it under back, and a fresh
    // visit also empties forward. Example: B opened from A leaves back = [A]; going back gives
    // forward = [B]; going forward restores back = [A] and keeps the rest of forward.
    if (x->goingback) {
        linklist_insertindex(x->forward, page, 0);
    } else {
        linklist_insertindex(x->back, page, 0);
        if (!x->goingforward)
            linklist_clear(x->forward);
    }
}

// A name space's operators are found through the object bound to its symbol. The class name is
// checked before the cast, since any kind of object can be bound to a symbol; null means there is
// no list to show.
t_dictionary* namespace_dictionary(t_refbarwindow* x)
{
    t_symbol* ns = x->classnamespace;
    if (!ns || ns == ws().box || !ns->thing)
        return nullptr;
    return object_classname(ns->thing) == S("dictionary") ? (t_dictionary*)ns->thing : nullptr;
}

void set_comment(t_object* box, t_symbol* text)
{
    if (!box)
        return;
    t_atom a;
    atom_setsym(&a, text);
    object_method_typed(box, S("set"), 1, &a, nullptr);
}

void set_markup(t_object* box, const char* text)
{
    if (box)
        object_attr_setsym(box, S("text"), S(text));
}

// Draws the operator list without touching the history or the page state, which is why the
// constructor can call it directly. Without a name space dictionary it leaves the present boxes as
// they are. With refresh it also applies an empty filter to the new sidebar.
void build_operators(t_refbarwindow* x, bool refresh)
{
    t_dictionary* d = namespace_dictionary(x);
    if (!d)
        return;
    make_namebox(x);
    set_markup(x->namebox, "operators");
    make_digestbox(x);
    set_comment(x->digestbox, S("operator list"));
    // The sidebar is created with an empty object name and gets its content from the dictionary
    // instead of from a class.
    if (t_object* bar = make_refbar(x, ws().empty))
        object_method(bar, S("dictionary_categories"), d);
    make_search(x);
    // The link to the operator list is pointless on that very page; show_class makes it again for
    // the next class.
    remove_box(x, x->operators);
    make_details(x);
    set_markup(x->details, "");
    if (refresh && x->refbar) {
        t_atom a;
        atom_setsym(&a, ws().empty);
        object_method_typed(x->refbar, S("perform_filter_contains"), 1, &a, nullptr);
    }
}

// The history entry comes first because it reads the two fields cleared after it. Clearing them is
// what marks the operator list as the current page for remember() and selection_changed().
void show_operators(t_refbarwindow* x)
{
    remember(x);
    x->objectname = nullptr;
    x->classinfo = nullptr;
    // Ends the active-window notifications; the constructor is the one place that attaches the
    // window to the application.
    detach(x, x->app);
    build_operators(x, true);
    layout(x);
}

// The text the details pane shows for a dictionary.
std::string details_text(t_dictionary* d)
{
    const char* text = nullptr;
    // An element with nothing in it, with or without a trailing space, counts as no description,
    // so the search goes on. With an empty description_xml, no description and the digest "Adds
    // numbers", the result is "Adds numbers".
    if (d && dictionary_getstring(d, S("description_xml"), &text) == 0 && text &&
        strcmp(text, "<description></description>") && strcmp(text, "<description></description> "))
        return text;
    // Either key may hold a string or a symbol, so both forms are tried for one key before the
    // next. A null dictionary falls through to the empty text.
    for (const char* key : {"description", "digest"}) {
        text = nullptr;
        if (d && dictionary_getstring(d, S(key), &text) == 0 && text)
            return text;
        t_symbol* s = nullptr;
        if (d && dictionary_getsym(d, S(key), &s) == 0 && s)
            return s->name;
    }
    return std::string();
}

// Switches to a class page. Asking for the current name does nothing, so repeated selection events
// neither redraw nor fill the history. The page state changes before the lookup, and the boxes are
// touched only once information has been found.
void show_class(t_refbarwindow* x, t_symbol* name)
{
    if (!name || name == x->objectname)
        return;
    remember(x);
    x->objectname = object_refpage_objname2objname(name);
    x->classnamespace = owner_namespace(x);
    x->classinfo =
        object_refpage_get_class_info_fromclassname_ex(x->classnamespace, x->objectname);
    // The information may be filed under the help name or the object's own name. If "jpatcher" was
    // turned into "patcher", "patcher" is tried first and "jpatcher" second.
    if (!x->classinfo)
        x->classinfo = object_refpage_get_class_info_fromclassname_ex(x->classnamespace, name);
    // The boxes keep the earlier page's content, and with classinfo null remember() will not file
    // this name as a class page.
    if (!x->classinfo)
        return;
    make_namebox(x);
    if (x->namebox) {
        // Characters of the name that mean something in markup are escaped before the tag is put
        // around it; a null answer gives an empty link.
        const char* escaped =
            (const char*)object_method(x->namebox, S("escapedtext"), (void*)name->name);
        std::string text = "<o>" + std::string(escaped ? escaped : "") + "</o> ";
        set_markup(x->namebox, text.c_str());
    }
    make_digestbox(x);
    set_comment(x->digestbox, S(details_text(x->classinfo).c_str()));
    make_refbar(x, name);
    make_search(x);
    if (x->classnamespace != ws().box)
        make_operators(x);
    make_details(x);
    set_markup(x->details, details_text(x->classinfo).c_str());
    layout(x);
}

// Takes the newest page off one list and shows it, while remember() files the current page on the
// other list. The entry is removed before the page changes, and the flag is set for just that
// call. An empty list does nothing.
void go(t_refbarwindow* x, bool back)
{
    t_linklist* list = back ? x->back : x->forward;
    auto* page = (t_symbol*)linklist_getindex(list, 0);
    if (!page)
        return;
    linklist_chuckindex(list, 0);
    (back ? x->goingback : x->goingforward) = 1;
    if (page == ws().operators)
        show_operators(x);
    else
        show_class(x, page);
    (back ? x->goingback : x->goingforward) = 0;
}

// ---- following the watched view ----

void follow_selection(t_refbarwindow* x)
{
    if (!x->watched)
        return;
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(x->watched, ws().selectedboxes, &ac, &av);
    if (ac == 0) {
        if (x->classnamespace && x->classnamespace != ws().box)
            show_operators(x);
    } else if (ac == 1) {
        t_object* box = (t_object*)atom_getobj(av);
        t_object* o = box ? jbox_get_object(box) : nullptr;
        t_symbol* page = o ? object_classname(o) : nullptr;
        if (page) {
            t_symbol* other = nullptr;
            if (page == S("jpatcher")) {
                // A patcher object is shown under its own help name where it offers one, since the
                // class name would be the same for each of them. The buffer starts empty, so a
                // method that writes nothing counts as no name.
                char help[512] = "";
                if (object_getmethod(o, S("helpname")))
                    object_method(o, S("helpname"), help);
                other = help[0] ? S(help) : nullptr;
            } else {
                // Other boxes may carry a description, which replaces the class name if it is set
                // and differs.
                other = object_attr_getsym(box, S("description"));
            }
            if (other && other != ws().empty && other != page)
                page = other;
            show_class(x, page);
        }
    }
    // The attribute call allocated the atoms, so they are released here on each path past the
    // call.
    sysmem_freeptr(av);
}

// Follows the owner's window when it becomes active. Nothing happens if the active window has no
// associated view, shows this window's own view or the view already watched, or is not the holder;
// the holder must therefore be set before this can have an effect.
void follow_activewindow(t_refbarwindow* x)
{
    if (!x->app || !x->ownerpatcherview)
        return;
    t_object* window = object_attr_getobj(x->app, ws().activewindow);
    t_object* assoc = window ? (t_object*)object_method(window, S("getassoc")) : nullptr;
    if (!assoc || assoc == x->view || assoc == x->watched || window != x->holder)
        return;
    // The old view is dropped before the new one is attached, so selection changes in a tab no
    // longer shown do not arrive. The page is then brought up to date at once, without waiting for
    // the next selection change.
    detach(x, x->watched);
    t_object* current = nullptr;
    object_method(x->ownerpatcherview, S("currenttabpatcherview"), &current);
    x->watched = current;
    attach(x, x->watched);
    follow_selection(x);
}

// ---- messages ----

void setdetails(t_refbarwindow* x, t_dictionary* d, t_symbol* item, bool objectform)
{
    if (!x->details) {
        if (item)
            object_error(&x->ob, "missing details in setdetails");
        return;
    }
    set_markup(x->details, details_text(d).c_str());
    if (item) {
        const char* escaped =
            (const char*)object_method(x->details, S("escapedtext"), (void*)item->name);
        // In the object form the name becomes a link handled by refbarwindow_linkaction; otherwise
        // it is just bold, as in "<b>gain</b><br />" for an item "gain".
        std::string head = std::string(objectform ? "<o>" : "<b>") + (escaped ? escaped : "") +
                           (objectform ? "</o><br />" : "</b><br />");
        // This must follow set_markup, which replaces the whole text and would wipe out the
        // heading.
        object_method(x->details, S("prepend2"), (void*)head.c_str());
    }
}

// The sidebar reports a category and an item. On a class page both are needed to reach the entry;
// on an operator list the item is looked up as a class of the name space. An incomplete or empty
// selection leaves the pane alone.
void selection_changed(t_refbarwindow* x)
{
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(x->refbar, ws().selecteditem, &ac, &av);
    t_symbol* key = ac > 0 ? atom_getsym(av) : nullptr;
    t_symbol* item = ac > 1 ? atom_getsym(av + 1) : nullptr;
    // The atoms can go now: the two symbols read from them live in the symbol table.
    sysmem_freeptr(av);
    if (!key || !item || item == ws().empty)
        return;
    if (x->classinfo) {
        t_dictionary* category = nullptr;
        dictionary_getdictionary(x->classinfo, key, (t_object**)&category);
        if (!category)
            return;
        // Related items name other classes or documents, not entries of this class. One with class
        // information is shown as an object link; one without is presented as a document to open.
        if (key == ws().seealsos) {
            if (!dictionary_hasentry(category, item))
                return;
            t_symbol* ns = x->classnamespace ? x->classnamespace : ws().box;
            if (t_dictionary* info = object_refpage_get_class_info_fromclassname_ex(ns, item)) {
                setdetails(x, info, item, true);
            } else if (x->details) {
                // The translated text is not a printf format: a translation
                // file could put other conversions in it.
                std::string text = str_tr("<b>%s</b><br />Double-click to view the document");
                const char* name =
                    (const char*)object_method(x->details, S("escapedtext"), (void*)item->name);
                size_t at = text.find("%s");
                // Replaces the first placeholder, and leaves a translation that has none
                // unchanged.
                if (at != std::string::npos)
                    text.replace(at, 2, name ? name : "");
                set_markup(x->details, text.c_str());
            }
        } else {
            t_dictionary* entry = nullptr;
            dictionary_getdictionary(category, item, (t_object**)&entry);
            setdetails(x, entry, item, false);
        }
    } else if (x->classnamespace && x->classnamespace != ws().box) {
        setdetails(x, object_refpage_get_class_info_fromclassname_ex(x->classnamespace, item), item,
                   true);
    }
}

// A view the window made names it as its owner; once the window goes the
// view must not ask it anything.
void forget_view_owner(t_refbarwindow* x)
{
    // The test protects a view with another owner, such as the patcher's own first view used when
    // the window has no owner.
    if (x->view && object_attr_getobj(x->view, S("owner")) == &x->ob)
        object_attr_setobj(x->view, S("owner"), nullptr);
}

// Handles the window's incoming notifications. The same message can come from several attached
// objects, so the sender is compared as well as the message, and for attribute changes the
// attribute's name too.
t_kiv_err refbarwindow_notify(t_refbarwindow* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    const WindowSyms& k = ws();
    if (msg == k.free) {
        if (sender == x->patcher) {
            // The patcher is going already: forgotten first, so that freeing
            // the window does not free it again.
            t_object* p = x->patcher;
            // With this null, refbarwindow_free skips its patcher part and releases the remaining
            // attachments and the history lists.
            x->patcher = nullptr;
            detach(x, p);
            // The view goes after the window, and would still ask its owner.
            forget_view_owner(x);
            detach(x, x->view);
            detach(x, x->search);
            x->view = nullptr;
            // The boxes belong to the patcher that is going, so their pointers are forgotten and
            // not freed.
            x->refbar = x->namebox = x->digestbox = x->panel = x->search = nullptr;
            x->operators = x->details = nullptr;
            // The window is gone after this call, so nothing below may touch x.
            object_free(x);
        } else if (sender == x->watched) {
            x->watched = nullptr;
        } else if (sender == x->view) {
            x->view = nullptr;
        }
        return 0;
    }
    if (msg == k.startdrag && sender == x->watched) {
        // During a drag the selection can change many times; those changes are skipped, and the
        // final selection is read once at the end.
        x->dragging = 1;
    } else if (msg == k.enddrag && sender == x->watched) {
        x->dragging = 0;
        follow_selection(x);
    } else if (msg == k.searchtext && sender == x->search && x->refbar) {
        t_atom a;
        // A notification without data becomes the empty text, which clears the filter.
        atom_setsym(&a, data ? (t_symbol*)data : k.empty);
        object_method_typed(x->refbar, S("perform_filter_contains"), 1, &a, nullptr);
    } else if (msg == k.attr_modified && data) {
        auto* name = (t_symbol*)object_method(data, k.getname);
        if (sender == x->app && name == k.activewindow)
            follow_activewindow(x);
        else if (sender == x->watched && name == k.selectedboxes && !x->dragging)
            follow_selection(x);
        else if (sender == x->view && name == k.rect)
            layout(x);
        else if (sender == x->refbar && name == k.selecteditem)
            selection_changed(x);
    }
    return 0;
}

void refbarwindow_linkaction(t_refbarwindow* x, long ac, t_atom* av)
{
    if (ac >= 2 && atom_getsym(av) == ws().object) {
        show_class(x, atom_getsym(av + 1));
    } else if (ac >= 1 && atom_getsym(av) == ws().link) {
        // The leading "link" atom is dropped, so "link type tutorial name intro" reaches showdoc
        // as two key and value pairs.
        object_method_typed(&x->ob, ws().showdoc, ac - 1, av + 1, nullptr);
    }
}

// A click on the page's name brings back the class's own description after a sidebar item has
// replaced it. The null item leaves out the heading. On an operator list classinfo is null and the
// click does nothing.
void refbarwindow_linkshowdescription(t_refbarwindow* x, long ac, t_atom* av)
{
    if (ac >= 1 && atom_getsym(av) == ws().object && x->classinfo)
        setdetails(x, x->classinfo, nullptr, false);
}

void refbarwindow_linkshowoperators(t_refbarwindow* x, long ac, t_atom* av)
{
    if (ac >= 1 && atom_getsym(av) == ws().operators)
        show_operators(x);
}

// Turns a document type and name into a full path and asks the application to open it. A missing
// type or name, a file that is not found, or no application ends the request silently.
void refbarwindow_showdoc(t_refbarwindow* x, t_symbol*, long ac, t_atom* av)
{
    t_symbol* type = nullptr;
    t_symbol* name = nullptr;
    // Pairs may come in either order; a later one replaces an earlier one with the same key, and
    // an odd last atom is ignored.
    for (long i = 0; i + 1 < ac; i += 2) {
        if (atom_getsym(av + i) == ws().type)
            type = atom_getsym(av + i + 1);
        else if (atom_getsym(av + i) == ws().name)
            name = atom_getsym(av + i + 1);
    }
    if (!type || !name || name == ws().empty)
        return;
    std::string file = name->name;
    // A tutorial "intro" becomes "intro.kivtut.xml" and a vignette "intro.kivvig.xml"; for another
    // type the name is searched for as given.
    if (type == ws().tutorial)
        file += ".kivtut.xml";
    else if (type == ws().vignette)
        file += ".kivvig.xml";
    char found[PATH_NAME_SIZE];
    strncpy_zero(found, file.c_str(), sizeof found);
    short path = 0;
    t_fourcc kind = 0;
    if (locatefile_extended(found, &path, &kind, nullptr, 0))
        return;
    char full[PATH_NAME_SIZE];
    if (path_topathname(path, found, full))
        return;
    if (t_object* app = ws().kiv->thing) {
        t_atom a;
        atom_setsym(&a, S(full));
        typedmess(app, ws().showdoc, 1, &a);
    }
    (void)x;
}

// Replaces any view the window already has and returns the new one, or null without a patcher. The
// view is given this window as owner, which forget_view_owner undoes when the window goes.
t_object* refbarwindow_makepatcherview(t_refbarwindow* x, long bare)
{
    if (!x->patcher)
        return nullptr;
    if (x->view) {
        t_object* old = x->view;
        // Cleared and detached before the free, so the old view's end is not reported to
        // refbarwindow_notify.
        x->view = nullptr;
        detach(x, old);
        object_free(old);
    }
    t_atom args[2];
    atom_setobj(args, x->patcher);
    atom_setsym(args + 1, ws().empty);
    // A bare view gets a second argument, the empty symbol; otherwise the patcher is the sole
    // argument.
    x->view = (t_object*)object_new_typed(S("nobox"), S("patcherview"), bare ? 2 : 1, args);
    if (!x->view)
        return nullptr;
    attach(x, x->view);
    object_attr_setobj(x->view, S("owner"), &x->ob);
    layout(x);
    return x->view;
}

// The result tells whether the command is enabled, and handled tells whether it belongs to this
// window. It is set to 1 up front for the early returns and put back to 0 for an unknown command.
long refbarwindow_updatecommand(t_refbarwindow* x, t_symbol* command, long* handled)
{
    if (handled)
        *handled = 1;
    // Help and reference are offered for ordinary objects with a sidebar on show, not in operator
    // name spaces.
    if (command == S("refbar_help") || command == S("refbar_ref"))
        return x->refbar && x->classnamespace == ws().box;
    if (command == S("refbar_back"))
        return linklist_getsize(x->back) > 0;
    if (command == S("refbar_fwd"))
        return linklist_getsize(x->forward) > 0;
    if (handled)
        *handled = 0;
    return 0;
}

// On an operator list objectname is null, so there is nothing to open.
void refbarwindow_help(t_refbarwindow* x)
{
    if (x->objectname)
        classname_openhelp(x->objectname);
}

void refbarwindow_ref(t_refbarwindow* x)
{
    if (x->objectname)
        classname_openrefpage(x->objectname);
}

// A setter of its own is needed because the flag takes effect through layout. Any nonzero number
// is stored as 1, and no value at all as 0.
t_kiv_err refbarwindow_showdetails_set(t_refbarwindow* x, t_object*, long ac, t_atom* av)
{
    x->showdetails = ac > 0 && atom_getlong(av) ? 1 : 0;
    layout(x);
    return 0;
}

void refbarwindow_back(t_refbarwindow* x) { go(x, true); }
void refbarwindow_fwd(t_refbarwindow* x) { go(x, false); }

// Reads the page name from the first argument and the owner view from the third; an empty name
// with an owner means the operator list. The sizes, name space and patcher must be ready before
// the first page is built, and the view is made after it.
void* refbarwindow_new(t_symbol*, long ac, t_atom* av)
{
    if (!s_class)
        return nullptr;
    auto* x = (t_refbarwindow*)object_alloc(s_class);
    if (!x)
        return nullptr;
    const WindowSyms& k = ws();
    x->app = k.kiv->thing;
    t_object* active = x->app ? object_attr_getobj(x->app, k.activewindow) : nullptr;
    x->showdetails = 1;
    x->back = linklist_new();
    x->forward = linklist_new();
    // The lists hold symbols, which the symbol table owns, so clearing or freeing a list must not
    // free its entries.
    linklist_flags(x->back, OBJ_FLAG_DATA);
    linklist_flags(x->forward, OBJ_FLAG_DATA);
    x->rect[0] = 600;
    x->rect[1] = 100;
    x->rect[2] = 250;
    x->rect[3] = 600;
    t_symbol* page = ac > 0 && atom_gettype(av) == A_SYM ? atom_getsym(av) : k.empty;
    x->ownerpatcherview =
        ac > 2 && atom_gettype(av + 2) == A_OBJ ? (t_object*)atom_getobj(av + 2) : nullptr;
    // With "box" here and no object name yet, the first page finds nothing to file, and the
    // history starts empty.
    x->classnamespace = k.box;

    t_dictionary* d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title Documentation @bgcolor %.6f %.6f %.6f %.6f "
        "@presentation 0 @toolbarid refbarwindow",
        600., 100., 250., 600., 0.9, 0.9, 0.9, 1.0);
    if (d) {
        t_atom a;
        atom_setobj(&a, d);
        x->patcher = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
        object_free(d);
    }
    if (!x->patcher) {
        // The free method copes with this half-built state: the patcher is null, and the two lists
        // are released.
        object_free(x);
        return nullptr;
    }
    object_attr_setlong(x->patcher, S("locked"), 1);
    object_attr_setlong(x->patcher, S("enablehscroll"), 0);
    object_attr_setlong(x->patcher, S("enablevscroll"), 0);
    attach(x, x->patcher);

    t_object* owner = x->ownerpatcherview;
    if (page != k.empty) {
        show_class(x, page);
        if (owner)
            x->classnamespace = owner_namespace(x);
    } else if (owner) {
        // The name space has to be known first, since build_operators finds its dictionary through
        // it.
        x->classnamespace = owner_namespace(x);
        build_operators(x, false);
    }
    if (owner) {
        refbarwindow_makepatcherview(x, 0);
        // The view hands its holder out through the argument.
        t_object* holder = nullptr;
        object_method(owner, S("getholder"), &holder);
        x->holder = holder;
        // The owner view is told of the new view, so this has to come after
        // refbarwindow_makepatcherview has created it.
        object_method(owner, S("setdocwindowview"), x->view);
    } else {
        // Without an owner the window shows its own patcher, whose first
        // view is the one it lays out.
        object_method(x->patcher, S("vis"));
        x->view = jpatcher_get_firstview(x->patcher);
        attach(x, x->view);
    }
    layout(x);
    attach(x, x->app);
    (void)active;
    // The active window may already be the owner's, and no change would be reported for that, so
    // it is checked once by hand.
    follow_activewindow(x);
    return x;
}

// Runs in two situations: the window is freed directly and must take its patcher along, or the
// patcher went first and notify has already cleared the pointer, which leaves the lists to free.
void refbarwindow_free(t_refbarwindow* x)
{
    detach(x, x->app);
    detach(x, x->watched);
    if (t_object* p = x->patcher) {
        // Cleared and detached before the free, so the patcher's end does not start a second free
        // of this window.
        x->patcher = nullptr;
        forget_view_owner(x);
        detach(x, x->view);
        detach(x, x->search);
        detach(x, x->refbar);
        detach(x, p);
        object_free(p);
    }
    if (x->back)
        object_free(x->back);
    if (x->forward)
        object_free(x->forward);
}

}  // namespace

extern "C" void refbarwindow_initclass(void)
{
    // The sidebar and markup classes come first because the window creates boxes of both. These
    // calls run each time, ahead of the check for an already registered class.
    refbar_initclass();
    markup_initclass();
    if (s_class)
        return;
    t_class* c = class_new("refbarwindow", (method)refbarwindow_new, (method)refbarwindow_free,
                           (long)sizeof(t_refbarwindow), nullptr, A_GIMME, 0);
    if (!c)
        return;
    // Messages marked A_CANT are called from C with raw pointers and cannot be sent as typed
    // messages. The four refbar_ names added below are the commands refbarwindow_updatecommand
    // answers for.
    class_addmethod(c, (method)refbarwindow_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)refbarwindow_updatecommand, "updatecommand", A_CANT, 0);
    class_addmethod(c, (method)refbarwindow_linkaction, "linkaction", A_CANT, 0);
    class_addmethod(c, (method)refbarwindow_linkshowdescription, "linkshowdescription", A_CANT, 0);
    class_addmethod(c, (method)refbarwindow_linkshowoperators, "linkshowoperators", A_CANT, 0);
    class_addmethod(c, (method)refbarwindow_showdoc, "showdoc", A_GIMME, 0);
    class_addmethod(c, (method)refbarwindow_makepatcherview, "makepatcherview", A_CANT, 0);
    class_addmethod(c, (method)refbarwindow_help, "refbar_help", 0);
    class_addmethod(c, (method)refbarwindow_ref, "refbar_ref", 0);
    class_addmethod(c, (method)refbarwindow_back, "refbar_back", 0);
    class_addmethod(c, (method)refbarwindow_fwd, "refbar_fwd", 0);
    class_addattr(c, attr_offset_new("view", S("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_refbarwindow, view)));
    class_addattr(c, attr_offset_new("showdetails", S("char"), 0, nullptr,
                                     (method)refbarwindow_showdetails_set,
                                     (long)offsetof(t_refbarwindow, showdetails)));
    class_addattr(c, attr_offset_new("ownerpatcherview", S("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_refbarwindow, ownerpatcherview)));
    if (class_register(S("nobox"), c) != 0)
        return;
    // Set after registration has succeeded, so refbarwindow_new returns null until the class can
    // be used.
    s_class = c;
}

extern "C" void refbarwindow_setdetails(t_object* window, t_dictionary* d, t_symbol* item,
                                        long objectform)
{
    // The class name is checked before the cast, because callers hand in a plain object pointer.
    if (window && object_classname(window) == S("refbarwindow"))
        setdetails((t_refbarwindow*)window, d, item, objectform != 0);
}
