// inspector_cells_test.cpp: the inspector's answers about its cells: the
// value cell's editor for each style, menus, name texts and colours of frozen
// and disabled attributes, file types, descriptions cut to their buffer, and
// the text of an attribute value.

#include "dataview/inspector_fixture.h"

#include "kiv/jdataview.h"
#include "kiv/translation.h"

using namespace insptest;

namespace {

// One attribute for each way a value cell can be chosen. ob has to stay the first member, since
// the object calls treat a t_cells pointer as a t_object pointer.
struct t_cells {
    t_object ob;
    t_symbol* e_enum;
    t_atom_long e_index;
    t_symbol* e_font;
    double fontsize;
    t_symbol* e_folder;
    t_symbol* e_large;
    double e_float;
    t_atom_long e_int;
    double e_pair[2];
    double e_colour[4];
    char e_onoff;
    t_atom_long e_fixed;
    t_atom_long _x;
    t_atom_long e_long;
    // The current length of e_many, kept by the attribute: setting 300 atoms makes it 300.
    long e_manycount;
    t_atom_long e_many[300];
};

void* cells_new(t_symbol* s, long ac, t_atom* av)
{
    t_class* c = class_findbyname(gensym("nobox"), s);
    auto* x = c ? (t_cells*)object_alloc(c) : nullptr;
    if (x) {
        // Symbols start as the empty symbol, so none is a null pointer when an attribute is read.
        // This comes before the arguments are applied, which may set them.
        x->e_enum = x->e_font = x->e_folder = x->e_large = gensym("");
        attr_args_process(x, (short)ac, av);
    }
    return x;
}

t_class* cells_class()
{
    static t_class* c = nullptr;
    if (c)
        return c;
    c = test_keepclass(
        class_new("insp_cells", (method)cells_new, nullptr, (long)sizeof(t_cells), nullptr,
                  A_GIMME, 0));
    // The attribute has to be added before its style, since meta refers to it by name. A null
    // style leaves the choice to the attribute's type.
    auto add = [&](const char* n, const char* type, long offset, const char* style) {
        class_addattr(c, attr_offset_new(n, S(type), 0, nullptr, nullptr, offset));
        if (style)
            meta(c, n, "style", style);
    };
    auto vals = [&](const char* n, const char* aa, const char* parse) {
        class_attr_addattr_parse(c, n, aa, "atom", 0, parse);
    };
    add("e_enum", "symbol", (long)offsetof(t_cells, e_enum), "enum");
    vals("e_enum", "enumvals", "a b c");
    add("e_index", "long", (long)offsetof(t_cells, e_index), "enumindex");
    vals("e_index", "enumvals", "x y z");
    add("e_font", "symbol", (long)offsetof(t_cells, e_font), "font");
    mark(c, "e_font", "nofontpanel");
    mark(c, "e_font", "clearitem");
    add("fontsize", "float64", (long)offsetof(t_cells, fontsize), "enum");
    vals("fontsize", "enumvals", "8 10 12 14");
    add("e_folder", "symbol", (long)offsetof(t_cells, e_folder), "filefolder");
    add("e_large", "symbol", (long)offsetof(t_cells, e_large), "text_large");
    add("e_float", "float64", (long)offsetof(t_cells, e_float), nullptr);
    add("e_int", "long", (long)offsetof(t_cells, e_int), nullptr);
    // Arrays do not go through add, which makes single values. The 0 before the offset stands in
    // place of a count member, so e_pair has a fixed length of two.
    class_addattr(c, attr_offset_array_new("e_pair", S("float64"), 2, 0, nullptr, nullptr, 0,
                                           (long)offsetof(t_cells, e_pair)));
    class_addattr(c, attr_offset_array_new("e_colour", S("float64"), 4, 0, nullptr, nullptr, 0,
                                           (long)offsetof(t_cells, e_colour)));
    meta(c, "e_colour", "style", "rgba");
    add("e_onoff", "char", (long)offsetof(t_cells, e_onoff), "onoff");
    // Users cannot set this one, which takes its editor away: the style test expects kind 0 for
    // it.
    class_addattr(c, attr_offset_new("e_fixed", S("long"), ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                     (long)offsetof(t_cells, e_fixed)));
    add("_x", "long", (long)offsetof(t_cells, _x), nullptr);
    add("e_long", "long", (long)offsetof(t_cells, e_long), nullptr);
    meta(c, "e_long", "label", "Long One");
    class_addattr(c, attr_offset_array_new("e_many", S("long"), 300, 0, nullptr, nullptr,
                                           (long)offsetof(t_cells, e_manycount),
                                           (long)offsetof(t_cells, e_many)));
    class_register(gensym("nobox"), c);
    return c;
}

class InspectorCellsTest : public InspectorTest {
protected:
    void SetUp() override
    {
        InspectorTest::SetUp();
        cells_class();
    }
    void TearDown() override
    {
        // The base tears down first, while the objects made here still exist; they are freed
        // afterwards.
        InspectorTest::TearDown();
        for (t_object* o : made_)
            object_free(o);
        made_.clear();
    }
    t_object* cells()
    {
        auto* o = (t_object*)object_new_typed(gensym("nobox"), gensym("insp_cells"), 0, nullptr);
        made_.push_back(o);
        return o;
    }
    static t_attreditor* row(t_jinspector* x, const char* name)
    {
        return jinspector_row(x, gensym(name));
    }
    static std::string text(t_jinspector* x, const char* column, const char* name)
    {
        char buffer[512];
        jdataview_getcelltext(x->dataview, gensym(column), row(x, name), buffer, sizeof buffer);
        return buffer;
    }
    std::vector<t_object*> made_;
};

// A row's value cell editor: kind and options.
std::pair<long, long> editor(t_jinspector* x, const char* name)
{
    // -1 tells an answer from none, as 0 is a real kind and a real set of options.
    long kind = -1, options = -1;
    object_method(x, gensym("value_rowcomponent"), gensym("value"),
                  jinspector_row(x, gensym(name)), &kind, &options);
    return {kind, options};
}

}  // namespace

