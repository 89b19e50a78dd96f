// inlets_test.cpp: making inlets and outlets, the compatibility check when
// connecting, the incoming lists, list spreading, the inlet objects'
// forwarding, the owner's obex riding in the heading inlet, and freeing.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kernel/inlets_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/jpatchline.h"
#include "kiv/inlets.h"
#include "kiv/kernel.h"
#include "kiv/outlets.h"
#include "object/object_internal.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

namespace {

// What the probes heard, in order of arrival. All handlers share it, so one comparison checks both
// which objects were reached and in what order. SetUp clears it for each test, and tests with
// several phases clear it between them.
std::vector<std::string> g_log;

// The receiver used throughout. The tag is a borrowed pointer that has to outlive the probe;
// string literals are passed here. It tells apart probes of one class in the log.
struct probe {
    t_object ob;
    const char* tag;
};

std::string tag_of(probe* x) { return x->tag ? x->tag : "?"; }

// %g drops trailing zeros, so 1.0 reads "1" and 4.5 reads "4.5". std::to_string would give
// "1.000000" and the expected lines would not match.
std::string number_text(double f)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%g", f);
    return buf;
}

void p_bang(probe* x) { g_log.push_back(tag_of(x) + " bang"); }
void p_int(probe* x, t_atom_long v) { g_log.push_back(tag_of(x) + " int " + std::to_string(v)); }
void p_float(probe* x, double f) { g_log.push_back(tag_of(x) + " float " + number_text(f)); }
// The handlers in1, in2, ft1 and ft2 are what a numbered inlet calls on its owner: an int through
// intin(x, 1) arrives as in1, a float through floatin(x, 2) as ft2.
void p_in1(probe* x, t_atom_long v) { g_log.push_back(tag_of(x) + " in1 " + std::to_string(v)); }
void p_in2(probe* x, t_atom_long v) { g_log.push_back(tag_of(x) + " in2 " + std::to_string(v)); }
void p_ft1(probe* x, double f) { g_log.push_back(tag_of(x) + " ft1 " + number_text(f)); }
void p_ft2(probe* x, double f) { g_log.push_back(tag_of(x) + " ft2 " + number_text(f)); }
void p_fixfix(probe* x, t_atom_long a, t_atom_long b)
{
    g_log.push_back(tag_of(x) + " fixfix " + std::to_string(a) + " " + std::to_string(b));
}
// Logs the selector it was called with and the atom count, not the atoms. One function can
// therefore stand for list, anything and foo, and the log still shows which message came: "x foo
// 2" is foo with two atoms.
void p_gimme(probe* x, t_symbol* s, long ac, t_atom*)
{
    g_log.push_back(tag_of(x) + " " + s->name + " " + std::to_string(ac));
}
void p_userconnect(probe* x, t_outlet* o)
{
    g_log.push_back(tag_of(x) + " userconnect " + std::to_string(outlet_ordinal(o)));
}
// Logs whether each argument is present instead of its address, which would differ from run to
// run. The middle one is expected to be null; "?" in the log means that it was not.
void p_freelines(probe* x, t_object* box, void* nothing, void* which)
{
    g_log.push_back(tag_of(x) + " freelines " + (box ? "box" : "-") + " " +
                    (nothing ? "?" : "null") + " " + (which ? "that" : "-"));
}

// A handler and its argument types, at most two. A_NOTHING in type1 or type2 ends the list early
// when class_addmethod reads it.
struct method_entry {
    method fn;
    short type1;
    short type2;
};

// Maps a message name to its handler and types, so that a test can describe a class by names
// alone. It is built on first use and lives until the process ends, which lets callers keep
// references into it.
const std::map<std::string, method_entry>& method_table()
{
    static const std::map<std::string, method_entry> table = {
        {"bang", {(method)p_bang, A_NOTHING, A_NOTHING}},
        {"int", {(method)p_int, A_LONG, A_NOTHING}},
        {"float", {(method)p_float, A_FLOAT, A_NOTHING}},
        {"in1", {(method)p_in1, A_LONG, A_NOTHING}},
        {"in2", {(method)p_in2, A_LONG, A_NOTHING}},
        {"ft1", {(method)p_ft1, A_FLOAT, A_NOTHING}},
        {"ft2", {(method)p_ft2, A_FLOAT, A_NOTHING}},
        {"fixfix", {(method)p_fixfix, A_LONG, A_LONG}},
        {"list", {(method)p_gimme, A_GIMME, A_NOTHING}},
        {"anything", {(method)p_gimme, A_GIMME, A_NOTHING}},
        {"foo", {(method)p_gimme, A_GIMME, A_NOTHING}},
        {"userconnect", {(method)p_userconnect, A_CANT, A_NOTHING}},
        {"freelinesconnectedto", {(method)p_freelines, A_CANT, A_NOTHING}},
    };
    return table;
}

// One class per set of methods, named for it, made on first use.
t_class* probe_class(const std::string& name, const std::vector<std::string>& methods)
{
    static std::map<std::string, t_class*> made;
    // The lookup inserts a null entry for a new name, which is filled in at the end. The name
    // alone is the key: on a later call with the same name the methods are ignored, so a name has
    // to go with one set of methods throughout the program.
    if (t_class* c = made[name])
        return c;
    t_class* c = class_new(name.c_str(), nullptr, nullptr, (long)sizeof(probe), nullptr, 0);
    for (const auto& m : methods) {
        // at() throws for a name the table lacks, so a misspelt method stops the test instead of
        // making a class without it.
        const method_entry& entry = method_table().at(m);
        class_addmethod(c, entry.fn, m.c_str(), entry.type1, entry.type2, 0);
    }
    class_register(gensym("nobox"), c);
    made[name] = c;
    return c;
}

// It has a list method, so a list is not spread over the inlets, and it has anything but no foo,
// so foo arrives through anything. Tests that need other behaviour name a class of their own.
const std::vector<std::string> k_all = {"bang", "int", "float", "in1", "in2", "ft1", "ft2",
                                        "fixfix", "list", "anything", "userconnect"};

probe* new_probe(const char* tag, const std::string& classname = "hf_inlets_all",
                 const std::vector<std::string>& methods = k_all)
{
    probe* x = (probe*)object_alloc(probe_class(classname, methods));
    x->tag = tag;
    return x;
}

// Lacks list, which makes stdlist spread a list over the inlets, and lacks anything, so that atoms
// with no handler of their own are dropped. It also has no in2, so give it no int inlet numbered
// 2.
probe* new_nolist(const char* tag)
{
    return new_probe(tag, "hf_inlets_nolist", {"bang", "int", "float", "in1", "ft1", "ft2"});
}

// Owns the objects passed to keep and takes them down in two steps, cords first and objects after.
struct Inlets : ::testing::Test {
    std::vector<t_object*> made;

