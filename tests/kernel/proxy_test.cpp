// proxy_test.cpp: proxy inlets: the number an owner sees in nested calls,
// forwarding of each message kind, and moving a proxy between inlets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/inlets_internal.h"
#include "kernel/proxy_internal.h"
#include "kiv/inlets.h"
#include "kiv/kernel.h"
#include "kiv/proxy.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

namespace {

// An owner with three proxies that notes, for every call, which proxy number
// it saw and what its current-inlet field held.
struct owner {
    t_object ob;
    long inletnum; // the proxies' current-inlet location
    void* proxies[4];
    std::vector<std::string>* seen;
    owner* other; // reached from inside a call, to check it sees 0
};

t_class* g_owner_class = nullptr;
t_class* g_plain_class = nullptr; // bang only: no int, float or list

void note(owner* x, const std::string& what)
{
    x->seen->push_back(what + " " + std::to_string(proxy_getinlet((t_object*)x)) + "/" +
                       std::to_string(x->inletnum));
}

void owner_int(owner* x, t_atom_long v)
{
    note(x, "int " + std::to_string(v));
    // Calls itself through proxy 3 once, then reports again.
    if (v == 1) {
        t_atom a = L(2);
        typedmess((t_object*)proxy_getinletptr(x->proxies[3]), gensym("int"), 1, &a);
        note(x, "after");
    }
    if (v == 5 && x->other) {
        note(x->other, "other");
    }
}

void owner_bang(owner* x) { note(x, "bang"); }
void owner_float(owner* x, double v) { note(x, "float " + std::to_string((int)(v * 10))); }
void owner_list(owner* x, t_symbol* s, long ac, t_atom*)
{
    note(x, std::string("list ") + s->name + " " + std::to_string(ac));
}
void owner_anything(owner* x, t_symbol* s, long ac, t_atom*)
{
    note(x, std::string("anything ") + s->name + " " + std::to_string(ac));
}
void owner_mapped(owner* x, t_symbol* s, long ac, t_atom*)
{
    note(x, std::string("mapped ") + s->name + " " + std::to_string(ac));
}

class Proxy : public ::testing::Test {
protected:
    void SetUp() override
    {
        proxy_initclass();
        if (!g_owner_class) {
            g_owner_class = class_new("proxytest_owner", nullptr, nullptr, (long)sizeof(owner),
                                      nullptr, 0);
            class_addmethod(g_owner_class, (method)owner_int, "int", A_LONG, 0);
            class_addmethod(g_owner_class, (method)owner_bang, "bang", 0);
            class_addmethod(g_owner_class, (method)owner_float, "float", A_FLOAT, 0);
            class_addmethod(g_owner_class, (method)owner_list, "list", A_GIMME, 0);
            class_addmethod(g_owner_class, (method)owner_anything, "anything", A_GIMME, 0);
            class_addmethod(g_owner_class, (method)owner_mapped, "mapped", A_GIMME, 0);
            class_register(gensym("nobox"), g_owner_class);
            g_plain_class = class_new("proxytest_plain", nullptr, nullptr, (long)sizeof(owner),
                                      nullptr, 0);
            class_addmethod(g_plain_class, (method)owner_anything, "anything", A_GIMME, 0);
            class_register(gensym("nobox"), g_plain_class);
        }
        x_ = make(g_owner_class);
    }

    void TearDown() override
    {
        for (owner* o : made_) {
            for (void* p : o->proxies)
                if (p)
                    proxy_delete(p);
            object_free(o);
        }
    }

    owner* make(t_class* c)
    {
        owner* o = (owner*)object_alloc(c);
        o->inletnum = -7; // what a location holds outside any proxy call, after making
        o->seen = &seen_;
        o->other = nullptr;
        for (long n = 3; n >= 1; n--)
            o->proxies[n] = proxy_new(o, n, &o->inletnum);
        o->proxies[0] = nullptr;
        made_.push_back(o);
        return o;
    }

    t_object* inlet_of(owner* o, long n) { return (t_object*)proxy_getinletptr(o->proxies[n]); }

