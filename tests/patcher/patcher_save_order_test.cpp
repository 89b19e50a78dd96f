// patcher_save_order_test.cpp: what saving a patcher writes does not depend
// on where its symbols lie. Keys come in the order of the dictionary or the
// class they belong to, never in the slot order of a table, which follows
// the symbols' addresses: a file saved, reopened and saved again is the same
// file, in this run and in any other.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "object/containers_internal.h"
#include "object/json_internal.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "support/post_capture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string kFixture = std::string(KIV_FIXTURES_DIR) + "/patchers/saved_twice.kivpat";

t_dictionary* read_patcher_file(const std::string& full)
{
    short path = 0;
    char name[PATH_NAME_SIZE];
    t_dictionary* d = nullptr;
    if (path_frompotentialpathname(full.c_str(), &path, name) || dictionary_read(name, path, &d))
        return nullptr;
    return d;
}

// Opens the patcher a file holds and saves it to another, as a save does.
bool open_and_save(const std::string& from, const std::string& to)
{
    t_dictionary* file = read_patcher_file(from);
    t_object* inner = nullptr;
    if (!file || dictionary_getdictionary(file, S("patcher"), &inner) || !inner) {
        if (file)
            object_free(file);
        return false;
    }
    t_atom a;
    atom_setobj(&a, inner);
    auto* patcher = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
    t_dictionary* written = dictionary_new();
    bool ok = patcher && !jpatcher_appendtodictionary(patcher, written);
    short path = 0;
    char name[PATH_NAME_SIZE];
    ok = ok && !path_frompotentialpathname(to.c_str(), &path, name) &&
         !dictionary_write(written, name, path);
    object_free(written);
    if (patcher)
        object_free(patcher);
    object_free(file);
    return ok;
}

// The save in a process of its own; `blocks` moves where its symbols lie.
struct ChildRun {
    int status = -1;
    std::string table;  // the slot walk of the object box class's attributes
};

ChildRun run_child(long blocks, const std::string& from, const std::string& to)
{
    ChildRun run;
    std::string command = std::string("'") + KIV_PATCHER_SAVE_RUN + "' " +
                          std::to_string(blocks) + " '" + from + "' '" + to + "'";
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return run;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, out))
        run.table.append(buffer, n);
    int status = pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<std::string> keys_in_order(t_dictionary* d)
{
    std::vector<std::string> out;
    long n = 0;
    t_symbol** keys = nullptr;
    if (!dictionary_getkeys_ordered(d, &n, &keys))
        for (long i = 0; i < n; i++)
            out.push_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    return out;
}

// The names among `keys` that are in `wanted`, in the order of `keys`.
std::vector<std::string> those_of(const std::vector<std::string>& keys,
                                  const std::vector<t_symbol*>& wanted)
{
    std::vector<std::string> out;
    for (const std::string& k : keys)
        for (t_symbol* w : wanted)
            if (k == w->name)
                out.push_back(k);
    return out;
}

std::vector<std::string> names_of(const std::vector<t_symbol*>& symbols)
{
    std::vector<std::string> out;
    for (t_symbol* s : symbols)
        out.push_back(s->name);
    return out;
}

// Names, one for each of a few slots of a table of `slots`, given in the
// opposite order to the slots': a walk of such a table meets them back to
// front. Classes keep their attributes in tables of 59 slots, objects their
// own attributes in tables of 3.
std::vector<t_symbol*> against_the_slots(const std::string& stem, uintptr_t slots = 59)
{
    const size_t wanted = slots < 5 ? (size_t)slots : 5;
    std::map<uintptr_t, t_symbol*> by_slot;
    for (int i = 0; by_slot.size() < wanted; i++) {
        t_symbol* s = gensym((stem + std::to_string(i)).c_str());
        by_slot.emplace((uintptr_t)s % slots, s);
    }
    std::vector<t_symbol*> out;
    for (auto it = by_slot.rbegin(); it != by_slot.rend(); ++it)
        out.push_back(it->second);
    return out;
}

// The keys as a walk of the table's slots meets them.
std::vector<std::string> table_walk(t_hashtab* table)
{
    std::vector<std::string> out;
    long n = 0;
    t_symbol** keys = nullptr;
    if (table && !hashtab_getkeys(table, &n, &keys))
        for (long i = 0; i < n; i++)
            out.push_back(keys[i]->name);
    if (keys)
        sysmem_freeptr(keys);
    return out;
}

// An object's table of its own attributes.
t_hashtab* own_attributes(t_object* x)
{
    t_object* table = nullptr;
    if (!x || object_obex_lookup(x, S("attributes"), &table))
        return nullptr;
    return (t_hashtab*)table;
}

// ---- a box class whose saved attributes were added against their slots ----

struct OrderBox {
    t_jbox b;
    t_atom_long values[5];
};

t_class* s_orderbox_class = nullptr;

