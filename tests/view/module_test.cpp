// module_test.cpp: bpatcher boxes in module mode: cords dragged from an
// outlet socket to the inlet of another module whose tags match, the
// hover states, the expand button's panel and the frame drawn round the
// inner patcher.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/symbols.h"
#include "kernel/qelem_internal.h"
#include "shell/holder_windows.h"
#include "toolkit/screens.h"
#include "view/bpatcher_box.h"
#include "view/module_helper.h"
#include "view/module_panel.h"
#include "view/patcherview.h"
#include "view/view_fixture.h"

namespace {

// Writes small patcher files into a temporary folder, loads them into bpatcher boxes through the
// search path and drives those boxes by calling their mouse methods directly. A press, drag and
// release change the state kept in the box's module part, and the tests read that state along with
// the parent's boxes and cords. Other tests render the view or the panel's window and check single
// pixels. The files must exist before the folder joins the search path, and the parent patcher
// outlives the view. Points passed to a module's mouse methods are relative to that module, while
// cords and positions are checked in the parent.
t_symbol* S(const char* s) { return gensym(s); }

// Writes one box as patcher JSON, 25 by 25 in size. The extra text is put in after the rectangle,
// so it has to begin with a comma, as in ", \"tags\" : [ \"red\" ]".
std::string box(const char* id, const char* cls, double x, double y, const char* extra = "")
{
    return std::string("{ \"box\" : { \"id\" : \"") + id + "\", \"kivclass\" : \"" + cls +
           "\", \"patching_rect\" : [ " + std::to_string(x) + ", " + std::to_string(y) +
           ", 25.0, 25.0 ]" + extra + " } }";
}

// Joins outlet 0 of one box to inlet 0 of another, which is all these files need.
std::string line(const char* from, const char* to)
{
    return std::string("{ \"patchline\" : { \"source\" : [ \"") + from +
           "\", 0 ], \"destination\" : [ \"" + to + "\", 0 ] } }";
}

std::string patcher(const std::string& boxes, const std::string& lines)
{
    return "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0.0, 0.0, 300.0, 200.0 ], "
           "\"boxes\" : [ " + boxes + " ], \"lines\" : [ " + lines + " ] } }\n";
}

// Outlet 0 sends "red", outlet 1 "blue".
std::string source_file()
{
    // Each tag box is joined to the outlet box below it, and that cord is what ties the tag to the
    // outlet.
    return patcher(box("t1", "tagout", 10, 10, ", \"tags\" : [ \"red\" ]") + ", " +
                       box("t2", "tagout", 50, 10, ", \"tags\" : [ \"blue\" ]") + ", " +
                       box("o1", "outlet", 10, 60) + ", " + box("o2", "outlet", 50, 60),
                   line("t1", "o1") + ", " + line("t2", "o2"));
}

// Inlet 0 takes "green" and "red", inlet 1 "green" only.
std::string destination_file()
{
    // Here the cords run the other way, from each inlet box down to the box that lists the tags it
    // takes.
    return patcher(box("i1", "inlet", 10, 10) + ", " + box("i2", "inlet", 50, 10) + ", " +
                       box("r1", "tagin", 10, 60, ", \"tags\" : [ \"green\", \"red\" ]") + ", " +
                       box("r2", "tagin", 50, 60, ", \"tags\" : [ \"green\" ]"),
                   line("i1", "r1") + ", " + line("i2", "r2"));
}

// One outlet and a panel box (30, 40, 80, 60, unless given a size) named
// "editorpanel".
std::string panel_file(double width = 80, double height = 60)
{
    // The panel box is spelled out here because box() has a fixed size and no place for a size of
    // its own. What makes it the panel is its varname and not its class.
    return patcher(box("o1", "outlet", 10, 150) + ", " +
                       "{ \"box\" : { \"id\" : \"p\", \"kivclass\" : \"viewtestbox\", "
                       "\"varname\" : \"editorpanel\", "
                       "\"patching_rect\" : [ 30.0, 40.0, " + std::to_string(width) + ", " +
                       std::to_string(height) + " ] } }",
                   "");
}

// Mouse methods take the point by value: called with their own type.
void mouse(t_object* b, const char* msg, t_object* view, double x, double y)
{
    using fn = void (*)(t_object*, t_object*, t_pt, long);
    auto f = (fn)zgetfn(b, S(msg));
    // A failed assertion leaves this helper alone; the test that called it carries on.
    ASSERT_NE(f, nullptr) << msg;
    f(b, view, t_pt{x, y}, 0);
}

class Module : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewtest_tags_setup();
        jbpatcher_initclass();
        jpopupholder_initclass();
        // mkdtemp writes the folder's final name over the X characters, so this has to be an array
        // that can be changed and not a pointer to a literal.
        char templ[] = "/tmp/kiv-module-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before the folder is listed.
        std::ofstream(dir_ + "/src.kivpat") << source_file();
        std::ofstream(dir_ + "/dst.kivpat") << destination_file();
        std::ofstream(dir_ + "/panel.kivpat") << panel_file();
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, dir_.c_str(), 0, 0), 0);
        view_ = parent_.view();
        ASSERT_NE(view_, nullptr);
    }
    void TearDown() override
    {
        // The view goes first, while the patcher it shows still exists; that patcher is a member
        // and is destroyed after TearDown.
        object_free(view_);
        // The folder leaves the search path before it is deleted, so the path never names a folder
        // that is gone.
        path_removenamed(0, dir_.c_str());
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)system(cmd.c_str());
    }

    // A module of that file at (x, y), 128 × 100.
    // A bpatcher box naming the file, in module mode or not.
    t_jbpatcher* bpatcher(const char* id, const char* file, double x, double y, double w,
                          double h, bool modulemode)
    {
        t_dictionary* d = dictionary_new();
        dictionary_appendsym(d, S("kivclass"), S("bpatcher"));
        dictionary_appendsym(d, S("id"), S(id));
        dictionary_appendsym(d, S("name"), S(file));
        // The key is left out altogether for an ordinary bpatcher instead of being written as 0.
        if (modulemode)
            dictionary_appendlong(d, S("modulemode"), 1);
        t_atom r[4];
        atom_setfloat(r, x);
        atom_setfloat(r + 1, y);
        atom_setfloat(r + 2, w);
        atom_setfloat(r + 3, h);
        dictionary_appendatoms(d, S("patching_rect"), 4, r);
        t_atom a, rv;
        atom_setobj(&a, d);
        // Starts the result as a null object, so a box that could not be made comes back as null
        // and the caller's check catches it.
        atom_setobj(&rv, nullptr);
        jpatcher_newobject(parent_.obj, S("newobject"), 1, &a, &rv);
        // The dictionary only describes the box and belongs to this function, so it is freed once
        // the box has been made.
        object_free(d);
        return (t_jbpatcher*)atom_getobj(&rv);
    }
    t_jbpatcher* module(const char* id, const char* file, double x, double y)
    {
        // The tests work out their sockets and buttons from this size, so changing it moves the
        // points they press.
        return bpatcher(id, file, x, y, 128, 100, true);
    }

    // A drag from outlet socket `outlet` of 2 of `from`, released at a
    // point of the parent.
    void drag(t_jbpatcher* from, long outlet, double px, double py)
    {
        t_rect r{0, 0, 0, 0};
        jbox_get_patching_rect((t_object*)from, &r);
        // The socket comes back in the module's own coordinates, and 5 in from its corner is a
        // point inside it.
        t_rect s = bpatcher_module_socket(outlet, 2, r.width, r.height, true);
        mouse((t_object*)from, "mousedown", view_, s.x + 5, s.y + 5);
        // Turns the parent point into a module point: for a module at x 10, a release at 210 in
        // the parent is passed as 200. The drag comes before the release because it is the drag
        // that picks the target.
        mouse((t_object*)from, "mousedrag", view_, px - r.x, py - r.y);
        mouse((t_object*)from, "mouseup", view_, px - r.x, py - r.y);
    }

    // The cords of the parent as "from:outlet>to:inlet".
    std::string cords()
    {
        // A single cord reads "src:0>dst:0", further ones follow after a space, and a parent
        // without cords gives an empty string.
        std::string out;
        for (t_object* l = jpatcher_get_firstline(parent_.obj); l; l = jpatchline_get_nextline(l)) {
            if (!out.empty())
                out += ' ';
            out += std::string(jbox_get_id(jpatchline_get_box1(l))->name) + ":" +
                   std::to_string((long)jpatchline_get_outletnum(l)) + ">" +
                   jbox_get_id(jpatchline_get_box2(l))->name + ":" +
                   std::to_string((long)jpatchline_get_inletnum(l));
        }
        return out;
    }

    // Counts whatever the parent holds, the line box that exists during a drag included.
    long boxes()
    {
        long n = 0;
        for (t_object* b = jpatcher_get_firstobject(parent_.obj); b; b = jbox_get_nextobject(b))
            n++;
        return n;
    }

    ViewPatcher parent_;
    t_object* view_ = nullptr;
    std::string dir_;
};