TEST_F(InspectorCellsTest, EachStyleChoosesItsValueCell)
{
    t_object* o = cells();
    // Disabled before the inspector opens, and the row still gets an editor of its own, kind 4.
    object_attr_setdisabled(o, gensym("e_colour"), 1);
    t_jinspector* x = inspect({o});
    ASSERT_NE(x, nullptr);
    struct Case {
        const char* name;
        long kind;
        long options;
    };
    // The style does not decide alone: fontsize is an enum like e_enum, yet it is a number and
    // gets kind 2 where e_enum gets 5. e_float and e_int have no style, and their type makes the
    // options differ. e_index differs from e_enum in the lowest option bit.
    const Case cases[] = {
        {"e_enum", 5, 0x8},      {"e_index", 5, 0x9},    {"e_font", 5, 0x3A},
        {"fontsize", 2, 0x800},  {"e_folder", 2, 0x19},  {"e_large", 2, 0x48},
        {"e_float", 2, 0x100},   {"e_int", 2, 0x200},    {"e_pair", 2, 0},
        {"e_colour", 4, 0x1000}, {"e_onoff", 1, 0},      {"e_fixed", 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_NE(row(x, c.name), nullptr) << c.name;
        EXPECT_EQ(editor(x, c.name), std::make_pair(c.kind, c.options)) << c.name;
    }
}

TEST_F(InspectorCellsTest, AMenuFindsTheCurrentItemOrNone)
{
    t_object* o = cells();
    t_jinspector* x = inspect({o});
    ASSERT_NE(x, nullptr);
    struct Case {
        const char* name;
        const char* value;
        long index;
    };
    // e_enum and fontsize look their value up: 12 is the third of 8 10 12 14, so 2, and 13 is not
    // there, so -1. e_index holds the position itself, and 7 comes back as 7 though three items
    // were given: an index from this call can lie past the menu's end.
    const Case cases[] = {
        {"e_enum", "b", 1}, {"e_enum", "d", -1}, {"e_index", "2", 2},
        {"e_index", "7", 7}, {"fontsize", "12", 2}, {"fontsize", "13", -1},
    };
    for (const Case& c : cases) {
        object_attr_setparse(o, gensym(c.name), c.value);
        t_atom items[16];
        // count goes in as the room in items and comes out as the number filled. index starts at
        // -5, which no case expects, so an index left unset shows up.
        long count = 16, index = -5;
        char* enabled = nullptr;
        jdataview_getcellmenu(x->dataview, gensym("value"), row(x, c.name), &count, items,
                              &enabled, &index);
        EXPECT_EQ(index, c.index) << c.name << " " << c.value;
        EXPECT_GE(count, 3) << c.name;
        if (enabled)
            sysmem_freeptr(enabled);
    }
}

TEST_F(InspectorCellsTest, AFrozenNameShowsItsFrozenValueInBlueAndADisabledOneIsGrey)
{
    t_object* a = cells();
    t_object* b = cells();
    object_attr_setlong(a, gensym("e_long"), 7);
    object_attr_setlong(b, gensym("e_long"), 9);
    t_jinspector* x = inspect({a, b});
    ASSERT_NE(x, nullptr);
    t_attreditor* r = row(x, "e_long");
    ASSERT_NE(r, nullptr);
    auto colour = [&](const char* column) {
        t_jrgba c = {0, 0, 0, 1};
        jdataview_getcelltextcolor(x->dataview, gensym(column), r, &c);
        return c;
    };
    auto length = [&] {
        long n = -1;
        jdataview_getcelltextlength(x->dataview, gensym("name"), r, &n);
        return n;
    };
    EXPECT_EQ(text(x, "name", "e_long"), "Long One");
    EXPECT_EQ(colour("name").blue, 0);

    // Only the later object frozen: empty braces.
    object_attr_freeze(b, gensym("e_long"), 1);
    EXPECT_EQ(text(x, "name", "e_long"), "Long One {}");
    // The three more are the space and the two braces: the length has to agree with the text.
    EXPECT_EQ(length(), (long)std::strlen("Long One") + 3);
    // The first one frozen: its frozen value.
    object_attr_freeze(a, gensym("e_long"), 1);
    // Set after the freeze, the live value becomes 8 while the name goes on showing 7, the value
    // held at the freeze.
    object_attr_setlong(a, gensym("e_long"), 8);
    EXPECT_EQ(text(x, "name", "e_long"), "Long One {7}");
    for (const char* column : {"name", "attrname"}) {
        const t_jrgba c = colour(column);
        EXPECT_NEAR(c.red, 57 / 255.0, 1e-9) << column;
        EXPECT_NEAR(c.green, 93 / 255.0, 1e-9) << column;
        EXPECT_NEAR(c.blue, 157 / 255.0, 1e-9) << column;
    }
    // a is still frozen here, so grey has to win over the frozen blue.
    object_attr_setdisabled(a, gensym("e_long"), 1);
    const t_jrgba grey = colour("name");
    EXPECT_EQ(std::make_tuple(grey.red, grey.green, grey.blue), std::make_tuple(0.6, 0.6, 0.6));
}

TEST_F(InspectorCellsTest, ColumnTextsAndValues)
{
    t_object* o = cells();
    object_attr_setlong(o, gensym("e_int"), 42);
    t_jinspector* x = inspect({o});
    ASSERT_NE(x, nullptr);
    // Compared through the translation, since the cell's text depends on the language in use.
    EXPECT_EQ(text(x, "attrname", "_x"), gensym_tr("(hidden)")->name);
    EXPECT_EQ(text(x, "attrname", "e_int"), "e_int");
    EXPECT_EQ(text(x, "value", "e_int"), "42");
    EXPECT_EQ(text(x, "other", "e_int"), "");

    // 300 atoms asked with room for 16.
    std::vector<t_atom> many(300);
    // Each value is its own position, so 15 in the last slot shows that the first 16 came through
    // in order.
    for (long i = 0; i < 300; i++)
        atom_setlong(&many[(size_t)i], i);
    object_attr_setvalueof(o, gensym("e_many"), 300, many.data());
    t_atom got[16];
    long count = 16;
    jdataview_getcellvalue(x->dataview, gensym("value"), row(x, "e_many"), &count, got);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(atom_getlong(got + 15), 15);
}

TEST_F(InspectorCellsTest, AFolderAttributeOffersOneFolderTypeToRelease)
{
    t_jinspector* x = inspect({cells()});
    ASSERT_NE(x, nullptr);
    // The editor choice sets the row's file kind.
    EXPECT_EQ(editor(x, "e_folder").second, 0x19);
    long count = 0;
    t_fourcc* types = nullptr;
    char release = 0;
    jdataview_getcellfiletypes(x->dataview, gensym("value"), row(x, "e_folder"), &count, &types,
                               &release);
    ASSERT_EQ(count, 1);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types[0], (t_fourcc)0x666F6C64);  // 'fold'
    EXPECT_EQ(release, 1);
    sysmem_freeptr(types);
}