    void SetUp() override { g_log.clear(); }
    // The cord code removes connections before it frees what they lead to;
    // the tests do the same, while every end is still there.
    static void unwire(t_outlet* o)
    {
        // Takes the head record each time round, so the loop also ends when one receiver is
        // connected more than once: each outlet_rm removes a single record.
        while (o->o_connections)
            outlet_rm(o, o->o_connections->d_receiver);
    }
    // The first loop disconnects the outlets of everything kept, while all receivers still exist;
    // the second frees. Joined into one loop, an outlet could still lead to an object that an
    // earlier step had freed. The list mixes probes with loose inlets and outlets, hence the kind
    // tests: a loose outlet is unwired itself, a probe through its list, and a loose inlet has
    // nothing to unwire.
    void TearDown() override
    {
        for (t_object* x : made) {
            if (outlet_isoutlet(x))
                unwire((t_outlet*)x);
            else if (!inlet_isinlet(x))
                for (t_outlet* o = (t_outlet*)x->outlets; o; o = o->o_next)
                    unwire(o);
        }
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            object_free(*it);
    }
    // For objects that nothing else frees. An inlet or outlet in an object's list goes with that
    // object, so keeping it here as well would free it twice.
    template <typename T>
    T* keep(T* x)
    {
        made.push_back((t_object*)x);
        return x;
    }
};

// Goes from the head of the list, so the newest connection comes first unless the list was
// relinked. A receiver connected twice appears twice.
std::vector<void*> receivers_of(t_outlet* o)
{
    std::vector<void*> out;
    for (t_dll* d = o->o_connections; d; d = d->d_next)
        out.push_back(d->d_receiver);
    return out;
}

// ---- making ----

TEST_F(Inlets, OldInterfaceMakesRightToLeftAppendFormsLeftToRight)
{
    probe* x = keep(new_probe("x"));
    // The old calls put each new outlet at the front of the list, so the one made last has index
    // 0. The append calls further down put it at the end.
    t_outlet* made_first = c_outlet_new(&x->ob, ps_int);
    t_outlet* made_second = c_outlet_new(&x->ob, ps_bang);
    EXPECT_EQ(outlet_nth(&x->ob, 0), made_second);
    EXPECT_EQ(outlet_nth(&x->ob, 1), made_first);
    t_inlet* in_first = c_inlet_new(&x->ob, &x->ob, ps_int, gensym("in2"));
    t_inlet* in_second = c_inlet_new(&x->ob, &x->ob, ps_int, gensym("in1"));
    // Index 0 is the object's own leftmost inlet, so the made inlets start at 1. Outlets have no
    // such implied entry and start at 0.
    EXPECT_EQ(inlet_nth(&x->ob, 1), in_second);
    EXPECT_EQ(inlet_nth(&x->ob, 2), in_first);

    probe* y = keep(new_probe("y"));
    t_outlet* left = outlet_append(&y->ob, nullptr, ps_int);
    // The type comes from the third argument. Null there leaves the outlet untyped, whatever
    // symbol stands in the second.
    t_outlet* right = outlet_append(&y->ob, gensym("ignored"), nullptr);
    EXPECT_EQ(outlet_nth(&y->ob, 0), left);
    EXPECT_EQ(outlet_nth(&y->ob, 1), right);
    EXPECT_EQ(outlet_ordinal(right), 1);
    t_inlet* in_left = inlet_append(&y->ob, &y->ob, ps_int, gensym("in1"));
    t_inlet* in_right = inlet_append(&y->ob, &y->ob, ps_int, gensym("in2"));
    EXPECT_EQ(inlet_nth(&y->ob, 1), in_left);
    EXPECT_EQ(inlet_nth(&y->ob, 2), in_right);
    EXPECT_EQ(in_right->i_owner, &y->ob);
    EXPECT_EQ(left->o_type, ps_int);
    EXPECT_EQ(right->o_type, nullptr);
}

