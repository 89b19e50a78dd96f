// fpic_test.cpp: the picture box of the glent bundle in a shown patcher
// view: pictures read from files and drawn at their size, moved, scaled and
// faded, kept in the patcher as PNG data, old box arguments, drops of image
// files, the offset drag, damaged files and data, and a box freed while its
// open dialog shows.

#include "uiplugins/ui_fixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files/temp_tree.h"
#include "kernel/qelem_internal.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher.h"
#include "kiv/loader.h"
#include "loader/dependencies_internal.h"
#include "patcher/patcher_drag.h"
#include "patcher/patcher_internal.h"
#include "shell/jdialog.h"
#include "view/jdrag_internal.h"
#include "windows/window_fixture.h"
#include "support/picture_budget.h"
#include "support/test_drag.h"

extern "C" {
// Declared by hand with C linkage, so that the name matches the exported function.
KIV_API t_object* jpatcher_getdependencylist(t_object* p);
}

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// Left half blue, right half green: where the picture lands and which part
// of it shows can be read from a pixel.
juce::Image halves(int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    g.setColour(juce::Colour(0, 0, 255));
    g.fillRect(0, 0, w / 2, h);
    g.setColour(juce::Colour(0, 160, 0));
    // The right half takes the odd pixel: a width of 41 gives 20 blue and 21 green columns, and no
    // column stays transparent.
    g.fillRect(w / 2, 0, w - w / 2, h);
    return image;
}

juce::Image plain(int w, int h, juce::Colour c)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), c);
    return image;
}

