// param_hub_hostthread_test.cpp: the host calling the hub from its own
// thread with hostile input while the main thread gathers, restores,
// removes boxes and frees the patcher: every call answers -1 or does
// nothing, and nothing reads freed memory (run in the sanitizer build too).

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "params/hub_calls.h"
#include "params/params_fixture.h"
#include "patcher/test_patcher.h"
#include "support/param_host.h"

namespace {

// Hears the hub's "willfree" and stops the host's thread first: a host
// lets a hub go before it is freed.
struct t_hub_watch {
    t_object ob;
    // Points at a local of the test, so the watch holds no copy. The function is emptied after it
    // runs, which is how the test can see that it ran.
    std::function<void()>* stop;
};

t_class* s_watch_class = nullptr;

void watch_notify(t_hub_watch* x, t_symbol*, t_symbol* msg, void*, void*)
{
    // Symbols are unique per spelling, so comparing pointers is enough. Emptying the function
    // after the call makes a second "willfree" do nothing, which matters because the thread can be
    // joined just once.
    if (msg == gensym("willfree") && x->stop && *x->stop) {
        (*x->stop)();
        *x->stop = nullptr;
    }
}

t_object* watch_new(std::function<void()>* stop)
{
    // The class is registered on the first call and reused by later ones.
    if (!s_watch_class) {
        s_watch_class = class_new("param_hub_watch", nullptr, nullptr, sizeof(t_hub_watch),
                                  nullptr, 0);
        class_addmethod(s_watch_class, (method)watch_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), s_watch_class);
    }
    auto* x = (t_hub_watch*)object_alloc(s_watch_class);
    x->stop = stop;
    return &x->ob;
}

// Uses just the first character of open: deep("[", 100000) is 100000 opening brackets with no
// closing one, which tests how deep a parser will follow.
std::string deep(const char* open, size_t n) { return std::string(n, *open); }

class HubHostThread : public ParamsTest {};