TEST_F(Inlets, AnOwnerlessOutletOrInletIsInNoList)
{
    t_outlet* o = c_outlet_new(nullptr, ps_int);
    t_inlet* in = c_inlet_new(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(outlet_ordinal(o), 0);
    PostCapture cap;
    // Without an owner there is no list to be taken out of, so freeing posts nothing. With an
    // owner set but no place in its list, the same call complains, as the last test shows.
    freeobject((t_object*)o);
    freeobject((t_object*)in);
    EXPECT_TRUE(cap.texts().empty());
}

TEST_F(Inlets, QueriesCountTheLeftmostInletAndStopAtTheEnds)
{
    probe* x = keep(new_probe("x"));
    EXPECT_EQ(inlet_count(&x->ob), 1);
    EXPECT_EQ(inlet_nth(&x->ob, 0), x);
    EXPECT_EQ(inlet_nth(&x->ob, 1), nullptr);
    EXPECT_EQ(inlet_nth(&x->ob, -1), nullptr);
    EXPECT_EQ(outlet_count(&x->ob), 0);
    EXPECT_EQ(outlet_nth(&x->ob, 0), nullptr);
    intin(x, 1);
    intin(x, 2);
    outlet_new(x, nullptr);
    // The two made inlets and the leftmost one give 3, with valid indices 0 to 2; index 3 is past
    // the end and gives null.
    EXPECT_EQ(inlet_count(&x->ob), 3);
    EXPECT_EQ(inlet_nth(&x->ob, 3), nullptr);
    EXPECT_EQ(outlet_count(&x->ob), 1);

    t_class* c = probe_class("hf_inlets_noinlet", {"int"});
    // With this flag the object has no leftmost inlet. The numbering does not close up: the first
    // made inlet still has index 1 although the count is then 1, so a loop from 0 to the count
    // would miss it.
    c->c_noinlet = 1;
    probe* y = keep((probe*)object_alloc(c));
    EXPECT_EQ(inlet_count(&y->ob), 0);
    inlet_new(y, nullptr);
    EXPECT_EQ(inlet_count(&y->ob), 1);
    EXPECT_EQ(inlet_getclass(), object_class(inlet_nth(&y->ob, 1)));
}

// ---- the compatibility check ----

struct CheckCase {
    const char* outlet_type;  // null: untyped
    const char* receiver;     // class of a probe, or "inlet:SEL" for an inlet accepting SEL
    bool accepted;
};

TEST_F(Inlets, ConnectingIsDecidedByTheOutletTypeAndTheReceiver)
{
    // The table in short: an untyped outlet connects to anything. A typed one needs a receiver
    // that takes its type or anything. Int and float stand in for each other, and a list outlet
    // also takes an int or float receiver. So int to float is accepted, int to bang is not, and
    // foo needs foo or anything. An inlet is judged by the type it accepts, not by the methods of
    // its owner.
    const CheckCase cases[] = {
        {nullptr, "none", true},       {nullptr, "inlet:bang", true},
        {"bang", "none", false},       {"bang", "bang", true},
        {"bang", "int", false},        {"bang", "anything", true},
        {"bang", "inlet:int", false},  {"bang", "inlet:", true},
        {"bang", "inlet:bang", true},  {"int", "none", false},
        {"int", "bang", false},        {"int", "int", true},
        {"int", "float", true},        {"int", "anything", true},
        {"int", "inlet:float", true},  {"int", "inlet:bang", false},
        {"float", "int", true},        {"float", "float", true},
        {"float", "inlet:int", true},  {"list", "int", true},
        {"list", "float", true},       {"list", "bang", false},
        {"list", "inlet:int", true},   {"list", "inlet:float", true},
        {"list", "inlet:bang", false}, {"foo", "int", false},
        {"foo", "anything", true},     {"foo", "inlet:foo", true},
        {"foo", "inlet:int", false},   {"foo", "foo", true},
    };
    probe* owner = keep(new_probe("owner"));
    probe* host = keep(new_probe("host"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.outlet_type ? c.outlet_type : "untyped") + " -> " + c.receiver);
        // The outlet is made loose and its owner is set by hand, which gives the check an owner
        // without touching the owner's list. The field is cleared again at the end of the round,
        // since freeing an outlet that its owner does not list posts a complaint.
        t_outlet* o = keep(c_outlet_new(nullptr, c.outlet_type ? gensym(c.outlet_type) : nullptr));
        o->o_owner = &owner->ob;
        std::string r = c.receiver;
        void* receiver;
        // rfind at position 0 is a prefix test, and substr(6) drops "inlet:". "inlet:int" leaves
        // "int"; "inlet:" leaves an empty string, which becomes null, the inlet that accepts
        // everything.
        if (r.rfind("inlet:", 0) == 0) {
            std::string sel = r.substr(6);
            t_symbol* accepted = sel.empty() ? nullptr : gensym(sel.c_str());
            receiver = keep(c_inlet_new(nullptr, &host->ob, accepted, nullptr));
            ((t_inlet*)receiver)->i_owner = &host->ob;
        } else {
            std::vector<std::string> methods;
            if (r != "none")
                methods.push_back(r);
            // The class name carries the receiver text, because probe_class caches by name: a
            // shared name would give all the cases the methods of the first.
            receiver = keep((probe*)object_alloc(probe_class("hf_check_" + r, methods)));
        }
        {
            PostCapture cap;
            // outlet_canadd answers 1 or 0 and has to stay silent even when it refuses. outlet_add
            // below answers the other way round, 0 for connected and 1 for refused, and may post,
            // so it runs under a capture of its own.
            EXPECT_EQ(outlet_canadd(o, receiver), c.accepted ? 1 : 0);
            EXPECT_TRUE(cap.texts().empty());
        }
        PostCapture cap;
        EXPECT_EQ(outlet_add(o, receiver), c.accepted ? 0 : 1);
        EXPECT_EQ(receivers_of(o).size(), c.accepted ? 1u : 0u);
        if (c.accepted)
            outlet_rm(o, receiver);
        // Neither was put in its owner's list.
        o->o_owner = nullptr;
        if (inlet_isinlet(receiver))
            ((t_inlet*)receiver)->i_owner = nullptr;
    }
}

TEST_F(Inlets, ARefusedInletConnectionNamesBothClassesAndTheType)
{
    probe* owner = keep(new_probe("owner"));
    probe* host = keep(new_nolist("host"));
    t_outlet* o = bangout(owner);
    t_inlet* in = (t_inlet*)intin(host, 1);
    PostCapture cap;
    EXPECT_EQ(outlet_add(o, in), 1);
    ASSERT_EQ(cap.lines().size(), 2u);
    // The message names the classes of the two owners, although the receiver is an inlet. The
    // second line gives the outlet's type, and the error is posted on the sending owner.
    EXPECT_EQ(cap.texts(),
              (std::vector<std::string>{"can't connect (hf_inlets_all) to (hf_inlets_nolist)",
                                        "(doesn't match \"bang\")"}));
    EXPECT_EQ(cap.lines()[0].obj, &owner->ob);
    EXPECT_EQ(cap.lines()[0].kind, POST_KIND_ERROR);
}

TEST_F(Inlets, NullReceiversAndNonOutletsAreRefused)
{
    probe* x = keep(new_probe("x"));
    t_outlet* o = outlet_new(x, nullptr);
    // A freed or foreign record would pass the method test: lookups on an
    // invalid object answer nullfn rather than null.
    t_object freed = {};
    PostCapture cap;
    // A null receiver and an invalid one are turned down without a post, while a wrong first
    // argument, tested below, is reported.
    EXPECT_EQ(outlet_add(o, nullptr), 1);
    EXPECT_EQ(outlet_canadd(o, nullptr), 0);
    EXPECT_EQ(outlet_add(o, &freed), 1);
    EXPECT_EQ(outlet_canadd(o, &freed), 0);
    EXPECT_TRUE(cap.texts().empty());
    EXPECT_EQ(o->o_connections, nullptr);
    // Here a probe is passed where an outlet belongs. The add, the query and the removal each have
    // to notice it before they read any outlet field, which gives three posts for three calls.
    EXPECT_EQ(outlet_add((t_outlet*)x, x), 1);
    EXPECT_EQ(outlet_canadd((t_outlet*)x, x), 0);
    outlet_rm((t_outlet*)x, x);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"chainapply", "chainapply", "chainapply"}));
    EXPECT_EQ(cap.lines()[0].kind, POST_KIND_BUG);
}

TEST_F(Inlets, TheSameReceiverTwiceWarnsThenConnectsTwiceAndRmTakesOne)
{
    probe* x = keep(new_probe("x"));
    probe* y = keep(new_probe("y"));
    t_outlet* o = intout(x);
    ASSERT_EQ(outlet_add(o, y), 0);
    // outlet_canadd is stricter than outlet_add: it answers 0 for a receiver already connected,
    // while outlet_add warns and adds a second record. Callers that want no duplicates have to ask
    // first.
    EXPECT_EQ(outlet_canadd(o, y), 0);
    PostCapture cap;
    EXPECT_EQ(outlet_add(o, y), 0);
    ASSERT_EQ(cap.texts(), std::vector<std::string>{"outlet_add: already in table"});
    EXPECT_EQ(cap.lines()[0].obj, &y->ob);
    EXPECT_EQ(cap.lines()[0].kind, POST_KIND_WARNING);
    EXPECT_EQ(receivers_of(o).size(), 2u);
    outlet_rm(o, y);
    EXPECT_EQ(receivers_of(o).size(), 1u);
    outlet_rm(o, y);
    cap.clear();
    // The two removals above took one record each, so this third call finds none and says so.
    outlet_rm(o, y);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"outlet_rm: wasn't in table"});
    EXPECT_EQ(o->o_connections, nullptr);
}

