// classes_test.cpp: class records, their message lists, registration in name
// spaces, lookup by name, aliases, copies and subclasses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "kernel/creation_internal.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"
#include "object/class_test_support.h"
#include "support/post_capture.h"
#include "support/kept_classes.h"

namespace {

void* first_method(void*) { return (void*)1; }
void* second_method(void*) { return (void*)2; }
void* some_new(void) { return nullptr; }
void some_free(void*) {}

t_class* plain_class(const char* base, long size = sizeof(t_object))
{
    return test_keepclass(class_new(unique_name(base), (method)some_new, (method)some_free, size,
                                    nullptr, A_CANT, 0));
}

t_atom_long kind_of(const t_messlist* entry1) { return messlist_kind(entry1); }

t_hashtab* methods_table(t_class* c) { return (t_hashtab*)class_extra_lookup(c, gensym("methods")); }

// Stands in a creator object whose table holds one constructor.
class FakeCreator {
public:
    FakeCreator(t_symbol* sel, const char* types)
    {
        std::memset(list_, 0, sizeof list_);
        list_[1].sel = sel;
        list_[1].fn = (method)some_new;
        std::memcpy(list_[1].argtypes, types, std::min<size_t>(std::strlen(types), 7));
        saved_ = g_kiv_qnewobj.messlist;
        g_kiv_qnewobj.messlist = &list_[1];
    }
    ~FakeCreator() { g_kiv_qnewobj.messlist = saved_; }

private:
    t_messlist list_[3];
    t_messlist* saved_;
};

}  // namespace

TEST(ClassNew, FreshClassHasHiddenEntryClassnameAndTerminator)
{
    t_class* c = plain_class("fresh");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->c_messcount, 3);
    EXPECT_EQ(c->c_messlist[0].sel, (t_symbol*)c);
    EXPECT_EQ(c->c_messlist[0].fn, nullptr);
    EXPECT_EQ(kind_of(&c->c_messlist[1]), CLASS_KIND_OBEX);
    EXPECT_EQ(c->c_messlist[1].sel, gensym("classname"));
    EXPECT_EQ(c->c_messlist[1].fn, (method)object_classname);
    EXPECT_EQ(type_codes(&c->c_messlist[1]), "9");
    EXPECT_EQ(c->c_messlist[2].sel, nullptr);
    EXPECT_EQ(c->c_filename, c->c_sym);
    EXPECT_EQ(c->c_flags, 0);
    EXPECT_EQ(c->c_obexoffset, 0);

    ASSERT_EQ(class_register(nullptr, c), 0);
    auto* x = (t_object*)object_alloc(c);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->messlist, &c->c_messlist[1]);
    EXPECT_EQ(((void**)x->messlist)[-3], (void*)c);
    EXPECT_EQ(((t_atom_long*)x->messlist)[-1], CLASS_KIND_OBEX);
    EXPECT_EQ(object_method(x, gensym("classname")), (void*)c->c_sym);
    object_free(x);
}