// The description is cut to the buffer it is given, on a character: the
// label here is longer than the data view's 2,048 bytes and made of
// two-byte characters.
TEST_F(InspectorCellsTest, ADescriptionIsCutToItsBufferOnACharacter)
{
    std::string label;
    while (label.size() < 3000)
        label += "\xC3\xA9";  // é
    t_object* o = cells();
    t_jinspector* x = inspect({o});
    ASSERT_NE(x, nullptr);
    t_object* attr = object_attr_get(o, gensym("e_int"));
    ASSERT_NE(attr, nullptr);
    // An instance label for the one object.
    object_attr_addattr_parse(o, "e_int", "label", "symbol", 0, "x");
    // The attribute is looked up again, after the label was added to this one object, and not
    // taken from attr. The x above is just there to be replaced.
    object_attr_setsym(object_attr_get(o, gensym("e_int")), gensym("label"),
                       gensym(label.c_str()));
    ASSERT_EQ(std::string(object_attr_getlabel(o, gensym("e_int"))->name), label);
    // One byte goes to the end mark. 2048 leaves 2047, which fit 1023 characters or 2046 bytes; 8
    // and 7 both fit three characters; 2 leaves a single byte, half a character, so the text is
    // empty, and 1 has room for the end mark alone.
    for (long size : {2048L, 8L, 7L, 2L, 1L}) {
        // The 16 extra bytes are a guard: a # changed at or past size means a write beyond the
        // buffer.
        std::vector<char> buffer((size_t)size + 16, '#');
        object_method(x, gensym("getcelldescription"), gensym("name"), row(x, "e_int"),
                      buffer.data(), (void*)(t_ptr_int)size);
        const size_t n = std::strlen(buffer.data());
        EXPECT_LT((long)n, size) << size;
        EXPECT_EQ(n % 2, 0u) << size;
        EXPECT_EQ(std::string(buffer.data()), label.substr(0, n)) << size;
        for (size_t i = (size_t)size; i < buffer.size(); i++)
            ASSERT_EQ(buffer[i], '#') << size << " written past the end at " << i;
    }
}

