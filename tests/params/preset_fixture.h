// preset_fixture.h: what the preset box's tests share: a small box class of
// the tests' own whose state is an integer and a tag, restored by "int" and
// "tag" messages, a box that logs the integers it gets, a storage class
// named as the outside one is that records what it is sent, and patcher
// files that hold such boxes and a preset.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/atom_format.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/kernel.h"
#include "kiv/parameters.h"
#include "params/preset.h"
#include "params/preset_internal.h"

// Boxes of this class carry the state that a preset stores and recalls. A store sends "preset",
// testbox_preset answers by writing value and tag as two records, and a recall brings them back
// through testbox_int and testbox_tag. Log boxes and the storage object write what they hear to
// one shared log, which the tests compare. presettest_setup must run before a patcher naming these
// classes is loaded. The t_jbox comes first because the code casts between t_object* and this
// struct.
struct t_presettestbox {
    t_jbox b;
    t_atom_long value;
    t_symbol* tag;
    void* out;
};

// What the log boxes and the storage object heard, as "name what" lines;
// the used slots and slot names the storage object answers with.
inline std::vector<std::string>& presettest_log();
inline std::vector<t_atom_long>& presettest_storage_used();
inline std::string& presettest_storage_name(t_atom_long slot);

// A plain cast with no check of the class; null stays null, so callers test the box or the result
// first.
inline t_presettestbox* testbox(t_object* box) { return (t_presettestbox*)box; }
inline t_jpreset* preset_of(t_object* box) { return (t_jpreset*)box; }