TEST_F(HubHostThread, BadInputFromTheHostWhileThePatcherGoes)
{
    t_object* patcher =
        (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    auto host = std::make_unique<ParamHost>(patcher);
    // The second text is the parameter_type. By the index tests, types 3 and 4 get no index, so
    // indexes 0 and 1 below belong to "gain" and "pick".
    const char* settings[][2] = {{"gain", "0"}, {"pick", "2"}, {"data", "3"}, {"file", "4"}};
    int n = 0;
    for (const auto& s : settings) {
        std::string id = "obj-" + std::to_string(++n);
        t_object* o = jbox_get_object(make_box(patcher, id.c_str(), "param_tester"));
        object_attr_setlong(o, gensym("parameter_enable"), 1);
        drain_queue();
        attr_set(param_object_of(o), "parameter_type", s[1]);
        attr_set(param_object_of(o), "parameter_longname", s[0]);
        drain_queue();
    }
    t_param_hub* hub = hub_of_patcher(patcher);
    ASSERT_NE(hub, nullptr);
    // A collection is in place before the host's thread starts, so its first round meets real
    // parameters and not just refusals.
    hub_call(hub, "gather", 0L);
    hub_call(hub, "swap");

    // 16u << 20 is 16777216 bytes. The leading brace makes it look like a dictionary, and no valid
    // key follows.
    std::string big(16u << 20, 'x');
    big[0] = '{';
    // The string built with length 10 keeps its zero byte: a call by c_str() sees the 5 characters
    // before it, while a call by data() and size() passes all 10.
    const std::string texts[] = {
        "{", "[ 1 ]", "{ \"gain\" : \"loud\", \"blob\" : 4 }", deep("[", 100000),
        deep("{", 100000), "{ \"gain\" : 1e999 }", "{ \"blob\" : { \"data\" : [ \"\\ud800\" ] } }",
        "{ \"fileref\" : { \"file\" : 7 } }", std::string("{\"a\":\0\"b\"}", 10), big};
    std::atomic<bool> running{true};
    std::atomic<long> rounds{0};
    std::thread thread([&] {
        const t_atom_long indexes[] = {-1, 0, 1, 1000000000};
        while (running.load()) {
            for (const std::string& t : texts) {
                hub_call(hub, "restoreparamsfromjson", t.c_str());
                hub_call(hub, "setblob", t.data(), (t_atom_long)t.size());
            }
            hub_call(hub, "setblob", big.data(), (t_atom_long)0);
            hub_call(hub, "restoreparamsfromjson", (const char*)nullptr);
            hub_call(hub, "setblob", (const char*)nullptr, (t_atom_long)10);
            hub_call(hub, "openfileref", (const char*)nullptr, (const char*)nullptr,
                     (const char*)nullptr, (const char*)nullptr);
            hub_call(hub, "openfileref", "file", (const char*)nullptr, (const char*)nullptr,
                     (const char*)nullptr);
            for (t_atom_long i : indexes) {
                const char* text = nullptr;
                float v = 0;
                hub_call(hub, "getparamname", i, &text);
                hub_call(hub, "getparamname", i, (const char**)nullptr);
                hub_call(hub, "getparamvaluestring", i, &text, 0.5);
                hub_call(hub, "getstringparamvalue", i, &v, (const char*)nullptr);
                hub_call(hub, "setautomationvalue", i, 0.5, 0.0, 10.0, 0.0);
                // The range is upside down, -1 to -5, and 1e308 does not fit in a float.
                hub_call(hub, "setmodulationvalue", i, 1e308, -1.0, -5.0, 0.0);
                hub_call(hub, "assignment_changed", i, (int32_t)2, (const char*)nullptr);
            }
            t_atom_long count = 0;
            hub_call(hub, "getparamcount", &count);
            int32_t out[4];
            // A window of -5 places has nothing to fill, and out is not read afterwards.
            hub_call(hub, "getautomappingindices", (t_atom_long)0, (t_atom_long)-5, (int32_t)-1,
                     out);
            void* bytes = nullptr;
            t_atom_long length = 0;
            hub_call(hub, "getblob", &bytes, &length);
            // Starts null in each round, because saveparamstojson refuses a handle that is already
            // set. On success the handle is the caller's to free.
            t_handle h = nullptr;
            if (!hub_call(hub, "saveparamstojson", &h) && h)
                sysmem_freehandle(h);
            hub_call(hub, "tick");
            // Counted at the end of the round, so a count of 1 means that each call above has been
            // made at least once.
            rounds++;
        }
    });
    // The flag has to fall before the join, or the loop would never end and the join would wait
    // for good.
    std::function<void()> stop = [&] {
        running = false;
        thread.join();
    };
    t_object* watch = watch_new(&stop);
    ASSERT_EQ(object_attach_byptr_register(watch, hub, gensym("nobox")), 0);
    // The main thread's work starts once the host has had one full round.
    while (rounds.load() < 1)
        std::this_thread::yield();
    // The main thread replaces the collection three times while the other thread asks about it by
    // index.
    for (int i = 0; i < 3; i++) {
        hub_call(hub, "gather", 1L);
        hub_call(hub, "swap");
        hub_call(hub, "restoreparamsfromjson", "{ \"gain\" : 0.25 }");
    }
    // The ParamHost goes while the thread is still calling, so the hub's later work runs without
    // it.
    host.reset();
    t_atom b;
    atom_setobj(&b, jpatcher_getboxfromid(patcher, gensym("obj-1")));
    jpatchercontroller_removeobjects(jpatcher_get_controller(patcher), 1, &b);
    hub_call(hub, "gather", 0L);
    hub_call(hub, "swap");
    // Freeing the patcher takes the hub with it. The hub's "willfree" reaches the watch, which
    // joins the thread before the hub's memory goes.
    object_free(patcher);
    EXPECT_FALSE(stop);
    EXPECT_FALSE(running.load());
    // Reached with a function still set only if "willfree" was never heard. Destroying a thread
    // that is still joinable ends the whole program, so it is joined here.
    if (stop)
        stop();
    // Freed after the patcher, since the watch has to be alive to hear the hub go.
    object_free(watch);
    drain_queue();
}

}  // namespace