// The outlet's records relinked in the given order, as a sort by place does.
void relink(t_outlet* o, const std::vector<t_dll*>& order)
{
    // Starts at null so that the first record becomes the head with no predecessor. Both link
    // directions are rewritten, as a removal relies on either.
    t_dll* prev = nullptr;
    for (t_dll* d : order) {
        d->d_prev = prev;
        if (prev)
            prev->d_next = d;
        else
            o->o_connections = d;
        prev = d;
    }
    // Ends the list at the last record given. The order must hold at least one record, or prev is
    // null here, and it must name all of the outlet's records, or those left out are lost.
    prev->d_next = nullptr;
}

// A receiver reached twice from an outlet of many connections, and once from
// another outlet: wherever the two lie in the outlet's list, the second
// connect finds the first, and a disconnect takes the one the outlet lists
// first, whatever order the receiver's side keeps them in.
TEST_F(Inlets, ARepeatedConnectionIsFoundAmongManyAndRmTakesTheOutletsFirst)
{
    // Runs once with objects reached at their leftmost inlet and once with inlet objects, since
    // the two kinds of receiver keep their incoming connections in different places.
    for (bool inlet : {false, true}) {
        probe* x = keep(new_probe("x"));
        probe* w = keep(new_probe("w"));
        probe* y = keep(new_probe("y"));
        t_outlet* o = intout(x);
        t_outlet* other = intout(w);
        void* twice = inlet ? (void*)inlet_new(y, nullptr) : (void*)y;
        void* elsewhere = inlet ? (void*)inlet_new(y, nullptr) : (void*)keep(new_probe("e"));
        std::vector<void*> fan;
        // A failed ASSERT in the lambda leaves the lambda, not the test.
        auto add_fan = [&](int n) {
            for (int i = 0; i < n; i++) {
                fan.push_back(keep(new_probe("f")));
                ASSERT_EQ(outlet_add(o, fan.back()), 0);
            }
        };
        ASSERT_EQ(outlet_add(o, twice), 0);
        add_fan(40);
        // The second outlet puts foreign records among the receiver's incoming ones. A search from
        // the receiver's side therefore has to check which outlet a record belongs to: elsewhere
        // is connected, but not to o, and must still be free to connect.
        ASSERT_EQ(outlet_add(other, twice), 0);
        ASSERT_EQ(outlet_add(other, elsewhere), 0);
        EXPECT_EQ(outlet_canadd(o, twice), 0) << inlet;
        EXPECT_EQ(outlet_canadd(o, elsewhere), 1) << inlet;
        EXPECT_EQ(outlet_canadd(o, fan.front()), 0) << inlet;
        {
            PostCapture cap;
            ASSERT_EQ(outlet_add(o, twice), 0);
            EXPECT_EQ(cap.texts().front(), "outlet_add: already in table") << inlet;
        }
        add_fan(40);
        // The older of the two before the newer, both far from the head.
        std::vector<t_dll*> records;
        for (t_dll* d = o->o_connections; d; d = d->d_next)
            records.push_back(d);
        // 1 + 40 + 1 + 40 connections make 82. Listed newest first, 0 to 39 are the second fan, 40
        // is the repeated connection, 41 to 80 are the first fan and 81 is the oldest.
        ASSERT_EQ(records.size(), 82u);
        t_dll* newer = records[40];
        t_dll* older = records[81];
        ASSERT_EQ(newer->d_receiver, twice);
        ASSERT_EQ(older->d_receiver, twice);
        records.pop_back();
        // Moves the oldest record in front of the newer one: older is now at 40 and newer at 41.
        // The outlet's order and the order of connecting then disagree about which comes first.
        records.insert(records.begin() + 40, older);
        relink(o, records);
        outlet_rm(o, twice);
        records.erase(records.begin() + 40);
        std::vector<t_dll*> left;
        for (t_dll* d = o->o_connections; d; d = d->d_next)
            left.push_back(d);
        // Comparing the records themselves, not their receivers, shows which of the two went. Both
        // lead to the same receiver, so taking the newer one would look the same in receivers_of.
        EXPECT_EQ(left, records) << inlet;
        EXPECT_EQ(left[40], newer) << inlet;
        outlet_rm(o, twice);
        EXPECT_EQ(receivers_of(o).size(), fan.size()) << inlet;
        EXPECT_EQ(outlet_canadd(o, twice), 1) << inlet;
        EXPECT_EQ(outlet_canadd(other, twice), 0) << inlet;
        outlet_rm(other, twice);
        outlet_rm(other, elsewhere);
    }
}

TEST_F(Inlets, ConnectionsGoNewestFirstAndCacheTheTypedMethod)
{
    probe* x = keep(new_probe("x"));
    probe* a = keep(new_probe("a"));
    probe* b = keep(new_probe("b"));
    t_outlet* o = intout(x);
    outlet_add(o, a);
    outlet_add(o, b);
    EXPECT_EQ(receivers_of(o), (std::vector<void*>{b, a}));
    // A typed outlet looks the receiver's method up when connecting and stores it in the record,
    // so a send does not have to search for it.
    EXPECT_EQ(o->o_connections->d_method, (method)p_int);
    EXPECT_EQ(o->o_connections->d_next->d_prev, o->o_connections);
    EXPECT_EQ(outlet_get(o), b);
    outlet_int(o, 5);
    EXPECT_EQ(g_log, (std::vector<std::string>{"b int 5", "a int 5"}));

    // A typed bang outlet into a receiver with only anything: accepted, and
    // the cached method does nothing.
    probe* any = keep(new_probe("any", "hf_check_anything", {"anything"}));
    t_outlet* bo = bangout(x);
    ASSERT_EQ(outlet_add(bo, any), 0);
    EXPECT_EQ(bo->o_connections->d_method, (method)nullfn);
    g_log.clear();
    PostCapture cap;
    outlet_bang(bo);
    EXPECT_TRUE(g_log.empty());
    EXPECT_TRUE(cap.texts().empty());

    // An untyped outlet caches nothing.
    t_outlet* u = outlet_new(x, nullptr);
    outlet_add(u, a);
    EXPECT_EQ(u->o_connections->d_method, nullptr);
}