void* orderbox_new(t_symbol*, long argc, t_atom* argv)
{
    auto* x = (OrderBox*)object_alloc(s_orderbox_class);
    if (!x)
        return nullptr;
    for (long i = 0; i < 5; i++)
        x->values[i] = i + 1;
    if (jbox_new(&x->b, 0, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    jbox_ready(&x->b);
    return x;
}

void orderbox_free(OrderBox* x) { jbox_free(&x->b); }

const std::vector<t_symbol*>& orderbox_attributes()
{
    static const std::vector<t_symbol*> names = against_the_slots("saveorder_attr_");
    return names;
}

// The saved attribute-attributes of the class's attribute "saveorder_holder".
const std::vector<t_symbol*>& orderbox_attrattrs()
{
    static const std::vector<t_symbol*> names = against_the_slots("saveorder_attrattr_", 3);
    return names;
}

t_symbol* orderbox_class()
{
    if (!s_orderbox_class) {
        t_class* c = class_new("saveorderbox", (method)orderbox_new, (method)orderbox_free,
                               (long)sizeof(OrderBox), nullptr, A_GIMME, 0);
        jbox_initclass(c, 0);
        long i = 0;
        for (t_symbol* name : orderbox_attributes()) {
            class_addattr(c, attr_offset_new(name->name, S("long"), 0, nullptr, nullptr,
                                             (long)(offsetof(OrderBox, values) +
                                                    i++ * sizeof(t_atom_long))));
            class_attr_addattr_parse(c, name->name, "save", "long", 0, "1");
        }
        class_addattr(c, attr_offset_new("saveorder_holder", S("long"), 0, nullptr, nullptr,
                                         (long)offsetof(OrderBox, values)));
        class_attr_addattr_parse(c, "saveorder_holder", "attr_attr_save", "long", 0, "1");
        t_object* holder = class_attr_get(c, S("saveorder_holder"));
        for (t_symbol* name : orderbox_attrattrs()) {
            class_attr_addattr_parse(c, "saveorder_holder", name->name, "long", 0, "5");
            object_attr_addattr_parse(holder, name->name, "save", "long", 0, "1");
        }
        class_register(S("box"), c);
        s_orderbox_class = c;
    }
    return S("saveorderbox");
}

// A box made from an entry as a paste makes it, then written back.
t_dictionary* box_written(t_object* patcher, t_dictionary* entry, t_object** made_box)
{
    t_atom a, made;
    atom_setobj(&a, entry);
    atom_setobj(&made, nullptr);
    jpatcher_newobject(patcher, S("newobject"), 1, &a, &made);
    auto* box = (t_object*)atom_getobj(&made);
    *made_box = box;
    if (!box)
        return nullptr;
    t_dictionary* written = dictionary_new();
    object_method(box, S("appendtodictionary"), written);
    return written;
}

}  // namespace

TEST(PatcherSaveOrder, SavedReopenedAndSavedAgainGivesTheSameBytes)
{
    TempTree tree;
    PostCapture posts;  // the placeholder says its class is missing
    const std::string once = tree.path("once.kivpat"), twice = tree.path("twice.kivpat");
    ASSERT_TRUE(open_and_save(kFixture, once));
    ASSERT_TRUE(open_and_save(once, twice));
    const std::string first = slurp(once);
    EXPECT_NE(first.find("\"accent\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"zeta\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"* 2\""), std::string::npos) << first;
    EXPECT_EQ(slurp(twice), first);
}

// Each run interns its symbols somewhere else, so each walks its tables'
// slots in another order; what they write is the same, and is what this
// run writes.
TEST(PatcherSaveOrder, RunsWithTheirSymbolsElsewhereWriteTheSameBytes)
{
    TempTree tree;
    PostCapture posts;
    const std::string here = tree.path("here.kivpat");
    ASSERT_TRUE(open_and_save(kFixture, here));
    std::vector<ChildRun> runs;
    std::vector<std::string> written;
    for (long blocks : {0L, 1L, 7L}) {
        const std::string out = tree.path("run" + std::to_string(blocks) + ".kivpat");
        runs.push_back(run_child(blocks, kFixture, out));
        ASSERT_EQ(runs.back().status, 0) << blocks;
        written.push_back(slurp(out));
    }
    // Without runs whose tables differ the comparison would show nothing.
    ASSERT_TRUE(runs[0].table != runs[1].table || runs[0].table != runs[2].table)
        << runs[0].table;
    for (const std::string& w : written)
        EXPECT_EQ(w, slurp(here));
}

struct OrderCase {
    const char* what;
    // Makes the box entry, its keys given in the order of `names`.
    std::function<t_dictionary*(const std::vector<t_symbol*>& names)> entry;
    // The table the box keeps the names in.
    std::function<t_hashtab*(t_object* box)> table;
    // Where the written entry holds them.
    std::function<t_dictionary*(t_dictionary* written)> holder;
    const std::vector<t_symbol*>* names;
};

// A class's saved attributes come in the order the class added them, and
// what a box keeps from its entry (instance attributes, a placeholder's
// keys) in the entry's order, even where a walk of the slots of the table
// that holds them goes the other way.
TEST(PatcherSaveOrder, KeysComeInTheirOwnOrderNotInTheSlotsOrder)
{
    orderbox_class();
    const std::vector<t_symbol*> own = against_the_slots("saveorder_key_", 3);
    auto place = [](t_dictionary* d) {
        t_atom r[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(r + i, 10.0 * (i + 1));
        dictionary_appendatoms(d, S("patching_rect"), 4, r);
    };
    auto orderbox_entry = [&](const std::vector<t_symbol*>&) {
        t_dictionary* d = dictionary_new();
        dictionary_appendsym(d, S("kivclass"), orderbox_class());
        place(d);
        return d;
    };
    auto itself = [](t_dictionary* w) { return w; };
    const OrderCase cases[] = {
        {"the saved attributes of a class", orderbox_entry,
         [](t_object* box) { return object_class(box)->c_attributes; }, itself,
         &orderbox_attributes()},
        {"the saved attribute-attributes of an attribute", orderbox_entry,
         [](t_object* box) { return own_attributes(object_attr_get(box, S("saveorder_holder"))); },
         [](t_dictionary* w) {
             t_object* saved = nullptr;
             t_object* holder = nullptr;
             dictionary_getdictionary(w, S("saved_attribute_attributes"), &saved);
             if (saved)
                 dictionary_getdictionary((t_dictionary*)saved, S("saveorder_holder"), &holder);
             return (t_dictionary*)holder;
         },
         &orderbox_attrattrs()},
        {"the instance attributes of an object box",
         [&](const std::vector<t_symbol*>& names) {
             t_dictionary* d = dictionary_new();
             dictionary_appendsym(d, S("kivclass"), S("newobj"));
             dictionary_appendstring(d, S("text"), "+ 1");
             place(d);
             t_dictionary* ia = dictionary_new();
             long v = 1;
             for (t_symbol* n : names)
                 dictionary_appendlong(ia, n, v++);
             dictionary_appenddictionary(d, S("instance_attributes"), (t_object*)ia);
             return d;
         },
         own_attributes,
         [](t_dictionary* w) {
             t_object* ia = nullptr;
             dictionary_getdictionary(w, S("instance_attributes"), &ia);
             return (t_dictionary*)ia;
         },
         &own},
        {"the keys of a placeholder",
         [&](const std::vector<t_symbol*>& names) {
             t_dictionary* d = dictionary_new();
             dictionary_appendsym(d, S("kivclass"), S("saveorder_nosuchclass"));
             place(d);
             long v = 1;
             for (t_symbol* n : names)
                 dictionary_appendlong(d, n, v++);
             return d;
         },
         own_attributes, itself, &own},
    };
    PostCapture posts;
    auto* patcher = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    ASSERT_NE(patcher, nullptr);
    for (const OrderCase& c : cases) {
        const std::vector<std::string> expected = names_of(*c.names);
        t_dictionary* entry = c.entry(*c.names);
        t_object* box = nullptr;
        t_dictionary* written = box_written(patcher, entry, &box);
        object_free(entry);
        ASSERT_NE(written, nullptr) << c.what;
        // A walk of the box's table meets the names in another order.
        ASSERT_NE(those_of(table_walk(c.table(box)), *c.names), expected) << c.what;
        t_dictionary* holder = c.holder(written);
        ASSERT_NE(holder, nullptr) << c.what;
        EXPECT_EQ(those_of(keys_in_order(holder), *c.names), expected) << c.what;
        object_free(written);
    }
    object_free(patcher);
}

// The JSON writer writes a dictionary's keys in the order they were first
// set, whatever order its table's slots give them in.
TEST(PatcherSaveOrder, ADictionaryIsWrittenInTheOrderItsKeysWereSet)
{
    const std::vector<t_symbol*> names = against_the_slots("saveorder_json_");
    t_dictionary* d = dictionary_new();
    long v = 1;
    for (t_symbol* n : names)
        dictionary_appendlong(d, n, v++);
    // The names as the dictionary's table walks them, not as they were set.
    long n = 0;
    t_symbol** walked = nullptr;
    ASSERT_EQ(dictionary_getkeys(d, &n, &walked), 0);
    ASSERT_EQ(n, (long)names.size());
    ASSERT_NE(std::vector<t_symbol*>(walked, walked + n), names);
    dictionary_freekeys(d, n, walked);
    t_jsonwriter* w = jsonwriter_new();
    jsonwriter_writedictionary(w, (t_object*)d);
    t_handle out = nullptr;
    jsonwriter_getoutput(w, &out);
    std::string text = out && *out ? *out : "";
    object_free(w);
    object_free(d);
    std::string expected = "{\n";
    for (size_t i = 0; i < names.size(); i++)
        expected += std::string("\t\"") + names[i]->name + "\" : " + std::to_string(i + 1) +
                    (i + 1 < names.size() ? ",\n" : "\n");
    expected += "}\n";
    EXPECT_EQ(text, expected);
}
