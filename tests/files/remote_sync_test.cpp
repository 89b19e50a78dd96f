// remote_sync_test.cpp: the object that keeps a peer's search path in step
// with ours, against a recording peer listening where our server says the
// peer is.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "files/pathlists_internal.h"
#include "files/remote_pathsync_internal.h"
#include "files/temp_tree.h"
#include "kiv/atomarray.h"
#include "kiv/kernel.h"
#include "kiv/typed_calls.h"
#include "kiv/remote.h"
#include "params/remote_internal.h"
#include "support/remote_peer.h"

namespace {

// What the peer was sent: selector, path name, long.
struct Sent {
    std::string selector;
    // Empty when the message carried no path, so a missing argument shows up as a mismatch instead
    // of being read past the end.
    std::string name;
    // For addpath this is the flag for taking subfolders, 1 or 0; removepath carries 0. A message
    // without it is recorded as -1, which neither of them sends.
    long value;
    bool operator==(const Sent& o) const { return selector == o.selector && name == o.name && value == o.value; }
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison of s_sent prints
// readable messages rather than raw bytes.
void PrintTo(const Sent& s, std::ostream* os) { *os << s.selector << " " << s.name << " " << s.value; }

// What the peer heard, from its thread; read on the main thread after the
// exchange that carried it.
std::mutex s_heard_lock;
std::vector<Sent> s_sent;
std::vector<std::string> s_asked;   // the names the peer was asked to bind
std::vector<long> s_sent_to;        // the ids the messages named
constexpr long kPeerId = 7;         // the id the peer gives "peerpaths"

// Runs on the peer's thread. Each branch records what it heard before it replies, so once the
// reply has arrived the record is there for the test to read. The lock is held throughout.
void recording_answer(t_object* conn, t_symbol* s, long ac, t_atom* av)
{
    using remote_test::along;
    std::lock_guard<std::mutex> hold(s_heard_lock);
    if (s == gensym("object_get")) {
        std::string name = ac > 0 && atom_gettype(av) == A_SYM ? atom_getsym(av)->name : "";
        s_asked.push_back(name);
        bool known = name == "peerpaths";
        // The reply is a status and an id: 0 and 7 for "peerpaths", -1 and 0 for any other name,
        // which leaves the asker with nothing to address.
        remote_test::respond(conn, s, {along(known ? 0 : -1), along(known ? kPeerId : 0)});
    } else if (s == gensym("object_method_typed") && ac >= 2) {
        // The atoms are the target's id, the selector, the path name and the long, as in 7,
        // addpath, a folder's name, 1.
        s_sent_to.push_back((long)atom_getlong(av));
        // EXPECT rather than ASSERT: a wrong count is reported, but the message is still recorded
        // and answered. That is why the lines below check ac again.
        EXPECT_EQ(ac, 4);
        s_sent.push_back({atom_getsym(av + 1)->name, ac > 2 ? atom_getsym(av + 2)->name : "",
                          ac > 3 ? (long)atom_getlong(av + 3) : -1});
        remote_test::respond(conn, s, {along(0), along(0)});
    } else {
        remote_test::respond(conn, s, {along(0)});
    }
}

t_atom sym(const std::string& s)
{
    t_atom a;
    atom_setsym(&a, gensym(s.c_str()));
    return a;
}

t_atom num(long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

// The tests work on the process-wide search list and a real server, so the fixture copies the list
// first and puts the copy back. Objects should come from make(), which has TearDown free them.
class RemoteSync : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tree.root().empty());
        // The records are globals and outlive a fixture; without this a test would see the
        // messages of the one before it.
        s_sent.clear();
        s_asked.clear();
        s_sent_to.clear();
        // Our server names the peer's socket; the recording peer listens there.
        kivserver_start(kivserver_new(), nullptr, 0, nullptr);
        // The address comes from the running server, so the server has to be started before the
        // peer can listen there.
        t_symbol* url = kivserver_getremoteurl();
        ASSERT_NE(url, nullptr);
        ASSERT_TRUE(peer_.listen_local(url->name, recording_answer));
        path_dropcache();
        // The roots path_init built stay; ours go again afterwards.
        path_copylist(g_pathlist_search, &saved_search_);
    }
    void TearDown() override
    {
        // Objects go first: with no instance left, nothing announces the changes made below to the
        // search list.
        for (t_object* x : made_)
            object_free(x);
        // Asked for afresh because a test may already have freed the server itself.
        if (void* server = kivserver_getinstance())
            kivserver_free(server);
        // Frees the list the test changed, roots built by path_init included; the copy made in
        // SetUp then takes its place and belongs to the global again.
        path_freelist(g_pathlist_search);
        g_pathlist_search = saved_search_;
        path_buildcache();
    }

