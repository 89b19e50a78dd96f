// attr_dispatch_test.cpp: reaching an object's attributes by name and by
// message, the notifications that follow, object-local attributes, the class
// hooks, the get<name> answers through dumpout and the value protocol.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "object/attributes_internal.h"
#include "object/object_internal.h"
#include "object/object_test_support.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"
#include "support/kept_classes.h"

namespace {

// ---- what the objects below report ----

struct Heard {
    t_symbol* msg;
    // thing_notify keeps the sender it is given, while hooked_notify stores the object that
    // received the message.
    void* sender;
    void* data;
    bool data_still_reachable;  // the attribute named like the data is the data
};

// One answer that arrived at thing_dumpout. A get message with the value 7 for "count" is kept as
// "count 7".
struct Dumped {
    void* from;
    std::string text;  // the name followed by the values
};

// The methods below are plain functions called by the kernel, so they report through globals. The
// fixtures clear them in SetUp; tests without a fixture clear what they check themselves.
std::vector<Heard> g_heard;
std::vector<Dumped> g_dumped;

// Symbols are written bare, without quotes, so a symbol and a number that look the same cannot be
// told apart in this text.
std::string atoms_text(long ac, const t_atom* av)
{
    std::string text;
    for (long i = 0; i < ac; i++) {
        text += text.empty() ? "" : " ";
        switch (atom_gettype(av + i)) {
        case A_LONG:
            text += std::to_string(atom_getlong(av + i));
            break;
        case A_FLOAT: {
            char number[64];
            snprintf(number, sizeof number, "%g", atom_getfloat(av + i));
            text += number;
            break;
        }
        case A_SYM:
            text += atom_getsym(av + i)->name;
            break;
        default:
            text += "?";
        }
    }
    return text;
}

// ---- the class whose attributes the tests reach ----

struct Thing {
    // Stands first so that a Thing* can be cast to t_object*, as the tests do.
    t_object ob;
    // The kernel finds this slot by the offset given to class_obexoffset_set when the class is
    // made.
    t_hashtab* obex;
    t_atom_long count;
    double level;
    t_symbol* mode;
    float gain;
    t_atom_long steps[4];
    // Tells how many of the four steps are in use, so a read of "steps" gives that many. "curve"
    // has no such field and gives all three values whenever it is read.
    t_atom_long nsteps;
    double curve[3];
    t_atom_long clipped;
    t_atom_long secret;
    t_atom_long hidden;
    t_atom_long getter;
    // Written by thing_receive as the first value times 1000 plus the number of values, or -1 when
    // there were none.
    t_atom_long received;
    // Counts the calls of thing_setvalueof, so that a test can show a refused set never got that
    // far.
    long values_set;
};

void thing_dumpout(Thing* x, t_symbol* name, long ac, t_atom* av)
{
    std::string text = name->name;
    if (ac)
        text += " " + atoms_text(ac, av);
    g_dumped.push_back({x, text});
}

void thing_notify(Thing* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    bool reachable = false;
    // The deleted attribute is asked for its own name and then looked up by it. The two agree only
    // while the attribute is still in the object's table, which proves that the message goes out
    // before the removal.
    if (msg == gensym("attr_deleted") && data)
        if (auto* name = (t_symbol*)object_method(data, gensym("getname")))
            reachable = object_attr_get(x, name) == data;
    g_heard.push_back({msg, sender, data, reachable});
}

// An empty list sets the count to 0 rather than reading an atom that is not there.
t_kiv_err thing_setvalueof(Thing* x, long ac, t_atom* av)
{
    x->values_set++;
    x->count = ac ? atom_getlong(av) : 0;
    return 0;
}

t_kiv_err thing_getvalueof(Thing* x, long* ac, t_atom** av)
{
    // Uses the caller's array when there is one with room and allocates a single atom otherwise.
    // In the second case the caller must free it.
    if (*ac <= 0 || !*av)
        *av = (t_atom*)sysmem_newptr(sizeof(t_atom));
    atom_setlong(*av, x->count);
    *ac = 1;
    return 0;
}

// Lets the plain getter provide the storage, then overwrites the atom with count plus extra. The
// extra pointer carries a number and is never followed.
t_kiv_err thing_getvalueof_ext(Thing* x, long* ac, t_atom** av, void* extra)
{
    thing_getvalueof(x, ac, av);
    atom_setlong(*av, x->count + (t_atom_long)(t_ptr_int)extra);
    return 0;
}

// Sets the count first and adds extra afterwards, so 2 with an extra of 100 leaves 102. The shift
// shows that this method ran and not the plain one.
t_kiv_err thing_setvalueof_ext(Thing* x, long ac, t_atom* av, void* extra)
{
    thing_setvalueof(x, ac, av);
    x->count += (t_atom_long)(t_ptr_int)extra;
    return 0;
}

void thing_receive(Thing* x, t_symbol*, long ac, t_atom* av)
{
    x->received = ac ? atom_getlong(av) * 1000 + ac : -1;
}

// No getter or setter is given, so the attribute reads and writes the field at this byte offset.
// The offset must belong to the object that the value is read from.
t_object* offset_attr(const char* name, const char* type, long flags, long offset)
{
    return (t_object*)attr_offset_new(name, gensym(type), flags, nullptr, nullptr, offset);
}

// value_protocol_ext adds the extended methods to the plain ones and does not replace them.
enum class with { plain, value_protocol, value_protocol_ext };

// Each call makes a new class under a new name, so a test that alters its class or needs another
// set of methods does not disturb the shared one.
t_class* make_thing_class(with kind = with::plain)
{
    std::string name = unique_name("attr_dispatch_thing");
    t_class* c = test_keepclass(class_new(name.c_str(), nullptr, nullptr, sizeof(Thing), nullptr,
                                          0));
    class_obexoffset_set(c, offsetof(Thing, obex));
    class_addmethod(c, M(thing_dumpout), "dumpout", A_CANT, 0);
    class_addmethod(c, M(thing_notify), "notify", A_CANT, 0);
    class_addmethod(c, M(thing_receive), "receive", A_GIMME, 0);
    if (kind != with::plain) {
        class_addmethod(c, M(thing_getvalueof), "getvalueof", A_CANT, 0);
        class_addmethod(c, M(thing_setvalueof), "setvalueof", A_CANT, 0);
    }
    if (kind == with::value_protocol_ext) {
        class_addmethod(c, M(thing_getvalueof_ext), "getvalueof_ext", A_CANT, 0);
        class_addmethod(c, M(thing_setvalueof_ext), "setvalueof_ext", A_CANT, 0);
    }
    class_addattr(c, offset_attr("count", "long", 0, offsetof(Thing, count)));
    class_addattr(c, offset_attr("level", "float64", 0, offsetof(Thing, level)));
    class_addattr(c, offset_attr("mode", "symbol", 0, offsetof(Thing, mode)));
    class_addattr(c, offset_attr("gain", "float32", 0, offsetof(Thing, gain)));
    // At most four values are kept. The offset of nsteps is where the number in use is stored, so
    // setting two values makes a read return two.
    class_addattr(c, (t_object*)attr_offset_array_new("steps", gensym("long"), 4, 0, nullptr,
                                                       nullptr, offsetof(Thing, nsteps),
                                                       offsetof(Thing, steps)));
    // With 0 in place of a count offset, the length is fixed at three.
    class_addattr(c, (t_object*)attr_offset_array_new("curve", gensym("float64"), 3, 0,
                                                       nullptr, nullptr, 0,
                                                       offsetof(Thing, curve)));
    t_object* clipped = offset_attr("clipped", "long", 0, offsetof(Thing, clipped));
    // Put on this attribute alone: what is set by message is brought into 0 to 10 before it
    // reaches the field.
    attr_addfilterset_clip(clipped, 0, 10, 1, 1);
    class_addattr(c, clipped);
    class_addattr(c, offset_attr("secret", "long", 0x200, offsetof(Thing, secret)));
    class_addattr(c, offset_attr("hidden", "long", 0x100, offsetof(Thing, hidden)));
    class_addattr(c, offset_attr("getter", "long", 0, offsetof(Thing, getter)));
    class_register(gensym("nobox"), c);
    return c;
}

// Built on first use and then shared by the tests, so those that use it must leave the class as it
// is.
t_class* thing_class()
{
    static t_class* c = make_thing_class();
    return c;
}

// The text has no quotes, and "error" stands for any failed read. The atoms are allocated by the
// read and freed here.
std::string value_of(void* x, const char* name)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_getvalueof(x, gensym(name), &ac, &av))
        return "error";
    std::string text = atoms_text(ac, av);
    if (av)
        sysmem_freeptr(av);
    return text;
}

