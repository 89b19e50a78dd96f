// explorer.cpp: the Object Explorer. It is a nobox object driving a locked
// patcher of its own: it listens to its buttons, search field and content
// box, lays them out on every change of the window's size, filters the
// content by its tags and text, and sends the chosen class to its target
// view. The target is listened to as well, so a view that goes is
// forgotten at once and never told anything.

#include "browser/explorer.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/objdata.h"
#include "browser/querykind.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/fileformats.h"
#include "kiv/input_state.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/linklist.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/preferences.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "object/attr_give.h"
#include "patcher/patcher_internal.h"
#include "shell/look_and_feel.h"
#include "tools/tool_panel.h"

// Builds the browser's patcher on the first show, either as a floating window or as a bare view
// for an owner to embed, and keeps its state in the one t_explorer that explorer_get makes. Later
// events arrive through explorer_notify, which turns them into changes of tag, text, layout,
// selection or target. A change of tag, kind or text ends in explorer_refilter, which hands
// explorer_filter to the content box; a change of view rebuilds that box first. explorer_initclass
// has to run before an instance is made, since it fills the class, the preferences and the tag
// labels. When the patcher is freed, forget_window drops the box pointers, but the instance lives
// on with its tags, kind and view for the next show.
long g_explorer_createobjectbox = 0;

// A tag is known by its index everywhere: in tagstates, tagbuttons, s_explorer_taglabel and the
// cases of tag_keeps. kQueryTag is the last index, and its button also carries the menu of kinds.
enum { kTags = 6, kQueryTag = 5 };

// The object header has to stay the first member, because the code casts freely between t_object*
// and t_explorer*. The box pointers are borrowed from windowpatcher: they are set while it exists
// and go back to null together in forget_window, so code that can run without a window tests them
// first.
struct t_explorer {
    t_object ob;
    t_object* windowpatcher;
    t_object* explorerview;
    t_object* categorylabel;
    t_object* countlabel;
    t_object* showlabel;
    t_object* categorybutton;
    t_object* searchbox;
    t_object* contentbox;
    t_object* detailspane;
    t_object* dividers[3];
    t_object* tagbuttons[kTags];
    // One flag per tag, and several may be on at once. These are the truth; the buttons only
    // mirror them through push_states.
    char tagstates[kTags];
    t_object* appobject;
    // Set from outside through the attribute of the same name. When it is set, the Explorer counts
    // as embedded: it is neither moved near its target nor closed after creating an object.
    t_object* ownerpatcherview;
    // 1 shows the icon palette and any other value the list; the view commands use 1 and 2.
    long viewindex;
    long iconwidth;
    long iconheight;
    char detailsshown;
    // Tells whether the present details pane already has its listener and link elements. It
    // belongs to the pane, not to the Explorer, so make_boxes clears it for each new pane.
    char detailsready;
    // Null until the first show, then the search text, with the empty symbol for no text.
    t_symbol* filtertext;
    // Borrowed from s_explorer_querylist, so it must be cleared whenever that list is freed.
    t_object* currentkind;
    // Must not be null, since the labels are built from its name without a test. It starts as the
    // plain tag label and becomes the label of the current kind.
    t_symbol* currentlabel;
    // Set between the press on the kind tag and either the release or the opening of the menu; it
    // is what tells a click from a hold.
    char querymenupending;
    char querymenuopen;
    char categorymenuopen;
    t_object* targetview;
    // The target point in the target view's canvas coordinates, not in screen ones. A zero in
    // either coordinate counts as no point when the window is placed.
    double targetx;
    double targety;
};

