// catchel_test.cpp: the file drop target: what it reports of files and
// folders dropped on it, its type filter, the drop action it offers the
// application's own drags, paths too long to report whole, its old
// arguments, what it does with messages it has no use for, and its looks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/inlets.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher_accessors.h"
#include "uiplugins/ui_fixture.h"
#include "view/jdrag_internal.h"

namespace {

// Symbols are interned, so the tests can compare names by comparing the pointers returned here.
t_symbol* S(const char* s) { return gensym(s); }

// A folder of its own, removed with the test.
struct TempFolder {
    // mkdtemp writes the final name over the X's, so it needs the string's own writable buffer.
    // When it fails, path stays empty, and the destructor then removes nothing.
    TempFolder()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "catchel-XXXXXX").string();
        if (mkdtemp(templ.data()))
            path = templ;
    }
    ~TempFolder()
    {
        // With an error code given, remove_all reports a failure through it and does not throw, as
        // an exception leaving a destructor would end the whole test run.
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name, const char* content = "some text\n")
    {
        std::string full = path + "/" + name;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk when its path is returned. The content is written up to its first zero
        // byte.
        std::ofstream(full) << content;
        return full;
    }
    std::string folder(const std::string& name)
    {
        std::string full = path + "/" + name;
        std::filesystem::create_directories(full);
        return full;
    }
    std::string path;
};

// The eight signature bytes of a PNG file with no image behind them. The tests here need only the
// type code, not a picture that can be drawn.
const char kPngHeader[] = "\x89PNG\r\n\x1a\n";

// The path name the file layer gives a file or folder.
std::string pathname_of(const std::string& posix)
{
    // The path is split into folder number and name and then joined again, so the result has the
    // file layer's own spelling. A failure of either step gives an empty string; the second is not
    // tried when the first fails.
    short folder = 0;
    char name[PATH_NAME_SIZE], full[PATH_NAME_SIZE];
    if (path_frompathname(posix.c_str(), &folder, name) || path_topathname(folder, name, full))
        return "";
    return full;
}

// ---- a receiver for the outlets: it logs "type X" and "path Y" ----

struct t_dropprobe {
    // The object header comes first, so that a pointer to the probe also serves as a pointer to
    // the object. The class is given only a size and no C++ constructor runs, hence a pointer to
    // the log and not a vector held by value.
    t_object ob;
    std::vector<std::string>* log;
    const char* name;
};

void dropprobe_anything(t_dropprobe* x, t_symbol* s, long ac, t_atom*)
{
    // The file's path or type is expected as the message name itself. Anything sent after it adds
    // " +args", which makes the line differ from what reports() builds and fails the comparison.
    x->log->push_back(std::string(x->name) + " " + s->name + (ac ? " +args" : ""));
}

t_class* dropprobe_class()
{
    // The initialiser of a static runs once, so the class is made at the first call and later
    // probes share it.
    static t_class* c = [] {
        t_class* k = class_new("catcheltestprobe", nullptr, nullptr, (long)sizeof(t_dropprobe),
                               nullptr, 0);
        class_addmethod(k, (method)dropprobe_anything, "anything", A_GIMME, 0);
        return k;
    }();
    return c;
}

// ---- a drag source of the tests' own: an item named by a path ----

struct t_dragfile {
    t_object ob;
    t_symbol* name;
    t_symbol* dragrole;
};

// Answers through the pointer it is given and not by a return value. Such a signature cannot be
// checked against message arguments, hence A_CANT where the method is added.
void dragfile_getname(t_dragfile* x, t_symbol** out) { *out = x->name; }

t_class* dragfile_class()
{
    static t_class* c = [] {
        t_class* k = class_new("catcheltestdragfile", nullptr, nullptr, (long)sizeof(t_dragfile),
                               nullptr, 0);
        class_addmethod(k, (method)dragfile_getname, "getname", A_CANT, 0);
        // The role is offered as an attribute read straight from the struct at this offset, so
        // drag_of() can fill the field directly.
        class_addattr(k, attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(t_dragfile, dragrole)));
        return k;
    }();
    return c;
}

