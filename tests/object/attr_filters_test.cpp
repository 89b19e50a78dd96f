// attr_filters_test.cpp: clip and procedure filters on the values that pass
// through an attribute's setter and getter, and their installers.

#include <gtest/gtest.h>

#include <vector>

#include "attr_test_support.h"
#include "object/attr_internal.h"

namespace {

// One row of the clip table: the attribute type to create, the number written, and the number that
// must come back when the bounds are 0 and 1.
struct ClipCase {
    const char* type;
    double in;
    double expected;
};

TEST(ClipFilter, SetFilterClipsByTheAttributesType)
{
    // Rows inside the bounds still differ by type: 0.7 comes back as 0 from a long, because the
    // fraction is dropped, but stays 0.7 in a float64. Rows outside the bounds land on the nearer
    // one, so 5 gives 1 and -3 gives 0.
    const ClipCase cases[] = {
        {"long", 0.7, 0},   {"long", 5, 1},      {"long", -3, 0},   {"int32", 0.99, 0},
        {"char", 7, 1},     {"atom_long", 1, 1}, {"float64", 0.7, 0.7},
        {"float64", 5, 1},  {"float32", -2, 0},
    };
    for (const ClipCase& c : cases) {
        Owner owner{};
        // The attribute writes through this offset, so the field must match the type in width. The
        // first letter settles float64, long and atom_long; float32, int32 and char need the
        // overrides below, or the write would hit a field of another size.
        long offset = c.type[0] == 'f' ? OWNER_OFFSET(f64) : OWNER_OFFSET(l);
        if (!strcmp(c.type, "float32"))
            offset = OWNER_OFFSET(f32);
        else if (!strcmp(c.type, "int32"))
            offset = OWNER_OFFSET(i32);
        else if (!strcmp(c.type, "char"))
            offset = OWNER_OFFSET(c);
        t_object* attr = attr_offset_new("v", gensym(c.type), 0, nullptr, nullptr, offset);
        ASSERT_EQ(attr_addfilterset_clip(attr, 0, 1, 1, 1), 0);
        t_atom in = float_atom(c.in);
        attr_send_set(attr, &owner, 1, &in);
        std::vector<t_atom> out = attr_send_get(attr, &owner);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(atom_getfloat(&out[0]), c.expected) << c.type << " " << c.in;
        object_free(attr);
    }
}

TEST(ClipFilter, OnlyTheBoundsAskedForApply)
{
    Owner owner{};
    t_object* attr = attr_offset_new("v", gensym("float64"), 0, nullptr, nullptr,
                                     OWNER_OFFSET(f64));
    // The last two arguments switch the lower and upper bound on separately. Here the minimum is
    // off, so -4 passes although it is below 0, while 4 is still cut to 1.
    attr_addfilter_clip(attr, 0, 1, 0, 1);
    t_atom in = float_atom(-4);
    attr_send_set(attr, &owner, 1, &in);
    EXPECT_EQ(owner.f64, -4);
    in = float_atom(4);
    attr_send_set(attr, &owner, 1, &in);
    EXPECT_EQ(owner.f64, 1);
    object_free(attr);
}

TEST(ClipFilter, GetFilterClipsReadsAndLeavesTheStoredValue)
{
    Owner owner{};
    // The field is filled directly, not through the setter, so that only the read side can change
    // the value.
    owner.f64 = 7.5;
    t_object* attr = attr_offset_new("v", gensym("float64"), 0, nullptr, nullptr,
                                     OWNER_OFFSET(f64));
    ASSERT_EQ(attr_addfilterget_clip(attr, 0, 2, 1, 1), 0);
    // Installing a get filter swaps the method the attribute reports for "get" to the wrapper.
    EXPECT_EQ((method)object_method(attr, gensym("getmethod"), gensym("get")),
              (method)attr_filterget_wrap);
    EXPECT_EQ(floats_of(attr_send_get(attr, &owner)), (std::vector<double>{2}));
    EXPECT_EQ(owner.f64, 7.5);
    object_free(attr);
}

TEST(ClipFilter, ScaleOnWriteIsUndoneOnRead)
{
    Owner owner{};
    t_object* attr = attr_offset_new("v", gensym("float64"), 0, nullptr, nullptr,
                                     OWNER_OFFSET(f64));
    // Both bounds are off, which leaves scaling alone: writing 0.5 stores 0.5 * 100 = 50, and
    // reading divides it back to 0.5.
    ASSERT_EQ(attr_addfilter_clip_scale(attr, 100, 0, 1, 0, 0), 0);
    t_atom in = float_atom(0.5);
    attr_send_set(attr, &owner, 1, &in);
    EXPECT_EQ(owner.f64, 50.0);
    EXPECT_EQ(floats_of(attr_send_get(attr, &owner)), (std::vector<double>{0.5}));
    object_free(attr);
}

TEST(ClipFilter, ScaleThenClipOnOneSide)
{
    Owner owner{};
    t_object* set = attr_offset_new("v", gensym("long"), 0, nullptr, nullptr, OWNER_OFFSET(l));
    // The order of steps matters. 1.26 * 10 = 12.6 is stored as 12, whereas dropping the fraction
    // first would give 10. 9 * 10 = 90 is then cut to 25, whereas clipping before scaling would
    // let 90 through.
    ASSERT_EQ(attr_addfilterset_clip_scale(set, 10, 0, 25, 1, 1), 0);
    t_atom in[2] = {float_atom(1.26), float_atom(9)};
    attr_send_set(set, &owner, 1, in);
    EXPECT_EQ(owner.l, 12);
    attr_send_set(set, &owner, 1, in + 1);
    EXPECT_EQ(owner.l, 25);
    object_free(set);

    owner.l = 3;
    t_object* get = attr_offset_new("v", gensym("long"), 0, nullptr, nullptr, OWNER_OFFSET(l));
    // A filter installed on the read side alone multiplies, unlike the read half of the paired
    // installer, which undoes the scale. The stored 3 becomes 12 and is then cut to 10.
    ASSERT_EQ(attr_addfilterget_clip_scale(get, 4, 0, 10, 0, 1), 0);
    EXPECT_EQ(floats_of(attr_send_get(get, &owner)), (std::vector<double>{10}));
    object_free(get);
}

TEST(ClipFilter, OtherTypesPassUnchanged)
{
    t_object* f = attr_filter_clip_new();
    ((t_attr_filter_clip*)f)->type = gensym("symbol");
    t_atom av[2] = {float_atom(5), sym_atom("x")};
    EXPECT_EQ(attr_filter_clip_filter((t_attr_filter_clip*)f, nullptr, nullptr, 2, av), 0);
    EXPECT_EQ(atom_getfloat(&av[0]), 5);
    EXPECT_EQ(atom_getsym(&av[1]), gensym("x"));
    EXPECT_EQ(attr_filter_clip_filter(nullptr, nullptr, nullptr, 2, av), -2);
    object_free(f);
}

TEST(ClipFilter, NewFilterDefaultsAreItsOwnAttributes)
{
    t_object* f = attr_filter_clip_new();
    ASSERT_NE(f, nullptr);
    struct Expect {
        const char* name;
        double value;
    };
    // Taken together, a new filter clips to 0..1 with both bounds on and scaling off.
    const Expect numbers[] = {{"scale", 1.0}, {"min", 0.0},    {"max", 1.0},
                              {"usescale", 0}, {"usemin", 1},  {"usemax", 1}};
    for (const Expect& e : numbers) {
        // A zero count and null pointer leave the allocation to the call, so each returned array
        // has to be released with sysmem_freeptr.
        long ac = 0;
        t_atom* av = nullptr;
        ASSERT_EQ(object_attr_getvalueof(f, gensym(e.name), &ac, &av), 0) << e.name;
        ASSERT_EQ(ac, 1);
        EXPECT_EQ(atom_getfloat(av), e.value) << e.name;
        sysmem_freeptr(av);
    }
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(f, gensym("type"), &ac, &av), 0);
    EXPECT_EQ(atom_getsym(av), gensym("float64"));
    sysmem_freeptr(av);
    t_atom max = float_atom(3);
    object_attr_setvalueof(f, gensym("max"), 1, &max);
    EXPECT_EQ(((t_attr_filter_clip*)f)->max, 3.0);
    EXPECT_EQ(object_classname(f), gensym("attr_filter_clip"));
    object_free(f);
}

