// console_fixture.cpp: see console_fixture.h.

#include "tools/console_fixture.h"

#include <chrono>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/startup.h"
#include "kernel/sched_internal.h"
#include "kiv/classes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "toolkit/event_loop.h"
#include "tools/console.h"
#include "view/view_fixture.h"

extern "C" void jkivwindow_initclass(void);

namespace {


// The console and its window go before the process does, as at quit.
struct ConsoleEnvironment : ::testing::Environment {
    void TearDown() override { jkivwindow_shutdown(); }
};
const auto* s_environment = ::testing::AddGlobalTestEnvironment(new ConsoleEnvironment);

}  // namespace

std::vector<ConsoleRow> console_rows()
{
    std::vector<ConsoleRow> out;
    auto* viewer = (t_kivviewer*)jkivwindow_getviewer();
    if (!viewer || !viewer->rows)
        return out;
    for (t_postrow* r : *viewer->rows)
        out.push_back({r->name->name, r->text, r->kind, r->order, r->obj});
    return out;
}

long console_pending()
{
    auto* x = (t_jkivwindow*)jkivwindow_getinstance();
    std::lock_guard<std::mutex> hold(*x->lock);
    return x->count;
}

bool console_until(const std::function<bool()>& condition)
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + seconds(60);
    while (!condition()) {
        if (steady_clock::now() > end)
            return false;
        // No timer task runs in the tests: each step moves its time on, as
        // it would, so that the console's clock comes due.
        systimer_settime(systimer_gettimertime() + 10);
        kiv_tick();
        toolkit_dispatch_until(5);
    }
    return true;
}

bool console_settle()
{
    auto* x = (t_jkivwindow*)jkivwindow_getinstance();
    return console_until([x] {
        return console_pending() == 0 && x->client->batchcount == 0 &&
               jkivwindow_droppedcount() == 0;
    });
}

t_object* tester_new()
{
    // Posting threads make testers at once: the class is made exactly once.
    static t_class* const made = [] {
        t_class* c = class_new("tester", nullptr, nullptr, (long)sizeof(t_object), nullptr, 0, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    return (t_object*)object_alloc(made);
}

void ConsoleTest::SetUp()
{
    // The headless start-up leaves the view and tool classes out.
    viewtest_setup();
    jkivwindow_initclass();
    console = (t_jkivwindow*)jkivwindow_getinstance();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(console_settle());
    command("kivclearall");
    // A row left current by an earlier test would take this test's text.
    object_poststring(nullptr, 0, 1, "");
    ASSERT_TRUE(console_settle());
    ASSERT_TRUE(console_rows().empty());
}

long ConsoleTest::command(const char* name)
{
    t_atom rv;
    return (long)object_method_typed(console, gensym(name), 0, nullptr, &rv);
}
