// object_dispatch_test.cpp: sending messages by selector with words and with
// atoms, decorators, the class stack, and what an object tells of its class.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/symbols_internal.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"
#include "object/object_test_support.h"
#include "support/post_capture.h"
#include "support/kept_classes.h"

namespace {

// W and V cast between a pointer-sized integer and void*, so a test can pass plain numbers as
// message words and read the returned word back as a number.
void* W(t_ptr_int v) { return (void*)v; }
t_ptr_int V(void* w) { return (t_ptr_int)w; }

// The t_object header comes first because object_alloc's result is used both as the object and as
// a Calc*.
struct Calc {
    t_object ob;
    t_atom_long last;
};

// Counts runs of calc_free. Tests outside the Dispatch fixture free Calc objects too, so a test
// that checks the count must start from a reset.
int g_frees = 0;
void calc_free(Calc*) { g_frees++; }
void* calc_zero(Calc*) { return W(17); }
void* calc_one(Calc*, t_ptr_int a) { return W(a + 1); }
// Each word lands in its own decimal digit, so a swapped or lost argument shows in the result: 4,
// 5, 6 gives 4 * 100 + 5 * 10 + 6 = 456.
void* calc_three(Calc*, t_ptr_int a, t_ptr_int b, t_ptr_int c) { return W(a * 100 + b * 10 + c); }
// Reads the eight words as binary digits, a being the highest. With words of 0 or 1, each position
// adds its own power of two, from 128 for a down to 1 for h.
void* calc_eight(Calc*, t_ptr_int a, t_ptr_int b, t_ptr_int c, t_ptr_int d, t_ptr_int e,
                 t_ptr_int f, t_ptr_int g, t_ptr_int h)
{
    return W(((((((a * 2 + b) * 2 + c) * 2 + d) * 2 + e) * 2 + f) * 2 + g) * 2 + h);
}

// Builds and registers a new class under its own name on every call, so tests don't share method
// tables. The A_CANT entries take their words raw, without atom conversion. With old_style the
// class is changed only after registration, and its four methods stay the same, which lets one set
// of expectations cover both kinds.
t_class* make_calc_class(bool old_style = false)
{
    std::string name = unique_name("calc");
    t_class* c = test_keepclass(class_new(name.c_str(), nullptr, M(calc_free), sizeof(Calc),
                                          nullptr, 0));
    class_addmethod(c, M(calc_zero), "zero", A_CANT, 0);
    class_addmethod(c, M(calc_one), "one", A_CANT, 0);
    class_addmethod(c, M(calc_three), "three", A_CANT, 0);
    class_addmethod(c, M(calc_eight), "eight", A_CANT, 0);
    class_register(gensym("nobox"), c);
    if (old_style)  // a hidden entry without the 'obex' code marks an old-style class
        memset(c->c_messlist[0].argtypes, 0, sizeof c->c_messlist[0].argtypes);
    return c;
}

struct Dispatch : ::testing::Test {
    // Runs once per test, not once per loop pass, so a test that frees objects in a loop has to
    // clear the counter itself.
    void SetUp() override { g_frees = 0; }
};

// ---- untyped dispatch ----

TEST_F(Dispatch, MethodsGetTheirWordsAndAnswerThroughOne)
{
    // Both kinds of class must give the same answers; the streamed old_style value tells which
    // pass failed.
    for (bool old_style : {false, true}) {
        t_class* c = make_calc_class(old_style);
        void* x = object_alloc(c);
        EXPECT_EQ(V(object_method(x, gensym("zero"))), 17) << old_style;
        EXPECT_EQ(V(object_method(x, gensym("one"), W(41))), 42) << old_style;
        EXPECT_EQ(V(object_method(x, gensym("three"), W(1), W(2), W(3))), 123) << old_style;
        // Only the first and last words are set, so 128 + 1 = 129 comes out only if both ends of
        // the argument list arrive in place.
        EXPECT_EQ(V(object_method(x, gensym("eight"), W(1), W(0), W(0), W(0), W(0), W(0), W(0),
                                  W(1))),
                  129)
            << old_style;
        // object_method_imp is given all eight word slots explicitly, so the five that "three"
        // doesn't use are filled with nullptr.
        EXPECT_EQ(V(object_method_imp(x, gensym("three"), W(4), W(5), W(6), nullptr, nullptr,
                                      nullptr, nullptr, nullptr)),
                  456)
            << old_style;
        EXPECT_EQ(object_method(x, gensym("unknown_selector")), nullptr) << old_style;
        object_free(x);
    }
}

TEST_F(Dispatch, FreeByMessageFreesBothKindsAndAnswersNull)
{
    for (bool old_style : {false, true}) {
        // Cleared for each pass; otherwise the second kind of class would count 2.
        g_frees = 0;
        void* x = object_alloc(make_calc_class(old_style));
        // The message itself destroys x, so no object_free follows and x must not be used again.
        EXPECT_EQ(object_method(x, gensym("free")), nullptr);
        EXPECT_EQ(g_frees, 1) << old_style;
    }
}

TEST(DispatchErrors, NullSelectorAndInvalidObjectWarnWithoutAnObject)
{
    // A zeroed header that was never given a class: the pointer is not null, yet there is no class
    // to look methods up in.
    t_object no_class{};
    PostCapture cap;
    EXPECT_EQ(object_method(&no_class, nullptr), nullptr);
    EXPECT_EQ(object_method(&no_class, gensym("bang")), nullptr);
    EXPECT_EQ(object_method(nullptr, gensym("bang")), nullptr);
    // ASSERT rather than EXPECT, because the loop below indexes three lines and must not run when
    // fewer were captured.
    ASSERT_EQ(cap.lines().size(), 3u);
    const char* expected[] = {"trying to call NULL method", "method bang called on invalid object",
                              "method bang called on invalid object"};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(cap.lines()[i].text, expected[i]);
        EXPECT_EQ(cap.lines()[i].kind, POST_KIND_WARNING);
        EXPECT_EQ(cap.lines()[i].obj, nullptr);
    }
}