// ---- the procedure filter ----

struct Seen {
    void* owner = nullptr;
    t_attr* attr = nullptr;
    // -1 means the procedure has not run, which a call with zero values could not be confused
    // with.
    long count = -1;
};
// The procedure's signature has no slot for test data, so it reports through this global. Tests
// that read it assign a fresh Seen first, or they would see an earlier test's call.
Seen g_seen;

// Changes the atoms in place, so whatever array the filter passes in is what gets doubled.
t_kiv_err doubling(void* owner, t_attr* attr, long ac, t_atom* av)
{
    g_seen.owner = owner;
    g_seen.attr = attr;
    g_seen.count = ac;
    for (long i = 0; i < ac; i++)
        atom_setlong(av + i, atom_getlong(av + i) * 2);
    return 0;
}

TEST(ProcFilter, SetFilterCallsTheProcedureOnACopy)
{
    Owner owner{};
    t_object* attr = attr_offset_new("v", gensym("long"), 0, nullptr, nullptr, OWNER_OFFSET(l));
    ASSERT_EQ(attr_addfilterset_proc(attr, (method)doubling), 0);
    g_seen = Seen();
    t_atom in = long_atom(21);
    attr_send_set(attr, &owner, 1, &in);
    EXPECT_EQ(owner.l, 42);
    // The caller's atom still holds 21 although the procedure edits in place, so it was given a
    // copy.
    EXPECT_EQ(atom_getlong(&in), 21);
    EXPECT_EQ(g_seen.owner, &owner);
    EXPECT_EQ(g_seen.attr, (t_attr*)attr);
    EXPECT_EQ(g_seen.count, 1);
    object_free(attr);
}