std::vector<t_atom> symbols(const std::vector<std::string>& texts)
{
    std::vector<t_atom> a(texts.size());
    for (size_t i = 0; i < texts.size(); i++)
        atom_setsym(&a[i], S(texts[i].c_str()));
    return a;
}

struct CatchelTest : UiPluginTest {
    // The derived destructor runs before the fixture's own, while the box still stands. Wires are
    // taken down first, so no outlet is left pointing at a freed probe, and the drags go before
    // the source objects they were given.
    ~CatchelTest() override
    {
        // The box goes with the patcher, after the probes: take the wires down.
        for (auto& w : wires)
            outlet_rm(w.first, w.second);
        for (auto& w : wires)
            object_free(w.second);
        for (t_object* d : drags)
            object_free(d);
        for (t_object* s : sources)
            object_free(s);
    }

    // A catchel with the attribute settings, its outlets logged into `out`.
    t_object* make(const char* attrs = "")
    {
        t_object* box = uibox("catchel", "drop", 20, 20, 60, 60, attrs);
        // A box of another class would have other outlets, so it counts as a failure before any
        // wire is made.
        if (!box || object_classname(box) != S("catchel"))
            return nullptr;
        // Outlet 0 carries the path and outlet 1 the type. Both probes write to one log, which
        // therefore also records which outlet spoke first.
        const char* names[] = {"path", "type"};
        for (long i = 0; i < 2; i++) {
            auto* probe = (t_dropprobe*)object_alloc(dropprobe_class());
            probe->log = &out;
            probe->name = names[i];
            struct outlet* o = outlet_nth(box, i);
            if (!o || outlet_add(o, probe) != 0) {
                // The probe is not yet in wires, so the destructor would not find it and it has to
                // be freed here.
                object_free(probe);
                return nullptr;
            }
            wires.push_back({o, &probe->ob});
        }
        return box;
    }

    long catchels(t_object* box, const std::vector<std::string>& paths)
    {
        std::vector<t_atom> a = symbols(paths);
        // The method is looked up and called through its C signature, as its arguments are not
        // those of a plain message. A box without the method gives -1, which differs from both
        // answers the tests expect, 0 and 1.
        method m = zgetfn(box, S("catchels"));
        return m ? ((long (*)(t_object*, t_object*, long, t_atom*, long, long))m)(
                       box, nullptr, (long)a.size(), a.data(), 0, 0)
                 : -1;
    }
    long cancatchels(t_object* box, const std::vector<std::string>& paths)
    {
        std::vector<t_atom> a = symbols(paths);
        method m = zgetfn(box, S("cancatchels"));
        return m ? ((long (*)(t_object*, t_object*, long, t_atom*))m)(box, nullptr,
                                                                      (long)a.size(), a.data())
                 : -1;
    }

    // A drag of the application's own, one item per name.
    t_jdrag* drag_of(const std::vector<std::string>& names)
    {
        jdrag_initclass();
        t_jdrag* d = jdrag_new();
        // The drag and its items are noted as they are made, so the fixture frees them even when a
        // test stops at a failed assertion.
        drags.push_back(&d->ob);
        for (const std::string& n : names) {
            auto* s = (t_dragfile*)object_alloc(dragfile_class());
            s->name = S(n.c_str());
            s->dragrole = S("file");
            sources.push_back(&s->ob);
            jdrag_addsource(d, &s->ob, nullptr);
        }
        return d;
    }
    // The descriptions of the drop actions the box offered the drag.
    std::vector<std::string> actions(t_jdrag* d)
    {
        std::vector<std::string> texts;
        for (long i = 0, n = (long)linklist_getsize(d->actions); i < n; i++)
            texts.push_back(((t_dropaction*)linklist_getindex(d->actions, i))->description);
        return texts;
    }
    // Offers the drag to the box and drops it with its only action.
    void drop(t_object* box, t_jdrag* d)
    {
        // Asking the box adds an action to the drag. A test that has already asked once would
        // otherwise drop with two actions on offer and no longer with a single one.
        jdrag_clearactions(d);
        object_method(box, S("acceptsdrag_locked"), d, nullptr);
        jdrag_process_drop(d, box, nullptr, S("dropaction"), 0, 0);
    }

