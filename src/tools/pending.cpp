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

// ---- File Preferences and the clue window at start-up (start-up sequence) ----
extern "C" void filepreferences_initclass(void) {}
std::atomic<char> g_clue_startupwind{0};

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

// ---- the clue window (application object: jargon) ----
#include <string>
namespace {
std::string& pending_cluetext()
{
    static std::string text;
    return text;
}
// The clue window's object, told of every new text (below).
void clue_settext(const char* text);
}  // namespace
extern "C" void jclue_writetext(long, const char* headline, const char* text)
{
    pending_cluetext() = std::string(headline ? headline : "") + ": " + (text ? text : "");
    clue_settext(pending_cluetext().c_str());
}
extern "C" void jclue_clear(void)
{
    pending_cluetext().clear();
    clue_settext("");
}
extern "C" const char* jclue_lasttext(void) { return pending_cluetext().c_str(); }
extern "C" void jclue_show(void) {}
// ---- watchpoints counted (menu enabling) ----
extern "C" long wiretap_count(void) { return 0; }

// ---- the clue of a named item (palette prototype buttons) ----
// Shows the clue for a category and an item; the clue window is not built,
// so the pair becomes the clue object's text.
extern "C" void jclue_writemessage(const char* category, const char* name)
{
    jclue_writetext(0, category ? category : "", name ? name : "");
}

// ---- the clue window's text and the find bar (patcher window frame) ----
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
namespace {
struct t_jclue {
    t_object ob;
    t_symbol* text;
};
t_class* s_clueclass = nullptr;
t_object* s_clue = nullptr;

t_object* clue_instance()
{
    if (s_clue)
        return s_clue;
    if (!s_clueclass) {
        t_class* c = class_new("jclue", nullptr, nullptr, (long)sizeof(t_jclue), nullptr, 0);
        class_addattr(c, attr_offset_new("text", gensym("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(t_jclue, text)));
        class_register(gensym("nobox"), c);
        s_clueclass = c;
    }
    auto* x = (t_jclue*)object_alloc(s_clueclass);
    if (!x)
        return nullptr;
    // Made after texts were written, it starts with the last one.
    x->text = gensym(pending_cluetext().c_str());
    object_register(gensym("nobox"), symbol_unique(), x);
    s_clue = &x->ob;
    return s_clue;
}

void clue_settext(const char* text)
{
    // Only a clue window someone asked for is told: none is made here.
    if (s_clue)
        object_attr_setsym(s_clue, gensym("text"), gensym(text));
}

}  // namespace

extern "C" t_object* jclue_getinstance(void) { return clue_instance(); }

extern "C" void jclue_shutdown(void)
{
    if (s_clue) {
        object_free(s_clue);
        s_clue = nullptr;
    }
}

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
