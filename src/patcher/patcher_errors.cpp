// patcher_errors.cpp: errors shown in a message bar of the patcher window
// until the user dismisses them, the links they may carry, and the check
// that keeps a patcher open while the message debugger holds its objects.

#include <cstring>
#include <string>
#include <vector>

#include "kernel/msg_stack_internal.h"
#include "kiv/atom_format.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_services.h"
#include "platform/syslog.h"

namespace {

// Gives null for an object that is not a patcher, so the exported functions can take any object
// and leave early.
t_jpatcher* as_patcher(t_object* p)
{
    return jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

t_symbol* key_object() { return gensym("object"); }
t_symbol* key_owner() { return gensym("owner"); }
t_symbol* key_watch() { return gensym("##watch"); }

// An entry names objects that may be freed while it is shown; it watches
// them and forgets each one as it goes, so nothing reads a freed header.
struct t_errorwatch {
    // Has to stay first: the memory from object_alloc is used both as a t_errorwatch and, through
    // this header, as a plain object.
    t_object ob;
    void* obex;  // attaching needs one
    // A pointer back to the dictionary that owns this watch; it is not freed from here.
    t_dictionary* entry;
    // Null when the error has no such object or the object has since been freed; the same holds
    // for owner.
    t_object* object;
    t_object* owner;
};

t_class* s_watch_class = nullptr;

// Removes the freed object from both the entry and the watch. The two tests are separate, not an
// else, because the object and the owner can be the same and then both keys have to go.
void errorwatch_forget(t_errorwatch* w, t_object* gone)
{
    if (gone == w->object) {
        dictionary_chuckentry(w->entry, key_object());
        w->object = nullptr;
    }
    if (gone == w->owner) {
        dictionary_chuckentry(w->entry, key_owner());
        w->owner = nullptr;
    }
}

// Only "free" matters here; sender is the object that is going away. Other notifications from the
// watched objects are ignored.
t_kiv_err errorwatch_notify(t_errorwatch* w, t_symbol*, t_symbol* msg, void* sender, void*)
{
    if (msg == gensym("free"))
        errorwatch_forget(w, static_cast<t_object*>(sender));
    return 0;
}

void errorwatch_free(t_errorwatch* w)
{
    // A pointer that is still set belongs to an object that is still attached, as
    // errorwatch_forget clears those that have gone. An object that is also the owner was attached
    // once and so is detached once.
    if (w->object)
        object_detach_byptr(w, w->object);
    if (w->owner && w->owner != w->object)
        object_detach_byptr(w, w->owner);
}

// Registers the class on first use; later calls return at once because s_watch_class is set.
void errorwatch_initclass()
{
    if (s_watch_class)
        return;
    t_class* c = class_new("jpatcher_errorwatch", nullptr, (method)errorwatch_free,
                           (long)sizeof(t_errorwatch), nullptr, 0, 0);
    class_obexoffset_set(c, (long)offsetof(t_errorwatch, obex));
    class_addmethod(c, (method)errorwatch_notify, "notify", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_watch_class = c;
}

// Ties the watch to both objects and then stores it in the entry under its own key. An error with
// neither object nor owner needs no watch.
void errorwatch_attach(t_dictionary* entry, t_object* obj, t_object* owner)
{
    if (!obj && !owner)
        return;
    errorwatch_initclass();
    auto* w = static_cast<t_errorwatch*>(object_alloc(s_watch_class));
    if (!w)
        return;
    // Filled in before attaching, so that a notification always finds a complete watch.
    w->entry = entry;
    w->object = obj;
    w->owner = owner;
    if (obj)
        object_attach_byptr_register(w, obj, gensym("nobox"));
    if (owner && owner != obj)
        object_attach_byptr_register(w, owner, gensym("nobox"));
    // Owned by the entry: freed, and so detached, with it.
    dictionary_appendobject(entry, key_watch(), &w->ob);
}

// Null is an ordinary case: a key that was never set or was removed by the watch leaves the
// caller's pointer null.
bool is_valid(t_object* x) { return x && x->magic == KIV_OBJECT_MAGIC; }

// Gives null for a missing patcher, for one that has had no errors yet and for a negative index,
// so callers need a single test.
t_dictionary* entry_at(t_jpatcher* x, long index)
{
    if (!x || !x->obtrusiveerrors || index < 0)
        return nullptr;
    return static_cast<t_dictionary*>(linklist_getindex(x->obtrusiveerrors, index));
}

// The patcher whose own view was found by the upward search.
t_jpatcher* showing_patcher(t_jpatcher* x)
{
    // Starts at the patcher itself and goes up through its parents. An error in a nested patcher
    // without a view of its own is thus kept by the nearest ancestor that has one.
    for (t_jpatcher* p = x; p; p = as_patcher(jpatcher_get_parentpatcher(&p->ob)))
        if (jpatcher_getview(&p->ob, 1 | 2))
            return p;
    return nullptr;
}

// Without a view nothing ever dismisses the message, so the owner waits for
// good; it stays referenced here as a shown message would hold it.
void hold_undismissed(t_object* owner)
{
    // Allocated and never deleted, so no destructor runs for it when the program ends.
    static auto& held = *new std::vector<t_object*>;
    if (owner)
        held.push_back(owner);
}

// The link's words that may run in the application object: each only posts.
// A link is text from any patch, so nothing else it names is sent.
bool link_allowed(const char* selector)
{
    static const char* const allowed[] = {"paths", "externs"};
    for (const char* a : allowed)
        if (!std::strcmp(selector, a))
            return true;
    return false;
}

}  // namespace

// Shows an error in the nearest patcher with a view, or posts it as an ordinary error when there
// is none. The error is kept as a dictionary in that patcher's list, which is created on the first
// error. owner, if given, is sent "errordismissed" with param once the message is cleared.
extern "C" void jpatcher_error_obtrusive_owner(t_object* p, t_object* obj,
                                               const char* text, t_object* owner,
                                               long param, const char* linktext,
                                               const char* hyperlink,
                                               t_symbol* dontshowid)
{
    if (!text)
        return;
    t_jpatcher* x = as_patcher(p);
    t_object* view = x ? jpatcher_getview(p, 1 | 2 | 4) : nullptr;
    t_jpatcher* shower = view ? showing_patcher(x) : nullptr;
    if (!view || !shower) {
        object_error(obj, "%s", text);
        hold_undismissed(owner);
        return;
    }
    // From here on the list and the notification belong to the patcher that shows the error, which
    // may be a parent of p.
    x = shower;
    if (!x->obtrusiveerrors) {
        x->obtrusiveerrors = linklist_new();
        if (!x->obtrusiveerrors)
            return;
    }
    // Only the text is compared: the same words from another object add no second message while
    // the first is still listed.
    void* same = nullptr;
    if (linklist_findfirst(x->obtrusiveerrors, &same, jpatcher_match_obstrusive_cb,
                           (void*)text) >= 0)
        return;
    t_dictionary* d = dictionary_new();
    if (!d)
        return;
    // Stored as references, so freeing the entry leaves the object and the owner alive.
    dictionary_appendobject_flags(d, key_object(), obj, OBJ_FLAG_REF);
    if (owner)
        dictionary_appendobject_flags(d, key_owner(), owner, OBJ_FLAG_REF);
    dictionary_appendlong(d, gensym("param"), param);
    dictionary_appendstring(d, gensym("message"), text);
    if (linktext)
        dictionary_appendstring(d, gensym("linktext"), linktext);
    if (hyperlink)
        dictionary_appendstring(d, gensym("hyperlink"), hyperlink);
    if (dontshowid)
        dictionary_appendsym(d, gensym("dontshowid"), dontshowid);
    // Comes after the two keys are stored, since the watch removes exactly those keys when an
    // object is freed, and before the entry can be seen in the list.
    errorwatch_attach(d, obj, owner);
    linklist_append(x->obtrusiveerrors, d);
    jpatcher_patchernotify(&x->ob, gensym("obtrusiveerror"));
    object_method(view, gensym("vis"));
}

// The form for errors that nobody needs to hear about when they are dismissed: no owner, and a
// param of 0.
extern "C" void jpatcher_error_obtrusive(t_object* p, t_object* obj, const char* text,
                                         const char* linktext, const char* hyperlink,
                                         t_symbol* dontshowid)
{
    jpatcher_error_obtrusive_owner(p, obj, text, nullptr, 0, linktext, hyperlink, dontshowid);
}

// Search callback for the list of errors: non-zero ends the search at this entry. An entry whose
// message cannot be read counts as different.
extern "C" long jpatcher_match_obstrusive_cb(void* entry, void* text)
{
    const char* message = nullptr;
    if (!entry || !text ||
        dictionary_getstring(static_cast<t_dictionary*>(entry), gensym("message"), &message))
        return 0;
    return message && !std::strcmp(message, static_cast<const char*>(text));
}

// Joins the atoms into one text and shows it without a link. The text is allocated by atom_gettext
// and freed here.
extern "C" void jpatcher_error(t_object* p, t_symbol*, long argc, t_atom* argv)
{
    if (!as_patcher(p))
        return;
    long size = 0;
    char* text = nullptr;
    if (atom_gettext(argc, argv, &size, &text, 0) || !text)
        return;
    jpatcher_error_obtrusive(p, nullptr, text, nullptr, nullptr, nullptr);
    sysmem_freeptr(text);
}

// The last atom is the link and those before it form the message: "Missing file kiv:paths" shows
// "Missing file" with the link kiv:paths. A single atom leaves no message, so nothing is shown.
extern "C" void jpatcher_error_with_link(t_object* p, t_symbol*, long argc, t_atom* argv)
{
    if (!as_patcher(p) || argc < 1 || !argv)
        return;
    long size = 0, linksize = 0;
    char* text = nullptr;
    char* link = nullptr;
    if (argc > 1)
        atom_gettext(argc - 1, argv, &size, &text, 2);
    atom_gettext(1, argv + argc - 1, &linksize, &link, 2);
    // The link serves both as the words shown and as the target.
    if (text && link && *text && *link)
        jpatcher_error_obtrusive(p, nullptr, text, link, link, nullptr);
    if (text)
        sysmem_freeptr(text);
    if (link)
        sysmem_freeptr(link);
}

// Zero for a patcher that has no list yet as well as for an object that is not a patcher.
extern "C" long jpatcher_obtrusiveerror_count(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    return x && x->obtrusiveerrors ? (long)linklist_getsize(x->obtrusiveerrors) : 0;
}

extern "C" void jpatcher_get_obtrusiveerror(t_object* p, long index, t_object** obj,
                                            const char** text, t_object** owner,
                                            long* param, const char** linktext,
                                            const char** hyperlink,
                                            t_symbol** dontshowid)
{
    if (obj)
        *obj = nullptr;
    if (text)
        *text = nullptr;
    t_dictionary* d = entry_at(as_patcher(p), index);
    if (!d)
        return;
    if (obj) {
        t_object* o = nullptr;
        dictionary_getobject(d, key_object(), &o);
        *obj = is_valid(o) ? o : nullptr;
        if (owner) {
            t_object* w = nullptr;
            dictionary_getobject(d, key_owner(), &w);
            *owner = is_valid(w) ? w : nullptr;
        }
        if (param) {
            t_atom_long v = 0;
            dictionary_getlong(d, gensym("param"), &v);
            *param = (long)v;
        }
    }
    // The strings are handed out as the dictionary gives them, without a copy made here. Clearing
    // the entry frees that dictionary, so callers should be done with them by then.
    if (text)
        dictionary_getstring(d, gensym("message"), text);
    if (linktext) {
        *linktext = nullptr;
        dictionary_getstring(d, gensym("linktext"), linktext);
    }
    if (hyperlink) {
        *hyperlink = nullptr;
        dictionary_getstring(d, gensym("hyperlink"), hyperlink);
    }
    if (dontshowid) {
        *dontshowid = nullptr;
        dictionary_getsym(d, gensym("dontshowid"), dontshowid);
    }
}

// Dismisses one message: takes it out of the list, tells its owner, frees the entry and notifies
// the patcher. Later entries move down by one, so an index held from before no longer fits.
extern "C" void jpatcher_clear_obtrusiveerror(t_object* p, long index)
{
    t_jpatcher* x = as_patcher(p);
    t_dictionary* d = entry_at(x, index);
    if (!d)
        return;
    // Out of the list before the owner hears, which may report or clear
    // errors again.
    linklist_chuckindex(x->obtrusiveerrors, index);
    t_object* owner = nullptr;
    // The owner stays null if the error had none or if the watch removed the key when the owner
    // was freed; the entry is then dropped without a call.
    dictionary_getobject(d, key_owner(), &owner);
    if (is_valid(owner)) {
        t_atom_long param = 0;
        dictionary_getlong(d, gensym("param"), &param);
        object_method(owner, gensym("errordismissed"), (void*)(t_atom_long)param);
    }
    // Frees the watch stored in the entry too, which detaches it from the objects that are still
    // alive.
    object_free(d);
    // A patcher that is being freed has no view left to tell.
    if (!x->freed)
        jpatcher_patchernotify(p, gensym("obtrusiveerror"));
}

extern "C" void jpatcher_clearall_obtrusiveerrors(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !x->obtrusiveerrors)
        return;
    // Always takes the first entry, as the rest move down after each removal. Both the list and
    // its size are read again on every pass because an owner that is told may change them.
    while (x->obtrusiveerrors && linklist_getsize(x->obtrusiveerrors))
        jpatcher_clear_obtrusiveerror(p, 0);
    if (x->obtrusiveerrors) {
        object_free(x->obtrusiveerrors);
        // Cleared so that the next error starts a new list.
        x->obtrusiveerrors = nullptr;
    }
}

// Handles links that begin with "kiv:" and ignores others. The rest of the link is the selector:
// "kiv:paths" sends paths to the application object, while "kiv:other" is only logged.
extern "C" void jpatcher_obtrusiveerror_linkclicked(t_object*, void*, t_symbol* link)
{
    static const char prefix[] = "kiv:";
    if (!link || std::strncmp(link->name, prefix, sizeof(prefix) - 1))
        return;
    // sizeof counts the terminator, so the prefix takes up 5 - 1 = 4 characters and the selector
    // begins right after the colon.
    const char* selector = link->name + sizeof(prefix) - 1;
    if (!link_allowed(selector)) {
        std::string line = "in-patcher error link ignored: ";
        // At most 256 characters of the link go into the log line.
        line.append(link->name, strnlen(link->name, 256));
        syslog_write(line.c_str());
        return;
    }
    if (auto* app = static_cast<t_object*>(gensym("kiv")->thing))
        object_method_typed(app, gensym(selector), 0, nullptr, nullptr);
}

// Tests one box: if its object is on the message stack, stores the object through data and returns
// 1 to stop the walk. An empty box or one without an object returns 0.
extern "C" long jpatcher_forbid_cb(void* data, t_object* box)
{
    t_object* obj = box ? jbox_get_object(box) : nullptr;
    if (obj && msg_stack_contains_object(obj)) {
        *static_cast<t_object**>(data) = obj;
        return 1;
    }
    return 0;
}

// Returns the first object in this patcher that the message stack still holds, or null when the
// patcher may close. The user is told why through an error on that object.
extern "C" t_object* jpatcher_forbidclose(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    // With nothing on the stack no box can be held, so the list is not walked.
    if (!x || msg_stack_objectcount() == 0)
        return nullptr;
    t_object* held = nullptr;
    for (t_object* box : ListWalk(x->boxlist))
        if (jpatcher_forbid_cb(&held, box))
            break;
    if (held)
        object_error_obtrusive(held, "%s",
                               str_tr("patcher cannot be closed because objects are in use by "
                                      "debugger"));
    return held;
}
