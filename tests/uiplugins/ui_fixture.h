// ui_fixture.h: the user-interface plug-ins in a shown patcher view. The
// extensions folder goes on the search path and the init declarations are
// read, so a box made by class name loads its real bundle; the view is the
// shown one of the view tests, driven through its window's peer. Messages go
// in as a patch cord delivers them, and a watch records what an object tells
// its clients.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kiv/jpatchercontroller.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "support/bundle_host.h"
#include "support/plugin_init.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"
#include "view/view_fixture.h"

// Attached to an object for its lifetime: the names of the notifications the
// object sends its clients, in order.
class NotifyWatch {
public:
    explicit NotifyWatch(t_object* watched) : watched_(watched)
    {
        static t_class* c = [] {
            t_class* k = class_new("uitestwatch", nullptr, nullptr, (long)sizeof(Record),
                                   nullptr, 0);
            class_addmethod(k, (method)record_notify, "notify", A_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        record_ = (Record*)object_alloc(c);
        record_->watch = this;
        object_attach_byptr_register(record_, watched_, gensym("box"));
    }
    ~NotifyWatch()
    {
        object_detach_byptr(record_, watched_);
        object_free(record_);
    }
    NotifyWatch(const NotifyWatch&) = delete;
    NotifyWatch& operator=(const NotifyWatch&) = delete;

    long count(const char* name) const { return (long)std::count(heard.begin(), heard.end(), name); }

    std::vector<std::string> heard;

private:
    struct Record {
        t_object ob;
        NotifyWatch* watch;
    };
    static t_kiv_err record_notify(Record* x, t_symbol*, t_symbol* msg, void*, void*)
    {
        if (x->watch && msg)
            x->watch->heard.push_back(msg->name);
        return 0;
    }
    t_object* watched_;
    Record* record_ = nullptr;
};

// The attribute's values as numbers; none when it has none.
inline std::vector<double> numbers(t_object* x, const char* name)
{
    long ac = 0;
    t_atom* av = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(x, gensym(name), &ac, &av) == 0)
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return out;
}

// Whether the box asked its views for a repaint since the last call. The
// repaint then goes on to the views, as the queue would take it.
inline bool took_redraw(t_object* x)
{
    auto* b = (t_jbox*)x;
    bool asked = b->redrawmode != 0;
    drain_queue();
    b->redrawmode = 0;
    return asked;
}

// Evaluates old patcher text into the patcher, as a paste does; the object
// of the box the text made last.
inline t_object* paste_old(t_object* patcher, const std::string& text)
{
    void* b = binbuf_new();
    t_handle h = sysmem_newhandle((long)text.size());
    std::copy(text.begin(), text.end(), *h);
    binbuf_text(b, h, (long)text.size());
    sysmem_freehandle(h);
    jpatcher_pastefrombinbuf(patcher, b, 1);
    freeobject(static_cast<t_object*>(b));
    t_object* box = jpatcher_get_firstobject(patcher);
    return box ? jbox_get_object(box) : nullptr;
}

struct UiPluginTest : ShownViewTest {
    void SetUp() override
    {
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the plug-in bundles";
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0), 0);
        ASSERT_TRUE(declare_plugin_init_files());
        // Tests that click with real X events leave the pointer where they
        // clicked, over where the next test's window shows: the server would
        // then add its own crossings to the events a test sends.
        juce::Rectangle<int> screen = juce::Desktop::getInstance().getDisplays().getTotalBounds(true);
        juce::Desktop::setMousePosition(screen.getBottomRight() - juce::Point<int>(1, 1));
    }
    void TearDown() override { path_removenamed(0, KIV_PLUGINS_DIR); }

    // A box of the class from its dictionary at that rectangle, with the
    // attribute settings of `attrs` ("@name value ..."): the box or null.
    t_object* uibox(const char* cls, const char* id, double x, double y, double w, double h,
                    const char* attrs = "")
    {
        t_dictionary* d = viewtest_boxdict(cls, id, x, y, w, h);
        if (*attrs) {
            long ac = 0;
            t_atom* av = nullptr;
            atom_setparse(&ac, &av, attrs);
            attr_args_dictionary(d, (short)ac, av);
            if (av)
                sysmem_freeptr(av);
        }
        return viewtest_makebox(p.obj, d);
    }

    // Sends the message text to the object as a patch cord delivers it: a
    // leading number makes "int", "float" or "list"; an empty text nothing.
    void send(t_object* x, const char* message)
    {
        long ac = 0;
        t_atom* av = nullptr;
        if (atom_setparse(&ac, &av, message) || ac < 1) {
            // An empty text sends nothing; one that does not parse is a typo.
            if (*message)
                ADD_FAILURE() << "not a message: " << message;
            sysmem_freeptr(av);
            return;
        }
        if (av[0].type == A_SYM)
            typedmess(x, av[0].value.w_sym, (short)(ac - 1), av + 1);
        else if (ac > 1)
            typedmess(x, gensym("list"), (short)ac, av);
        else
            typedmess(x, gensym(av[0].type == A_LONG ? "int" : "float"), 1, av);
        sysmem_freeptr(av);
    }

    // A "print" box named `name` fed by outlet `outlet` of the box `from`;
    // a second call with the same name feeds the same print.
    t_object* printer(const char* from, long outlet = 0, const char* name = "out")
    {
        std::string text = std::string("print ") + name;
        t_object* box = p.byid((std::string("print_") + name).c_str());
        if (!box)
            box = make_box_text(p.obj, (std::string("print_") + name).c_str(), text.c_str(), 300,
                                250);
        if (!box || !p.byid(from))
            return nullptr;
        t_dictionary* d = dictionary_new();
        t_atom a[2];
        atom_setsym(a, gensym(from));
        atom_setlong(a + 1, outlet);
        dictionary_appendatoms(d, gensym("source"), 2, a);
        atom_setsym(a, gensym((std::string("print_") + name).c_str()));
        atom_setlong(a + 1, 0);
        dictionary_appendatoms(d, gensym("destination"), 2, a);
        t_atom args[2];
        atom_setobj(args, p.obj);
        atom_setobj(args + 1, d);
        auto* cord = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatchline"), 2, args);
        object_free(d);
        if (!cord)
            return nullptr;
        return box;
    }

    // The texts the capture holds that a print named `name` wrote.
    std::vector<std::string> printed(const PostCapture& capture, const char* name = "out")
    {
        std::vector<std::string> out;
        for (const PostedLine& line : capture.lines())
            if (line.consolename == name)
                out.push_back(line.text);
        return out;
    }
};