// The lookup never answers null here: an unknown selector and a null object both give
// method_false. For "free" the answer depends on the kind of class, object_free for the newer one
// and freeobject for the old-style one.
TEST_F(Dispatch, GetmethodFindsWhatDispatchWouldCall)
{
    void* x = object_alloc(make_calc_class());
    EXPECT_EQ(object_getmethod(x, gensym("one")), M(calc_one));
    EXPECT_EQ(object_getmethod(x, gensym("unknown_selector")), M(method_false));
    EXPECT_EQ(object_getmethod(x, gensym("free")), M(object_free));
    EXPECT_EQ(object_getmethod(nullptr, gensym("one")), M(method_false));
    object_free(x);

    void* old = object_alloc(make_calc_class(true));
    EXPECT_EQ(object_getmethod(old, gensym("one")), M(calc_one));
    EXPECT_EQ(object_getmethod(old, gensym("free")), M(freeobject));
    object_free(old);
}

// ---- decorators ----

t_object* make_reference(t_object* target)
{
    // The reference is itself an object made by class name, with the object it forwards to as its
    // only argument.
    return (t_object*)object_new(gensym("nobox"), gensym("object_reference"), target);
}

TEST_F(Dispatch, AReferenceForwardsWhatItDoesNotAnswerItself)
{
    void* target = object_alloc(make_calc_class());
    t_object* ref = make_reference((t_object*)target);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(object_classname(ref), gensym("object_reference"));
    // The reference has no "one" of its own, so the word reaches calc_one on the target, which
    // answers 1 + 1 = 2.
    EXPECT_EQ(V(object_method(ref, gensym("one"), W(1))), 2);
    EXPECT_EQ(object_method(ref, gensym("unknown_selector")), nullptr);

    // The direct calls report who would answer instead of sending the message: the target for a
    // forwarded selector, the reference for its own "decorator". A plain object resolves to
    // itself.
    EXPECT_EQ(object_method_direct_getobject(ref, gensym("one")), target);
    EXPECT_EQ(object_method_direct_getmethod(ref, gensym("one")), M(calc_one));
    EXPECT_EQ(object_method_direct_getobject(ref, gensym("decorator")), ref);
    EXPECT_EQ(object_method_direct_getobject((t_object*)target, gensym("one")), target);

    // "free" is the reference's own: the referenced object stays.
    object_method(ref, gensym("free"));
    EXPECT_EQ(g_frees, 0);
    // The reference did not take the target with it, so the test still has to free it, and only
    // now does calc_free run.
    object_free(target);
    EXPECT_EQ(g_frees, 1);
}