    // Creates the object as a message would, with args as its typed arguments. A failed creation
    // returns null and is not kept for TearDown; the cast is there because the call takes
    // non-const atoms.
    t_object* make(const std::vector<t_atom>& args)
    {
        auto* x = (t_object*)object_new_typed(gensym("nobox"), gensym("remotekivpathsync"), (long)args.size(),
                                             const_cast<t_atom*>(args.data()));
        if (x)
            made_.push_back(x);
        return x;
    }
    // For tests that look at what happens after an object goes. Taking it out of made_ keeps
    // TearDown from freeing it twice; x must have come from make(), since erasing end() is
    // undefined.
    void free_made(t_object* x)
    {
        object_free(x);
        made_.erase(std::find(made_.begin(), made_.end(), x));
    }

    // Returns the method's own error code. The arguments are a copy because the call takes them as
    // non-const, and a caller that doesn't want the result can leave rv out.
    static t_kiv_err call(t_object* x, const char* selector, std::vector<t_atom> args, t_atom* rv = nullptr)
    {
        t_atom unused;
        return object_method_typed(x, gensym(selector), (long)args.size(), args.data(), rv ? rv : &unused);
    }

    // The path name the kernel gives a folder, found through its id and an empty file name; this
    // is the form in which names are sent. Empty on failure.
    static std::string name_of(const std::string& posix)
    {
        char out[PATH_NAME_SIZE];
        return path_topathname(posix_folder_id(posix), "", out) ? "" : out;
    }

    TempTree tree;
    remote_test::Peer peer_;

private:
    t_pathlink* saved_search_ = nullptr;
    std::vector<t_object*> made_;
};

TEST_F(RemoteSync, GetallpathsListsEveryRootWithItsFlagAndNoSubfolders)
{
    std::string deep = tree.folder("deep");
    tree.folder("deep/sub");
    std::string flat = tree.folder("flat");
    // The last argument asks for subfolders: deep brings deep/sub into the list as a node of its
    // own, flat comes in alone.
    path_build(&g_pathlist_search, posix_folder_id(deep), 1);
    path_build(&g_pathlist_search, posix_folder_id(flat), 0);
    // Every root of the list, those path_init built first among them.
    std::vector<std::string> expected;
    char name[PATH_NAME_SIZE];
    // A root's node has its own id as l_root. The node for deep/sub has deep as its root, so it is
    // passed over and must not appear in the answer.
    for (t_pathlink* n = g_pathlist_search; n; n = n->l_next)
        if (n->l_path == n->l_root && path_topathname(n->l_path, "", name) == 0)
            expected.push_back(std::string(name) + " " + std::to_string(n->l_recursive));
    ASSERT_EQ(path_topathname(path_getapppath(), "", name), 0);
    // The application's folder has to be among the roots, with subfolders, so the comparison below
    // covers more than the two folders added here.
    ASSERT_NE(std::find(expected.begin(), expected.end(), std::string(name) + " 1"), expected.end());

    t_object* x = make({sym("peerpaths")});
    ASSERT_NE(x, nullptr);
    t_atom rv;
    ASSERT_EQ(call(x, "getallpaths", {}, &rv), 0);
    ASSERT_EQ(atom_gettype(&rv), A_OBJ);
    auto* array = (t_atomarray*)atom_getobj(&rv);
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms(array, &ac, &av);
    std::vector<std::string> got;
    // The array holds name and flag by turns, so four atoms make two strings. They are copied out
    // before the array, which the caller owns, is freed.
    for (long i = 0; i + 1 < ac; i += 2)
        got.push_back(std::string(atom_getsym(av + i)->name) + " " + std::to_string(atom_getlong(av + i + 1)));
    object_free(array);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got.end()[-2], name_of(deep) + " 1");
    EXPECT_EQ(got.end()[-1], name_of(flat) + " 0");
    EXPECT_TRUE(s_sent.empty());
}

TEST_F(RemoteSync, APeersChangesAreNotSentBack)
{
    std::string theirs = tree.folder("theirs");
    tree.folder("theirs/sub");
    t_object* x = make({sym("peerpaths")});
    ASSERT_EQ(call(x, "addpath", {sym(theirs), num(1)}), 0);
    // Looks the folder up in the search list by its id; null means it is not listed.
    t_pathlink* node = path_topathlink(posix_folder_id(theirs));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->l_recursive, 1);
    EXPECT_NE(path_topathlink(posix_folder_id(theirs + "/sub")), nullptr);
    // Added here too: it is listed already, so nothing is sent either.
    path_addnamed(PATHLIST_SEARCH, theirs.c_str(), 1, 0);
    ASSERT_EQ(call(x, "removepath", {sym(theirs)}), 0);
    EXPECT_EQ(path_topathlink(posix_folder_id(theirs)), nullptr);
    EXPECT_EQ(path_topathlink(posix_folder_id(theirs + "/sub")), nullptr);
    EXPECT_TRUE(s_sent.empty());
}

