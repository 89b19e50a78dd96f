// commands_test.cpp: the menu commands a class exposes, their enablers, and
// the method each command adds to the class.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/attr_attrs.h"
#include "object/object_test_support.h"
#include "support/atom_builders.h"

namespace {

// Registers two commands on a throwaway class and checks which function each way of calling
// reaches. Callbacks append to the shared log g_calls and return distinct numbers, so a test can
// tell the route from the result as well as from the log. The fixture clears the log, adds the
// commands, registers the class and only then allocates the object, and the tests rely on that
// order. A last test, outside the fixture, repeats the calls on a class that has no commands.
struct Doc {
    t_object ob;
};

struct Call {
    std::string who;
    t_object* x;
    t_symbol* s;
    long argc;
};

// Global because the callbacks are plain functions with no fixture pointer. It outlives each test,
// so SetUp has to empty it before sizes and indexes mean anything.
std::vector<Call> g_calls;

// Writes through rv only when the caller passed one. The first argument is doubled, so 4 gives 8,
// and with no arguments the atom becomes -1. The returned 17 is separate from the atom's value.
long doc_save(t_object* x, t_symbol* s, long argc, t_atom* argv, t_atom* rv)
{
    g_calls.push_back({"save", x, s, argc});
    if (rv)
        atom_setlong(rv, argc ? atom_getlong(argv) * 2 : -1);
    return 17;
}

long doc_save_enabled(t_object* x, t_symbol* s)
{
    g_calls.push_back({"enabler", x, s, 0});
    return 1;
}

// Returns 5 where doc_close returns 3, which is how a test sees whether "close" arrived as a
// message or as a command.
long doc_save_message(t_object* x, t_symbol* s, long argc, t_atom*, t_atom*)
{
    g_calls.push_back({"message", x, s, argc});
    return 5;
}

long doc_close(t_object* x, t_symbol* s, long argc, t_atom*, t_atom*)
{
    g_calls.push_back({"close", x, s, argc});
    return 3;
}

struct Commands : ::testing::Test {
    t_class* c = nullptr;
    t_object* x = nullptr;

    void SetUp() override
    {
        g_calls.clear();
        c = class_new(unique_name("command_doc").c_str(), nullptr, nullptr, sizeof(Doc),
                      nullptr, 0);
        EXPECT_EQ(class_addcommand(c, M(doc_save), M(doc_save_enabled), nullptr, "save"),
                  nullptr);
        // The mirror image of "save": no enabler, but a separate message function. Between them
        // the two commands cover both optional arguments, present and null.
        class_addcommand(c, M(doc_close), nullptr, M(doc_save_message), "close");
        class_register(gensym("nobox"), c);
        x = (t_object*)object_alloc(c);
    }
    void TearDown() override { object_free(x); }
};

TEST_F(Commands, HandlecommandCallsTheCommandWithTheReturnAtom)
{
    t_atom args[] = {L(4)};
    t_atom rv;
    EXPECT_EQ(object_handlecommand(x, gensym("save"), 1, args, &rv), 17);
    EXPECT_EQ(atom_getlong(&rv), 8);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].who, "save");
    EXPECT_EQ(g_calls[0].x, x);
    EXPECT_EQ(g_calls[0].s, gensym("save"));
}

TEST_F(Commands, AnUnknownCommandAnswersZeroAndCallsNothing)
{
    t_atom rv;
    EXPECT_EQ(object_handlecommand(x, gensym("print"), 0, nullptr, &rv), 0);
    EXPECT_EQ(object_commandenabled(x, gensym("print")), 0);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Commands, EnablersAnswerForTheirCommandOnly)
{
    EXPECT_EQ(object_commandenabled(x, gensym("save")), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].who, "enabler");
    EXPECT_EQ(g_calls[0].s, gensym("save"));
    // close has no enabler.
    EXPECT_EQ(object_commandenabled(x, gensym("close")), 0);
    // The size is still 1 from the "save" query, so asking about "close" ran no callback at all.
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(Commands, LookupsHandOutTheFunctions)
{
    method fn = nullptr;
    EXPECT_EQ(object_getcommand(x, gensym("save"), &fn), 0);
    EXPECT_EQ(fn, M(doc_save));
    EXPECT_EQ(object_getenabler(x, gensym("save"), &fn), 0);
    EXPECT_EQ(fn, M(doc_save_enabled));
    EXPECT_EQ(object_getcommand(x, gensym("close"), &fn), 0);
    EXPECT_EQ(fn, M(doc_close));
    EXPECT_NE(object_getenabler(x, gensym("close"), &fn), 0);
    EXPECT_NE(object_getcommand(x, gensym("print"), &fn), 0);
}

TEST_F(Commands, TheTablesAreReadOnlyClassExtras)
{
    for (const char* key : {"commandtab", "enablertab"}) {
        auto* table = (t_hashtab*)class_extra_lookup(c, gensym(key));
        ASSERT_NE(table, nullptr) << key;
        EXPECT_EQ(table->readonly, 1) << key;
    }
    EXPECT_EQ(hashtab_getsize((t_hashtab*)class_extra_lookup(c, gensym("commandtab"))), 2);
    // One entry against two commands, because "close" was added with a null enabler and gets no
    // entry here.
    EXPECT_EQ(hashtab_getsize((t_hashtab*)class_extra_lookup(c, gensym("enablertab"))), 1);
}

TEST_F(Commands, EachCommandIsAMessageWithAReturnAtom)
{
    t_messlist* m = class_mess(c, gensym("save"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->argtypes[0], A_GIMMEBACK);
    t_atom args[] = {L(2)};
    t_atom rv;
    EXPECT_EQ(object_method_typed(x, gensym("save"), 1, args, &rv), 17);
    EXPECT_EQ(atom_getlong(&rv), 4);
    // A message function, when given, takes the message in the command's place.
    EXPECT_EQ(object_method_typed(x, gensym("close"), 0, nullptr, &rv), 5);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].who, "message");
    // The same name now gives 3, not 5: the message function replaces the command only for
    // messages, not for object_handlecommand.
    EXPECT_EQ(object_handlecommand(x, gensym("close"), 0, nullptr, &rv), 3);
}

TEST(CommandsWithoutTables, AClassWithoutCommandsAnswersMinusOne)
{
    t_class* c = class_new(unique_name("no_commands").c_str(), nullptr, nullptr, sizeof(Doc),
                           nullptr, 0);
    class_register(gensym("nobox"), c);
    t_object* x = (t_object*)object_alloc(c);
    // Starts out non-null so that the null check below proves the failed lookup cleared it.
    method fn = M(doc_save);
    EXPECT_EQ(object_getcommand(x, gensym("save"), &fn), -1);
    EXPECT_EQ(fn, nullptr);
    EXPECT_EQ(object_getenabler(x, gensym("save"), &fn), -1);
    t_atom rv;
    EXPECT_EQ(object_handlecommand(x, gensym("save"), 0, nullptr, &rv), 0);
    EXPECT_EQ(object_commandenabled(x, gensym("save")), 0);
    EXPECT_EQ(object_handlecommand(nullptr, gensym("save"), 0, nullptr, &rv), 0);
    object_free(x);
}

}  // namespace