    owner* x_ = nullptr;
    std::vector<owner*> made_;
    std::vector<std::string> seen_;
};

TEST_F(Proxy, ProxiesMadeOneAfterAnotherEndUpRightToLeft)
{
    // Made 3, 2, 1 with proxy_new: each went first, so 1 is leftmost.
    EXPECT_EQ(inlet_nth((t_object*)x_, 1), inlet_of(x_, 1));
    EXPECT_EQ(inlet_nth((t_object*)x_, 3), inlet_of(x_, 3));
    EXPECT_EQ(x_->inletnum, 0); // making a proxy clears the location

    void* appended = proxy_append(x_, 4, nullptr);
    EXPECT_EQ(inlet_nth((t_object*)x_, 4), (t_object*)proxy_getinletptr(appended));
    proxy_delete(appended);
    EXPECT_EQ(inlet_count((t_object*)x_), 4);
}

TEST_F(Proxy, NestedCallsEachSeeTheirOwnNumber)
{
    x_->inletnum = 9;
    t_atom a = L(1);
    typedmess(inlet_of(x_, 2), gensym("int"), 1, &a);
    const std::vector<std::string> expected = {"int 1 2/2", "int 2 3/3", "after 2/2"};
    EXPECT_EQ(seen_, expected);
    EXPECT_EQ(x_->inletnum, 9); // restored after the outermost call
    EXPECT_EQ(proxy_getinlet((t_object*)x_), 0);
}

TEST_F(Proxy, OnlyTheOwnerOfTheActiveProxySeesItsNumber)
{
    owner* y = make(g_owner_class);
    x_->other = y;
    t_atom a = L(5);
    typedmess(inlet_of(x_, 2), gensym("int"), 1, &a);
    typedmess((t_object*)x_, gensym("int"), 1, &a); // called directly: no proxy
    x_->other = nullptr;
    const std::vector<std::string> expected = {"int 5 2/2", "other 0/0", "int 5 0/0",
                                               "other 0/0"};
    EXPECT_EQ(seen_, expected);
}

TEST_F(Proxy, ForwardsEachMessageKind)
{
    t_atom f = F(2.5);
    t_atom two[2] = {L(1), L(2)};
    typedmess(inlet_of(x_, 1), gensym("bang"), 0, nullptr);
    typedmess(inlet_of(x_, 2), gensym("float"), 1, &f);
    typedmess(inlet_of(x_, 3), gensym("list"), 2, two);
    typedmess(inlet_of(x_, 1), gensym("foo"), 2, two);
    object_method(x_->proxies[2], gensym("anythingmap"), gensym("mapped"));
    typedmess(inlet_of(x_, 2), gensym("bar"), 1, two);
    const std::vector<std::string> expected = {"bang 1/1", "float 25 2/2", "list list 2 3/3",
                                               "anything foo 2 1/1", "mapped bar 1 2/2"};
    EXPECT_EQ(seen_, expected);
}

TEST_F(Proxy, OwnerWithoutTheMethodGetsAnErrorAndTheLocationBack)
{
    owner* p = make(g_plain_class);
    p->inletnum = 4;
    t_atom a = L(1);
    t_atom two[2] = {L(1), L(2)};
    PostCapture posted;
    typedmess(inlet_of(p, 2), gensym("int"), 1, &a);
    typedmess(inlet_of(p, 1), gensym("bang"), 0, nullptr);
    // No list method: the list goes through typedmess to the anything method.
    typedmess(inlet_of(p, 3), gensym("list"), 2, two);
    const std::vector<std::string> errors = {
        "proxytest_plain doesn't understand \"int\"",
        "proxytest_plain doesn't understand \"bang\"",
    };
    EXPECT_EQ(posted.texts(), errors);
    EXPECT_EQ(p->inletnum, 4);
    EXPECT_EQ(proxy_getinlet((t_object*)p), 0);
    const std::vector<std::string> expected = {"anything list 2 3/3"};
    EXPECT_EQ(seen_, expected);
}

TEST_F(Proxy, MovingAProxyToAnotherInletGivesTheOldOneBackToTheOwner)
{
    t_inlet* old_inlet = (t_inlet*)inlet_of(x_, 2);
    t_inlet* fresh = inlet_append((t_object*)x_, (t_object*)x_, nullptr, nullptr);
    proxy_setinletptr(x_->proxies[2], fresh);
    EXPECT_EQ(proxy_getinletptr(x_->proxies[2]), fresh);
    EXPECT_EQ(old_inlet->i_dest, (t_object*)x_);
    EXPECT_EQ(fresh->i_dest, (t_object*)x_->proxies[2]);

    t_atom a = L(3);
    typedmess((t_object*)old_inlet, gensym("int"), 1, &a);
    typedmess((t_object*)fresh, gensym("int"), 1, &a);
    const std::vector<std::string> expected = {"int 3 0/0", "int 3 2/2"};
    EXPECT_EQ(seen_, expected);
}

TEST_F(Proxy, ForAnExistingInletTakesItOver)
{
    t_inlet* in = inlet_append((t_object*)x_, (t_object*)x_, nullptr, nullptr);
    void* p = proxy_new_forinlet(x_, 7, nullptr, in);
    EXPECT_EQ(proxy_getinletptr(p), in);
    EXPECT_EQ(in->i_dest, (t_object*)p);
    t_atom a = L(3);
    typedmess((t_object*)in, gensym("int"), 1, &a);
    const std::vector<std::string> expected = {"int 3 7/0"};
    EXPECT_EQ(seen_, expected);
    proxy_delete(p);
}

// A proxy freed while its owner lives gives its inlet back to the owner, as
// a moved one does, so what comes in there reaches the owner directly; a
// proxy freed after its owner leaves alone the inlet that went with it.
TEST_F(Proxy, AFreedProxyGivesItsInletBackAndOutlivesItsOwnersInlets)
{
    t_object* src = (t_object*)object_alloc(g_owner_class);
    t_outlet* out = outlet_append(src, nullptr, nullptr);
    t_inlet* in = (t_inlet*)inlet_of(x_, 2);
    ASSERT_EQ(outlet_add(out, in), 0);
    object_free(x_->proxies[2]);
    x_->proxies[2] = nullptr;
    EXPECT_EQ(in->i_dest, (t_object*)x_);
    outlet_int(out, 4);
    EXPECT_EQ(seen_, std::vector<std::string>{"int 4 0/0"});

    owner* y = make(g_owner_class);
    made_.pop_back();
    void* kept[3] = {y->proxies[1], y->proxies[2], y->proxies[3]};
    object_free(y);
    for (void* p : kept) {
        EXPECT_EQ(proxy_getinletptr(p), nullptr);
        object_free(p);
    }
    object_free(src);
}

}  // namespace