TEST_F(Module, InletsTakeAnOutletOnlyWhenTheyShareATag)
{
    t_jbpatcher* src = module("src", "src.kivpat", 0, 0);
    t_jbpatcher* dst = module("dst", "dst.kivpat", 300, 0);
    ASSERT_NE(src, nullptr);
    ASSERT_NE(dst, nullptr);
    // Two outlets and two inlets show that the files were found and loaded; otherwise the tag
    // checks below would say nothing.
    ASSERT_EQ(object_attr_getlong(src, S("numoutlets")), 2);
    ASSERT_EQ(object_attr_getlong(dst, S("numinlets")), 2);
    struct Case {
        long outlet, inlet;
        // "red" is in the list of inlet 0 alone and "blue" is in neither list, so one pairing out
        // of four matches.
        bool takes;
    } cases[] = {{0, 0, true}, {0, 1, false}, {1, 0, false}, {1, 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(bpatcher_module_cantake(src, c.outlet, dst, c.inlet), c.takes)
            << c.outlet << " to " << c.inlet;
    // Nothing connects a box to itself.
    EXPECT_FALSE(bpatcher_module_cantake(src, 0, src, 0));
}

TEST_F(Module, ADragToAnInletWithTheSameTagMakesOneCord)
{
    t_jbpatcher* src = module("src", "src.kivpat", 0, 0);
    t_jbpatcher* dst = module("dst", "dst.kivpat", 300, 0);
    ASSERT_NE(dst, nullptr);
    // The later counts are compared with this one to show that the line box comes and goes.
    long before = boxes();
    t_rect s = bpatcher_module_socket(1, 2, 128, 100, true);
    mouse((t_object*)src, "mousedown", view_, s.x + 5, s.y + 5);
    // The line box joins the parent while the mouse drags.
    ASSERT_NE(src->module.connection, nullptr);
    EXPECT_EQ(boxes(), before + 1);
    // An outlet's state is 1 at rest, 2 while a cord is dragged from it and 3 under the mouse. An
    // inlet's is 0 at rest, 1 when it could take the dragged cord and 2 when it is the target.
    EXPECT_EQ(src->module.outletstate[1], 2);
    EXPECT_EQ(src->module.start.x, s.x + 5);
    // The sockets of the lower bar start 14 above the bottom edge, so the press is at 100 - 14 + 5
    // = 91.
    EXPECT_EQ(src->module.start.y, 100 - 14 + 5);
    // The "blue" outlet lights no inlet.
    EXPECT_EQ(dst->module.inletstate[0], 0);
    EXPECT_EQ(dst->module.inletstate[1], 0);
    // (309, 9) is the very centre of the other module's inlet 0, so it is the tags and not the
    // distance that refuse the cord.
    mouse((t_object*)src, "mousedrag", view_, 300 + 9, 9);
    mouse((t_object*)src, "mouseup", view_, 300 + 9, 9);
    EXPECT_EQ(cords(), "");
    EXPECT_EQ(boxes(), before);

    // The "red" outlet lights inlet 0 and, near it, makes it the target.
    s = bpatcher_module_socket(0, 2, 128, 100, true);
    mouse((t_object*)src, "mousedown", view_, s.x + 5, s.y + 5);
    EXPECT_EQ(dst->module.inletstate[0], 1);
    EXPECT_EQ(dst->module.inletstate[1], 0);
    // (320, 30) lies 11 to the right of that inlet's centre and 21 below it, well outside the
    // socket, so being near is enough to make it the target.
    mouse((t_object*)src, "mousedrag", view_, 300 + 20, 30);
    EXPECT_EQ(src->module.target, (t_object*)dst);
    EXPECT_EQ(dst->module.inletstate[0], 2);
    mouse((t_object*)src, "mouseup", view_, 300 + 20, 30);
    EXPECT_EQ(cords(), "src:0>dst:0");
    // The release removes the line box and clears the pointer to it, leaving a real cord, so the
    // number of boxes is back where it began.
    EXPECT_EQ(src->module.connection, nullptr);
    EXPECT_EQ(boxes(), before);
    // Both modules go back to rest: the inlet is unlit and the outlet leaves its dragging state.
    EXPECT_EQ(dst->module.inletstate[0], 0);
    EXPECT_EQ(src->module.outletstate[0], 1);
}

TEST_F(Module, OfTwoEquallyNearInletsTheFirstInBoxOrderWins)
{
    t_jbpatcher* src = module("src", "src.kivpat", 0, 0);
    // Inlet 0 centres at (309, 9) and (9, 309): both 300 from (200, 200).
    t_jbpatcher* right = module("right", "dst.kivpat", 300, 0);
    t_jbpatcher* below = module("below", "dst.kivpat", 0, 300);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(below, nullptr);
    t_object* met = nullptr;
    // The order in which the patcher walks its boxes decides a tie, so the test asks which module
    // comes first instead of assuming it from the order they were made in.
    for (t_object* b = jpatcher_get_firstobject(parent_.obj); b && !met; b = jbox_get_nextobject(b))
        if (b == (t_object*)right || b == (t_object*)below)
            met = b;
    t_object* other = met == (t_object*)right ? (t_object*)below : (t_object*)right;
    // From (200, 200) each of the two centres is 109 away along one axis and 191 along the other,
    // so distance cannot choose between them.
    drag(src, 0, 200, 200);
    EXPECT_EQ(cords(), std::string("src:0>") + jbox_get_id(met)->name + ":0");
    // A little nearer the other, that one wins.
    bool otherright = other == (t_object*)right;
    // One step breaks the tie. At (201, 199) the squared distance to the right module's inlet is
    // 108² + 190² = 47764, against 192² + 110² = 48964 to the one below.
    drag(src, 0, otherright ? 201 : 199, otherright ? 199 : 201);
    std::string both = cords();
    // The cord from the first drag is still there, so the new one is looked for within the text
    // instead of being compared with the whole of it.
    EXPECT_NE(both.find(std::string("src:0>") + jbox_get_id(other)->name + ":0"), std::string::npos)
        << both;
}

TEST_F(Module, AReleaseInsideTheSourceMakesNoCord)
{
    t_jbpatcher* src = module("src", "src.kivpat", 0, 0);
    // The modules stand 2 apart, so the inlet's centre is at (139, 9), only 19 from the release at
    // (120, 10), which is still inside the 128 wide source.
    t_jbpatcher* dst = module("dst", "dst.kivpat", 130, 0);
    ASSERT_NE(dst, nullptr);
    // A click without moving, then a drag that ends on the source itself,
    // though the destination's inlet lies nearer than any other.
    t_rect s = bpatcher_module_socket(0, 2, 128, 100, true);
    mouse((t_object*)src, "mousedown", view_, s.x + 5, s.y + 5);
    mouse((t_object*)src, "mouseup", view_, s.x + 5, s.y + 5);
    drag(src, 0, 120, 10);
    EXPECT_EQ(cords(), "");
    EXPECT_EQ(src->module.connection, nullptr);
}

TEST_F(Module, AParentClosedDuringADragFreesTheLineOnce)
{
    t_jbpatcher* src = module("src", "src.kivpat", 0, 0);
    ASSERT_NE(module("dst", "dst.kivpat", 300, 0), nullptr);
    t_rect s = bpatcher_module_socket(0, 2, 128, 100, true);
    // There is no release, so the line box is still in the parent when the fixture takes
    // everything down.
    mouse((t_object*)src, "mousedown", view_, s.x + 5, s.y + 5);
    ASSERT_NE(src->module.connection, nullptr);
    // The parent goes with the line box and the module in it, in its own order.
}

TEST_F(Module, SocketsAndTheDeleteButtonFollowTheMouse)
{
    t_jbpatcher* src = module("src", "src.kivpat", 0, 0);
    ASSERT_NE(src, nullptr);
    t_rect s = bpatcher_module_socket(1, 2, 128, 100, true);
    mouse((t_object*)src, "mousemove", view_, s.x + 2, s.y + 2);
    // The module remembers which outlet is under the mouse by its index, with -1 for none.
    EXPECT_EQ(src->module.currentoutlet, 1);
    EXPECT_EQ(src->module.outletstate[1], 3);
    // Moving on to the delete button has to let go of the socket as well as light the button.
    mouse((t_object*)src, "mousemove", view_, 117, 8);
    EXPECT_EQ(src->module.currentoutlet, -1);
    EXPECT_EQ(src->module.outletstate[1], 1);
    EXPECT_EQ(src->module.deletehover, 1);
    // Without a panel box the expand button is not there to hover.
    mouse((t_object*)src, "mousemove", view_, 103, 8);
    EXPECT_EQ(src->module.expandhover, 0);
    mouse((t_object*)src, "mousemove", view_, s.x + 2, s.y + 2);
    // Leaving the box clears the socket and the button together, wherever the mouse was last.
    mouse((t_object*)src, "mouseleave", view_, -5, -5);
    EXPECT_EQ(src->module.currentoutlet, -1);
    EXPECT_EQ(src->module.outletstate[1], 1);
    EXPECT_EQ(src->module.deletehover, 0);
}

TEST_F(Module, WithoutAnEditorPanelTheExpandButtonDoesNothing)
{
    t_jbpatcher* src = module("src", "src.kivpat", 0, 0);
    ASSERT_NE(src, nullptr);
    // The source file has no box named "editorpanel", so the module finds no panel when it loads.
    EXPECT_EQ(src->module.haspanel, 0);
    mouse((t_object*)src, "mousedown", view_, 103, 8);
    mouse((t_object*)src, "mouseup", view_, 103, 8);
    EXPECT_EQ(src->module.panelopen, 0);
    EXPECT_EQ(src->module.panelview, nullptr);
    // Gives work that was put off its turn, so a removal of the box that had merely been queued by
    // the click would show in the check below.
    sched_dequeue();
    EXPECT_EQ(parent_.byid("src"), (t_object*)src);
}

// Declared here because the panel test saves pictures before the definition comes.
void save(const juce::Image& image, const char* name);

// Lists the values of an attribute with spaces between them; one that cannot be read gives an
// empty string.
std::string floats(t_object* o, const char* attr)
{
    long ac = 0;
    t_atom* av = nullptr;
    std::string out;
    if (object_attr_getvalueof(o, S(attr), &ac, &av) == 0 && av) {
        for (long i = 0; i < ac; i++) {
            char buf[32];
            // The %g format rounds to six digits, so a colour part stored as the float nearest to
            // 0.2 still prints as "0.2".
            snprintf(buf, sizeof buf, "%s%g", i ? " " : "", atom_getfloat(av + i));
            out += buf;
        }
        // The call allocated this array, as it was given none to fill.
        sysmem_freeptr(av);
    }
    return out;
}

TEST_F(Module, TheExpandButtonOpensThePanelUnderTheBox)
{
    t_jbpatcher* m = module("m", "panel.kivpat", 20, 30);
    ASSERT_NE(m, nullptr);
    // The loaded file has to offer a panel, or the clicks below would do nothing.
    ASSERT_EQ(m->module.haspanel, 1);
    mouse((t_object*)m, "mousedown", view_, 103, 8);
    mouse((t_object*)m, "mouseup", view_, 103, 8);
    EXPECT_EQ(m->module.panelopen, 1);
    t_object* panel = m->module.panelview;
    ASSERT_NE(panel, nullptr);
    // The panel is a second view of the patcher already inside the box, not of another copy of it.
    EXPECT_EQ(patcherview_get_patcher(panel), m->box.firstin);
    t_object* holder = nullptr;
    // The holder comes back through a pointer argument, so it starts as null and is checked before
    // use.
    object_method(panel, S("getholder"), &holder);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(object_classname(holder), S("jpopupholder"));
    // Every word of the holder's text took, the border colour too.
    EXPECT_EQ(floats(holder, "bordercolor"), "0.2 0.2 0.2 0");
    EXPECT_EQ(object_attr_getlong(holder, S("followownerview")), 1);
    EXPECT_EQ(object_attr_getlong(holder, S("autodismiss")), 0);
    EXPECT_EQ(object_attr_getobj(holder, S("ownerview")), view_);
    // The panel box's size, scrolled to its corner.
    t_rect r{0, 0, 0, 0};
    object_attr_get_rect(panel, S("rect"), &r);
    // The file puts the panel box at (30, 40) with a size of 80 by 60. The size becomes that of
    // the view and the corner becomes its scroll position.
    EXPECT_EQ(r.width, 80);
    EXPECT_EQ(r.height, 60);
    t_rect visible{0, 0, 0, 0};
    object_attr_get_rect(panel, S("visiblecanvasrect"), &visible);
    EXPECT_EQ(visible.x, 30);
    EXPECT_EQ(visible.y, 40);
    // Its top-left is the box's bottom-left on the screen.
    double sx = 0, sy = 0;
    // The bottom left corner of the module in the parent's canvas is (20, 130), and the view turns
    // that into the screen point the panel must open at.
    patcherview_canvas_to_screen(view_, 20, 30 + 100, &sx, &sy);
    EXPECT_EQ(r.x, sx);
    EXPECT_EQ(r.y, sy);
    save(render(view_), "module-expand.png");
    juce::Component* top = rec(panel)->canvas->getTopLevelComponent();
    ASSERT_NE(top, nullptr);
    // Scrolled to the panel box, which fills it, black.
    juce::Image popup = top->createComponentSnapshot(top->getLocalBounds());
    save(popup, "module-panel.png");
    // Near the top left corner, in the middle and near the bottom right corner of an 80 by 60
    // picture: black at all three means the box fills it.
    for (auto p : {juce::Point<int>(1, 1), juce::Point<int>(40, 30), juce::Point<int>(78, 58)})
        EXPECT_EQ(popup.getPixelAt(p.x, p.y), juce::Colours::black) << p.toString();

    // A second click on the same button closes the panel and must clear the pointer to its view.
    mouse((t_object*)m, "mousedown", view_, 103, 8);
    mouse((t_object*)m, "mouseup", view_, 103, 8);
    EXPECT_EQ(m->module.panelopen, 0);
    EXPECT_EQ(m->module.panelview, nullptr);
}

TEST_F(Module, AnOpenPanelGoesWithTheBox)
{
    t_jbpatcher* m = module("m", "panel.kivpat", 20, 30);
    ASSERT_NE(m, nullptr);
    mouse((t_object*)m, "mousedown", view_, 103, 8);
    mouse((t_object*)m, "mouseup", view_, 103, 8);
    ASSERT_NE(m->module.panelview, nullptr);
    // The box is deleted with its panel still open, so it has to take the panel down on its way
    // out.
    object_method(parent_.obj, S("deleteobj"), m);
    EXPECT_EQ(parent_.byid("m"), nullptr);
}

void save(const juce::Image& image, const char* name)
{
    juce::File(KIV_WINDOW_PICTURES).createDirectory();
    juce::FileOutputStream out(juce::File(KIV_WINDOW_PICTURES).getChildFile(name));
    // Winding back and truncating make a new picture replace the old file instead of adding to its
    // end.
    out.setPosition(0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream(image, out);
}

bool near(juce::Colour c, float r, float g, float b)
{
    // Allows each part to differ by just under 0.03, about 7 steps of 255, which covers rounding
    // while telling the frame's greys apart. Alpha is not compared.
    auto close = [](float x, float y) { return std::abs(x - y) < 0.03f; };
    return close(c.getFloatRed(), r) && close(c.getFloatGreen(), g) && close(c.getFloatBlue(), b);
}

TEST_F(Module, TheFrameKeepsTheInnerCanvasInsideItsBars)
{
    t_jbpatcher* src = module("src", "src.kivpat", 10, 10);
    t_jbpatcher* dst = module("dst", "dst.kivpat", 200, 10);
    ASSERT_NE(dst, nullptr);
    t_object* inner = bpatcher_innerview(src, view_);
    ASSERT_NE(inner, nullptr);
    PatcherComponent* canvas = rec(inner)->canvas;
    ASSERT_NE(canvas, nullptr);
    // The frame takes 6 from each side and 18 from the top and the bottom, leaving 116 by 64 for
    // the inner canvas.
    EXPECT_EQ(canvas->getBounds(), juce::Rectangle<int>(6, 18, 128 - 12, 100 - 36));
    jbpatcher_setoffset(src, 5, 2);
    // The offset is added to the frame's corner, so (5, 2) puts the canvas at (11, 20) and it
    // never counts from the box's own edge.
    EXPECT_EQ(canvas->getPosition(), juce::Point<int>(6 + 5, 18 + 2));

    juce::Image image = render(view_);
    save(image, "module.png");
    // The frame's bars and sides, the outlet sockets and the delete button.
    EXPECT_TRUE(near(image.getPixelAt(10 + 60, 10 + 9), 0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(near(image.getPixelAt(10 + 2, 10 + 50), 0.5f, 0.5f, 0.5f));
    // The first outlet's socket is centred 9 from the left and 9 up from the bottom.
    EXPECT_TRUE(near(image.getPixelAt(10 + 9, 10 + 100 - 9), 0.69f, 0.69f, 0.69f));
    juce::Colour button = image.getPixelAt(10 + 113, 10 + 8);
    // The delete button has no exact colour to match here; it only has to differ from the bar it
    // sits on.
    EXPECT_FALSE(near(button, 0.5f, 0.5f, 0.5f)) << button.toString();
    EXPECT_LT(button.getFloatRed(), 0.9f) << button.toString();
    // Inlets show only while a connection is dragged.
    EXPECT_TRUE(near(image.getPixelAt(200 + 9, 10 + 9), 0.5f, 0.5f, 0.5f));

    // While one is, the lit module's buttons make way for its sockets.
    t_rect s = bpatcher_module_socket(0, 2, 128, 100, true);
    mouse((t_object*)src, "mousedown", view_, s.x + 5, s.y + 5);
    // The point is relative to the source at (10, 10), so (210, 40) is (220, 50) in the parent,
    // inside the other module.
    mouse((t_object*)src, "mousedrag", view_, 200 - 10 + 20, 40);
    juce::Image dragging = render(view_);
    save(dragging, "module-connecting.png");
    // The inlet that was plain bar a moment ago now shows its socket, in the colour of the chosen
    // target.
    EXPECT_TRUE(near(dragging.getPixelAt(200 + 9, 10 + 9), 0.76f, 0.82f, 0.57f))
        << dragging.getPixelAt(200 + 9, 10 + 9).toString();
    // The place of the delete button has turned back into plain bar for as long as the cord is
    // dragged.
    EXPECT_TRUE(near(dragging.getPixelAt(200 + 113, 10 + 8), 0.5f, 0.5f, 0.5f));
    mouse((t_object*)src, "mouseup", view_, 200 - 10 + 20, 40);
    EXPECT_EQ(cords(), "src:0>dst:0");
}

TEST_F(Module, TheEdgeShowsWithABorderOrWhileUnlocked)
{
    auto* b = (t_object*)bpatcher("plain", "dst.kivpat", 20, 20, 100, 80, false);
    ASSERT_NE(b, nullptr);
    // Renders again at each call, so it sees the border setting of that moment. The box starts at
    // x 20, which puts (20, 50) on its left edge.
    auto edge = [&] { return render(view_).getPixelAt(20, 50); };
    ASSERT_EQ(patcherview_get_locked(view_), 1);
    // Locked without a border, the edge is the parent's background.
    EXPECT_EQ(edge(), render(view_).getPixelAt(15, 50)) << edge().toString();
    object_attr_setchar(b, S("border"), 1);
    EXPECT_TRUE(near(edge(), 0, 0, 0));
    object_attr_setchar(b, S("border"), 0);
    // The switch applies to views made while it is on, so it is turned off again as soon as this
    // one exists.
    patcherview_test_startunlocked(1);
    t_object* open = parent_.view();
    patcherview_test_startunlocked(0);
    ASSERT_EQ(patcherview_get_locked(open), 0);
    juce::Image unlocked = render(open);
    // This second view is the test's own, as the fixture frees just the first; it goes once its
    // picture has been taken.
    object_free(open);
    save(unlocked, "bpatcher-unlocked.png");
    EXPECT_EQ(unlocked.getPixelAt(20, 50), juce::Colours::lightblue)
        << unlocked.getPixelAt(20, 50).toString();
}

}  // namespace

// A panel box larger than the screens opens a pop-up cut to them, each side
// to theirs, still under the module: the toolkit paints a pop-up through an
// image of its size. What shows of the panel is drawn, clipped.
TEST_F(Module, APanelLargerThanTheScreensOpensCutToThem)
{
    // Read at run time, so the expected sizes follow whatever screens the test runs on.
    const auto most = screens_total();
    // A panel that fits, one too wide, one too tall and one too large both ways, so each side is
    // seen to be cut without the other.
    const struct {
        double width, height;
    } cases[] = {{80, 60}, {40000, 60}, {80, 30000}, {40000, 40000}};
    for (size_t i = 0; i < std::size(cases); i++)
        std::ofstream(dir_ + "/panel-" + std::to_string(i) + ".kivpat")
            << panel_file(cases[i].width, cases[i].height);
    // The search path lists a folder's files as it finds them.
    path_removenamed(0, dir_.c_str());
    // SetUp added the folder before these files were written, so it is taken off the path and put
    // back for them to be found.
    ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, dir_.c_str(), 0, 0), 0);
    int n = 0;
    for (const auto& c : cases) {
        const std::string label = std::to_string((int)c.width) + " x " + std::to_string((int)c.height);
        const std::string file = "panel-" + std::to_string(n) + ".kivpat";
        // The counter moves on here, after the file name has used it, so "m0" loads
        // "panel-0.kivpat".
        const std::string id = "m" + std::to_string(n++);
        t_jbpatcher* m = module(id.c_str(), file.c_str(), 20, 30);
        ASSERT_NE(m, nullptr) << label;
        mouse((t_object*)m, "mousedown", view_, 103, 8);
        mouse((t_object*)m, "mouseup", view_, 103, 8);
        t_object* panel = m->module.panelview;
        ASSERT_NE(panel, nullptr) << label;
        juce::Component* top = rec(panel)->canvas->getTopLevelComponent();
        ASSERT_NE(top, nullptr) << label;
        // A width of 40000 is cut to that of the screens, while the height of 60 beside it stays
        // as it is.
        EXPECT_EQ(top->getWidth(), std::min((int)c.width, most.getWidth())) << label;
        EXPECT_EQ(top->getHeight(), std::min((int)c.height, most.getHeight())) << label;
        double sx = 0, sy = 0;
        patcherview_canvas_to_screen(view_, 20, 30 + 100, &sx, &sy);
        // Cutting the size must not move the pop-up, which still opens at the module's bottom left
        // corner, (20, 130) in the parent.
        EXPECT_EQ(top->getX(), (int)sx) << label;
        EXPECT_EQ(top->getY(), (int)sy) << label;
        juce::Image popup = top->createComponentSnapshot(top->getLocalBounds());
        EXPECT_EQ(popup.getPixelAt(1, 1), juce::Colours::black) << label;
        // The far corner is black too, so the panel is drawn right up to where it was cut and
        // leaves no empty strip.
        EXPECT_EQ(popup.getPixelAt(popup.getWidth() - 2, popup.getHeight() - 2),
                  juce::Colours::black)
            << label;
        if (c.width == 40000 && c.height == 40000)
            save(popup, "module-panel-cut.png");
        // Removing the module takes its open panel with it, before the next case puts another
        // module in the same place.
        object_method(parent_.obj, S("deleteobj"), m);
    }
}