// An attribute that holds its own value keeps it whatever the owner.
void hold_value(t_object* attr, t_atom v)
{
    object_method(attr, gensym("set"), nullptr, (void*)1, &v);
}

std::vector<t_symbol*> heard_messages()
{
    std::vector<t_symbol*> out;
    for (const auto& h : g_heard)
        out.push_back(h.msg);
    return out;
}

// Each test gets a new object of the shared class and empty records. x does not hear its own
// notifications until listen() is called, so setup steps can be kept out of g_heard.
struct AttrDispatch : ::testing::Test {
    void SetUp() override
    {
        g_heard.clear();
        g_dumped.clear();
        x = (Thing*)object_alloc(thing_class());
    }
    void TearDown() override { object_free(x); }

    // The object hears its own notifications, as a client would.
    void listen() { object_obex_autostimulate_set(x, 1); }

    Thing* x = nullptr;
};

// ---- by message ----

struct MessageCase {
    const char* name;
    std::vector<t_atom> set;
    const char* dumped;
};

TEST_F(AttrDispatch, ASetMessageWritesAndAGetMessageAnswersThroughDumpout)
{
    // The rows run in order on one object. A float written to a long loses its fraction, 3.9
    // becoming 3. Six values for "steps" are cut to the first four, and one value for "curve"
    // leaves the other two at 0.
    const MessageCase cases[] = {
        {"count", {L(7)}, "count 7"},
        {"count", {F(3.9)}, "count 3"},
        {"level", {F(0.25)}, "level 0.25"},
        {"level", {L(2)}, "level 2"},
        {"mode", {S("loop")}, "mode loop"},
        {"gain", {F(0.5)}, "gain 0.5"},
        {"steps", {L(1), L(2)}, "steps 1 2"},
        {"steps", {L(1), L(2), L(3), L(4), L(5), L(6)}, "steps 1 2 3 4"},
        {"curve", {F(1.5)}, "curve 1.5 0 0"},
    };
    for (const auto& c : cases) {
        g_dumped.clear();
        // The call takes a pointer to non-const atoms and the row is const, so it works on a copy.
        std::vector<t_atom> atoms = c.set;
        EXPECT_EQ(object_method_typed(x, gensym(c.name), (long)atoms.size(), atoms.data(),
                                      nullptr),
                  0)
            << c.name;
        std::string get = std::string("get") + c.name;
        EXPECT_EQ(object_method_typed(x, gensym(get.c_str()), 0, nullptr, nullptr), 0);
        // An ASSERT, because the checks after it index the first record and must not run on an
        // empty vector.
        ASSERT_EQ(g_dumped.size(), 1u) << c.name;
        EXPECT_EQ(g_dumped[0].from, x);
        EXPECT_EQ(g_dumped[0].text, c.dumped);
    }
}

// typedmess has no return value to check here, so the field and the dumpout record show that both
// messages arrived.
TEST_F(AttrDispatch, TypedmessReachesTheSameAccessors)
{
    t_atom v = L(12);
    typedmess((t_object*)x, gensym("count"), 1, &v);
    EXPECT_EQ(x->count, 12);
    typedmess((t_object*)x, gensym("getcount"), 0, nullptr);
    ASSERT_EQ(g_dumped.size(), 1u);
    EXPECT_EQ(g_dumped[0].text, "count 12");
}

