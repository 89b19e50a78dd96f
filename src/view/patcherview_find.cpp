// patcherview_find.cpp: the view's side of find in a patcher. The find bar
// reports typing and clicks to its master view; the view asks its patcher to
// search, writes the counts back, steps through the matching boxes and
// selects them, and offers the subpatchers holding further matches in a
// menu. A locked view does not search: its `findmaster` takes the bar.
//
// The bar's text, flags, labels and state live here, one record per view,
// so a view without a window searches too; a window frame's bar shows them
// and reports to the same master.

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/prefs_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/qelem.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "patcher/patcher_services.h"
#include "toolkit/utf8_text.h"
#include "tools/find_bar.h"
#include "view/patcher_component.h"
#include "view/patcher_frame.h"
#include "view/patcherview_find.h"
#include "view/subpatcher_tabs.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// One record per view, used in two roles. The bar fields (text, flags, result texts, enabled,
// visible, selectall, master) are read and written on the main view's record, while `shown`,
// `shownlocked`, `boxes` and `subpatchers` belong to the view that searched. For a view that is
// its own main view both roles share one record.
struct FindRecord {
    // What the bar holds.
    std::string text;
    long flags = 0;
    std::string result1, result2;
    bool enabled = false;
    bool visible = false;
    bool selectall = false;
    // Not owned. `patcherview_findfree` nulls it when the view it points to goes away.
    t_object* master = nullptr;
    // The last search's results.
    bool shown = false, shownlocked = false;
    std::vector<t_atom> boxes;       // box id symbols
    std::vector<t_atom> subpatchers; // patcher id, count, pair after pair
};

// References to elements of an unordered_map survive the insertion of others, so callers may hold
// a view's record and its bar's record together. Only erasing an entry ends its references.
std::unordered_map<t_patcherview*, FindRecord>& records()
{
    static std::unordered_map<t_patcherview*, FindRecord> r;
    return r;
}

// Creates an empty record at the first request, so no view has to be registered. Asking after
// `patcherview_findfree` would bring the entry back under a dead pointer.
FindRecord& record_of(t_patcherview* x) { return records()[x]; }

// The subpatcher menu: its own colours, in the interface font.
class FindMenuLook : public juce::LookAndFeel_V4 {
public:
    FindMenuLook()
    {
        const juce::Colour text(61, 53, 53);
        setColour(juce::PopupMenu::textColourId, text);
        setColour(juce::PopupMenu::highlightedTextColourId, text);
        setColour(juce::PopupMenu::backgroundColourId, juce::Colour(244, 251, 215));
        setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(216, 221, 192));
        setColour(juce::PopupMenu::headerTextColourId, juce::Colour::fromFloatRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    }
    // The preference is read only while something is bound to the `kiv` symbol. Otherwise, or when
    // the stored name is empty, the default sans serif face is used.
    juce::Font getPopupMenuFont() override
    {
        t_symbol* name = S("kiv")->thing ? preferences_getsym("system_fontname") : nullptr;
        juce::String face = name && name->name[0] ? utf8_string(name->name)
                                                  : juce::Font::getDefaultSansSerifFontName();
        return juce::Font(face, 11.5f, juce::Font::bold);
    }
};

// A view without a canvas counts as unlocked, so it still searches.
bool locked(t_patcherview* x) { return x->canvas && x->canvas->getLocked(); }

// The bar belongs to the window's main view: the holder's `assoc`, else the view.
t_patcherview* main_view(t_patcherview* x)
{
    // The attribute is looked for before it is read, as a holder may lack it. An `assoc` that is
    // no view of this class also falls through to the view itself, so the result is never null for
    // a valid view.
    if (x->holder && object_attr_get(x->holder, S("assoc")))
        if (t_object* assoc = object_attr_getobj(x->holder, S("assoc")))
            if (t_patcherview* m = patcherview_record(assoc))
                return m;
    return x;
}

FindRecord& bar_of(t_patcherview* x) { return record_of(main_view(x)); }

// The bar of the main view's window frame, when it has one.
FindComponent* frame_bar(t_patcherview* x)
{
    // The frame is taken from the main view, not from `x`, so each view of a window reaches the
    // same bar. Callers test for null, which means the record alone holds the bar's state.
    auto* frame = static_cast<PatcherFrameComponent*>(main_view(x)->frame);
    return frame ? frame->getFindBar() : nullptr;
}

