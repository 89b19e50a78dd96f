// wiretap.cpp: watchpoints on patch cords. A watchpoint holds a number of
// 1 ... 1,000, marks its cord's connection for the message debugger (watch,
// break or both) and, while tracing is on, keeps the last message through
// the cord, a count and a history of the newest 2,048 atoms.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "kernel/msg_stack_internal.h"
#include "kiv/atom_format.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dispatch.h"
#include "kiv/jpatchline.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/proxy.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "tools/jed.h"
#include "tools/wiretap.h"

namespace {

// Keeps the list of watchpoints and records what passes through each one's connection. wiretap_new
// takes a number, puts a monitor on the outlet and files the object in the list; from then on
// "monitor" messages reach wiretap_monitor, which updates the count, the last message and the
// history ring, then sets "lastmessage" to tell listeners. The numbers in use and the sorted list
// are shared by all watchpoints and must change together, at creation and in wiretap_free.
// wiretap_remove takes off the monitor but frees nothing, so it has to run before the object is
// freed.
t_symbol* S(const char* s) { return gensym(s); }

constexpr long kNumbers = 1000;
constexpr long kHistory = 2048;
constexpr long kRecentBytes = 256;

// A ring of atoms. start is the slot of the oldest atom and count the number held, never above
// capacity; the atom at place i from the oldest is in slot (start + i) % capacity.
struct t_history {
    t_object ob;
    long capacity;
    long start;
    long count;
    t_atom* atoms;
};

// One watchpoint. It owns last and history, which wiretap_free releases; patcher, src, dst, line,
// outlet and inlet are borrowed pointers that it does not free. lastcount is the length of last in
// atoms, while count is a number of messages.
struct t_wiretap {
    t_object ob;
    t_symbol* classname;
    t_object* patcher;
    t_object* src;
    t_object* dst;
    t_object* line;
    void* outlet;
    long id;
    long lastcount;
    t_atom* last;
    void* inlet;
    long count;
    t_history* history;
    char keephistory;
    int32_t flags;
};

t_class* s_class = nullptr;
t_class* s_history_class = nullptr;
// Indexed by the number itself, hence the extra element; slot 0 is never handed out, as 0 stands
// for having no number.
bool s_taken[kNumbers + 1];
std::vector<t_wiretap*> s_list;  // by number, ascending

// ---- history ----

void history_free(t_history* x) { sysmem_freeptr(x->atoms); }

t_history* history_new(long capacity)
{
    auto* x = (t_history*)object_alloc(s_history_class);
    if (!x)
        return nullptr;
    // A capacity of zero or less falls back to the default size.
    x->capacity = capacity > 0 ? capacity : kHistory;
    x->start = x->count = 0;
    x->atoms = (t_atom*)sysmem_newptrclear((long)sizeof(t_atom) * x->capacity);
    if (!x->atoms) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// Fills free slots first, then overwrites the oldest. With capacity 4, start 1 and count 4, the
// new atom goes into slot 1 and start moves to 2, which makes slot 1 the newest place.
void history_append(t_history* x, const t_atom* a)
{
    if (x->count < x->capacity) {
        x->atoms[(x->start + x->count) % x->capacity] = *a;
        x->count++;
    } else {
        x->atoms[x->start] = *a;
        x->start = (x->start + 1) % x->capacity;
    }
}

// i counts from the oldest atom and is not checked: callers keep it within 0 ... count - 1.
const t_atom* history_at(t_history* x, long i) { return x->atoms + (x->start + i) % x->capacity; }

// The atoms stay in memory but can no longer be reached, and the block is reused by later appends.
void history_clear(t_history* x) { x->start = x->count = 0; }

// ---- numbers ----

long take_number(long wanted)
{
    // The range is tested before the array is indexed. With 1, 2 and 4 taken, asking for 4 falls
    // through to the search and gets 3, and so does asking for 0.
    if (wanted >= 1 && wanted <= kNumbers && !s_taken[wanted]) {
        s_taken[wanted] = true;
        return wanted;
    }
    for (long i = 1; i <= kNumbers; i++)
        if (!s_taken[i]) {
            s_taken[i] = true;
            return i;
        }
    return 0;
}

// ---- attributes ----

t_kiv_err lastmessage_get(t_wiretap* x, t_object*, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -1;
    // With no message kept yet the answer is a success with zero atoms, and the caller's array
    // pointer is left alone.
    if (!x->lastcount) {
        *ac = 0;
        return 0;
    }
    if (!*av || *ac < x->lastcount) {
        *av = (t_atom*)sysmem_newptr((long)sizeof(t_atom) * x->lastcount);
        if (!*av)
            return -1;
    }
    std::copy(x->last, x->last + x->lastcount, *av);
    *ac = x->lastcount;
    return 0;
}

// Changes nothing: setting it is how the rows and the cord hear of a new
// message.
t_kiv_err lastmessage_set(t_wiretap*, t_object*, long, t_atom*) { return 0; }

t_kiv_err flags_set(t_wiretap* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // Only the two lowest bits count, so 6 is stored as 2.
    const long flags = (long)atom_getlong(av) & 3;
    if (x->outlet)
        outlet_addmonitor((t_outlet*)x->outlet, &x->ob, (t_object*)x->inlet, S("monitor"), flags);
    // Stored before the cord is told, so that a redraw reads the new flags.
    x->flags = (int32_t)flags;
    if (x->line)
        jpatchline_notifychanged((struct _jpatchline*)x->line);
    return 0;
}

// Reallocates only when the length changes, so a run of equally long messages reuses one block. If
// the allocation fails, lastcount becomes 0 and the copy is skipped, which keeps the length and
// the pointer in step.
void set_last(t_wiretap* x, long n, const t_atom* atoms)
{
    if (n != x->lastcount) {
        sysmem_freeptr(x->last);
        x->last = n ? (t_atom*)sysmem_newptr((long)sizeof(t_atom) * n) : nullptr;
        x->lastcount = x->last ? n : 0;
    }
    if (x->last)
        std::copy(atoms, atoms + x->lastcount, x->last);
}

void wiretap_monitor(t_wiretap* x, t_symbol* s, long ac, t_atom* av)
{
    // With tracing off the message leaves no mark at all: count, last message and history stay as
    // they were.
    if (!msg_debug_tracing())
        return;
    std::vector<t_atom> m;
    // Only the first atom is looked at, so a list such as 1 foo counts as numeric.
    const bool numbers = ac > 0 && av &&
                         (atom_gettype(av) == A_LONG || atom_gettype(av) == A_FLOAT);
    if (s == S("bang")) {
        t_atom a;
        atom_setsym(&a, S("bang"));
        m.push_back(a);
    } else if ((s == S("int") || s == S("float")) && ac > 0 && av) {
        // A number is kept as its bare atom, without the selector.
        m.push_back(av[0]);
    } else if ((s == S("list") || !s || s == S("")) && numbers) {
        m.assign(av, av + ac);
    } else {
        // Any other message keeps its selector in front: set 5 is stored as the two atoms set and
        // 5, and a list that starts with a symbol keeps the word list.
        t_atom a;
        atom_setsym(&a, s ? s : S(""));
        m.push_back(a);
        if (ac > 0 && av)
            m.insert(m.end(), av, av + ac);
    }
    // Counts messages, whereas the history counts atoms: the list 1 2 3 adds one here and three
    // there.
    x->count++;
    set_last(x, (long)m.size(), m.data());
    if (x->keephistory && x->history)
        for (const t_atom& a : m)
            history_append(x->history, &a);
    // Has to follow set_last: a listener that reads "lastmessage" when notified gets the atoms
    // stored there.
    object_attr_setvalueof(&x->ob, S("lastmessage"), x->lastcount, x->last);
}

void wiretap_free(t_wiretap* x)
{
    // A watchpoint made when every number was in use has 0 and gives nothing back.
    if (x->id >= 1 && x->id <= kNumbers)
        s_taken[x->id] = false;
    sysmem_freeptr(x->last);
    x->last = nullptr;
    s_list.erase(std::remove(s_list.begin(), s_list.end(), x), s_list.end());
    if (x->history)
        object_free(x->history);
    x->history = nullptr;
    // Checked after the erase above, so tracing goes off when the last watchpoint goes.
    if (s_list.empty())
        trace_enable(0);
}

// The "remove" message only takes the monitor off; the watchpoint stays in the list with its
// number until it is freed.
void wiretap_removemsg(t_wiretap* x) { wiretap_remove(&x->ob); }

void make_classes()
{
    // s_class is set only once everything is registered, so it doubles as the sign that set-up
    // succeeded; while it is null, wiretap_new returns null.
    if (s_class)
        return;
    t_class* h = class_new("history", nullptr, (method)history_free, (long)sizeof(t_history),
                           nullptr, 0, 0);
    if (!h || class_register(S("nobox"), h) != 0)
        return;
    s_history_class = h;
    t_class* c = class_new("wiretap", nullptr, (method)wiretap_free, (long)sizeof(t_wiretap),
                           nullptr, 0, 0);
    if (!c)
        return;
    class_addattr(c, attr_offset_new("id", S("long"), ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                     (long)offsetof(t_wiretap, id)));
    class_addattr(c, attr_offset_new("flags", S("int32"), ATTR_FLAG_USER_NOSET, nullptr,
                                     (method)flags_set, (long)offsetof(t_wiretap, flags)));
    class_addattr(c, attribute_new("lastmessage", S("atom"), 0, (method)lastmessage_get,
                                   (method)lastmessage_set));
    // What the Watchpoints window's rows read.
    const long readonly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    class_addattr(c, attr_offset_new("patcher", S("object"), readonly, nullptr, nullptr,
                                     (long)offsetof(t_wiretap, patcher)));
    class_addattr(c, attr_offset_new("line", S("object"), readonly, nullptr, nullptr,
                                     (long)offsetof(t_wiretap, line)));
    class_addattr(c, attr_offset_new("classname", S("symbol"), readonly, nullptr, nullptr,
                                     (long)offsetof(t_wiretap, classname)));
    class_addattr(c, attr_offset_new("keephistory", S("char"), readonly, nullptr, nullptr,
                                     (long)offsetof(t_wiretap, keephistory)));
    class_addmethod(c, (method)wiretap_monitor, "monitor", A_CANT, 0);
    class_addmethod(c, (method)wiretap_removemsg, "remove", 0);
    if (class_register(S("nobox"), c) != 0)
        return;
    s_class = c;
}

// The public functions pass their argument through here, so null or an object of another class
// becomes null and they do nothing or return 0.
t_wiretap* as_wiretap(t_object* w)
{
    return w && s_class && object_class(w) == s_class ? (t_wiretap*)w : nullptr;
}

}  // namespace

extern "C" void wiretap_initclass(void)
{
    make_classes();
    tapwindow_initclass();
    // Numbers and list are reset without freeing any watchpoint, so this belongs before the first
    // wiretap_new.
    std::fill(std::begin(s_taken), std::end(s_taken), false);
    s_list.clear();
}

extern "C" t_object* wiretap_new(void* outlet, t_object* src, t_object* dst, void* inlet,
                                 t_object* patcher, t_object* line, long id, long flags)
{
    make_classes();
    auto* x = s_class ? (t_wiretap*)object_alloc(s_class) : nullptr;
    if (!x)
        return nullptr;
    x->id = take_number(id);
    x->patcher = patcher;
    x->classname = src ? object_classname(src) : S("");
    x->src = src;
    x->dst = dst;
    x->line = line;
    x->outlet = outlet;
    x->inlet = inlet;
    x->last = nullptr;
    x->lastcount = 0;
    x->count = 0;
    x->keephistory = 1;
    // May be null when memory runs out; the watchpoint still works without it, which is why the
    // other functions test history before using it.
    x->history = history_new(kHistory);
    x->flags = (int32_t)(flags & 3);
    if (outlet)
        outlet_addmonitor((t_outlet*)outlet, &x->ob, (t_object*)inlet, S("monitor"), x->flags);
    object_register(S("nobox"), symbol_unique(), x);
    // Inserted after any equal number, so the list stays ascending, and watchpoints that share 0
    // keep their order of creation.
    s_list.insert(std::upper_bound(s_list.begin(), s_list.end(), x,
                                   [](t_wiretap* a, t_wiretap* b) { return a->id < b->id; }),
                  x);
    // Comes last, so the window is handed a watchpoint that is filled in, registered and already
    // in the list.
    tapwindow_addwatchpoint(&x->ob);
    return &x->ob;
}

extern "C" void wiretap_remove(t_object* w)
{
    t_wiretap* x = as_wiretap(w);
    // Names the same inlet, message and flags that the monitor was added with.
    if (x && x->outlet)
        outlet_removemonitor((t_outlet*)x->outlet, (t_object*)x->inlet, S("monitor"), x->flags);
}

extern "C" long wiretap_count(void) { return (long)s_list.size(); }

extern "C" void wiretap_redraw(void)
{
    for (t_wiretap* x : s_list)
        if (x->line)
            jpatchline_notifychanged((struct _jpatchline*)x->line);
}

extern "C" long wiretap_getcount(t_object* w)
{
    t_wiretap* x = as_wiretap(w);
    return x ? x->count : 0;
}

extern "C" void wiretap_resetcount(t_object* w)
{
    if (t_wiretap* x = as_wiretap(w))
        x->count = 0;
}

extern "C" void wiretap_sethistory(t_object* w, long keep)
{
    // Switching off only stops new atoms from being added; those already held stay until they are
    // cleared or overwritten.
    if (t_wiretap* x = as_wiretap(w))
        x->keephistory = keep ? 1 : 0;
}

extern "C" void wiretap_clearhistory(t_object* w)
{
    if (t_wiretap* x = as_wiretap(w))
        if (x->history)
            history_clear(x->history);
}

extern "C" void wiretap_recenthistory(t_object* w, char* text, long size)
{
    if (!text || size <= 0)
        return;
    // Emptied first, so each early return below leaves a valid empty string.
    text[0] = 0;
    t_wiretap* x = as_wiretap(w);
    if (!x || !x->history || x->history->count <= 1)
        return;
    // The newest atom is left out. With 1 2 3 4 5 held, n is 3 and the places read are 3, 2 and 1,
    // which gives 4 3 2.
    const long n = std::min<long>(3, x->history->count - 1);
    std::vector<t_atom> newest;
    for (long i = 0; i < n; i++)
        newest.push_back(*history_at(x->history, x->history->count - 2 - i));
    // A non-zero length and a set pointer make atom_gettext write into the caller's buffer.
    long length = std::min<long>(size, kRecentBytes);
    char* out = text;
    atom_gettext((long)newest.size(), newest.data(), &length, &out, 1);
}

extern "C" long wiretap_historysize(t_object* w)
{
    t_wiretap* x = as_wiretap(w);
    return x && x->history ? x->history->count : 0;
}

extern "C" t_object* wiretap_getindex(long index)
{
    return index >= 0 && index < (long)s_list.size() ? &s_list[(size_t)index]->ob : nullptr;
}

extern "C" void wiretap_openhistory(t_object* w)
{
    t_wiretap* x = as_wiretap(w);
    if (!x || !x->history || !x->history->count)
        return;
    // Oldest to newest; a wrapped ring is its older part and then its newer.
    std::vector<t_atom> all;
    for (long i = 0; i < x->history->count; i++)
        all.push_back(*history_at(x->history, i));
    // Zero length and a null pointer make atom_gettext allocate the text itself, which is why it
    // is freed at the end.
    long length = 0;
    char* text = nullptr;
    if (atom_gettext((long)all.size(), all.data(), &length, &text, 1) || !text)
        return;
    if (text[0]) {
        if (t_object* ed = jed_new(nullptr, 0)) {
            object_method(ed, S("settext"), text, S("utf-8"));
            char title[512];
            snprintf_zero(title, sizeof title, "%s (%s)", str_tr("Wiretap History"),
                          x->classname->name);
            object_attr_setsym(ed, S("title"), S(title));
        }
    }
    sysmem_freeptr(text);
}
