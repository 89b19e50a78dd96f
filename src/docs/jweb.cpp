// jweb.cpp: the box class "jweb": a web page shown in a patcher, one web
// view per patcher view while the patcher is locked and a grey panel with
// the URL and title while it is not. It reports the page's title, URL,
// errors and resources out of its outlet, keeps its own history, finds text
// in the page, runs the clipboard commands, reads dropped files and can fit
// itself to its window and title its patcher.

#include <cstring>
#include <string>

#include "app/prefs_internal.h"
#include "docs/jweb.h"
#include "docs/web_component.h"
#include "docs/web_instance.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/critical.h"
#include "kiv/dictionary.h"
#include "kiv/filedialogs.h"
#include "kiv/inlets.h"
#include "kiv/jdrag.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/outlets.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "platform/plist.h"

namespace {

// Each patcher view told to the box gets a web component, kept in a list that does not own it.
// Messages are deferred and mostly end in jweb_doread(), which stores the URL and walks the
// components with the action held in viewaction; without components the URL waits in pendingurl
// until a view appears. The page reports back through the callbacks at the end, which update the
// stored URL and title and send them out of the outlet. Painting switches a view between page and
// panel, and loads the page again when it comes back.
t_class* s_jweb_class = nullptr;
constexpr long kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NOFRAME | JBOX_GROWBOTH | JBOX_CANHILITE;
constexpr long kClassFlags = JBOX_TEXTFIELD | JBOX_COLOR | JBOX_NOEFFECT_100000;
// What the box keeps of a title or error text, and the longest URL it
// records as visited.
constexpr size_t kTextMax = 1023;
constexpr size_t kUrlMax = 2047;
constexpr t_atom_long kPendingDelay = 500;

t_symbol* S(const char* s) { return gensym(s); }

// The list pointer is null once jweb_free() has dropped it, so lookups give null and the count 0
// instead of touching a freed list.
MyWebComponent* component_at(t_jweb* x, long i)
{
    return x->components ? (MyWebComponent*)linklist_getindex(x->components, i) : nullptr;
}

long component_count(t_jweb* x)
{
    return x->components ? (long)linklist_getsize(x->components) : 0;
}

// Null when the view has no component here, which callers must expect: a view may report before or
// after its component's time in the list.
MyWebComponent* component_for(t_jweb* x, t_object* view)
{
    for (long i = 0; i < component_count(x); ++i)
        if (MyWebComponent* c = component_at(x, i))
            if (c->getView() == view)
                return c;
    return nullptr;
}

bool view_locked(t_object* view)
{
    // For a view inside another, the lock of the top view decides; with no top view, its own does.
    t_object* top = view ? patcherview_get_topview(view) : nullptr;
    return patcherview_get_locked(top ? top : view) != 0;
}

std::string cut(const char* text)
{
    // Null text from the page counts as empty.
    std::string s = text ? text : "";
    plist_cut_utf8(&s, kTextMax);
    return s;
}

// ---- autosizing ----

void measure_margins(t_jweb* x, MyWebComponent* c)
{
    t_object* view = c->getView();
    t_rect box{0, 0, 0, 0}, visible{0, 0, 0, 0};
    jbox_get_rect_for_view((t_object*)x, view, &box);
    object_method(view, S("getvisiblecanvasrect"), &visible);
    // Keeps the distance from the box to the window's right and bottom edges. With a visible width
    // of 800 from x = 0 and a box at 10, 700 wide, the right margin is 90.
    x->rightmargin = visible.width - (box.x + box.width);
    x->bottommargin = visible.height - (box.y + box.height);
}

void apply_autosize(t_jweb* x, MyWebComponent* c)
{
    if (!x->autosize)
        return;
    t_object* view = c->getView();
    t_rect box{0, 0, 0, 0}, visible{0, 0, 0, 0};
    jbox_get_rect_for_view((t_object*)x, view, &box);
    object_method(view, S("getvisiblecanvasrect"), &visible);
    // Solves for the size that keeps the stored margin: if that window grows to 1000, the box
    // becomes 1000 - 10 - 90 = 900 wide. Its position does not change.
    const double w = visible.width - (box.x - visible.x) - x->rightmargin;
    const double h = visible.height - (box.y - visible.y) - x->bottommargin;
    // In a window too small for the margins, the size stops at 80 by 60 and cannot turn negative.
    box.width = w > 80 ? w : 80;
    box.height = h > 60 ? h : 60;
    jbox_set_rect_for_view((t_object*)x, view, &box);
}

void autosize_all(t_jweb* x)
{
    for (long i = 0; i < component_count(x); ++i)
        if (MyWebComponent* c = component_at(x, i))
            apply_autosize(x, c);
}

// ---- view actions ----

// Applies one action to every component in turn. A read started by a
// history move sets its own action for its walk, so the components after
// the first see none: the history moves once.
void apply_action(t_jweb* x, MyWebComponent* c)
{
    switch (x->viewaction) {
    case JWEB_ACTION_NAVIGATE:
        c->navigate(x->url);
        break;
    case JWEB_ACTION_BACK:
        // Null means there is nowhere to go back to. Otherwise jweb_doread() finds viewaction
        // still set to the move and clears recordnext, as it does for a forward move.
        if (t_symbol* url = jweb_history_back(x))
            defer((t_object*)x, (t_deferfn)jweb_doread, url, 0, nullptr);
        break;
    case JWEB_ACTION_FORWARD:
        if (t_symbol* url = jweb_history_forward(x))
            defer((t_object*)x, (t_deferfn)jweb_doread, url, 0, nullptr);
        break;
    case JWEB_ACTION_RELOAD:
        c->reload();
        break;
    case JWEB_ACTION_HIDE:
        c->setVisible(false);
        break;
    case JWEB_ACTION_FINDNEXT:
        c->searchNext(x->findtext);
        break;
    case JWEB_ACTION_FINDPREV:
        c->searchPrev(x->findtext);
        break;
    default:
        break;
    }
}

void walk(t_jweb* x, char action)
{
    // The action is kept in the box and not passed along, so that jweb_doread() can tell whether a
    // history move led to it.
    x->viewaction = action;
    // The count is asked again on each turn, so a list that shrinks during an action is not read
    // past its end.
    for (long i = 0; i < component_count(x); ++i)
        if (MyWebComponent* c = component_at(x, i))
            apply_action(x, c);
    x->viewaction = JWEB_ACTION_NONE;
}

void walk_critical(t_jweb* x, char action)
{
    // Nothing between the two calls may return early, or the critical region would stay entered.
    critical_enter(0);
    walk(x, action);
    critical_exit(0);
}

// ---- messages ----

void jweb_read(t_jweb* x, t_symbol* s)
{
    // No argument reads the empty URL, which clears the stored URL and title.
    defer((t_object*)x, (t_deferfn)jweb_doread, s ? s : S(""), 0, nullptr);
}

void jweb_doreadfile(t_jweb* x, t_symbol* s, short, t_atom*)
{
    std::string name = s ? s->name : "";
    // Without a name the user is asked for a file, of any type since no type list is given.
    if (name.empty()) {
        char chosen[PATH_NAME_SIZE] = "";
        char full[PATH_NAME_SIZE];
        // A nonzero result from either call ends the read here and leaves the current page alone.
        short path = 0;
        t_fourcc type = 0;
        if (open_dialog(chosen, &path, &type, nullptr, 0) || path_topathname(path, chosen, full))
            return;
        name = full;
    }
    char url[PATH_NAME_SIZE];
    // The length is tested first, so a name that would not fit a path buffer is not converted; a
    // failed conversion also leaves the page as it is.
    if (name.size() >= PATH_NAME_SIZE || path_tourl(name.c_str(), url))
        return;
    // Called directly, as this function was itself deferred.
    jweb_doread(x, S(url), 0, nullptr);
}

void jweb_readfile(t_jweb* x, t_symbol* s)
{
    defer((t_object*)x, (t_deferfn)jweb_doreadfile, s ? s : S(""), 0, nullptr);
}

void jweb_doback(t_jweb* x, t_symbol*, short, t_atom*) { walk_critical(x, JWEB_ACTION_BACK); }
void jweb_doforward(t_jweb* x, t_symbol*, short, t_atom*)
{
    walk_critical(x, JWEB_ACTION_FORWARD);
}
void jweb_doreload(t_jweb* x, t_symbol*, short, t_atom*) { walk_critical(x, JWEB_ACTION_RELOAD); }
void jweb_dogethistory(t_jweb* x, t_symbol*, short, t_atom*) { jweb_history_get(x); }
void jweb_dowritehistory(t_jweb* x, t_symbol* s, short ac, t_atom* av)
{
    jweb_history_write(x, s, ac, av);
}

// The components and the history live on the main thread: a message that
// comes on another goes there first.
void jweb_back(t_jweb* x) { defer((t_object*)x, (t_deferfn)jweb_doback, nullptr, 0, nullptr); }
void jweb_forward(t_jweb* x)
{
    defer((t_object*)x, (t_deferfn)jweb_doforward, nullptr, 0, nullptr);
}
void jweb_reload(t_jweb* x) { defer((t_object*)x, (t_deferfn)jweb_doreload, nullptr, 0, nullptr); }
void jweb_gethistory(t_jweb* x)
{
    defer((t_object*)x, (t_deferfn)jweb_dogethistory, nullptr, 0, nullptr);
}
void jweb_writehistory(t_jweb* x, t_symbol* s, long ac, t_atom* av)
{
    // The count is narrowed to a short because that is what deferred functions take.
    defer((t_object*)x, (t_deferfn)jweb_dowritehistory, s, (short)ac, av);
}

long jweb_cancatchels(t_jweb*, t_object*, long, t_atom*) { return 1; }

long jweb_catchels(t_jweb* x, t_object*, long count, t_atom* files, long, long)
{
    // Takes exactly one file, named by a symbol. Two files at once, or an atom of another type,
    // give 0: not taken.
    if (count != 1 || !files || atom_gettype(files) != A_SYM)
        return 0;
    jweb_readfile(x, atom_getsym(files));
    return 1;
}

long jweb_acceptsdrag(t_jweb* x, t_object* drag, t_object*)
{
    // A drag in one of these roles is turned down before anything is added to it.
    for (const char* role : {"patcher", "helpfile", "object", "prototype", "clipping"})
        if (jdrag_matchdragrole(drag, S(role), 0))
            return 0;
    char description[PATH_NAME_SIZE];
    snprintf_zero(description, sizeof description, tr_format("Load %s in web browser"),
                  jdrag_getitemstring(drag, 0, 0, 0));
    // Offers the box as a target under the name of its own "drag_drag" method, which does the
    // reading if the drop happens.
    jdrag_add(drag, (t_object*)x, S("drag_drag"), description, nullptr);
    return 1;
}

void jweb_drag_drag(t_jweb* x, t_object* drag, long n)
{
    std::string name = jdrag_getitemstring(drag, n, 0, 0);
    if (name.empty())
        return;
    // These items need their file extension added: a tutorial "intro" is read as
    // "intro.kivtut.xml".
    if (jdrag_matchdragrole(drag, S("tutorial"), 0))
        name += ".kivtut.xml";
    else if (jdrag_matchdragrole(drag, S("vignette"), 0))
        name += ".kivvig.xml";
    jweb_readfile(x, S(name.c_str()));
}

void jweb_getdrawparams(t_jweb*, t_object*, t_jboxdrawparams* params)
{
    if (!params)
        return;
    // No border, no rounding and transparent colours: the box's area is left to the page or the
    // panel.
    params->inletheight = params->outletheight = 3;
    params->inletoffset = params->outletoffset = 0;
    params->cornersize = 0;
    params->borderwidth = 0;
    params->bordercolor = t_jrgba{0, 0, 0, 0};
    params->fillcolor = t_jrgba{0, 0, 0, 0};
}

// ---- clipboard ----

KivWeb* first_delegate(t_jweb* x)
{
    // Views are appended as they are made, so clipboard commands act on the oldest one still
    // there, not on every view.
    MyWebComponent* c = component_at(x, 0);
    return c ? c->getDelegate() : nullptr;
}

// Without a component there is no page to act on, and the command does nothing.
void jweb_bcut(t_jweb* x) { if (component_count(x)) CutSelected(first_delegate(x)); }
void jweb_bcopy(t_jweb* x) { if (component_count(x)) CopySelected(first_delegate(x)); }
void jweb_bpaste(t_jweb* x) { if (component_count(x)) PasteSelected(first_delegate(x)); }
void jweb_selectall(t_jweb* x) { if (component_count(x)) SelectAll(first_delegate(x)); }

void answer(long* flag, long value)
{
    // A caller may pass no place for the answer.
    if (flag)
        *flag = value;
}

void jweb_cancut(t_jweb* x, long* flag)
{
    // With no view the answer is no, and no delegate is asked.
    answer(flag, component_count(x) ? CanCut(first_delegate(x)) : 0);
}
void jweb_cancopy(t_jweb* x, long* flag)
{
    answer(flag, component_count(x) ? CanCopy(first_delegate(x)) : 0);
}
void jweb_canpaste(t_jweb* x, long* flag)
{
    answer(flag, component_count(x) ? CanPaste(first_delegate(x)) : 0);
}
void jweb_canselectall(t_jweb* x, long* flag)
{
    answer(flag, component_count(x) ? CanSelectAll(first_delegate(x)) : 0);
}

// ---- find ----

void jweb_showfind(t_jweb* x, t_atom_long* result)
{
    if (result)
        *result = x->enablefind;
    // Showing the find bar forgets the former search: next and previous do nothing until a new
    // text is reported.
    if (x->findtext) {
        sysmem_freeptr(x->findtext);
        x->findtext = nullptr;
    }
}

void jweb_findtextchanged(t_jweb* x)
{
    if (!x->findview)
        return;
    char* text = nullptr;
    // The view hands over a block of memory which the box then owns: it is freed when replaced,
    // when the bar is shown again or with the box.
    object_method(x->findview, S("getfindtext"), &text);
    if (!text)
        return;
    // The old text goes once a new one is in hand, so a view that gives none leaves the search as
    // it was.
    if (x->findtext)
        sysmem_freeptr(x->findtext);
    x->findtext = text;
}

void jweb_findnextclicked(t_jweb* x)
{
    // Searches in every component, not just in the view that holds the find bar. The return key in
    // the bar comes here too.
    if (x->findtext)
        walk(x, JWEB_ACTION_FINDNEXT);
}

void jweb_findprevclicked(t_jweb* x)
{
    if (x->findtext)
        walk(x, JWEB_ACTION_FINDPREV);
}

void jweb_finddoneclicked(t_jweb* x)
{
    if (x->findview)
        object_method(x->findview, S("finddoneclicked"));
}

long jweb_find_enableselectall(t_jweb*) { return 0; }

// ---- views ----

void jweb_patcherview_vis(t_jweb* x, t_object* view)
{
    MyWebComponent* c = component_for(x, view);
    // The page shows only in a locked view; an unlocked one paints the panel.
    if (c && view_locked(view) && !object_attr_getchar(x, S("hidden")))
        c->setVisible(true);
    // The field is emptied before the read is scheduled, so a second view appearing meanwhile does
    // not schedule the same URL again.
    if (x->pendingurl) {
        t_symbol* url = x->pendingurl;
        x->pendingurl = nullptr;
        // The page is read with a delay and not from within this call.
        schedule_defer((t_object*)x, (t_deferfn)jweb_doread, kPendingDelay, url, 0, nullptr);
    }
    if (x->enablefind) {
        // Makes this box the one the view's find bar talks to. findview remembers the view last
        // shown, so that the tie can be undone later.
        object_attr_setobj(view, S("findmaster"), (t_object*)x);
        x->findview = view;
    }
}

void jweb_patcherview_invis(t_jweb* x, t_object* view)
{
    if (MyWebComponent* c = component_for(x, view))
        c->setVisible(false);
}

void jweb_newpatcherview(t_jweb* x, t_object* view)
{
    juce::Component* viewcomponent = nullptr;
    object_method(view, S("getcomponent"), &viewcomponent);
    auto* c = new MyWebComponent(x, view, viewcomponent);
    // Starts hidden; the call at the end shows it if the view is locked and the box is not hidden.
    c->setVisible(false);
    // The view keeps the component under this box and deletes it later, while the list below just
    // borrows it. jweb_paint() asks the view for it by the same key.
    object_method(view, S("setcontainedcomponent"), x, c);
    linklist_append(x->components, c);
    apply_autosize(x, c);
    // A view made after the page was read shows that page too.
    if (!x->pendingurl && x->url && x->url->name[0])
        c->navigate(x->url);
    jweb_patcherview_vis(x, view);
}

void jweb_freepatcherview(t_jweb* x, t_object* view)
{
    // The view deletes the component once it has been told.
    if (MyWebComponent* c = component_for(x, view))
        linklist_chuckobject(x->components, c);
    // The view is going away, so the find bar's messages must not be sent to it any more.
    if (x->findview == view)
        x->findview = nullptr;
}

// ---- painting ----

void paint_panel(t_jweb* x, t_object* view)
{
    t_jgraphics* g = (t_jgraphics*)patcherview_get_jgraphics(view);
    // No drawing context, nothing to paint.
    if (!g)
        return;
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view((t_object*)x, view, &r);
    const t_jrgba grey = {0.8667, 0.8667, 0.8667, 1};
    jgraphics_set_source_jrgba(g, &grey);
    // One pixel inside the box on every side.
    jgraphics_rectangle(g, 1, 1, r.width - 2, r.height - 2);
    jgraphics_fill(g);
    t_symbol* face = preferences_getsym("system_fontname");
    // An unset system font falls back to Arial, so that there is a name to ask for.
    t_jfont* font = jfont_create(face && face->name[0] ? face->name : "Arial",
                                 JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 10);
    // Without a font the panel stays plain grey.
    if (!font)
        return;
    const t_jrgba black = {0, 0, 0, 1};
    const long flags = JGRAPHICS_TEXTLAYOUT_NOWRAP | JGRAPHICS_TEXTLAYOUT_USEELLIPSIS;
    // A box that has read nothing shows its class name instead of an empty line.
    const char* url = x->url && x->url->name[0] ? x->url->name : "jweb";
    const char* title = x->title ? x->title->name : "";
    struct Band {
        const char* text;
        double y, h;
    };
    // The URL comes above the title. Each gets a layout of its own, destroyed in its turn, and
    // text too wide for the box ends in an ellipsis, not on a second line.
    for (const Band& band : {Band{url, 10, 20}, Band{title, 20, 30}}) {
        t_jtextlayout* layout = jtextlayout_withbgcolor(g, &grey);
        if (!layout)
            continue;
        jtextlayout_settextcolor(layout, &black);
        jtextlayout_set(layout, band.text, font, 0, band.y, r.width, band.h,
                        JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, flags);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    jfont_destroy(font);
}

void jweb_paint(t_jweb* x, t_object* view)
{
    void* found = nullptr;
    object_method(view, S("getcontainedcomponent"), x, &found);
    // Null comes out if the view holds no component for the box or one of another class; the panel
    // is painted then.
    auto* c = dynamic_cast<MyWebComponent*>(static_cast<juce::Component*>(found));
    if (!c || !view_locked(view)) {
        // The web view would cover the panel, so it is hidden first.
        if (c && c->isVisible())
            c->setVisible(false);
        paint_panel(x, view);
        return;
    }
    // A visible web view paints itself. Returning here is also what keeps ordinary repaints from
    // loading the page again.
    if (object_attr_getchar(x, S("hidden")) || c->isVisible())
        return;
    c->setVisible(true);
    // A page shown again is fresh: it loads what the box holds now.
    if (x->url != x->lastnavigated) {
        x->lastnavigated = x->url;
        c->navigate(x->url);
    } else {
        c->reload();
    }
}

// ---- notifications ----

t_kiv_err jweb_notify(t_jweb* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    if (msg == S("attr_modified") && data) {
        t_symbol* name = (t_symbol*)object_method(data, S("getname"));
        // The box hears of its own attributes because jweb_new() attaches it to itself. Hiding
        // acts at once; showing again is left to jweb_paint().
        if (sender == x && name == S("hidden")) {
            if (object_attr_getchar(x, S("hidden")) && component_count(x))
                walk(x, JWEB_ACTION_HIDE);
        } else if (sender != x && name == S("locked")) {
            // A view was locked or unlocked: the redraw makes jweb_paint() change between page and
            // panel.
            autosize_all(x);
            jbox_redraw(&x->b);
        } else if (sender != x && name == S("visiblecanvasrect") &&
                   view_locked((t_object*)sender)) {
            // The box follows the window's size in locked views alone; while the patcher is
            // edited, it stays as the user set it.
            autosize_all(x);
        }
    }
    // Every message goes on to the box's base handling, whether or not it was used above.
    return (t_kiv_err)(t_ptr_int)jbox_notify(&x->b, s, msg, sender, data);
}

// ---- attributes ----

t_kiv_err jweb_autosize_set(t_jweb* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    // Switching on records the present margins, which resizing then keeps. They are stored once
    // per box, so with several views the last one measured counts. With no views yet, as when a
    // patcher loads, they stay 0 and the box reaches the window's edges.
    x->autosize = atom_getlong(av) ? 1 : 0;
    if (x->autosize)
        for (long i = 0; i < component_count(x); ++i)
            if (MyWebComponent* c = component_at(x, i))
                measure_margins(x, c);
    return 0;
}

t_kiv_err jweb_scrollbars_set(t_jweb* x, t_object*, long ac, t_atom* av)
{
    if (ac >= 1 && av)
        x->scrollbars = atom_getlong(av) ? 1 : 0;
    return 0;
}

// The stored URL changes only as pages are read and reported.
t_kiv_err jweb_url_set(t_jweb* x, t_object*, long ac, t_atom* av)
{
    // A URL restored from a saved patcher arrives here before there are views, so its read ends up
    // in pendingurl. An empty one is ignored, unlike an empty "read" message.
    if (ac >= 1 && av && atom_gettype(av) == A_SYM && atom_getsym(av)->name[0])
        jweb_read(x, atom_getsym(av));
    return 0;
}

// ---- the patcher's title ----

void update_patcher_title(t_jweb* x)
{
    // Off by default, as a box in an ordinary patcher should not rename it.
    if (!x->patcher_title)
        return;
    t_object* patcher = nullptr;
    object_obex_lookup(x, S("#P"), &patcher);
    // A patcher without a view is left alone, since both of them receive the title.
    t_object* view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    if (!patcher || !view)
        return;
    std::string title;
    // The prefix "Docs" with the page title "Home" gives "Docs: Home"; without a prefix it is
    // "Home".
    if (x->patcher_title_prefix && x->patcher_title_prefix->name[0])
        title = std::string(x->patcher_title_prefix->name) + ": ";
    title += x->title ? x->title->name : "";
    jpatcher_set_title(patcher, S(title.c_str()));
    object_attr_setsym(view, S("title"), S(title.c_str()));
}

// ---- construction ----

void* jweb_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    // The box is built from a dictionary, and not before the class has been registered.
    if (!d || !s_jweb_class)
        return nullptr;
    auto* x = (t_jweb*)object_alloc(s_jweb_class);
    if (!x)
        return nullptr;
    // These fields come before jbox_new(), because its failure frees the box and jweb_free() then
    // reads the list, the history and the find fields.
    x->url = S("");
    x->title = S("");
    x->components = linklist_new();
    // The entries are C++ components, not objects of this class system, so they are taken out with
    // the chuck calls, which do not free them.
    linklist_flags(x->components, OBJ_FLAG_DATA);
    x->lastnavigated = nullptr;
    x->viewaction = 0;
    x->scrollbars = x->res_report = x->autosize = 0;
    x->rightmargin = x->bottommargin = 0;
    x->history = nullptr;
    x->historystack = nullptr;
    x->stackposition = 0;
    x->recordnext = 1;
    x->previousurl = x->previoustitle = S("");
    x->pendingurl = nullptr;
    x->patcher_title = 0;
    x->patcher_title_prefix = S("");
    x->enablefind = 0;
    x->findview = nullptr;
    x->findtext = nullptr;
    if (jbox_new(&x->b, kBoxFlags, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->outlet = outlet_new(x, nullptr);
    x->b.firstin = (t_object*)x;
    // Attached to itself, the box receives notices of its own attribute changes in jweb_notify().
    object_attach_byptr(x, x);
    // Setters run from here, and the one for the URL starts a read, so the fields and the outlet
    // have to exist by now.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void jweb_free(t_jweb* x)
{
    // Detached first, so that no notice reaches a half-freed box.
    object_detach_byptr(x, x);
    // The views delete the components; those still here outlive the box.
    for (long i = 0; i < component_count(x); ++i)
        if (MyWebComponent* c = component_at(x, i))
            c->forgetBox();
    if (x->components) {
        // Frees the list and leaves its components alone; it has to follow the loop that reads
        // them.
        linklist_chuck(x->components);
        x->components = nullptr;
    }
    jweb_history_free(x);
    if (x->findview) {
        // The view would otherwise go on naming a freed box as the target of its find bar.
        object_attr_setobj(x->findview, S("findmaster"), nullptr);
        x->findview = nullptr;
    }
    if (x->findtext) {
        sysmem_freeptr(x->findtext);
        x->findtext = nullptr;
    }
    jbox_free(&x->b);
}

void onoff(t_class* c, const char* name, const char* label, bool basic)
{
    class_attr_addattr_parse(c, name, "style", "symbol", 0, "onoff");
    t_atom a;
    // The label is translated when the class is set up, so it is passed as a symbol in an atom and
    // not as text to parse.
    atom_setsym(&a, gensym_tr(label));
    class_attr_addattr_atoms(c, name, "label", "symbol", 0, 1, &a);
    class_attr_addattr_parse(c, name, "save", "long", 0, "1");
    if (basic)
        class_attr_addattr_parse(c, name, "basic", "long", 0, "1");
}

// An attribute without its own setter writes straight to the field at this offset, so the type
// named with it must be the field's.
#define OFF(field) (long)offsetof(t_jweb, field)

}  // namespace

// ---- page reports ----

extern "C" void jweb_doread(t_jweb* x, t_symbol* s, short, t_atom*)
{
    if (!s)
        s = S("");
    // A link to the system's own schemes acts at once, whatever page shows:
    // the page itself does not change.
    if (!std::strncmp(s->name, "kiv:", 4)) {
        jweb_schemereport(x, 0, s->name + 4);
        return;
    }
    if (!std::strncmp(s->name, "kivmessage:", 11)) {
        jweb_schemereport(x, 1, s->name + 11);
        return;
    }
    // An empty URL leaves the previous pair and recordnext as they were.
    if (s->name[0]) {
        x->recordnext = (x->viewaction == JWEB_ACTION_BACK || x->viewaction == JWEB_ACTION_FORWARD)
                            ? 0
                            : 1;
        // Kept for jweb_errorcallback(), which puts them back if the page cannot be loaded; they
        // must be saved before the two lines below overwrite them.
        x->previousurl = x->url;
        x->previoustitle = x->title;
    }
    x->url = s;
    x->title = S("");
    // No view yet: the URL is stored and shown by the panel, and the first view to appear
    // schedules this read again.
    if (!component_count(x)) {
        x->pendingurl = s;
        return;
    }
    // The walk leaves no action behind: a history move that led here moves
    // no further for the components after the first.
    walk(x, JWEB_ACTION_NAVIGATE);
    // Tells jweb_paint() that the views already have this page, so that one shown again reloads it
    // and does not navigate.
    x->lastnavigated = s;
}

extern "C" void jweb_titlecallback(void* box, const char* title)
{
    auto* x = (t_jweb*)box;
    x->title = S(cut(title).c_str());
    t_atom a;
    atom_setsym(&a, x->title);
    outlet_anything(x->outlet, S("title"), 1, &a);
    // Comes after the title is stored, since the patcher's title is made from it.
    update_patcher_title(x);
}

extern "C" void jweb_historycallback(void* box, const char* url)
{
    auto* x = (t_jweb*)box;
    // A missing or overlong URL is dropped whole: it is neither recorded, stored nor sent out, and
    // the box keeps the one it had.
    if (!url || std::strlen(url) > kUrlMax)
        return;
    char text[kUrlMax + 2];
    std::strncpy(text, url, sizeof text - 1);
    text[sizeof text - 1] = 0;
    // Recorded with the title the box holds at this moment, which is empty if the new page has not
    // reported one since the read.
    jweb_history_add(x, text, x->title);
    // The page's report replaces the URL that was asked for, so after a redirect the box holds the
    // address reached.
    x->url = S(url);
    t_atom a;
    atom_setsym(&a, x->url);
    outlet_anything(x->outlet, S("url"), 1, &a);
    jbox_redraw(&x->b);
}

extern "C" void jweb_errorcallback(void* box, const char* text)
{
    auto* x = (t_jweb*)box;
    // The failed page leaves no trace: URL and title return to those from before the read, and the
    // panel is redrawn with them.
    x->url = x->previousurl ? x->previousurl : S("");
    x->title = x->previoustitle ? x->previoustitle : S("");
    jbox_redraw(&x->b);
    t_atom a;
    atom_setsym(&a, S(cut(text).c_str()));
    outlet_anything(x->outlet, S("error"), 1, &a);
}

// The page's program has gone: the box keeps its page's URL and title.
extern "C" void jweb_endedcallback(void* box, const char* text)
{
    auto* x = (t_jweb*)box;
    t_atom a;
    atom_setsym(&a, S(cut(text).c_str()));
    outlet_anything(x->outlet, S("error"), 1, &a);
}

extern "C" void jweb_resourcecallback(void* box, int32_t count, int32_t completed, int32_t failed)
{
    auto* x = (t_jweb*)box;
    // Resource counts go out when the attribute asks for them, as "resource 12 10 1" for 12 in
    // all, 10 completed and 1 failed.
    if (!x->res_report)
        return;
    t_atom a[3];
    atom_setlong(a, count);
    atom_setlong(a + 1, completed);
    atom_setlong(a + 2, failed);
    outlet_anything(x->outlet, S("resource"), 3, a);
}

extern "C" WebLink jweb_kivurlcallback(void* box, int32_t kind, const char* text)
{
    return jweb_schemelink((t_jweb*)box, kind, text, nullptr);
}

extern "C" void jweb_initclass(void)
{
    jweb_history_init();
    // A second call stops here, so the class is built and registered once.
    if (s_jweb_class)
        return;
    t_class* c = class_new("jweb", (method)jweb_new, (method)jweb_free, (long)sizeof(t_jweb),
                           nullptr, A_GIMME, 0);
    if (!c)
        return;
    // Has new boxes handed their dictionary, without which jweb_new() makes none.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, kClassFlags);
    class_addmethod(c, (method)jweb_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)jweb_patcherview_vis, "patcherview_vis", A_CANT, 0);
    class_addmethod(c, (method)jweb_patcherview_invis, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)jweb_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)jweb_freepatcherview, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)jweb_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)jweb_read, "read", A_DEFSYM, 0);
    class_addmethod(c, (method)jweb_readfile, "readfile", A_DEFSYM, 0);
    class_addmethod(c, (method)jweb_cancatchels, "cancatchels", A_CANT, 0);
    class_addmethod(c, (method)jweb_catchels, "catchels", A_CANT, 0);
    // One method answers for both states, so a file can be dropped on the box whether the patcher
    // is locked or not.
    class_addmethod(c, (method)jweb_acceptsdrag, "acceptsdrag_locked", A_CANT, 0);
    class_addmethod(c, (method)jweb_acceptsdrag, "acceptsdrag_unlocked", A_CANT, 0);
    class_addmethod(c, (method)jweb_drag_drag, "drag_drag", A_CANT, 0);
    class_addmethod(c, (method)jweb_back, "back", 0);
    class_addmethod(c, (method)jweb_forward, "forward", 0);
    class_addmethod(c, (method)jweb_reload, "reload", 0);
    class_addmethod(c, (method)jweb_gethistory, "gethistory", 0);
    class_addmethod(c, (method)jweb_writehistory, "writehistory", A_GIMME, 0);
    class_addmethod(c, (method)jweb_history_canback, "canback", A_CANT, 0);
    class_addmethod(c, (method)jweb_history_canforward, "canforward", A_CANT, 0);
    class_addmethod(c, (method)jweb_getdrawparams, "getdrawparams", A_CANT, 0);
    class_addmethod(c, (method)jweb_cancut, "cancut", A_CANT, 0);
    class_addmethod(c, (method)jweb_cancopy, "cancopy", A_CANT, 0);
    class_addmethod(c, (method)jweb_canpaste, "canpaste", A_CANT, 0);
    class_addmethod(c, (method)jweb_canselectall, "canselectall", A_CANT, 0);
    class_addmethod(c, (method)jweb_bcut, "bcut", A_CANT, 0);
    class_addmethod(c, (method)jweb_bcopy, "bcopy", A_CANT, 0);
    class_addmethod(c, (method)jweb_bpaste, "bpaste", A_CANT, 0);
    class_addmethod(c, (method)jweb_selectall, "selectall", A_CANT, 0);
    class_addmethod(c, (method)jweb_showfind, "showfind", A_CANT, 0);
    class_addmethod(c, (method)jweb_findnextclicked, "findnextclicked", A_CANT, 0);
    class_addmethod(c, (method)jweb_findprevclicked, "findprevclicked", A_CANT, 0);
    class_addmethod(c, (method)jweb_findtextchanged, "findtextchanged", A_CANT, 0);
    class_addmethod(c, (method)jweb_findnextclicked, "findreturnkeypressed", A_CANT, 0);
    class_addmethod(c, (method)jweb_finddoneclicked, "finddoneclicked", A_CANT, 0);
    class_addmethod(c, (method)jweb_find_enableselectall, "find_enableselectall", A_CANT, 0);

    // The first four are in the Appearance category.
    t_object* category =
        attribute_new_format("category", S("symbol"), 0, "s", gensym_tr("Appearance"));
    // While set, the category goes to every attribute added. If the class does not take the object
    // over, it is freed here.
    if (category && class_sticky(c, S("sticky_attr"), S("category"), category))
        object_free(category);
    class_addattr(c, attr_offset_new("autosize", S("char"), 0, nullptr,
                                     (method)jweb_autosize_set, OFF(autosize)));
    onoff(c, "autosize", "Autosize to Containing View", true);
    class_attr_addattr_parse(c, "autosize", "default", "atom", 0, "0");
    class_addattr(c, attr_offset_new("scrollbars", S("char"), 0, nullptr,
                                     (method)jweb_scrollbars_set, OFF(scrollbars)));
    onoff(c, "scrollbars", "Enable Scrollbars", true);
    class_attr_addattr_parse(c, "scrollbars", "default", "atom", 0, "0");
    class_addattr(c, attr_offset_new("patcher_title", S("char"), 0, nullptr, nullptr,
                                     OFF(patcher_title)));
    class_attr_addattr_parse(c, "patcher_title", "invisible", "long", 0, "1");
    class_addattr(c, attr_offset_new("patcher_title_prefix", S("symbol"), 0, nullptr, nullptr,
                                     OFF(patcher_title_prefix)));
    class_attr_addattr_parse(c, "patcher_title_prefix", "invisible", "long", 0, "1");
    // Ends the category, so the attributes below are added without it.
    class_sticky_clear(c, S("sticky_attr"), S("category"));

    class_addattr(c, attr_offset_new("res_report", S("char"), 0, nullptr, nullptr,
                                     OFF(res_report)));
    onoff(c, "res_report", "Report Resource Loading", false);
    class_attr_addattr_parse(c, "res_report", "default", "atom", 0, "0");
    class_addattr(c, attr_offset_new("enablefind", S("char"), 0, nullptr, nullptr,
                                     OFF(enablefind)));
    class_attr_addattr_parse(c, "enablefind", "invisible", "long", 0, "1");
    // The one attribute here whose setter starts work: setting it reads the page, and the field
    // follows from there.
    class_addattr(c, attr_offset_new("url", S("symbol"), 0, nullptr, (method)jweb_url_set,
                                     OFF(url)));
    t_atom label;
    atom_setsym(&label, gensym_tr("Current URL"));
    class_attr_addattr_atoms(c, "url", "label", "symbol", 0, 1, &label);
    class_attr_addattr_parse(c, "url", "save", "long", 0, "1");
    class_attr_addattr_parse(c, "url", "basic", "long", 0, "1");

    class_attr_addattr_parse(c, "ignoreclick", "invisible", "long", 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 320. 240.");
    if (class_register(S("box"), c) != 0)
        return;
    // Set once registration has succeeded; until then jweb_new() refuses to make boxes and this
    // function may be tried again.
    s_jweb_class = c;
}

MyWebComponent* jweb_getcomponent(t_object* box, t_object* view)
{
    // The class name is checked before the cast, so a box of any class may be passed; other
    // classes and null give null.
    return box && object_classname(box) == gensym("jweb") ? component_for((t_jweb*)box, view)
                                                          : nullptr;
}
