// pending.cpp: stands in for the tool windows not built yet.

#include "tools/pending.h"

#include <cstddef>

#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"

#include "app/kiv_internal.h"
#include "platform/syslog.h"

#include <deque>
#include <mutex>
#include <string>

// ---- watchpoints (message-stack debugger) ----
extern "C" void wiretap_redraw(void) {}

// ---- the text editor (patcher file loading) ----
extern "C" void jed_binbuf(void*) {}

extern "C" void jed_openfile(const char*, short) {}

// ---- watchpoint objects (patch cords) ----
// A watchpoint that keeps its id, its flags and the last message it saw,
// until the debugger's own watchpoints exist.
namespace {
struct t_wiretap_standin {
    t_object ob;
    long id;
    long flags;
    long lastcount;
    t_atom last[64];
};
t_class* s_wiretap_class = nullptr;
long s_wiretap_nextid = 1;

t_kiv_err wiretap_lastmessage_get(t_wiretap_standin* x, t_object*, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -1;
    long n = x->lastcount;
    *av = n ? (t_atom*)sysmem_newptr((long)sizeof(t_atom) * n) : nullptr;
    if (n && !*av)
        return -1;
    for (long i = 0; i < n; i++)
        (*av)[i] = x->last[i];
    *ac = n;
    return 0;
}

t_kiv_err wiretap_lastmessage_set(t_wiretap_standin* x, t_object*, long ac, t_atom* av)
{
    x->lastcount = ac < 0 ? 0 : (ac > 64 ? 64 : ac);
    for (long i = 0; i < x->lastcount; i++)
        x->last[i] = av[i];
    return 0;
}
}  // namespace

extern "C" t_object* wiretap_new(void*, t_object*, t_object*, void*, t_object*, t_object*,
                                 long id, long flags)
{
    if (!s_wiretap_class) {
        t_class* c = class_new("wiretap", nullptr, nullptr, (long)sizeof(t_wiretap_standin),
                               nullptr, 0);
        class_addattr(c, attr_offset_new("id", gensym("long"), 0, nullptr, nullptr,
                                         (long)offsetof(t_wiretap_standin, id)));
        class_addattr(c, attr_offset_new("flags", gensym("long"), 0, nullptr, nullptr,
                                         (long)offsetof(t_wiretap_standin, flags)));
        class_addattr(c, attribute_new("lastmessage", gensym("atom"), 0,
                                       (method)wiretap_lastmessage_get,
                                       (method)wiretap_lastmessage_set));
        s_wiretap_class = c;
    }
    auto* x = (t_wiretap_standin*)object_alloc(s_wiretap_class);
    if (!x)
        return nullptr;
    x->id = id > 0 ? id : s_wiretap_nextid;
    if (x->id >= s_wiretap_nextid)
        s_wiretap_nextid = x->id + 1;
    x->flags = flags;
    x->lastcount = 0;
    // The cord listens to its watchpoint: only registered objects are heard.
    object_register(gensym("nobox"), symbol_unique(), x);
    return &x->ob;
}
extern "C" void wiretap_remove(t_object*) {}

// ---- File Preferences (start-up sequence) ----
extern "C" void filepreferences_initclass(void) {}

// ---- the File Preferences window's row list (search-path rows) ----
// No window yet, so there is no list to refresh; the calls are counted so
// that callers can be held to when they ask.
namespace {
std::atomic<long> s_filepreferences_updates{0};
}  // namespace

extern "C" void filepreferences_update(void) { s_filepreferences_updates++; }

extern "C" long filepreferences_updatecount(void) { return s_filepreferences_updates.load(); }

// ---- text editor windows (clipboard) ----
extern "C" struct object* jed_new(struct object*, long) { return nullptr; }

// ---- watchpoints counted (menu enabling) ----
extern "C" long wiretap_count(void) { return 0; }

// ---- the find bar (patcher window frame) ----
FindComponent::FindComponent(bool selectAllShown) : selectAll_(selectAllShown)
{
    setSize(0, kHeight);
    addAndMakeVisible(field_);
    field_.onTextChange = [this] { tellMaster("findtextchanged"); };
    field_.onReturnKey = [this] { tellMaster("findreturnkeypressed"); };
    field_.onEscapeKey = [this] { tellMaster("finddoneclicked"); };
}

void FindComponent::activateFind(bool show)
{
    setVisible(show);
    if (show && isShowing()) {
        field_.selectAll();
        field_.grabKeyboardFocus();
    }
}

void FindComponent::setFindText(const juce::String& text)
{
    field_.setText(text, juce::dontSendNotification);
}

void FindComponent::tellMaster(const char* selector)
{
    if (master_ && zgetfn(master_, gensym(selector)))
        object_method(master_, gensym(selector));
}

void FindComponent::resized() { field_.setBounds(8, 3, std::max(0, getWidth() / 2 - 8), 20); }

void FindComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(232, 232, 232)); }