namespace {

t_symbol* S(const char* s) { return gensym(s); }

t_class* s_class = nullptr;
t_explorer* s_explorer = nullptr;

// The order is tied to the cases of tag_keeps and to kQueryTag, so a label cannot be moved alone.
// These are the untranslated texts; explorer_initclass makes the translated symbols from them.
const char* const kTagLabels[kTags] = {"All", "UI Objects", "Kiv", "Ruv", "Brelix", "Patchers"};
t_symbol* s_explorer_taglabel[kTags];
long s_explorer_tagcount = 0;
t_linklist* s_explorer_querylist = nullptr;
// Remembers the answer of is_example for each name, 1 or 0, because finding the file again for
// each item on each refilter would be slow.
t_hashtab* s_explorer_isexampletab = nullptr;
std::string s_explorer_examplespathname, s_explorer_docspathname;
bool s_explorer_pathsfound = false;
// Left, top, width and height. It is both the preference's value and the rectangle the next new
// window opens with; forget_window brings it up to date.
double s_explorer_saverect[4] = {100, 100, 450, 450};
long s_iconwidth = 56, s_iconheight = 56, s_viewpref = 1;
long s_explorer_hideaftercreate = 1, s_explorer_movebelowtarget = 1, s_explorer_listexamples = 0;
char s_explorer_startupwind = 0;

// Has to agree with the 11.6 written in the box texts of make_boxes, or the measured widths would
// no longer fit what is drawn.
const float kFontSize = 11.6f;

float text_width(const char* text, bool bold)
{
    // The text goes through fromUTF8 because the labels hold characters outside ASCII, such as the
    // ▼ of the kind tag.
    return kivlnf_system_font(kFontSize, bold).getStringWidthFloat(juce::String::fromUTF8(text));
}

const char* system_font()
{
    t_symbol* f = preferences_getsym("system_fontname");
    return f && f->name[0] ? f->name : "Arial";
}

void set_rect(t_object* box, double x, double y, double w, double h)
{
    if (!box)
        return;
    t_rect r{x, y, w, h};
    jbox_set_patching_rect(box, &r);
}

void set_hidden(t_object* box, bool hidden)
{
    if (box)
        object_attr_setlong(box, S("hidden"), hidden ? 1 : 0);
}

// ---- the tag filters ----

bool is_example(t_symbol* name)
{
    // The two folders are looked up once, on the first call. The flag is set before the search, so
    // a folder that was not found is not searched for again; its string just stays empty.
    if (!s_explorer_pathsfound) {
        s_explorer_pathsfound = true;
        for (auto* found : {&s_explorer_examplespathname, &s_explorer_docspathname}) {
            short path = 0;
            char full[PATH_NAME_SIZE] = "";
            const char* folder = found == &s_explorer_examplespathname ? "examples" : "docs";
            if (path_sysnameinpath(folder, &path) == 0 && path_topathname(path, "", full) == 0)
                *found = full;
        }
    }
    if (!s_explorer_isexampletab)
        s_explorer_isexampletab = hashtab_new(0);
    t_atom_long cached = 0;
    if (hashtab_lookuplong(s_explorer_isexampletab, name, &cached) == 0)
        return cached != 0;
    // The locating call takes a writable buffer, so it gets a copy and the shared symbol's text
    // stays untouched.
    char file[PATH_NAME_SIZE];
    snprintf(file, sizeof file, "%s", name->name);
    short path = 0;
    t_fourcc type = 0, json = KIV_FOURCC('J', 'S', 'O', 'N');
    bool example = false;
    char full[PATH_NAME_SIZE] = "";
    if (locatefile_extended(file, &path, &type, &json, 1) == 0 &&
        path_topathname(path, file, full) == 0) {
        std::string f = full;
        // Being an example means that the full path starts with one of the two folders. A folder
        // that was not found is skipped, because an empty prefix would match every path.
        for (const std::string* p : {&s_explorer_examplespathname, &s_explorer_docspathname})
            if (!p->empty() && f.compare(0, p->size(), *p) == 0)
                example = true;
    }
    // A file that could not be located is stored as 0 as well, so a failed search is not repeated
    // either.
    hashtab_storelong(s_explorer_isexampletab, name, example ? 1 : 0);
    return example;
}

// The tags are independent tests and may overlap: an object flagged both palette and audio is kept
// by tag 1 and by tag 3. Tag 2 is defined by what is absent, so an object with no flags at all
// lands there.
bool tag_keeps(int tag, t_symbol* name, long flags)
{
    switch (tag) {
    case 0:
        return true;
    case 1:
        return (flags & OBJDATA_FLAG_PALETTE) != 0;
    case 2:
        return !(flags & (OBJDATA_FLAG_QUERY | OBJDATA_FLAG_AUDIO | OBJDATA_FLAG_BRELIX));
    case 3:
        return (flags & OBJDATA_FLAG_AUDIO) != 0;
    case 4:
        return (flags & OBJDATA_FLAG_BRELIX) != 0;
    default:
        // The order of the tests matters for speed: the file search in is_example is reached only
        // for query items, and only while examples are left out.
        return (flags & OBJDATA_FLAG_QUERY) && (s_explorer_listexamples || !is_example(name));
    }
}

bool contains_nocase(const char* text, const char* part)
{
    const size_t n = strlen(part);
    for (const char* t = text; *t; t++)
        if (strncasecmp(t, part, n) == 0)
            return true;
    // Reached with an empty part only when the text is empty too; a non-empty text has already
    // matched at its first character, as comparing zero characters gives equality.
    return n == 0;
}

// One character matches a name's start or the character after its first
// ".", never a digest; anything longer matches anywhere.
bool text_matches(const char* tested, const char* text, bool digest)
{
    if (strlen(text) != 1)
        return contains_nocase(tested, text);
    if (digest)
        return false;
    const char c = (char)std::tolower((unsigned char)text[0]);
    // For example, the text "l" keeps "navo.line", whose character after the dot is "l", but not
    // "slider", where "l" stands inside the name.
    if (std::tolower((unsigned char)tested[0]) == c)
        return true;
    const char* dot = strchr(tested, '.');
    return dot && dot[1] == text[0];
}

// The tags that are on widen the result and the text then narrows it: an item needs one tag that
// keeps it and, if there is text, a match in its name or digest. With tags 1 and 3 on and the text
// "but", a palette object "textbutton" passes, and an audio object without "but" in name or digest
// does not.
long explorer_filter(t_explorer* x, t_symbol* name, t_symbol* digest, long flags, t_symbol*)
{
    bool kept = false;
    // Stops at the first tag that keeps the item. With tag 0 on, no other tag is tried, so the
    // costly example test is not run.
    for (int i = 0; i < kTags && !kept; i++)
        kept = x->tagstates[i] && tag_keeps(i, name, flags);
    if (!kept)
        return 0;
    if (x->filtertext && x->filtertext->name[0])
        return text_matches(name->name, x->filtertext->name, false) ||
               (digest && text_matches(digest->name, x->filtertext->name, true));
    return 1;
}

// ---- the content ----

t_symbol* selectedname(t_explorer* x)
{
    // Gives null without a content box and may give the empty symbol without a selection, so
    // callers test for both.
    return x->contentbox ? object_attr_getsym(x->contentbox, S("selectedname")) : nullptr;
}

void update_count(t_explorer* x)
{
    if (!x->countlabel)
        return;
    long n = x->contentbox ? (long)(t_ptr_int)object_method(x->contentbox, S("count")) : 0;
    char text[128];
    // Gives "1 Item" but "0 Items" and "12 Items"; the two words are translated separately.
    snprintf(text, sizeof text, "%ld %s", n, str_tr(n == 1 ? "Item" : "Items"));
    if (t_object* tf = jbox_get_textfield(x->countlabel))
        object_method(tf, S("settext"), text);
    jbox_redraw((t_jbox*)x->countlabel);
}

void explorer_refilter(t_explorer* x)
{
    if (!x->contentbox)
        return;
    // Kinds are asked for only when the kind tag is on and a kind is known. Other tags may be on
    // at the same time.
    const bool kinds = x->tagstates[kQueryTag] && x->currentkind;
    // The content box gets explorer_filter together with x as its first argument, so the filter
    // reads the tags and text straight from the Explorer. Change those first and refilter
    // afterwards.
    object_method(x->contentbox, S("performfilter"), (void*)explorer_filter, x,
                  (void*)(t_ptr_int)(kinds ? OBJDATA_FILTER_KINDS : 0), (void*)(t_ptr_int)1,
                  &x->currentkind);
    update_count(x);
}

void show_details(t_explorer* x, t_symbol* name, t_symbol* role)
{
    t_object* d = x->detailspane;
    if (!d)
        return;
    // Setting up the pane is needed once for each pane and is put off until text is first shown.
    // Clicked links come back to this object as the "linkaction" message.
    if (!x->detailsready) {
        x->detailsready = 1;
        object_attr_setobj(d, S("listener"), &x->ob);
        object_attr_setsym(d, S("listenermessage"), S("linkaction"));
        for (const char* def : {"o \"object %s\" 1 0 0 1", "m \"message %s\" 0 0 1 0"}) {
            long ac = 0;
            t_atom* av = nullptr;
            if (atom_setparse(&ac, &av, def) == 0)
                object_method_typed(d, S("define_element"), ac, av, nullptr);
            // atom_setparse allocated the atoms, so they are freed on each round; av starts as
            // null for the case where parsing fails.
            sysmem_freeptr(av);
        }
    }
    std::string text;
    // No name means no selection, and the pane then shows its title alone. set_view uses this to
    // clear the details of an item that belonged to the old content box.
    if (!name || name == S("")) {
        text = "<b>object explorer</b>";
    } else {
        // The box answers the name with mark-up characters escaped.
        auto* escaped = (const char*)object_method(d, S("escapedtext"), name->name);
        text = std::string("<b>") + (escaped ? escaped : name->name) + "</b><br /><br />";
        if (role == S("object")) {
            t_object* record = nullptr;
            if (name == S("newobj"))
                objdata_getobjectbynameincategory(S("Basic"), name, &record);
            t_symbol* digest = nullptr;
            if (record && dictionary_getsym((t_dictionary*)record, S("digest"), &digest) == 0 &&
                digest)
                text += digest->name;
        } else {
            // Anything that is not an object is treated as a file: it is located among the
            // document types, and its kind, taken from the suffix, and its location are shown. If
            // it cannot be found, the name stands alone.
            char file[PATH_NAME_SIZE];
            snprintf(file, sizeof file, "%s", name->name);
            short path = 0;
            t_fourcc type = 0;
            t_fourcc types[16];
            short count = 0;
            typelist_make(types, TYPELIST_DOCUMENTS, &count);
            char full[PATH_NAME_SIZE] = "";
            if (locatefile_extended(file, &path, &type, types, count) == 0 &&
                path_topathname(path, "", full) == 0) {
                char suffix[64] = "";
                fileformat_suffix(file, suffix);
                t_symbol* desc = fileformat_suffixtodesc(S(suffix));
                // A suffix without a registered description is shown as it is.
                text += std::string(str_tr("Kind")) + ":" + (desc ? desc->name : suffix) +
                        "<br />" + str_tr("Location") + ":" + full;
            }
        }
    }
    object_method_typed(d, S("set"), 0, nullptr, nullptr);
    object_method(d, S("prepend2"), text.c_str());
}

t_object* make_content(t_explorer* x, long view)
{
    const char* font = mayquote(system_font());
    return view == 1 ? newobject_sprintf(x->windowpatcher,
                                         "@kivclass iconpalette @patching_rect 0 0 100 100 "
                                         "@xsize %ld @ysize %ld @fontname %s",
                                         x->iconwidth, x->iconheight, font)
                     : newobject_sprintf(x->windowpatcher,
                                         "@kivclass obc @patching_rect 0 0 100 100 @fontname %s",
                                         font);
}

void layout(t_explorer* x);

// Swaps the content box for one of the given view. The new box has not had the present tags and
// text applied, so callers follow this with explorer_refilter. The view becomes current, and the
// preference with it, only once the new box exists.
void set_view(t_explorer* x, long view)
{
    if (!x->windowpatcher)
        return;
    if (x->contentbox) {
        // Detached and cleared before it is deleted, so nothing the old box sends while it goes
        // can reach explorer_notify, and no method finds a pointer to a dying box.
        object_detach_byptr(x, x->contentbox);
        t_object* old = x->contentbox;
        x->contentbox = nullptr;
        object_method(x->windowpatcher, S("deleteobj"), old);
    }
    x->contentbox = make_content(x, view);
    if (!x->contentbox)
        return;
    toolpanel_attach(&x->ob, x->contentbox);
    layout(x);
    object_attr_setfloat(x->contentbox, S("scrollpos"), 0);
    show_details(x, nullptr, nullptr);
    x->viewindex = view;
    s_viewpref = view;
}

// ---- layout ----

void layout(t_explorer* x)
{
    if (!x->explorerview)
        return;
    t_rect r{0, 0, 0, 0};
    patcherview_get_rect(x->explorerview, &r);
    const double W = r.width, H = r.height;
    const double showw = text_width(str_tr("Show"), true) + 10;
    set_rect(x->showlabel, 5, 2, showw, 24);
    // row is the extra height taken by wrapped tag lines, 0 for a single line, and everything
    // below the tags is offset by it.
    double tx = 5 + showw + 3, row = 0;
    for (int i = 0; i < kTags; i++) {
        std::string label = s_explorer_taglabel[i]->name;
        // Measured with the kind's label and arrow, as the button shows it, and not with the plain
        // tag label.
        if (i == kQueryTag)
            label = std::string(x->currentlabel->name) + " ▼";
        const double w = text_width(label.c_str(), true) + 14;
        // A tag that would pass the right edge starts a new line at x 50. With W 300, tx 250 and w
        // 60 the end would be 310, so the tag moves to 50 and row grows by 24.
        if (tx + w > W) {
            tx = 50;
            row += 24;
        }
        set_rect(x->tagbuttons[i], tx, row + 4, w, 16);
        tx += w + 3;
    }
    set_rect(x->dividers[0], 0, row + 24, W, 1);
    const double catw = text_width(str_tr("Category"), true) + 10;
    set_rect(x->categorylabel, 5, row + 25, catw, 22);
    set_rect(x->categorybutton, 5 + catw, row + 27, 20, 18);
    char items[64];
    // The count is given room for four digits whatever it is now, so the search field beside it
    // does not shift as the number changes.
    snprintf(items, sizeof items, "9999 %s", str_tr("Items"));
    const double countx = 5 + catw + 20 + 15, countw = text_width(items, false) + 10;
    set_rect(x->countlabel, countx, row + 26, countw, 22);
    const double searchx = countx + countw + 15;
    set_rect(x->searchbox, searchx, row + 26, std::max(W - searchx, 1.0), 20);
    set_rect(x->dividers[1], 0, row + 48, W, 1);
    if (x->detailsshown) {
        // With H 450 and one tag line the content gets 450 - 48 - 90 = 312 and the details start
        // at y 360. The minimum of 1 keeps the height positive in a very small window.
        const double h = std::max(H - (row + 48) - 90, 1.0);
        set_rect(x->contentbox, 0, row + 48, W, h);
        set_rect(x->dividers[2], 0, row + 48 + h, W, 1);
        set_rect(x->detailspane, 0, row + 48 + h, W, 90);
    } else {
        set_rect(x->contentbox, 0, row + 48, W, std::max(H - (row + 48), 1.0));
    }
    set_hidden(x->dividers[2], !x->detailsshown);
    set_hidden(x->detailspane, !x->detailsshown);
}

// ---- tags ----

void push_states_now(t_explorer* x, t_symbol*, short, t_atom*)
{
    // The button's state attribute does not repaint it (its messages do).
    for (int i = 0; i < kTags; i++)
        if (x->tagbuttons[i]) {
            object_attr_setlong(x->tagbuttons[i], S("state"), x->tagstates[i]);
            jbox_redraw((t_jbox*)x->tagbuttons[i]);
        }
}

// The states are read when the deferred call runs, not when it is queued, so several queued calls
// all write the latest states. The call comes after the button has finished handling its own
// click.
void push_states(t_explorer* x) { defer_low(&x->ob, (t_deferfn)push_states_now, nullptr, 0, nullptr); }

// A plain click leaves only this tag on; a click with Shift adds it to those already on. With tag
// 3 on, Shift and tag 1 give 1 and 3, while a plain click on 1 gives 1 alone. Tag 0 ignores Shift
// and clears the others.
void tag_clicked(t_explorer* x, int tag)
{
    // The release came before the delayed menu opened, so this was a click and kinds_menu will
    // find nothing pending.
    x->querymenupending = 0;
    // The modifiers of the click the button told of.
    const bool add = juce::ModifierKeys::currentModifiers.isShiftDown() && tag != 0;
    for (int i = 0; i < kTags; i++)
        if (!add)
            x->tagstates[i] = 0;
    x->tagstates[tag] = 1;
    push_states(x);
    explorer_refilter(x);
}

// Both texts are set because the button has one for each state and the label must not change with
// it. Only the width is adapted; this is the last tag, so no other tag stands to its right.
void set_tag5_label(t_explorer* x)
{
    std::string label = std::string(x->currentlabel->name) + " ▼";
    object_attr_setsym(x->tagbuttons[kQueryTag], S("text"), S(label.c_str()));
    object_attr_setsym(x->tagbuttons[kQueryTag], S("texton"), S(label.c_str()));
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(x->tagbuttons[kQueryTag], &r);
    set_rect(x->tagbuttons[kQueryTag], r.x, r.y, text_width(label.c_str(), true) + 14, r.height);
}

juce::Point<int> below_left_of(t_explorer* x, t_object* box)
{
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(box, &r);
    double sx = 0, sy = 0;
    patcherview_canvas_to_screen(x->explorerview, r.x, r.y + r.height, &sx, &sy);
    return {(int)sx, (int)sy};
}

// Runs 400 after the press on the kind tag. If the button was released in the meantime,
// tag_clicked has cleared the pending flag and no menu opens; the window may also have gone by
// then.
void kinds_menu(t_explorer* x, t_symbol*, short, t_atom*)
{
    if (!x->querymenupending || !x->windowpatcher)
        return;
    x->querymenupending = 0;
    long n = s_explorer_querylist ? (long)linklist_getsize(s_explorer_querylist) : 0;
    if (n == 0)
        return;
    std::vector<std::string> texts;
    std::vector<t_patcher_menuitem> items;
    for (long i = 0; i < n; i++) {
        t_symbol* label = nullptr;
        auto* kind = static_cast<t_object*>(linklist_getindex(s_explorer_querylist, i));
        object_method(kind, S("getlabel"), &label);
        texts.push_back(std::string(kind == x->currentkind ? "✓ " : "") + label->name);
    }
    // The pointers are taken only after texts is complete. Taking them in the loop above would
    // leave them dangling whenever the vector grew and moved its strings.
    for (const std::string& t : texts)
        items.push_back({t.c_str(), 1, 0});
    t_patcher_menustyle style{};
    style.fontsize = kFontSize;
    style.standard = 1;
    juce::Point<int> at = below_left_of(x, x->tagbuttons[kQueryTag]);
    // While the menu is up, explorer_notify ignores releases on the tags, so the release that ends
    // the hold does not also count as a click.
    x->querymenuopen = 1;
    long chosen = patcher_popupmenu_show(items.data(), n, &style, at.x, at.y);
    x->querymenuopen = 0;
    // The menu counts from 1 and anything outside 1 to n means no choice. The window is tested
    // again because it may have closed while the menu was open.
    if (chosen < 1 || chosen > n || !x->windowpatcher)
        return;
    x->currentkind = static_cast<t_object*>(linklist_getindex(s_explorer_querylist, chosen - 1));
    object_method(x->currentkind, S("getlabel"), &x->currentlabel);
    set_tag5_label(x);
    // Choosing a kind acts like a plain click on its tag: the other tags go off.
    for (int i = 0; i < kTags; i++)
        x->tagstates[i] = i == kQueryTag;
    push_states(x);
    explorer_refilter(x);
}

void category_menu(t_explorer* x)
{
    if (x->categorymenuopen || !x->contentbox)
        return;
    long count = 0;
    t_symbol** names = nullptr;
    object_method(x->contentbox, S("getcategories"), &count, &names);
    if (count <= 0 || !names)
        return;
    std::vector<t_patcher_menuitem> items;
    items.push_back({str_tr("Show All"), 1, 0});
    items.push_back({"", 0, 1});
    for (long i = 0; i < count; i++)
        items.push_back({names[i]->name, 1, 0});
    t_patcher_menustyle style{};
    style.fontsize = kFontSize;
    style.standard = 1;
    juce::Point<int> at = below_left_of(x, x->categorybutton);
    x->categorymenuopen = 1;
    long chosen = patcher_popupmenu_show(items.data(), (long)items.size(), &style, at.x, at.y);
    x->categorymenuopen = 0;
    // Row 1 is "Show All", row 2 the filler entry, and the categories start at row 3, so row 5
    // stands for names[2]. Row 2 and a dismissed menu match neither branch.
    if (chosen == 1 && x->contentbox)
        object_method(x->contentbox, S("disclosecategory"), S(""));
    else if (chosen >= 3 && chosen - 3 < count && x->contentbox)
        object_method(x->contentbox, S("disclosecategory"), names[chosen - 3]);
    // The array the content box handed out is released here; the symbols in it are not.
    sysmem_freeptr(names);
}

// ---- the target and creating ----

t_object* explorer_target(t_explorer* x)
{
    t_object* app = gensym("kiv")->thing;
    t_object* window = app ? object_attr_getobj(app, S("activenonfloatingwindow")) : nullptr;
    t_object* view = window ? (t_object*)object_method(window, S("getassoc")) : nullptr;
    if (view && view == x->explorerview) {
        view = nullptr;
        if (x->ownerpatcherview)
            object_method(x->ownerpatcherview, S("currenttabpatcherview"), &view);
    }
    // While the application tracks no window, the view the Explorer was
    // last aimed at stands in.
    if (!view && !window)
        view = x->targetview;
    if (!view || object_classname(view) != S("patcherview") || patcherview_get_locked(view))
        return nullptr;
    return view;
}

// The single test for whether an object can be made now, shared by the command and its enabler so
// that the two agree: something is selected, there is an unlocked target, and its patcher is in
// the box namespace.
t_symbol* makeone_name(t_explorer* x)
{
    t_symbol* name = selectedname(x);
    if (!name || name == S(""))
        return nullptr;
    t_object* target = explorer_target(x);
    t_object* patcher = target ? patcherview_get_patcher(target) : nullptr;
    return patcher && jpatcher_is_box_namespace(patcher) ? name : nullptr;
}

void close_now(t_explorer* x, t_symbol*, short, t_atom*)
{
    if (x->explorerview)
        object_method(x->explorerview, S("close"));
}

void hide_after_create(t_explorer* x)
{
    // Closing is deferred because this is called while the content box's own message is still
    // being handled, and closing the window can destroy that box.
    if (s_explorer_hideaftercreate && !x->ownerpatcherview)
        defer_low(&x->ob, (t_deferfn)close_now, nullptr, 0, nullptr);
}

void makeone(t_explorer* x)
{
    t_symbol* name = makeone_name(x);
    if (!name)
        return;
    t_object* target = explorer_target(x);
    t_atom av[4];
    atom_setsym(av, name);
    atom_setlong(av + 1, 1);
    long ac = 2;
    // The stored point belongs to the canvas of targetview, so it is sent only when that is the
    // view being used; another view gets the name and flag alone.
    if (target == x->targetview) {
        atom_setfloat(av + 2, x->targetx);
        atom_setfloat(av + 3, x->targety);
        ac = 4;
    }
    object_method_typed(target, S("insertincenter"), ac, av, nullptr);
    hide_after_create(x);
}

// Does nothing when embedded, without a target or without a point. The point is turned into screen
// coordinates first, because the display has to be found and the placing reckoned on the screen.
void move_near_target(t_explorer* x)
{
    if (x->ownerpatcherview || !x->targetview || !x->targetx || !x->targety || !x->explorerview)
        return;
    double px = 0, py = 0;
    patcherview_canvas_to_screen(x->targetview, x->targetx, x->targety, &px, &py);
    t_rect r{0, 0, 0, 0};
    patcherview_get_rect(x->explorerview, &r);
    auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(
        juce::Point<int>((int)px, (int)py));
    if (!display)
        return;
    juce::Rectangle<int> area = display->userArea;
    t_rect screen{(double)area.getX(), (double)area.getY(), (double)area.getWidth(),
                  (double)area.getHeight()};
    double nx = 0, ny = 0, nh = r.height;
    explorer_placenear(px, py, r.width, r.height, screen, &nx, &ny, &nh);
    t_rect placed{nx, ny, r.width, nh};
    patcherview_set_rect(x->explorerview, &placed);
}

// ---- showing ----

t_object* make_box(t_explorer* x, const std::string& text)
{
    t_object* b = newobject_sprintf(x->windowpatcher, "%s", text.c_str());
    return b;
}

// The boxes start at -100 -100 with size 1, out of sight, until layout places them. The current
// label has to be set before, as the kind tag's text is built from it.
void make_boxes(t_explorer* x)
{
    const std::string F = mayquote(system_font());
    auto label = [&](const char* text, const char* face) {
        return make_box(x, std::string("@kivclass comment @patching_rect -100 -100 1 1 "
                                       "@fontsize 11.6 @fontname ") +
                               F + face + " @text " + mayquote(str_tr(text)));
    };
    x->categorylabel = label("Category", " @fontface bold");
    x->countlabel = make_box(x, "@kivclass comment @patching_rect -100 -100 1 1 @fontsize 11.6 "
                                "@fontname " + F + " bold @text items");
    x->categorybutton = make_box(x, std::string("@kivclass textbutton @patching_rect -100 -100 1 "
                                                "1 @text ▼ @border 0 @fontname Arial "
                                                "@annotation ") +
                                        mayquote(str_tr("Click to show a menu of object "
                                                        "categories")));
    x->searchbox = make_box(x, "@kivclass searchentry @patching_rect -100 -100 1 1 @deboss 1 "
                               "@indent 3 @fontname " + F + " @fontsize 11.6 @emptytext " +
                                   mayquote(str_tr("Filter")));
    x->showlabel = label("Show", " @fontface bold");
    for (int i = 0; i < kTags; i++) {
        std::string text = s_explorer_taglabel[i]->name;
        if (i == kQueryTag)
            text = std::string(x->currentlabel->name) + " ▼";
        // The quoted copy keeps a label with spaces, such as "UI Objects", together as one value
        // in the box text.
        std::string quoted = mayquote(text.c_str());
        x->tagbuttons[i] = make_box(
            x, "@kivclass textbutton @patching_rect -100 -100 1 1 @mode 1 @border 0 @fontsize "
               "11.6 @fontname " + F + " @fontface bold @text " + quoted + " @texton " + quoted +
                   " @textcolor 0.35 0.35 0.35 1. @annotation " +
                   mayquote(str_tr("Show objects matching description")));
    }
    for (auto& d : x->dividers)
        d = make_box(x, "@kivclass navo.line @patching_rect -100 -100 1 1");
    x->detailspane = make_box(x, "@kivclass markup @patching_rect -100 -100 1 1 @fontsize 11.6 "
                                 "@border 8 @fontname " + F + " @bgcolor 0.87 0.894 0.917 1.");
    x->detailsready = 0;
    for (t_object* b : {x->categorybutton, x->searchbox})
        if (b)
            toolpanel_attach(&x->ob, b);
    for (t_object* b : x->tagbuttons)
        if (b)
            toolpanel_attach(&x->ob, b);
}

void floating_show(t_explorer* x, t_object* active)
{
    move_near_target(x);
    object_method(x->windowpatcher, S("vis"));
    // Gives the front back to the window that was active before the Explorer became visible, so
    // showing it does not take over the user's place.
    if (active)
        object_method(active, S("bringtofront"));
}

// Returns the Explorer's view, or null if no patcher could be made. A flag other than 0 asks for a
// view without a window, for embedding; 0 asks for the floating window. If the patcher exists
// already, nothing is rebuilt: flag 0 moves it near its target and shows it, and any other flag
// just returns the view.
t_object* explorer_show(t_explorer* x, long flag)
{
    t_object* app = gensym("kiv")->thing;
    if (x->windowpatcher) {
        if (!flag)
            floating_show(x, nullptr);
        return x->explorerview;
    }
    // The kinds are looked for when first needed: the file database may
    // come up after the class.
    if (!s_explorer_querylist)
        querykind_init(&s_explorer_querylist);
    if (!x->currentkind && s_explorer_querylist && linklist_getsize(s_explorer_querylist) > 0) {
        x->currentkind = static_cast<t_object*>(linklist_getindex(s_explorer_querylist, 0));
        object_method(x->currentkind, S("getlabel"), &x->currentlabel);
    }
    const double* r = s_explorer_saverect;
    const double fallback[4] = {200, 200, 600, 400};
    // A saved width of 0 means there is no usable rectangle, and the fallback is used.
    x->windowpatcher = toolpanel_newpatcher(str_tr("Object Explorer"), r[2] ? r : fallback);
    if (!x->windowpatcher)
        return nullptr;
    const double grey[4] = {0.909804, 0.909804, 0.909804, 1};
    t_atom a[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(a + i, grey[i]);
    object_attr_setvalueof(x->windowpatcher, S("bgcolor"), 4, a);
    object_attr_setsym(x->windowpatcher, S("toolbarid"), S("explorerwindow"));
    toolpanel_attach(&x->ob, x->windowpatcher);
    if (!x->filtertext)
        x->filtertext = S("");
    make_boxes(x);
    jpatcher_window_flag(x->windowpatcher, S("float"));
    t_object* active = app ? object_attr_getobj(app, S("activewindow")) : nullptr;
    if (flag) {
        t_atom p;
        atom_setobj(&p, x->windowpatcher);
        t_atom args[2];
        args[0] = p;
        atom_setsym(args + 1, S(""));
        object_new_typed(S("nobox"), S("patcherview"), 2, args);
    } else {
        t_atom c[5];
        atom_setsym(c, S("constraincontent"));
        for (int i = 0; i < 2; i++)
            atom_setlong(c + 1 + i, i == 0 ? 300 : 280);
        atom_setlong(c + 3, 3000);
        atom_setlong(c + 4, 3000);
        object_method_typed(x->windowpatcher, S("window"), 5, c, nullptr);
        floating_show(x, active);
    }
    x->explorerview = jpatcher_get_firstview(x->windowpatcher);
    if (x->explorerview) {
        toolpanel_attach(&x->ob, x->explorerview);
        object_attr_setobj(x->explorerview, S("owner"), &x->ob);
    }
    // The order counts from here on: set_view needs the patcher, layout needs the view fetched
    // above, and refiltering needs the content box that set_view makes.
    set_view(x, x->viewindex);
    layout(x);
    push_states(x);
    explorer_refilter(x);
    return x->explorerview;
}

// Called when the patcher reports that it is being freed. The pointers are only dropped, not
// freed. Tags, kind, view and the details switch are kept, so the next window opens with them; the
// search text is reset, as the new field starts out empty.
void forget_window(t_explorer* x)
{
    if (x->explorerview) {
        t_rect r{0, 0, 0, 0};
        // The rectangle is read first, while the view is still there. One that cannot be read or
        // has no width is ignored, so the last good one stays.
        if (patcherview_get_rect(x->explorerview, &r) == 0 && r.width > 0) {
            s_explorer_saverect[0] = r.x, s_explorer_saverect[1] = r.y;
            s_explorer_saverect[2] = r.width, s_explorer_saverect[3] = r.height;
        }
    }
    for (t_object* b : {x->contentbox, x->categorybutton, x->searchbox, x->explorerview,
                        x->windowpatcher})
        if (b)
            object_detach_byptr(x, b);
    for (t_object* b : x->tagbuttons)
        if (b)
            object_detach_byptr(x, b);
    if (x->explorerview)
        toolpanel_forgetowner(x->windowpatcher, &x->ob);
    x->windowpatcher = x->explorerview = nullptr;
    x->categorylabel = x->countlabel = x->showlabel = x->categorybutton = nullptr;
    x->searchbox = x->contentbox = x->detailspane = nullptr;
    for (auto& d : x->dividers)
        d = nullptr;
    for (auto& b : x->tagbuttons)
        b = nullptr;
    // The target outlives the window, so it is told that it has no Explorer aimed at it any more
    // and is then detached.
    if (x->targetview) {
        object_attr_setobj(x->targetview, S("explorertarget"), nullptr);
        object_detach_byptr(x, x->targetview);
    }
    x->targetview = nullptr;
    x->targetx = x->targety = 0;
    x->filtertext = S("");
}

int tag_of(t_explorer* x, void* sender)
{
    // Null buttons are skipped, so a null sender cannot pass for a tag.
    for (int i = 0; i < kTags; i++)
        if (x->tagbuttons[i] && x->tagbuttons[i] == sender)
            return i;
    return -1;
}

void* explorer_notify(t_explorer* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    // Handled before everything else, and it always returns, so no later branch works with an
    // object that is going away. A lost target is only forgotten: it gets no message and needs no
    // detaching.
    if (msg == S("free")) {
        if (sender && sender == x->windowpatcher)
            forget_window(x);
        else if (sender && sender == x->targetview)
            x->targetview = nullptr;
        return nullptr;
    }
    if (msg == S("searchtext") && sender == x->searchbox) {
        x->filtertext = data ? (t_symbol*)data : S("");
        explorer_refilter(x);
    } else if (msg == S("fakedrag") && data) {
        if (t_object* target = explorer_target(x)) {
            t_atom a;
            atom_setsym(&a, (t_symbol*)data);
            object_method_typed(target, S("dragincenter"), 1, &a, nullptr);
        }
    } else if (msg == S("mouseup") && tag_of(x, sender) >= 0) {
        // Also settles the kind tag: a short press ends here and selects it, while a long one has
        // the menu open by now and is ignored.
        if (!x->querymenuopen)
            tag_clicked(x, tag_of(x, sender));
    } else if (msg == S("mousedown") && sender == x->categorybutton) {
        category_menu(x);
    } else if (msg == S("mousedown") && tag_of(x, sender) == kQueryTag) {
        if (s_explorer_querylist && linklist_getsize(s_explorer_querylist) > 0) {
            x->querymenupending = 1;
            schedule_defer(&x->ob, (t_deferfn)kinds_menu, 400, nullptr, 0, nullptr);
        }
    } else if (msg == S("action") && data == S("makeone")) {
        makeone(x);
    } else if (msg == S("dragobjectcreated")) {
        hide_after_create(x);
    } else if (msg == S("iconaltclicked") && data) {
        // Help patchers open nothing in this edition.
    } else if (msg == S("countchanged")) {
        update_count(x);
    } else if (msg == S("attr_modified") && data) {
        // For this message the data is the attribute that changed, and its name decides what to
        // do.
        t_symbol* attr = (t_symbol*)object_method(data, S("getname"));
        if (sender == x->explorerview && attr == S("rect")) {
            layout(x);
        } else if (sender == x->contentbox && attr == S("selectedname")) {
            show_details(x, selectedname(x), object_attr_getsym(x->contentbox, S("dragrole")));
        }
    }
    return nullptr;
}

void explorer_settarget(t_explorer* x, t_object* view, double px, double py)
{
    // The old target is let go first, so giving the same view again does not attach to it twice.
    // Attaching is what brings the "free" message that clears the pointer. A null view just leaves
    // no target.
    if (x->targetview)
        object_detach_byptr(x, x->targetview);
    x->targetview = view;
    x->targetx = px;
    x->targety = py;
    if (view)
        toolpanel_attach(&x->ob, view);
}

void explorer_linkaction(t_explorer*, long, t_atom*)
{
    // Reference pages and the reference bar open nothing in this edition.
}

long explorer_updatecommand(t_explorer* x, t_symbol* command, long* handled)
{
    *handled = 1;
    return object_commandenabled(&x->ob, command);
}

// ---- commands ----

long cmd_showdetails(t_explorer* x)
{
    x->detailsshown = !x->detailsshown;
    layout(x);
    return 0;
}
long en_always(t_explorer*) { return 1; }
long en_showdetails(t_explorer*) { return 1; }
long cmd_makeone(t_explorer* x)
{
    makeone(x);
    return 0;
}
long en_makeone(t_explorer* x) { return makeone_name(x) ? 1 : 0; }
long en_selected(t_explorer* x)
{
    t_symbol* s = selectedname(x);
    return s && s != S("");
}
long cmd_nothing(t_explorer*) { return 0; }
// Choosing the view already shown keeps the box and only filters again; a real change needs the
// filter too, because set_view leaves a fresh box.
long cmd_view(t_explorer* x, long view)
{
    if (x->viewindex != view)
        set_view(x, view);
    explorer_refilter(x);
    return 0;
}
long cmd_viewbyicon(t_explorer* x) { return cmd_view(x, 1); }
long cmd_viewbyname(t_explorer* x) { return cmd_view(x, 2); }
long en_viewbyicon(t_explorer*) { return 1; }
long en_viewbyname(t_explorer*) { return 1; }
// Width and height change by the same step, and the preferences follow at once. There is no
// clamping here: the limits, above 25 to go smaller and below 100 to go larger, stand in the
// enablers.
long zoom(t_explorer* x, long by)
{
    x->iconwidth += by;
    x->iconheight += by;
    s_iconwidth = x->iconwidth;
    s_iconheight = x->iconheight;
    // Only the icon palette has these sizes. In the list view the new size is just stored and used
    // when the palette is next made.
    if (x->contentbox && x->viewindex == 1) {
        object_attr_setlong(x->contentbox, S("xsize"), x->iconwidth);
        object_attr_setlong(x->contentbox, S("ysize"), x->iconheight);
        jbox_redraw((t_jbox*)x->contentbox);
    }
    return 0;
}
long cmd_zoomin(t_explorer* x) { return zoom(x, 1); }
long cmd_zoomout(t_explorer* x) { return zoom(x, -1); }
long en_zoomin(t_explorer* x) { return x->viewindex == 1 && x->iconwidth < 100; }
long en_zoomout(t_explorer* x) { return x->viewindex == 1 && x->iconwidth > 25; }
long cmd_createbox(t_explorer*)
{
    g_explorer_createobjectbox = !g_explorer_createobjectbox;
    return 0;
}
long en_createbox(t_explorer*) { return 1; }
long cmd_hide(t_explorer*)
{
    s_explorer_hideaftercreate = !s_explorer_hideaftercreate;
    return 0;
}
// Off while embedded, in line with hide_after_create, which ignores the option when there is an
// owner.
long en_hide(t_explorer* x) { return x->ownerpatcherview ? 0 : 1; }
long cmd_below(t_explorer*)
{
    s_explorer_movebelowtarget = !s_explorer_movebelowtarget;
    return 0;
}
long en_below(t_explorer* x) { return x->ownerpatcherview ? 0 : 1; }
long cmd_examples(t_explorer* x)
{
    s_explorer_listexamples = !s_explorer_listexamples;
    explorer_refilter(x);
    return 0;
}
long en_examples(t_explorer*) { return 1; }

// ---- preferences ----

t_kiv_err rect_get(t_object*, t_object*, long* ac, t_atom** av)
{
    // Written as whole numbers, read as any numbers.
    const double whole[4] = {std::round(s_explorer_saverect[0]), std::round(s_explorer_saverect[1]),
                             std::round(s_explorer_saverect[2]), std::round(s_explorer_saverect[3])};
    return attr_give_rect(ac, av, whole);
}

t_kiv_err rect_set(t_object*, t_object*, long ac, t_atom* av)
{
    // Fewer than four numbers are refused as a whole, so the rectangle is never half replaced.
    if (ac < 4 || !av)
        return -1;
    for (int i = 0; i < 4; i++)
        s_explorer_saverect[i] = atom_getfloat(av + i);
    return 0;
}

// The variable's address is a template argument because a getter is a plain function with no
// argument to carry it; each preference thus gets a function of its own.
template <long* Value>
t_kiv_err long_get(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_long(ac, av, *Value);
}

template <long* Value>
t_kiv_err long_set(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac >= 1 && av)
        *Value = (long)atom_getlong(av);
    return 0;
}

// The options keep any value other than 0 as 1.
template <long* Value>
t_kiv_err option_set(t_object*, t_object*, long ac, t_atom* av)
{
    // A stored 5 becomes 1, so the value stays 0 or 1 and flipping it with ! behaves. Empty input
    // leaves it as it was.
    if (ac >= 1 && av)
        *Value = atom_getlong(av) != 0;
    return 0;
}

void define_preferences()
{
    const long flags = PREFERENCES_FLAGS_INVISIBLE;
    const char* cat = "Explorer";
    preferences_define("explorer_rect", "atom", "Explorer Window Location", "rect", cat, 0,
                       (method)rect_get, (method)rect_set, flags);
    preferences_defineoption("explorer_startup", "Explorer Window at Startup", cat,
                             &s_explorer_startupwind, nullptr, flags);
    struct Long {
        const char* name;
        const char* label;
        method get, set;
    } longs[] = {
        {"explorer_iconwidth", "Explorer Icon Width", (method)long_get<&s_iconwidth>,
         (method)long_set<&s_iconwidth>},
        {"explorer_iconheight", "Explorer Icon Height", (method)long_get<&s_iconheight>,
         (method)long_set<&s_iconheight>},
        {"explorer_tab", "Explorer Tab", (method)long_get<&s_viewpref>,
         (method)long_set<&s_viewpref>},
        {"explorer_createobjectbox", "Explorer Create Object Box",
         (method)long_get<&g_explorer_createobjectbox>,
         (method)option_set<&g_explorer_createobjectbox>},
        {"explorer_hideaftercreate", "Explorer Hide After Create Object",
         (method)long_get<&s_explorer_hideaftercreate>,
         (method)option_set<&s_explorer_hideaftercreate>},
        {"explorer_movebelowtarget", "Explorer Show Below Target",
         (method)long_get<&s_explorer_movebelowtarget>,
         (method)option_set<&s_explorer_movebelowtarget>},
        {"explorer_listexamples", "Explorer List Patchers in Examples Folder",
         (method)long_get<&s_explorer_listexamples>,
         (method)option_set<&s_explorer_listexamples>},
    };
    for (const Long& l : longs)
        preferences_define(l.name, "long", l.label, nullptr, cat, 0, l.get, l.set, flags);
}

void* explorer_new(void)
{
    // The code relies on the memory coming zeroed: explorer_show tests windowpatcher first, and it
    // is not set here.
    auto* x = static_cast<t_explorer*>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->tagstates[0] = 1;
    x->appobject = gensym("kiv")->thing;
    // View and icon size are copied from the preferences once, here. A preference set later does
    // not reach an existing Explorer.
    x->viewindex = s_viewpref;
    x->iconwidth = s_iconwidth;
    x->iconheight = s_iconheight;
    x->detailsshown = 1;
    x->filtertext = nullptr;
    x->currentlabel = s_explorer_taglabel[kQueryTag];
    return x;
}

void explorer_free(t_explorer*) {}

}  // namespace

