// dictview_box_test.cpp: a dict.view box in a locked patcher in a real
// window: the rows it makes of a dictionary, a named dictionary followed as
// it changes, what it holds, messages from another thread, and its picture.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/dictview.h"
#include "dataview/dictview_fixture.h"
#include "dataview/listbox_rows.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/dictobj.h"
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/string_object.h"
#include "kiv/symbols.h"
#include "object/object_internal.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// The pointer goes in as it is, null included: obj_atom(nullptr) is an atom of object type that
// holds nothing, which the <empty> rows are made from.
t_atom obj_atom(void* o)
{
    t_atom a;
    atom_setobj(&a, (t_object*)o);
    return a;
}

t_atom long_atom(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

t_atom sym_atom(const char* s)
{
    t_atom a;
    atom_setsym(&a, S(s));
    return a;
}

t_atom float_atom(double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

// An array that owns the objects among its atoms, as one read from JSON does.
t_object* array(std::vector<t_atom> atoms)
{
    // The vector goes at the end of this call, so the array has to keep its own copy of the atoms
    // rather than the pointer it is given.
    t_atomarray* a = atomarray_new((long)atoms.size(), atoms.data());
    atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN);
    return (t_object*)a;
}

// Lets a nested dictionary be written in place, inside the call that appends it. The result
// belongs to the caller until it is appended to another dictionary or put in owned; a test that
// does neither frees it itself.
t_dictionary* dict(std::function<void(t_dictionary*)> fill)
{
    t_dictionary* d = dictionary_new();
    fill(d);
    return d;
}

// Reads the live count from the object's header. Other holders may add to it, so tests compare it
// with a count taken earlier instead of with a fixed number.
int32_t refcount(void* o) { return object_obex_fast(o)->refcount.load(); }

// A window with one dict.view box in it. A test calls open() first, since the other helpers reach
// through the box or its component; then send() and show() give the box messages and lines() reads
// back the rows.
struct DictView : ShownViewTest {
    void open()
    {
        // The class has to be registered before a box of it can be made by name.
        dictionaryview_initclass();
        box = viewtest_makebox(p.obj, viewtest_boxdict("dict.view", "v", 10, 10, 300, 240));
        ASSERT_NE(box, nullptr);
        openView(false);
        // The component appears only once messages have been pumped, so view_() is tested for null
        // here before it is asked anything.
        ASSERT_TRUE(pump_until([&] { return view_() && view_()->isShowing(); }));
    }
    // Asked of the box at each use instead of being kept, so no stale component pointer is held.
    DictionaryViewComponent* view_() { return dictview_getcomponent(box); }
    std::vector<std::string> lines() { return dictview_lines(view_()); }
    // Registers the dictionary under the name; the test's reference goes at
    // the end of the test, after the box's.
    t_dictionary* named(const char* name, t_dictionary* d)
    {
        t_symbol* s = S(name);
        // The answer of the registration replaces the argument, so owned and the caller both get
        // the dictionary that really stands under the name.
        d = dictobj_register(d, &s);
        owned.push_back(d);
        return d;
    }
    void send(const char* selector, const char* arg = nullptr)
    {
        // Without an argument the atom is only filler: the count of 0 keeps it out of the message.
        // An empty argument is still an argument and is sent as one symbol.
        t_atom a = sym_atom(arg ? arg : "");
        object_method_typed(box, S(selector), arg ? 1 : 0, &a, nullptr);
    }
    // Hands over the bare pointer, which the box borrows. Null empties the view, and tests do that
    // before they free a dictionary of their own.
    void show(t_dictionary* d) { object_method(box, S("setdictionary"), d); }
    // A tree point as the window's peer sees it.
    juce::Point<float> on_tree(int x, int y)
    {
        return peer()->getComponent().getLocalPoint(&view_()->getTree(), juce::Point<int>(x, y))
            .toFloat();
    }
    void click_tree(int x, int y)
    {
        // A move with no button, a press and a release, all at one point. The release is what
        // completes the click.
        mouse(on_tree(x, y), {}, 0);
        mouse(on_tree(x, y), {}, juce::ModifierKeys::leftButtonModifier);
        mouse(on_tree(x, y), {}, 0);
    }
    // A tree point in a picture of the canvas.
    juce::Point<int> in_picture(int x, int y)
    {
        // Pictures are looked up in the canvas's coordinates, whereas clicks go through the
        // peer's, so this and on_tree are not interchangeable.
        return canvas()->getLocalPoint(&view_()->getTree(), juce::Point<int>(x, y));
    }
    std::vector<std::string> errors(const PostCapture& posts)
    {
        std::vector<std::string> out;
        for (const auto& l : posts.lines())
            if (l.kind == 1 || l.kind == 2)
                out.push_back(l.text);
        return out;
    }

    ~DictView() override
    {
        // The box goes with the view's patcher; these go after it.
        if (view) {
            // The view goes before the patcher it shows. Both pointers are cleared because the
            // base class's destructor runs after this one and must not find freed objects.
            object_free(view);
            view = nullptr;
        }
        object_free(p.obj);
        p.obj = nullptr;
        // One release for each entry: a dictionary listed twice gives back two references.
        for (t_dictionary* d : owned)
            object_free(d);
    }

    // Owned by the patcher and freed with it, so never freed here.
    t_object* box = nullptr;
    // An entry stands for a reference the test holds, not for a distinct dictionary.
    std::vector<t_dictionary*> owned;
};

}  // namespace

