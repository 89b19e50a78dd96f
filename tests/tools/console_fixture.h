// console_fixture.h: the console as its tests drive it: the kernel's tick
// run until the console holds what a test waits for, the rows read back,
// and objects of a class of the tests' own that post.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "tools/console_internal.h"

struct ConsoleRow {
    std::string name;
    std::string text;
    long kind;
    long order;
    t_object* obj;
};

// The rows of the console's table, in the order they were added.
std::vector<ConsoleRow> console_rows();
// Lines waiting in the ring.
long console_pending();
// Runs the tick and the message loop until the condition holds; false when
// a generous bound passes first (a failure).
bool console_until(const std::function<bool()>& condition);
// Runs until no line waits and every made row is in the table.
bool console_settle();
// A fresh object of the class "tester"; freed by the caller.
t_object* tester_new();

// Each test starts with an existing, empty console.
struct ConsoleTest : ::testing::Test {
    void SetUp() override;
    t_jkivwindow* console = nullptr;
    long command(const char* name);
};