TEST(Decorator, AReferenceToItselfAnswersNullInsteadOfRecursing)
{
    // Made with no target first, because the reference has to exist before its field can point to
    // itself. The write below counts in pointer-sized slots, so index 4 relies on the header
    // filling exactly slots 0 to 3.
    t_object* ref = make_reference(nullptr);
    ASSERT_NE(ref, nullptr);
    ((t_object**)ref)[4] = ref;  // the one field after the header
    EXPECT_EQ(object_method(ref, gensym("anything_at_all")), nullptr);
    EXPECT_EQ(object_method_direct_getmethod(ref, gensym("anything_at_all")), M(nullfn));
    object_free(ref);
}

// Refusals give nullfn here, whereas object_getmethod answers method_false. A caller that tests
// for failure has to compare with the right one.
TEST(DirectGetmethod, RefusalsWarnAndGiveTheEmptyMethod)
{
    t_object no_class{};
    PostCapture cap;
    EXPECT_EQ(object_method_direct_getmethod(&no_class, nullptr), M(nullfn));
    EXPECT_EQ(object_method_direct_getmethod(&no_class, gensym("bang")), M(nullfn));
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"trying to call NULL method",
                                                    "method bang called on invalid object"}));

    void* x = object_alloc(make_calc_class());
    // Drops the two warnings above so that the last check sees only what the calls on x post.
    cap.clear();
    EXPECT_EQ(object_method_direct_getmethod((t_object*)x, gensym("three")), M(calc_three));
    // "getvalueof" is refused by name with its own message, unlike an ordinary lookup such as
    // "three", which posts nothing.
    EXPECT_EQ(object_method_direct_getmethod((t_object*)x, gensym("getvalueof")), M(nullfn));
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{
                               "not allowed to get getvalueof method getvalueof with "
                               "object_method_get"}));
    object_free(x);
}

// ---- typed dispatch ----

struct Typed {
    t_object ob;
    t_symbol* sel;
    long count;
    t_atom_long first;
    t_symbol* sym;
};

// Registered under both "gimme" and "list", so the stored selector is what tells the two messages
// apart. The count is checked before av is read, since av may be null when ac is 0; first is then
// -1.
void typed_gimme(Typed* x, t_symbol* s, long ac, t_atom* av)
{
    x->sel = s;
    x->count = ac;
    x->first = ac > 0 ? atom_getlong(av) : -1;
}
void typed_long(Typed* x, t_atom_long v) { x->first = v; }
void typed_sym(Typed* x, t_symbol* s) { x->sym = s; }
// Uses two different numbers, 99 in the result atom and 5 as return value, so a test can tell the
// result from the error code.
t_kiv_err typed_back(Typed*, t_symbol*, long, t_atom*, t_atom* rv)
{
    atom_setlong(rv, 99);
    return 5;
}
// Leaves a mark of 1000 in count, which no other handler call in these tests would produce, to
// show whether it ran.
void typed_cant(Typed* x) { x->count = 1000; }