TEST_F(DictView, RowsFollowTheDictionarysShape)
{
    open();
    struct Shape {
        const char* name;
        std::function<t_dictionary*()> make;
        std::vector<std::string> lines;
        std::vector<std::string> posted;
    };
    const Shape cases[] = {
        {"an array holding a dictionary and a number is a branch",
         [] {
             return dict([](t_dictionary* d) {
                 t_dictionary* inside = dict([](t_dictionary* e) {
                     dictionary_appendsym(e, S("colour"), S("green"));
                 });
                 // The object among the atoms makes the array a branch with its count, "exciting
                 // (2)". Elements are numbered from 1: the dictionary becomes a branch "1" without
                 // a count, the number a leaf "2: 38".
                 dictionary_appendatomarray(d, S("exciting"),
                                            array({obj_atom(inside), long_atom(38)}));
             });
         },
         {"exciting (2)", "  1", "    colour: green", "  2: 38"},
         {}},
        {"an array without objects is one row",
         [] {
             return dict([](t_dictionary* d) {
                 // With no object inside, the atoms are joined by blanks into one leaf. The float
                 // reads 7.50 here, while 0.5 directly under a key reads 0.5 in the next case.
                 dictionary_appendatomarray(d, S("plain"),
                                            array({long_atom(7), sym_atom("seven"),
                                                   float_atom(7.5), long_atom(-7)}));
             });
         },
         {"plain: 7 seven 7.50 -7"},
         {}},
        {"plain values in the dictionary's order, nested dictionaries as branches",
         [] {
             return dict([](t_dictionary* d) {
                 dictionary_appendlong(d, S("z"), 5);
                 // Appended between z and a, so the expected rows also show that keys are not
                 // sorted.
                 dictionary_appenddictionary(d, S("outer"), (t_object*)dict([](t_dictionary* e) {
                     dictionary_appendfloat(e, S("half"), 0.5);
                 }));
                 dictionary_appendsym(d, S("a"), S("word"));
             });
         },
         {"z: 5", "outer", "  half: 0.5", "a: word"},
         {}},
        {"inside an array: nothing, text, another object and an array",
         [] {
             return dict([](t_dictionary* d) {
                 // One element for each way of showing an object. The fourth array holds only
                 // numbers and stays a single row, "4: 1 2"; the fifth holds a string object, so
                 // it opens as "5 (1)". Text with a blank in it is quoted, the single word deep is
                 // not.
                 dictionary_appendatomarray(
                     d, S("mixed"),
                     array({obj_atom(nullptr), obj_atom(string_new("some text")),
                            obj_atom(linklist_new()), obj_atom(array({long_atom(1), long_atom(2)})),
                            obj_atom(array({obj_atom(string_new("deep"))}))}));
             });
         },
         {"mixed (5)", "  1: <empty>", "  2: \"some text\"", "  3: <linklist>", "  4: 1 2", "  5 (1)",
          "    1: deep"},
         {}},
        {"a string under a key reads as a symbol",
         [] {
             return dict([](t_dictionary* d) {
                 dictionary_appendstring(d, S("s"), "two words");
             });
         },
         {"s: \"two words\""},
         {}},
        {"nothing under a key",
         [] {
             return dict([](t_dictionary* d) {
                 t_atom none = obj_atom(nullptr);
                 dictionary_appendatom(d, S("none"), &none);
             });
         },
         {"none: <empty>"},
         {}},
        {"another object under a key is reported and left out",
         [] {
             return dict([](t_dictionary* d) {
                 // Unlike the linklist inside an array, which gets a row naming its class, one
                 // directly under a key gets no row, only the error. The key after it shows that
                 // the walk goes on.
                 dictionary_appendobject(d, S("list"), (t_object*)linklist_new());
                 dictionary_appendlong(d, S("after"), 1);
             });
         },
         {"after: 1"},
         {"unknown dictionary element type linklist"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t_dictionary* d = c.make();
        // Started after the dictionary is built, so only what showing it posts is compared.
        PostCapture posts;
        show(d);
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(errors(posts), c.posted);
        // The box only borrows d, so it has to let go before d is freed.
        show(nullptr);
        object_free(d);
    }
}

TEST_F(DictView, ANamedDictionaryIsShownAndFollowed)
{
    open();
    // Thirty rows are more than the box can show at once, which gives the tree something to
    // scroll.
    t_dictionary* d = named("dictview_followed", dict([](t_dictionary* e) {
        for (int i = 0; i < 30; ++i)
            dictionary_appendlong(e, S(("key" + std::to_string(i)).c_str()), i);
    }));
    send("dictionary", "dictview_followed");
    ASSERT_EQ(lines().size(), 30u);
    EXPECT_EQ(lines()[0], "key0: 0");
    juce::Viewport* rows = view_()->getTree().getViewport();
    // The tree lays itself out later, from the message loop. A viewport limits its position to
    // what its content allows, so 100 can be reached only once the content is at least that much
    // taller than the view.
    ASSERT_TRUE(pump_until([&] {
        return rows->getViewedComponent()->getHeight() > rows->getViewHeight() + 100;
    }));
    rows->setViewPosition(0, 100);
    ASSERT_EQ(rows->getViewPositionY(), 100);
    dictionary_appendsym(d, S("added"), S("later"));
    // Appending alone does not change the rows; the notification makes the box read the dictionary
    // again.
    object_notify(d, S("modified"), nullptr);
    ASSERT_EQ(lines().size(), 31u);
    EXPECT_EQ(lines().back(), "added: later");
    EXPECT_EQ(rows->getViewPositionY(), 0) << "scrolled to the top";
    // Another dictionary's change is not the shown one's.
    t_dictionary* other = named("dictview_other", dict([](t_dictionary* e) {
        dictionary_appendlong(e, S("x"), 1);
    }));
    // Attached by hand so that the notification really arrives at the box; otherwise the check
    // below would hold without testing anything.
    object_attach_byptr(box, other);
    // Added without a notification. Were the rows rebuilt for the wrong sender, this key would
    // show as a 32nd row.
    dictionary_appendlong(d, S("unseen"), 1);
    object_notify(other, S("modified"), nullptr);
    EXPECT_EQ(lines().size(), 31u);
    object_detach_byptr(box, other);
}

TEST_F(DictView, ALookupThatFindsNothingLeavesTheView)
{
    open();
    named("dictview_there", dict([](t_dictionary* e) { dictionary_appendlong(e, S("n"), 1); }));
    struct Lookup {
        const char* name;
        // Each is a selector, with its argument after a blank if it has one.
        std::vector<const char*> sends;
        std::vector<std::string> posted;
        std::vector<std::string> lines;
    };
    // The first case has to stay first: the box has been given no name until then, and the later
    // ones send names.
    const Lookup cases[] = {
        {"bang before any name", {"bang"}, {}, {}},
        {"an unknown name", {"dictionary nosuch"}, {"no dictionary named nosuch"}, {}},
        {"an unknown name after a known one", {"dictionary dictview_there", "dictionary nosuch"},
         {"no dictionary named nosuch"}, {"n: 1"}},
        {"the empty name", {"dictionary dictview_there", "dictionary"}, {}, {"n: 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the view, so rows left by the case before cannot pass for this one's.
        show(nullptr);
        PostCapture posts;
        for (const char* s : c.sends) {
            std::string text = s;
            size_t blank = text.find(' ');
            // "dictionary nosuch" splits at index 10 into the selector and "nosuch". Without a
            // blank, "dictionary" is still sent with one symbol, while "bang" is sent with no
            // argument.
            if (blank == std::string::npos)
                send(text.c_str(), text == "dictionary" ? "" : nullptr);
            else
                send(text.substr(0, blank).c_str(), text.substr(blank + 1).c_str());
        }
        std::vector<std::string> texts;
        // Only the box's own posts count; lines from other classes are passed over.
        for (const auto& l : posts.lines())
            if (l.classname == "dict.view")
                texts.push_back(l.text);
        EXPECT_EQ(texts, c.posted);
        EXPECT_EQ(lines(), c.lines);
    }
}

TEST_F(DictView, ABorrowedDictionaryIsNeverReleasedAndAHeldOneOnce)
{
    open();
    t_dictionary* a = named("dictview_held_a", dict([](t_dictionary*) {}));
    t_dictionary* b = named("dictview_held_b", dict([](t_dictionary*) {}));
    t_dictionary* lent = dict([](t_dictionary*) {});
    // A count to read, given back at the end with the test's own.
    object_retain((t_object*)lent);
    // Listed twice on purpose: once for the reference it was created with, once for the one
    // retained above.
    owned.push_back(lent);
    owned.push_back(lent);
    // Taken after registration, so the expected counts measure only what the box adds.
    const int32_t base = refcount(a);
    const int32_t baseb = refcount(b);
    const int32_t lentbase = refcount(lent);
    struct Steps {
        const char* name;
        std::vector<std::string> steps;
        // The counts expected after the last step, while the box still shows something.
        int32_t a, lent;
    };
    // A name makes the box hold one reference, hence base + 1; lending adds none. Naming a twice
    // still gives base + 1, not base + 2, and moving on to b or to the lent dictionary gives a's
    // reference back.
    const Steps cases[] = {
        {"setdictionary, then dictionary", {"lend", "name a"}, base + 1, lentbase},
        {"dictionary, then setdictionary", {"name a", "lend"}, base, lentbase},
        {"the same name twice", {"name a", "name a"}, base + 1, lentbase},
        {"one name, then another", {"name a", "name b"}, base, lentbase},
        {"bang", {"name a", "bang"}, base + 1, lentbase},
        {"lent twice", {"lend", "lend"}, base, lentbase},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& s : c.steps) {
            if (s == "lend")
                show(lent);
            else if (s == "bang")
                send("bang");
            else
                send("dictionary", s == "name a" ? "dictview_held_a" : "dictview_held_b");
        }
        EXPECT_EQ(refcount(a), c.a);
        EXPECT_EQ(refcount(lent), c.lent);
        // Clearing has to return whatever is still held. For the case that ends on b, this is
        // where b's count is checked.
        show(nullptr);
        EXPECT_EQ(refcount(a), base);
        EXPECT_EQ(refcount(b), baseb);
    }
}

TEST_F(DictView, MessagesFromAnotherThreadActOnTheMainThread)
{
    open();
    // Clears what opening left in the queue, so that the drains below run only what the cases put
    // there.
    drain_queue();
    t_dictionary* d = named("dictview_threaded", dict([](t_dictionary* e) {
        dictionary_appendlong(e, S("first"), 1);
    }));
    struct Message {
        const char* name;
        std::function<void()> send;
        std::vector<std::string> before, after;
    };
    // The cases build on each other: what one leaves shown is the next one's before list, so their
    // order matters.
    const Message cases[] = {
        {"dictionary", [&] { send("dictionary", "dictview_threaded"); }, {}, {"first: 1"}},
        {"a change",
         [&] {
             dictionary_appendlong(d, S("second"), 2);
             object_notify(d, S("modified"), nullptr);
         },
         {"first: 1"},
         {"first: 1", "second: 2"}},
        {"bang",
         [&] {
             // No notification is sent here, so the new key can only come from the bang.
             dictionary_appendlong(d, S("third"), 3);
             send("bang");
         },
         {"first: 1", "second: 2"},
         {"first: 1", "second: 2", "third: 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Joining keeps the two threads from touching the dictionary at once. The main thread
        // handles no messages while it waits, so the old rows must still be there until the queue
        // is drained.
        std::thread(c.send).join();
        EXPECT_EQ(lines(), c.before);
        drain_queue();
        EXPECT_EQ(lines(), c.after);
    }
}

TEST_F(DictView, ALongValueWidensItsRow)
{
    open();
    std::string longtext(120, 'w');
    t_dictionary* d = dict([&](t_dictionary* e) {
        dictionary_appendsym(e, S("k"), S(longtext.c_str()));
    });
    show(d);
    auto* leaf = dynamic_cast<LeafItem*>(view_()->getRoot().getSubItem(0));
    ASSERT_NE(leaf, nullptr);
    // A tree makes components only for rows it has laid out, so the row has to be waited for.
    ASSERT_TRUE(pump_until([&] { return view_()->getTree().getItemComponent(leaf) != nullptr; }));
    render(view);
    const juce::Font plain = listbox_rows::default_font(false);
    const juce::Font bold = listbox_rows::default_font(true);
    // The value is measured in bold and the key with its colon in plain, plus 10 pixels.
    EXPECT_EQ(leaf->getItemWidth(),
              bold.getStringWidth(longtext) + plain.getStringWidth("k: ") + 10);
    juce::Viewport* rows = view_()->getTree().getViewport();
    // The content's width follows the row's only after another layout, so this is pumped for too.
    EXPECT_TRUE(pump_until([&] {
        return rows->getViewedComponent()->getWidth() > rows->getViewWidth();
    })) << "the tree scrolls sideways";
    show(nullptr);
    object_free(d);
}

TEST_F(DictView, OddRowsAreTintedAndAClosedBranchShowsItsTriangle)
{
    open();
    t_dictionary* d = dict([](t_dictionary* e) {
        dictionary_appendlong(e, S("first"), 1);
        dictionary_appenddictionary(e, S("branch"), (t_object*)dict([](t_dictionary* f) {
            dictionary_appendlong(f, S("inside"), 2);
        }));
        dictionary_appendlong(e, S("last"), 3);
    });
    show(d);
    juce::TreeView& tree = view_()->getTree();
    juce::TreeViewItem* branch = view_()->getRoot().getSubItem(1);
    juce::TreeViewItem* inside = branch->getSubItem(0);
    // The row inside the branch gets a component only if the branch is open, so this also shows
    // that it starts open, without a click.
    ASSERT_TRUE(pump_until([&] { return tree.getItemComponent(inside) != nullptr; }));
    juce::Image open = render(view);
    viewtest_save_picture(open, "dictview_open.png");
    const juce::Colour odd(243, 246, 250), triangle(60, 60, 60);
    struct Pixel { const char* name; int x, y; juce::Colour colour; };
    // Rows are 20 pixels high, so y of 10, 30, 50 and 70 are the middles of the four rows. Points
    // at x of 2 and 250 lie on either side of the text and show that the tint runs across the
    // whole row.
    const Pixel shown[] = {
        {"the first row is white", 2, 10, juce::Colours::white},
        {"the second from its left edge", 2, 30, odd},
        {"the second across", 250, 30, odd},
        {"the third is white", 2, 50, juce::Colours::white},
        {"the fourth", 2, 70, odd},
        {"the fourth, a short leaf, across", 250, 70, odd},
        {"the open triangle", 13, 31, triangle},
    };
    for (const auto& c : shown) {
        SCOPED_TRACE(c.name);
        auto at = in_picture(c.x, c.y);
        EXPECT_EQ(open.getPixelAt(at.x, at.y), c.colour);
    }
    // On the triangle in the second row; the click closes the branch.
    click_tree(13, 30);
    ASSERT_FALSE(branch->isOpen());
    ASSERT_TRUE(pump_until([&] { return tree.getItemComponent(inside) == nullptr; }));
    juce::Image closed = render(view);
    viewtest_save_picture(closed, "dictview_closed.png");
    // With the inner row gone, "last" moves from fourth to third, so y of 50 is now its middle and
    // it turns from tinted to white. The point at 16, 27 tells the two triangles apart: only the
    // open one covers it.
    const Pixel after[] = {
        {"inside the closed triangle", 12, 30, triangle},
        {"where only the open one reaches", 16, 27, odd},
        {"the row below is the last one", 2, 50, juce::Colours::white},
    };
    for (const auto& c : after) {
        SCOPED_TRACE(c.name);
        auto at = in_picture(c.x, c.y);
        EXPECT_EQ(closed.getPixelAt(at.x, at.y), c.colour);
    }
    // The lines are read from the tree's items, not from what is visible, so the closed branch
    // still lists its inner row.
    EXPECT_EQ(lines(), (std::vector<std::string>{"first: 1", "branch", "  inside: 2", "last: 3"}));
    show(nullptr);
    object_free(d);
}