TEST(ClassNew, ConstructorEntryKeepsAtMostSixTypeCodes)
{
    t_class* c = test_keepclass(class_new(unique_name("ctor"), (method)some_new, nullptr,
                                          sizeof(t_object), nullptr, A_LONG, A_SYM, A_FLOAT,
                                          A_DEFLONG, A_DEFSYM, A_OBJ, A_LONG, 0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->c_newmess->sel, c->c_sym);
    EXPECT_EQ(c->c_newmess->fn, (method)some_new);
    EXPECT_EQ(type_codes(c->c_newmess), "1,3,2,5,7,4");
    EXPECT_EQ(c->c_newmess->argtypes[6], 0);
}

TEST(ClassMethods, FreeIsAnsweredWithoutAnEntry)
{
    t_class* c = plain_class("free");
    t_symbol* free_sym = gensym("free");
    EXPECT_EQ(class_method(c, free_sym), (method)object_free);
    EXPECT_EQ(class_mess(c, free_sym), &_mess_freemethod);
    EXPECT_EQ(class_mess(nullptr, free_sym), &_mess_nonmethod);
    EXPECT_EQ(class_mess(c, gensym("absent")), nullptr);
    EXPECT_EQ(class_method(c, gensym("absent")), (method)method_false);
    EXPECT_EQ(class_method(nullptr, gensym("absent")), (method)method_false);
    EXPECT_EQ(method_true(), 1);
    EXPECT_EQ(method_false(), 0);
}

TEST(ClassMethods, ClonableOnlyWithAnObjectCloneMethod)
{
    t_class* with = plain_class("with");
    t_class* without = plain_class("without");
    class_addmethod(with, (method)object_clone_generic, "object_clone", A_CANT, 0);
    EXPECT_EQ(class_clonable(with), 1);
    EXPECT_EQ(class_clonable(without), 0);
}

TEST(ClassAddmethod, NullClassIsRefused)
{
    EXPECT_EQ(class_addmethod(nullptr, (method)first_method, "foo", 0), -2);
}

TEST(ClassAddmethod, SelectorAddedTwiceKeepsItsPlaceAndOneMethodObject)
{
    t_class* c = plain_class("twice");
    class_addmethod(c, (method)first_method, "foo", A_LONG, 0);
    class_addmethod(c, (method)first_method, "bar", 0);
    class_addmethod(c, (method)second_method, "foo", A_SYM, A_SYM, 0);
    ASSERT_EQ(c->c_messcount, 5);
    EXPECT_EQ(c->c_messlist[2].sel, gensym("foo"));
    EXPECT_EQ(c->c_messlist[2].fn, (method)second_method);
    EXPECT_EQ(type_codes(&c->c_messlist[2]), "3,3");
    EXPECT_EQ(c->c_messlist[3].sel, gensym("bar"));
    EXPECT_EQ(c->c_messlist[4].sel, nullptr);

    t_hashtab* methods = methods_table(c);
    ASSERT_NE(methods, nullptr);
    EXPECT_EQ(hashtab_getsize(methods), 2);
    t_object* mo = nullptr;
    ASSERT_EQ(hashtab_lookup(methods, gensym("foo"), &mo), 0);
    EXPECT_EQ(method_object_getmethod((t_method_object*)mo), (method)second_method);
}

TEST(ClassAddmethod, MoreThanSevenTypeCodesAreCutWithABug)
{
    t_class* c = plain_class("codes");
    PostCapture cap;
    class_addmethod(c, (method)first_method, "seven", 1, 2, 3, 5, 6, 7, 4, 0);
    EXPECT_TRUE(cap.lines().empty());
    class_addmethod(c, (method)first_method, "eight", 1, 2, 3, 5, 6, 7, 4, 1, 0);
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].kind, 3);
    EXPECT_EQ(cap.lines()[0].text, "class_addmethod: too many args!");
    EXPECT_EQ(type_codes(class_fastmess(c, gensym("seven"))), "1,2,3,5,6,7,4");
    t_messlist* eight = class_fastmess(c, gensym("eight"));
    EXPECT_EQ(type_codes(eight), "1,2,3,5,6,7,4");
    EXPECT_EQ(eight->argtypes[7], 0);
}

TEST(ClassAddmethod, MethodObjectsOnlyLeavesTheListAlone)
{
    t_class* c = plain_class("moonly");
    c->c_flags |= CLASS_FLAG_METHODOBJECTS_ONLY;
    class_addmethod(c, (method)first_method, "foo", 0);
    EXPECT_EQ(c->c_messcount, 3);
    EXPECT_EQ(hashtab_getsize(methods_table(c)), 1);
    EXPECT_EQ(class_fastmess(c, gensym("foo")), nullptr);
    // Once registered, its methods are found through the table all the same.
    class_register(nullptr, c);
    t_messlist* foo = class_fastmess(c, gensym("foo"));
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(foo, &class_getmethod_object(c, gensym("foo"))->messlist);
    EXPECT_EQ(class_method(c, gensym("foo")), (method)first_method);
}

