// patcher_errors_test.cpp: errors shown in the patcher window until they are
// dismissed, the window that shows them, their owners and their links.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kernel/msg_stack_internal.h"
#include "patcher/patcher_services.h"
#include "patcher/services_support.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"

namespace {

// An owner or application object that logs every message it gets.
struct t_recorder {
    t_object ob;
    // Borrowed, not owned: the vector must outlive the recorder. Several recorders may share one
    // log, which then shows the order of their messages.
    std::vector<std::string>* log;
};

// Gets the raw number the owner was registered with and joins it to the message name, so 7 is
// logged as "errordismissed 7".
void recorder_dismissed(t_recorder* x, long param)
{
    x->log->push_back("errordismissed " + std::to_string(param));
}

// Logs the selector alone and drops the arguments. A link that arrives as the message "paths"
// therefore shows up as the plain entry "paths".
void recorder_anything(t_recorder* x, t_symbol* s, long, t_atom*) { x->log->push_back(s->name); }

t_recorder* recorder_new(std::vector<std::string>* log)
{
    // The static local builds and registers the class on the first call only; later recorders
    // reuse it.
    static t_class* c = [] {
        t_class* k = class_new("errorrecorder", nullptr, nullptr, sizeof(t_recorder), nullptr, 0);
        class_addmethod(k, (method)recorder_dismissed, "errordismissed", A_CANT, 0);
        class_addmethod(k, (method)recorder_anything, "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto* x = static_cast<t_recorder*>(object_alloc(c));
    x->log = log;
    return x;
}

// Reads back one stored text. The pointer starts as null, so an index without an entry comes out
// as "(none)" and not as a stale text. The copy in the returned string stays valid after the entry
// is cleared.
std::string message_of(t_object* p, long index)
{
    t_object* obj = nullptr;
    const char* text = nullptr;
    jpatcher_get_obtrusiveerror(p, index, &obj, &text, nullptr, nullptr, nullptr, nullptr,
                                nullptr);
    return text ? text : "(none)";
}

// Turns each word into a symbol atom and sends them as one message. An empty list sends the
// selector with a count of 0.
void send_atoms(t_object* p, const char* selector, const std::vector<const char*>& words)
{
    std::vector<t_atom> av(words.size());
    for (size_t i = 0; i < words.size(); i++)
        atom_setsym(&av[i], gensym(words[i]));
    typedmess(p, gensym(selector), (short)av.size(), av.data());
}

class Errors : public ::testing::Test {
protected:
    // The view makes p the patcher whose window shows errors, and it writes what it is told to
    // heard_.
    void SetUp() override { view_ = view_new(p.obj, &heard_); }
    void TearDown() override
    {
        // Tests may leave entries behind, so they are cleared here while the patcher and its view
        // still exist.
        jpatcher_clearall_obtrusiveerrors(p.obj);
        view_free(p.obj, view_);
    }
    ServicePatcher p;
    t_testview* view_ = nullptr;
    // Destroyed before p, since members go in reverse order. The view that writes here must be
    // gone by then, which is why TearDown frees it.
    std::vector<std::string> heard_;
};

}  // namespace

// Three reports give two entries: the second repeats the text of the first for the same box and is
// dropped, while the third has a new text.
TEST_F(Errors, OneEntryPerText)
{
    t_object* box = p.box("obj-1", "t b");
    jpatcher_error_obtrusive(p.obj, held(box), "first", nullptr, nullptr, nullptr);
    jpatcher_error_obtrusive(p.obj, held(box), "first", nullptr, nullptr, nullptr);
    jpatcher_error_obtrusive(p.obj, held(box), "second", nullptr, nullptr, nullptr);
    ASSERT_EQ(jpatcher_obtrusiveerror_count(p.obj), 2);
    EXPECT_EQ(message_of(p.obj, 0), "first");
    EXPECT_EQ(message_of(p.obj, 1), "second");
    // With two entries the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(message_of(p.obj, 2), "(none)");
    t_object* obj = nullptr;
    jpatcher_get_obtrusiveerror(p.obj, 0, &obj, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr);
    EXPECT_EQ(obj, held(box));
    // Two pairs for three reports: the repeated text neither announces an error nor shows the
    // window again.
    EXPECT_EQ(heard_, (std::vector<std::string>{"obtrusiveerror", "vis", "obtrusiveerror", "vis"}));
}

// Only the outermost patcher has a view. An error reported two levels down climbs past inner,
// which has none either, and is stored at the top.
TEST_F(Errors, ASubpatcherWithoutAWindowUsesTheNearestEnclosingOne)
{
    t_object* holder = p.box("obj-1", "p inner");
    t_object* inner = jpatcher_subpatcherfrombox(holder);
    ASSERT_NE(inner, nullptr);
    t_object* deeper = jpatcher_subpatcherfrombox(make_box(inner, "obj-2", "p deeper"));
    ASSERT_NE(deeper, nullptr);
    jpatcher_error_obtrusive(deeper, nullptr, "deep trouble", nullptr, nullptr, nullptr);
    EXPECT_EQ(jpatcher_obtrusiveerror_count(deeper), 0);
    EXPECT_EQ(jpatcher_obtrusiveerror_count(inner), 0);
    ASSERT_EQ(jpatcher_obtrusiveerror_count(p.obj), 1);
    EXPECT_EQ(message_of(p.obj, 0), "deep trouble");
    EXPECT_EQ(heard_.back(), "vis");
}

TEST_F(Errors, DismissingTellsTheOwnerOnlyWhileItLives)
{
    // Shared by both recorders, so a message to the wrong one would show up too.
    std::vector<std::string> told;
    t_recorder* kept = recorder_new(&told);
    t_recorder* gone = recorder_new(&told);
    // Entry 0 names the same object as the source of the error and as its owner. Entry 1 has no
    // source, but an owner, a link and a hint.
    jpatcher_error_obtrusive_owner(p.obj, &gone->ob, "from gone", &gone->ob, 3, nullptr, nullptr,
                                   nullptr);
    jpatcher_error_obtrusive_owner(p.obj, nullptr, "from kept", &kept->ob, 7, "more", "kiv:paths",
                                   gensym("hint"));
    // Freed while entry 0 still refers to it. The entry must survive with both references reading
    // as null and its number 3 unchanged.
    object_free(gone);

    // Non-null start values, so a null found afterwards proves that the call wrote it.
    t_object* obj = (t_object*)1;
    t_object* owner = (t_object*)1;
    long param = -1;
    jpatcher_get_obtrusiveerror(p.obj, 0, &obj, nullptr, &owner, &param, nullptr, nullptr,
                                nullptr);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(param, 3);

    // Nobody is left to tell about this one. Removing it moves the entry of the living owner from
    // index 1 to index 0.
    jpatcher_clear_obtrusiveerror(p.obj, 0);
    EXPECT_TRUE(told.empty());
    ASSERT_EQ(jpatcher_obtrusiveerror_count(p.obj), 1);

    const char *linktext = nullptr, *hyperlink = nullptr;
    t_symbol* hint = nullptr;
    jpatcher_get_obtrusiveerror(p.obj, 0, &obj, nullptr, &owner, &param, &linktext, &hyperlink,
                                &hint);
    EXPECT_EQ(owner, &kept->ob);
    EXPECT_STREQ(linktext, "more");
    EXPECT_STREQ(hyperlink, "kiv:paths");
    EXPECT_EQ(hint, gensym("hint"));
    // Clearing everything counts as dismissing too, so the remaining owner hears its number 7. It
    // must still be alive here, hence its release at the end.
    jpatcher_clearall_obtrusiveerrors(p.obj);
    EXPECT_EQ(told, (std::vector<std::string>{"errordismissed 7"}));
    EXPECT_EQ(jpatcher_obtrusiveerror_count(p.obj), 0);
    // The list itself is gone as well, not merely empty.
    EXPECT_EQ(p->obtrusiveerrors, nullptr);
    object_free(kept);
}

// A text and a link are both needed, so zero atoms or one atom make no entry. With three, the last
// is the link and the first two are joined by a space into "look here".
TEST_F(Errors, ErrorWithLinkTakesTheLastAtomAsTheLink)
{
    send_atoms(p.obj, "errorwithlink", {});
    send_atoms(p.obj, "errorwithlink", {"alone"});
    EXPECT_EQ(jpatcher_obtrusiveerror_count(p.obj), 0);
    send_atoms(p.obj, "errorwithlink", {"look", "here", "kiv:paths"});
    ASSERT_EQ(jpatcher_obtrusiveerror_count(p.obj), 1);
    const char *text = nullptr, *link = nullptr;
    // The link is read from the slot that returned the link text "more" in the dismissal test.
    jpatcher_get_obtrusiveerror(p.obj, 0, nullptr, &text, nullptr, nullptr, &link, nullptr,
                                nullptr);
    EXPECT_STREQ(text, "look here");
    EXPECT_STREQ(link, "kiv:paths");
}

TEST_F(Errors, OnlyAllowedLinksReachTheApplicationObject)
{
    std::vector<std::string> heard;
    t_recorder* app = recorder_new(&heard);
    // The symbol is shared by the whole process, so its old binding is saved here and put back
    // before the recorder is freed.
    t_object* old = static_cast<t_object*>(gensym("kiv")->thing);
    gensym("kiv")->thing = &app->ob;
    SyslogCapture log;
    const std::string huge = "kiv:" + std::string(100000, 'q');
    // Only the first two may pass. "kiv:paths now" shows that an allowed word at the start is not
    // enough, and "paths" that the prefix is required.
    for (const char* link : {"kiv:paths", "kiv:externs", "kiv:quit", "kiv:", "kiv:paths now",
                             "http://example.invalid/", "paths"})
        jpatcher_obtrusiveerror_linkclicked(p.obj, nullptr, gensym(link));
    jpatcher_obtrusiveerror_linkclicked(p.obj, nullptr, gensym(huge.c_str()));
    jpatcher_obtrusiveerror_linkclicked(p.obj, nullptr, nullptr);
    gensym("kiv")->thing = old;
    // The prefix is stripped: "kiv:paths" arrives as the message "paths".
    EXPECT_EQ(heard, (std::vector<std::string>{"paths", "externs"}));
    const std::string logged = log.text();
    // The newline in each search string ties the match to the end of a log line. Without it "kiv:"
    // would also be found inside the other refused links.
    for (const char* refused : {"kiv:quit\n", "kiv:\n", "kiv:paths now\n"})
        EXPECT_NE(logged.find(refused), std::string::npos) << refused;
    EXPECT_EQ(logged.find("example.invalid"), std::string::npos);
    EXPECT_LT(logged.size(), 2000u);  // the long link is cut in the log
    object_free(app);
}

TEST_F(Errors, TextsOfAnyLengthAreKeptWhole)
{
    const std::string huge(200000, 'x');
    // All three strings have 200,000 characters; the message is the one read back and compared.
    jpatcher_error_obtrusive(p.obj, nullptr, huge.c_str(), huge.c_str(), huge.c_str(), nullptr);
    ASSERT_EQ(jpatcher_obtrusiveerror_count(p.obj), 1);
    EXPECT_EQ(message_of(p.obj, 0), huge);
}

// Without a view there is no window to show the error in, so the "error" message ends up as one
// console line of kind 1.
TEST(ErrorsWithoutViews, ErrorPostsAConsoleErrorAndKeepsNoEntry)
{
    ServicePatcher p;
    PostCapture posts;
    send_atoms(p.obj, "error", {"hello"});
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "hello");
    EXPECT_EQ(posts.lines()[0].kind, 1);
    EXPECT_EQ(jpatcher_obtrusiveerror_count(p.obj), 0);
}

TEST(CloseCheck, AnObjectTheDebuggerHoldsKeepsThePatcherOpen)
{
    ServicePatcher p;
    t_object* inner = jpatcher_subpatcherfrombox(p.box("obj-1", "p inner"));
    ASSERT_NE(inner, nullptr);
    t_object* deep = make_box(inner, "obj-2", "t b");
    t_object* held_here = p.box("obj-3", "t b");
    // Asked before the message stack is set up: nothing is held, so closing is allowed.
    EXPECT_EQ(jpatcher_forbidclose(p.obj), nullptr);

    msg_stack_init();
    t_msg_stack* stack = msg_stack_current();
    ASSERT_NE(stack, nullptr);
    // Boxes inside subpatchers are not searched.
    msg_stack_push(stack, held(deep), gensym("bang"), 0, nullptr);
    EXPECT_EQ(jpatcher_forbidclose(p.obj), nullptr);
    msg_stack_push(stack, held(held_here), gensym("bang"), 0, nullptr);
    // Starts after the earlier checks, so the single line counted below comes from the refused
    // close alone.
    PostCapture posts;
    // The answer is the object inside the box, not the box. The frame of the deeper object is
    // still on the stack and is passed over.
    EXPECT_EQ(jpatcher_forbidclose(p.obj), held(held_here));
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text,
              "patcher cannot be closed because objects are in use by debugger");
    // Emptying the stack lifts the refusal at once; no other state keeps the patcher open.
    msg_stack_popall(stack);
    EXPECT_EQ(jpatcher_forbidclose(p.obj), nullptr);
}