TEST_F(AttrDispatch, UntypedMessagesCallTheGetterAndSetterDirectly)
{
    t_atom v = L(21);
    // The untyped form hands its arguments straight to the accessor: the count cast to void*, then
    // the address of the atoms.
    object_method(x, gensym("count"), (void*)1, &v);
    EXPECT_EQ(x->count, 21);
    long ac = 0;
    t_atom* av = nullptr;
    // Called this way the getter fills the caller's count and pointer instead of sending the
    // answer to dumpout. The atoms are then the caller's to free.
    object_method(x, gensym("getcount"), &ac, &av);
    EXPECT_EQ(atoms_text(ac, av), "21");
    sysmem_freeptr(av);
}

TEST_F(AttrDispatch, ASetFilterClipsWhatMessagesWrite)
{
    // Above the range, below it and inside it: 50 becomes 10, -3 becomes 0, and 7.6 stays in range
    // but loses its fraction in the long field.
    const std::pair<t_atom, t_atom_long> cases[] = {{L(50), 10}, {L(-3), 0}, {F(7.6), 7}};
    for (const auto& c : cases) {
        t_atom v = c.first;
        object_method_typed(x, gensym("clipped"), 1, &v, nullptr);
        EXPECT_EQ(x->clipped, c.second);
    }
}

TEST_F(AttrDispatch, SettingByMessageOrByNameNotifiesAndReadingDoesNot)
{
    listen();
    t_object* count = object_attr_get(x, gensym("count"));
    t_atom v = L(3);
    // Three ways of setting follow: typed message, untyped message and by name. Each must notify
    // once, even though the value is 3 each time and does not change after the first.
    object_method_typed(x, gensym("count"), 1, &v, nullptr);
    object_method(x, gensym("count"), (void*)1, &v);
    object_attr_setvalueof(x, gensym("count"), 1, &v);
    object_method_typed(x, gensym("getcount"), 0, nullptr, nullptr);
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(x, gensym("count"), &ac, &av);
    sysmem_freeptr(av);

    // Three sets and two reads give three records, so the reads added none.
    ASSERT_EQ(g_heard.size(), 3u);
    for (const auto& h : g_heard) {
        EXPECT_EQ(h.msg, gensym("attr_modified"));
        EXPECT_EQ(h.sender, x);
        EXPECT_EQ(h.data, count);
    }
}

TEST_F(AttrDispatch, AnAttachedClientHearsTheChange)
{
    // Names in a namespace are shared by the whole process, so a unique one keeps this
    // registration apart from others.
    t_symbol* name = gensym(unique_name("attr_dispatch_registered").c_str());
    ASSERT_EQ(object_register(gensym("nobox"), name, x), x);
    Thing* client = (Thing*)object_alloc(thing_class());
    ASSERT_EQ(object_attach(gensym("nobox"), name, client), x);
    t_atom v = L(4);
    object_method_typed(x, gensym("level"), 1, &v, nullptr);
    // x does not listen to itself in this test, so the one record comes from the attached client.
    // Its sender is x, not the client.
    ASSERT_EQ(heard_messages(), std::vector<t_symbol*>{gensym("attr_modified")});
    EXPECT_EQ(g_heard[0].sender, x);
    EXPECT_EQ(g_heard[0].data, object_attr_get(x, gensym("level")));
    // Detached before it is freed, so x no longer holds a client that is gone.
    object_detach(gensym("nobox"), name, client);
    object_free(client);
}

TEST_F(AttrDispatch, UsersCannotSetOrReadWhatTheFlagsForbid)
{
    PostCapture posts;
    t_atom v = L(9);
    // The flag 0x200 makes the message unknown to the object: the field stays 0 and the refusal is
    // posted. "gethidden" fares the same through 0x100.
    object_method_typed(x, gensym("secret"), 1, &v, nullptr);
    EXPECT_EQ(x->secret, 0);
    object_method_typed(x, gensym("gethidden"), 0, nullptr, nullptr);
    EXPECT_TRUE(g_dumped.empty());
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"doesn't understand \"secret\"",
                                                       "doesn't understand \"gethidden\""}));

    EXPECT_EQ(object_attr_usercanset(x, gensym("secret")), 0);
    // The two flags are independent. "secret" can be read but not set, and a missing attribute
    // allows neither.
    EXPECT_NE(object_attr_usercanget(x, gensym("secret")), 0);
    EXPECT_EQ(object_attr_usercanget(x, gensym("hidden")), 0);
    EXPECT_NE(object_attr_usercanset(x, gensym("count")), 0);
    EXPECT_EQ(object_attr_usercanget(x, gensym("nosuch")), 0);
    EXPECT_EQ(object_attr_usercanset(x, gensym("nosuch")), 0);

    // By name, the code of the object itself still may.
    EXPECT_EQ(object_attr_setvalueof(x, gensym("secret"), 1, &v), 0);
    EXPECT_EQ(x->secret, 9);
}

TEST_F(AttrDispatch, ANameBeginningWithGetIsReadByItsRestSoNoMessageSetsIt)
{
    // Both results start with values that would be wrong, so the checks show that a failed lookup
    // clears them and does not just leave them alone.
    void* attr = (void*)1;
    long get = 1;
    // The name is taken as "get" followed by "ter". No attribute has that name, so there is no
    // accessor, although "getter" itself exists and can be reached by name.
    EXPECT_EQ(object_attr_method((t_object*)x, gensym("getter"), &attr, &get), nullptr);
    EXPECT_EQ(attr, nullptr);
    EXPECT_EQ(get, 0);
    t_atom v = L(5);
    EXPECT_EQ(object_attr_setvalueof(x, gensym("getter"), 1, &v), 0);
    EXPECT_EQ(x->getter, 5);
    EXPECT_EQ(value_of(x, "getter"), "5");
}