// Centres the window on the point, at least 10 inside the screen's left edge, then puts it 40
// below, else 50 above, else below with its height cut. On a 1440 by 900 screen at 0 0, a 450 by
// 450 window for the point 700, 300 goes to 475, 340. For 700, 600 it does not fit below (1090 is
// past 900) and goes to y 100. With height 700 and py 400 neither side fits: y is 440 and the
// height 900 - 10 - 440 = 450.
void explorer_placenear(double px, double py, double w, double h, t_rect screen, double* x,
                        double* y, double* height)
{
    *x = std::max(px - w / 2, screen.x + 10);
    *height = h;
    if (screen.y + screen.height > py + h + 40) {
        *y = py + 40;
    } else if (py - (h + 50) > screen.y) {
        *y = py - (h + 50);
    } else {
        *y = py + 40;
        *height = screen.y + screen.height - 10 - *y;
    }
}

// Makes the shared Explorer on first use, registering the class before it. Making it opens no
// window; that is left to "show". Null means the class or the object could not be made.
t_object* explorer_get(void)
{
    explorer_initclass();
    if (!s_explorer && s_class)
        s_explorer = static_cast<t_explorer*>(explorer_new());
    return s_explorer ? &s_explorer->ob : nullptr;
}

// Takes a snapshot of the fields, with the pointers still borrowed. The argument must be an
// Explorer and not null.
ExplorerParts explorer_test_parts(t_object* e)
{
    auto* x = reinterpret_cast<t_explorer*>(e);
    ExplorerParts p{};
    p.windowpatcher = x->windowpatcher;
    p.explorerview = x->explorerview;
    p.contentbox = x->contentbox;
    p.searchbox = x->searchbox;
    p.categorybutton = x->categorybutton;
    p.countlabel = x->countlabel;
    p.detailspane = x->detailspane;
    for (int i = 0; i < kTags; i++) {
        p.tagbuttons[i] = x->tagbuttons[i];
        p.tagstates[i] = x->tagstates[i];
    }
    for (int i = 0; i < 3; i++)
        p.dividers[i] = x->dividers[i];
    p.filtertext = x->filtertext;
    p.targetview = x->targetview;
    p.targetx = x->targetx;
    p.targety = x->targety;
    p.viewindex = x->viewindex;
    p.iconwidth = x->iconwidth;
    return p;
}