// A get installer that put its filter on the set side would double writes
// and leave reads alone.
TEST(ProcFilter, GetInstallerFiltersReads)
{
    Owner owner{};
    t_object* attr = attr_offset_new("v", gensym("long"), 0, nullptr, nullptr, OWNER_OFFSET(l));
    ASSERT_EQ(attr_addfilterget_proc(attr, (method)doubling), 0);
    // A null answer means no set filter is installed.
    EXPECT_EQ(object_method(attr, gensym("get_filterset")), nullptr);
    t_atom in = long_atom(5);
    attr_send_set(attr, &owner, 1, &in);
    EXPECT_EQ(owner.l, 5);
    EXPECT_EQ(floats_of(attr_send_get(attr, &owner)), (std::vector<double>{10}));
    object_free(attr);
}

TEST(ProcFilter, ProcedureMessagesAndMissingPieces)
{
    t_object* f = attr_filter_proc_new((method)doubling);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ((method)object_method(f, gensym("getproc")), (method)doubling);
    t_atom av = long_atom(1);
    Owner owner{};
    // Offset 0 will do because no value is read or written through this attribute.
    t_object* attr = attr_offset_new("v", gensym("long"), 0, nullptr, nullptr, 0);
    EXPECT_EQ(attr_filter_proc_filter((t_attr_filter_proc*)f, nullptr, (t_attr*)attr, 1, &av), -2);
    EXPECT_EQ(attr_filter_proc_filter((t_attr_filter_proc*)f, &owner, nullptr, 1, &av), -2);
    // With the procedure cleared, the call fails with -2 just as it does for a missing owner or
    // attribute. The atom staying 1 shows that none of the three calls reached doubling.
    object_method(f, gensym("setproc"), nullptr);
    EXPECT_EQ(attr_filter_proc_filter((t_attr_filter_proc*)f, &owner, (t_attr*)attr, 1, &av), -2);
    EXPECT_EQ(atom_getlong(&av), 1);
    t_object* clone = object_clone(f);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, f);
    object_free(clone);
    object_free(f);
    object_free(attr);
}

long g_set_count = -1;
t_atom_long g_set_last = 0;

// Stands in as the attribute's setter and keeps only the count and the last value. The check on ac
// avoids reading before the array when it is empty.
t_kiv_err counting_set(void*, t_attr*, long ac, t_atom* av)
{
    g_set_count = ac;
    g_set_last = ac > 0 ? atom_getlong(av + ac - 1) : 0;
    return 0;
}

// A filtered write once stopped at 256 values and set only those.
TEST(FilteredWrite, ReachesTheSetterWithEveryValue)
{
    t_object* attr = attribute_new("v", gensym("long"), 0, nullptr, (method)counting_set);
    ASSERT_EQ(attr_addfilterset_proc(attr, (method)doubling), 0);
    // The sizes sit on both sides of 256.
    for (long n : {1L, 256L, 257L, 300L, 5000L}) {
        std::vector<t_atom> in((size_t)n, long_atom(1));
        // The last value differs from the rest, so a shortened write shows twice: for 257 the
        // setter must see 257 values ending in 514, while a cut at 256 would end in 2.
        in.back() = long_atom(n);
        g_seen = Seen();
        g_set_count = -1;
        Owner owner{};
        attr_send_set(attr, &owner, n, in.data());
        EXPECT_EQ(g_seen.count, n);
        EXPECT_EQ(g_set_count, n);
        EXPECT_EQ(g_set_last, 2 * n) << n;  // filtered, the last one too
        EXPECT_EQ(atom_getlong(&in.back()), n);  // on a copy
    }
    object_free(attr);
}