// From 21 entries (classname and 18 more methods) a registered class is
// looked up through its method objects; the entry found then lies in the
// method object, not in the list.
TEST(ClassFastmess, LongListsAreHashedOnlyOnceRegistered)
{
    struct Case { int methods; bool hashed; };
    const Case cases[] = {{17, false}, {18, true}, {19, true}};
    for (const auto& k : cases) {
        std::string base = "hash" + std::to_string(k.methods);
        t_class* c = plain_class(base.c_str());
        for (int i = 0; i < k.methods; i++)
            class_addmethod(c, (method)first_method, ("m" + std::to_string(i)).c_str(), 0);
        t_symbol* probe = gensym("m5");
        EXPECT_EQ(class_fastmess(c, probe), &c->c_messlist[7]) << k.methods;
        EXPECT_EQ(class_getmethod_object(c, probe), nullptr) << k.methods;

        ASSERT_EQ(class_register(gensym("nobox"), c), 0);
        t_method_object* mo = class_getmethod_object(c, probe);
        ASSERT_NE(mo, nullptr);
        t_messlist* found = class_fastmess(c, probe);
        EXPECT_EQ(found, k.hashed ? &mo->messlist : &c->c_messlist[7]) << k.methods;
        EXPECT_EQ(found->sel, probe);
        EXPECT_EQ(class_fastmess(c, gensym("absent")), nullptr);
        EXPECT_EQ(class_mess(c, gensym("m0"))->fn, (method)first_method);
    }
}

// Instances keep pointing into the message list they were made with: methods
// added once they exist must not move it from under them.
TEST(ClassAddmethod, MethodsAddedToARegisteredClassReachItsLiveInstances)
{
    for (const char* name_space : {"nobox", "box"}) {
        t_class* c = plain_class("late");
        class_addmethod(c, (method)first_method, "early", 0);
        ASSERT_EQ(class_register(gensym(name_space), c), 0);
        auto* x = (t_object*)object_alloc(c);
        ASSERT_NE(x, nullptr);
        for (int i = 0; i < 40; i++)
            class_addmethod(c, (method)second_method, ("late" + std::to_string(i)).c_str(), 0);
        EXPECT_EQ(object_class(x), c) << name_space;
        EXPECT_EQ(object_method(x, gensym("early")), (void*)1) << name_space;
        EXPECT_EQ(object_method(x, gensym("late39")), (void*)2) << name_space;
        auto* y = (t_object*)object_alloc(c);
        EXPECT_EQ(object_method(y, gensym("late0")), (void*)2) << name_space;
        object_free(y);
        object_free(x);
    }
}

TEST(ClassRegister, RefusesANullClass)
{
    EXPECT_EQ(class_register(gensym("nobox"), nullptr), -2);
}

TEST(ClassRegister, FreezesItsTablesAndCachesTheMethodObjects)
{
    t_class* c = plain_class("frozen");
    class_addmethod(c, (method)first_method, "foo", 0);
    c->c_attributes = hashtab_new(0);
    hashtab_store(c->c_attributes, gensym("size"), (t_object*)hashtab_new(3));
    EXPECT_EQ(c->c_methods, nullptr);
    ASSERT_EQ(class_register(nullptr, c), 0);
    EXPECT_NE(c->c_attributes->readonly, 0);
    EXPECT_NE(c->c_extra->readonly, 0);
    ASSERT_NE(c->c_methods, nullptr);
    EXPECT_EQ(c->c_methods, methods_table(c));
    EXPECT_NE(c->c_methods->readonly, 0);
}

TEST(ClassRegister, TakenNameInNoboxIsRefused)
{
    t_class* first = plain_class("taken");
    t_class* second = plain_class("taken");
    EXPECT_EQ(class_register(nullptr, first), 0);
    EXPECT_EQ(class_register(gensym("nobox"), second), -3);
    EXPECT_EQ(class_findbyname(nullptr, first->c_sym), first);
    EXPECT_EQ(class_namespace(first), gensym("nobox"));
    EXPECT_EQ(class_namespace(second), gensym(""));
}

TEST(ClassRegister, TakenNameInBoxIsIgnored)
{
    t_class* first = plain_class("boxtaken");
    t_class* second = plain_class("boxtaken");
    EXPECT_EQ(class_register(gensym("box"), first), 0);
    EXPECT_EQ(class_register(gensym("box"), second), 0);
    EXPECT_EQ(class_findbyname(gensym("box"), first->c_sym), first);
    EXPECT_EQ(class_namespace(first), gensym("box"));
}