long explorer_test_filter(t_object* e, t_symbol* name, t_symbol* digest, long flags,
                          t_symbol* kind)
{
    return explorer_filter(reinterpret_cast<t_explorer*>(e), name, digest, flags, kind);
}

void explorer_test_reset(void)
{
    s_explorer_saverect[0] = 100, s_explorer_saverect[1] = 100;
    s_explorer_saverect[2] = 450, s_explorer_saverect[3] = 450;
    s_explorer_hideaftercreate = 1;
    s_explorer_movebelowtarget = 1;
    s_explorer_listexamples = 0;
    s_iconwidth = s_iconheight = 56;
    s_viewpref = 1;
    if (s_explorer_querylist)
        object_free(s_explorer_querylist);
    s_explorer_querylist = nullptr;
    if (t_explorer* x = s_explorer) {
        // The current kind came from the list just freed, so it has to go as well. With the list
        // null, the next show that builds a window looks the kinds up again and takes the first.
        x->currentkind = nullptr;
        x->currentlabel = s_explorer_taglabel[kQueryTag];
        for (int i = 0; i < kTags; i++)
            x->tagstates[i] = i == 0;
        x->viewindex = 1;
        x->iconwidth = x->iconheight = 56;
        x->detailsshown = 1;
    }
}

extern "C" void explorer_initclass(void)
{
    if (s_class)
        return;
    t_class* c = class_new("explorer", (method)explorer_new, (method)explorer_free,
                           (long)sizeof(t_explorer), nullptr, 0);
    class_addmethod(c, (method)explorer_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)explorer_show, "show", A_CANT, 0);
    class_addmethod(c, (method)explorer_linkaction, "linkaction", A_CANT, 0);
    class_addmethod(c, (method)explorer_settarget, "settarget", A_CANT, 0);
    class_addmethod(c, (method)explorer_updatecommand, "updatecommand", A_CANT, 0);
    class_addattr(c, attr_offset_new("ownerpatcherview", S("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_explorer, ownerpatcherview)));
    struct Command {
        method cmd, enabler;
        const char* name;
    } commands[] = {
        {(method)cmd_showdetails, (method)en_showdetails, "showdetails"},
        {(method)cmd_makeone, (method)en_makeone, "makeone"},
        {(method)cmd_nothing, (method)en_selected, "help"},
        {(method)cmd_nothing, (method)en_selected, "reference"},
        {(method)cmd_viewbyicon, (method)en_viewbyicon, "viewbyicon"},
        {(method)cmd_viewbyname, (method)en_viewbyname, "viewbyname"},
        {(method)cmd_zoomin, (method)en_zoomin, "iconzoomin"},
        {(method)cmd_zoomout, (method)en_zoomout, "iconzoomout"},
        {(method)cmd_createbox, (method)en_createbox, "explorer_option_createobjectbox"},
        {(method)cmd_hide, (method)en_hide, "explorer_option_hideaftercreate"},
        {(method)cmd_below, (method)en_below, "explorer_option_movebelowtarget"},
        {(method)cmd_examples, (method)en_examples, "explorer_option_listexamples"},
    };
    for (const Command& k : commands)
        class_addcommand(c, k.cmd, k.enabler, nullptr, k.name);
    class_register(S("box"), c);
    // The stored preferences and the tag labels have to be in place before explorer_new reads
    // them; explorer_get ensures this by calling here first.
    define_preferences();
    for (int i = 0; i < kTags; i++)
        s_explorer_taglabel[i] = gensym_tr(kTagLabels[i]);
    s_explorer_tagcount = kTags;
    // Set last, as it doubles as the mark that the class is ready; the test at the top makes
    // repeated calls harmless.
    s_class = c;
}