void write_png(const std::string& path, const juce::Image& image)
{
    juce::File f(path);
    // A JUCE file stream opened on an existing file goes on at its end. Without the deletion, a
    // picture written a second time under one name would land behind the first, and readers would
    // still find the old one.
    f.deleteFile();
    juce::FileOutputStream out(f);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

struct FpicTest : UiPluginTest {
    // A picture file of the test's own; its full path.
    std::string picture(const char* name, const juce::Image& image)
    {
        std::string path = tree.path(name);
        write_png(path, image);
        return path;
    }
    std::string text_file(const char* name, const std::string& text)
    {
        return tree.file(name, text);
    }

    t_object* fpic(const char* id, double x, double y, double w, double h, const std::string& attrs)
    {
        return uibox("fpic", id, x, y, w, h, attrs.c_str());
    }

    // The view once the boxes' redraws have reached it.
    juce::Image look()
    {
        // Redraws asked for by the boxes wait in the queue, as does a read asked for on another
        // thread, so the queue runs before the view is rendered.
        sched_dequeue();
        return render(view);
    }

    // The rendered canvas's pixel at a canvas point.
    juce::Colour pixel(const juce::Image& image, double cx, double cy)
    {
        int x = 0, y = 0;
        // Boxes are placed in canvas coordinates while the image has the component's, so each
        // probe is converted and does not depend on where the canvas sits in the view.
        canvas()->canvasToComponentPosition(canvas(), cx, cy, &x, &y);
        return image.getPixelAt(x, y);
    }

    // Parses the text and sends it with its first word as the message name. Text that starts with
    // a number, or is empty, sends nothing. The parsed atoms are allocated by the parser and freed
    // here.
    void send(t_object* box, const char* message)
    {
        long ac = 0;
        t_atom* av = nullptr;
        atom_setparse(&ac, &av, message);
        if (ac > 0 && atom_gettype(av) == A_SYM)
            typedmess(box, atom_getsym(av), (short)(ac - 1), av + 1);
        if (av)
            sysmem_freeptr(av);
    }

    TempTree tree;
};

// Near enough to the colour, as scaling and blending round.
::testing::AssertionResult near(juce::Colour got, juce::Colour want, int tolerance = 3)
{
    auto d = [](int a, int b) { return a > b ? a - b : b - a; };
    if (d(got.getRed(), want.getRed()) <= tolerance &&
        d(got.getGreen(), want.getGreen()) <= tolerance &&
        d(got.getBlue(), want.getBlue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << got.toDisplayString(true) << ", want " << want.toDisplayString(true);
}

const juce::Colour kBlue(0, 0, 255);
const juce::Colour kGreen(0, 160, 0);

}  // namespace

TEST_F(FpicTest, APictureIsDrawnAtItsSizeMovedScaledAndPlacedByItsMessages)
{
    const std::string file = picture("halves.png", halves(40, 20));
    openView(false);
    // The box stands at 20, 20 and is 100 by 50; the canvas around it is
    // the patcher's own colour.
    struct Case {
        const char* messages;
        struct Probe {
            double x, y;
            char want;  // b blue, g green, . the patcher
        } probes[4];
    } cases[] = {
        // At its own size from the box's top left.
        {"", {{5, 5, 'b'}, {25, 5, 'g'}, {45, 5, '.'}, {5, 25, '.'}}},
        // Moved 10 to the left: the right half of the blue shows.
        {"offset -10 0", {{5, 5, 'b'}, {15, 5, 'g'}, {35, 5, '.'}, {5, 25, '.'}}},
        {"offset 10 5", {{5, 5, '.'}, {15, 7, 'b'}, {35, 7, 'g'}, {15, 3, '.'}}},
        // Scaled to the whole box.
        {"autofit 1", {{25, 25, 'b'}, {75, 25, 'g'}, {5, 45, 'b'}, {95, 45, 'g'}}},
        // An empty rectangle keeps the scaling; one with a size ends it.
        {"autofit 1;rect 0 0 0 0", {{25, 25, 'b'}, {75, 25, 'g'}, {5, 45, 'b'}, {95, 45, 'g'}}},
        {"autofit 1;rect 10 10 20 10",
         {{15, 15, 'b'}, {25, 15, 'g'}, {35, 15, '.'}, {15, 25, '.'}}},
        // Scaling clears the offsets; noscale puts everything back.
        {"offset 30 30;autofit 1", {{5, 5, 'b'}, {95, 45, 'g'}, {56, 25, 'g'}, {44, 25, 'b'}}},
        {"rect 10 10 80 40;offset 7 7;noscale",
         {{5, 5, 'b'}, {25, 5, 'g'}, {45, 5, '.'}, {5, 25, '.'}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "pic" + std::to_string(n++);
        t_object* box = fpic(id.c_str(), 20, 20, 100, 50, "@pic " + file);
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(object_classname(box), S("fpic"));
        std::string all = c.messages;
        // Runs the messages between the semicolons in order. An empty text skips the loop, which
        // leaves the picture as it was read.
        for (size_t at = 0; at < all.size();) {
            size_t end = all.find(';', at);
            if (end == std::string::npos)
                end = all.size();
            send(box, all.substr(at, end - at).c_str());
            at = end + 1;
        }
        const juce::Image image = look();
        // The point 10, 10 lies outside the box, which starts at 20, 20. Taking the patcher's
        // colour from the same image spares the test from knowing it.
        const juce::Colour patcher = pixel(image, 10, 10);
        for (const auto& probe : c.probes) {
            const juce::Colour want =
                probe.want == 'b' ? kBlue : probe.want == 'g' ? kGreen : patcher;
            EXPECT_TRUE(near(pixel(image, 20 + probe.x, 20 + probe.y), want))
                << c.messages << " at " << probe.x << ", " << probe.y;
        }
        if (n == 1)
            viewtest_save_picture(image, "fpic-natural.png");
        // Each case puts its box in the same place, so the old one has to go or its picture could
        // be seen in the next case.
        object_free(box);
    }
}

namespace {

// The box dictionary of the patcher dictionary's only box.
t_dictionary* saved_box(t_dictionary* saved)
{
    t_object* patcher = nullptr;
    if (dictionary_getdictionary(saved, S("patcher"), &patcher) || !patcher)
        return nullptr;
    long n = 0;
    t_atom* boxes = nullptr;
    if (dictionary_getatoms((t_dictionary*)patcher, S("boxes"), &n, &boxes) || n != 1)
        return nullptr;
    auto* wrapper = (t_object*)atom_getobj(boxes);
    t_object* box = nullptr;
    if (!wrapper || dictionary_getdictionary((t_dictionary*)wrapper, S("box"), &box))
        return nullptr;
    return (t_dictionary*)box;
}

// The picture the box dictionary embeds, decoded; null without one.
juce::Image embedded(t_dictionary* box, long* count = nullptr, t_symbol** format = nullptr)
{
    t_object* data = nullptr;
    if (!box || dictionary_getobject(box, S("data"), &data) || !data)
        return {};
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms((t_atomarray*)data, &ac, &av);
    EXPECT_EQ(ac, 3);
    if (ac != 3)
        return {};
    if (count)
        *count = (long)atom_getlong(av);
    if (format)
        *format = atom_getsym(av + 1);
    char* bytes = nullptr;
    long n = 0;
    t_symbol* type = nullptr;
    if (atomarray_decodebinarydata((t_atomarray*)data, &bytes, &n, &type))
        return {};
    // Decoding makes pixels of its own, so the byte buffer can be freed straight after it.
    juce::Image image = juce::ImageFileFormat::loadFrom(bytes, (size_t)n);
    sysmem_freeptr(bytes);
    return image;
}

}  // namespace

TEST_F(FpicTest, AnEmbeddedPictureIsSavedAsPngAndShowsWithoutItsFile)
{
    const std::string file = picture("halves.png", halves(40, 20));
    const std::string red = picture("red.png", plain(8, 6, juce::Colour(255, 0, 0)));
    openView(false);
    t_object* box = fpic("pic", 20, 20, 100, 50, "@embed 1 @pic " + file);
    ASSERT_NE(box, nullptr);

    // Saving writes "data": the byte count, "png" and the encoded text.
    t_dictionary* saved = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(p.obj, saved), 0);
    long count = 0;
    t_symbol* format = nullptr;
    juce::Image png = embedded(saved_box(saved), &count, &format);
    ASSERT_TRUE(png.isValid());
    EXPECT_GT(count, 0);
    EXPECT_EQ(format, S("png"));
    EXPECT_EQ(png.getWidth(), 40);
    EXPECT_EQ(png.getHeight(), 20);
    EXPECT_TRUE(near(png.getPixelAt(5, 5), kBlue));
    EXPECT_TRUE(near(png.getPixelAt(35, 5), kGreen));
    const short folder = posix_folder_id(tree.root());
    ASSERT_EQ(dictionary_write(saved, "embedded.kivpat", folder), 0);
    object_free(saved);

    // The bytes kept from the last save give way to a picture read since.
    auto resaved_after_read = [&](t_object* patcher, t_object* b) {
        send(b, ("read " + red).c_str());
        t_dictionary* again = dictionary_new();
        EXPECT_EQ(jpatcher_appendtodictionary(patcher, again), 0);
        juce::Image now = embedded(saved_box(again));
        object_free(again);
        return now;
    };
    juce::Image now = resaved_after_read(p.obj, box);
    ASSERT_TRUE(now.isValid());
    EXPECT_EQ(now.getWidth(), 8);
    EXPECT_TRUE(near(now.getPixelAt(3, 3), juce::Colour(255, 0, 0)));
    object_free(box);

    // Through the patcher file, with the picture's file gone.
    ASSERT_TRUE(juce::File(file).deleteFile());
    t_dictionary* reread = nullptr;
    ASSERT_EQ(dictionary_read("embedded.kivpat", folder, &reread), 0);
    PostCapture posts;
    t_object* copy = jpatcher_load_fromdictionary("embedded.kivpat", folder, reread, 0, nullptr);
    object_free(reread);
    ASSERT_NE(copy, nullptr);
    // The path in "pic" no longer leads anywhere, yet nothing may be posted, as the embedded data
    // has taken its place.
    EXPECT_EQ(posts.texts(), std::vector<std::string>{});
    t_object* shown = jpatcher_get_firstobject(copy);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(object_classname(shown), S("fpic"));
    t_atom a;
    // The copy gets a view of its own, made from an atom that holds the patcher. The fixture's
    // view belongs to the first patcher and would not show this box.
    atom_setobj(&a, copy);
    auto* copyview = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    ASSERT_NE(copyview, nullptr);
    juce::Image image = render(copyview);
    viewtest_save_picture(image, "fpic-embedded.png");
    // Read straight from the image: 25 is 5 pixels into the box and so in the blue half, and 55 is
    // 35 pixels in, past the change to green at 20.
    EXPECT_TRUE(near(image.getPixelAt(25, 25), kBlue));
    EXPECT_TRUE(near(image.getPixelAt(55, 25), kGreen));
    // The view goes first, while the patcher it shows still exists.
    object_free(copyview);

    // Bytes taken from the file likewise give way.
    now = resaved_after_read(copy, shown);
    // The first use of the lambda replaced bytes kept from a save; here the replaced bytes came
    // out of the patcher file.
    ASSERT_TRUE(now.isValid());
    EXPECT_EQ(now.getWidth(), 8);
    object_free(copy);
}

namespace {

// The full path of the picture "p.png" in the root, made `length` bytes
// long by repeating the slash before it.
std::string path_of_length(const TempTree& tree, size_t length)
{
    const std::string leaf = "p.png";
    return tree.root() + std::string(length - tree.root().size() - leaf.size(), '/') + leaf;
}

}  // namespace

TEST_F(FpicTest, AFileThatCannotBeReadKeepsThePictureShown)
{
    const std::string file = picture("halves.png", halves(40, 20));
    text_file("broken.png", "no picture in here");
    text_file("broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect");
    // A picture named as long as a name may be, and a name one byte longer
    // that starts with it: that one would read the picture if it were cut.
    const std::string longest = path_of_length(tree, 2047);
    ASSERT_EQ(longest.size(), 2047u);
    write_png(longest, plain(8, 6, juce::Colour(255, 0, 0)));
    openView(false);
    // The last two cases belong together: the 2,047 byte name reads the red picture, while the
    // same name with an "x" behind it must change nothing. Cut to the buffer's length, the longer
    // name would show red.
    struct Case {
        std::string name;
        std::vector<std::string> posts;
        char shows;  // b the old picture, r the red one
    } cases[] = {
        {tree.path("broken.png"), {"can't load file broken.png"}, 'b'},
        // The drawing's reader says what it found wrong first.
        {tree.path("broken.svg"),
         {"jsvg: line 1: unclosed token", "can't load file broken.svg"},
         'b'},
        // Not found anywhere: nothing is said.
        {tree.path("nowhere.png"), {}, 'b'},
        {"<none>", {}, 'b'},
        {longest + "x", {}, 'b'},
        {longest, {}, 'r'},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "pic" + std::to_string(n++);
        t_object* box = fpic(id.c_str(), 20, 20, 100, 50, "@pic " + file);
        ASSERT_NE(box, nullptr);
        PostCapture posts;
        send(box, ("read " + c.name).c_str());
        // The texts are compared as a whole, so an extra line fails as surely as a missing one.
        // Names are cut to 60 characters in failure output, as two of them run to about 2,000.
        EXPECT_EQ(posts.texts(), c.posts) << c.name.substr(0, 60);
        const juce::Image image = look();
        EXPECT_TRUE(near(pixel(image, 25, 25), c.shows == 'b' ? kBlue : juce::Colour(255, 0, 0)))
            << c.name.substr(0, 60);
        object_free(box);
    }
}

namespace {

// Embedded data as the box dictionary holds it: [count, format, text].
t_atomarray* embedded_entry(long count, const char* text)
{
    t_atom av[3];
    atom_setlong(av, count);
    atom_setsym(av + 1, S("png"));
    atom_setobj(av + 2, (t_object*)string_new(text));
    t_atomarray* aa = atomarray_new(3, av);
    atomarray_flags(aa, ATOMARRAY_FLAG_FREECHILDREN);
    return aa;
}

// The entry binarydata writes for those bytes, copied.
t_atomarray* encoded_entry(const char* bytes, long count)
{
    t_dictionary* d = dictionary_new();
    binarydata_appendtodictionary(bytes, count, S("data"), S("png"), d);
    t_object* aa = nullptr;
    long ac = 0;
    t_atom* av = nullptr;
    t_atomarray* copy = nullptr;
    if (!dictionary_getobject(d, S("data"), &aa) && aa &&
        !atomarray_getatoms((t_atomarray*)aa, &ac, &av) && ac == 3)
        copy = embedded_entry(count, string_getptr((t_string*)atom_getobj(av + 2)));
    object_free(d);
    return copy;
}

}  // namespace

TEST_F(FpicTest, EmbeddedDataThatDoesNotDecodeLeavesThePictureOfTheFile)
{
    const std::string file = picture("halves.png", halves(40, 20));
    const char text[] = "hello, world: no picture";
    openView(false);
    // The first three cases fail at the decoding itself. The last decodes without trouble, into a
    // sentence and its ending zero, and fails only as a picture. The console line is the same for
    // the four of them.
    struct Case {
        const char* what;
        std::function<t_atomarray*()> data;
    } cases[] = {
        {"letters outside the alphabet", [] { return embedded_entry(12, "!!!!!!!!!!!!!!!!"); }},
        {"a count of nothing", [] { return embedded_entry(0, ""); }},
        {"fewer letters than the count", [] { return embedded_entry(1000, "abcdefgh"); }},
        {"bytes that are no picture", [&] { return encoded_entry(text, sizeof text); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "pic" + std::to_string(n++);
        // The dictionary is put together by hand because "data" holds an array object, which the
        // attribute text used elsewhere cannot express.
        t_dictionary* d = viewtest_boxdict("fpic", id.c_str(), 20, 20, 100, 50);
        dictionary_appendsym(d, S("pic"), S(file.c_str()));
        dictionary_appendlong(d, S("embed"), 1);
        t_atomarray* data = c.data();
        ASSERT_NE(data, nullptr) << c.what;
        dictionary_appendatomarray(d, S("data"), (t_object*)data);
        PostCapture posts;
        t_object* box = viewtest_makebox(p.obj, d);
        ASSERT_NE(box, nullptr) << c.what;
        EXPECT_EQ(posts.texts(), std::vector<std::string>{"error decoding embedded image data"})
            << c.what;
        EXPECT_TRUE(near(pixel(look(), 25, 25), kBlue)) << c.what;
        // What a save embeds is the picture shown.
        t_dictionary* saved = dictionary_new();
        ASSERT_EQ(jpatcher_appendtodictionary(p.obj, saved), 0);
        juce::Image png = embedded(saved_box(saved));
        object_free(saved);
        ASSERT_TRUE(png.isValid()) << c.what;
        // A width of 40 shows that the save encoded the picture read from the file and did not
        // pass the unusable data on.
        EXPECT_EQ(png.getWidth(), 40) << c.what;
        object_free(box);
    }
}

TEST_F(FpicTest, ADependencyScanListsThePictureWhereItWasFound)
{
    const std::string png = picture("halves.png", halves(40, 20));
    const std::string svg = text_file("square.svg",
                                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                                      "height=\"10\"><rect width=\"10\" height=\"10\"/></svg>");
    const short folder = posix_folder_id(tree.root());
    ASSERT_NE(folder, 0);
    openView(false);
    ASSERT_NE(fpic("png", 20, 20, 100, 50, "@pic " + png), nullptr);
    ASSERT_NE(fpic("svg", 20, 80, 100, 50, "@pic " + svg), nullptr);
    // Neither a box without a picture nor one whose file was not found
    // declares anything.
    ASSERT_NE(fpic("none", 20, 140, 100, 50, ""), nullptr);
    // A bare name that is found nowhere: the box is still made, but there is no file to list.
    ASSERT_NE(fpic("lost", 20, 200, 100, 50, "@pic lost.png"), nullptr);

    // The class of the list has to exist before the patcher is asked to make one.
    dependencylist_initclass();
    auto* list = (t_dependencylist*)jpatcher_getdependencylist(p.obj);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    for (long i = 0; i < dependencylist_getsize(list); i++) {
        t_dependency* d = dependencylist_getindex(list, i);
        names.push_back(d->d_name->name);
        // The bundle is not in the test's folder, so its path is left out of this check; its name
        // still counts below.
        if (names.back() != "glent.kvo") {
            EXPECT_EQ(d->d_path, folder) << d->d_name->name;
        }
    }
    // Sorted so that the order of the list does not matter. The comparison is of whole vectors, so
    // a file listed twice would fail it too.
    std::sort(names.begin(), names.end());
    // The bundle of the class, and the pictures.
    EXPECT_EQ(names, (std::vector<std::string>{"glent.kvo", "halves.png", "square.svg"}));
}

namespace {

// The patcher's drop-action menu for a test's time, answering one item.
struct AnsweringMenu {
    explicit AnsweringMenu(long item)
    {
        answer() = item;
        // The old function must be fetched before the new one is set, or the destructor would put
        // back the replacement itself.
        saved = patcher_getpopupfn();
        patcher_setpopupfn(show);
    }
    ~AnsweringMenu() { patcher_setpopupfn(saved); }
    static long show(const t_patcher_menuitem* items, long count, const t_patcher_menustyle*, int,
                     int)
    {
        // Emptied at each call, so the texts are those of the last menu alone.
        shown().clear();
        for (long i = 0; i < count; i++)
            shown().push_back(items[i].text);
        return answer();
    }
    static long& answer()
    {
        static long a = 0;
        return a;
    }
    static std::vector<std::string>& shown()
    {
        static std::vector<std::string> s;
        return s;
    }
    t_patcher_popupfn saved = nullptr;
};

}  // namespace

TEST_F(FpicTest, AnImageFileDroppedOnThePatcherMakesAnEmbeddedPicture)
{
    const std::string png = picture("halves.png", halves(40, 20));
    const std::string svg = text_file("blue.svg",
                                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
                                      "height=\"20\"><rect width=\"40\" height=\"20\" "
                                      "fill=\"#0000ff\"/></svg>");
    openView(true);
    struct Case {
        const std::string& file;
        const char* role;
        bool embeds;  // an SVG drawing is never embedded
    } cases[] = {{png, "imagefile", true}, {svg, "vectorimagefile", false}};
    for (const Case& c : cases) {
        Drag d(c.file, c.role);
        ASSERT_EQ(jpatcher_acceptsdrag(p.obj, &d.drag->ob, view), 1) << c.role;
        // Items are answered counting from one, so 2 picks the text found at index 1 below. The
        // menu has to be in place before the drop is processed, since it is asked during it.
        AnsweringMenu menu(2);
        jdrag_process_drop(d.drag, p.obj, view, S("dropaction"), 150, 100);
        ASSERT_EQ(AnsweringMenu::shown().size(), 3u) << c.role;
        EXPECT_EQ(AnsweringMenu::shown()[1], "Create an embedded image from " + c.file);
        // The box made by the drop is the newest, and so the last in the patcher.
        t_object* box = jpatcher_get_lastobject(p.obj);
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(object_classname(box), S("fpic")) << c.role;
        // The embed attribute is on for the drawing as well; what differs is the saved dictionary,
        // which holds no data for it.
        EXPECT_EQ(object_attr_getlong(box, S("embed")), 1) << c.role;
        EXPECT_EQ(object_attr_getsym(box, S("pic")), S(c.file.c_str())) << c.role;
        t_rect r = {0, 0, 0, 0};
        jbox_get_patching_rect(box, &r);
        // The new box is selected; the picture shows plain once it is not.
        object_attr_setvalueof(view, S("selectedboxes"), 0, nullptr);
        const juce::Image image = look();
        viewtest_save_picture(image, (std::string("fpic-dropped-") + c.role + ".png").c_str());
        EXPECT_TRUE(near(pixel(image, r.x + 5, r.y + 5), kBlue)) << c.role;
        t_dictionary* saved = dictionary_new();
        ASSERT_EQ(jpatcher_appendtodictionary(p.obj, saved), 0);
        EXPECT_EQ(embedded(saved_box(saved)).isValid(), c.embeds) << c.role;
        object_free(saved);
        object_free(box);
    }
}

TEST_F(FpicTest, ImageFilesDroppedOnTheBoxAreReadIntoIt)
{
    const std::string png = picture("halves.png", halves(40, 20));
    openView(true);
    t_object* box = fpic("pic", 20, 20, 100, 50, "");
    ASSERT_NE(box, nullptr);
    struct Case {
        const char* role;
        long accepted;
    } cases[] = {{"imagefile", 1}, {"vectorimagefile", 1}, {"textfile", 0}, {"patcher", 0}};
    // One and the same PNG is offered under each role, so acceptance is shown to depend on the
    // role and not on the file's content.
    for (const Case& c : cases) {
        Drag d(png, c.role);
        EXPECT_EQ((long)(t_ptr_int)object_method(box, S("acceptsdrag_unlocked"), d.drag, view),
                  c.accepted)
            << c.role;
        // Reading the file comes first; the box base adds the rest.
        const std::vector<std::string> actions = d.actions();
        EXPECT_EQ(actions.empty() ? "" : actions[0], c.accepted ? "drag_jbox_message" : "")
            << c.role;
    }
    // The first action reads the file with "read".
    Drag d(png, "imagefile");
    object_method(box, S("acceptsdrag_unlocked"), d.drag, view);
    jdrag_process_drop(d.drag, box, view, S("dropaction"), 0, 0);
    EXPECT_TRUE(near(pixel(look(), 25, 25), kBlue));
    // After a read the attribute holds the bare file name, not the full path that was dropped.
    EXPECT_EQ(object_attr_getsym(box, S("pic")), S("halves.png"));
}

TEST_F(FpicTest, HalfTransparencyBlendsPicturesAndDrawingsHalfWithTheCanvas)
{
    const std::string png = picture("blue.png", plain(40, 20, kBlue));
    // Two shapes that overlap from 10 to 30: drawn one by one at half
    // opacity the overlap would come out darker.
    const std::string svg = text_file("overlap.svg",
                                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
                                      "height=\"20\"><rect x=\"0\" width=\"30\" height=\"20\" "
                                      "fill=\"#0000ff\"/><rect x=\"10\" width=\"30\" height=\"20\" "
                                      "fill=\"#0000ff\"/></svg>");
    openView(false);
    struct Case {
        const std::string& file;
        const char* alpha;
        double blue;  // the share of blue over the canvas
        const char* picture;
    } cases[] = {
        {png, "0.5", 0.5, "fpic-alpha-image.png"}, {svg, "0.5", 0.5, "fpic-alpha-svg.png"},
        {png, "1", 1, nullptr},   {svg, "1", 1, nullptr},
        {png, "0", 0, nullptr},   {svg, "0", 0, nullptr},
        // Clipped to 0 to 1.
        {png, "3", 1, nullptr},   {svg, "-2", 0, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "pic" + std::to_string(n++);
        t_object* box = fpic(id.c_str(), 20, 20, 100, 50,
                             std::string("@alpha ") + c.alpha + " @pic " + c.file);
        ASSERT_NE(box, nullptr);
        // The stored value is the clipped one, so 3 reads back as 1 and -2 as 0, and the same
        // number serves as the share of blue.
        EXPECT_EQ(object_attr_getfloat(box, S("alpha")), c.blue) << c.alpha;
        const juce::Image image = look();
        if (c.picture)
            viewtest_save_picture(image, c.picture);
        const juce::Colour canvas = pixel(image, 10, 10);
        const juce::Colour want = canvas.interpolatedWith(kBlue, (float)c.blue);
        // The three points fall on the first shape alone, on the overlap and on the second shape
        // alone. Equal colours at the three show that the drawing is blended once as a whole.
        for (double x : {5.0, 20.0, 35.0})
            EXPECT_TRUE(near(pixel(image, 20 + x, 30), want))
                << c.file << " " << c.alpha << " at " << x;
        object_free(box);
    }
}

TEST_F(FpicTest, CommandShiftDragMovesThePictureInsideTheBox)
{
    const std::string file = picture("halves.png", halves(40, 20));
    openView(false);
    t_object* box = fpic("pic", 20, 20, 100, 50, "@pic " + file);
    ASSERT_NE(box, nullptr);
    using juce::ModifierKeys;
    struct Case {
        int keys;
        double x, y;
    } cases[] = {
        {ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, 15, 5},
        {0, 0, 0},
        {ModifierKeys::shiftModifier, 0, 0},
        {ModifierKeys::ctrlModifier, 0, 0},
        {ModifierKeys::altModifier | ModifierKeys::shiftModifier, 0, 0},
    };
    for (const Case& c : cases) {
        // The box is shared by the cases, so the offset of the first has to be cleared before the
        // next drag.
        send(box, "offset 0 0");
        const ModifierKeys keys(c.keys);
        mouse(at(30, 30), keys, ModifierKeys::leftButtonModifier);
        // The steps on the way show that moves are not added up wrongly: the pointer goes 8 and
        // then 7 to the right, 15 in all. Adding the distance from the start at each step would
        // give 8 + 15 = 23.
        mouse(at(38, 32), keys, ModifierKeys::leftButtonModifier);
        mouse(at(45, 35), keys, ModifierKeys::leftButtonModifier);
        mouse(at(45, 35), keys, 0);
        EXPECT_EQ(object_attr_getfloat(box, S("xoffset")), c.x) << c.keys;
        EXPECT_EQ(object_attr_getfloat(box, S("yoffset")), c.y) << c.keys;
        if (c.x) {
            const juce::Image image = look();
            viewtest_save_picture(image, "fpic-dragged.png");
            // The picture now covers 35 to 75 across and starts at 25 down, turning green at 55.
            // The probes at 40 and 60 fall on either side of that, and the last one at 25, 22 lies
            // on ground the picture has left.
            EXPECT_TRUE(near(pixel(image, 20 + 15 + 5, 20 + 5 + 5), kBlue));
            EXPECT_TRUE(near(pixel(image, 20 + 15 + 25, 20 + 5 + 5), kGreen));
            EXPECT_FALSE(near(pixel(image, 20 + 5, 20 + 2), kBlue));
        }
    }
}

namespace {

// The dictionary entry as text ("" when absent).
std::string entry(t_dictionary* d, const char* key)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (dictionary_getatoms(d, S(key), &ac, &av))
        return "";
    char* text = nullptr;
    long size = 0;
    std::string out;
    if (!atom_gettext(ac, av, &size, &text, 0x02) && text)
        out = text;
    if (text)
        sysmem_freeptr(text);
    return out;
}

}  // namespace

TEST_F(FpicTest, OldBoxArgumentsGiveTheKeysTheyHold)
{
    openView(false);
    // Making one box loads the class, which the lookup by name below depends on.
    ASSERT_NE(fpic("loaded", 20, 20, 100, 50, ""), nullptr);
    t_class* c = class_findbyname(S("box"), S("fpic"));
    ASSERT_NE(c, nullptr);
    // Up to four arguments are corners with a one pixel frame: 10 20 110 70 is 100 by 50, and
    // taking the frame off gives 11 21 98 48. From five on they are position and size. The
    // destination is inset the same way: 5 6 45 36 becomes 6 7 38 28.
    struct Case {
        const char* args;
        const char* rect;
        const char* pic;
        const char* xoffset;
        const char* yoffset;
        const char* autofit;
        const char* destrect;
    } cases[] = {
        // Too few: the class's own rectangle.
        {"10 20 110", "0. 0. 100. 50.", "<none>", "0.", "0.", "0", ""},
        // Corners, inside the old frame.
        {"10 20 110 70", "11. 21. 98. 48.", "<none>", "0.", "0.", "0", ""},
        {"10 20 100 50 a.png", "10. 20. 100. 50.", "a.png", "0.", "0.", "0", ""},
        // Each argument read only when the box had it: six give no y offset.
        {"10 20 100 50 a.png 3", "10. 20. 100. 50.", "a.png", "3", "0.", "0", ""},
        {"10 20 100 50 a.png 3 4", "10. 20. 100. 50.", "a.png", "3", "4", "0", ""},
        {"10 20 100 50 a.png 3 4 0 0 0 0", "10. 20. 100. 50.", "a.png", "3", "4", "0", ""},
        {"10 20 100 50 a.png 3 4 0 0 0 0 3", "10. 20. 100. 50.", "a.png", "3", "4", "1", ""},
        // Fit mode 2 needs its four corners.
        {"10 20 100 50 a.png 3 4 0 0 0 0 2 5 6", "10. 20. 100. 50.", "a.png", "3", "4", "0", ""},
        {"10 20 100 50 a.png 3 4 0 0 0 0 2 5 6 45 36", "10. 20. 100. 50.", "a.png", "3", "4", "0",
         "6. 7. 38. 28."},
        {"10 20 100 50 a.png 3 4 0 0 0 0 1 5 6 45 36", "10. 20. 100. 50.", "a.png", "3", "4", "0",
         ""},
    };
    for (const Case& k : cases) {
        // What the object system passes: the arguments, in an array with
        // more behind them, so that a read past the count would find them.
        t_atom args[20];
        // The filler is 2 because it would show in the result: with six arguments, reading a
        // seventh would give a y offset of 2 where 0. is expected.
        for (int i = 0; i < 20; i++)
            atom_setlong(args + i, 2);
        long ac = 0;
        t_atom* av = nullptr;
        atom_setparse(&ac, &av, k.args);
        ASSERT_LE(ac, 20);
        for (long i = 0; i < ac; i++)
            args[i] = av[i];
        sysmem_freeptr(av);
        char owned = 0;
        t_dictionary* d = object_dictionary_fromnewargs(p.obj, c, ac, args, 0, &owned);
        ASSERT_NE(d, nullptr) << k.args;
        EXPECT_EQ(entry(d, "patching_rect"), k.rect) << k.args;
        EXPECT_EQ(entry(d, "pic"), k.pic) << k.args;
        EXPECT_EQ(entry(d, "xoffset"), k.xoffset) << k.args;
        EXPECT_EQ(entry(d, "yoffset"), k.yoffset) << k.args;
        EXPECT_EQ(entry(d, "autofit"), k.autofit) << k.args;
        EXPECT_EQ(entry(d, "destrect"), k.destrect) << k.args;
        // The flag says whether the dictionary was made for this call; only then is it the test's
        // to free.
        if (owned)
            object_free(d);
    }
}

namespace {

// What the box shows and holds that a message could change.
std::string state_of(t_object* box)
{
    std::string s;
    for (const char* name :
         {"pic", "autofit", "xoffset", "yoffset", "destrect", "embed", "alpha"}) {
        long ac = 0;
        t_atom* av = nullptr;
        object_attr_getvalueof(box, S(name), &ac, &av);
        char* text = nullptr;
        long size = 0;
        if (ac > 0 && av && !atom_gettext(ac, av, &size, &text, 0x02) && text)
            s += std::string(name) + " " + text + "; ";
        if (text)
            sysmem_freeptr(text);
        if (av)
            sysmem_freeptr(av);
    }
    return s;
}

}  // namespace

TEST_F(FpicTest, MessagesOfTheWrongShapeChangeNothing)
{
    const std::string file = picture("halves.png", halves(40, 20));
    openView(false);
    // The offsets start at 3 and 4 and not at zero, so a message that wrongly reset them would
    // change the state.
    t_object* box = fpic("pic", 20, 20, 100, 50, "@pic " + file + " @xoffset 3 @yoffset 4");
    ASSERT_NE(box, nullptr);
    const std::string before = state_of(box);
    const juce::Image shown = look();
    struct Case {
        const char* message;
        std::vector<std::string> posts;
    } cases[] = {
        {"offset here there", {"bad arguments for message \"offset\""}},
        {"offset 5", {"missing arguments for message \"offset\""}},
        {"rect one two", {"bad arguments for message \"rect\""}},
        // A name that is no symbol reads nothing and opens no dialog.
        {"read 12", {}},
        {"pict 1 2", {}},
        {"readany 3.5", {}},
        {"scalemode up", {"bad arguments for message \"scalemode\""}},
        // Kept for old patchers; they do nothing.
        {"matrix 1 0 0 1", {}},
        {"scalemode 2", {}},
        {"bang", {"doesn't understand \"bang\""}},
        {"int 3", {"doesn't understand \"int\""}},
        {"list 1 2 3", {"doesn't understand \"list\""}},
    };
    for (const Case& c : cases) {
        PostCapture posts;
        send(box, c.message);
        EXPECT_EQ(posts.texts(), c.posts) << c.message;
        EXPECT_EQ(state_of(box), before) << c.message;
        const juce::Image image = look();
        // With the offset of 3 the picture covers 23 to 63 across, so the points at 25, 50 and 70
        // see its blue half, its green half and the canvas beside it.
        for (double x : {5.0, 30.0, 50.0})
            EXPECT_EQ(pixel(image, 20 + x, 25), pixel(shown, 20 + x, 25)) << c.message;
    }
}

namespace {

juce::Component* modal() { return juce::Component::getCurrentlyModalComponent(); }

// Answers the open dialog from inside its modal loop: types the name into
// its name box, runs `meanwhile`, and confirms. Past the limit, with no
// dialog to answer, it cancels whatever is modal, and the test fails.
class DialogAnswer : private juce::Timer {
public:
    DialogAnswer(std::string name, std::function<void()> meanwhile)
        : name_(std::move(name)), meanwhile_(std::move(meanwhile))
    {
        started_ = juce::Time::getMillisecondCounter();
        startTimer(40);
    }
    ~DialogAnswer() override { stopTimer(); }
    bool answered = false;

private:
    void timerCallback() override
    {
        // The cast gives null both when nothing is modal and when something else is, and the timer
        // then simply tries again at the next tick.
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*>(modal())) {
            juce::TextEditor* field = nullptr;
            // Walks down the components until it meets the file browser and takes the first text
            // field directly inside it. The function refers to itself by reference, which holds
            // because it is called only while this scope lasts.
            std::function<void(juce::Component*)> find = [&](juce::Component* c) {
                for (auto* child : c->getChildren()) {
                    if (auto* b = dynamic_cast<juce::FileBrowserComponent*>(child)) {
                        for (auto* e : b->getChildren())
                            if (auto* t = dynamic_cast<juce::TextEditor*>(e); t && !field)
                                field = t;
                    } else {
                        find(child);
                    }
                }
            };
            find(box);
            if (!field)
                return;
            // Stopped before anything else happens, so that a further tick cannot answer the same
            // dialog twice.
            stopTimer();
            // The notification makes the browser treat the text as typed by a user; set silently,
            // the name might not reach it.
            field->setText(juce::String::fromUTF8(name_.c_str()), juce::sendNotification);
            // Runs while the dialog is still open, which is the moment at which the test wants the
            // box to disappear.
            if (meanwhile_)
                meanwhile_();
            answered = true;
            box->exitModalState(1);
            return;
        }
        // The counter is unsigned, so the difference stays right even if it wraps around in
        // between. On this way out answered stays false, which the test asserts on.
        if (juce::Time::getMillisecondCounter() - started_ > 20000) {
            stopTimer();
            if (auto* m = modal())
                m->exitModalState(0);
        }
    }
    std::string name_;
    std::function<void()> meanwhile_;
    juce::uint32 started_ = 0;
};

struct DialogsShown {
    // The old value is taken before the body clears the setting, and the destructor puts it back
    // even when an assertion ends the test early.
    DialogsShown() : saved(g_kiv_testing_dialogsuppress) { g_kiv_testing_dialogsuppress = 0; }
    ~DialogsShown() { g_kiv_testing_dialogsuppress = saved; }
    long saved;
};

}  // namespace

TEST_F(FpicTest, ABoxFreedWhileItsOpenDialogShowsChangesNothingElse)
{
    const std::string file = picture("halves.png", halves(40, 20));
    const std::string red = picture("red.png", plain(8, 6, juce::Colour(255, 0, 0)));
    openView(false);
    DialogsShown dialogs;
    // The first round keeps the box and proves that the answered dialog really reads the picture.
    // Without it, the second round could pass simply because nothing was read at all.
    for (bool freed : {false, true}) {
        t_object* other = fpic("other", 20, 100, 100, 50, "@pic " + file);
        t_object* box = fpic("pic", 20, 20, 100, 50, "@pic " + file);
        ASSERT_NE(other, nullptr);
        ASSERT_NE(box, nullptr);
        const std::string before = state_of(other);
        DialogAnswer answer(red, [&] {
            if (freed)
                object_free(box);
        });
        PostCapture posts;
        // Without a name the dialog asks, in a modal loop of its own.
        send(box, "read");
        ASSERT_TRUE(answer.answered) << freed;
        EXPECT_EQ(posts.texts(), std::vector<std::string>{}) << freed;
        // The second box shows the same file, so a result delivered to the wrong box would appear
        // in its attributes or in its pixels.
        EXPECT_EQ(state_of(other), before) << freed;
        const juce::Image image = look();
        EXPECT_TRUE(near(pixel(image, 25, 105), kBlue)) << freed;
        if (freed) {
            EXPECT_EQ(p.byid("pic"), nullptr);
        } else {
            EXPECT_TRUE(near(pixel(image, 25, 25), juce::Colour(255, 0, 0)));
            EXPECT_EQ(object_attr_getsym(box, S("pic")), S("red.png"));
            object_free(box);
        }
        object_free(other);
    }
}

TEST_F(FpicTest, APictureAskedForOffTheMainThreadIsReadOnIt)
{
    const std::string file = picture("halves.png", halves(40, 20));
    openView(false);
    struct Case {
        const char* how;
        std::function<void(t_object*)> ask;
    } cases[] = {
        {"pic", [&](t_object* box) { object_attr_setsym(box, S("pic"), S(file.c_str())); }},
        {"read", [&](t_object* box) { send(box, ("read " + file).c_str()); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "pic" + std::to_string(n++);
        t_object* box = fpic(id.c_str(), 20, 20, 100, 50, "");
        ASSERT_NE(box, nullptr);
        // The thread is joined at once, so the request is complete but the main thread has not yet
        // run its queue. That makes the next check certain and not a race.
        std::thread([&] { c.ask(box); }).join();
        // Nothing is read yet: a read gives the destination the picture's size.
        EXPECT_EQ(state_of(box).find("destrect 0. 0. 40. 20."), std::string::npos) << c.how;
        // Rendering through look() runs the queue on the main thread, and the postponed read
        // happens there.
        EXPECT_TRUE(near(pixel(look(), 25, 25), kBlue)) << c.how;
        EXPECT_NE(state_of(box).find("destrect 0. 0. 40. 20."), std::string::npos) << c.how;
        // Setting the attribute keeps the path as it was given, while "read" leaves the bare file
        // name.
        EXPECT_EQ(object_attr_getsym(box, S("pic")),
                  S(!strcmp(c.how, "pic") ? file.c_str() : "halves.png"))
            << c.how;
        object_free(box);
    }
}

namespace {

// An old patcher's picture, bound to "#K" before the box that shows it.
struct t_oldpicture {
    t_object ob;
    t_jsurface* surface;
};

bool& oldpicture_freed()
{
    static bool freed = false;
    return freed;
}

void* oldpicture_getpictsurface(t_oldpicture* x) { return x->surface; }
void oldpicture_free(t_oldpicture*) { oldpicture_freed() = true; }

t_object* oldpicture_new(t_jsurface* surface)
{
    static t_class* c = [] {
        t_class* k = class_new("fpictest_oldpicture", nullptr, (method)oldpicture_free,
                               sizeof(t_oldpicture), nullptr, 0);
        class_addmethod(k, (method)oldpicture_getpictsurface, "getpictsurface", A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto* x = (t_oldpicture*)object_alloc(c);
    x->surface = surface;
    return &x->ob;
}

// The drawing context is destroyed once the fill is done, while the surface stays and belongs to
// the caller.
t_jsurface* red_surface(int w, int h)
{
    t_jsurface* s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
    t_jgraphics* g = jgraphics_create(s);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_fill(g);
    jgraphics_destroy(g);
    return s;
}

}  // namespace

TEST_F(FpicTest, AHandedSurfaceIsShownAndEmbedded)
{
    openView(false);
    const juce::Colour red(255, 0, 0);
    // An old picture before the box: taken, freed and unbound.
    t_jsurface* old = red_surface(30, 10);
    oldpicture_freed() = false;
    // Bound before the box is made, because the box looks for the old picture while it is being
    // created.
    S("#K")->thing = oldpicture_new(old);
    t_object* box = fpic("pic", 20, 20, 100, 50, "");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(oldpicture_freed());
    EXPECT_EQ(S("#K")->thing, nullptr);
    EXPECT_EQ(object_attr_getlong(box, S("embed")), 1);
    juce::Image image = look();
    // The surface is 30 by 10 at the box's corner, so it ends at 30 down: the point at 25 is red
    // and the one at 35 is not.
    EXPECT_TRUE(near(pixel(image, 25, 25), red));
    EXPECT_FALSE(near(pixel(image, 25, 35), red));

    // Forgotten without being destroyed: the caller keeps it.
    object_method(box, S("clearsurfacebuffer"));
    EXPECT_FALSE(near(pixel(look(), 25, 25), red));
    // The width can still be read, which shows that the box let go of the surface without
    // destroying it. The test therefore destroys it itself.
    EXPECT_EQ(jgraphics_image_surface_get_width(old), 30);
    jgraphics_surface_destroy(old);

    t_jsurface* given = red_surface(60, 30);
    // Turned off first, so that the check below shows the handed surface switching embedding on.
    object_attr_setlong(box, S("embed"), 0);
    object_method(box, S("surfacebuffer"), given);
    EXPECT_EQ(object_attr_getlong(box, S("embed")), 1);
    image = look();
    viewtest_save_picture(image, "fpic-surface.png");
    EXPECT_TRUE(near(pixel(image, 25, 45), red));
    EXPECT_FALSE(near(pixel(image, 25, 55), red));
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(box, S("destrect"), &ac, &av);
    ASSERT_EQ(ac, 4);
    // The destination is x, y, width and height; the last two must have taken the size of the
    // surface, 60 by 30.
    EXPECT_EQ(atom_getfloat(av + 2), 60);
    EXPECT_EQ(atom_getfloat(av + 3), 30);
    sysmem_freeptr(av);
    t_dictionary* saved = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(p.obj, saved), 0);
    EXPECT_EQ(embedded(saved_box(saved)).getWidth(), 60);
    object_free(saved);
}

TEST_F(FpicTest, AnUnlockedBoxShowsItsCheckeredOutlineAndALockedOneNone)
{
    for (bool unlocked : {true, false}) {
        SCOPED_TRACE(unlocked);
        openView(unlocked);
        t_object* box = fpic("pic", 20, 20, 100, 50, "");
        ASSERT_NE(box, nullptr);
        const juce::Image image = look();
        viewtest_save_picture(image, unlocked ? "fpic-unlocked.png" : "fpic-locked.png");
        const juce::Colour canvas = pixel(image, 60, 45);
        // Along the top edge the pattern alternates dark and light pixels.
        int darker = 0, changes = 0;
        for (int x = 30; x < 110; x++) {
            // Over 80 pixels an alternating pattern gives about 40 dark ones and a change at
            // nearly each step. The limits of 30 and 60 leave room for rounding, and a plain edge
            // reaches neither.
            juce::Colour a = pixel(image, x, 20), b = pixel(image, x + 1, 20);
            darker += a.getBrightness() < canvas.getBrightness() - 0.1f;
            changes += a.getBrightness() != b.getBrightness();
        }
        EXPECT_EQ(darker > 30 && changes > 60, unlocked) << darker << " " << changes;
        object_free(box);
        // The lock state is given when the view is opened, so each round needs a new one, and the
        // member must not keep the freed pointer.
        object_free(view);
        view = nullptr;
    }
}

TEST_F(FpicTest, TheInletIsDescribedAndThereAreNoOutlets)
{
    openView(false);
    t_object* box = fpic("pic", 20, 20, 100, 50, "");
    ASSERT_NE(box, nullptr);
    struct Case {
        long kind, index;
        const char* text;
    } cases[] = {{1, 0, "read Changes File, offset Changes Visible Area"},
                 {1, 1, "untouched"},
                 {2, 0, "untouched"}};
    for (const Case& c : cases) {
        // Refilled for each case, so that "untouched" proves the box wrote nothing for a second
        // inlet or for an outlet, neither of which it has.
        char text[512] = "untouched";
        object_method(box, S("assist"), box, (void*)c.kind, (void*)c.index, text);
        EXPECT_STREQ(text, c.text) << c.kind << " " << c.index;
    }
    EXPECT_NE(jbox_getinlet((t_jbox*)box, 0), nullptr);
    EXPECT_EQ(jbox_getinlet((t_jbox*)box, 1), nullptr);
    EXPECT_EQ(jbox_getoutlet((t_jbox*)box, 0), nullptr);
}

TEST_F(FpicTest, TheBoxDictionaryKeepsOffsetsUnderScalingAndItsDestination)
{
    const std::string file = picture("halves.png", halves(40, 20));
    openView(false);
    struct Case {
        std::string attrs;
        const char* want;  // what the box then holds
    } cases[] = {
        // Scaling applied from the dictionary does not clear saved offsets.
        {"@xoffset 5 @yoffset 6 @autofit 1 @pic " + file,
         "autofit 1; xoffset 5.; yoffset 6.; destrect 0. 0. 40. 20.; "},
        {"@autofit 1 @xoffset 5 @yoffset 6 @pic " + file,
         "autofit 1; xoffset 5.; yoffset 6.; destrect 0. 0. 40. 20.; "},
        // The destination given wins over the picture's bounds, whichever
        // comes first.
        {"@destrect 5 5 20 10 @pic " + file,
         "autofit 0; xoffset 0.; yoffset 0.; destrect 5. 5. 20. 10.; "},
        {"@pic " + file + " @destrect 5 5 20 10",
         "autofit 0; xoffset 0.; yoffset 0.; destrect 5. 5. 20. 10.; "},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "pic" + std::to_string(n++);
        t_object* box = fpic(id.c_str(), 20, 20, 100, 50, c.attrs);
        ASSERT_NE(box, nullptr);
        std::string held = state_of(box);
        // The path before "autofit" changes with the temporary folder, and what comes from "embed"
        // on is not at issue, so only the part between the two is compared.
        held = held.substr(held.find("autofit"));
        held = held.substr(0, held.find("embed"));
        EXPECT_EQ(held, c.want) << c.attrs;
        object_free(box);
    }
}

TEST_F(FpicTest, ASavedBoxHoldsTheAttributesMarkedToBeSaved)
{
    const std::string file = picture("halves.png", halves(40, 20));
    openView(false);
    // Each value is moved off its default, because a default is left out of the save and its
    // absence would then prove nothing. The colour is set too and must still be missing.
    ASSERT_NE(fpic("pic", 20, 20, 100, 50,
                   "@pic " + file +
                       " @autofit 1 @xoffset 3 @yoffset 4 @alpha 0.5 @color 1 0 0 1"),
              nullptr);
    t_dictionary* saved = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(p.obj, saved), 0);
    t_dictionary* box = saved_box(saved);
    ASSERT_NE(box, nullptr);
    // Values at their defaults are left out, as for every box; the
    // destination (here the picture's bounds) is never saved.
    struct Case {
        const char* key;
        const char* value;  // nullptr: not saved
    } cases[] = {
        {"pic", file.c_str()}, {"autofit", "1"},      {"xoffset", "3."},
        {"yoffset", "4."},     {"alpha", "0.5"},      {"embed", nullptr},
        {"destrect", nullptr}, {"color", nullptr},
        // Not embedded, so no data.
        {"data", nullptr},     {"patching_rect", "20. 20. 100. 50."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dictionary_hasentry(box, S(c.key)) != 0, c.value != nullptr) << c.key;
        if (c.value) {
            EXPECT_EQ(entry(box, c.key), c.value) << c.key;
        }
    }
    // The box dictionary is part of the saved one, so this is freed only after the last entry has
    // been read.
    object_free(saved);
}

// Eight boxes of one picture hold the one decoded picture, each showing it;
// it goes with the last of them.
TEST_F(FpicTest, BoxesShowingOneFileHoldOneDecodedPicture)
{
    const std::string file = picture("large.png", halves(1024, 512));
    openView(false);
    // The total may include pictures held elsewhere, so the checks use the difference from this
    // point.
    const long long before = image_budget_held();
    std::vector<t_object*> boxes;
    for (int i = 0; i < 8; i++) {
        const std::string id = "pic" + std::to_string(i);
        boxes.push_back(fpic(id.c_str(), 20 + 40 * i, 20, 30, 30, "@pic " + file));
        ASSERT_NE(boxes.back(), nullptr) << i;
    }
    // Four bytes for each pixel make 1024 x 512 x 4 = 2,097,152 bytes, counted once. Eight
    // separate copies would come to eight times that.
    EXPECT_EQ(image_budget_held() - before, 1024LL * 512 * 4);
    const juce::Image image = look();
    // The boxes stand 40 apart and are 30 wide, so they do not overlap, and each probe falls 5
    // pixels inside its own box.
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(near(pixel(image, 25 + 40 * i, 25), kBlue)) << i;
    for (t_object* box : boxes)
        object_free(box);
    EXPECT_EQ(image_budget_held(), before);
}

// A file changed since its picture was decoded is decoded again for the box
// that reads it next; a box still showing the old picture keeps it until it
// reads the file again.
TEST_F(FpicTest, AChangedFileIsDecodedAgainForTheBoxThatReadsIt)
{
    const std::string file = picture("changing.png", plain(40, 20, kBlue));
    openView(false);
    const long long before = image_budget_held();
    t_object* first = fpic("first", 20, 20, 50, 30, "@pic " + file);
    ASSERT_NE(first, nullptr);
    picture("changing.png", plain(40, 20, kGreen));
    // Both versions are 40 by 20 and may be written within one tick of the file clock, so the file
    // is given a later time to make the change visible.
    ASSERT_TRUE(touch_later(file));
    t_object* second = fpic("second", 100, 20, 50, 30, "@pic " + file);
    ASSERT_NE(second, nullptr);
    juce::Image image = look();
    EXPECT_TRUE(near(pixel(image, 25, 25), kBlue));
    EXPECT_TRUE(near(pixel(image, 105, 25), kGreen));
    // Two decoded pictures are held at this point, the old one for the first box and the new one
    // for the second: 2 x 3,200 = 6,400 bytes.
    EXPECT_EQ(image_budget_held() - before, 2 * 40 * 20 * 4);
    send(first, ("read " + file).c_str());
    sched_dequeue();
    image = look();
    EXPECT_TRUE(near(pixel(image, 25, 25), kGreen));
    // Back to 3,200 bytes: the blue picture went when its last box let go of it, and both boxes
    // now share the green one.
    EXPECT_EQ(image_budget_held() - before, 40 * 20 * 4);
    object_free(first);
    object_free(second);
}

// A picture past the budget of decoded pictures is not read: the console
// says why, and the box keeps showing what it showed.
TEST_F(FpicTest, APicturePastTheBudgetIsNotReadAndTheBoxKeepsItsPicture)
{
    const std::string blue = picture("blue.png", plain(40, 20, kBlue));
    const std::string green = picture("green.png", plain(40, 20, kGreen));
    openView(false);
    const long long held = image_budget_held();
    // Leaves room for one picture of 40 by 20, which is 3,200 bytes. The blue one fills it exactly
    // and is accepted; the green one, read while the blue is still held, would need as much again.
    PictureBudget budget(held + 40 * 20 * 4);
    t_object* box = fpic("pic", 20, 20, 50, 30, "@pic " + blue);
    ASSERT_NE(box, nullptr);
    PostCapture posts;
    send(box, ("read " + green).c_str());
    sched_dequeue();
    // Rounds the limit up to whole megabytes, as the message does. With nothing held before, 3,200
    // + 1,048,575 shifted right by 20 gives 1, where plain division would give 0.
    const std::string megabytes = std::to_string((held + 40 * 20 * 4 + 1048575) >> 20);
    EXPECT_EQ(posts.texts(),
              (std::vector<std::string>{"green.png: a picture of 40 x 20 is not read: decoded "
                                        "pictures would hold more than " +
                                            megabytes + " MB",
                                        "can't load file green.png"}));
    EXPECT_TRUE(near(pixel(look(), 25, 25), kBlue));
    // The refused picture must not stay counted: the sum is still that of the blue one alone.
    EXPECT_EQ(image_budget_held(), held + 40 * 20 * 4);
    object_free(box);
}