TEST_F(AttrDispatch, AccessorLookupNamesTheAttributeAndTheKind)
{
    void* attr = nullptr;
    long get = 0;
    EXPECT_NE(object_attr_method((t_object*)x, gensym("getlevel"), &attr, &get), nullptr);
    EXPECT_EQ(attr, object_attr_get(x, gensym("level")));
    EXPECT_EQ(get, 1);
    // attr and get are overwritten by each call. Here get goes from 1 to 0, because the plain name
    // stands for the setter.
    EXPECT_NE(class_attr_method(thing_class(), gensym("level"), &attr, &get), nullptr);
    EXPECT_EQ(attr, class_attr_get(thing_class(), gensym("level")));
    EXPECT_EQ(get, 0);
    EXPECT_EQ(class_attr_method(thing_class(), gensym("nosuch"), &attr, &get), nullptr);
    EXPECT_EQ(attr, nullptr);
}

// ---- values by name ----

TEST_F(AttrDispatch, AReadFillsTheCallersArrayOrAllocates)
{
    x->level = 2.5;
    t_atom mine[2];
    // On the way in this is the room in the caller's array, on the way out the number of atoms
    // written: 2 becomes 1. The pointer is left as it was, so there is nothing to free.
    long ac = 2;
    t_atom* av = mine;
    EXPECT_EQ(object_attr_getvalueof(x, gensym("level"), &ac, &av), 0);
    EXPECT_EQ(av, mine);
    EXPECT_EQ(atoms_text(ac, av), "2.5");
    EXPECT_EQ(value_of(x, "level"), "2.5");
}

TEST_F(AttrDispatch, MissingAttributesAndBadArgumentsGiveTheirCodes)
{
    PostCapture posts;
    t_atom v = L(1);
    long ac = 0;
    t_atom* av = nullptr;
    // -1 stands for an object or attribute that is not there, -2 for a missing place to put the
    // result. None of these calls may post anything.
    EXPECT_EQ(object_attr_getvalueof(nullptr, gensym("count"), &ac, &av), -1);
    EXPECT_EQ(object_attr_getvalueof(x, gensym("nosuch"), &ac, &av), -1);
    EXPECT_EQ(object_attr_getvalueof(x, gensym("count"), nullptr, &av), -2);
    EXPECT_EQ(object_attr_setvalueof(nullptr, gensym("count"), 1, &v), -1);
    EXPECT_EQ(object_attr_setvalueof(x, gensym("nosuch"), 1, &v), -1);
    EXPECT_EQ(object_attr_touch(x, gensym("nosuch")), -1);
    EXPECT_EQ(object_attr_get(nullptr, gensym("count")), nullptr);
    EXPECT_EQ(object_attr_get(x, gensym("nosuch")), nullptr);
    EXPECT_EQ(class_attr_get(nullptr, gensym("count")), nullptr);
    EXPECT_TRUE(posts.lines().empty());
}

TEST_F(AttrDispatch, TouchNotifiesAsIfSet)
{
    listen();
    // Writing the field directly tells nobody. Touching afterwards sends the notification a set
    // would have sent and leaves the 8 as it is.
    x->count = 8;
    EXPECT_EQ(object_attr_touch(x, gensym("count")), 0);
    ASSERT_EQ(heard_messages(), std::vector<t_symbol*>{gensym("attr_modified")});
    EXPECT_EQ(g_heard[0].data, object_attr_get(x, gensym("count")));
    EXPECT_EQ(x->count, 8);
}

TEST_F(AttrDispatch, TouchParseTouchesEveryNamedAttribute)
{
    listen();
    EXPECT_EQ(object_attr_touch_parse(x, "count level"), 0);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].data, object_attr_get(x, gensym("count")));
    EXPECT_EQ(g_heard[1].data, object_attr_get(x, gensym("level")));
    g_heard.clear();
    // An unknown name does not stop the rest. "mode" is still touched, which gives the one record,
    // and the failure shows in the return value alone.
    EXPECT_EQ(object_attr_touch_parse(x, "mode nosuch"), -1);
    EXPECT_EQ(g_heard.size(), 1u);
}

// ---- object-local attributes ----

TEST_F(AttrDispatch, ALocalAttributeHidesTheClassOneForNamesAndMessages)
{
    listen();
    // Made without an offset, so it keeps its value in itself. That lets the test tell it from the
    // class's "count", which would write the object's field.
    t_object* local = (t_object*)attribute_new("count", gensym("long"), 0, nullptr, nullptr);
    ASSERT_EQ(object_addattr(x, local), 0);
    ASSERT_EQ(heard_messages(), std::vector<t_symbol*>{gensym("attr_added")});
    EXPECT_EQ(g_heard[0].data, local);
    EXPECT_EQ(object_attr_get(x, gensym("count")), local);

    t_atom v = L(6);
    object_attr_setvalueof(x, gensym("count"), 1, &v);
    EXPECT_EQ(value_of(x, "count"), "6");
    // The second set goes by message, to show that dispatch finds the local attribute just as
    // lookup by name does.
    v = L(11);
    object_method_typed(x, gensym("count"), 1, &v, nullptr);
    EXPECT_EQ(value_of(x, "count"), "11");
    EXPECT_EQ(x->count, 0);  // the class attribute's field was never written

    object_method_typed(x, gensym("getcount"), 0, nullptr, nullptr);
    ASSERT_EQ(g_dumped.size(), 1u);
    EXPECT_EQ(g_dumped[0].text, "count 11");
}

TEST_F(AttrDispatch, ALocalAttributeIsReachedByMessage)
{
    // No class attribute has this name, so both messages must be resolved from the object's own
    // table.
    object_addattr(x, (t_object*)attribute_new("tag", gensym("symbol"), 0, nullptr, nullptr));
    t_atom v = S("blue");
    object_method_typed(x, gensym("tag"), 1, &v, nullptr);
    object_method_typed(x, gensym("gettag"), 0, nullptr, nullptr);
    ASSERT_EQ(g_dumped.size(), 1u);
    EXPECT_EQ(g_dumped[0].text, "tag blue");
}

