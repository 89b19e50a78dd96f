// messages_test.cpp: substitute, prepend and spray from their bundles.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_fixture.h"

namespace {

using Log = std::vector<std::string>;

// Drives message boxes with typed input and compares everything they send with an expected log, in
// order. Each row of a table gives the box text, the messages with their inlets and the complete
// output. A row gets its own object, so a pair, prefix or offset changed by one message stays in
// force for the later messages of that row.
struct Case {
    const char* box;
    std::vector<PluginTest::Input> inputs;
    Log expected;
};

class Messages : public PluginTest {
protected:
    void run_table(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            t_object* x = patch.make_probed(c.box);
            // A failed assertion returns only from this helper: the remaining rows are skipped,
            // but the calling test carries on after its table.
            ASSERT_NE(x, nullptr) << c.box;
            std::string inputs;
            for (const Input& in : c.inputs)
                inputs += std::string(" [") + std::to_string(in.inlet) + "] " + in.message;
            EXPECT_EQ(run(x, c.inputs), c.expected) << c.box << ":" << inputs;
            patch.free(x);
        }
    }
};

}  // namespace

TEST_F(Messages, Substitute)
{
    // A message with no match leaves whole by outlet 1. Matching respects type: after 1.0 arrives
    // on the right, int 1 passes unmatched while float 1.0 becomes 0, the replacement when only
    // one atom was given. An empty list on the right keeps the old pair.
    run_table({
        {"substitute 1 2", {{0, "1 5 1"}, {0, "3 4"}, {0, "1"}, {0, "3"}},
         {"out0: list 2 5 2", "out1: list 3 4", "out0: int 2", "out1: int 3"}},
        {"substitute foo bar", {{0, "foo 1"}, {0, "x foo"}, {0, "x y"}},
         {"out0: bar 1", "out0: x bar", "out1: x y"}},
        {"substitute foo 7", {{0, "foo"}, {0, "foo 1 foo"}}, {"out0: int 7", "out0: list 7 1 7"}},
        {"substitute 1 2 0", {{0, "1 1"}}, {"out1: list 1 1"}},
        {"substitute foo bar 0", {{0, "foo foo"}}, {"out0: bar foo"}},
        {"substitute", {{1, "1.0"}, {0, "1"}, {0, "1.0"}}, {"out1: int 1", "out0: int 0"}},
        {"substitute 1.5 x", {{0, "1.5"}, {0, "2.5"}}, {"out0: x", "out1: float 2.5"}},
        {"substitute", {{1, "bang"}, {0, "bang"}, {1, "set 4 5"}, {0, "4"}},
         {"out0: int 0", "out0: int 5"}},
        {"substitute bang go", {{0, "bang"}}, {"out0: go"}},
        {"substitute 1 2", {{0, "bang"}}, {"out1: bang"}},
        {"substitute", {{1, "a b"}, {0, "a"}, {1, "9 x"}, {0, "9"}, {1, "list"}, {0, "9"}},
         {"out0: b", "out0: x", "out0: x"}},
        {"substitute", {{1, "set"}, {0, "set 1"}}, {"out0: list 0 1"}},
    });
}

TEST_F(Messages, Prepend)
{
    run_table({
        {"prepend set", {{0, "3 4"}, {0, "7"}, {0, "bang"}, {0, "foo 1"}},
         {"out0: set 3 4", "out0: set 7", "out0: set bang", "out0: set foo 1"}},
        {"prepend 1 2", {{0, "5"}, {0, "a b"}, {0, "2.5"}},
         {"out0: list 1 2 5", "out0: list 1 2 a b", "out0: list 1 2 2.5"}},
        {"prepend", {{0, "5"}, {0, "2.5"}, {0, "bang"}, {0, "1 2"}, {0, "foo 1"}},
         {"out0: int 5", "out0: float 2.5", "out0: bang", "out0: list 1 2", "out0: foo 1"}},
        {"prepend x", {{0, "set"}, {0, "5"}, {0, "set a 1 2"}, {0, "3"}, {0, "set 9"}, {0, "3"}},
         {"out0: int 5", "out0: a 1 2 3", "out0: list 9 3"}},
    });
    t_object* x = patch.make_probed("prepend big 1");
    ASSERT_NE(x, nullptr);
    // Each atom holds its own index, 0 to 32766, so the output shows exactly where the list was
    // cut.
    std::vector<t_atom> atoms(32767);
    for (size_t i = 0; i < atoms.size(); i++)
        atom_setlong(&atoms[i], (t_atom_long)i);
    patch.send(x, gensym("list"), (long)atoms.size(), atoms.data(), 0);
    Log log = patch.take();
    ASSERT_EQ(log.size(), 1u);
    // The prefix atom and 32766 of the list: its last is dropped.
    EXPECT_NE(log[0].find(" 32765"), std::string::npos);
    EXPECT_EQ(log[0].find(" 32766"), std::string::npos);
}

TEST_F(Messages, Spray)
{
    // The first number, less the offset, picks the outlet, and sending runs right to left: "1 10
    // 20 30" puts 20 on outlet 2, then 10 on outlet 1, and drops 30. With offset 5, "7 8" reaches
    // outlet 2. A symbol among the data uses up its outlet silently.
    run_table({
        {"spray 3", {{0, "1 10 20 30"}, {0, "5 9"}, {0, "0 1.5 a 2"}, {0, "x 1"}, {0, "1.0 4"}},
         {"out2: int 20", "out1: int 10", "out2: int 2", "out0: float 1.5"}},
        {"spray 3 1", {{0, "1 7"}, {0, "0 7"}, {0, "offset 5"}, {0, "7 8"}},
         {"out0: int 7", "out2: int 8"}},
        {"spray 2 0 1", {{0, "0 a b c"}, {0, "1 1 2"}, {0, "1 9"}},
         {"out0: a b c", "out1: list 1 2", "out1: int 9"}},
        {"spray 0", {{0, "1 4"}, {0, "2 4"}}, {"out1: int 4"}},
        {"spray 3", {{0, "5"}, {0, "list"}, {0, "foo"}}, {}},
    });
    t_object* x = patch.make("spray 3 1");
    ASSERT_NE(x, nullptr);
    // Emptied first because the check below compares the whole console.
    patch.clear_console();
    patch.send(x, "5", 0);
    EXPECT_EQ(patch.console(), Log{"error spray: requires list"});
    // Help text counts from the offset, so index 1 reads as 2.
    EXPECT_EQ(Patch::assist(x, 2, 1), "Outlet Number 2 ");
    EXPECT_EQ(Patch::assist(x, 1, 0), "list: Outlet Number Followed by Data");
}