    std::vector<std::string> out;
    std::vector<std::pair<struct outlet*, t_object*>> wires;
    std::vector<t_object*> drags, sources;
    TempFolder folder;
};

// "type X" and "path Y" lines for files in order.
std::vector<std::string> reports(const std::vector<std::pair<std::string, std::string>>& files)
{
    // For each file the type is expected before the path, the right outlet before the left.
    std::vector<std::string> lines;
    for (const auto& f : files) {
        lines.push_back("type " + f.first);
        lines.push_back("path " + f.second);
    }
    return lines;
}

// A folder whose path name is exactly `length` bytes long.
std::string folder_of_pathname_length(TempFolder& folder, size_t length)
{
    std::string posix = folder.path;
    // The path name has "root:" before the POSIX path, five bytes that count towards the length
    // wanted.
    size_t prefix = std::string("root:").size();
    while (posix.size() + prefix < length) {
        // Each round adds a slash and at most 200 letters, short enough for one folder name on
        // common file systems. For a length of 2047 and a start of 32 bytes, 2010 bytes are left,
        // which makes ten rounds of 201.
        size_t room = length - prefix - posix.size() - 1;
        posix += "/" + std::string(room > 200 ? 200 : room, 'd');
        if (room <= 200)
            break;
    }
    std::filesystem::create_directories(posix);
    return posix;
}

}  // namespace

TEST_F(CatchelTest, TypesPassOnlyFilesOfThoseTypes)
{
    std::string text = folder.file("notes.txt");
    std::string json = folder.file("data.json", "{\"a\": 1}\n");
    std::string image = folder.file("picture.png", kPngHeader);
    std::string missing = folder.path + "/missing.txt";

    t_object* box = make("@types TEXT JSON");
    ASSERT_NE(box, nullptr);
    // A mixed drop is taken in part: the image is left out, the text and the JSON file are
    // reported and the call still answers 1. Asked beforehand through cancatchels, the box refuses
    // a mix.
    EXPECT_EQ(catchels(box, {text, image, json}), 1);
    EXPECT_EQ(out, reports({{"TEXT", pathname_of(text)}, {"JSON", pathname_of(json)}}));

    struct Case {
        const char* types;
        std::vector<std::string> files;
        long accepted;
    };
    // With types set, one file that does not fit, or that does not exist, is enough for a refusal.
    // With no types set, neither kind nor existence is looked at, so even the missing file is
    // accepted.
    const Case cases[] = {
        {"TEXT JSON", {text, image}, 0},
        {"TEXT JSON", {text, json}, 1},
        {"TEXT JSON", {image}, 0},
        {"TEXT JSON", {missing}, 0},
        {"PNG", {image}, 0},  // a code is padded with zero bytes, not blanks
        {"", {image, missing}, 1},
    };
    for (const Case& c : cases) {
        std::string setting = std::string("types ") + c.types;
        object_method_parse(box, S("types"), c.types, nullptr);
        EXPECT_EQ(cancatchels(box, c.files), c.accepted) << setting;
    }
}

TEST_F(CatchelTest, FoldersLeaveAsFoldWithOrWithoutTheSlash)
{
    std::string sub = folder.folder("sub");
    std::string name = pathname_of(sub);
    ASSERT_FALSE(name.empty());
    // The name must come without a slash, or the cases could not show that the slash is added by
    // the box and left off with folderslash 0.
    ASSERT_NE(name.back(), '/');
    struct Case {
        const char* attrs;
        std::string path;
    };
    const Case cases[] = {
        {"", name + "/"},
        {"@folderslash 0", name},
        {"@types fold", name + "/"},
    };
    for (const Case& c : cases) {
        out.clear();
        t_object* box = make(c.attrs);
        ASSERT_NE(box, nullptr);
        catchels(box, {sub});
        EXPECT_EQ(out, reports({{"fold", c.path}})) << c.attrs;
        // The outlets go with the box, so only the probes are left to free. The list must then be
        // emptied, as the destructor would otherwise reach for the freed outlets and free the
        // probes again.
        object_free(box);
        for (auto& w : wires)
            object_free(w.second);
        wires.clear();
    }
}