t_class* make_typed_class()
{
    std::string name = unique_name("typed");
    t_class* c = test_keepclass(class_new(name.c_str(), nullptr, nullptr, sizeof(Typed), nullptr,
                                          0));
    class_addmethod(c, M(typed_gimme), "gimme", A_GIMME, 0);
    class_addmethod(c, M(typed_gimme), "list", A_GIMME, 0);
    class_addmethod(c, M(typed_long), "setlong", A_LONG, 0);
    class_addmethod(c, M(typed_sym), "setsym", A_SYM, 0);
    class_addmethod(c, M(typed_back), "back", A_GIMMEBACK, 0);
    class_addmethod(c, M(typed_cant), "cant", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

// Gives each test its own Typed object and the atoms 7, 8, 9. TearDown frees x, so a test must not
// free it.
struct TypedDispatch : ::testing::Test {
    Typed* x = nullptr;
    t_atom av[3];
    void SetUp() override
    {
        x = (Typed*)object_alloc(make_typed_class());
        atom_setlong(av, 7);
        atom_setlong(av + 1, 8);
        atom_setlong(av + 2, 9);
    }
    void TearDown() override { object_free(x); }
};

TEST_F(TypedDispatch, AWholeMessageEntryGetsSelectorAndAtoms)
{
    EXPECT_EQ(object_method_typed(x, gensym("gimme"), 3, av, nullptr), 0);
    EXPECT_EQ(x->sel, gensym("gimme"));
    EXPECT_EQ(x->count, 3);
    EXPECT_EQ(x->first, 7);
}

// With a null selector, a leading symbol becomes the selector and is taken off the arguments:
// {gimme, 4} arrives as one atom, 4. A leading number cannot name a message, so {7, 8} goes to
// "list" with both atoms kept.
TEST_F(TypedDispatch, WithoutASelectorTheFirstAtomNamesTheMessage)
{
    t_atom msg[2];
    atom_setsym(msg, gensym("gimme"));
    atom_setlong(msg + 1, 4);
    EXPECT_EQ(object_method_typed(x, nullptr, 2, msg, nullptr), 0);
    EXPECT_EQ(x->sel, gensym("gimme"));
    EXPECT_EQ(x->count, 1);
    EXPECT_EQ(x->first, 4);

    EXPECT_EQ(object_method_typed(x, nullptr, 2, av, nullptr), 0);
    EXPECT_EQ(x->sel, gensym("list"));
    EXPECT_EQ(x->count, 2);
}

TEST_F(TypedDispatch, TypedEntriesGetConvertedArguments)
{
    // av + 2 is the third atom, so the handler must get 9 as a plain integer rather than as an
    // atom pointer.
    EXPECT_EQ(object_method_typed(x, gensym("setlong"), 1, av + 2, nullptr), 0);
    EXPECT_EQ(x->first, 9);
    t_atom s;
    atom_setsym(&s, gensym("word"));
    EXPECT_EQ(object_method_typed(x, gensym("setsym"), 1, &s, nullptr), 0);
    EXPECT_EQ(x->sym, gensym("word"));
}

TEST_F(TypedDispatch, AReturningEntryAnswersOnlyWithAResultAtom)
{
    t_atom rv;
    // A value is planted beforehand so that a result atom left untouched would be noticed.
    atom_setsym(&rv, gensym("stale"));
    EXPECT_EQ(object_method_typed(x, gensym("back"), 0, nullptr, &rv), 5);
    EXPECT_EQ(atom_getlong(&rv), 99);
    // A_GIMMEBACK needs somewhere to put its result; with no result atom the call fails with -1
    // instead of returning the handler's 5.
    EXPECT_EQ(object_method_typed(x, gensym("back"), 0, nullptr, nullptr), -1);

    atom_setsym(&rv, gensym("stale"));
    // typed_gimme never sees rv, so the clearing checked below is done by the dispatch itself.
    EXPECT_EQ(object_method_typed(x, gensym("gimme"), 0, nullptr, &rv), 0);
    EXPECT_EQ(rv.type, A_NOTHING);  // cleared even though nothing was returned
}

TEST_F(TypedDispatch, NotCallableMissingOrNullEntriesFail)
{
    EXPECT_EQ(object_method_typed(x, gensym("cant"), 0, nullptr, nullptr), -1);
    // The -1 alone would not prove that the handler was skipped; the missing mark does.
    EXPECT_NE(x->count, 1000);
    EXPECT_EQ(object_method_typedfun(x, nullptr, gensym("gimme"), 0, nullptr, nullptr), -1);
    PostCapture cap;
    // With neither a selector nor an atom to take one from, this ends in the same warning as a
    // null selector in untyped dispatch.
    EXPECT_EQ(object_method_typed(x, nullptr, 0, nullptr, nullptr), -1);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"trying to call NULL method"}));
}