TEST_F(RemoteSync, LocalRootsAreAnnouncedOnceWithoutTheirSubfolders)
{
    std::string ours = tree.folder("ours");
    tree.folder("ours/a");
    tree.folder("ours/a/b");
    // The object must exist before the build, since it only announces changes that happen while it
    // lives.
    make({sym("peerpaths")});
    path_build(&g_pathlist_search, posix_folder_id(ours), 1);
    // The build lists three folders, ours, ours/a and ours/a/b, yet one message goes out, for the
    // root; its 1 lets the peer find the subfolders itself.
    EXPECT_EQ(s_sent, (std::vector<Sent>{{"addpath", name_of(ours), 1}}));
    // Only the messages are cleared. s_asked and s_sent_to go on, so the checks at the end cover
    // both changes.
    s_sent.clear();
    path_removepath(posix_folder_id(ours));
    EXPECT_EQ(s_sent, (std::vector<Sent>{{"removepath", name_of(ours), 0}}));
    // The peer's object is bound once, on first use, and named by its id.
    EXPECT_EQ(s_asked, std::vector<std::string>{"peerpaths"});
    EXPECT_EQ(s_sent_to, (std::vector<long>{kPeerId, kPeerId}));
}

TEST_F(RemoteSync, WithoutARemoteIdOrAPeerNothingIsSent)
{
    std::string one = tree.folder("one");
    std::string two = tree.folder("two");
    make({});
    path_build(&g_pathlist_search, posix_folder_id(one), 0);
    path_removepath(posix_folder_id(one));
    // Without a remote id the peer is not even asked to bind a name.
    EXPECT_TRUE(s_asked.empty());
    // An id with no server of ours: no peer address, nothing sent.
    kivserver_free(kivserver_getinstance());
    make({sym("peerpaths")});
    path_build(&g_pathlist_search, posix_folder_id(two), 0);
    path_removepath(posix_folder_id(two));
    EXPECT_TRUE(s_sent.empty());
    EXPECT_EQ(kivserver_getremoteurl(), nullptr);
}

TEST_F(RemoteSync, TheNewestInstanceIsToldAndItsIdIsBoundWhileItLives)
{
    t_object* older = make({sym("elsewhere")});
    t_object* newer = make({sym("peerpaths")});
    EXPECT_EQ((t_object*)remotekivpathsync_getsingleton(), newer);
    t_symbol* id = object_attr_getsym(newer, gensym("localobjid"));
    ASSERT_NE(id, nullptr);
    // The local id is a symbol whose thing is the object, so a message to that name reaches it.
    // The symbol outlives the object, which lets the test read it again after the free.
    EXPECT_EQ(id->thing, newer);
    EXPECT_EQ(object_attr_getsym(newer, gensym("remoteobjid")), gensym("peerpaths"));
    EXPECT_NE(object_attr_getsym(older, gensym("localobjid")), id);

    std::string folder = tree.folder("f");
    path_build(&g_pathlist_search, posix_folder_id(folder), 0);
    // Two instances are alive but one message is sent, to the newer one's peer object.
    EXPECT_EQ(s_sent.size(), 1u);
    // Freeing the older one first shows that an instance which is no longer the current one leaves
    // the singleton alone; only then does the newer one go and clear it.
    free_made(older);
    EXPECT_EQ((t_object*)remotekivpathsync_getsingleton(), newer);
    free_made(newer);
    EXPECT_EQ(remotekivpathsync_getsingleton(), nullptr);
    EXPECT_EQ(id->thing, nullptr);
    path_removepath(posix_folder_id(folder));
    // Still the one message from the build: with no instance left, the removal is not announced.
    EXPECT_EQ(s_sent.size(), 1u);
}

TEST_F(RemoteSync, MessagesWithoutArgumentsAreRefusedAndPairsMustBeWhole)
{
    std::string a = tree.folder("a");
    std::string b = tree.folder("b");
    tree.folder("b/sub");
    t_object* x = make({sym("peerpaths")});
    EXPECT_EQ(call(x, "addpath", {}), -1);
    EXPECT_EQ(call(x, "removepath", {}), -1);
    // A folder that does not exist is no error to the sender, unlike a message with no arguments
    // at all.
    EXPECT_EQ(call(x, "addpath", {sym(tree.path("missing"))}), 0);
    // Five atoms: a with 0, b with 1, and a name with no flag after it. The call still succeeds
    // and both whole pairs take effect.
    ASSERT_EQ(call(x, "addpaths", {sym(a), num(0), sym(b), num(1), sym(tree.path("odd"))}), 0);
    ASSERT_NE(path_topathlink(posix_folder_id(a)), nullptr);
    EXPECT_EQ(path_topathlink(posix_folder_id(a))->l_recursive, 0);
    EXPECT_NE(path_topathlink(posix_folder_id(b + "/sub")), nullptr);
    EXPECT_TRUE(s_sent.empty());
}

}  // namespace
