// string_object_test.cpp: the string object's growth rule, chopping, value
// text and atoms, cloning and the blob.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "kiv/kernel.h"
#include "kiv/string_object.h"
#include "object/string_object_internal.h"
#include "support/atom_builders.h"

namespace {

// Deleter that ends a string with object_free, so a test that stops early at a failed ASSERT still
// releases its strings.
struct StringFree {
    void operator()(t_string* x) const { object_free(x); }
};
using String = std::unique_ptr<t_string, StringFree>;

// Turns a missing text into "<null>", since a std::string must not be built from a null pointer.
// This also keeps a string without text distinct from an empty one.
std::string text_of(t_string* x)
{
    const char* text = string_getptr(x);
    return text ? text : "<null>";
}

}  // namespace

TEST(StringObject, CapacityIsTheLengthPlusOneThenGrowsBy512BeyondTheNeed)
{
    String x(string_new("ab"));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->s_size, 3);
    // Growth adds the appended length and 512 to the old size: 3 + 10 + 512 = 525.
    string_append(x.get(), "0123456789");
    EXPECT_EQ(x->s_size, 525);
    EXPECT_EQ(text_of(x.get()), "ab0123456789");
    // Room is left now: a small append keeps the block.
    string_append(x.get(), "cd");
    // 14 characters and the terminator take 15 of the 525 bytes, so the size stays as it was.
    EXPECT_EQ(x->s_size, 525);
    EXPECT_EQ(text_of(x.get()), "ab0123456789cd");
}

// Texts short enough live in the object; each change that needs more room,
// or a new block, leaves the text whole and frees nothing twice.
TEST(StringObject, ShortAndLongTextsGrowAndGoTheSameWay)
{
    // With their terminators these take 16 and 17 bytes, so the loop runs the same steps on no
    // characters and on both sides of a 16-byte size.
    const std::string fits(15, 'a');
    const std::string longer(16, 'b');
    for (const std::string& start : {std::string(), fits, longer}) {
        String x(string_new(start.c_str()));
        EXPECT_EQ(x->s_size, (t_atom_long)start.size() + 1);
        string_append(x.get(), "!");
        EXPECT_EQ(text_of(x.get()), start + "!");
        String y(string_new(start.c_str()));
        string_reserve(y.get(), 40);
        EXPECT_EQ(text_of(y.get()), start);
        String z(string_new(start.c_str()));
        // The clone is taken before z changes; if the two shared their text, copy would read
        // "other" below.
        String copy((t_string*)object_clone((t_object*)z.get()));
        string_setvaluetext(z.get(), "other");
        EXPECT_EQ(text_of(copy.get()), start);
        // The block is not freed here, because string_setptr hands it over to copy.
        char* block = sysmem_newptr(8);
        strcpy(block, "taken");
        string_setptr(copy.get(), block);
        // Comparing addresses shows that the block itself is kept, not a copy of its text.
        EXPECT_EQ(string_getptr(copy.get()), block);
    }
}

TEST(StringObject, StringWithoutTextActsAsEmpty)
{
    String x(string_new(nullptr));
    ASSERT_TRUE(x);
    EXPECT_EQ(string_getptr(x.get()), nullptr);
    // No text at all counts as size 0, whereas the empty text "" has size 1 for its terminator.
    EXPECT_EQ(x->s_size, 0);
    string_chop(x.get(), 2);
    string_append(x.get(), "x");
    EXPECT_EQ(text_of(x.get()), "x");
    // The old size was 0, without even a terminator counted, so the sum is 0 + 1 + 512 = 513.
    EXPECT_EQ(x->s_size, 513);
}

TEST(StringObject, ChopRemovesBytesFromTheEnd)
{
    struct Case { long count; const char* after; };
    // A count beyond the three characters empties the text, and a negative count removes nothing.
    const Case cases[] = {{5, ""}, {3, ""}, {1, "ab"}, {0, "abc"}, {-2, "abc"}};
    for (const Case& c : cases) {
        String x(string_new("abc"));
        string_chop(x.get(), c.count);
        EXPECT_EQ(text_of(x.get()), c.after) << c.count;
        // Chopping shortens the text but not the capacity, which stays at 3 + 1 whatever the
        // count.
        EXPECT_EQ(x->s_size, 4);
    }
}

TEST(StringObject, ReserveOnlyGrows)
{
    String x(string_new("abc"));
    string_reserve(x.get(), 2);
    // A request below the present size of 4 is ignored.
    EXPECT_EQ(x->s_size, 4);
    string_reserve(x.get(), 100);
    // Reserving gives exactly the size asked for, without the extra 512 that an append adds.
    EXPECT_EQ(x->s_size, 100);
    EXPECT_EQ(text_of(x.get()), "abc");
    String empty(string_new(nullptr));
    string_reserve(empty.get(), 10);
    // Reserving room for a string without text gives it an empty text, so the result is "" and not
    // "<null>".
    EXPECT_EQ(text_of(empty.get()), "");
}

TEST(StringObject, SetPtrTakesOwnershipOfTheBlock)
{
    String x(string_new("old"));
    char* block = sysmem_newptr(64);
    strcpy(block, "new text");
    string_setptr(x.get(), block);
    EXPECT_EQ(string_getptr(x.get()), block);
    // The size is taken from the text, 8 characters plus the terminator, and not from the 64-byte
    // block.
    EXPECT_EQ(x->s_size, 9);
}

