// refpage_generate_test.cpp: reference pages generated from test classes,
// held against golden files: assist texts, messages and their arguments,
// sorted attributes, the box base's page, the colour menu item of user
// interface classes, and a second generation that adds nothing.

#include <gtest/gtest.h>

#include <string>

#include "docs/refpage.h"
#include "docs/refpage_fixture.h"
#include "kiv/hashtab.h"
#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "object/object_internal.h"
#include "support/kept_classes.h"
#include "support/post_capture.h"

namespace {

struct t_genprobe {
    t_object ob;
    long zeta;
    long alpha;
    long hidden;
    long rgb[3];
    long plain[3];
    double colour[4];
};

void genprobe_nothing(t_genprobe*) {}
void genprobe_set(t_genprobe*, long, t_symbol*) {}

// Texts as a class's assist method writes them: a type in parentheses first
// on some, none on the next inlet.
void genprobe_assist(t_genprobe*, void*, long kind, long index, char* text)
{
    static const char* const inlets[] = {"(signal) Input to scale", "Gain & offset"};
    static const char* const outlets[] = {"(signal) Scaled output", "(int) Count"};
    const char* const* texts = kind == 1 ? inlets : outlets;
    strncpy_zero(text, index < 2 ? texts[index] : "", 512);
}

void add_long_attr(t_class* c, const char* name, size_t offset, const char* label)
{
    class_addattr(c, attr_offset_new(name, gensym("long"), 0, nullptr, nullptr, (long)offset));
    if (label)
        class_attr_addattr_format(c, name, "label", "symbol", 0, "s", gensym(label));
}

t_class* probe_class()
{
    static t_class* c = [] {
        t_class* k = test_keepclass(class_new("refgen_probe", nullptr, nullptr,
                                              (long)sizeof(t_genprobe), nullptr, 0));
        class_addmethod(k, (method)genprobe_nothing, "bang", 0);
        class_addmethod(k, (method)genprobe_set, "set", A_LONG, A_SYM, 0);
        class_addmethod(k, (method)genprobe_assist, "assist", A_CANT, 0);
        // Added out of order: the page sorts them.
        add_long_attr(k, "zeta", offsetof(t_genprobe, zeta), "Last by name");
        add_long_attr(k, "alpha", offsetof(t_genprobe, alpha), nullptr);
        add_long_attr(k, "hidden", offsetof(t_genprobe, hidden), "Never shown");
        class_attr_addattr_parse(k, "hidden", "invisible", "long", 0, "1");
        class_addattr(k, attr_offset_array_new("colour", gensym("float64"), 4, 0, nullptr,
                                               nullptr, 0, offsetof(t_genprobe, colour)));
        class_attr_addattr_parse(k, "colour", "style", "symbol", 0, "rgba");
        // Legacy aliases: one for a colour attribute, one for a plain list,
        // which is left out.
        class_addattr(k, attr_offset_array_new("rgb", gensym("long"), 3, 0, nullptr, nullptr, 0,
                                               offsetof(t_genprobe, rgb)));
        class_attr_addattr_parse(k, "rgb", "alias", "symbol", 0, "colour");
        class_addattr(k, attr_offset_array_new("plainrgb", gensym("long"), 3, 0, nullptr,
                                               nullptr, 0, offsetof(t_genprobe, plain)));
        class_attr_addattr_parse(k, "plainrgb", "alias", "symbol", 0, "alpha");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Stands for the box base: two box attributes and one that is not.
t_class* boxbase_class()
{
    static t_class* c = [] {
        t_class* k = test_keepclass(class_new("refgen_boxbase", nullptr, nullptr,
                                              (long)sizeof(t_genprobe), nullptr, 0));
        add_long_attr(k, "presentation", offsetof(t_genprobe, zeta), "Show in presentation");
        class_attr_addattr_parse(k, "presentation", "jboxattr", "long", 0, "1");
        add_long_attr(k, "hint", offsetof(t_genprobe, alpha), "Hint");
        class_attr_addattr_parse(k, "hint", "jboxattr", "long", 0, "1");
        add_long_attr(k, "notforboxes", offsetof(t_genprobe, hidden), nullptr);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A user-interface class whose colour is kept out of the inspector.
t_class* ui_class()
{
    static t_class* c = [] {
        t_class* k = test_keepclass(class_new("refgen_ui", nullptr, nullptr,
                                              (long)sizeof(t_genprobe), nullptr, 0));
        k->c_flags |= CLASS_FLAG_UIOBJECT;
        class_addattr(k, attr_offset_array_new("color", gensym("float64"), 4, 0, nullptr,
                                               nullptr, 0, offsetof(t_genprobe, colour)));
        class_attr_addattr_parse(k, "color", "invisible", "long", 0, "1");
        add_long_attr(k, "size", offsetof(t_genprobe, zeta), "Size");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct Instance {
    explicit Instance(t_class* c) : x((t_genprobe*)object_alloc(c))
    {
        inlet_new(x, nullptr);
        outlet_new(x, nullptr);
        outlet_new(x, nullptr);
    }
    ~Instance() { object_free(x); }
    t_genprobe* x;
};

struct GeneratedPage {
    const char* what;
    t_class* (*cls)();
    bool instance;
    const char* name;
    const char* golden;
};

TEST(RefpageGenerate, PagesComeOutAsTheGoldenFilesShow)
{
    const GeneratedPage cases[] = {
        // Types carried on to the next inlet, ARG_NAME_0 and _1 for int and
        // symbol, attributes sorted, the invisible one and the alias of a
        // plain list left out.
        {"class", probe_class, true, "refgen_probe", "generated_probe.kivref.xml"},
        // Only the root, digest, description, metadata and box attributes.
        {"box base", boxbase_class, false, "jbox", "generated_jbox.kivref.xml"},
        // No assist method: no inlets or outlets.
        {"interface class", ui_class, true, "refgen_ui", "generated_ui.kivref.xml"},
    };
    for (const auto& c : cases) {
        Instance probe(c.cls());
        t_object* x = c.instance ? &probe.x->ob : nullptr;
        t_xmltree_document* doc = new_document();
        ASSERT_EQ(object_refpage_generate(c.cls(), x, x, gensym(c.name), doc, 0), 0) << c.what;
        const std::string once = written(doc);
        expect_golden(once, c.golden);
        // Everything is found again the second time.
        ASSERT_EQ(object_refpage_generate(c.cls(), x, x, gensym(c.name), doc, 0), 0) << c.what;
        EXPECT_EQ(written(doc), once) << c.what;
        object_free(doc);
    }
}

TEST(RefpageGenerate, MissingClassOrDocumentIsRefused)
{
    t_xmltree_document* doc = new_document();
    EXPECT_EQ(object_refpage_generate(nullptr, nullptr, nullptr, gensym("x"), doc, 0), -1);
    EXPECT_EQ(object_refpage_generate(probe_class(), nullptr, nullptr, gensym("x"), nullptr, 0),
              -1);
    EXPECT_EQ(doc->node.firstchild, nullptr);
    object_free(doc);
}

struct KeyedText {
    const char* first;   // null: no element yet
    const char* second;  // the text added next
    const char* expected;
};

TEST(RefpageGenerate, KeyedTextsReplaceOnlyThePlaceholder)
{
    const KeyedText cases[] = {
        {nullptr, "Vostrel", "Vostrel"},
        {"TEXT_HERE", "Vostrel", "Vostrel"},
        {"Vostrel", "vostrel", "Vostrel"},
        {"Vostrel", "TEXT_HERE", "Vostrel|TEXT_HERE"},
        {"Vostrel", "Someone", "Vostrel|Someone"},
    };
    for (const auto& c : cases) {
        t_xmltree_document* doc = new_document();
        t_xmltree_node* list = object_refpage_addelement(doc, &doc->node, gensym("metadatalist"));
        if (c.first)
            object_refpage_addtext_nameattr(doc, list, gensym("metadata"), gensym("author"),
                                            c.first);
        object_refpage_addtext_nameattr(doc, list, gensym("metadata"), gensym("author"),
                                        c.second);
        std::string texts;
        for (t_xmltree_node* e = list->firstchild; e; e = e->nextsibling) {
            auto* t = (t_xmltree_charnode*)e->firstchild;
            texts += (texts.empty() ? "" : "|") + std::string(t->text, (size_t)t->length);
        }
        EXPECT_EQ(texts, c.expected) << (c.first ? c.first : "none") << " then " << c.second;
        object_free(doc);
    }
}

struct NamedPage {
    const char* name;
    const char* file;    // written in the output folder, or null
    const char* posted;  // the last line posted, or null
    const char* root;    // the page's root element, with a file
};

void* boxed_new(t_symbol* s, long, t_atom*)
{
    t_class* c = class_findbyname(gensym("box"), s);
    return c ? object_alloc(c) : nullptr;
}

// Box classes made by name in the hidden patcher: one documented, one that
// says it is not.
void register_boxed_classes()
{
    static bool done = [] {
        for (const char* name : {"refgen_boxed", "refgen_boxed_hidden"}) {
            t_class* k = test_keepclass(class_new(name, (method)boxed_new, nullptr,
                                                  (long)sizeof(t_genprobe), nullptr, A_GIMME, 0));
            class_addmethod(k, (method)genprobe_nothing, "bang", 0);
            if (!strcmp(name, "refgen_boxed_hidden"))
                class_addmethod(k, (method)method_true, "undocumented", A_CANT, 0);
            class_register(gensym("box"), k);
        }
        return true;
    }();
    (void)done;
}

TEST(RefpageGenerate, NamesGiveTheirPagesOrSayWhyNot)
{
    const NamedPage cases[] = {
        // The patcher's page is filed under its help name.
        {"jpatcher", "patcher_ref.xml", nullptr, "<wbtobject name=\"patcher\""},
        {"refgen_no_such_class", nullptr, "no object refgen_no_such_class, returning", nullptr},
        {"refgen_boxed", "refgen_boxed_ref.xml", nullptr, "<wbtobject name=\"refgen_boxed\""},
        {"refgen_boxed_hidden", nullptr, nullptr, nullptr},
    };
    register_boxed_classes();
    for (const auto& c : cases) {
        char folder[] = "/tmp/kiv-refgen-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        short path = 0;
        char leaf[512];
        ASSERT_EQ(path_frompathname(folder, &path, leaf), 0);
        t_object* hidden = (t_object*)object_new(gensym("nobox"), gensym("jpatcher"));
        ASSERT_NE(hidden, nullptr);
        PostCapture posts;
        object_refpage_fromname(hidden, gensym(c.name), 0, path, 0);
        object_free(hidden);
        if (c.posted) {
            ASSERT_FALSE(posts.texts().empty()) << c.name;
            // After what the boxes that were tried post themselves.
            EXPECT_EQ(posts.texts().back(), c.posted);
        }
        if (c.file) {
            const std::string page = file_text(std::string(folder) + "/" + c.file);
            EXPECT_NE(page.find(c.root), std::string::npos) << page;
            std::remove((std::string(folder) + "/" + c.file).c_str());
        }
        EXPECT_EQ(rmdir(folder), 0) << c.name << ": nothing else is written";
    }
}


// ---- the video family ----

// A member of the family as its box object: special selectors, "clear" and
// "bang", which the family's flags sort between the two method lists.
t_class* video_box_class()
{
    static t_class* c = [] {
        t_class* k = test_keepclass(class_new("refgen_video", nullptr, nullptr,
                                              (long)sizeof(t_genprobe), nullptr, 0));
        class_addmethod(k, (method)genprobe_nothing, "bang", 0);
        class_addmethod(k, (method)genprobe_nothing, "clear", 0);
        class_addmethod(k, (method)genprobe_nothing, "outputmatrix", 0);
        class_addmethod(k, (method)genprobe_nothing, "rebuild_geometry", 0);
        class_addmethod(k, (method)genprobe_set, "set", A_LONG, A_SYM, 0);
        class_addmethod(k, (method)genprobe_assist, "assist", A_CANT, 0);
        add_long_attr(k, "speed", offsetof(t_genprobe, zeta), "Box speed");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A matrix input or output as the family describes it.
struct t_mopio {
    t_object ob;
    t_symbol* name;
    long base;  // its longs are base, base + 1, ...
};

void mopio_proc() {}
void* mopio_name(t_mopio* x) { return x->name; }
void* mopio_getioproc(t_mopio*) { return (void*)mopio_proc; }
void mopio_gettypes(t_mopio*, long* n, t_symbol*** types)
{
    *n = 2;
    *types = (t_symbol**)sysmem_newptr(2 * sizeof(t_symbol*));
    (*types)[0] = gensym("char");
    (*types)[1] = gensym("float32");
}
template <int N>
void* mopio_long(t_mopio* x)
{
    return (void*)(t_ptr_int)(x->base + N);
}

t_class* mopio_class()
{
    static t_class* c = [] {
        t_class* k = test_keepclass(
            class_new("refgen_mopio", nullptr, nullptr, (long)sizeof(t_mopio), nullptr, 0));
        class_addmethod(k, (method)mopio_name, "ioname", A_CANT, 0);
        class_addmethod(k, (method)mopio_getioproc, "getioproc", A_CANT, 0);
        class_addmethod(k, (method)mopio_gettypes, "gettypes", A_CANT, 0);
        class_addmethod(k, (method)mopio_long<0>, "planelink", A_CANT, 0);
        class_addmethod(k, (method)mopio_long<1>, "typelink", A_CANT, 0);
        class_addmethod(k, (method)mopio_long<2>, "dimlink", A_CANT, 0);
        class_addmethod(k, (method)mopio_long<3>, "minplanecount", A_CANT, 0);
        class_addmethod(k, (method)mopio_long<4>, "maxplanecount", A_CANT, 0);
        class_addmethod(k, (method)mopio_long<5>, "mindimcount", A_CANT, 0);
        class_addmethod(k, (method)mopio_long<6>, "maxdimcount", A_CANT, 0);
        return k;
    }();
    return c;
}

t_mopio* new_mopio(const char* name, long base)
{
    auto* io = (t_mopio*)object_alloc(mopio_class());
    io->name = gensym(name);
    io->base = base;
    return io;
}

// A matrix operator's description: three inputs, of which the first is the
// object's own, and one output; it answers by index from 0.
struct t_mopdesc {
    t_object ob;
    t_mopio* in[3];
    t_mopio* out[1];
};

void* mopdesc_inputcount(t_mopdesc*) { return (void*)(t_ptr_int)3; }
void* mopdesc_outputcount(t_mopdesc*) { return (void*)(t_ptr_int)1; }
void* mopdesc_getinput(t_mopdesc* x, long i) { return i >= 0 && i < 3 ? x->in[i] : nullptr; }
void* mopdesc_getoutput(t_mopdesc* x, long i) { return i == 0 ? x->out[0] : nullptr; }

t_object* mop_description()
{
    static t_object* d = [] {
        t_class* k = test_keepclass(
            class_new("brx_mop", nullptr, nullptr, (long)sizeof(t_mopdesc), nullptr, 0));
        class_addmethod(k, (method)mopdesc_inputcount, "inputcount", A_CANT, 0);
        class_addmethod(k, (method)mopdesc_outputcount, "outputcount", A_CANT, 0);
        class_addmethod(k, (method)mopdesc_getinput, "getinput", A_CANT, 0);
        class_addmethod(k, (method)mopdesc_getoutput, "getoutput", A_CANT, 0);
        auto* x = (t_mopdesc*)object_alloc(k);
        x->in[0] = new_mopio("in", 10);
        x->in[1] = new_mopio("in2", 20);
        x->in[2] = new_mopio("in3", 30);
        x->out[0] = new_mopio("out", 40);
        return &x->ob;
    }();
    return d;
}

// A class that only names its interfaces, filed in its "interfaces" table.
t_class* interface_class(const char* name, bool is3d)
{
    t_class* k = test_keepclass(
        class_new(name, nullptr, nullptr, (long)sizeof(t_object), nullptr, 0));
    if (is3d)
        class_addmethod(k, (method)method_true, "this_is_the_brx_class3d", A_CANT, 0);
    else
        class_addadornment(k, mop_description());
    return k;
}

void file_interface(t_class* video, t_class* iface)
{
    t_hashtab* table = (t_hashtab*)class_extra_lookup(video, gensym("interfaces"));
    if (!table) {
        table = hashtab_new(0);
        class_extra_store(video, gensym("interfaces"), &table->ob);
    }
    hashtab_storeflags(table, iface->c_sym, (t_object*)iface, OBJ_FLAG_DATA);
}

// The video class of a matrix operator: an uncategorised attribute and one
// of the matrix operators' own.
t_class* video_mop_class()
{
    static t_class* c = [] {
        t_class* k = test_keepclass(class_new("refgen_vmop", nullptr, nullptr,
                                              (long)sizeof(t_genprobe), nullptr, 0));
        add_long_attr(k, "adapt", offsetof(t_genprobe, zeta), "Adapt to the input");
        add_long_attr(k, "planecount", offsetof(t_genprobe, alpha), "Planes");
        class_attr_addattr_parse(k, "planecount", "category", "symbol", 0, "MOP");
        file_interface(k, interface_class("refgen_mopface", false));
        return k;
    }();
    return c;
}

// The video class of a 3D object, which holds no attributes of its own: the
// family lists them.
t_class* video_3d_class()
{
    static t_class* c = [] {
        t_class* k = test_keepclass(class_new("refgen_v3d", nullptr, nullptr,
                                              (long)sizeof(t_genprobe), nullptr, 0));
        file_interface(k, interface_class("refgen_3dface", true));
        return k;
    }();
    return c;
}

// A video class with no interfaces: its own matrix description, and its
// objects say they draw in 3D.
t_class* video_own_class()
{
    static t_class* c = [] {
        t_class* k = test_keepclass(class_new("refgen_vown", nullptr, nullptr,
                                              (long)sizeof(t_genprobe), nullptr, 0));
        class_addmethod(k, (method)method_true, "this_is_the_brx_class3d", A_CANT, 0);
        class_addadornment(k, mop_description());
        return k;
    }();
    return c;
}

// Where the family's attribute list of the 3D object takes its entries.
t_linklist* family_attributes()
{
    static t_linklist* list = [] {
        t_class* k = test_keepclass(class_new("refgen_vattrs", nullptr, nullptr,
                                              (long)sizeof(t_genprobe), nullptr, 0));
        add_long_attr(k, "position", offsetof(t_genprobe, zeta), nullptr);
        class_attr_addattr_parse(k, "position", "category", "symbol", 0, "OB3D");
        add_long_attr(k, "enable", offsetof(t_genprobe, alpha), nullptr);
        add_long_attr(k, "dim", offsetof(t_genprobe, hidden), nullptr);
        class_attr_addattr_parse(k, "dim", "category", "symbol", 0, "MOP");
        t_linklist* l = linklist_new();
        linklist_flags(l, OBJ_FLAG_REF);
        for (const char* n : {"position", "enable", "dim"})
            linklist_append(l, (t_object*)class_attr_get(k, gensym(n)));
        return l;
    }();
    return list;
}

// The family's hooks as a case sets them: the box object wraps the video
// object, whose class the family knows; the box may have a class extension.
struct VideoCase {
    t_object* box = nullptr;
    t_object* video = nullptr;
    t_class* extension = nullptr;
    t_class* cls = nullptr;
    t_linklist* attributes = nullptr;
};
VideoCase s_video;

void* video_brxob_get(void* x) { return x && x == s_video.box ? s_video.video : nullptr; }
void* video_classex_get(void* x)
{
    if (x && x == s_video.box)
        return s_video.extension;
    return x && x == s_video.video ? s_video.cls : nullptr;
}
void* video_attrlist_get(void* x)
{
    return x && x == s_video.video ? s_video.attributes : nullptr;
}
t_symbol* video_ioproc_tosym(method m)
{
    return m == (method)mopio_proc ? gensym("adapt_dims") : nullptr;
}

struct VideoHooks {
    VideoHooks() : saved(g_obex_brx), bound(g_obex_brx_bound.load())
    {
        g_obex_brx = {};
        g_obex_brx.obex_brxob_get = (method)video_brxob_get;
        g_obex_brx.classex_get = (method)video_classex_get;
        g_obex_brx.obex_attrlist_get = (method)video_attrlist_get;
        g_obex_brx.mop_ioproc_tosym = (method)video_ioproc_tosym;
        g_obex_brx_bound.store(true);
    }
    ~VideoHooks()
    {
        g_obex_brx = saved;
        g_obex_brx_bound.store(bound);
        s_video = VideoCase();
    }
    t_obex_brx_functions saved;
    bool bound;
};

struct VideoPage {
    const char* what;
    t_class* (*video)();  // the video object's class, or null for none
    bool extension;       // the box object has a class extension
    bool listed;          // the family lists the video object's attributes
    const char* golden;
    const char* types;    // the first matrix types text, which the writer puts on one line
};

// The text of the first element of that name below n, empty without one.
std::string first_text_of(t_xmltree_node* n, const char* name)
{
    for (t_xmltree_node* c = n->firstchild; c; c = c->nextsibling) {
        if (c->type == gensym("element") && c->name == gensym(name) && c->firstchild) {
            auto* t = (t_xmltree_charnode*)c->firstchild;
            return std::string(t->text, (size_t)t->length);
        }
        const std::string below = first_text_of(c, name);
        if (!below.empty())
            return below;
    }
    return std::string();
}

TEST(RefpageGenerate, VideoFamilyPagesComeOutAsTheGoldenFilesShow)
{
    const VideoPage cases[] = {
        // No arguments; a matrix description of inputs 2 and 3 and the
        // output; "clear" and "bang" and the special selectors only among
        // the family's methods, its matrix attribute bare among the
        // family's attributes.
        {"matrix operator", video_mop_class, false, false, "generated_video_mop.kivref.xml",
         "char\nfloat32\n"},
        // An empty OB3D; "bang" and "rebuild_geometry" among the family's
        // methods; the family's own list of attributes, its 3D one bare.
        {"3D object", video_3d_class, false, true, "generated_video_3d.kivref.xml", ""},
        // Nothing listed for the video object: the box's attributes stay.
        {"3D object, no attributes", video_3d_class, false, false,
         "generated_video_3d_bare.kivref.xml", ""},
        // Both descriptions from the video class and its object: every
        // special selector only among the family's methods.
        {"own description", video_own_class, false, false, "generated_video_own.kivref.xml",
         "char\nfloat32\n"},
        // A class extension alone: arguments and typed method arguments
        // stay, the special selectors go to the family's methods.
        {"class extension", nullptr, true, false, "generated_video_extension.kivref.xml",
         ""},
    };
    for (const auto& c : cases) {
        VideoHooks hooks;
        Instance probe(video_box_class());
        t_object* video = c.video ? (t_object*)object_alloc(c.video()) : nullptr;
        s_video.box = &probe.x->ob;
        s_video.video = video;
        s_video.cls = c.video ? c.video() : nullptr;
        s_video.extension = c.extension ? video_box_class() : nullptr;
        s_video.attributes = c.listed ? family_attributes() : nullptr;
        t_object* x = s_video.box;
        t_xmltree_document* doc = new_document();
        ASSERT_EQ(object_refpage_generate(video_box_class(), x, x, gensym("refgen_video"), doc,
                                          0),
                  0)
            << c.what;
        const std::string once = written(doc);
        expect_golden(once, c.golden);
        EXPECT_EQ(first_text_of(&doc->node, "types"), c.types) << c.what;
        ASSERT_EQ(object_refpage_generate(video_box_class(), x, x, gensym("refgen_video"), doc,
                                          0),
                  0)
            << c.what;
        EXPECT_EQ(written(doc), once) << c.what;
        object_free(doc);
        if (video)
            object_free(video);
    }
}

}  // namespace