TEST(ClassRegister, BoxClassGetsTheBoxFlagAndSendbox)
{
    t_class* c = plain_class("boxed");
    ASSERT_EQ(class_register(gensym("box"), c), 0);
    EXPECT_EQ(class_is_box(c), 1);
    t_messlist* sendbox = class_mess(c, gensym("sendbox"));
    ASSERT_NE(sendbox, nullptr);
    EXPECT_EQ(sendbox->fn, (method)object_sendbox);
    EXPECT_EQ(type_codes(sendbox), "8");
}

TEST(ClassRegister, BoxClassWithTheValueProtocolIsParameterEnabled)
{
    t_class* both = plain_class("valued");
    class_addmethod(both, (method)first_method, "getvalueof", A_CANT, 0);
    class_addmethod(both, (method)first_method, "setvalueof", A_CANT, 0);
    t_class* half = plain_class("halfvalued");
    class_addmethod(half, (method)first_method, "getvalueof", A_CANT, 0);
    class_register(gensym("box"), both);
    class_register(gensym("box"), half);
    EXPECT_TRUE(both->c_flags & CLASS_FLAG_PARAMETER);
    EXPECT_FALSE(half->c_flags & CLASS_FLAG_PARAMETER);
}

TEST(ClassRegister, BoxClassTakesTheCreatorsTypeCodes)
{
    t_class* c = plain_class("created");
    FakeCreator creator(c->c_sym, "\x01\x03\x02\x01\x01\x01\x01");
    class_register(gensym("box"), c);
    EXPECT_EQ(type_codes(c->c_newmess), "1,3,2,1,1,1");
}

TEST(ClassRegister, SecondNameSpaceMovesTheNamespaceExtraWithAWarning)
{
    t_class* c = plain_class("moved");
    t_symbol* a = unique_sym("space_a");
    t_symbol* b = unique_sym("space_b");
    ASSERT_EQ(class_register(a, c), 0);
    PostCapture cap;
    ASSERT_EQ(class_register(b, c), 0);
    std::string expected = std::string("warning duplicate class registration for ") +
                           c->c_sym->name + " (was " + a->name + ", registering " + b->name + ")";
    EXPECT_EQ(cap.texts(), std::vector<std::string>{expected});
    EXPECT_EQ(class_namespace(c), b);
    EXPECT_EQ(class_findbyname(a, c->c_sym), c);
    EXPECT_EQ(class_findbyname(b, c->c_sym), c);
}