TEST(TypedDispatchErrors, AnInvalidObjectWarnsAndFails)
{
    t_object no_class{};
    PostCapture cap;
    EXPECT_EQ(object_method_typed(&no_class, gensym("bang"), 0, nullptr, nullptr), -1);
    EXPECT_EQ(object_method_typed(nullptr, gensym("bang"), 0, nullptr, nullptr), -1);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"method bang called on invalid object",
                                                    "method bang called on invalid object"}));
}

// ---- sendbox ----

struct Boxed {
    t_object ob;
    t_hashtab* obex;
};

TEST_F(TypedDispatch, SendboxPassesTheMessageOnToTheBox)
{
    t_class* c = test_keepclass(class_new(unique_name("boxed").c_str(), nullptr, nullptr,
                                          sizeof(Boxed), nullptr, 0));
    class_obexoffset_set(c, offsetof(Boxed, obex));
    Boxed* inside = (Boxed*)object_alloc(c);

    t_atom msg[2];
    atom_setsym(msg, gensym("gimme"));
    atom_setlong(msg + 1, 5);
    // The same message is sent before and after the box is attached, so the box is the only
    // difference between -1 and 0.
    EXPECT_EQ(object_sendbox((t_object*)inside, gensym("sendbox"), 2, msg), -1);  // no box yet

    // The fixture's x plays the box, stored under the key "#B". It is still freed by TearDown,
    // after inside is gone.
    object_obex_storeflags(inside, gensym("#B"), (t_object*)x, 0);
    EXPECT_EQ(object_sendbox((t_object*)inside, gensym("sendbox"), 2, msg), 0);
    EXPECT_EQ(x->sel, gensym("gimme"));
    // The leading symbol was used as the selector, so only the 5 is left as an argument.
    EXPECT_EQ(x->count, 1);
    EXPECT_EQ(x->first, 5);

    t_atom bad[2];
    atom_setlong(bad, 1);
    atom_setsym(bad + 1, gensym(""));
    // The count decides, not the array: msg is valid, but 0 atoms name no message. The next call
    // fails because a number stands where the message name belongs.
    EXPECT_EQ(object_sendbox((t_object*)inside, gensym("sendbox"), 0, msg), -1);
    EXPECT_EQ(object_sendbox((t_object*)inside, gensym("sendbox"), 1, bad), -1);
    EXPECT_EQ(object_sendbox((t_object*)inside, gensym("sendbox"), 1, bad + 1), -1);
    object_free(inside);
}

// ---- the class stack ----

t_ptr_int base_m(t_object*) { return 1; }
// Adds 10 to the superclass answer, so the sum shows which methods ran: 11 means sub_m and then
// base_m, 1 means base_m alone.
t_ptr_int sub_m(t_object* x) { return 10 + (t_ptr_int)object_super_method(x, gensym("m")); }

struct ClassStack : ::testing::Test {
    t_class* base = nullptr;
    t_class* sub = nullptr;
    void SetUp() override
    {
        base = test_keepclass(class_new(unique_name("stack_base").c_str(), nullptr, nullptr,
                                        sizeof(Calc), nullptr, 0));
        class_addmethod(base, M(base_m), "m", A_CANT, 0);
        sub = test_keepclass(class_new(unique_name("stack_sub").c_str(), nullptr, nullptr,
                                       sizeof(Calc), nullptr, 0));
        // The superclass is the first argument and the subclass the second. Both classes then
        // define "m", so sub overrides base.
        class_subclass(base, sub);
        class_addmethod(sub, M(sub_m), "m", A_CANT, 0);
        class_register(gensym("nobox"), base);
        class_register(gensym("nobox"), sub);
    }
};

