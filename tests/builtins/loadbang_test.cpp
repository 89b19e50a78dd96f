// loadbang_test.cpp: the load-bang queue and the bangs of patcher life events.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "builtins/loadbang_internal.h"
#include "kernel/qelem_internal.h"
#include "kiv/kernel.h"
#include "patcher/test_patcher.h"
#include "support/patch_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// A receiver that runs a test's action when banged: stands for an object
// whose load bang opens or frees patchers.
struct t_hook {
    t_object ob;
};
std::function<void()> g_hook_action;
t_class* s_hook_class = nullptr;

void hook_bang(t_hook*)
{
    if (g_hook_action)
        g_hook_action();
}

t_class* hook_class()
{
    if (!s_hook_class) {
        s_hook_class = class_new("lbtesthook", (method)+[]() -> void* {
            return object_alloc(s_hook_class);
        }, nullptr, sizeof(t_hook), nullptr, 0);
        class_addmethod(s_hook_class, (method)hook_bang, "bang", 0);
        class_register(S("nobox"), s_hook_class);
    }
    return s_hook_class;
}

class LoadbangTest : public ::testing::Test {
protected:
    void SetUp() override { loadbang_clearqueue(); }
    void TearDown() override
    {
        g_hook_action = nullptr;
        // Wires from the boxes' objects go before the patchers free them.
        owner.reset();
        for (auto it = patchers_.rbegin(); it != patchers_.rend(); ++it)
            if (*it)
                object_free(*it);
        loadbang_clearqueue();
    }

    // A patcher, queued as it is completed.
    t_object* patcher()
    {
        t_dictionary* d = dictionary_new();
        t_atom a;
        atom_setobj(&a, d);
        auto* p = static_cast<t_object*>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        object_free(d);
        patchers_.push_back(p);
        return p;
    }

    // An object box of the patcher holding the text's object.
    static t_object* box(t_object* patcher, const char* text)
    {
        return newobj_box(patcher, text);
    }

    // A patcher holding a loadbang whose bang reaches a probe of that name
    // through a send inside the patcher, so that freeing the patcher leaves
    // no wire of the fixture behind.
    t_object* patcher_with_loadbang(const char* name)
    {
        t_object* p = patcher();
        std::string channel = std::string("lbq_") + name;
        auto* lb = reinterpret_cast<t_jbox*>(box(p, "loadbang"));
        auto* snd = reinterpret_cast<t_jbox*>(box(p, ("send " + channel).c_str()));
        // A patch cord, so that freeing the patcher takes the connection down
        // before either box goes.
        t_dictionary* line = dictionary_new();
        t_atom ends[2];
        atom_setsym(ends, lb->id);
        atom_setlong(ends + 1, 0);
        dictionary_appendatoms(line, gensym("source"), 2, ends);
        atom_setsym(ends, snd->id);
        dictionary_appendatoms(line, gensym("destination"), 2, ends);
        t_atom args[2];
        atom_setobj(args, p);
        atom_setobj(args + 1, line);
        EXPECT_NE(object_new_typed(gensym("nobox"), gensym("jpatchline"), 2, args), nullptr);
        object_free(line);
        t_object* r = patch.make(("receive " + channel).c_str());
        patch.connect(r, 0, patch.probe(name));
        return p;
    }

    void forget(t_object* p)
    {
        for (auto& q : patchers_)
            if (q == p)
                q = nullptr;
    }

    std::unique_ptr<Patch> owner = std::make_unique<Patch>();
    Patch& patch = *owner;
    std::vector<t_object*> patchers_;
};

TEST_F(LoadbangTest, QueuedPatchersGetTheirLoadbangInCompletionOrderOnce)
{
    patcher_with_loadbang("A");
    patcher_with_loadbang("B");
    patcher_with_loadbang("T");
    loadbang_dequeue();
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"A: bang", "B: bang", "T: bang"}));
    loadbang_dequeue();
    EXPECT_TRUE(patch.take().empty());
}

TEST_F(LoadbangTest, FreedPatcherLeavesTheQueue)
{
    patcher_with_loadbang("A");
    t_object* b = patcher_with_loadbang("B");
    patcher_with_loadbang("C");
    object_free(b);
    forget(b);
    loadbang_dequeue();
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"A: bang", "C: bang"}));
}

TEST_F(LoadbangTest, PatcherFreedByAnEarlierBangIsSkipped)
{
    t_object* a = patcher();
    t_object* hook = patch.adopt(static_cast<t_object*>(object_new_typed(S("nobox"),
                                                                          hook_class()->c_sym, 0,
                                                                          nullptr)));
    t_object* lb = jbox_get_object(box(a, "loadbang"));
    outlet_add(outlet_nth(lb, 0), hook);
    t_object* b = patcher_with_loadbang("B");
    patcher_with_loadbang("C");
    g_hook_action = [&] {
        object_free(b);
        forget(b);
    };
    loadbang_dequeue();
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"C: bang"}));
    // The hook goes with the fixture, before the patcher: unhook it first.
    outlet_rm(outlet_nth(lb, 0), hook);
}

