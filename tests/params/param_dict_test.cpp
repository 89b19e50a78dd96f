// param_dict_test.cpp: the dict box is parameter-capable: with parameter mode
// off it saves and loads as it did, its embedded data included, and with it
// on it publishes a Blob parameter.

#include "kiv/dictobj.h"
#include "params/params_fixture.h"

namespace {

class ParamDict : public ParamsTest {};

TEST_F(ParamDict, WithParameterModeOffItSavesAsBefore)
{
    t_object* p = load("dictoff.kivpat", {box_entry("obj-1", "dict d_off", "", false)});
    ASSERT_NE(p, nullptr);
    t_dictionary* entry = dictionary_new();
    object_method(box(p, "obj-1"), gensym("appendtodictionary"), entry);
    t_object* objattrs = nullptr;
    ASSERT_EQ(dictionary_getdictionary(entry, gensym("saved_object_attributes"), &objattrs), 0);
    // Its own attribute as before, nothing of the parameter.
    EXPECT_TRUE(dictionary_hasentry((t_dictionary*)objattrs, gensym("embed")));
    EXPECT_FALSE(dictionary_hasentry((t_dictionary*)objattrs, gensym("parameter_enable")));
    EXPECT_FALSE(dictionary_hasentry(entry, gensym("saved_attribute_attributes")));
    object_free(entry);
    EXPECT_EQ(companion(p, "obj-1"), nullptr);
}

TEST_F(ParamDict, WithParameterModeOnItPublishesABlob)
{
    t_object* p = load("dicton.kivpat", {box_entry("obj-1", "dict d_on",
                                                   "\"parameter_longname\" : \"table\"")});
    ASSERT_NE(p, nullptr);
    t_param_object* x = companion(p, "obj-1");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->parameter_type.load(), PARAM_TYPE_BLOB);
    EXPECT_EQ(longname(p, "obj-1"), "table");
    EXPECT_TRUE(x->registered.load());
}

TEST_F(ParamDict, ItLoadsItsEmbeddedDataAsBefore)
{
    t_object* p = load("dictdata.kivpat",
                       {box_entry("obj-1", "dict d_data @embed 1", "", false,
                                  "\"data\" : { \"k\" : 3 }")});
    ASSERT_NE(p, nullptr);
    t_object* d = owner(p, "obj-1");
    ASSERT_NE(d, nullptr);
    t_dictionary* named = dictobj_findregistered_retain(gensym("d_data"));
    ASSERT_NE(named, nullptr);
    t_atom_long k = 0;
    EXPECT_EQ(dictionary_getlong(named, gensym("k"), &k), 0);
    EXPECT_EQ(k, 3);
    dictobj_release(named);
}

}  // namespace