TEST_F(InspectorCellsTest, TheTextOfNoValueIsAnEmptyTextToFree)
{
    t_object* o = cells();
    // An attribute of atoms that holds none.
    ASSERT_EQ(object_addattr(o, attribute_new("none", S("atom"), 0, nullptr, nullptr)), 0);
    struct Case {
        const char* name;
        long frozen;
        const char* text;
    };
    object_attr_setlong(o, gensym("e_int"), 5);
    object_attr_setsym(o, gensym("e_enum"), gensym("b"));
    // e_int holds 5 but is not frozen, so its frozen text is empty. An object without the
    // attribute gives the same empty text, with length 0, as an attribute of no atoms, so the
    // caller can free the text in each case.
    const Case cases[] = {
        {"none", 0, ""}, {"none", 1, ""}, {"e_int", 0, "5"},
        {"e_int", 1, ""}, {"e_enum", 0, "b"}, {"missing", 0, ""},
    };
    for (const Case& c : cases) {
        long length = -1;
        char* text = nullptr;
        object_attr_gettext_frozen(o, gensym(c.name), c.frozen, &length, &text);
        ASSERT_NE(text, nullptr) << c.name;
        EXPECT_STREQ(text, c.text) << c.name;
        EXPECT_EQ(length, (long)std::strlen(c.text)) << c.name;
        sysmem_freeptr(text);
    }
    long length = -1;
    char* text = nullptr;
    object_attr_gettext(o, gensym("none"), &length, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    sysmem_freeptr(text);
}
