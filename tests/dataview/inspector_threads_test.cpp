// inspector_threads_test.cpp: attribute changes that reach an inspector on
// another thread than the main one, as the scheduler's do.

#include "dataview/inspector_fixture.h"

#include <atomic>
#include <thread>

using namespace insptest;

// Only the value cell's redraw, which the data view queues itself, runs on
// the changing thread; the rest, the recording here, waits for the main
// thread, which meanwhile rebuilds the rows of one view after another.
TEST_F(InspectorTest, ChangesFromAnotherThreadWaitForTheMainThreadWhileViewsAreRebuilt)
{
    t_object* owner = controller();
    t_object* box = uibox();
    t_jinspector* x = inspect({box}, owner);
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    drain_queue();
    std::atomic<bool> done{false};
    std::thread engine([&] {
        for (long i = 0; i < 2000; i++) {
            object_attr_setfloat(box, gensym("level"), (double)i);
            if (i % 3 == 0)
                object_attr_setsym(box, gensym("hint"), gensym(i % 2 ? "odd" : "even"));
        }
        done = true;
    });
    const long views[] = {JINSPECTOR_VIEW_ALL, JINSPECTOR_VIEW_BASIC, JINSPECTOR_VIEW_RECENT,
                          JINSPECTOR_VIEW_COMMON};
    long rounds = 0;
    while (!done || rounds < 8) {
        jinspector_setfiltertext(x, gensym(rounds % 3 ? "" : "L"));
        jinspector_selectview(x, views[rounds % 4]);
        rounds++;
    }
    engine.join();
    EXPECT_EQ(recent(), std::vector<std::string>{});
    EXPECT_EQ(recent("insp_ui"), std::vector<std::string>{});
    drain_queue();
    EXPECT_EQ(recent(), std::vector<std::string>{"hint"});
    EXPECT_EQ(recent("insp_ui"), std::vector<std::string>{"level"});
    free_inspector(x);
    object_free(owner);
}

// A change queued for the main thread is dropped with an inspector freed
// before it runs.
TEST_F(InspectorTest, ChangesQueuedForAFreedInspectorAreDropped)
{
    t_object* owner = controller();
    t_object* box = uibox();
    t_jinspector* x = inspect({box}, owner);
    std::thread engine([&] { object_attr_setfloat(box, gensym("level"), 3.); });
    engine.join();
    free_inspector(x);
    drain_queue();
    EXPECT_EQ(recent("insp_ui"), std::vector<std::string>{});
    object_free(owner);
}

// The cells are asked about on the main thread, row by row, while another
// thread changes the attributes they show, the font ones among them.
TEST_F(InspectorTest, CellsAreAnsweredWhileAnotherThreadChangesTheirAttributes)
{
    t_object* owner = controller();
    t_object* box = uibox();
    t_jinspector* x = inspect({box}, owner);
    drain_queue();
    std::atomic<bool> done{false};
    std::thread engine([&] {
        for (long i = 0; i < 2000; i++) {
            object_attr_setfloat(box, gensym("level"), (double)i);
            if (i % 5 == 0)
                object_attr_setfloat(box, gensym("fontsize"), 9. + (double)(i % 4));
        }
        done = true;
    });
    const long views[] = {JINSPECTOR_VIEW_ALL, JINSPECTOR_VIEW_BASIC, JINSPECTOR_VIEW_COMMON};
    long rounds = 0;
    while (!done || rounds < 8) {
        jinspector_selectview(x, views[rounds % 3]);
        for (const std::string& name : shown(x)) {
            t_attreditor* row = jinspector_row(x, gensym(name.c_str()));
            char text[256];
            long kind = 0, options = 0;
            for (const char* column : {"name", "value", "attrname"})
                jdataview_getcelltext(x->dataview, gensym(column), row, text, sizeof text);
            object_method(x, gensym("value_rowcomponent"), gensym("value"), row, &kind,
                          &options);
        }
        rounds++;
    }
    engine.join();
    drain_queue();
    EXPECT_EQ(object_attr_getfloat(box, gensym("level")), 1999.);
    free_inspector(x);
    object_free(owner);
}