TEST_F(AttrDispatch, NamesListClassAttributesThenLocalOnesNotAlreadyListed)
{
    t_class* c = test_keepclass(class_new(unique_name("attr_dispatch_names").c_str(), nullptr,
                                          nullptr, sizeof(Thing), nullptr, 0));
    class_obexoffset_set(c, offsetof(Thing, obex));
    class_addattr(c, offset_attr("a", "long", 0, offsetof(Thing, count)));
    class_addattr(c, offset_attr("b", "long", 0, offsetof(Thing, secret)));
    class_register(gensym("nobox"), c);
    void* y = object_alloc(c);

    long count = 0;
    t_symbol** names = nullptr;
    // The order of class names is read from the class's table and not written out, since the table
    // decides it. Only the local "c" is known to follow.
    hashtab_getkeys(c->c_attributes, &count, &names);
    std::vector<t_symbol*> expected(names, names + count);
    sysmem_freeptr(names);
    expected.push_back(gensym("c"));

    // Hides the class attribute of the same name and therefore must not be listed a second time.
    object_addattr(y, (t_object*)attribute_new("b", gensym("long"), 0, nullptr, nullptr));
    object_addattr(y, (t_object*)attribute_new("c", gensym("long"), 0, nullptr, nullptr));
    count = 0;
    names = nullptr;
    object_attr_getnames(y, &count, &names);
    EXPECT_EQ(std::vector<t_symbol*>(names, names + count), expected);
    sysmem_freeptr(names);
    object_free(y);
}

TEST_F(AttrDispatch, NamesOfAClassWithoutAttributeDispatchAreNone)
{
    t_class* c = test_keepclass(class_new(unique_name("attr_dispatch_noattrs").c_str(), nullptr,
                                          nullptr, sizeof(Thing), nullptr, 0));
    class_addattr(c, offset_attr("a", "long", 0, offsetof(Thing, count)));
    // Set before the class is registered. The attribute "a" is still in the class's table, but the
    // flag switches off both the list of names and the lookup by message.
    c->c_flags |= CLASS_FLAG_NOATTRIBUTES;
    class_register(gensym("nobox"), c);
    void* y = object_alloc(c);
    long count = 5;
    // A pointer that is not null but is no list of names, and a count of 5 beside it, make it
    // visible that the call resets both.
    t_symbol** names = (t_symbol**)&count;
    object_attr_getnames(y, &count, &names);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(object_attr_method((t_object*)y, gensym("a"), nullptr, nullptr), nullptr);
    object_free(y);
}

TEST_F(AttrDispatch, DeletingNotifiesWhileTheAttributeStillExistsThenFreesIt)
{
    t_object* local = (t_object*)attribute_new("count", gensym("long"), 0, nullptr, nullptr);
    object_addattr(x, local);
    // Turned on after the attribute was added, so "attr_added" does not get into the record.
    listen();
    EXPECT_EQ(object_deleteattr(x, gensym("count")), 0);
    ASSERT_EQ(heard_messages(), std::vector<t_symbol*>{gensym("attr_deleted")});
    // The attribute has been freed by now, so its address is compared and never followed.
    EXPECT_EQ(g_heard[0].data, local);
    EXPECT_TRUE(g_heard[0].data_still_reachable);
    // The class attribute is visible again.
    EXPECT_EQ(object_attr_get(x, gensym("count")), class_attr_get(thing_class(), gensym("count")));
    // The local one is gone, and a class attribute cannot be deleted through an object, so the
    // same call now fails.
    EXPECT_EQ(object_deleteattr(x, gensym("count")), -1);
}

TEST_F(AttrDispatch, ChuckingRemovesWithoutFreeing)
{
    t_object* local = (t_object*)attribute_new("tag", gensym("long"), 0, nullptr, nullptr);
    object_addattr(x, local);
    EXPECT_EQ(object_chuckattr(x, gensym("tag")), 0);
    EXPECT_EQ(object_attr_get(x, gensym("tag")), nullptr);
    // Reads the header of the removed attribute, which is allowed only because chucking leaves it
    // alive. From then on it belongs to the caller, who frees it below.
    EXPECT_EQ(local->magic, KIV_OBJECT_MAGIC);
    object_free(local);
}

TEST_F(AttrDispatch, LocalTableCallsGiveTheirCodes)
{
    t_object* nameless = (t_object*)attribute_new("", gensym("long"), 0, nullptr, nullptr);
    EXPECT_EQ(object_deleteattr(x, gensym("tag")), -1);  // no local table yet
    EXPECT_EQ(object_chuckattr(x, gensym("tag")), -1);
    // Refused calls do not take the attribute over. The same one is offered again and again here
    // and freed once at the end.
    EXPECT_EQ(object_addattr(nullptr, nameless), -2);
    EXPECT_EQ(object_addattr(x, nullptr), -2);
    EXPECT_EQ(object_addattr(x, nameless), -2);
    EXPECT_EQ(class_addattr(nullptr, nameless), -2);
    EXPECT_EQ(class_addattr(thing_class(), nameless), -2);
    EXPECT_EQ(object_deleteattr(nullptr, gensym("tag")), -2);
    EXPECT_EQ(object_deleteattr(x, nullptr), -2);
    EXPECT_EQ(object_chuckattr(x, nullptr), -2);
    object_free(nameless);

    // An object that cannot carry an extended header has no room for a table.
    t_class* c = test_keepclass(class_new(unique_name("attr_dispatch_noobex").c_str(), nullptr,
                                          nullptr, sizeof(Thing), nullptr, 0));
    // Set before registration and before an object is made. Without an extended header there is
    // nowhere to hang a local table, so the add gives -1 and the attribute stays with the caller.
    c->c_noheader = 1;
    class_register(gensym("nobox"), c);
    void* bare = object_alloc(c);
    t_object* attr = (t_object*)attribute_new("tag", gensym("long"), 0, nullptr, nullptr);
    EXPECT_EQ(object_addattr(bare, attr), -1);
    object_free(attr);
    object_free(bare);
}