TEST_F(CatchelTest, DroppedFilesLeaveInTheOrderOfTheDrop)
{
    std::string a = folder.file("a.txt"), b = folder.file("b.png", kPngHeader);
    std::string c = folder.file("c.json", "[1]\n");
    t_object* box = make();
    ASSERT_NE(box, nullptr);
    // The missing file stands in second place, to show that it is passed over without ending the
    // drop or shifting the order of the rest.
    catchels(box, {c, folder.path + "/gone.txt", a, b});
    EXPECT_EQ(out, reports({{"JSON", pathname_of(c)},
                            {"TEXT", pathname_of(a)},
                            {"PNG ", pathname_of(b)}}));
}

TEST_F(CatchelTest, TheDropActionReportsTheItemsPath)
{
    std::string text = folder.file("notes.txt");
    std::string image = folder.file("picture.png", kPngHeader);
    // The folder joins the search path so that the bare "notes.txt" can be found. It is taken off
    // again at the end, so that later tests do not find files through it.
    ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, folder.path.c_str(), 0, 0), 0);
    struct Case {
        const char* attrs;
        std::string item;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", text, reports({{"TEXT", pathname_of(text)}})},
        {"", pathname_of(image), reports({{"PNG ", pathname_of(image)}})},
        // A plain name is looked for along the search path.
        {"", "notes.txt", reports({{"TEXT", pathname_of(text)}})},
        {"", "nowhere-to-be-found.txt", {}},
        {"@types JSON", text, {}},
        {"@types TEXT", text, reports({{"TEXT", pathname_of(text)}})},
    };
    for (const Case& c : cases) {
        out.clear();
        t_object* box = make(c.attrs);
        ASSERT_NE(box, nullptr);
        t_jdrag* d = drag_of({c.item});
        object_method(box, S("acceptsdrag_unlocked"), d, nullptr);
        // The action is offered and named after the item as the drag gives it, even when the file
        // does not exist or its type is filtered out. Those checks show only in what the drop
        // reports.
        EXPECT_EQ(actions(d), std::vector<std::string>{"Report pathname of " + c.item});
        drop(box, d);
        EXPECT_EQ(out, c.expected) << c.attrs << " " << c.item;
        object_free(box);
        for (auto& w : wires)
            object_free(w.second);
        wires.clear();
    }
    path_removenamed(0, folder.path.c_str());
}

TEST_F(CatchelTest, EveryItemOfADragIsReportedInOrder)
{
    std::string a = folder.file("a.txt"), b = folder.file("b.json", "{}\n");
    t_object* box = make();
    ASSERT_NE(box, nullptr);
    drop(box, drag_of({b, folder.path + "/gone.txt", a}));
    EXPECT_EQ(out, reports({{"JSON", pathname_of(b)}, {"TEXT", pathname_of(a)}}));
}

// A path name is at most 2,047 bytes: a folder whose name uses them all has
// no room for its slash, and a name longer than that is no path at all. Such
// a drop is skipped whole; cut, it would name another file.
TEST_F(CatchelTest, PathsTooLongForTheBufferAreSkippedNotCut)
{
    std::string full = folder_of_pathname_length(folder, PATH_NAME_SIZE - 1);
    std::string name = pathname_of(full);
    // The cases depend on a name that fills the buffer: 2,047 bytes and the ending zero. Adding
    // the slash would take one byte more, so the same folder is reported with folderslash 0 and
    // skipped with 1.
    ASSERT_EQ(name.size(), (size_t)PATH_NAME_SIZE - 1);

    t_object* box = make();
    ASSERT_NE(box, nullptr);
    struct Case {
        char folderslash;
        bool dragged;
        std::string item;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {1, false, full, {}},
        {0, false, full, reports({{"fold", name}})},
        // One byte more than a name may have: its first 2,047 name the folder.
        {0, true, name + "/x", {}},
        {1, true, name + "/x", {}},
        {0, false, name + "/x", {}},
    };
    for (const Case& c : cases) {
        out.clear();
        object_attr_setchar(box, S("folderslash"), c.folderslash);
        if (c.dragged)
            drop(box, drag_of({c.item}));
        else
            catchels(box, {c.item});
        EXPECT_EQ(out, c.expected) << (int)c.folderslash << " " << c.dragged << " "
                                   << c.item.size();
    }
}