TEST_F(LoadbangTest, LoadStartedByALoadbangSendsItsOwnQueueAndTheFirstChainGoesOn)
{
    t_object* a = patcher();
    t_object* hook = patch.adopt(static_cast<t_object*>(object_new_typed(S("nobox"),
                                                                          hook_class()->c_sym, 0,
                                                                          nullptr)));
    t_object* lb = jbox_get_object(box(a, "loadbang"));
    outlet_add(outlet_nth(lb, 0), hook);
    patcher_with_loadbang("B");
    g_hook_action = [&] {
        g_hook_action = nullptr;
        // An outermost load of its own: clear at the start, send at the end.
        loadbang_clearqueue();
        patcher_with_loadbang("N");
        loadbang_dequeue();
    };
    loadbang_dequeue();
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"N: bang", "B: bang"}));
    outlet_rm(outlet_nth(lb, 0), hook);
}

TEST_F(LoadbangTest, LoadbangPatcherSendsSubpatchersFirst)
{
    // The JSON form of a patcher holding a subpatcher, each with a loadbang
    // feeding a send, so the order shows at two receivers.
    const char* text = R"({"patcher": {"boxes": [
        {"box": {"id": "obj-1", "kivclass": "newobj", "text": "p inner",
                 "patching_rect": [10, 10, 60, 20],
                 "patcher": {"boxes": [
                     {"box": {"id": "obj-1", "kivclass": "newobj", "text": "loadbang",
                              "patching_rect": [10, 10, 60, 20]}},
                     {"box": {"id": "obj-2", "kivclass": "newobj", "text": "send lbinner",
                              "patching_rect": [10, 40, 60, 20]}}],
                     "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}}},
        {"box": {"id": "obj-2", "kivclass": "newobj", "text": "loadbang",
                 "patching_rect": [100, 10, 60, 20]}},
        {"box": {"id": "obj-3", "kivclass": "newobj", "text": "send lbouter",
                 "patching_rect": [100, 40, 60, 20]}}],
        "lines": [{"patchline": {"source": ["obj-2", 0], "destination": ["obj-3", 0]}}]}})";
    t_object* inner = patch.make("receive lbinner");
    t_object* outer = patch.make("receive lbouter");
    patch.connect(inner, 0, patch.probe("inner"));
    patch.connect(outer, 0, patch.probe("outer"));
    t_object* p = lowload_jpatcher_frombuffer(text, (long)strlen(text));
    ASSERT_NE(p, nullptr);
    patchers_.push_back(p);
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"inner: bang", "outer: bang"}));
}

TEST_F(LoadbangTest, TwoLoadbangsWithinOneTickSendOnce)
{
    t_object* p = patcher_with_loadbang("A");
    loadbang_clearqueue();
    typedmess(p, S("loadbang"), 0, nullptr);
    typedmess(p, S("loadbang"), 0, nullptr);
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"A: bang"}));
    kiv_tick();
    typedmess(p, S("loadbang"), 0, nullptr);
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"A: bang"}));
}

TEST_F(LoadbangTest, LoadbangBoxesComeAfterOrdinaryBoxesInOnePass)
{
    t_object* p = patcher();
    // The loadbang box is first in the list, the pvar waiting for its box second.
    t_object* lb = jbox_get_object(box(p, "loadbang"));
    patch.connect(lb, 0, patch.probe("lb"));
    t_object* pv = jbox_get_object(box(p, "pvar later"));
    patch.connect(pv, 0, patch.probe("pvar"));
    t_object* named = box(p, "i 4");
    object_attr_setsym(named, S("varname"), S("later"));
    loadbang_clearqueue();
    // The loadbang's bang reaches the named [i 4] through the pvar only when
    // the pvar has tied itself in the earlier pass.
    patch.connect(lb, 0, jbox_get_object(named));
    typedmess(p, S("loadbang"), 0, nullptr);
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"pvar: int 4", "lb: bang"}));
}

// ---- the box classes ----

struct LifeCase {
    const char* cls;
    const char* message;  // sent to the object; null for bang
    long value;
    std::vector<std::string> out;
};

TEST(LifeBangs, EachClassAnswersItsEvent)
{
    const LifeCase cases[] = {
        {"loadbang", "loadbang", 0, {"out: bang"}},
        {"loadbang", nullptr, 0, {"out: bang"}},
        {"loadbang", "dblclick", 0, {"out: bang"}},
        {"closebang", "closebang", 0, {"out: bang"}},
        {"closebang", nullptr, 0, {"out: bang"}},
        {"freebang", "freebang", 0, {"out: bang"}},
        {"active", "int", 5, {"out: int 1"}},
        {"active", "int", 0, {"out: int 0"}},
    };
    for (const auto& c : cases) {
        Patch p;
        t_object* x = p.make(c.cls);
        ASSERT_NE(x, nullptr) << c.cls;
        p.connect(x, 0, p.probe("out"));
        if (!c.message)
            p.send(x, "bang");
        else if (!strcmp(c.message, "int"))
            p.send(x, std::to_string(c.value).c_str());
        else
            object_method(x, S(c.message), S("bang"));
        EXPECT_EQ(p.take(), c.out) << c.cls << " " << (c.message ? c.message : "bang");
    }
}

TEST(LifeBangs, InletAndOutletShareOneHelpText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"loadbang", " Outputs bang When Patcher Window is Loaded"},
        {"closebang", " Sends bang When Patcher Window Is Closed"},
        {"freebang", " Sends bang When Patcher Is Freed"},
        {"active", " 1 When Window Active, O When Window Inactive"},
    };
    for (const auto& c : cases) {
        Patch p;
        t_object* x = p.make(c.first);
        EXPECT_EQ(Patch::assist(x, 1, 0), c.second);
        EXPECT_EQ(Patch::assist(x, 2, 0), c.second);
    }
}

}  // namespace