TEST_F(Inlets, AnInletRecordsEachConnectionLeadingToIt)
{
    probe* x = keep(new_probe("x"));
    probe* y = keep(new_probe("y"));
    t_outlet* o1 = intout(x);
    t_outlet* o2 = intout(x);
    t_inlet* in = (t_inlet*)intin(y, 1);
    outlet_add(o1, in);
    outlet_add(o2, in);
    ASSERT_NE(in->i_incoming, nullptr);
    // The inlet keeps a list of its own, newest first like the outlet's. Each entry names the
    // outlet and that outlet's own connection record, so the two sides can find each other.
    EXPECT_EQ(dll_entry_outlet(in->i_incoming), o2);
    EXPECT_EQ(dll_entry_connection(in->i_incoming), o2->o_connections);
    EXPECT_EQ(dll_entry_outlet(in->i_incoming->d_next), o1);
    // Takes an object, not a receiver: o1 leads to an inlet, and the answer is 1 for the object
    // that owns it.
    EXPECT_EQ(outlet_connected(o1, &y->ob), 1);
    EXPECT_EQ(outlet_connected(o1, &x->ob), 0);
    outlet_rm(o2, in);
    ASSERT_NE(in->i_incoming, nullptr);
    EXPECT_EQ(dll_entry_outlet(in->i_incoming), o1);
    EXPECT_EQ(in->i_incoming->d_next, nullptr);
    outlet_rm(o1, in);
    EXPECT_EQ(in->i_incoming, nullptr);
}

TEST_F(Inlets, IncomingListComplaintsGoThroughBug)
{
    probe* x = keep(new_probe("x"));
    probe* y = keep(new_probe("y"));
    t_outlet* o = outlet_new(x, nullptr);
    t_inlet* in = (t_inlet*)inlet_new(y, nullptr);
    PostCapture cap;
    // Called directly, since outlet_add would have refused the probe posing as an outlet before
    // getting this far.
    EXPECT_EQ(inlet_connect_incoming(in, (t_outlet*)x, nullptr), 1);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"inlet: can only be connected to outlets"});
    cap.clear();
    outlet_add(o, in);
    outlet_add(o, in);
    // A repeated connection into an inlet is noticed twice, once by the outlet's list and once by
    // the inlet's.
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"outlet_add: already in table",
                                                      "inlet_notify: already in table"}));
    cap.clear();
    t_outlet* stranger = outlet_new(y, nullptr);
    // This outlet was not connected to the inlet. The first post says so, and the second gives
    // class names, the same one twice because both owners are of one class.
    inlet_disconnect_incoming(in, stranger, nullptr);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"disconnect: not in inlet",
                                                      "inlet: hf_inlets_all hf_inlets_all"}));
    EXPECT_EQ(cap.lines()[1].kind, POST_KIND_BUG);
}

// ---- spreading and forwarding ----

TEST_F(Inlets, AListSpreadsOverTheInletsOfAnObjectWithoutAListMethod)
{
    probe* x = keep(new_probe("x"));
    probe* y = keep(new_nolist("y"));
    // Made from right to left, as the old calls put a new inlet in front: the one for ft1 ends up
    // as inlet 1, the one for ft2 as inlet 2.
    floatin(y, 2);
    floatin(y, 1);
    t_outlet* o = outlet_new(x, nullptr);
    outlet_add(o, y);
    t_atom av[] = {L(3), S("sym"), F(4.5)};
    outlet_list(o, ps_list, 3, av);
    // Atom 0 belongs to the leftmost inlet, atom 1 to inlet 1 and atom 2 to inlet 2. The symbol at
    // inlet 1 is dropped, 4.5 goes to ft2, and the leftmost inlet gets its 3 last, so that the
    // object acts once its other inlets are set.
    EXPECT_EQ(g_log, (std::vector<std::string>{"y ft2 4.5", "y int 3"}));

    g_log.clear();
    outlet_list(o, ps_list, 0, av);
    stdlist(&y->ob, ps_list, 0, av);
    EXPECT_TRUE(g_log.empty());

    // More atoms than inlets: the spare ones are dropped; a symbol first is
    // dropped too.
    t_atom more[] = {S("first"), L(1), L(2), L(7)};
    stdlist(&y->ob, ps_list, 4, more);
    // "first" falls to the leftmost inlet and is dropped, 1 and 2 go to the two float inlets as
    // floats, and 7 has no inlet. Among the made inlets the order is left to right.
    EXPECT_EQ(g_log, (std::vector<std::string>{"y ft1 1", "y ft2 2"}));

    // A list method takes the whole list; an inlet object passes it on.
    g_log.clear();
    probe* z = keep(new_probe("z"));
    stdlist(&z->ob, ps_list, 3, av);
    t_inlet* in = (t_inlet*)inlet_new(z, nullptr);
    stdlist((t_object*)in, ps_list, 3, av);
    EXPECT_EQ(g_log, (std::vector<std::string>{"z list 3", "z list 3"}));
}

TEST_F(Inlets, AFloatIntoAnIntInletIsTruncatedTowardZero)
{
    probe* x = keep(new_probe("x"));
    t_inlet* in = (t_inlet*)intin(x, 1);
    t_inlet* fin = (t_inlet*)floatin(x, 1);
    const struct {
        double in;
        const char* expected;
    } cases[] = {{2.9, "x in1 2"}, {-2.9, "x in1 -2"}, {0.5, "x in1 0"}};
    for (const auto& c : cases) {
        g_log.clear();
        t_atom a = F(c.in);
        typedmess((t_object*)in, ps_float, 1, &a);
        EXPECT_EQ(g_log, std::vector<std::string>{c.expected}) << c.in;
    }
    g_log.clear();
    t_atom seven = L(7);
    typedmess((t_object*)fin, ps_int, 1, &seven);
    // stdfloat calls the int method with the truncated value, even though this class has a float
    // method: -3.7 arrives as int -3.
    stdfloat(&x->ob, -3.7);
    EXPECT_EQ(g_log, (std::vector<std::string>{"x ft1 7", "x int -3"}));
}

TEST_F(Inlets, InletsForwardWhatTheyAcceptUnderTheMappedName)
{
    probe* x = keep(new_probe("x"));
    t_inlet* any = (t_inlet*)inlet_new(x, nullptr);
    // Accepts hello and is mapped to list. The handler still sees the selector that was sent, so
    // the log reads "x hello 2".
    t_inlet* named = (t_inlet*)inlet4(x, x, "hello", "list");
    t_inlet* fix = (t_inlet*)inlet_new(x, "fixfix");
    t_atom two[] = {L(1), L(2)};
    typedmess((t_object*)any, ps_bang, 0, nullptr);
    // The count of 1 means that just the first atom of the pair is used.
    typedmess((t_object*)any, ps_int, 1, two);
    typedmess((t_object*)any, gensym("fixfix"), 2, two);
    typedmess((t_object*)any, ps_list, 2, two);
    typedmess((t_object*)any, gensym("foo"), 2, two);
    typedmess((t_object*)named, gensym("hello"), 2, two);
    typedmess((t_object*)fix, gensym("fixfix"), 2, two);
    EXPECT_EQ(g_log, (std::vector<std::string>{"x bang", "x int 1", "x fixfix 1 2", "x list 2",
                                               "x foo 2", "x hello 2", "x fixfix 1 2"}));

    // Without a destination nothing is called.
    g_log.clear();
    // Taking the destination away makes both inlets swallow what they would accept, without an
    // error. A later inlet_to gives them a new target, as the end of the test shows.
    inlet_to(any, nullptr);
    inlet_to(named, nullptr);
    typedmess((t_object*)any, ps_bang, 0, nullptr);
    typedmess((t_object*)named, gensym("hello"), 2, two);
    EXPECT_TRUE(g_log.empty());
    probe* y = keep(new_probe("y"));
    inlet_to(any, &y->ob);
    typedmess((t_object*)any, ps_int, 1, two);
    EXPECT_EQ(g_log, std::vector<std::string>{"y int 1"});
}