TEST_F(ClassStack, ASuperCallReachesTheSuperclassMethod)
{
    t_object* x = (t_object*)object_alloc(sub);
    EXPECT_EQ(V(object_method(x, gensym("m"))), 11);
    EXPECT_EQ(V(object_this_method(x, gensym("m"))), 11);
    // Called from outside any method, the super call starts at the object's class, sub, and goes
    // straight to base_m, skipping sub_m.
    EXPECT_EQ(V(object_super_method(x, gensym("m"))), 1);
    object_free(x);
}

t_ptr_int middle_m(t_object* x) { return 100 + (t_ptr_int)object_super_method(x, gensym("m")); }
t_ptr_int leaf_m(t_object* x) { return 1000 + (t_ptr_int)object_super_method(x, gensym("m")); }

// Each super call runs with the class whose method runs on the stack, so the
// middle class's own super call goes one more class up instead of back to it.
TEST_F(ClassStack, NestedSuperCallsClimbOneClassEach)
{
    // Adds two classes below the fixture's base, giving leaf, middle, base; the fixture's sub
    // takes no part.
    t_class* middle = test_keepclass(class_new(unique_name("stack_middle").c_str(), nullptr,
                                               nullptr, sizeof(Calc), nullptr, 0));
    class_subclass(base, middle);
    class_addmethod(middle, M(middle_m), "m", A_CANT, 0);
    class_register(gensym("nobox"), middle);
    t_class* leaf = test_keepclass(class_new(unique_name("stack_leaf").c_str(), nullptr, nullptr,
                                             sizeof(Calc), nullptr, 0));
    class_subclass(middle, leaf);
    class_addmethod(leaf, M(leaf_m), "m", A_CANT, 0);
    class_register(gensym("nobox"), leaf);

    t_object* x = (t_object*)object_alloc(leaf);
    // leaf_m adds 1000, middle_m adds 100 and base_m ends the chain with 1: 1101. Each class has
    // its own decimal place, so a skipped or repeated one would change the sum.
    EXPECT_EQ(V(object_method(x, gensym("m"))), 1101);
    // Once the calls have returned, the next one starts from the object's class.
    EXPECT_EQ(V(object_method(x, gensym("m"))), 1101);
    object_free(x);
}

// Unlike the warnings for invalid objects, these are posted as errors and carry the object they
// concern.
TEST_F(ClassStack, MissingMethodsAreErrorsOfTheObject)
{
    t_object* x = (t_object*)object_alloc(sub);
    t_object* b = (t_object*)object_alloc(base);
    PostCapture cap;
    EXPECT_EQ(object_this_method(x, gensym("none")), nullptr);
    EXPECT_EQ(object_super_method(x, gensym("none")), nullptr);
    // base does define "m", but it has no superclass, so a super call from one of its objects has
    // nowhere to go.
    EXPECT_EQ(object_super_method(b, gensym("m")), nullptr);
    ASSERT_EQ(cap.lines().size(), 3u);
    const PostedLine expected[] = {
        {x, POST_KIND_ERROR, "object_this_method: no method for none"},
        {x, POST_KIND_ERROR, "object_super_method: no super class or method for none"},
        {b, POST_KIND_ERROR, "object_super_method: no super class or method for m"},
    };
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(cap.lines()[i].obj, expected[i].obj);
        EXPECT_EQ(cap.lines()[i].kind, expected[i].kind);
        EXPECT_EQ(cap.lines()[i].text, expected[i].text);
    }
    object_free(x);
    object_free(b);
}

// ---- the class of an object ----