TEST_F(AttrDispatch, ApplyingATableAddsACloneOfEachAttribute)
{
    listen();
    t_hashtab* table = hashtab_new(0);
    t_object* a = (t_object*)attribute_new("label", gensym("symbol"), 0, nullptr, nullptr);
    t_atom v = S("Volume");
    // The value has to be there before the table is applied, because the clone takes it along.
    hold_value(a, v);
    hashtab_store(table, gensym("label"), a);
    EXPECT_EQ(object_attrhash_apply((t_object*)x, table), 0);
    t_object* clone = object_attr_get(x, gensym("label"));
    ASSERT_NE(clone, nullptr);
    // The object gets a clone and not the table's own attribute, so one table can be applied to
    // many objects without their values being tied together.
    EXPECT_NE(clone, a);
    EXPECT_EQ(value_of(x, "label"), "Volume");
    EXPECT_EQ(heard_messages(), std::vector<t_symbol*>{gensym("attr_added")});
    // No table means nothing to add and counts as success, whereas a null object is an error.
    EXPECT_EQ(object_attrhash_apply((t_object*)x, nullptr), 0);
    EXPECT_EQ(object_attrhash_apply(nullptr, table), -2);
    object_free(table);
}

// ---- sticky attributes of attributes ----

TEST(AttrSticky, ClassAttributesAddedWhileAStickyIsSetGetItsClone)
{
    t_class* c = test_keepclass(class_new(unique_name("attr_dispatch_sticky").c_str(), nullptr,
                                          nullptr, sizeof(Thing), nullptr, 0));
    t_object* label = (t_object*)attribute_new("category", gensym("symbol"), 0, nullptr, nullptr);
    t_atom v = S("Behavior");
    hold_value(label, v);
    // From here until the clearing below, each attribute added to the class receives a clone of
    // "category". The value was set beforehand so that the clone has it.
    class_sticky(c, gensym("sticky_attr"), gensym("category"), label);
    t_object* first = offset_attr("a", "long", 0, offsetof(Thing, count));
    class_addattr(c, first);
    // With null for the name the stickies of this kind are cleared, so the attribute added next
    // must come out without a category.
    class_sticky_clear(c, gensym("sticky_attr"), nullptr);
    t_object* second = offset_attr("b", "long", 0, offsetof(Thing, secret));
    class_addattr(c, second);

    t_object* given = object_attr_get(first, gensym("category"));
    ASSERT_NE(given, nullptr);
    EXPECT_NE(given, label);
    EXPECT_EQ(value_of(first, "category"), "Behavior");
    EXPECT_EQ(object_attr_get(second, gensym("category")), nullptr);
}

// ---- class hooks ----

struct Hooked {
    t_object ob;
    t_hashtab* obex;
    // The object that holds the value of "count" on behalf of this one; hooked_attr_gettarget
    // returns it.
    Thing* other;
};

// The hook receives just the object and a name, so the attribute it supplies is kept in a global.
// SetUp makes it and TearDown frees it.
t_object* g_dynamic = nullptr;
int g_attr_get_calls = 0;

// Null for any other name means the class has nothing to supply. Calls are counted so that a test
// can show when the tables were enough.
t_object* hooked_attr_get(Hooked*, t_symbol* name)
{
    g_attr_get_calls++;
    return name == gensym("dynamic") ? g_dynamic : nullptr;
}

// Sends "count" to the other object and leaves other names with x itself.
void* hooked_attr_gettarget(Hooked* x, t_symbol* name)
{
    return name == gensym("count") ? (void*)x->other : (void*)x;
}

// The array is allocated for the caller, who frees it, as the test of the name list does.
t_kiv_err hooked_attr_getnames(Hooked*, long* count, t_symbol*** names)
{
    *count = 1;
    *names = (t_symbol**)sysmem_newptr(sizeof(t_symbol*));
    (*names)[0] = gensym("dynamic");
    return 0;
}

void hooked_notify(Hooked* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    // Records x as the sender whatever it was told, so a record from here shows which object was
    // listening.
    g_heard.push_back({msg, x, data, false});
}