TEST_F(CatchelTest, OldArgumentsGiveTheRectangleBorderAndTypes)
{
    ASSERT_NE(make(), nullptr);  // loads the class
    struct Case {
        const char* args;
        double rect[4];
        double border;
        std::vector<std::string> types;
    };
    // The first four numbers are the corners left, top, right and bottom: 10 20 60 80 gives a
    // width of 60 - 10 = 50 and a height of 80 - 20 = 60. The border follows, 2 when it is left
    // out, and what remains are the types.
    const Case cases[] = {
        {"10 20 60 80 2 TEXT", {10, 20, 50, 60}, 2, {"TEXT"}},
        {"10 20 60 80 3 TEXT JSON", {10, 20, 50, 60}, 3, {"TEXT", "JSON"}},
        {"10 20 60 80", {10, 20, 50, 60}, 2, {}},
        // Too few for a rectangle: the class's own.
        {"10 20 60", {0, 0, 33, 42}, 2, {}},
    };
    for (const Case& c : cases) {
        std::string text = std::string("catchel ") + c.args;
        long ac = 0;
        t_atom* av = nullptr;
        atom_setparse(&ac, &av, text.c_str());
        t_object* box = jpatcher_newinstance(p.obj, S("user"), ac, av);
        sysmem_freeptr(av);
        ASSERT_NE(box, nullptr) << c.args;
        ASSERT_EQ(object_classname(box), S("catchel")) << c.args;
        t_rect r{};
        jbox_get_patching_rect(box, &r);
        EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}),
                  (std::vector<double>{c.rect[0], c.rect[1], c.rect[2], c.rect[3]}))
            << c.args;
        EXPECT_EQ(object_attr_getfloat(box, S("border")), c.border) << c.args;
        t_symbol* types[8] = {};
        long n = object_attr_getsym_array(box, S("types"), 8, types);
        std::vector<std::string> got;
        for (long i = 0; i < n; i++)
            got.push_back(types[i]->name);
        EXPECT_EQ(got, c.types) << c.args;
        // Old arguments have no place for these three, so the values are the same in each case,
        // even when the arguments were too few.
        EXPECT_EQ(object_attr_getfloat(box, S("rounded")), 0.) << c.args;
        EXPECT_EQ(jbox_get_ignoreclick(box), 1) << c.args;
        EXPECT_EQ(object_attr_getchar(box, S("folderslash")), 1) << c.args;
        object_free(box);
    }
}

TEST_F(CatchelTest, MessagesItHasNoUseForChangeNothing)
{
    t_object* box = make("@types TEXT @border 3 @rounded 5 @folderslash 0");
    ASSERT_NE(box, nullptr);
    // Gathers the attributes as text, so that one comparison covers them and a failure shows which
    // one moved. The settings made above differ from the old-argument defaults, so a reset would
    // show as well.
    auto state = [&] {
        std::vector<std::string> values;
        for (const char* attr : {"border", "rounded", "types", "folderslash", "bordercolor",
                                 "patching_rect"}) {
            long ac = 0;
            t_atom* av = nullptr;
            object_attr_getvalueof(box, S(attr), &ac, &av);
            char* text = nullptr;
            long size = 0;
            atom_gettext(ac, av, &size, &text, 0);
            values.push_back(std::string(attr) + " " + (text ? text : ""));
            sysmem_freeptr(text);
            sysmem_freeptr(av);
        }
        return values;
    };
    const std::vector<std::string> before = state();
    PostCapture capture;
    for (const char* message : {"bang", "5", "2.5", "1 2 3", "foo", "foo 1 bar", "opcolor 1 2 3",
                                "opcolor red", "opcolor", "catchels", "drag_drag 0"}) {
        long ac = 0;
        t_atom* av = nullptr;
        atom_setparse(&ac, &av, message);
        // A leading symbol is the message name and the rest its arguments; several numbers go as a
        // list, and a single one as int or float according to its type.
        if (atom_gettype(av) == A_SYM)
            typedmess(box, atom_getsym(av), (short)(ac - 1), av + 1);
        else if (ac > 1)
            typedmess(box, S("list"), (short)ac, av);
        else
            typedmess(box, S(atom_gettype(av) == A_LONG ? "int" : "float"), 1, av);
        sysmem_freeptr(av);
    }
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(out.empty()) << out.size();
}