// ---- installing ----

TEST(FilterInstall, RefusesWhatIsNoFilter)
{
    t_object* attr = attr_offset_new("v", gensym("long"), 0, nullptr, nullptr, 0);
    t_object* other = attr_offset_new("w", gensym("long"), 0, nullptr, nullptr, 0);
    // A valid object that is not a filter is refused with -1. The attribute keeps its plain getter
    // and does not take the object over, so the test frees it itself.
    EXPECT_EQ(attr_send_long(attr, "filterset", other), -1);
    EXPECT_EQ(object_method(attr, gensym("get_filterset")), nullptr);
    EXPECT_EQ(attr_send_long(attr, "filterget", other), -1);
    EXPECT_EQ((method)object_method(attr, gensym("getmethod"), gensym("get")),
              (method)attr_offset_get);
    object_free(other);
    object_free(attr);
}

TEST(FilterInstall, NullRemovesAndANewFilterReplaces)
{
    Owner owner{};
    t_object* attr = attr_offset_new("v", gensym("long"), 0, nullptr, nullptr, OWNER_OFFSET(l));
    attr_addfilterset_clip(attr, 0, 1, 1, 1);
    // The result 10 shows replacement: had the first filter stayed in the chain, 50 would have
    // ended as 1.
    attr_addfilterset_clip(attr, 0, 10, 1, 1);
    t_atom in = long_atom(50);
    attr_send_set(attr, &owner, 1, &in);
    EXPECT_EQ(owner.l, 10);
    EXPECT_EQ(attr_send_long(attr, "filterset", nullptr), 0);
    // Removal also restores the plain offset setter, so the next write stores 50 unclipped.
    EXPECT_EQ((method)object_method(attr, gensym("getmethod"), gensym("set")),
              (method)attr_offset_set);
    attr_send_set(attr, &owner, 1, &in);
    EXPECT_EQ(owner.l, 50);
    object_free(attr);
}

TEST(FilterInstall, NullAttributeIsRefused)
{
    // Installers answer -1 for a null attribute, unlike the filter functions, which answer -2 for
    // a missing argument.
    EXPECT_EQ(attr_addfilterset_clip(nullptr, 0, 1, 1, 1), -1);
    EXPECT_EQ(attr_addfilter_clip(nullptr, 0, 1, 1, 1), -1);
    EXPECT_EQ(attr_addfilterget_clip(nullptr, 0, 1, 1, 1), -1);
    EXPECT_EQ(attr_addfilterset_clip_scale(nullptr, 2, 0, 1, 1, 1), -1);
    EXPECT_EQ(attr_addfilterget_clip_scale(nullptr, 2, 0, 1, 1, 1), -1);
    EXPECT_EQ(attr_addfilter_clip_scale(nullptr, 2, 0, 1, 1, 1), -1);
    EXPECT_EQ(attr_addfilterset_proc(nullptr, (method)doubling), -1);
    EXPECT_EQ(attr_addfilterget_proc(nullptr, (method)doubling), -1);
}

TEST(FilterInstall, OneFilterAsBothSidesIsFreedOnce)
{
    Owner owner{};
    t_object* attr = attr_offset_new("v", gensym("long"), 0, nullptr, nullptr, OWNER_OFFSET(l));
    t_object* f = attr_filter_proc_new((method)doubling);
    // Both sides hold the same object, so 1 is stored as 2 and read as 4. The test does not free
    // the filter: the attribute owns it once installed, and must release it once although two
    // slots point to it.
    EXPECT_EQ(attr_send_long(attr, "filterset", f), 0);
    EXPECT_EQ(attr_send_long(attr, "filterget", f), 0);
    t_atom in = long_atom(1);
    attr_send_set(attr, &owner, 1, &in);
    EXPECT_EQ(floats_of(attr_send_get(attr, &owner)), (std::vector<double>{4}));
    object_free(attr);
}

}  // namespace