TEST(StringObject, ValueTextIntoANewBlockOrABoundedBuffer)
{
    String x(string_new("hello"));
    // A zero size with a null text asks for a new block, which the caller must free. The size that
    // comes back counts the terminator: 5 + 1 = 6.
    long size = 0;
    char* text = nullptr;
    EXPECT_EQ(string_getvaluetext(x.get(), &size, &text), 0);
    EXPECT_EQ(size, 6);
    EXPECT_STREQ(text, "hello");
    EXPECT_NE(text, string_getptr(x.get()));
    sysmem_freeptr(text);

    char small[4];
    text = small;
    // With a buffer passed in, size is its room: 4 bytes hold "hel" and the terminator, and the
    // rest is cut.
    size = sizeof small;
    EXPECT_EQ(string_getvaluetext(x.get(), &size, &text), 0);
    EXPECT_STREQ(small, "hel");

    EXPECT_EQ(string_setvaluetext(x.get(), "other"), 0);
    EXPECT_EQ(text_of(x.get()), "other");
    // Setting a text sizes it exactly, 5 + 1, with no spare room.
    EXPECT_EQ(x->s_size, 6);
}

TEST(StringObject, AtomsBecomeTextAndTextBecomesAtoms)
{
    String x(string_new(""));
    t_atom atoms[] = {L(1), F(2.5), S("three")};
    EXPECT_EQ(string_setvalueof(x.get(), 3, atoms), 0);
    EXPECT_EQ(text_of(x.get()), "1 2.5 three");
    // The size must agree with the allocated block, since later appends rely on it to tell whether
    // the text still fits.
    EXPECT_EQ(x->s_size, (t_atom_long)sysmem_ptrsize(x->s_text));

    // A zero count and a null array ask for the atoms to be allocated; they are freed below with
    // sysmem_freeptr.
    long ac = 0;
    t_atom* av = nullptr;
    EXPECT_EQ(string_getvalueof(x.get(), &ac, &av), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(atom_getlong(av), 1);
    EXPECT_EQ(atom_getfloat(av + 1), 2.5);
    EXPECT_EQ(atom_getsym(av + 2), gensym("three"));
    sysmem_freeptr(av);
}

TEST(StringObject, CloneHasItsOwnText)
{
    String x(string_new("shared?"));
    String y((t_string*)object_clone((t_object*)x.get()));
    ASSERT_TRUE(y);
    EXPECT_NE(string_getptr(y.get()), string_getptr(x.get()));
    EXPECT_EQ(text_of(y.get()), "shared?");
    EXPECT_EQ(y->s_size, 8);
    string_append(y.get(), "!");
    EXPECT_EQ(text_of(x.get()), "shared?");
}

TEST(StringObject, BlobRoundTrip)
{
    String x(string_new("blob text"));
    t_handle h = nullptr;
    ASSERT_EQ(string_serializeblob(x.get(), &h), 0);
    // The handle holds the nine characters and the terminator.
    EXPECT_EQ(sysmem_handlesize(h), 10);
    EXPECT_STREQ(*h, "blob text");
    // Without a place to store the handle the call fails with -1.
    EXPECT_EQ(string_serializeblob(x.get(), nullptr), -1);

    String y(string_new(nullptr));
    EXPECT_EQ(string_deserializeblob(y.get(), sysmem_handlesize(h), *h), 0);
    EXPECT_EQ(text_of(y.get()), "blob text");
    EXPECT_EQ(y->s_size, 10);
    sysmem_freehandle(h);

    // The length bounds the copy and the terminator stays inside it.
    EXPECT_EQ(string_deserializeblob(y.get(), 4, "abcdef"), 0);
    // Of the 4 bytes allowed, three go to "abc" and the last to the terminator, so "d" is dropped.
    EXPECT_EQ(text_of(y.get()), "abc");
}

TEST(StringObject, BlobWithoutRoomForTheTerminatorIsRefused)
{
    String x(string_new("kept"));
    EXPECT_EQ(string_deserializeblob(x.get(), 0, "abc"), -2);
    EXPECT_EQ(string_deserializeblob(x.get(), 3, nullptr), -2);
    // Both refusals must come before the old text is touched.
    EXPECT_EQ(text_of(x.get()), "kept");
}

TEST(StringObject, MadeAndDrivenByName)
{
    string_initclass();  // a second start-up changes nothing
    t_object* x = (t_object*)object_new(gensym("nobox"), gensym("string"), "by name");
    ASSERT_TRUE(x);
    object_method(x, gensym("append"), "!");
    EXPECT_STREQ((const char*)object_method(x, gensym("getptr")), "by name!");
    t_atom a;
    atom_setobj(&a, x);
    EXPECT_TRUE(atomisstring(&a));
    // An atom that holds a string object reads as the symbol of its current text, including the
    // appended "!".
    EXPECT_EQ(atom_getsym(&a), gensym("by name!"));
    // This object is held by a plain pointer, not by String, so it has to be freed by hand.
    object_free(x);
}

TEST(StringObject, StringWithoutTextReadsAsTheEmptySymbol)
{
    String x(string_new(nullptr));
    t_atom a;
    atom_setobj(&a, x.get());
    // string_getptr gives null for such a string, but read through an atom it gives a valid, empty
    // symbol.
    EXPECT_EQ(atom_getsym(&a), gensym(""));
}
