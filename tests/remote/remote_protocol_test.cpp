// remote_protocol_test.cpp: the remote messages' bytes, written and read
// through in-memory connections: the header's fields and their order, the
// bounds on lines and bodies, and the reasons a read gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/atom_format.h"
#include "kiv/kernel.h"
#include "kiv/memory.h"
#include "params/remote_internal.h"
#include "support/remote_peer.h"

namespace {

using namespace remote_test;

// One row of the write test: what goes into kivremote_sendmessage and the exact bytes that must
// come out. The expected bytes are a std::string because some hold a zero byte, which would end a
// C string early.
struct WriteCase {
    const char* name;
    const char* selector;
    std::vector<t_atom> args;
    t_atom_long flags;
    std::string body;
    std::string bytes;
};

TEST(RemoteProtocol, WritesTheHeaderFieldsInOrderThenTheArgumentsAndTheBody)
{
    using namespace std::string_literals;
    // The rows fix when a field appears. Flags and content-length are written when they are not
    // zero, in that order and before the message. Argument text is closed by a zero byte ahead of
    // the line end, and a message without arguments has none. In the second row the body "hello"
    // counts as 5; the line end after it is not counted.
    const WriteCase cases[] = {
        {"no arguments", "object_get", {}, 0, "", "remote message object_get\r\n"},
        {"flags and body",
         "m",
         {along(1)},
         1,
         "hello",
         "remote flags 1 content-length 5 message m 1\0\r\nhello\r\n"s},
        {"quoted symbols",
         "object_new_typed",
         {asym("box"), asym("metro"), along(500)},
         0,
         "",
         "remote message object_new_typed \"box\" \"metro\" 500\0\r\n"s},
        {"negative flags", "x", {}, -3, "", "remote flags -3 message x\r\n"},
        {"a body without arguments",
         "x",
         {},
         0,
         "ab",
         "remote content-length 2 message x\r\nab\r\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        t_object* conn = kivremote_memconnection_new(nullptr, 0);
        // The const_cast is there because the sender takes a plain t_atom pointer while the rows
        // are const. An empty body goes in as a null pointer with length 0, and no content-length
        // is written for it.
        ASSERT_EQ(
            kivremote_sendmessage(conn, gensym(c.selector), (long)c.args.size(),
                                  const_cast<t_atom*>(c.args.data()), c.flags, (long)c.body.size(),
                                  c.body.empty() ? nullptr : c.body.data()),
            0);
        EXPECT_EQ(kivremote_memconnection_written(conn), c.bytes);
        object_free(conn);
    }
}

TEST(RemoteProtocol, AHeaderLongerThanTheOldBufferIsWrittenWhole)
{
    // With the 15 characters of "remote message " and the line end, the whole header is 3017
    // bytes. The comparison is on the full text, so a header cut at some inner buffer size fails
    // here.
    std::string selector(3000, 's');
    t_object* conn = kivremote_memconnection_new(nullptr, 0);
    ASSERT_EQ(kivremote_sendmessage(conn, gensym(selector.c_str()), 0, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(kivremote_memconnection_written(conn), "remote message " + selector + "\r\n");
    object_free(conn);
}

// One row of the read test: the bytes offered, and either what is read from them or a piece of the
// reason given for refusing them.
struct ReadCase {
    const char* name;
    std::string bytes;
    t_kiv_err result;
    const char* selector;  // read, or null
    long argc;
    t_atom_long flags;
    std::string body;
    const char* reason;  // in the fault, or "" when read
};

TEST(RemoteProtocol, ReadsWhatWasWrittenAndRefusesWhatIsMalformed)
{
    using namespace std::string_literals;
    const std::string sel3000(3000, 'q');
    // The rows on content-length separate two kinds of refusal. A length of -5 or 17825792 is
    // turned down as out of bounds from the header alone, although no body follows, while a length
    // of 10 with three bytes behind it passes that check and fails as a short body. A line that
    // stops without a line end reads as closed, the same as no bytes at all.
    const ReadCase cases[] = {
        {"plain", "remote message a 1 2\0\r\n"s, 0, "a", 2, 0, "", ""},
        {"empty lines first", "\r\n\r\nremote message b\r\n", 0, "b", 0, 0, "", ""},
        {"flags and body", "remote flags 1 content-length 5 message m\r\nhello\r\n", 0, "m", 0, 1,
         "hello", ""},
        {"a long selector is cut", "remote message " + sel3000 + "\r\n", 0, nullptr, 0, 0, "", ""},
        {"no remote", "message a\r\n", -1, nullptr, 0, 0, "", "no \"remote \""},
        {"no message", "remote flags 1 a\r\n", -1, nullptr, 0, 0, "", "no \"message \""},
        {"flags without a blank", "remote flags 1", -1, nullptr, 0, 0, "", "closed"},
        {"flags not a number", "remote flags x message a\r\n", -1, nullptr, 0, 0, "",
         "malformed flags"},
        {"negative length", "remote content-length -5 message a\r\n", -1, nullptr, 0, 0, "",
         "out of bounds"},
        {"length too large", "remote content-length 17825792 message a\r\n", -1, nullptr, 0, 0, "",
         "out of bounds"},
        {"length not a number", "remote content-length abc message a\r\n", -1, nullptr, 0, 0, "",
         "malformed content-length"},
        {"short body", "remote content-length 10 message a\r\nabc", -1, nullptr, 0, 0, "",
         "short body"},
        {"nothing", "", -1, nullptr, 0, 0, "", "closed"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The size is passed along with the pointer because the rows contain zero bytes, which a
        // length taken from the text would stop at.
        t_object* conn = kivremote_memconnection_new(c.bytes.data(), (long)c.bytes.size());
        // The outputs start as null and zero, so the checks on a refused message hold only if the
        // reader hands out neither a selector nor a body.
        t_symbol* s = nullptr;
        long ac = 0;
        t_atom* av = nullptr;
        t_atom_long flags = 0;
        long bodylength = 0;
        char* body = nullptr;
        t_kivremote_fault fault;
        EXPECT_EQ(
            kivremote_readmessage_direct(conn, &s, &ac, &av, &flags, &bodylength, &body, &fault),
            c.result);
        if (c.result == 0) {
            ASSERT_NE(s, nullptr);
            // The cut selector row leaves this null, so there just the success and the empty
            // arguments are checked; its exact length has a test of its own.
            if (c.selector)
                EXPECT_STREQ(s->name, c.selector);
            EXPECT_EQ(ac, c.argc);
            EXPECT_EQ(flags, c.flags);
            // The body pointer may be null when the length is 0, and a std::string must not be
            // built from null, hence the empty text in its place.
            EXPECT_EQ(std::string(body ? body : "", (size_t)bodylength), c.body);
            if (body)
                EXPECT_EQ(body[bodylength], 0) << "the body ends in an uncounted zero byte";
            EXPECT_TRUE(fault.reason.empty());
        } else {
            EXPECT_EQ(s, nullptr);
            EXPECT_EQ(body, nullptr);
            // The row holds a part of the reason, so the wording around it can change without
            // breaking the test.
            EXPECT_NE(fault.reason.find(c.reason), std::string::npos) << fault.reason;
        }
        // Arguments and body belong to the caller after a read and are given back with
        // sysmem_freeptr, apart from the connection, which is an object.
        if (av)
            sysmem_freeptr(av);
        if (body)
            sysmem_freeptr(body);
        object_free(conn);
    }
}

// Peers begin every line with the keyword; a line that only holds it, as a
// web page's request to the loopback port can, is no request.
TEST(RemoteProtocol, ARequestLineMustBeginWithTheKeyword)
{
    using namespace std::string_literals;
    // The first line that is not empty decides. Leading blank lines are passed over, but in the
    // GET row a good request on the second line is not reached. The row starting with a zero byte
    // needs the s suffix: as a plain literal it would be an empty string and test a different
    // failure.
    const std::pair<std::string, bool> cases[] = {
        {"remote message object_get \"kiv\"\0\r\n"s, true},
        {"\r\n\r\nremote message object_get \"kiv\"\0\r\n"s, true},
        {"POST /?q=1 HTTP/1.1 junk remote message object_get \"kiv\"\0\r\n"s, false},
        {"GET / HTTP/1.1\r\nremote message object_get \"kiv\"\0\r\n"s, false},
        {"xyz remote message object_get\r\n"s, false},
        {" remote message object_get\r\n"s, false},
        {"\0remote message object_get\r\n"s, false},
        {"Remote message object_get\r\n"s, false},
        {"remotemessage object_get\r\n"s, false},
        {"remote\r\n"s, false},
    };
    for (const auto& [bytes, read] : cases) {
        // PrintToString writes the control characters and zero bytes as escapes, so a failing row
        // can be recognised in the output.
        SCOPED_TRACE(::testing::PrintToString(bytes));
        t_object* conn = kivremote_memconnection_new(bytes.data(), (long)bytes.size());
        t_symbol* s = nullptr;
        t_kivremote_fault fault;
        // Outputs that are not wanted are passed as null; the reader parses the arguments of the
        // good rows all the same.
        t_kiv_err err = kivremote_readmessage_direct(conn, &s, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, &fault);
        if (read) {
            EXPECT_EQ(err, 0);
            ASSERT_NE(s, nullptr);
            EXPECT_STREQ(s->name, "object_get");
        } else {
            EXPECT_EQ(err, -1);
            EXPECT_EQ(s, nullptr);
            // Without the keyword no selector is taken from the line, even where one follows later
            // in it, so there is nothing to address an answer to.
            EXPECT_EQ(fault.selector, nullptr);
            EXPECT_NE(fault.reason.find("no \"remote \""), std::string::npos) << fault.reason;
        }
        object_free(conn);
    }
}

TEST(RemoteProtocol, ASelectorOfThreeThousandCharactersIsReadAsItsFirst2047)
{
    std::string bytes = "remote message " + std::string(3000, 'q') + "\r\n";
    t_object* conn = kivremote_memconnection_new(bytes.data(), (long)bytes.size());
    t_symbol* s = nullptr;
    ASSERT_EQ(kivremote_readmessage_direct(conn, &s, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr),
              0);
    // A selector that is too long is shortened and not refused: the read returns 0, and 2047 of
    // the 3000 characters remain.
    EXPECT_EQ(std::string(s->name), std::string(2047, 'q'));
    object_free(conn);
}

TEST(RemoteProtocol, AMalformedHeaderStillNamesItsSelectorForTheAnswer)
{
    using namespace std::string_literals;
    // The bad field stands before the message, so the selector is found only if the reader goes on
    // parsing after it has met the error.
    std::string bytes = "remote content-length -5 message object_get \"x\"\0\r\n"s;
    t_object* conn = kivremote_memconnection_new(bytes.data(), (long)bytes.size());
    t_kivremote_fault fault;
    EXPECT_EQ(kivremote_readmessage_direct(conn, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, &fault),
              -1);
    EXPECT_EQ(fault.selector, gensym("object_get"));
    // The refused length is reported as it was sent, not clamped to 0.
    EXPECT_EQ(fault.body_length, -5);
    object_free(conn);
}

TEST(RemoteProtocol, ALineOverTheBoundFailsWithoutReadingOn)
{
    // The argument alone is 2097152 characters, so with the 17 before it the first line passes the
    // bound. The good second message is there to catch a reader that skips the long line and
    // returns the next one.
    std::string bytes =
        "remote message a " + std::string(2u << 20, 'x') + "\r\nremote message b\r\n";
    t_object* conn = kivremote_memconnection_new(bytes.data(), (long)bytes.size());
    t_kivremote_fault fault;
    EXPECT_EQ(kivremote_readmessage_direct(conn, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, &fault),
              -1);
    EXPECT_EQ(fault.reason, "line too long");
    // The reported length stays within 2097152, which shows that reading stopped at the bound
    // instead of running to the line's end.
    EXPECT_LE(fault.line_length, (2L << 20));
    object_free(conn);
}

TEST(RemoteProtocol, SymbolsWithQuotesAndBackslashesComeBackTheSame)
{
    // As characters, the third name is a backslash followed by a quote in the middle of the text,
    // the case where escaping one without the other goes wrong. The name 500 must keep its quotes
    // on the wire, or it would come back as a number.
    const char* names[] = {"say \"hi\"", "back\\slash", "both \\\" ends", "", "semi;colon", "500"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        t_object* out = kivremote_memconnection_new(nullptr, 0);
        // The 7 after the symbol shows that the reader found the closing quote: a symbol that ran
        // on would swallow it and the count would not be 2.
        t_atom a[2] = {asym(name), along(7)};
        ASSERT_EQ(kivremote_sendmessage(out, gensym("m"), 2, a, 0, 0, nullptr), 0);
        std::string bytes = kivremote_memconnection_written(out);
        object_free(out);
        t_object* in = kivremote_memconnection_new(bytes.data(), (long)bytes.size());
        t_symbol* s = nullptr;
        long ac = 0;
        t_atom* av = nullptr;
        ASSERT_EQ(
            kivremote_readmessage_direct(in, &s, &ac, &av, nullptr, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(ac, 2);
        // The type is checked before the symbol is taken out, since atom_getsym on a number would
        // not give a name to compare.
        ASSERT_EQ(atom_gettype(av), A_SYM);
        EXPECT_STREQ(atom_getsym(av)->name, name);
        EXPECT_EQ(atom_getlong(av + 1), 7);
        sysmem_freeptr(av);
        object_free(in);
    }
}

TEST(RemoteProtocol, LinesLoseTheirCarriageReturnsAndGrowPastTheFirstBuffer)
{
    std::string long_line(1000, 'z');
    // The first line ends in a carriage return and newline, the second in a bare newline. Both
    // endings are accepted and neither is counted: the lengths are 2 and 1000.
    std::string bytes = "ab\r\n" + long_line + "\n";
    t_object* conn = kivremote_memconnection_new(bytes.data(), (long)bytes.size());
    char* line = nullptr;
    long length = 0;
    ASSERT_EQ(kivremote_conn_readline(conn, &line, &length), 0);
    EXPECT_EQ(std::string(line, (size_t)length), "ab");
    sysmem_freeptr(line);
    ASSERT_EQ(kivremote_conn_readline(conn, &line, &length), 0);
    EXPECT_EQ(std::string(line, (size_t)length), long_line);
    EXPECT_EQ(line[length], 0);
    sysmem_freeptr(line);
    // Both lines have been taken, so a further read meets the end of the bytes and fails instead
    // of giving an empty line.
    EXPECT_EQ(kivremote_conn_readline(conn, &line, &length), -1);
    if (line)
        sysmem_freeptr(line);
    object_free(conn);
}

}  // namespace

namespace {

// The fuzz target's path: a request read from memory, run and answered on
// the main thread, and the objects made for it freed with their entries.
TEST(RemoteProtocol, ARequestServedInlineIsAnsweredOnceOnItsConnection)
{
    using namespace std::string_literals;
    remote_test::remoteecho_register();
    void* server = kivserver_new();
    // The rows are one script and their order matters. The first makes the object with entry 1,
    // the second asks it for an attribute it lacks, the third frees it, and the fourth finds the
    // entry gone and gets -1. Entries live in the server, not in the connection, so they carry
    // over although each row has a connection of its own. The last two rows name no selector and
    // get no answer.
    const std::pair<std::string, std::string> cases[] = {
        {"remote message object_new_typed \"nobox\" \"remoteecho\" 1 2\0\r\n"s,
         "remote message object_new_typed_response 0 1\0\r\n"s},
        {"remote message object_attr_getvalueof 1 \"nosuchattribute\"\0\r\n"s,
         "remote message object_attr_getvalueof_response -1\0\r\n"s},
        {"remote message object_free 1\0\r\n"s, "remote message object_free_response 0\0\r\n"s},
        {"remote message object_free 1\0\r\n"s, "remote message object_free_response -1\0\r\n"s},
        {"remote content-length 3 message object_get\r\nab"s,
         "remote message object_get_response -1\0\r\n"s},
        {"garbage\r\n"s, ""},
        {"POST /?q=1 HTTP/1.1 junk remote message object_get \"kiv\"\0\r\n"s, ""},
    };
    for (const auto& [request, answer] : cases) {
        SCOPED_TRACE(request);
        t_object* conn = kivremote_memconnection_new(request.data(), (long)request.size());
        kivserver_serveinline(server, conn);
        EXPECT_EQ(kivremote_memconnection_written(conn), answer);
        object_free(conn);
    }
    // The entries are forgotten while the server still exists, and the server is then freed so
    // that later tests find no instance left over.
    kivserver_forgetall(server);
    kivserver_free(server);
    EXPECT_EQ(kivserver_getinstance(), nullptr);
}

}  // namespace