TEST(ClassNamespace, ListsTheClassNamesOfANameSpace)
{
    t_symbol* ns = unique_sym("listed");
    t_class* one = plain_class("one");
    t_class* two = plain_class("two");
    class_register(ns, one);
    class_register(ns, two);
    long count = 99;
    t_symbol** names = (t_symbol**)&count;
    ASSERT_EQ(class_namespace_getclassnames(ns, &count, &names), 0);
    ASSERT_EQ(count, 2);
    EXPECT_TRUE((names[0] == one->c_sym && names[1] == two->c_sym) ||
                (names[0] == two->c_sym && names[1] == one->c_sym));
    sysmem_freeptr(names);

    ASSERT_EQ(class_namespace_getclassnames(unique_sym("empty"), &count, &names), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
}

TEST(ClassFindbyname, RemovesAnExternalSuffixAndIgnoresCaseWhenAsked)
{
    t_class* c = plain_class("found");
    class_register(nullptr, c);
    std::string name = c->c_sym->name;
    std::string upper = name;
    for (char& ch : upper)
        ch = (char)toupper((unsigned char)ch);
    EXPECT_EQ(class_findbyname(nullptr, gensym((name + ".kvo").c_str())), c);
    EXPECT_EQ(class_findbyname(nullptr, gensym(upper.c_str())), nullptr);
    EXPECT_EQ(class_findbyname_casefree(nullptr, gensym(upper.c_str())), c);
    EXPECT_EQ(class_findbyname_casefree(nullptr, gensym((upper + ".kvo").c_str())), c);
    EXPECT_EQ(class_findbyname(nullptr, gensym((name + ".txt").c_str())), nullptr);
    EXPECT_EQ(class_findbyname(gensym("box"), c->c_sym), nullptr);
    EXPECT_EQ(class_findbyname(nullptr, nullptr), nullptr);
}

TEST(ClassFindbyname, LoadsOnlyWhereTheRulesAllow)
{
    t_symbol* made = unique_sym("made");
    FakeCreator creator(made, "\x08");
    struct Case { const char* ns; t_symbol* name; long mayload; };
    const Case cases[] = {
        {"box", gensym("patcher"), 0}, {"box", gensym("p"), 0},
        {nullptr, gensym("patcher"), 0}, {nullptr, gensym("p"), 0},
        {"box", made, 0}, {nullptr, made, 0},
        {"nobox", gensym("patcher"), 1}, {"nobox", made, 1},
        {"box", unique_sym("other"), 1}, {nullptr, unique_sym("other"), 1},
    };
    for (const auto& k : cases) {
        t_symbol* ns = k.ns ? gensym(k.ns) : nullptr;
        EXPECT_EQ(class_mayload(ns, k.name), k.mayload)
            << (k.ns ? k.ns : "(null)") << " " << k.name->name;
        EXPECT_EQ(class_findbyname(ns, k.name), nullptr);
    }
}

TEST(ClassLoad, FailsWhenTheFileIsNotFound)
{
    EXPECT_EQ(class_load(unique_sym("nowhere")), -1);
    EXPECT_EQ(class_load(nullptr), -1);
}

TEST(ClassAlias, RegistersASharingCopyUnderTheNewName)
{
    t_class* c = plain_class("aliased");
    class_addmethod(c, (method)first_method, "foo", 0);
    class_register(nullptr, c);
    t_symbol* alias = unique_sym("alias");
    ASSERT_EQ(class_alias(c, alias), 0);
    t_class* a = class_findbyname(nullptr, alias);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->c_sym, alias);
    EXPECT_EQ(a->c_flags, CLASS_FLAG_ALIAS);
    EXPECT_EQ(a->c_messlist, c->c_messlist);
    EXPECT_EQ(class_namespace(a), gensym("nobox"));
    EXPECT_EQ(class_alias(c, alias), -3);
    EXPECT_EQ(class_alias(nullptr, alias), -2);
}

TEST(ClassCopy, BoxClassCopiedWithANullTargetStaysInBox)
{
    t_class* foo = plain_class("foo");
    ASSERT_EQ(class_register(gensym("box"), foo), 0);
    t_symbol* bar = unique_sym("bar");
    ASSERT_EQ(class_copy(gensym("box"), foo->c_sym, nullptr, bar), 0);
    t_class* copy = class_findbyname(gensym("box"), bar);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->c_flags & (CLASS_FLAG_ALIAS | CLASS_FLAG_BOX),
              CLASS_FLAG_ALIAS | CLASS_FLAG_BOX);
    EXPECT_EQ(copy->c_messlist, foo->c_messlist);
}

TEST(ClassCopy, MissingOrTakenNamesFail)
{
    t_class* c = plain_class("copied");
    class_register(nullptr, c);
    EXPECT_EQ(class_copy(nullptr, unique_sym("missing"), nullptr, unique_sym("x")), -1);
    EXPECT_EQ(class_copy(nullptr, c->c_sym, nullptr, nullptr), -3);
    EXPECT_EQ(class_findbyname(nullptr, c->c_sym), c);
}

// A nobox class has no sendbox; its copy into "box" adds one, which must not
// move the list the source and its instances still use.
TEST(ClassCopy, CopyIntoBoxLeavesTheSourceListInPlace)
{
    t_class* c = plain_class("source");
    class_addmethod(c, (method)first_method, "foo", 0);
    class_register(nullptr, c);
    t_messlist* list = c->c_messlist;
    auto* x = (t_object*)object_alloc(c);
    t_symbol* name = unique_sym("boxcopy");
    ASSERT_EQ(class_copy(nullptr, c->c_sym, gensym("box"), name), 0);
    EXPECT_EQ(c->c_messlist, list);
    EXPECT_EQ(c->c_messcount, 4);
    EXPECT_EQ(class_fastmess(c, gensym("sendbox")), nullptr);
    EXPECT_EQ(x->messlist, &list[1]);
    EXPECT_EQ(object_class(x), c);
    t_class* copy = class_findbyname(gensym("box"), name);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(class_fastmess(copy, gensym("sendbox")), nullptr);
    EXPECT_EQ(class_fastmess(copy, gensym("foo"))->fn, (method)first_method);
    object_free(x);
}

