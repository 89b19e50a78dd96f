// patcher_script.cpp: the patcher's "script" message, through which a patch
// builds and edits itself by the scripting names of its own boxes. Stored
// patchers send commands that do not fit; such a command changes nothing and
// says nothing, as it always did.

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/atom_format.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/inlets.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatcher_stacking.h"
#include "kiv/jpatcher_traverse.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/symbols.h"
#include "kiv/systhread.h"
#include "kernel/dispatch_internal.h"
#include "object/dictionary_internal.h"
#include "object/object_internal.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"

namespace {

// Box text longer than this is cut, as stored patchers always saw it.
constexpr long kTextLimit = 4094;

t_jpatcher* as_patcher(t_object* p)
{
    return jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

// Symbols are unique per name, which is why script_run can compare command words with ==.
t_symbol* sym(const char* s) { return gensym(s); }

// The arguments that follow the command word, with the word itself and a leading "hidden" already
// stripped. The atoms belong to the caller of script_run and are not freed here.
struct Command {
    t_jpatcher* x;
    t_object* p;
    bool hidden;
    long ac;
    t_atom* av;

    // Checks a prefix: types must match exactly, but extra atoms are accepted. The pattern symbol,
    // long, long takes "a 10 20 30" and refuses "a 10.5 20". The length test comes first, so the
    // loop stays inside the atoms.
    bool args(std::initializer_list<long> types) const
    {
        if (ac < (long)types.size())
            return false;
        long i = 0;
        for (long t : types)
            if (atom_gettype(av + i++) != t)
                return false;
        return true;
    }
    // These accessors do not check the index; args() must have confirmed that the atom is there
    // and of the right type.
    t_object* box(long i) const { return jpatcher_getnamedbox(p, atom_getsym(av + i)); }
    long integer(long i) const { return (long)atom_getlong(av + i); }
    double number(long i) const { return atom_getfloat(av + i); }
    const char* name(long i) const { return atom_getsym(av + i)->name; }
};

// "#P" and the hide-new flag as they were before "new", however it ends.
struct CreationGuard {
    t_jpatcher* x;
    // Must stay declared ahead of saved_p: members are initialised in declaration order, and
    // saved_p reads through this pointer.
    t_symbol* bindp = gensym("#P");
    t_object* saved_p;
    long saved_hidenew;
    CreationGuard(t_jpatcher* patcher, bool hidden)
        : x(patcher), saved_p(bindp->thing), saved_hidenew(patcher->hidenew)
    {
        bindp->thing = &x->ob;
        // The flag is raised for a hidden command and otherwise left as the patcher had it, so a
        // plain "new" does not turn hiding off.
        if (hidden)
            x->hidenew = 1;
    }
    ~CreationGuard()
    {
        bindp->thing = saved_p;
        x->hidenew = saved_hidenew;
    }
};

// The first atom is the name to give, the second the message to send to the patcher, the rest its
// arguments. With four atoms the message therefore receives two.
void script_new(Command& c)
{
    if (!c.args({A_SYM, A_SYM}))
        return;
    t_object* made = nullptr;
    {
        CreationGuard guard(c.x, c.hidden);
        // Cleared before the message goes out, so that a value found afterwards comes from this
        // creation and not from an earlier one. It is the fallback for creation messages that
        // return nothing.
        g_kiv_newest = nullptr;
        made = static_cast<t_object*>(
            typedmess(c.p, atom_getsym(c.av + 1), (short)(c.ac - 2), c.av + 2));
        if (!made)
            made = g_kiv_newest;
    }
    if (!made)
        return;
    // The script chooses the message, so what comes back need not be an object; the magic number
    // has to match before it is given a name.
    if (made->magic != KIV_OBJECT_MAGIC) {
        error("instantiating object via scripting: name=%s", c.name(0));
        return;
    }
    jpatcher_forceboxname(c.p, made, atom_getsym(c.av));
}

void script_newobject(Command& c)
{
    if (!c.args({A_SYM}))
        return;
    long length = 0;
    char* text = nullptr;
    // A zero result means the text was made. It is freed below whether or not it was used, because
    // the buffer belongs to this function once atom_gettext has filled it in.
    if (!atom_gettext(c.ac, c.av, &length, &text, 0) && text)
        newobject_fromboxtext(c.p, text);
    if (text)
        sysmem_freeptr(text);
}

void script_newdefault(Command& c)
{
    // Takes "a 20 30 button" with a position or "a button" without one. The two coordinates must
    // be both integers or both floats; a mixed pair fits neither form and the command is ignored.
    bool placed = c.args({A_SYM, A_LONG, A_LONG, A_SYM}) || c.args({A_SYM, A_FLOAT, A_FLOAT, A_SYM});
    if (!placed && !c.args({A_SYM, A_SYM}))
        return;
    // Index of the first atom of box text: 3 after a name and two coordinates, 1 after a name
    // alone.
    long first = placed ? 3 : 1;
    t_dictionary* box = dictionary_new();
    dictionary_appendsym(box, ps_kivclass, sym("newobj"));
    dictionary_appendsym(box, ps_varname, atom_getsym(c.av));
    dictionary_appendlong(box, ps_hidden, c.hidden ? 1 : 0);
    if (placed) {
        t_atom at[2];
        atom_setfloat(at, c.number(1));
        atom_setfloat(at + 1, c.number(2));
        dictionary_appendatoms(box, ps_patching_position, 2, at);
    }
    long length = 0;
    char* text = nullptr;
    // The text goes in as one string, so quotes and backslashes in it stay
    // box text and never become attributes.
    if (!atom_gettext(c.ac - first, c.av + first, &length, &text, 0) && text && text[0]) {
        // The limit counts bytes, not characters: a text of 5000 bytes keeps its first 4094, and
        // the error tells the user which box was affected.
        if ((long)std::strlen(text) > kTextLimit) {
            text[kTextLimit] = 0;
            error("script newdefault: box text of %s cut to %ld bytes", c.name(0), kTextLimit);
        }
        dictionary_appendstring(box, sym("text"), text);
    }
    if (text)
        sysmem_freeptr(text);
    t_dictionary* wrapper = dictionary_new();
    dictionary_appenddictionary(wrapper, sym("box"), reinterpret_cast<t_object*>(box));
    t_object* made = newobject_fromdictionary(c.p, wrapper);
    // The box dictionary was handed to the wrapper, so just the wrapper is freed here; freeing
    // both would release the inner one twice.
    object_free(wrapper);
    // An object box built from its text places itself; the position asked
    // for is set on the box it became.
    if (made && placed) {
        t_pt at = {c.number(1), c.number(2)};
        jbox_set_patching_position(made, &at);
    }
}

// A cord matches when both boxes and both indices agree; another cord between the same two boxes
// does not count.
bool cord_listed(t_jpatcher* x, t_object* src, long outlet, t_object* dst, long inlet)
{
    for (long i = 0, n = (long)linklist_getsize(x->linelist); i < n; i++) {
        auto* l = static_cast<t_jpatchline*>(linklist_getindex(x->linelist, i));
        if (l && l->box1 == src && l->outletnum == outlet && l->box2 == dst &&
            l->inletnum == inlet)
            return true;
    }
    return false;
}

// Connecting reports a missing outlet, while disconnecting passes false and stays quiet about it.
void notify_outlet(t_object* src, long outlet, bool report)
{
    if (void* o = jbox_getoutlet(reinterpret_cast<t_jbox*>(src), outlet))
        outlet_notify(static_cast<struct outlet*>(o));
    else if (report)
        error("script connect: NULL outlet returned");
}

void script_connect(Command& c, bool colored)
{
    if (colored ? !c.args({A_SYM, A_LONG, A_SYM, A_LONG, A_LONG})
                : !c.args({A_SYM, A_LONG, A_SYM, A_LONG}))
        return;
    t_object* src = c.box(0);
    t_object* dst = c.box(2);
    long outlet = c.integer(1), inlet = c.integer(3);
    // The cheap tests come first so that jbox_outletcanconnecttoinlet does not see a null box or a
    // negative index.
    bool possible = outlet >= 0 && inlet >= 0 && src && dst &&
                    jbox_outletcanconnecttoinlet(reinterpret_cast<t_jbox*>(src),
                                                 reinterpret_cast<t_jbox*>(dst), outlet, inlet);
    if (!possible) {
        // Asking again for a cord that already exists is refused without a message, so a patch may
        // repeat its connect commands. Other refusals are posted.
        if (src && dst && cord_listed(c.x, src, outlet, dst, inlet))
            return;
        post("script connect: can't make connection (%s %ld -> %s %ld)", c.name(0), outlet,
             c.name(2), inlet);
        return;
    }
    t_atom a[5];
    atom_setobj(a, src);
    atom_setlong(a + 1, outlet);
    atom_setobj(a + 2, dst);
    atom_setlong(a + 3, inlet);
    // The fifth atom is optional: the colour for "connectcolor", or -1 for a hidden cord. When
    // both apply the colour is sent and the -1 is not; a plain connect sends four atoms.
    long n = 4;
    if (colored)
        atom_setlong(a + n++, c.integer(4));
    else if (c.hidden)
        atom_setlong(a + n++, -1);
    // A nonzero result ends the command here, so the outlet is told about a new cord just when the
    // connect call returned 0.
    if (jpatcher_connect(c.p, ps_connect, n, a))
        return;
    notify_outlet(src, outlet, true);
}

void script_disconnect(Command& c)
{
    if (!c.args({A_SYM, A_LONG, A_SYM, A_LONG}))
        return;
    t_object* src = c.box(0);
    t_object* dst = c.box(2);
    t_atom a[4];
    atom_setobj(a, src);
    atom_setlong(a + 1, c.integer(1));
    atom_setobj(a + 2, dst);
    atom_setlong(a + 3, c.integer(3));
    // The atoms are filled in before the boxes are checked, but the null tests come first in this
    // condition, so a missing box does not reach the disconnect call.
    if (!src || !dst || jpatcher_disconnect(c.p, ps_disconnect, 4, a)) {
        error("script disconnect: connection not found");
        return;
    }
    notify_outlet(src, c.integer(1), false);
}

void script_delete(Command& c, t_object* box)
{
    jbox_set_varname(box, sym(""));
    // The notification hands over the box pointer, so it has to go out while the box still exists;
    // the box must not be touched after freeobject.
    jpatcher_boxnotify(c.p, box, ps_free);
    freeobject(box);
}

// Reads the rectangle first and changes just its origin, so the box keeps its width and height.
void move_to(t_object* box, double x, double y)
{
    t_rect r;
    jbox_get_patching_rect(box, &r);
    r.x = x;
    r.y = y;
    jbox_set_patching_rect(box, &r);
}

void script_offsetfrom(Command& c)
{
    if (!c.args({A_SYM, A_SYM, A_LONG, A_LONG, A_LONG}))
        return;
    t_object* box = c.box(0);
    t_object* ref = c.box(1);
    if (!box || !ref)
        return;
    t_rect r;
    jbox_get_patching_rect(ref, &r);
    double x = r.x, y = r.y;
    // Zero measures from the reference's top left corner, nonzero from its bottom right. For a
    // reference at 100,50 sized 40 by 20 and an offset of 10,5, the box lands at 110,55 or at
    // 150,75.
    if (c.integer(2)) {
        x += r.width;
        y += r.height;
    }
    move_to(box, x + c.number(3), y + c.number(4));
}

// Runs the creation message in the rest of the command, turns the boxes it made into a dictionary,
// and sends that to the patcher with the old box as a "replace" message. If nothing was created
// the old box keeps its name and stays.
void script_replace(Command& c, t_object* old)
{
    bool made_log = !c.x->newobjects;
    // The log has to be in place before the creation message below, because the new boxes are read
    // back from the patcher afterwards.
    if (made_log)
        c.x->newobjects = linklist_new();
    t_atom rv;
    object_method_typed(c.p, atom_getsym(c.av + 1), c.ac - 2, c.av + 2, &rv);
    long count = 0;
    t_atom* made = nullptr;
    jpatcher_getnewobjects(c.p, &count, &made);
    if (count > 0 && made) {
        auto* first = static_cast<t_object*>(atom_getobj(made));
        // The name moves from the old box to the new one before the dictionary is written, so that
        // the dictionary carries it to the box finally made.
        jbox_set_varname(old, sym(""));
        jbox_set_varname(first, atom_getsym(c.av));
        t_dictionary* d = dictionary_new();
        jpatcher_appendboxestodictionary(c.p, d, count, made);
        // The new box was only a template: the dictionary makes the box.
        object_free(first);
        sysmem_freeptr(made);
        // Nulled after freeing, so the cleanup further down does not free the array a second time.
        made = nullptr;
        t_atom a[2];
        atom_setobj(a, d);
        atom_setobj(a + 1, old);
        typedmess(c.p, sym("replace"), 2, a);
        object_free(d);
    }
    if (made)
        sysmem_freeptr(made);
    linklist_chuck(c.x->newobjects);
    c.x->newobjects = nullptr;
}

// The commands that take one named box first.
bool script_boxcommand(Command& c, t_symbol* cmd)
{
    // The pattern is the least a command needs; atoms beyond it are left for commands such as
    // "send" that pass them on.
    struct Entry {
        const char* name;
        std::initializer_list<long> pattern;
    };
    static const Entry entries[] = {
        {"delete", {A_SYM}},        {"send", {A_SYM}},          {"sendbox", {A_SYM}},
        {"move", {A_SYM, A_LONG, A_LONG}}, {"offset", {A_SYM, A_LONG, A_LONG}},
        {"hide", {A_SYM}},          {"show", {A_SYM}},          {"ignoreclick", {A_SYM}},
        {"respondtoclick", {A_SYM}}, {"bringtofront", {A_SYM}}, {"sendtoback", {A_SYM}},
        {"background", {A_SYM, A_LONG}}, {"size", {A_SYM, A_LONG, A_LONG}},
        {"replace", {A_SYM, A_SYM}},
    };
    const Entry* e = nullptr;
    for (const Entry& candidate : entries)
        if (cmd == sym(candidate.name))
            e = &candidate;
    if (!e)
        return false;
    // A known word counts as handled even if its arguments do not fit or no box has that name.
    // False is returned just for a word missing from the table.
    if (!c.args(e->pattern))
        return true;
    t_object* box = c.box(0);
    if (!box)
        return true;
    const std::string w = e->name;
    auto* b = reinterpret_cast<t_jbox*>(box);
    if (w == "delete") {
        script_delete(c, box);
    } else if (w == "send") {
        // "send" addresses the object inside the box and falls back to the box when there is none,
        // while "sendbox" addresses the box itself. For "send a set 5" the target receives "set
        // 5".
        t_object* o = jbox_get_object(box);
        jpatcher_sendmessage(o ? o : box, c.ac - 1, c.av + 1);
    } else if (w == "sendbox") {
        jpatcher_sendmessage(box, c.ac - 1, c.av + 1);
    } else if (w == "move") {
        move_to(box, c.number(1), c.number(2));
    } else if (w == "offset") {
        t_rect r;
        jbox_getrect(b, ps_patching_rect, &r);
        r.x += c.number(1);
        r.y += c.number(2);
        jbox_set_rect_for_sym(box, ps_patching_rect, &r);
    } else if (w == "hide" || w == "show") {
        jbox_set_hidden(box, w == "hide" ? 1 : 0);
    } else if (w == "ignoreclick" || w == "respondtoclick") {
        jbox_set_ignoreclick(box, w == "ignoreclick" ? 1 : 0);
    } else if (w == "bringtofront") {
        jbox_bringtofront(b);
    } else if (w == "sendtoback") {
        jbox_sendtoback(b);
    } else if (w == "background") {
        jbox_set_background(box, c.integer(1) ? 1 : 0);
    } else if (w == "size") {
        t_size s = {c.number(1), c.number(2)};
        jbox_set_patching_size(box, &s);
    } else if (w == "replace") {
        script_replace(c, box);
    }
    return true;
}

// Boxes hold objects under their class's own name: "i" names the class
// whose name is "int". An alias record shares its class's method list,
// whose first entry names the class.
void class_of_alias(t_jpatcher* x, t_atom* name)
{
    // The lookup ignores case. If no class is found the atom keeps the name it came with, and the
    // caller searches for that.
    t_class* found = class_findbyname_casefree(x->classnamespace, atom_getsym(name));
    if (found && (found->c_flags & CLASS_FLAG_ALIAS) && found->c_messlist)
        found = messlist_class(found->c_messlist + 1);
    if (found)
        atom_setsym(name, class_nameget(found));
}

void script_run(t_jpatcher* x, long ac, t_atom* av)
{
    if (ac < 1 || !av || atom_gettype(av) != A_SYM)
        return;
    Command c{x, &x->ob, false, ac - 1, av + 1};
    t_symbol* cmd = atom_getsym(av);
    if (cmd == sym("hidden")) {
        if (ac < 2 || atom_gettype(av + 1) != A_SYM)
            return;
        cmd = atom_getsym(av + 1);
        // Steps past both words: for "hidden new a toggle" the command becomes "new" and the
        // arguments start at "a".
        c = Command{x, &x->ob, true, ac - 2, av + 2};
    }
    if (cmd == sym("new")) {
        script_new(c);
    } else if (cmd == sym("newobject")) {
        script_newobject(c);
    } else if (cmd == sym("newdefault")) {
        script_newdefault(c);
    } else if (cmd == sym("class")) {
        if (c.args({A_SYM, A_SYM})) {
            // A copy, because class_of_alias rewrites the first atom and the caller's message must
            // stay as it was. For "class a i" the query becomes "int".
            std::vector<t_atom> query(c.av + 1, c.av + c.ac);
            class_of_alias(x, &query[0]);
            if (t_object* box = jpatcher_classintobox(c.p, (long)query.size(), query.data()))
                jpatcher_forceboxname(c.p, box, atom_getsym(c.av));
        }
    } else if (cmd == sym("nth")) {
        // The index counts from 1; zero and negative values are ignored. The query holds the class
        // name and the index, without the name to give.
        if (c.args({A_SYM, A_SYM, A_LONG}) && c.integer(2) > 0) {
            t_atom query[2] = {c.av[1], c.av[2]};
            class_of_alias(x, query);
            if (t_object* box = jpatcher_nthintobox(c.p, 2, query))
                jpatcher_forceboxname(c.p, box, atom_getsym(c.av));
        }
    } else if (cmd == sym("connect")) {
        script_connect(c, false);
    } else if (cmd == sym("connectcolor")) {
        script_connect(c, true);
    } else if (cmd == sym("disconnect")) {
        script_disconnect(c);
    } else if (cmd == sym("offsetfrom")) {
        script_offsetfrom(c);
    } else {
        // Unknown words end up here too, and the ignored result is what keeps them silent.
        script_boxcommand(c, cmd);
    }
}

// The patcher travels as its id rather than as a pointer, because it may be gone by the time this
// runs. The id is then looked up afresh, and if no patcher comes back the command is dropped.
void deferred_script(t_object*, t_symbol* patcherid, short ac, t_atom* av)
{
    if (t_jpatcher* x = as_patcher(jpatcher_frompatcherid(patcherid)))
        script_run(x, ac, av);
}

// Creation binds "#P" and changes the hide-new flag, which belong to the
// main thread: a command from elsewhere runs whole there, in order.
void patcher_script(t_jpatcher* x, t_symbol*, long ac, t_atom* av)
{
    if (!systhread_ismainthread()) {
        defer_low(nullptr, deferred_script, x->patcherid, (short)ac, av);
        return;
    }
    script_run(x, ac, av);
}

}  // namespace

// Returns 1 if the first n atoms have the listed types; extra atoms are accepted, and n of 0
// passes even without atoms. Each type must be passed as a long, since va_arg reads it as one and
// a plain int there is undefined behaviour.
extern "C" KIV_API long jpatcher_script_validate_args(long ac, t_atom* av, long n, ...)
{
    if (ac < n || (n > 0 && !av))
        return 0;
    va_list ap;
    va_start(ap, n);
    bool ok = true;
    for (long i = 0; i < n; i++)
        if (atom_gettype(av + i) != va_arg(ap, long))
            ok = false;
    va_end(ap);
    return ok ? 1 : 0;
}

// A leading symbol is the message and the rest its arguments: "set 5" sends "set" with 5. A
// leading number has no message word, so 7 goes as "int", 7.5 as "float", and "7 8" as "list" with
// both atoms. Other leading types are dropped.
extern "C" KIV_API void jpatcher_sendmessage(t_object* target, long ac, t_atom* av)
{
    if (!target || ac < 1 || !av)
        return;
    switch (atom_gettype(av)) {
    case A_SYM:
        typedmess(target, atom_getsym(av), (short)(ac - 1), av + 1);
        break;
    case A_LONG:
        typedmess(target, ac == 1 ? sym("int") : sym("list"), (short)ac, av);
        break;
    case A_FLOAT:
        typedmess(target, ac == 1 ? sym("float") : sym("list"), (short)ac, av);
        break;
    default:
        break;
    }
}

extern "C" KIV_API void jpatcher_sendbox(t_object*, t_object* box, long ac, t_atom* av)
{
    jpatcher_sendmessage(box, ac, av);
}

extern "C" KIV_API void jpatcher_sendobj(t_object*, t_object* box, long ac, t_atom* av)
{
    // Falls back to the box when it holds no object; a null box gives a null target, which
    // jpatcher_sendmessage ignores.
    t_object* o = box ? jbox_get_object(box) : nullptr;
    jpatcher_sendmessage(o ? o : box, ac, av);
}

extern "C" void jpatcher_addscriptmethods(t_class* c)
{
    // A_GIMME delivers the atoms unchecked, so the commands test types themselves and misfits can
    // pass silently.
    class_addmethod(c, (method)patcher_script, "script", A_GIMME, 0);
}