namespace presettest_detail {

// These stay null until presettest_setup registers the classes. s_testbox doubles as the mark that
// registration is done.
inline t_class* s_testbox = nullptr;
inline t_class* s_logbox = nullptr;
inline t_class* s_storage = nullptr;

// Holds no state beyond the box: what it hears goes to the shared log under its box id.
struct t_presetlog {
    t_jbox b;
};

// Has no fields of its own; its answers come from presettest_storage_used and
// presettest_storage_name, which a test fills beforehand.
struct t_teststorage {
    t_object ob;
};

inline void log_line(const std::string& line) { presettest_log().push_back(line); }

// The id starts each log line, which is how a test tells one box from another; a box without an id
// shows as "?".
inline std::string id_of(t_object* box)
{
    t_symbol* id = jbox_get_id(box);
    return id ? id->name : "?";
}

// ---- the state box ----

inline void* testbox_new(t_symbol* s, long ac, t_atom* av)
{
    // The box is built from its dictionary, so without one nothing is allocated and the result is
    // null.
    t_dictionary* d = object_dictionaryarg(ac, av);
    auto* x = d ? (t_presettestbox*)object_alloc(s_testbox) : nullptr;
    if (!x)
        return nullptr;
    (void)s;
    if (jbox_new(&x->b, JBOX_DRAWFIRSTIN, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    // The first inlet leads to the box itself, so its own int and tag methods answer what arrives
    // there.
    x->b.firstin = &x->b.b_ob;
    // The start values are fixed, not read from the dictionary, so a reloaded box comes up with 0
    // and "none". Its earlier values then have to come from a recall.
    x->value = 0;
    x->tag = gensym("none");
    x->out = intout(x);
    attr_dictionary_process(x, d);
    // Comes last, once the fields and the outlet are in place.
    jbox_ready(&x->b);
    return x;
}

inline void testbox_free(t_presettestbox* x) { jbox_free(&x->b); }

// Logs as well as sets, so a test sees both that a recall reached the box and in which order:
// value 41 on box "a" gives "a int 41".
inline void testbox_int(t_presettestbox* x, t_atom_long n)
{
    x->value = n;
    log_line(id_of(&x->b.b_ob) + " int " + std::to_string((long long)n));
}

// Writes no log line, so recalling one box's two records adds a single line, the one from
// testbox_int.
inline void testbox_tag(t_presettestbox* x, t_symbol* s) { x->tag = s; }

// Writes two records while a store is collecting. With value 5 and tag t the slot receives [5 box
// presettestbox int 5] and [5 box presettestbox tag t]; the leading 5 is the record's length,
// counting itself. In "osss" the o is the object and each s a symbol.
inline void testbox_preset(t_presettestbox* x)
{
    preset_int(&x->b.b_ob, (long)x->value);
    preset_store("osss", x, object_classname(x), gensym("tag"), x->tag);
}

// ---- the log box ----

inline void* logbox_new(t_symbol*, long ac, t_atom* av)
{
    // Follows the same order as testbox_new: dictionary, allocation, box, attributes, ready.
    t_dictionary* d = object_dictionaryarg(ac, av);
    auto* x = d ? (t_presetlog*)object_alloc(s_logbox) : nullptr;
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, JBOX_DRAWFIRSTIN, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = &x->b.b_ob;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

inline void logbox_free(t_presetlog* x) { jbox_free(&x->b); }

// Leaves out the word "int", so "rec 1" from a log box cannot be mistaken for a state box's "a int
// 1".
inline void logbox_int(t_presetlog* x, t_atom_long n)
{
    log_line(id_of(&x->b.b_ob) + " " + std::to_string((long long)n));
}

// ---- the storage ----

inline void* storage_new(t_symbol*, long, t_atom*)
{
    // The arguments are ignored; before presettest_setup has set the class the result is null.
    return s_storage ? object_alloc(s_storage) : nullptr;
}

// Takes the messages that have no method of their own and writes them as text: "store" with 3
// becomes "storage store 3". Arguments that are not integers are read as symbols.
inline void storage_anything(t_teststorage*, t_symbol* s, long ac, t_atom* av)
{
    std::string line = std::string("storage ") + s->name;
    for (long i = 0; i < ac; i++) {
        line += " ";
        line += atom_gettype(av + i) == A_LONG ? std::to_string((long long)atom_getlong(av + i))
                                               : std::string(atom_getsym(av + i)->name);
    }
    log_line(line);
}

// Integers have their own method, so the selector is put back here and the line gets the same form
// as the others: "storage int 3".
inline void storage_int(t_teststorage* x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    storage_anything(x, gensym("int"), 1, &a);
}

// Fails with -1 when no slot is used, leaving both outputs untouched. Otherwise the numbers go out
// as the test gave them, in a new array that passes to the caller. Nothing is filtered, so a test
// can offer numbers such as 0 or 99999 and see what the preset does with them.
inline t_kiv_err storage_usedslotlist(t_teststorage*, long* ac, t_atom** av)
{
    const std::vector<t_atom_long>& used = presettest_storage_used();
    if (used.empty())
        return -1;
    *av = (t_atom*)sysmem_newptr((long)(used.size() * sizeof(t_atom)));
    for (size_t i = 0; i < used.size(); i++)
        atom_setlong(*av + i, used[i]);
    *ac = (long)used.size();
    return 0;
}

inline t_symbol* storage_slotname_get(t_teststorage*, t_atom_long n)
{
    return gensym(presettest_storage_name(n).c_str());
}

}  // namespace presettest_detail

using namespace presettest_detail;

// The static inside an inline function gives every source file the same list. It has no lock, so
// integers must reach the boxes from one thread at a time; testbox_preset logs nothing.
inline std::vector<std::string>& presettest_log()
{
    static std::vector<std::string> log;
    return log;
}

inline std::vector<t_atom_long>& presettest_storage_used()
{
    static std::vector<t_atom_long> used;
    return used;
}

// Looking up a slot creates its entry if there is none, and the reference stays valid as other
// names are added. The names are kept apart from the two lists the Preset fixture clears.
inline std::string& presettest_storage_name(t_atom_long slot)
{
    static std::map<t_atom_long, std::string> names;
    return names[slot];
}

// Registers the test classes (once) and the preset class, which the
// headless start-up leaves out.
inline void presettest_setup()
{
    // Stands before the guard, so it runs at each call; the guard covers the test classes alone.
    jpreset_initclass();
    if (s_testbox)
        return;
    t_class* c = class_new("presettestbox", (method)testbox_new, (method)testbox_free,
                           (long)sizeof(t_presettestbox), nullptr, A_GIMME, 0);
    // Makes the constructor receive a dictionary, without which testbox_new returns null.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, (method)testbox_int, "int", A_LONG, 0);
    class_addmethod(c, (method)testbox_tag, "tag", A_SYM, 0);
    // Having this method is what lets the box take part in a store. The log box has none and adds
    // no records.
    class_addmethod(c, (method)testbox_preset, "preset", 0);
    class_register(gensym("box"), c);
    s_testbox = c;

    c = class_new("presetlogbox", (method)logbox_new, (method)logbox_free,
                  (long)sizeof(t_presetlog), nullptr, A_GIMME, 0);
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, (method)logbox_int, "int", A_LONG, 0);
    class_register(gensym("box"), c);
    s_logbox = c;

    // Registered without jbox_initclass, since it is an object held in an object box and not a box
    // itself.
    c = class_new("pattrstorage", (method)storage_new, nullptr, (long)sizeof(t_teststorage),
                  nullptr, A_GIMME, 0);
    class_addmethod(c, (method)storage_int, "int", A_LONG, 0);
    class_addmethod(c, (method)storage_anything, "anything", A_GIMME, 0);
    // A_CANT marks methods called with C arguments, which typed messages cannot reach.
    class_addmethod(c, (method)storage_usedslotlist, "usedslotlist", A_CANT, 0);
    class_addmethod(c, (method)storage_slotname_get, "slotname_get", A_CANT, 0);
    class_register(gensym("box"), c);
    s_storage = c;
}

// Box entries and cords of a patcher file, and the file.
inline std::string presettest_box(const std::string& id, double x, double y,
                                  const std::string& extra = "")
{
    // The extra members come without braces; the comma before them is written only when there are
    // some, or the JSON would not parse.
    std::ostringstream out;
    out << "{ \"box\" : { \"id\" : \"" << id << "\", \"kivclass\" : \"presettestbox\", "
        << "\"patching_rect\" : [ " << x << ", " << y << ", 20.0, 20.0 ]"
        << (extra.empty() ? "" : ", ") << extra << " } }";
    return out.str();
}

inline std::string presettest_logbox(const std::string& id, double x, double y)
{
    std::ostringstream out;
    out << "{ \"box\" : { \"id\" : \"" << id << "\", \"kivclass\" : \"presetlogbox\", "
        << "\"patching_rect\" : [ " << x << ", " << y << ", 20.0, 20.0 ] } }";
    return out.str();
}

inline std::string presettest_preset(const std::string& id, const std::string& extra = "")
{
    // Saved slots for a test go in as extra text, such as a "preset_data" array.
    std::ostringstream out;
    out << "{ \"box\" : { \"id\" : \"" << id << "\", \"kivclass\" : \"preset\", "
        << "\"patching_rect\" : [ 100.0, 100.0, 100.0, 40.0 ]"
        << (extra.empty() ? "" : ", ") << extra << " } }";
    return out.str();
}

inline std::string presettest_objectbox(const std::string& id, const std::string& text,
                                        const std::string& extra = "")
{
    std::ostringstream out;
    out << "{ \"box\" : { \"id\" : \"" << id << "\", \"kivclass\" : \"newobj\", \"text\" : \""
        << text << "\", \"patching_rect\" : [ 10.0, 200.0, 60.0, 22.0 ]"
        << (extra.empty() ? "" : ", ") << extra << " } }";
    return out.str();
}

inline std::string presettest_cord(const std::string& from, long outlet,
                                   const std::string& to, long inlet = 0)
{
    // Outlets and inlets count from 0, as in the file: outlet 3 is the fourth.
    std::ostringstream out;
    out << "{ \"patchline\" : { \"source\" : [ \"" << from << "\", " << outlet
        << " ], \"destination\" : [ \"" << to << "\", " << inlet << " ] } }";
    return out.str();
}

inline std::string presettest_patcher(const std::vector<std::string>& boxes,
                                     const std::vector<std::string>& cords = {})
{
    std::ostringstream out;
    out << "{ \"patcher\" : { \"fileversion\" : 1, \"classnamespace\" : \"box\", "
           "\"rect\" : [ 40.0, 80.0, 640.0, 480.0 ], \"boxes\" : [ ";
    // The separator goes before each entry but the first, so an empty list gives a valid empty
    // array.
    for (size_t i = 0; i < boxes.size(); i++)
        out << (i ? ", " : "") << boxes[i];
    out << " ], \"lines\" : [ ";
    for (size_t i = 0; i < cords.size(); i++)
        out << (i ? ", " : "") << cords[i];
    out << " ] } }\n";
    return out.str();
}

// Messages to an object, as typed text: "store 1", "int 3", "bang".
inline void presettest_send(t_object* x, const std::string& message)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (atom_setparse(&ac, &av, message.c_str()) || ac < 1) {
        ADD_FAILURE() << "cannot parse " << message;
        return;
    }
    // A leading number has no selector, so one is supplied: "3" is sent as int 3 and "2.9" as
    // float 2.9. Otherwise the first atom is the selector and the rest are its arguments, so
    // "store 1" sends store with one atom and "bang" sends none.
    if (atom_gettype(av) == A_LONG)
        object_method_typed(x, gensym("int"), ac, av, nullptr);
    else if (atom_gettype(av) == A_FLOAT)
        object_method_typed(x, gensym("float"), ac, av, nullptr);
    else
        object_method_typed(x, atom_getsym(av), ac - 1, av + 1, nullptr);
    sysmem_freeptr(av);
}