TEST(ClassSubclass, CopiesFlagsHooksAndEntries)
{
    t_class* super = plain_class("super", 64);
    super->c_flags = CLASS_FLAG_NOZERO;
    super->c_noinlet = 1;
    super->c_obexoffset = -1;
    class_addmethod(super, (method)first_method, "foo", A_LONG, 0);
    class_addmethod(super, (method)second_method, "bar", A_SYM, A_DEFLONG, 0);
    t_class* sub = test_keepclass(class_new(unique_name("sub"), nullptr, nullptr, 80, nullptr, 0));

    ASSERT_EQ(class_subclass(super, sub), 0);
    EXPECT_EQ(sub->c_superclass, super);
    EXPECT_EQ(sub->c_flags, CLASS_FLAG_NOZERO);
    EXPECT_EQ(sub->c_noinlet, 1);
    EXPECT_EQ(sub->c_obexoffset, -1);
    EXPECT_EQ(sub->c_newmess->fn, (method)some_new);
    EXPECT_EQ(sub->c_freefun, (method)some_free);
    ASSERT_EQ(sub->c_messcount, 5);
    EXPECT_EQ(sub->c_messlist[2].sel, gensym("foo"));
    EXPECT_EQ(type_codes(&sub->c_messlist[2]), "1");
    EXPECT_EQ(sub->c_messlist[3].fn, (method)second_method);
    EXPECT_EQ(type_codes(&sub->c_messlist[3]), "3,5");
    EXPECT_EQ(hashtab_getsize(methods_table(sub)), 2);
}

TEST(ClassSubclass, OverridingReplacesTheInheritedEntryWhereItStands)
{
    t_class* super = plain_class("base");
    class_addmethod(super, (method)first_method, "foo", 0);
    class_addmethod(super, (method)first_method, "bar", 0);
    t_class* sub = plain_class("derived");
    class_subclass(super, sub);
    class_addmethod(sub, (method)second_method, "foo", A_LONG, 0);
    ASSERT_EQ(sub->c_messcount, 5);
    EXPECT_EQ(sub->c_messlist[2].fn, (method)second_method);
    t_object* mo = nullptr;
    ASSERT_EQ(hashtab_lookup(methods_table(sub), gensym("foo"), &mo), 0);
    EXPECT_EQ(method_object_getmethod((t_method_object*)mo), (method)second_method);
    EXPECT_EQ(hashtab_getsize(methods_table(sub)), 2);
    // The superclass keeps its own.
    EXPECT_EQ(super->c_messlist[2].fn, (method)first_method);
}

namespace {

// A chain C -> B -> A, each constructor building through its superclass.
t_class* s_chain_a;
t_class* s_chain_b;
t_class* s_chain_c;

void* chain_a_new(void) { return object_alloc(s_chain_a); }
void* chain_b_new(void) { return class_super_construct(s_chain_b); }
void* chain_c_new(void) { return class_super_construct(s_chain_c); }

}  // namespace

TEST(ClassSuperConstruct, AllocatesTheMostDerivedClass)
{
    s_chain_a = test_keepclass(class_new(unique_name("chain_a"), (method)chain_a_new, nullptr, 40,
                                         nullptr, 0));
    s_chain_b = test_keepclass(class_new(unique_name("chain_b"), (method)chain_b_new, nullptr, 48,
                                         nullptr, 0));
    s_chain_c = test_keepclass(class_new(unique_name("chain_c"), (method)chain_c_new, nullptr, 56,
                                         nullptr, 0));
    class_subclass(s_chain_a, s_chain_b);
    class_subclass(s_chain_b, s_chain_c);
    for (t_class* c : {s_chain_a, s_chain_b, s_chain_c})
        ASSERT_EQ(class_register(nullptr, c), 0);

    auto* b = (t_object*)object_new(nullptr, s_chain_b->c_sym);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_class(b), s_chain_b);
    auto* c = (t_object*)object_new(nullptr, s_chain_c->c_sym);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(object_class(c), s_chain_c);
    EXPECT_EQ(class_inheritance_stack_get(), nullptr);
    object_free(b);
    object_free(c);

    EXPECT_EQ(class_super_construct(s_chain_a), nullptr);
    EXPECT_EQ(class_super_construct(nullptr), nullptr);
}