// What the user typed: the frame's bar holds it when there is one.
std::string text_of(t_patcherview* x)
{
    if (FindComponent* f = frame_bar(x))
        return f->getFindText().toStdString();
    return bar_of(x).text;
}

void set_master(t_patcherview* x, t_object* master)
{
    bar_of(x).master = master;
    if (FindComponent* f = frame_bar(x))
        f->setFindMaster(master);
}

// The search itself, run by the view's qelem. It replaces the record's matches, then pushes the
// enablement and both result texts to the bar. The lock is tested here because the view may have
// been locked after the search was queued; the old results then stay.
void findqfn(t_patcherview* x)
{
    if (locked(x))
        return;
    FindRecord& r = record_of(x);
    FindRecord& bar = bar_of(x);
    r.boxes.clear();
    r.subpatchers.clear();
    long count = 0, subcount = 0;
    t_atom* boxes = nullptr;
    t_atom* subs = nullptr;
    // Kept in a local so that the pointer passed to the patcher stays valid during the call.
    std::string text = text_of(x);
    object_method(x->patcher, S("find"), (void*)text.c_str(), (void*)bar.flags, &count, &boxes,
                  &subcount, &subs);
    if (boxes)
        r.boxes.assign(boxes, boxes + count);
    // `subcount` counts pairs, so twice as many atoms are copied: 3 subpatchers give 6 atoms, and
    // the division by 2 below gets back to 3.
    if (subs)
        r.subpatchers.assign(subs, subs + 2 * subcount);
    // The patcher's `find` hands over both arrays. They are freed here once the record has its
    // copies.
    if (boxes)
        sysmem_freeptr(boxes);
    if (subs)
        sysmem_freeptr(subs);
    patcherview_setfindenablement(x, r.boxes.empty() ? 0 : 1);
    char line[256];
    // One match gives "1 match"; 0 and 3 give "0 matches" and "3 matches", before translation.
    snprintf_tr(line, sizeof line, "%ld %s", (long)r.boxes.size(),
                str_tr(r.boxes.size() == 1 ? "match" : "matches"));
    patcherview_setfindresult1text(x, line);
    long subs_found = (long)r.subpatchers.size() / 2;
    // With one pair the text shows that subpatcher's own match count, such as "(4 in a
    // subpatcher)". With more it shows how many subpatchers there are, such as "(2 subpatchers
    // have matches)". With none it is cleared.
    if (subs_found == 0)
        line[0] = 0;
    else if (subs_found == 1)
        snprintf_tr(line, sizeof line, "(%lld in a subpatcher)",
                    (long long)atom_getlong(&r.subpatchers[1]));
    else
        snprintf_tr(line, sizeof line, "(%ld subpatchers have matches)", subs_found);
    patcherview_setfindresult2text(x, line);
}

// Made at first use and kept in the view until `patcherview_findfree`. Because the search is
// deferred, setting the qelem several times before it runs leads to one search.
void *findqelem_of(t_patcherview* x)
{
    if (!x->findqelem)
        x->findqelem = qelem_new(x, (t_qelemfn)findqfn);
    return x->findqelem;
}

// Selects the matches and brings them to the user.
void select_matches(t_patcherview* x, const t_atom* ids, long count)
{
    // All ids are resolved before any message is sent, so `ids` may point into the record's own
    // list even if a message leads to its change. An id whose box no longer exists is dropped.
    std::vector<t_atom> boxes;
    for (long i = 0; i < count; i++)
        if (t_object* b = jpatcher_getboxfromid(x->patcher, atom_getsym(ids + i))) {
            t_atom a;
            atom_setobj(&a, b);
            boxes.push_back(a);
        }
    object_attr_setvalueof(&x->ob, S("selectedboxes"), (long)boxes.size(), boxes.data());
    object_method(&x->ob, S("scrollselectedobjectsintoview"), (void*)1);
    // Focus goes to the canvas content only when it is on screen, as JUCE expects of a component
    // that grabs the focus.
    if (x->canvas && x->canvas->getContent()->isShowing())
        x->canvas->getContent()->grabKeyboardFocus();
}

