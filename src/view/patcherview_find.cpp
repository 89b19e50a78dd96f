// patcherview_find.cpp: the view's side of find in a patcher. The find bar
// reports typing and clicks to its master view; the view asks its patcher to
// search, writes the counts back, steps through the matching boxes and
// selects them. A locked view does not search: its `findmaster` takes the bar.
//
// The window frame's bar is not bound yet; until it is, the bar's text,
// flags, labels and state live here, one record per view.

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
#include "kiv/qelem.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "view/patcher_component.h"
#include "view/patcherview_find.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

struct FindRecord {
    // What the bar holds.
    std::string text;
    long flags = 0;
    std::string result1, result2;
    bool enabled = false;
    bool visible = false;
    bool selectall = false;
    t_object* master = nullptr;
    // The last search's results.
    bool shown = false, shownlocked = false;
    std::vector<t_atom> boxes;       // box id symbols
    std::vector<t_atom> subpatchers; // patcher id, count, pair after pair
};

std::unordered_map<t_patcherview*, FindRecord>& records()
{
    static std::unordered_map<t_patcherview*, FindRecord> r;
    return r;
}

FindRecord& record_of(t_patcherview* x) { return records()[x]; }

bool locked(t_patcherview* x) { return x->canvas && x->canvas->getLocked(); }

// The bar belongs to the window's main view: the holder's `assoc`, else the view.
t_patcherview* main_view(t_patcherview* x)
{
    if (x->holder && object_attr_get(x->holder, S("assoc")))
        if (t_object* assoc = object_attr_getobj(x->holder, S("assoc")))
            if (t_patcherview* m = patcherview_record(assoc))
                return m;
    return x;
}

FindRecord& bar_of(t_patcherview* x) { return record_of(main_view(x)); }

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
    std::string text = bar.text;
    object_method(x->patcher, S("find"), (void*)text.c_str(), (void*)bar.flags, &count, &boxes,
                  &subcount, &subs);
    if (boxes)
        r.boxes.assign(boxes, boxes + count);
    if (subs)
        r.subpatchers.assign(subs, subs + 2 * subcount);
    if (boxes)
        sysmem_freeptr(boxes);
    if (subs)
        sysmem_freeptr(subs);
    patcherview_setfindenablement(x, r.boxes.empty() ? 0 : 1);
    char line[256];
    snprintf_tr(line, sizeof line, "%ld %s", (long)r.boxes.size(),
                str_tr(r.boxes.size() == 1 ? "match" : "matches"));
    patcherview_setfindresult1text(x, line);
    long subs_found = (long)r.subpatchers.size() / 2;
    if (subs_found == 0)
        line[0] = 0;
    else if (subs_found == 1)
        snprintf_tr(line, sizeof line, "(%lld in a subpatcher)",
                    (long long)atom_getlong(&r.subpatchers[1]));
    else
        snprintf_tr(line, sizeof line, "(%ld subpatchers have matches)", subs_found);
    patcherview_setfindresult2text(x, line);
}

void *findqelem_of(t_patcherview* x)
{
    if (!x->findqelem)
        x->findqelem = qelem_new(x, (t_qelemfn)findqfn);
    return x->findqelem;
}

// Selects the matches and brings them to the user.
void select_matches(t_patcherview* x, const t_atom* ids, long count)
{
    std::vector<t_atom> boxes;
    for (long i = 0; i < count; i++)
        if (t_object* b = jpatcher_getboxfromid(x->patcher, atom_getsym(ids + i))) {
            t_atom a;
            atom_setobj(&a, b);
            boxes.push_back(a);
        }
    object_attr_setvalueof(&x->ob, S("selectedboxes"), (long)boxes.size(), boxes.data());
    object_method(&x->ob, S("scrollselectedobjectsintoview"), (void*)1);
    if (x->canvas && x->canvas->getContent()->isShowing())
        x->canvas->getContent()->grabKeyboardFocus();
}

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
    bar.selectall = zgetfn(master, S("find_enableselectall")) &&
                    object_method(master, S("find_enableselectall")) != nullptr;
    bar.visible = true;
    FindRecord& r = record_of(x);
    r.shown = true;
    if (locked(x))
        r.shownlocked = true;
    bar.master = master;
}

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
    qelem_set(findqelem_of(x));
    if (!x->canvas)
        return;
    FindRecord& r = record_of(x);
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

void patcherview_findselectallclicked(t_patcherview* x)
{
    FindRecord& r = record_of(x);
    if (!r.boxes.empty())
        select_matches(x, r.boxes.data(), (long)r.boxes.size());
}

void patcherview_findresults1clicked(t_patcherview*) {}

void patcherview_finddoneclicked(t_patcherview* x)
{
    FindRecord& r = record_of(x);
    r.shown = false;
    if (locked(x))
        r.shownlocked = false;
    FindRecord& bar = bar_of(x);
    bar.visible = false;
    bar.selectall = false;
}

long patcherview_find_enableselectall(t_patcherview*) { return 1; }

void patcherview_executefind(t_patcherview* x, const char* text)
{
    if (locked(x))
        return;
    patcherview_find(x);
    patcherview_setfindtext(x, text);
    qelem_set(findqelem_of(x));
}

void patcherview_getfindtext(t_patcherview* x, char** text)
{
    if (!text)
        return;
    const std::string& t = bar_of(x).text;
    *text = (char*)sysmem_newptr((long)t.size() + 1);
    if (*text)
        memcpy(*text, t.c_str(), t.size() + 1);
}

void patcherview_setfindtext(t_patcherview* x, const char* text) { bar_of(x).text = text ? text : ""; }
void patcherview_getfindflags(t_patcherview* x, long* flags)
{
    if (flags)
        *flags = bar_of(x).flags;
}
void patcherview_setfindflags(t_patcherview* x, long flags) { bar_of(x).flags = flags; }
void patcherview_setfindresult1text(t_patcherview* x, const char* text)
{
    bar_of(x).result1 = text ? text : "";
}
void patcherview_setfindresult2text(t_patcherview* x, const char* text)
{
    bar_of(x).result2 = text ? text : "";
}
void patcherview_setfindenablement(t_patcherview* x, long on) { bar_of(x).enabled = on != 0; }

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
    out->result1 = bar.result1.c_str();
    out->result2 = bar.result2.c_str();
    out->count = (long)record_of(x).boxes.size();
}

void patcherview_findbar_type(t_object* view, const char* text)
{
    t_patcherview* x = patcherview_record(view);
    if (!x)
        return;
    FindRecord& bar = bar_of(x);
    bar.text = text ? text : "";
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
    for (const entry& e : cant)
        class_addmethod(c, e.fn, e.name, A_CANT, 0);
}

}  // extern "C"