TEST(ClassSuperConstruct, TheSlotBelongsToOneThread)
{
    t_class* c = plain_class("slot");
    class_inheritance_stack_set(c);
    t_class* seen = c;
    std::thread other([&] { seen = class_inheritance_stack_get(); });
    other.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(class_inheritance_stack_get(), c);
    class_inheritance_stack_set(nullptr);
}

TEST(ClassRecord, ReadersAndNullClasses)
{
    t_class* c = plain_class("reader");
    EXPECT_EQ(class_nameget(c), c->c_sym);
    class_obexoffset_set(c, 48);
    EXPECT_EQ(class_obexoffset_get(c), 48);
    EXPECT_EQ(class_is_ui(c), 0);
    class_set_ui(c);
    EXPECT_EQ(class_is_ui(c), 1);
    EXPECT_EQ(class_is_box(c), 0);
    EXPECT_EQ(class_menufun_get(c), nullptr);

    EXPECT_EQ(class_nameget(nullptr), nullptr);
    EXPECT_EQ(class_obexoffset_get(nullptr), 0);
    EXPECT_EQ(class_is_box(nullptr), 0);
    EXPECT_EQ(class_is_ui(nullptr), 0);
    EXPECT_EQ(class_namespace(nullptr), gensym(""));
    EXPECT_EQ(class_getpath(nullptr), 0);
    EXPECT_EQ(class_setpath(nullptr, 3), -1);
}

TEST(ClassRecord, PathMakesAnExternal)
{
    t_class* c = plain_class("pathed");
    EXPECT_EQ(class_getpath(c), 0);
    EXPECT_EQ(class_isexternal(c), 0);
    ASSERT_EQ(class_setpath(c, -7), 0);
    EXPECT_EQ(class_getpath(c), -7);
    EXPECT_EQ(class_isexternal(c), 1);
    ASSERT_EQ(class_setpath(c, 0), 0);
    EXPECT_EQ(class_getpath(c), 0);

    class_setpath(c, 12);
    class_register(gensym("box"), c);
    EXPECT_EQ(classname_isexternal(c->c_sym), 1);
    EXPECT_EQ(classname_getpath(c->c_sym), 12);
    EXPECT_EQ(classname_isexternal(unique_sym("unknown")), 0);
}

// An alias shares its source's list and tables: freeing it releases only its
// own record, and the source can still be freed in full afterwards.
TEST(ClassFree, FreeingAnAliasLeavesItsSourceWhole)
{
    t_class* c = plain_class("sharing");
    class_addmethod(c, (method)first_method, "foo", 0);
    class_register(nullptr, c);
    t_symbol* name = unique_sym("shared");
    ASSERT_EQ(class_alias(c, name), 0);
    t_class* alias = class_findbyname(nullptr, name);
    t_hashtab* nobox = class_namespace_fromsym(nullptr);
    hashtab_chuckkey(nobox, name);
    EXPECT_EQ(class_free(alias), 0);
    EXPECT_EQ(class_fastmess(c, gensym("foo"))->fn, (method)first_method);
    EXPECT_EQ(class_getmethod_object(c, gensym("foo"))->messlist.fn, (method)first_method);
    hashtab_chuckkey(nobox, c->c_sym);
    EXPECT_EQ(class_free(c), 0);
}

TEST(ClassFree, ReleasesARecordAndItsTables)
{
    t_class* c = plain_class("freed");
    class_addmethod(c, (method)first_method, "foo", 0);
    class_extra_store(c, gensym("thing"), (t_object*)hashtab_new(3));
    EXPECT_EQ(class_free(c), 0);
    EXPECT_EQ(class_free(nullptr), -2);
}
