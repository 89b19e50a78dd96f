// jweb_drop_test.cpp: what a jweb box takes from a drag or a file drop: a
// drag of patchers or objects is refused, one of anything else offers to
// load its item, a tutorial's name gains its suffix, and one dropped file
// is read.

#include <gtest/gtest.h>

#include <string>

#include "docs/jweb_fixture.h"
#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "view/jdrag_internal.h"

namespace {

// An item of a drag: a name and a drag role.
struct t_source {
    t_object ob;
    t_symbol* name;
    t_symbol* dragrole;
};

void source_getname(t_source* x, t_symbol** out) { *out = x->name; }

t_class* source_class()
{
    static t_class* c = [] {
        t_class* k = class_new("jwebdragsource", nullptr, nullptr, (long)sizeof(t_source),
                               nullptr, 0);
        class_addmethod(k, (method)source_getname, "getname", A_CANT, 0);
        class_addattr(k, attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(t_source, dragrole)));
        return k;
    }();
    return c;
}

struct JwebDrop : JwebWindow {
    // Offers a drag of one item to the box: its answer and the drag's actions.
    long offer(const std::string& name, const char* role, t_jdrag** out)
    {
        jdrag_initclass();
        src = (t_source*)object_alloc(source_class());
        src->name = gensym(name.c_str());
        src->dragrole = gensym(role);
        t_jdrag* drag = jdrag_new();
        jdrag_addsource(drag, &src->ob, nullptr);
        *out = drag;
        return (long)(t_ptr_int)object_method(box, gensym("acceptsdrag_locked"), drag, view);
    }
    ~JwebDrop() override
    {
        if (src)
            object_free(src);
    }
    t_source* src = nullptr;
};

}  // namespace

TEST_F(JwebDrop, DragsOfPatchersAndObjectsAreRefusedAndATutorialLoadsItsPage)
{
    open("");
    for (const char* role : {"patcher", "helpfile", "object", "prototype", "clipping"}) {
        SCOPED_TRACE(role);
        t_jdrag* drag = nullptr;
        EXPECT_EQ(offer("thing", role, &drag), 0);
        EXPECT_EQ(linklist_getsize(drag->actions), 0);
        object_free(drag);
        object_free(src);
        src = nullptr;
    }
    const std::string lesson = std::string(KIV_FIXTURES_DIR) + "/web/docs/lesson";
    t_jdrag* drag = nullptr;
    ASSERT_EQ(offer(lesson, "tutorial", &drag), 1);
    ASSERT_EQ(linklist_getsize(drag->actions), 1);
    auto* action = (t_dropaction*)linklist_getindex(drag->actions, 0);
    EXPECT_EQ(std::string(action->description), "Load " + lesson + " in web browser");
    object_method(box, action->selector, drag, (void*)0);
    EXPECT_EQ(std::string(web()->url->name), fixture_url("docs/lesson.kivtut.xml"));
    object_free(drag);
}

TEST_F(JwebDrop, OneDroppedFileIsRead)
{
    open("");
    t_atom files[2];
    atom_setsym(files, gensym((std::string(KIV_FIXTURES_DIR) + "/web/docs/start.html").c_str()));
    atom_setsym(files + 1, gensym((std::string(KIV_FIXTURES_DIR) + "/web/docs/find.html").c_str()));
    EXPECT_EQ((long)(t_ptr_int)object_method(box, gensym("catchels"), view, (void*)2, files,
                                             (void*)0, (void*)0),
              0);
    EXPECT_EQ(std::string(web()->url->name), "");
    EXPECT_EQ((long)(t_ptr_int)object_method(box, gensym("catchels"), view, (void*)1, files,
                                             (void*)0, (void*)0),
              1);
    EXPECT_TRUE(wait_printed("title Start"));
}