struct WrongCase {
    const char* accepted;
    const char* sent;
    const char* error;
};

TEST_F(Inlets, AMessageAnInletDoesNotAcceptIsAnErrorOnItsOwner)
{
    // The wording depends on the message sent. Bang, int, float and fixfix name the selector and
    // end with the accepted type; list names itself but no type; another selector such as foo
    // names neither.
    const WrongCase cases[] = {
        {"bang", "int", "inlet: int: wrong message or type bang"},
        {"bang", "float", "inlet: float: wrong message or type bang"},
        {"bang", "fixfix", "inlet: fixfix: wrong message or type bang"},
        {"bang", "list", "inlet: list: wrong message or type"},
        {"bang", "foo", "inlet: wrong message or type"},
        {"int", "bang", "inlet: bang: wrong message int"},
        {"int", "list", "inlet: list: wrong message or type"},
    };
    probe* x = keep(new_probe("x"));
    for (const auto& c : cases) {
        t_inlet* in = (t_inlet*)inlet_new(x, c.accepted);
        t_atom two[] = {L(1), L(2)};
        std::string sent = c.sent;
        // The count has to fit the selector for typedmess: none for bang, one for int and float,
        // two for the rest.
        short ac = sent == "bang" ? 0 : (sent == "int" || sent == "float") ? 1 : 2;
        PostCapture cap;
        typedmess((t_object*)in, gensym(c.sent), ac, two);
        EXPECT_EQ(cap.texts(), std::vector<std::string>{c.error}) << c.accepted << " " << c.sent;
        ASSERT_EQ(cap.lines().size(), 1u);
        // The error is tied to the object that owns the inlet, which is the one a user can find,
        // and not to the inlet.
        EXPECT_EQ(cap.lines()[0].obj, &x->ob);
    }
    EXPECT_TRUE(g_log.empty());
}

// ---- the owner's obex ----

TEST_F(Inlets, TheObexMovesFromItsContainerIntoTheFirstRealInlet)
{
    probe* x = keep(new_probe("x"));
    // The obex needs an inlet to ride in, so an object without one gets a container at the head of
    // its inlet list. The container is not counted, and while it is there the leftmost inlet is
    // not either: the count is 0 and index 0 gives null.
    t_hashtab* obex = object_obex_enforce(x);
    ASSERT_NE(obex, nullptr);
    EXPECT_EQ(inlet_count(&x->ob), 0);
    EXPECT_EQ(inlet_nth(&x->ob, 0), nullptr);

    t_inlet* in = (t_inlet*)intin(x, 2);
    // The real inlet has replaced the container instead of going in front of it: it is the head
    // and has no successor. The leftmost inlet shows again, which makes the count 2.
    EXPECT_EQ((t_inlet*)x->ob.inlets, in);
    EXPECT_EQ(in->i_next, nullptr);
    EXPECT_EQ(in->i_obex, obex);
    EXPECT_EQ(object_obex_get(x), obex);
    EXPECT_EQ(inlet_count(&x->ob), 2);

    // A newer head takes it on.
    t_inlet* newer = (t_inlet*)intin(x, 1);
    // The obex belongs to whichever inlet heads the list. A new head takes it over and the old one
    // is left with null, so that two inlets do not both claim it.
    EXPECT_EQ(newer->i_obex, obex);
    EXPECT_EQ(in->i_obex, nullptr);
    EXPECT_EQ(object_obex_get(x), obex);

    probe* y = keep(new_probe("y"));
    t_hashtab* yobex = object_obex_enforce(y);
    t_inlet* appended = inlet_append(&y->ob, &y->ob, nullptr, nullptr);
    EXPECT_EQ((t_inlet*)y->ob.inlets, appended);
    EXPECT_EQ(appended->i_obex, yobex);
    // Appending behind an existing head changes nothing for the obex; just the first append, which
    // replaced the container, had to move it.
    t_inlet* second = inlet_append(&y->ob, &y->ob, nullptr, nullptr);
    EXPECT_EQ(second->i_obex, nullptr);
    EXPECT_EQ(object_obex_get(y), yobex);
}

TEST_F(Inlets, AContainerWithInletsBehindItIsReportedAndTheirObexKept)
{
    probe* x = keep(new_probe("x"));
    t_hashtab* obex = object_obex_enforce(x);
    t_inlet* container = (t_inlet*)x->ob.inlets;
    // Builds by hand a list that the making calls do not produce, a container followed by an
    // inlet: the stray is made loose, given its owner and hung behind the container.
    t_inlet* stray = c_inlet_new(nullptr, &x->ob, nullptr, nullptr);
    stray->i_owner = &x->ob;
    container->i_next = stray;
    PostCapture cap;
    t_inlet* in = inlet_append(&x->ob, &x->ob, nullptr, nullptr);
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{
                  "hf_inlets_all: inlet obex_container should be only inlet, but is not"});
    // The container goes even so. The stray becomes the head, the new inlet follows it, and the
    // obex is still found through the object.
    EXPECT_EQ((t_inlet*)x->ob.inlets, stray);
    EXPECT_EQ(stray->i_next, in);
    EXPECT_EQ(object_obex_get(x), obex);
}

TEST_F(Inlets, DeletingTheHeadingInletHandsTheObexOn)
{
    probe* x = keep(new_probe("x"));
    t_hashtab* obex = object_obex_enforce(x);
    // Made right to left, so left heads the list and carries the obex.
    t_inlet* right = (t_inlet*)intin(x, 2);
    t_inlet* left = (t_inlet*)intin(x, 1);
    inlet_delete(left);
    EXPECT_EQ((t_inlet*)x->ob.inlets, right);
    EXPECT_EQ(object_obex_get(x), obex);
    PostCapture cap;
    inlet_delete(right);
    EXPECT_TRUE(cap.texts().empty());
    // With the last inlet gone the obex goes back into a container, which is why the count below
    // is 0 and not 1.
    EXPECT_EQ(object_obex_get(x), obex);
    EXPECT_EQ(inlet_count(&x->ob), 0);
}