TEST(ObjectClass, NamesAndNameSpaces)
{
    t_class* c = make_calc_class();
    void* x = object_alloc(c);
    EXPECT_EQ(object_classname(x), c->c_sym);
    // The comparison answers 1 or 0, and a null name counts as no match rather than as an error.
    EXPECT_EQ(object_classname_compare(x, c->c_sym), 1);
    EXPECT_EQ(object_classname_compare(x, gensym("other")), 0);
    EXPECT_EQ(object_classname_compare(x, nullptr), 0);
    EXPECT_EQ(object_namespace((t_object*)x), gensym("nobox"));
    object_free(x);

    // This class is made but never registered, so its objects have no "nobox" name space to
    // report.
    t_class* unregistered = test_keepclass(class_new(unique_name("loose").c_str(), nullptr,
                                                     nullptr, sizeof(Calc), nullptr, 0));
    x = object_alloc(unregistered);
    EXPECT_EQ(object_namespace((t_object*)x), gensym(""));
    object_free(x);

    t_object no_class{};
    EXPECT_EQ(object_class(nullptr), nullptr);
    EXPECT_EQ(object_class(&no_class), nullptr);
    EXPECT_EQ(object_classname(nullptr), gensym(""));
    // A null object still has a class name for comparison, the same symbol that object_classname
    // gives for it, so this matches although object_class answers null.
    EXPECT_EQ(object_classname_compare(nullptr, gensym("")), 1);
    EXPECT_EQ(object_namespace(nullptr), gensym(""));
}

// ---- posting for an object ----

TEST(PostSym, TheTextIsPostedUnchangedNeverAsAFormat)
{
    t_object* x = (t_object*)object_alloc(make_calc_class());
    PostCapture cap;
    post_sym(x, gensym("100%s done %d"));
    error_sym(x, gensym("%n%n%n"));
    ASSERT_EQ(cap.lines().size(), 2u);
    EXPECT_EQ(cap.lines()[0].obj, x);
    EXPECT_EQ(cap.lines()[0].kind, POST_KIND_NORMAL);
    EXPECT_EQ(cap.lines()[0].text, "100%s done %d");
    EXPECT_EQ(cap.lines()[1].obj, x);
    EXPECT_EQ(cap.lines()[1].kind, POST_KIND_ERROR);
    EXPECT_EQ(cap.lines()[1].text, "%n%n%n");
    object_free(x);
}

// ---- sorting symbols ----

std::vector<std::string> names_of(const std::vector<t_symbol*>& syms)
{
    std::vector<std::string> out;
    for (t_symbol* s : syms)
        out.push_back(s->name);
    return out;
}

// Order follows character codes, not the alphabet: "B" (66) comes before "a" (97). A prefix sorts
// before the longer word, and duplicates are kept, so "same" appears twice in the result.
TEST(SymbolarraySort, SortsByBytesInPlace)
{
    struct Case {
        std::vector<std::string> in, out;
    };
    const Case cases[] = {
        {{"pear", "apple", "fig"}, {"apple", "fig", "pear"}},
        {{"b", "B", "a", "A"}, {"A", "B", "a", "b"}},
        {{"ab", "a", "", "abc"}, {"", "a", "ab", "abc"}},
        {{"same", "x", "same"}, {"same", "same", "x"}},
        {{"only"}, {"only"}},
    };
    for (const auto& k : cases) {
        // The cases are const and the sort reorders the array it is given, so each one gets its
        // own vector of symbols.
        std::vector<t_symbol*> syms;
        for (const auto& n : k.in)
            syms.push_back(gensym(n.c_str()));
        EXPECT_EQ(symbolarray_sort((long)syms.size(), syms.data()), 0);
        EXPECT_EQ(names_of(syms), k.out);
    }
}

TEST(SymbolarraySort, EmptyAndNullInput)
{
    // A null array is accepted only with a count of 0; with a count of 3 it is an error.
    EXPECT_EQ(symbolarray_sort(0, nullptr), 0);
    EXPECT_EQ(symbolarray_sort(3, nullptr), -1);
    // The null sits between two symbols that are out of order, so a sort that moved entries before
    // noticing it could leave "a" in front.
    t_symbol* syms[] = {gensym("b"), nullptr, gensym("a")};
    EXPECT_EQ(symbolarray_sort(3, syms), -1);
    EXPECT_EQ(syms[0], gensym("b"));  // left as it was
}

}  // namespace