TEST_F(CatchelTest, AssistNamesItsInletAndOutlets)
{
    t_object* box = make();
    ASSERT_NE(box, nullptr);
    struct Case {
        long kind, index;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, "types Specifies Acceptable File Types"},
        {2, 0, "Pathname of Dropped File"},
        {2, 1, "Type Code of Dropped File"},
        {1, 1, "untouched"},
    };
    for (const Case& c : cases) {
        // The buffer is filled anew for each case. An index with no inlet behind it must leave it
        // alone, which the last case reads back as "untouched".
        char text[512] = "untouched";
        object_method(box, S("assist"), box, (void*)(t_ptr_int)c.kind, (void*)(t_ptr_int)c.index,
                      text);
        EXPECT_STREQ(text, c.text) << c.kind << " " << c.index;
    }
}

// Unlocked: a faint frame in the border colour and a dashed grey outline;
// locked: only the box's own frame, rounded.
TEST_F(CatchelTest, LooksUnlockedAndLocked)
{
    t_object* box = make("@border 4 @rounded 8 @bordercolor 0. 0. 1. 1.");
    ASSERT_NE(box, nullptr);
    juce::Colour bg;
    for (bool unlocked : {true, false}) {
        openView(unlocked);
        juce::Image image = render(view);
        viewtest_save_picture(image, unlocked ? "catchel-unlocked.png" : "catchel-locked.png");
        bg = image.getPixelAt(5, 5);
        // The box spans 20 to 80; its frame's line is 4 wide along the inside.
        juce::Colour frame = image.getPixelAt(50, 22);
        if (unlocked) {
            // The blue at 0.3 alpha over the background.
            EXPECT_GT(frame.getBlue(), frame.getRed() + 40) << frame.toString();
            EXPECT_LT(frame.getRed(), bg.getRed()) << frame.toString();
            EXPECT_GT(frame.getRed(), 60) << frame.toString();
            // Along the box's top edge, past its inlet, the grey dashes of
            // two pixels cross the frame every five.
            int dash = 0, gap = 0;
            // Forty pixels hold eight periods of five: 8 x 2 = 16 dash pixels and 8 x 3 = 24
            // between them. A pixel that fits neither description is not counted, so the two sums
            // would then fall short of 40.
            for (int x = 35; x < 75; x++) {
                juce::Colour c = image.getPixelAt(x, 20);
                if (c.getRed() + 20 < frame.getRed())
                    dash++;
                else if (std::abs(c.getRed() - frame.getRed()) < 10)
                    gap++;
            }
            EXPECT_EQ(dash, 16);
            EXPECT_EQ(gap, 24);
        } else {
            EXPECT_GT(frame.getBlue(), 200) << frame.toString();
            EXPECT_LT(frame.getRed(), 60) << frame.toString();
            EXPECT_EQ(image.getPixelAt(50, 20), frame) << image.getPixelAt(50, 20).toString();
            // Rounded: the very corner stays background, and no dashes.
            EXPECT_EQ(image.getPixelAt(20, 20), bg) << image.getPixelAt(20, 20).toString();
            EXPECT_EQ(image.getPixelAt(52, 20), frame) << image.getPixelAt(52, 20).toString();
        }
        object_free(view);
        // The pointer is cleared with the view, so that the next round opens one with the other
        // lock state and nothing is left pointing at the freed one.
        view = nullptr;
    }
}