TEST_F(Inlets, DeletingAsksThePatcherToFreeTheCordsFirst)
{
    probe* patcher = keep(new_probe("patcher", "hf_inlets_patcher", {"freelinesconnectedto"}));
    probe* box = keep(new_probe("box"));
    probe* x = keep(new_probe("x"));
    t_outlet* o = outlet_new(x, nullptr);
    t_inlet* in = (t_inlet*)inlet_new(x, nullptr);
    outlet_delete(o);
    EXPECT_TRUE(g_log.empty());  // no patcher and box: nothing asked
    o = outlet_new(x, nullptr);
    // The deleting calls find the patcher and the box in the owner's obex under these two names.
    // The first outlet_delete above ran without them and so asked nobody.
    object_obex_store(x, gensym("#P"), &patcher->ob);
    object_obex_store(x, gensym("#B"), &box->ob);
    outlet_delete(o);
    inlet_delete(in);
    // One request for the outlet and one for the inlet, each passing the box and the thing being
    // deleted. The request comes before the freeing, while the patcher can still match cords
    // against it.
    EXPECT_EQ(g_log, (std::vector<std::string>{"patcher freelines box null that",
                                               "patcher freelines box null that"}));
    EXPECT_EQ(outlet_count(&x->ob), 0);
    // The obex went back into a container, which hides the leftmost inlet.
    EXPECT_EQ(inlet_count(&x->ob), 0);
}

// ---- notices and messages to connected owners ----

TEST_F(Inlets, NotifyTellsTheOwnerOrThroughAChainInletTheOutletsFeedingIt)
{
    probe* box = keep(new_probe("box"));
    probe* inner = keep(new_probe("inner"));
    probe* feeder = keep(new_probe("feeder"));
    t_outlet* boxout = outlet_new(box, nullptr);
    outlet_notify(boxout);
    EXPECT_EQ(g_log, std::vector<std::string>{"box userconnect 0"});

    // The subpatcher's outlet object forwards into the box's outlet.
    t_inlet* chain = c_inlet_new(&inner->ob, (t_object*)boxout, nullptr, nullptr);
    inlet_chain(chain);
    EXPECT_EQ(boxout->o_chain, chain);
    outlet_new(feeder, nullptr);
    // Made second and therefore at the front, so its ordinal is 0 and not 1.
    t_outlet* feed = outlet_new(feeder, nullptr);
    outlet_add(feed, chain);
    g_log.clear();
    outlet_notify(boxout);
    // The box, told in the first call, is now passed over: a chained outlet hands the notice to
    // the owners of the outlets that feed its chain.
    EXPECT_EQ(g_log, std::vector<std::string>{"feeder userconnect 0"});
}

// Chains that meet again, or loop (a corrupt patcher), are walked once an
// outlet: walked once a path they would take time that doubles with every
// step of the cap on their depth.
TEST_F(Inlets, ChainsThatLoopAndMeetAgainAreWalkedOnceAnOutlet)
{
    probe* box = keep(new_probe("box"));
    probe* inner = keep(new_probe("inner"));
    probe* feeder = keep(new_probe("feeder"));
    t_outlet* a = outlet_new(box, nullptr);
    t_outlet* b = outlet_new(box, nullptr);
    t_inlet* chain_a = c_inlet_new(&inner->ob, (t_object*)a, nullptr, nullptr);
    t_inlet* chain_b = c_inlet_new(&inner->ob, (t_object*)b, nullptr, nullptr);
    inlet_chain(chain_a);
    inlet_chain(chain_b);
    // Connects both outlets into both chain inlets, so the way back from a leads to a and b again,
    // and from each of those to both once more.
    for (t_inlet* chain : {chain_a, chain_b}) {
        outlet_add(a, chain);
        outlet_add(b, chain);
    }
    t_outlet* feed = outlet_new(feeder, "int");
    // The one feeder outside the loop. It can be reached by many paths, yet it has to be told
    // once.
    outlet_add(feed, chain_b);
    g_log.clear();
    outlet_notify(a);
    EXPECT_EQ(g_log, std::vector<std::string>{"feeder userconnect 0"});
    // Looking up the type behind a chained outlet walks the same loop. It finds the feeder's int
    // once, and no second entry at index 1.
    ASSERT_NE(outlet_gets2(a), nullptr);
    EXPECT_STREQ(outlet_gets2(a)->name, "int");
    EXPECT_EQ(outlet_gets2_nth(a, 1), nullptr);
}

// A subpatcher's inlet or outlet object may go before the box's outlet that
// it chains to: the outlet then tells its own owner again, and never reads
// the freed inlet.
TEST_F(Inlets, AChainInletFreedFirstLeavesItsOutletUnchained)
{
    probe* box = keep(new_probe("box"));
    probe* inner = keep(new_probe("inner"));
    t_outlet* boxout = outlet_new(box, nullptr);
    t_inlet* chain = c_inlet_new(&inner->ob, (t_object*)boxout, nullptr, nullptr);
    inlet_chain(chain);
    ASSERT_EQ(boxout->o_chain, chain);
    // The inlet is freed while the outlet still points to it. Freeing it has to clear o_chain, or
    // the notify below would follow a dangling pointer.
    freeobject((t_object*)chain);
    EXPECT_EQ(boxout->o_chain, nullptr);
    outlet_notify(boxout);
    EXPECT_EQ(g_log, std::vector<std::string>{"box userconnect 0"});
}

// Only the inlet an outlet is chained to clears it; an outlet freed before
// its chain inlet is not read when that inlet goes.
TEST_F(Inlets, FreeingAChainInletClearsOnlyTheOutletsStillChainedToIt)
{
    probe* box = keep(new_probe("box"));
    probe* inner = keep(new_probe("inner"));
    t_outlet* boxout = outlet_new(box, nullptr);
    t_inlet* first = c_inlet_new(&inner->ob, (t_object*)boxout, nullptr, nullptr);
    t_inlet* second = c_inlet_new(&inner->ob, (t_object*)boxout, nullptr, nullptr);
    // Both inlets forward into the same outlet, but o_chain holds one, and the later call wins.
    // Freeing first must therefore leave the field alone.
    inlet_chain(first);
    inlet_chain(second);
    freeobject((t_object*)first);
    EXPECT_EQ(boxout->o_chain, second);

    t_outlet* gone = outlet_new(box, nullptr);
    t_inlet* third = c_inlet_new(&inner->ob, (t_object*)gone, nullptr, nullptr);
    inlet_chain(third);
    // From here the third inlet's destination is a dangling pointer. Freeing that inlet must find
    // out whether the outlet is still chained to it without reading the outlet.
    freeobject((t_object*)gone);
    PostCapture cap;
    freeobject((t_object*)third);
    freeobject((t_object*)second);
    EXPECT_EQ(boxout->o_chain, nullptr);
    EXPECT_TRUE(cap.texts().empty());
}

// A feeder told of a change may disconnect, itself or the next feeder, from
// the chain inlet whose list the notice is walking.
struct unplug_order {
    t_outlet* outlet;
    void* receiver;
};
// A disconnection that waits for the next probe told of a change; a null outlet means that none is
// waiting.
unplug_order g_unplug = {nullptr, nullptr};

