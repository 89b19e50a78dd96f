// refpage_generate_test.cpp: reference pages generated from test classes,
// held against golden files: assist texts, messages and their arguments,
// sorted attributes, the box base's page, the colour menu item of user
// interface classes, and a second generation that adds nothing.

#include <gtest/gtest.h>

#include <string>

#include "docs/refpage.h"
#include "docs/refpage_fixture.h"
#include "kiv/kernel.h"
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
};

TEST(RefpageGenerate, NamesGiveTheirPagesOrSayWhyNot)
{
    const NamedPage cases[] = {
        // The patcher's page is filed under its help name.
        {"jpatcher", "patcher_ref.xml", nullptr},
        {"refgen_no_such_class", nullptr, "no object refgen_no_such_class, returning"},
    };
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
            EXPECT_NE(page.find("<wbtobject name=\"patcher\""), std::string::npos) << page;
            std::remove((std::string(folder) + "/" + c.file).c_str());
        }
        EXPECT_EQ(rmdir(folder), 0) << c.name << ": nothing else is written";
    }
}

}  // namespace