t_class* hooked_class()
{
    // A static is initialised once, so the fixed class name is registered a single time however
    // many tests run.
    static t_class* c = [] {
        t_class* k = test_keepclass(class_new("attr_dispatch_hooked", nullptr, nullptr,
                                              sizeof(Hooked), nullptr, 0));
        class_obexoffset_set(k, offsetof(Hooked, obex));
        class_addmethod(k, M(hooked_attr_get), "attr_get", A_CANT, 0);
        class_addmethod(k, M(hooked_attr_gettarget), "attr_gettarget", A_CANT, 0);
        class_addmethod(k, M(hooked_attr_getnames), "attr_getnames", A_CANT, 0);
        class_addmethod(k, M(hooked_notify), "notify", A_CANT, 0);
        // The offset is that of a field in Thing, not in Hooked. It is right only because the
        // target hook redirects "count" to a Thing; applied to x it would miss.
        class_addattr(k, offset_attr("count", "long", 0, offsetof(Thing, count)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct AttrHooks : ::testing::Test {
    void SetUp() override
    {
        g_heard.clear();
        g_attr_get_calls = 0;
        g_dynamic = (t_object*)attribute_new("dynamic", gensym("long"), 0, nullptr, nullptr);
        other = (Thing*)object_alloc(thing_class());
        x = (Hooked*)object_alloc(hooked_class());
        x->other = other;
    }
    void TearDown() override
    {
        // The objects go before the attribute the hook supplies, so the hook never has a freed one
        // to hand out while they are being freed.
        object_free(x);
        object_free(other);
        object_free(g_dynamic);
    }
    Hooked* x = nullptr;
    Thing* other = nullptr;
};

TEST_F(AttrHooks, TheClassSuppliesAttributesTheTablesLack)
{
    EXPECT_EQ(object_attr_get(x, gensym("dynamic")), g_dynamic);
    EXPECT_EQ(object_attr_get(x, gensym("count")), class_attr_get(hooked_class(), gensym("count")));
    // Two lookups were made, and the one for "count" was answered by the class's table, which
    // leaves a single hook call for "dynamic".
    EXPECT_EQ(g_attr_get_calls, 1);  // found in the table: no hook call
    t_atom v = L(3);
    EXPECT_EQ(object_attr_setvalueof(x, gensym("dynamic"), 1, &v), 0);
    EXPECT_EQ(value_of(x, "dynamic"), "3");
}

TEST_F(AttrHooks, TheTargetHoldsTheValueAndBothObjectsHearOfTheSet)
{
    // Both must listen, as the set is announced for the object that was addressed and for the one
    // that holds the value, in that order.
    object_obex_autostimulate_set(x, 1);
    object_obex_autostimulate_set(other, 1);
    t_atom v = L(42);
    EXPECT_EQ(object_attr_setvalueof(x, gensym("count"), 1, &v), 0);
    EXPECT_EQ(other->count, 42);
    EXPECT_EQ(value_of(x, "count"), "42");
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].sender, x);
    EXPECT_EQ(g_heard[1].sender, other);
    // A name the hook does not redirect has the object itself as its target.
    EXPECT_EQ(object_attr_gettarget(x, gensym("dynamic")), x);
}

TEST_F(AttrHooks, TheClassSuppliesTheNameListAndTheHooksAreKept)
{
    // The hooks are looked up when first needed and then stored in the class, so each kind of call
    // has to be made before the stored pointers are checked.
    object_attr_get(x, gensym("dynamic"));
    object_attr_gettarget(x, gensym("count"));
    long count = 0;
    t_symbol** names = nullptr;
    object_attr_getnames(x, &count, &names);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(names[0], gensym("dynamic"));
    sysmem_freeptr(names);
    EXPECT_EQ(hooked_class()->c_attr_get, M(hooked_attr_get));
    EXPECT_EQ(hooked_class()->c_attr_gettarget, M(hooked_attr_gettarget));
    EXPECT_EQ(hooked_class()->c_attr_getnames, M(hooked_attr_getnames));
}

TEST_F(AttrDispatch, AClassWithoutHooksRemembersItHasNone)
{
    object_attr_get(x, gensym("nosuch"));
    object_attr_gettarget(x, gensym("count"));
    long count = 0;
    t_symbol** names = nullptr;
    object_attr_getnames(x, &count, &names);
    sysmem_freeptr(names);
    // A hook that was looked for and not found is stored as -1, which tells it from one not looked
    // for yet and spares later calls the search.
    const method none = (method)(intptr_t)-1;
    EXPECT_EQ(thing_class()->c_attr_get, none);
    EXPECT_EQ(thing_class()->c_attr_gettarget, none);
    EXPECT_EQ(thing_class()->c_attr_getnames, none);
}

// ---- get<name> methods and dumpout ----

TEST(AttrDumpout, WrappingAddsAGetMethodForEachReadableAttribute)
{
    // A class of its own, because wrapping adds methods and would change the shared one.
    t_class* c = make_thing_class();
    EXPECT_EQ(class_dumpout_wrap(c), 0);
    // class_method answers a missing method with method_false and not with null, so that is what
    // to compare with.
    EXPECT_NE(class_method(c, gensym("getcount")), (method)method_false);
    EXPECT_EQ(class_method(c, gensym("gethidden")), (method)method_false);
    Thing* x = (Thing*)object_alloc(c);
    x->count = 5;
    g_dumped.clear();
    object_method_typed(x, gensym("getcount"), 0, nullptr, nullptr);
    ASSERT_EQ(g_dumped.size(), 1u);
    EXPECT_EQ(g_dumped[0].text, "count 5");
    // Three names that lead to no value: nothing after "get", no "get" at all, and an attribute
    // that does not exist.
    EXPECT_EQ(object_attr_dumpout((t_object*)x, gensym("get"), 0, nullptr), -1);
    EXPECT_EQ(object_attr_dumpout((t_object*)x, gensym("count"), 0, nullptr), -1);
    EXPECT_EQ(object_attr_dumpout((t_object*)x, gensym("getnosuch"), 0, nullptr), -1);
    object_free(x);

    t_class* bare = test_keepclass(class_new(unique_name("attr_dispatch_bare").c_str(), nullptr,
                                             nullptr, sizeof(Thing), nullptr, 0));
    // This class was given no attributes, so there is nothing to wrap. That is -1, while a null
    // class is -2.
    EXPECT_EQ(class_dumpout_wrap(bare), -1);
    EXPECT_EQ(class_dumpout_wrap(nullptr), -2);
}

TEST(AttrDumpout, WithoutADumpoutMethodAGetAnswersNothing)
{
    t_class* c = test_keepclass(class_new(unique_name("attr_dispatch_mute").c_str(), nullptr,
                                          nullptr, sizeof(Thing), nullptr, 0));
    class_addattr(c, offset_attr("count", "long", 0, offsetof(Thing, count)));
    class_register(gensym("nobox"), c);
    void* y = object_alloc(c);
    g_dumped.clear();
    object_attr_getdump(y, gensym("getcount"), 0, nullptr);
    // Shorter than the prefix "get", so there is no attribute name to cut out of it; the call must
    // simply do nothing.
    object_attr_getdump(y, gensym("ge"), 0, nullptr);
    EXPECT_TRUE(g_dumped.empty());
    object_free(y);
}

// ---- a setter that calls a method ----

TEST_F(AttrDispatch, ATypedfunSetterCallsTheMethodObjectItHolds)
{
    t_object* attr = (t_object*)attribute_new("levels", gensym("long"), 0, nullptr,
                                              M(attr_typedfun_set));
    // The setter finds what to call in an attribute of this name on the attribute itself, which
    // must therefore be added and filled before a value is set.
    t_object* typedfun = (t_object*)attribute_new("typedfun", gensym("object"), 0, nullptr,
                                                  nullptr);
    object_addattr(attr, typedfun);
    t_method_object* mo = method_object_new(M(thing_receive), "receive", A_GIMME, 0);
    t_atom held;
    atom_setobj(&held, mo);
    object_attr_setvalueof(attr, gensym("typedfun"), 1, &held);
    object_addattr(x, attr);

    t_atom v[2] = {L(4), L(9)};
    object_method_typed(x, gensym("levels"), 2, v, nullptr);
    // The first value is 4 and two values came, so 4 * 1000 + 2 shows that the whole list reached
    // the method.
    EXPECT_EQ(x->received, 4002);
    object_free(mo);
}

TEST_F(AttrDispatch, ATypedfunSetterWithoutAMethodObjectSaysSo)
{
    PostCapture posts;
    t_object* attr = (t_object*)attribute_new("levels", gensym("long"), 0, nullptr,
                                              M(attr_typedfun_set));
    t_atom v = L(1);
    // Having nothing to call is posted but still returns 0. A null attribute gives -2 and posts
    // nothing, which is why two messages are expected in all and not three.
    EXPECT_EQ(attr_typedfun_set(x, attr, 1, &v), 0);
    EXPECT_EQ(attr_typedfun_set(x, nullptr, 1, &v), -2);

    // Any other object held there has no entry to call either.
    object_addattr(attr, (t_object*)attribute_new("typedfun", gensym("object"), 0, nullptr,
                                                  nullptr));
    // A real object of another kind: the setter has to look at what it holds, since a pointer that
    // is not null is not enough.
    t_hashtab* stranger = hashtab_new(0);
    t_atom held;
    atom_setobj(&held, stranger);
    hold_value(object_attr_get(attr, gensym("typedfun")), held);
    EXPECT_EQ(attr_typedfun_set(x, attr, 1, &v), 0);
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"attr_typedfun_set: no method object",
                                                       "attr_typedfun_set: no method object"}));
    object_free(stranger);
    object_free(attr);
}