void p_userconnect_unplug(probe* x, t_outlet* o)
{
    g_log.push_back(tag_of(x) + " userconnect");
    if (unplug_order u = g_unplug; u.outlet) {
        // Cleared before the disconnection, so the order is carried out once even if outlet_rm
        // leads to further notices. The next feeder told then just logs.
        g_unplug = {nullptr, nullptr};
        outlet_rm(u.outlet, u.receiver);
    }
}

TEST_F(Inlets, NotifyGoesOnWhenAFeederDisconnectsFromTheChainMeanwhile)
{
    // Made once for the process by the initialiser of a static, so a repeated run does not
    // register the class again. It bypasses probe_class because its userconnect handler is not in
    // the method table.
    static t_class* unplugging = [] {
        t_class* c = class_new("hf_inlets_unplug", nullptr, nullptr, (long)sizeof(probe),
                               nullptr, 0);
        class_addmethod(c, (method)p_userconnect_unplug, "userconnect", A_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    struct Case {
        const char* what;
        bool itself;
        std::vector<std::string> told;
    };
    // Second is told first and does the unplugging in both cases. If it removes itself, first is
    // still due and gets told; if it removes first, that one is no longer a feeder and must be
    // passed over.
    const Case cases[] = {
        {"itself", true, {"second userconnect", "first userconnect"}},
        {"the next", false, {"second userconnect"}},
    };
    for (const Case& c : cases) {
        probe* box = keep(new_probe("box"));
        probe* inner = keep(new_probe("inner"));
        auto* first = keep((probe*)object_alloc(unplugging));
        auto* second = keep((probe*)object_alloc(unplugging));
        first->tag = "first";
        second->tag = "second";
        t_outlet* boxout = outlet_new(box, nullptr);
        t_inlet* chain = c_inlet_new(&inner->ob, (t_object*)boxout, nullptr, nullptr);
        inlet_chain(chain);
        t_outlet* from_first = outlet_new(first, nullptr);
        t_outlet* from_second = outlet_new(second, nullptr);
        // The order of these two connections decides who is told first: the later one, from
        // second, heads the chain's incoming list.
        ASSERT_EQ(outlet_add(from_first, chain), 0);
        ASSERT_EQ(outlet_add(from_second, chain), 0);
        // The newest feeder is told first.
        g_unplug = {c.itself ? from_second : from_first, chain};
        g_log.clear();
        outlet_notify(boxout);
        EXPECT_EQ(g_log, c.told) << c.what;
        // Shows that the order was carried out during the walk, so that the expected log cannot
        // come from a run in which nothing was unplugged.
        EXPECT_EQ(g_unplug.outlet, nullptr) << c.what;
    }
}

TEST_F(Inlets, OutletMsgReachesOwnersOfTheNamedClassThroughTheirInlets)
{
    probe* x = keep(new_probe("x"));
    probe* a = keep(new_probe("a"));
    probe* b = keep(new_nolist("b"));
    t_outlet* o = outlet_new(x, nullptr);
    outlet_add(o, inlet_new(a, nullptr));
    outlet_add(o, inlet_new(b, nullptr));
    outlet_add(o, a);  // a direct connection is not an inlet's
    // The 7 travels as a pointer and arrives in p_in2 as its integer argument. Of the three
    // connections one qualifies: b's owner is of another class, and the last goes to a directly
    // instead of through an inlet.
    outlet_msg(o, gensym("hf_inlets_all"), gensym("in2"), (void*)7, nullptr);
    EXPECT_EQ(g_log, std::vector<std::string>{"a in2 7"});
}

// ---- freeing ----

TEST_F(Inlets, FreeingAnObjectWiredToItselfFreesOutletsThenInlets)
{
    // Not passed to keep, because the test frees x itself and TearDown would free it again.
    probe* x = new_probe("x");
    probe* y = keep(new_probe("y"));
    t_inlet* self_in = (t_inlet*)intin(x, 1);
    t_outlet* out = intout(x);
    outlet_add(out, self_in);  // freeing the inlet first would leave this dangling
    outlet_add(out, x);
    t_outlet* yout = intout(y);
    outlet_add(yout, self_in);
    t_inlet* yin = (t_inlet*)intin(y, 1);
    outlet_add(out, yin);
    PostCapture cap;
    // At this point x sends to itself in two ways and to y, and y sends into x. All four
    // connections have to go, without a complaint from either side's list.
    object_free(x);
    EXPECT_TRUE(cap.texts().empty());
    // The connection from x's freed outlet was taken off the inlet of y, which lives on and would
    // otherwise hold a dangling entry.
    EXPECT_EQ(yin->i_incoming, nullptr);
    // The connection from outside into the freed inlet went with it.
    EXPECT_TRUE(receivers_of(yout).empty());
}

}  // namespace

// The definition is C, so this declaration has to match it by hand: with C linkage the linker does
// not compare parameter types.
extern "C" void freed_receiver_scene(char* before, char* after, size_t size);

namespace {

// Freed outside a patcher, the receiver takes with it the sender's
// connections into its leftmost inlet, its numbered and proxy inlets and its
// outlet; the other receivers keep hearing, newest first.
TEST(FreedReceiver, FromCEveryConnectionIntoItGoesAndTheRestKeepTheirOrder)
{
    char before[64];
    char after[64];
    // One size is passed for both buffers, so they have to be equally long. The longest text here
    // is 17 characters and the final zero, well within 64.
    freed_receiver_scene(before, after, sizeof before);
    // Connected in the order o, d0, d1, d2, the outlet of d, and n, and heard in reverse. The c0
    // is the chained receiver, reached through the outlet of d.
    EXPECT_STREQ(before, "n0 c0 d2 d1 d0 o0");
    // The chained receiver was not freed but falls silent too, as its one path led through the
    // outlet that went with d.
    EXPECT_STREQ(after, "n0 o0");
}

TEST_F(Inlets, FreeingAnInletOrOutletMissingFromItsOwnersListIsReported)
{
    probe* x = keep(new_probe("x"));
    t_outlet* o = c_outlet_new(nullptr, nullptr);
    t_inlet* in = c_inlet_new(nullptr, &x->ob, nullptr, nullptr);
    // Setting the owner by hand leaves both records outside the owner's lists, so freeing them
    // searches in vain. The search has to end with a post and leave the lists of x as they were,
    // since x is freed normally afterwards.
    o->o_owner = &x->ob;
    in->i_owner = &x->ob;
    PostCapture cap;
    freeobject((t_object*)o);
    freeobject((t_object*)in);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"outlet: hf_inlets_all: didn't find it",
                                                      "inlet: hf_inlets_all: didn't find it"}));
}

}  // namespace