// Moves `findindex` and wraps at both ends. With 3 matches, next from 2 goes to 3 and then 0;
// previous from 0 goes to -1 and then 2. With no matches the range test at the end fails and
// nothing is selected.
void step(t_patcherview* x, long delta)
{
    FindRecord& r = record_of(x);
    long count = (long)r.boxes.size();
    x->findindex += delta;
    if (delta > 0 && x->findindex >= count)
        x->findindex = 0;
    if (delta < 0 && x->findindex < 0)
        x->findindex = count - 1;
    if (x->findindex >= 0 && x->findindex < count)
        select_matches(x, &r.boxes[(size_t)x->findindex], 1);
}

}  // namespace

extern "C" {

void patcherview_find(t_patcherview* x)
{
    t_patcherview* m = main_view(x);
    // The frame's bar is bound here once the window frame carries one.
    t_object* master = &x->ob;
    // A locked view shows the bar only if its `findmaster` answers `showfind` and fills in a
    // result. Otherwise it returns before any state is changed.
    if (locked(x)) {
        t_object* result = nullptr;
        if (!x->findmaster || !zgetfn(x->findmaster, S("showfind")))
            return;
        object_method(x->findmaster, S("showfind"), &result);
        if (!result)
            return;
        master = x->findmaster;
    }
    FindRecord& bar = record_of(m);
    // The master decides whether the bar offers select all: it must have the method and return
    // nonzero. For a view as master the answer comes from `patcherview_find_enableselectall`,
    // which returns 1.
    bar.selectall = zgetfn(master, S("find_enableselectall")) &&
                    object_method(master, S("find_enableselectall")) != nullptr;
    bar.visible = true;
    if (auto* frame = static_cast<PatcherFrameComponent*>(m->frame))
        frame->setFindVisible(true, bar.selectall);
    FindRecord& r = record_of(x);
    r.shown = true;
    if (locked(x))
        r.shownlocked = true;
    set_master(x, master);
}

void patcherview_findactivated(t_patcherview* x)
{
    t_patcherview* m = main_view(x);
    auto* frame = static_cast<PatcherFrameComponent*>(m->frame);
    bool shown = frame ? frame->isFindVisible() : bar_of(x).visible;
    if (!shown)
        return;
    // The bar searches the view the user works in now.
    set_master(x, &x->ob);
    qelem_set(findqelem_of(x));
}

// The qelem goes first, so that no queued search can run for the view and recreate its record.
// Then each other record that names this view as master is cleared, since typing in that bar would
// send to it.
void patcherview_findfree(t_patcherview* x)
{
    if (x->findqelem) {
        qelem_free(x->findqelem);
        x->findqelem = nullptr;
    }
    records().erase(x);
    for (auto& kv : records())
        if (kv.second.master == &x->ob)
            kv.second.master = nullptr;
}

void patcherview_updatefind(t_patcherview* x) { qelem_set(findqelem_of(x)); }

void patcherview_findreturnkeypressed(t_patcherview* x)
{
    // The search is only queued here, so the boxes marked below are those of the last finished
    // search.
    qelem_set(findqelem_of(x));
    if (!x->canvas)
        return;
    FindRecord& r = record_of(x);
    // A copy, so that the loop does not depend on the record's list while it calls into boxes and
    // the canvas.
    std::vector<t_atom> ids = r.boxes;
    for (const t_atom& id : ids)
        if (t_object* b = jpatcher_getboxfromid(x->patcher, atom_getsym(&id))) {
            t_rect rect{0, 0, 0, 0};
            jbox_get_rect_for_view(b, &x->ob, &rect);
            x->canvas->tinge(&rect, false, true, false);
        }
}

void patcherview_findnextclicked(t_patcherview* x) { step(x, 1); }
void patcherview_findprevclicked(t_patcherview* x) { step(x, -1); }

// Leaves `findindex` alone, so next and previous go on from where they were.
void patcherview_findselectallclicked(t_patcherview* x)
{
    FindRecord& r = record_of(x);
    if (!r.boxes.empty())
        select_matches(x, r.boxes.data(), (long)r.boxes.size());
}

void patcherview_findresults1clicked(t_patcherview*, double, double) {}

void patcherview_findresults2clicked(t_patcherview* x, double sx, double sy)
{
    // Copies: the menu runs the message loop, which may search again or
    // free the view.
    std::vector<t_atom> pairs = record_of(x).subpatchers;
    std::string text = text_of(x);
    long n = (long)pairs.size() / 2;
    long chosen = 0;
    if (n == 0)
        return;
    // A single subpatcher is opened without a menu, with `chosen` left at 0.
    if (n > 1) {
        FindMenuLook look;
        juce::PopupMenu menu;
        menu.setLookAndFeel(&look);
        for (long i = 0; i < n; i++) {
            t_object* sub = jpatcher_frompatcherid(atom_getsym(&pairs[(size_t)(2 * i)]));
            // A subpatcher freed since the search is left out; the others
            // keep their numbers.
            if (!sub)
                continue;
            char description[512] = "";
            jpatcher_getdescription(sub, description, (long)sizeof description);
            long long count = (long long)atom_getlong(&pairs[(size_t)(2 * i + 1)]);
            char suffix[64];
            snprintf_tr(suffix, sizeof suffix, " (%lld match%s)", count, count == 1 ? "" : "es");
            // Item ids start at 1 because the menu returns 0 when dismissed. Choosing the second
            // entry returns 2, which makes `chosen` 1 and reads the pair at index 2.
            menu.addItem((int)i + 1, utf8_string(description) + utf8_string(suffix));
        }
        juce::Rectangle<int> at(juce::roundToInt(sx), juce::roundToInt(sy), 1, 1);
        int choice = menu.showMenu(
            juce::PopupMenu::Options().withTargetScreenArea(at).withItemThatMustBeVisible(1));
        if (choice <= 0)
            return;
        chosen = choice - 1;
    }
    // Looked up again by id, since the subpatcher may have been freed while the menu was open.
    t_object* sub = jpatcher_frompatcherid(atom_getsym(&pairs[(size_t)(2 * chosen)]));
    if (!sub)
        return;
    // A subpatcher already shown in one of this window's tabs is shown
    // there, not in a window of its own.
    t_object* view = nullptr;
    // Tabs are searched only when `x` is the main view of its window. The loop stops at the
    // subpatcher's first view that has a tab.
    auto* frame = main_view(x) == x ? static_cast<PatcherFrameComponent*>(x->frame) : nullptr;
    if (PatcherTabbedComponent* tabs = frame ? frame->getTabs() : nullptr)
        for (t_object* v = jpatcher_get_firstview(sub); v && !view; v = patcherview_get_nextview(v)) {
            int index = tabs->getIndexForPatcherview(v);
            if (index >= 0) {
                tabs->setCurrentTabIndex(index, true);
                view = v;
            }
        }
    if (!view) {
        object_method(sub, S("vis"));
        view = jpatcher_get_firstview(sub);
    }
    // With no text the subpatcher is still shown, but no search starts in it.
    if (!view || text.empty())
        return;
    // Unlocked first, because `patcherview_executefind` returns at once for a locked view.
    object_attr_setlong(view, S("locked"), 0);
    object_method(view, S("executefind"), (void*)text.c_str());
}

// Hides the bar but keeps the text, the flags, the master and the last matches.
void patcherview_finddoneclicked(t_patcherview* x)
{
    FindRecord& r = record_of(x);
    r.shown = false;
    if (locked(x))
        r.shownlocked = false;
    FindRecord& bar = bar_of(x);
    bar.visible = false;
    bar.selectall = false;
    if (auto* frame = static_cast<PatcherFrameComponent*>(main_view(x)->frame))
        frame->setFindVisible(false, false);
}

long patcherview_find_enableselectall(t_patcherview*) { return 1; }

void patcherview_executefind(t_patcherview* x, const char* text)
{
    if (locked(x))
        return;
    // Showing the bar first binds this view as its master. The text must be set before the queued
    // search runs, which reads it back through `text_of`.
    patcherview_find(x);
    patcherview_setfindtext(x, text);
    qelem_set(findqelem_of(x));
}

// The caller owns the returned string and frees it with `sysmem_freeptr`. It is null if the
// allocation failed.
void patcherview_getfindtext(t_patcherview* x, char** text)
{
    if (!text)
        return;
    const std::string t = text_of(x);
    *text = (char*)sysmem_newptr((long)t.size() + 1);
    if (*text)
        memcpy(*text, t.c_str(), t.size() + 1);
}

// Writes both the record and the frame's bar, since `text_of` prefers the bar when there is one.
// Null text is stored as empty, and no search is queued here.
void patcherview_setfindtext(t_patcherview* x, const char* text)
{
    bar_of(x).text = text ? text : "";
    if (FindComponent* f = frame_bar(x))
        f->setFindText(utf8_string(text));
}
void patcherview_getfindflags(t_patcherview* x, long* flags)
{
    if (flags)
        *flags = frame_bar(x) ? frame_bar(x)->getFindFlags() : bar_of(x).flags;
}
void patcherview_setfindflags(t_patcherview* x, long flags)
{
    bar_of(x).flags = flags;
    if (FindComponent* f = frame_bar(x))
        f->setFindFlags(flags);
}
void patcherview_setfindresult1text(t_patcherview* x, const char* text)
{
    bar_of(x).result1 = text ? text : "";
    if (FindComponent* f = frame_bar(x))
        f->setFindResult1Text(utf8_string(text));
}
void patcherview_setfindresult2text(t_patcherview* x, const char* text)
{
    bar_of(x).result2 = text ? text : "";
    if (FindComponent* f = frame_bar(x))
        f->setFindResult2Text(utf8_string(text));
}
void patcherview_setfindenablement(t_patcherview* x, long on)
{
    bar_of(x).enabled = on != 0;
    if (FindComponent* f = frame_bar(x))
        f->setFindEnablement(on != 0);
}

void patcherview_findbar_state(t_object* view, t_findbar_state* out)
{
    t_patcherview* x = patcherview_record(view);
    if (!x || !out)
        return;
    FindRecord& bar = bar_of(x);
    out->visible = bar.visible;
    out->selectall = bar.selectall;
    out->enabled = bar.enabled;
    out->master = bar.master;
    // Borrowed pointers into the record: they last until the result texts are next set or the main
    // view's record is erased.
    out->result1 = bar.result1.c_str();
    out->result2 = bar.result2.c_str();
    // The count comes from the asked view's own record, while the other values describe the
    // window's shared bar.
    out->count = (long)record_of(x).boxes.size();
}

void patcherview_findbar_type(t_object* view, const char* text)
{
    t_patcherview* x = patcherview_record(view);
    if (!x)
        return;
    FindRecord& bar = bar_of(x);
    bar.text = text ? text : "";
    if (FindComponent* f = frame_bar(x))
        f->setFindText(utf8_string(text));
    // Setting the text alone starts nothing; this message does. A view as master receives it in
    // `patcherview_updatefind` and queues its search. Without a master the text is only stored.
    if (bar.master)
        object_method(bar.master, S("findtextchanged"));
}

void patcherview_addfindmessages(t_class* c)
{
    struct entry {
        const char* name;
        method fn;
    };
    const entry cant[] = {
        {"findtextchanged", (method)patcherview_updatefind},
        {"updatefind", (method)patcherview_updatefind},
        {"findreturnkeypressed", (method)patcherview_findreturnkeypressed},
        {"findnextclicked", (method)patcherview_findnextclicked},
        {"findprevclicked", (method)patcherview_findprevclicked},
        {"findselectallclicked", (method)patcherview_findselectallclicked},
        {"findresults1clicked", (method)patcherview_findresults1clicked},
        {"findresults2clicked", (method)patcherview_findresults2clicked},
        {"finddoneclicked", (method)patcherview_finddoneclicked},
        {"find_enableselectall", (method)patcherview_find_enableselectall},
        {"executefind", (method)patcherview_executefind},
        {"getfindtext", (method)patcherview_getfindtext},
        {"setfindtext", (method)patcherview_setfindtext},
        {"getfindflags", (method)patcherview_getfindflags},
        {"setfindflags", (method)patcherview_setfindflags},
        {"setfindresult1text", (method)patcherview_setfindresult1text},
        {"setfindresult2text", (method)patcherview_setfindresult2text},
        {"setfindenablement", (method)patcherview_setfindenablement},
    };
    // A_CANT keeps these messages from being sent by users in a patcher and turns off argument
    // checking, so a sender in code must pass exactly the arguments the function declares.
    for (const entry& e : cant)
        class_addmethod(c, e.fn, e.name, A_CANT, 0);
}

}  // extern "C"