// ---- the prototype ----

TEST(AttrPrototype, BuildingVisitsEveryAttribute)
{
    t_class* c = test_keepclass(class_new(unique_name("attr_dispatch_proto").c_str(), nullptr,
                                          nullptr, sizeof(Thing), nullptr, 0));
    t_object* attr = offset_attr("count", "long", 0, offsetof(Thing, count));
    // Gives the attribute a "default" of its own, so that the build meets one attribute with a
    // default and one without.
    object_addattr(attr, (t_object*)attribute_new("default", gensym("long"), 0, nullptr, nullptr));
    class_addattr(c, attr);
    class_addattr(c, offset_attr("level", "float64", 0, offsetof(Thing, level)));
    EXPECT_EQ(class_buildprototype(c), 0);
    EXPECT_EQ(class_buildprototype(nullptr), -2);
}

// ---- the value protocol ----

struct AttrValues : ::testing::Test {
    // There is no object here as in AttrDispatch, because these tests need classes with different
    // value methods and make their own objects.
    void SetUp() override { g_heard.clear(); }
};

TEST_F(AttrValues, AnObjectWithoutTheProtocolNamesItsClass)
{
    t_class* c = thing_class();
    void* y = object_alloc(c);
    // The class name is unique to each run, so the expected text is built from the class.
    std::string expected = std::string("object (") + c->c_sym->name + ")";
    long ac = 0;
    t_atom* av = nullptr;
    EXPECT_EQ(object_getvalueof(y, &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atoms_text(ac, av), expected);
    sysmem_freeptr(av);

    t_atom mine[3];
    // Three atoms of room go in and a count of 1 comes out, with the pointer still at the caller's
    // array.
    ac = 3;
    av = mine;
    EXPECT_EQ(object_getvalueof_default(y, &ac, &av), 0);
    EXPECT_EQ(av, mine);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(atoms_text(ac, av), expected);
    EXPECT_EQ(object_getvalueof_default(y, nullptr, &av), -2);
    EXPECT_EQ(object_getvalueof(y, &ac, nullptr), -2);
    object_free(y);
}

TEST_F(AttrValues, SettingCallsTheMethodThenNotifies)
{
    Thing* y = (Thing*)object_alloc(make_thing_class(with::value_protocol));
    object_obex_autostimulate_set(y, 1);
    t_atom v = L(13);
    // A call without values or without an array is turned away before the method is called and
    // before anyone is told, as the empty record and the zero count show.
    EXPECT_EQ(object_setvalueof(y, 0, &v), -2);
    EXPECT_EQ(object_setvalueof(y, 1, nullptr), -2);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(y->values_set, 0);

    EXPECT_EQ(object_setvalueof(y, 1, &v), 0);
    EXPECT_EQ(y->values_set, 1);
    ASSERT_EQ(heard_messages(), std::vector<t_symbol*>{gensym("setvalueof")});
    // This notification carries no data, unlike those for attributes, which pass the attribute.
    EXPECT_EQ(g_heard[0].data, nullptr);

    long ac = 0;
    t_atom* av = nullptr;
    EXPECT_EQ(object_getvalueof(y, &ac, &av), 0);
    EXPECT_EQ(atoms_text(ac, av), "13");
    sysmem_freeptr(av);
    object_free(y);
}

TEST_F(AttrValues, TheExtendedCallsPreferTheExtendedMethods)
{
    // A number in the shape of a pointer: the extended methods add it to the count and never
    // follow it.
    void* extra = (void*)(t_ptr_int)100;
    t_atom v = L(2);
    for (with kind : {with::value_protocol, with::value_protocol_ext}) {
        g_heard.clear();
        bool ext = kind == with::value_protocol_ext;
        Thing* y = (Thing*)object_alloc(make_thing_class(kind));
        object_obex_autostimulate_set(y, 1);
        EXPECT_EQ(object_setvalueof_ext(y, 1, &v, extra), 0);
        // With the extended method 2 + 100 is stored. With the plain one the extra is dropped and
        // 2 remains.
        EXPECT_EQ(y->count, ext ? 102 : 2);
        EXPECT_EQ(heard_messages(), std::vector<t_symbol*>{gensym("setvalueof")});
        long ac = 0;
        t_atom* av = nullptr;
        EXPECT_EQ(object_getvalueof_ext(y, &ac, &av, extra), 0);
        // The extended getter adds the 100 again to the stored 102, which gives 202, so setting
        // and reading are each shown to have used their extended form.
        EXPECT_EQ(atoms_text(ac, av), ext ? "202" : "2");
        sysmem_freeptr(av);
        EXPECT_EQ(object_setvalueof_ext(y, 0, &v, extra), -2);
        EXPECT_EQ(object_getvalueof_ext(y, nullptr, &av, extra), -2);
        object_free(y);
    }
}

}  // namespace
