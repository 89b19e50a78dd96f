// sysfile_test.cpp: file handles over files, windows and memory; text files
// with line-break and character-set conversion; copying; closing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "files/sysfile_internal.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "support/post_capture.h"

namespace {

// A flags word without any line-break bit. Reading with it keeps CR and LF as they stand but still
// converts to UTF-8, so a UTF-16 file comes back changed. Writing with it passes the bytes on,
// less a final zero.
constexpr long kNoBreaks = 0;

// The length comes from the handle's size, not from a terminator, so zero bytes inside or at the
// end count in a comparison. So does any reserve a growable file handle still keeps, which is why
// some tests close the file handle first.
std::string handle_text(t_handle h) { return std::string(*h, (size_t)sysmem_handlesize(h)); }

// The handle is exactly as long as the bytes, with no zero added. The test that asks for it must
// free it.
t_handle handle_of(const std::string& bytes)
{
    t_handle h = sysmem_newhandle((long)bytes.size());
    memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// A temporary folder for the files of one test, removed with what it holds.
struct SysfileFiles : ::testing::Test {
    std::string dir;

    void SetUp() override
    {
        // A writable array, because mkdtemp puts the chosen name over the X's.
        char tmpl[] = "/tmp/kiv_sysfile_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }

    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    std::string file(const char* name) const { return dir + "/" + name; }

    // Writes through plain POSIX calls, so that the layer under test has no part in preparing its
    // own input. Old content is truncated. A failing ASSERT leaves this helper but not the test
    // that called it.
    void put(const char* name, const std::string& bytes) const
    {
        int fd = ::open(file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
        ::close(fd);
    }

    // A file that cannot be opened reads as an empty string, so comparing with "" does not tell a
    // missing file from an empty one.
    std::string get(const char* name) const
    {
        std::string out;
        int fd = ::open(file(name).c_str(), O_RDONLY);
        char buf[4096];
        ssize_t n;
        while (fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0)
            out.append(buf, (size_t)n);
        if (fd >= 0)
            ::close(fd);
        return out;
    }

    // Makes the file when it is missing but cuts an existing one only if the mode holds O_TRUNC.
    // The descriptor passes to the file handle, and sysfile_close closes it. The checks are
    // EXPECTs because ASSERT cannot be used in a function that returns a value.
    t_filehandle open(const char* name, int mode = O_RDWR) const
    {
        int fd = ::open(file(name).c_str(), mode | O_CREAT, 0644);
        t_filehandle fh = nullptr;
        EXPECT_GE(fd, 0);
        EXPECT_EQ(sysfile_openfd(fd, &fh), 0);
        return fh;
    }

    // One full round: the bytes go to disk, a read-only handle reads them into a handle that
    // starts empty, and both are released. A maxlen of 0 sets no limit.
    std::string read_text(const std::string& bytes, long flags, long maxlen = 0)
    {
        put("text", bytes);
        t_filehandle fh = open("text", O_RDONLY);
        t_handle h = sysmem_newhandle(0);
        EXPECT_EQ(sysfile_readtextfile(fh, h, maxlen, flags), 0);
        sysfile_close(fh);
        std::string out = handle_text(h);
        sysmem_freehandle(h);
        return out;
    }
};

// ---- text files ----

struct TextCase {
    // Plain C strings suffice here, as no text in these tables holds a zero byte. CharsetCase
    // needs std::string for that.
    const char* in;
    long flags;
    const char* out;
};

// CR LF counts as one break, and a CR or LF on its own as one each. "\r\r\n\n" is therefore CR, CR
// LF, LF: three breaks, which come out as three CR LF pairs.
TEST_F(SysfileFiles, ReadingTextTurnsEveryLineBreakIntoTheChosenOne)
{
    const TextCase cases[] = {
        {"a\r\nb\r", SYSFILE_TEXT_LF, "a\nb\n"},
        {"a\r\nb\r", SYSFILE_TEXT_CRLF, "a\r\nb\r\n"},
        {"a\r\nb\r", kNoBreaks, "a\r\nb\r"},
        {"a\r\nb\r", SYSFILE_TEXT_NATIVE, "a\nb\n"},
        {"a\nb\r\n\nc", SYSFILE_TEXT_CR, "a\rb\r\rc"},
        {"\r\r\n\n", SYSFILE_TEXT_CRLF, "\r\n\r\n\r\n"},
        // Of several line breaks the first in the order native, CR, CR LF, LF wins.
        {"a\rb\n", SYSFILE_TEXT_CRLF | SYSFILE_TEXT_LF, "a\r\nb\r\n"},
        {"a\r\nb", SYSFILE_TEXT_CR | SYSFILE_TEXT_CRLF, "a\rb"},
        {"a\rb", SYSFILE_TEXT_NATIVE | SYSFILE_TEXT_CR, "a\nb"},
        {"", SYSFILE_TEXT_LF, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_text(c.in, c.flags), c.out) << c.in << " flags " << c.flags;
}

TEST_F(SysfileFiles, ReadingTextKeepsACrLfThatFallsAcrossTwoPiecesOneBreak)
{
    // The CR lands at offset 4095, the last byte of the first 4096, and the LF opens the next
    // 4096. A reader that forgot the CR between two such pieces would give two line feeds instead
    // of one.
    std::string in(4095, 'x');
    in += "\r\nend";
    EXPECT_EQ(read_text(in, SYSFILE_TEXT_LF), std::string(4095, 'x') + "\nend");
}

// With maxlen 3, "abcdef\n" gives "abc" when the bytes are kept as they are. As soon as a line
// break is chosen the limit no longer applies and all seven bytes arrive.
TEST_F(SysfileFiles, ReadingTextStopsAtTheMaximumOnlyWithoutLineBreaks)
{
    EXPECT_EQ(read_text("abcdef\n", kNoBreaks, 3), "abc");
    EXPECT_EQ(read_text("abcdef\n", SYSFILE_TEXT_LF, 3), "abcdef\n");
}

TEST_F(SysfileFiles, ReadingTextStartsAtTheCurrentPosition)
{
    put("text", "skip:rest");
    t_filehandle fh = open("text", O_RDONLY);
    // Five bytes are "skip:", so the read begins at "rest". A whole read by sysfile_readtoptr, in
    // contrast, goes back to the start.
    ASSERT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 5), 0);
    t_handle h = sysmem_newhandle(0);
    EXPECT_EQ(sysfile_readtextfile(fh, h, 0, kNoBreaks), 0);
    EXPECT_EQ(handle_text(h), "rest");
    sysfile_close(fh);
    sysmem_freehandle(h);
}

struct CharsetCase {
    const char* what;
    std::string in;
    long flags;
    std::string out;
};

// A mark decides the character set. Without one, valid UTF-8 stays as it is and other bytes are
// taken as Mac Roman: 0x8A cannot stand alone in UTF-8, and in Mac Roman it is "ä", so it becomes
// C3 A4. The terminating zero is one byte, added after all conversion, even to an empty text.
TEST_F(SysfileFiles, ReadingTextConvertsToUtf8AndDropsItsByteOrderMark)
{
    // FF FE marks little-endian UTF-16, then come 61 00 and E4 00 for "a" and "ä". The length is
    // given because the text holds zeros. The literal is split because "\xFEa" would be read as
    // one longer hex escape.
    const std::string utf16le_bom("\xFF\xFE" "a\0\xE4\0", 6);
    const CharsetCase cases[] = {
        {"utf-16 with a mark", utf16le_bom, kNoBreaks, "a\xC3\xA4"},
        {"utf-16 kept", utf16le_bom, SYSFILE_TEXT_KEEPCHARSET, utf16le_bom},
        {"utf-8 mark dropped", "\xEF\xBB\xBFhi", kNoBreaks, "hi"},
        {"utf-8 mark kept", "\xEF\xBB\xBFhi", SYSFILE_TEXT_KEEPCHARSET, "\xEF\xBB\xBFhi"},
        {"utf-8 unchanged", "caf\xC3\xA9", kNoBreaks, "caf\xC3\xA9"},
        {"not utf-8: mac roman", "\x8A", kNoBreaks, "\xC3\xA4"},
        // Line breaks are found in the converted text: in UTF-16 a CR or LF
        // byte is only half of a unit.
        {"utf-16 line breaks", std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10), SYSFILE_TEXT_LF, "a\nb"},
        {"terminated", "ab", SYSFILE_TEXT_TERMINATE, std::string("ab\0", 3)},
        {"terminated after breaks", "a\r", SYSFILE_TEXT_LF | SYSFILE_TEXT_TERMINATE, std::string("a\n\0", 3)},
        {"terminated after utf-16", utf16le_bom, SYSFILE_TEXT_TERMINATE, std::string("a\xC3\xA4\0", 4)},
        {"terminated empty", "", SYSFILE_TEXT_TERMINATE, std::string("\0", 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_text(c.in, c.flags), c.out) << c.what;
}

TEST_F(SysfileFiles, ReadingTextRestoresTheLockStateOfTheHandle)
{
    put("text", "some text");
    t_filehandle fh = open("text", O_RDONLY);
    t_handle h = sysmem_newhandle(0);
    // The read has to resize a handle that its caller has locked, so it must lift the lock for
    // that time and put it back afterwards.
    sysmem_lockhandle(h, 1);
    EXPECT_EQ(sysfile_readtextfile(fh, h, 0, SYSFILE_TEXT_LF), 0);
    EXPECT_EQ(handle_text(h), "some text");
    // sysmem_lockhandle returns the state before the call, so a value other than 0 shows the lock
    // was in place again after the read.
    EXPECT_NE(sysmem_lockhandle(h, 0), 0);
    sysfile_close(fh);
    sysmem_freehandle(h);
}

TEST_F(SysfileFiles, WritingTextConvertsLineBreaksAndLeavesOutAFinalZero)
{
    const TextCase cases[] = {
        {"a\r\nb\rc\n", SYSFILE_TEXT_LF, "a\nb\nc\n"},
        {"a\r\nb\rc\n", SYSFILE_TEXT_CRLF, "a\r\nb\r\nc\r\n"},
        {"a\r\nb\rc\n", SYSFILE_TEXT_CR, "a\rb\rc\r"},
        {"a\r\nb\rc\n", SYSFILE_TEXT_NATIVE | SYSFILE_TEXT_CRLF, "a\nb\nc\n"},
        // Any flag converts; without a line-break bit the break is the native one.
        {"a\r\nb", SYSFILE_TEXT_TERMINATE, "a\nb"},
        {"a\r\nb\r", kNoBreaks, "a\r\nb\r"},
    };
    for (const auto& c : cases) {
        // Each text is written twice, as it is and with a zero byte appended. Both must give the
        // same file, so the terminator a text handle may carry never reaches the disk.
        for (bool zero : {false, true}) {
            std::string text = c.in;
            if (zero)
                text.push_back('\0');
            t_handle h = handle_of(text);
            // All passes share one file name. O_TRUNC keeps the text of the pass before out of
            // this one.
            t_filehandle fh = open("out", O_RDWR | O_TRUNC);
            EXPECT_EQ(sysfile_writetextfile(fh, h, c.flags), 0);
            sysfile_close(fh);
            sysmem_freehandle(h);
            EXPECT_EQ(get("out"), c.out) << c.in << " flags " << c.flags << " zero " << zero;
        }
    }
}

// 10000 bytes grow to 15000, as each LF becomes two bytes. Input and output therefore run out of
// step, and a break lost or doubled where two pieces meet changes the result.
TEST_F(SysfileFiles, WritingTextInPiecesLosesNoLineBreak)
{
    std::string text, want;
    for (int i = 0; i < 5000; i++) {
        text += "x\n";
        want += "x\r\n";
    }
    t_handle h = handle_of(text);
    t_filehandle fh = open("out");
    EXPECT_EQ(sysfile_writetextfile(fh, h, SYSFILE_TEXT_CRLF), 0);
    sysfile_close(fh);
    sysmem_freehandle(h);
    EXPECT_EQ(get("out"), want);
}

TEST_F(SysfileFiles, WritingShorterTextOverALongerFileLeavesNoTail)
{
    put("out", "a much longer old content\n");
    t_handle h = handle_of("new\n");
    // Opened without O_TRUNC on purpose: 26 old bytes are there and 4 are written, so the text
    // writer itself has to move the end of the file to 4.
    t_filehandle fh = open("out");
    EXPECT_EQ(sysfile_writetextfile(fh, h, SYSFILE_TEXT_NATIVE), 0);
    sysfile_close(fh);
    sysmem_freehandle(h);
    EXPECT_EQ(get("out"), "new\n");
}

TEST_F(SysfileFiles, WritingTextThatCannotBeWrittenFails)
{
    put("ro", "old");
    t_handle h = handle_of("text");
    t_filehandle fh = open("ro", O_RDONLY);
    // Both ways through the writer are tried, with conversion and without. The text writer reports
    // a plain -1 here, while sysfile_write gives -51 for a read-only descriptor.
    EXPECT_EQ(sysfile_writetextfile(fh, h, SYSFILE_TEXT_NATIVE), -1);
    EXPECT_EQ(sysfile_writetextfile(fh, h, kNoBreaks), -1);
    sysfile_close(fh);
    EXPECT_EQ(get("ro"), "old");
    // Nothing to write to or nothing to write is not a failure.
    EXPECT_EQ(sysfile_writetextfile(nullptr, h, 0), 0);
    sysmem_freehandle(h);
}

TEST(SysfileText, TextGoesThroughMemoryHandlesToo)
{
    t_handle mem = sysmem_newhandle(0);
    t_filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(mem, SYSFILE_FLAG_WRITABLE | SYSFILE_FLAG_GROWABLE, &fh), 0);
    t_handle text = handle_of(std::string("one\ntwo\n\0", 9));
    EXPECT_EQ(sysfile_writetextfile(fh, text, SYSFILE_TEXT_CRLF), 0);
    long eof = 0;
    EXPECT_EQ(sysfile_geteof(fh, &eof), 0);
    // "one\r\ntwo\r\n" is 3 + 2 + 3 + 2 = 10 bytes. The final zero of the source is not among
    // them.
    EXPECT_EQ(eof, 10);
    // Writing has left the position at the end, and text is read from the current position.
    // Without this step there would be nothing to read back.
    ASSERT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 0), 0);
    EXPECT_EQ(sysfile_readtextfile(fh, text, 0, SYSFILE_TEXT_LF | SYSFILE_TEXT_TERMINATE), 0);
    EXPECT_EQ(handle_text(text), std::string("one\ntwo\n\0", 9));
    sysfile_close(fh);
    // Compared after closing, because a growable handle may be larger than its data until the
    // close trims it.
    EXPECT_EQ(handle_text(mem), "one\r\ntwo\r\n");
    sysmem_freehandle(text);
    sysmem_freehandle(mem);
}

// ---- plain files ----

TEST_F(SysfileFiles, ReadingPastTheEndOfAFileGivesWhatIsThereAndMinus39)
{
    put("f", "0123456789");
    t_filehandle fh = open("f", O_RDONLY);
    char buf[32];
    // The count goes both ways: the bytes wanted go in and the bytes moved come out. Asking for 20
    // of 10 gives 10 together with -39, so callers must look at the count even when the result is
    // not 0.
    long n = 20;
    EXPECT_EQ(sysfile_read(fh, &n, buf), -39);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    n = 5;
    EXPECT_EQ(sysfile_read(fh, &n, buf), -39);
    EXPECT_EQ(n, 0);
    sysfile_close(fh);
}

TEST_F(SysfileFiles, FilePositionsFollowTheModes)
{
    put("f", "0123456789");
    t_filehandle fh = open("f", O_RDONLY);
    struct PosCase {
        long mode, offset, want;
    };
    // The steps build on each other, since each starts where the last one ended: 4, then 4 + 3 =
    // 7, then 7 again because SYSFILE_ATMARK ignores its offset, then 10 - 2 = 8, then 8 - 8 = 0.
    // The bare mode 9 goes from there to 6.
    const PosCase cases[] = {
        {SYSFILE_FROMSTART, 4, 4}, {SYSFILE_FROMMARK, 3, 7}, {SYSFILE_ATMARK, 9, 7},
        {SYSFILE_FROMLEOF, -2, 8}, {SYSFILE_FROMMARK, -8, 0}, {9, 6, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sysfile_setpos(fh, c.mode, c.offset), 0) << c.mode << " " << c.offset;
        long pos = -1;
        EXPECT_EQ(sysfile_getpos(fh, &pos), 0);
        EXPECT_EQ(pos, c.want) << c.mode << " " << c.offset;
    }
    // A plain file refuses a position before its start. A window takes the same request and holds
    // it at 0.
    EXPECT_NE(sysfile_setpos(fh, SYSFILE_FROMSTART, -1), 0);
    sysfile_close(fh);
}

TEST_F(SysfileFiles, EndOfFileIsTheFilesSize)
{
    put("f", "0123456789");
    t_filehandle fh = open("f");
    long eof = -1;
    EXPECT_EQ(sysfile_geteof(fh, &eof), 0);
    EXPECT_EQ(eof, 10);
    // Setting the end really cuts the file on disk, which the last line checks by reading it past
    // the handle.
    EXPECT_EQ(sysfile_seteof(fh, 4), 0);
    EXPECT_EQ(sysfile_geteof(fh, &eof), 0);
    EXPECT_EQ(eof, 4);
    sysfile_close(fh);
    EXPECT_EQ(get("f"), "0123");
}

TEST_F(SysfileFiles, AWriteThatFailsReportsItsError)
{
    put("ro", "old");
    t_filehandle fh = open("ro", O_RDONLY);
    long n = 3;
    EXPECT_EQ(sysfile_write(fh, &n, "new"), -51);
    EXPECT_EQ(n, 0);
    sysfile_close(fh);

    // Linux fails each write to /dev/full as if the disk were full, which gives -34 without having
    // to fill one.
    int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(sysfile_openfd(fd, &fh), 0);
    n = 3;
    EXPECT_EQ(sysfile_write(fh, &n, "new"), -34);
    EXPECT_EQ(n, 0);
    // The failed write set the count to 0, so it has to be filled in again before the next call.
    n = 3;
    EXPECT_EQ(sysfile_writenocache(fh, &n, "new"), -34);
    sysfile_close(fh);
}

TEST_F(SysfileFiles, UncachedReadsAndWritesMoveTheBytesAtThePosition)
{
    t_filehandle fh = open("f");
    long n = 6;
    EXPECT_EQ(sysfile_writenocache(fh, &n, "abcdef"), 0);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 2), 0);
    char buf[8];
    // Eight bytes are asked for at position 2 of 6. The four that remain arrive with -39, just as
    // in a cached read.
    n = 8;
    EXPECT_EQ(sysfile_readnocache(fh, &n, buf), -39);
    EXPECT_EQ(std::string(buf, (size_t)n), "cdef");
    sysfile_close(fh);
}

// ---- windows ----

struct WindowPos {
    // The test first moves to start, counted from the window's beginning, then applies mode and
    // offset and expects to stand at want.
    long start, mode, offset, want;
};

// One table for windows of files and of memory: positions are relative to
// the window's start and held between its start and its end.
const WindowPos k_window_positions[] = {
    {0, SYSFILE_FROMSTART, 150, 100}, {0, SYSFILE_FROMSTART, -5, 0}, {0, SYSFILE_FROMSTART, 42, 42},
    {0, SYSFILE_FROMLEOF, 10, 100},   {0, SYSFILE_FROMLEOF, -20, 80}, {0, SYSFILE_FROMLEOF, -500, 0},
    {50, SYSFILE_FROMMARK, -500, 0},  {50, SYSFILE_FROMMARK, 20, 70}, {50, SYSFILE_FROMMARK, 80, 100},
    {100, SYSFILE_FROMMARK, -10, 100}, {50, SYSFILE_ATMARK, 10, 50},  {50, 7, 10, 50},
};

// Works on any handle whose window is 100 bytes long. From 50 a move by 80 would give 130 and is
// held at 100, and a move by -500 is held at 0. The table also expects a move by -10 from the very
// end to stay at 100, and the bare mode 7 to leave the position alone.
void expect_window_positions(t_filehandle fh)
{
    for (const auto& c : k_window_positions) {
        ASSERT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, c.start), 0);
        // Being held at an edge is no error: the result is 0 even when the offset asked for lies
        // far outside.
        EXPECT_EQ(sysfile_setpos(fh, c.mode, c.offset), 0);
        long pos = -1;
        EXPECT_EQ(sysfile_getpos(fh, &pos), 0);
        EXPECT_EQ(pos, c.want) << "from " << c.start << " mode " << c.mode << " by " << c.offset;
    }
}

TEST_F(SysfileFiles, WindowPositionsAreHeldInsideTheWindow)
{
    put("f", std::string(300, 'x'));
    t_filehandle fh = open("f", O_RDONLY);
    // The window covers bytes 100 to 199 of 300. There is real data on both sides, so a position
    // that slipped out would not be stopped by the file's own ends.
    ASSERT_EQ(sysfile_subfile(fh, 100, 100), 0);
    expect_window_positions(fh);
    sysfile_close(fh);

    char data[300] = {};
    ASSERT_EQ(sysfile_openptrsize(data, 300, 0, &fh), 0);
    ASSERT_EQ(sysfile_subfile_64(fh, 100, 100), 0);
    expect_window_positions(fh);
    sysfile_close(fh);
}

TEST_F(SysfileFiles, AWindowOfAFileReadsOnlyInsideItself)
{
    std::string bytes;
    // Each byte's value is its own offset, so the content read shows where it came from.
    for (int i = 0; i < 200; i++)
        bytes.push_back((char)i);
    put("f", bytes);
    t_filehandle fh = open("f", O_RDONLY);
    ASSERT_EQ(sysfile_subfile(fh, 50, 100), 0);
    long pos = -1, eof = -1;
    EXPECT_EQ(sysfile_getpos(fh, &pos), 0);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(sysfile_geteof(fh, &eof), 0);
    EXPECT_EQ(eof, 100);
    ASSERT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 90), 0);
    char buf[32];
    long n = 20;
    // Position 90 in the window is byte 140 of the file, and ten bytes remain before the window
    // ends at 150. This short read gives 0, unlike one at the end of a plain file; -39 comes with
    // the next read, which finds nothing.
    EXPECT_EQ(sysfile_read(fh, &n, buf), 0);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(std::string(buf, 10), bytes.substr(140, 10));
    n = 20;
    EXPECT_EQ(sysfile_read(fh, &n, buf), -39);
    EXPECT_EQ(n, 0);
    n = 20;
    EXPECT_EQ(sysfile_readnocache(fh, &n, buf), -39);
    EXPECT_EQ(n, 0);
    sysfile_close(fh);
}

TEST_F(SysfileFiles, AWindowOfAFileIsNeverWrittenNorResized)
{
    put("f", "0123456789");
    // The descriptor itself is open for writing, so each refusal below comes from the window and
    // not from the file's mode.
    t_filehandle fh = open("f");
    ASSERT_EQ(sysfile_subfile(fh, 2, 5), 0);
    long n = 2;
    EXPECT_EQ(sysfile_write(fh, &n, "ab"), -1);
    n = 2;
    EXPECT_EQ(sysfile_writenocache(fh, &n, "ab"), -1);
    EXPECT_EQ(sysfile_seteof(fh, 3), -1);
    sysfile_close(fh);
    EXPECT_EQ(get("f"), "0123456789");
}

// ---- memory ----

struct SysfileMemory : ::testing::Test {
    t_handle h = nullptr;
    t_filehandle fh = nullptr;

    // Leaves the position at 8 of 10 bytes, so each test starts with two bytes to read or to
    // overwrite.
    void open(long flags)
    {
        h = handle_of("0123456789");
        ASSERT_EQ(sysfile_openhandle(h, flags, &fh), 0);
        ASSERT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 8), 0);
    }

    void TearDown() override
    {
        // The file handle goes first, as closing may still trim the memory under it. A test that
        // closes it itself must set fh to nullptr, or it would be closed twice here.
        if (fh)
            sysfile_close(fh);
        if (h)
            sysmem_freehandle(h);
    }
};

// Memory reports its end through the count alone. Five bytes asked for at 8 give "89" with result
// 0, and the next read gives a count of 0, also with result 0. A loop that waits for -39 would not
// end on memory.
TEST_F(SysfileMemory, ReadsStopAtTheEndOfTheData)
{
    open(0);
    char buf[8];
    long n = 5;
    EXPECT_EQ(sysfile_read(fh, &n, buf), 0);
    EXPECT_EQ(std::string(buf, (size_t)n), "89");
    n = 5;
    EXPECT_EQ(sysfile_readnocache(fh, &n, buf), 0);
    EXPECT_EQ(n, 0);
}

TEST_F(SysfileMemory, ReadOnlyMemoryIsNotWritten)
{
    open(0);
    long n = 1;
    EXPECT_EQ(sysfile_write(fh, &n, "x"), -1);
    EXPECT_EQ(handle_text(h), "0123456789");
}

// Two of the five bytes fit, so "ab" is stored and the count says 2, although the result is -1.
// The next write starts at the end, where nothing fits.
TEST_F(SysfileMemory, AWriteThatDoesNotFitTakesWhatFitsAndFails)
{
    open(SYSFILE_FLAG_WRITABLE);
    long n = 5;
    EXPECT_EQ(sysfile_write(fh, &n, "abcde"), -1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(handle_text(h), "01234567ab");
    n = 1;
    EXPECT_EQ(sysfile_writenocache(fh, &n, "z"), -1);
}

// The write needs 8 + 5 = 13 bytes, so the allocation grows to 26. The end of file stays at 13 and
// is kept apart from the handle's size, which is why only the first 13 bytes are compared.
TEST_F(SysfileMemory, GrowableMemoryGrowsToTwiceWhatAWriteNeeds)
{
    open(SYSFILE_FLAG_WRITABLE | SYSFILE_FLAG_GROWABLE);
    long n = 5, eof = 0;
    EXPECT_EQ(sysfile_write(fh, &n, "abcde"), 0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(sysfile_geteof(fh, &eof), 0);
    EXPECT_EQ(eof, 13);
    EXPECT_GE(sysmem_handlesize(h), 26);
    EXPECT_EQ(std::string(*h, 13), "01234567abcde");
    // Closing gives back what the growth kept in reserve.
    EXPECT_EQ(sysfile_close(fh), 0);
    fh = nullptr;
    EXPECT_EQ(handle_text(h), "01234567abcde");
}

// With SYSFILE_FLAG_LEAVE the close does not trim: the handle stays at 2 * 13 = 26 bytes, though
// 13 of them were written.
TEST_F(SysfileMemory, MemoryLeftAloneKeepsItsReserve)
{
    open(SYSFILE_FLAG_WRITABLE | SYSFILE_FLAG_GROWABLE | SYSFILE_FLAG_LEAVE);
    long n = 5;
    EXPECT_EQ(sysfile_write(fh, &n, "abcde"), 0);
    EXPECT_EQ(sysfile_close(fh), 0);
    fh = nullptr;
    EXPECT_EQ(sysmem_handlesize(h), 26);
}

// Cutting the end to 5 pulls the position back from 8 to 5. The allocation keeps its 10 bytes, so
// the end may return to 10, but 11 fails and changes nothing.
TEST_F(SysfileMemory, EndOfFileMovesOnlyWithinTheAllocation)
{
    open(SYSFILE_FLAG_WRITABLE);
    long eof = 0, pos = 0;
    EXPECT_EQ(sysfile_seteof(fh, 5), 0);
    EXPECT_EQ(sysfile_getpos(fh, &pos), 0);
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(sysfile_geteof(fh, &eof), 0);
    EXPECT_EQ(eof, 5);
    EXPECT_EQ(sysfile_seteof(fh, 10), 0);
    EXPECT_EQ(sysfile_seteof(fh, 11), -1);
    EXPECT_EQ(sysfile_geteof(fh, &eof), 0);
    EXPECT_EQ(eof, 10);
}

TEST(SysfilePointer, PointerMemoryCannotGrowAndStaysTheCallers)
{
    char data[4] = {'a', 'b', 'c', 'd'};
    t_filehandle fh = nullptr;
    // Growing may move memory, which cannot be done to a plain pointer its caller holds, so this
    // flag makes the opening fail.
    EXPECT_EQ(sysfile_openptrsize(data, 4, SYSFILE_FLAG_WRITABLE | SYSFILE_FLAG_GROWABLE, &fh), -1);
    // SYSFILE_FLAG_FREEONCLOSE is accepted for a pointer but has no effect. The data here is on
    // the stack, and it is read again after the close.
    ASSERT_EQ(sysfile_openptrsize(data, 4, SYSFILE_FLAG_WRITABLE | SYSFILE_FLAG_FREEONCLOSE, &fh), 0);
    long n = 2;
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 1), 0);
    EXPECT_EQ(sysfile_write(fh, &n, "XY"), 0);
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_EQ(std::string(data, 4), "aXYd");
}

TEST(SysfilePointer, AWindowOfMemoryLiesInsideTheMemory)
{
    char data[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    t_filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openptrsize(data, 10, 0, &fh), 0);
    // 6 + 5 = 11 goes past the 10 bytes and is refused. The handle stays usable, and the next call
    // sets a window that ends at 9.
    EXPECT_EQ(sysfile_subfile(fh, 6, 5), -1);
    ASSERT_EQ(sysfile_subfile(fh, 6, 3), 0);
    char buf[8];
    long n = 8;
    EXPECT_EQ(sysfile_read(fh, &n, buf), 0);
    EXPECT_EQ(std::string(buf, (size_t)n), "678");
    EXPECT_EQ(sysfile_close(fh), 0);
}

// ---- whole reads and copies ----

TEST_F(SysfileFiles, WholeReadsTakeTheDataFromItsStart)
{
    put("f", "whole data");
    t_filehandle fh = open("f", O_RDONLY);
    // Stands in the middle on purpose: the whole reads must return to the start themselves. The
    // second one also follows a read that went through all the data.
    ASSERT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 6), 0);
    char* p = nullptr;
    EXPECT_EQ(sysfile_readtoptr(fh, &p), 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, 10), "whole data");
    sysmem_freeptr(p);
    char** h = nullptr;
    EXPECT_EQ(sysfile_readtohandle(fh, &h), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(handle_text(h), "whole data");
    sysmem_freehandle(h);
    sysfile_close(fh);

    put("empty", "");
    fh = open("empty", O_RDONLY);
    // An empty file still gives a real handle, of size 0, which the caller has to free like any
    // other.
    EXPECT_EQ(sysfile_readtohandle(fh, &h), 0);
    EXPECT_EQ(sysmem_handlesize(h), 0);
    sysmem_freehandle(h);
    sysfile_close(fh);
}

TEST_F(SysfileFiles, SpoolCopyCopiesExactlyTheCountAsked)
{
    std::string bytes;
    // The letters repeat every 26 bytes, which does not divide 4096, so pieces of that size copied
    // twice or in the wrong order would show.
    for (int i = 0; i < 10000; i++)
        bytes.push_back((char)('a' + i % 26));
    put("src", bytes);
    t_filehandle src = open("src", O_RDONLY);
    t_handle mem = sysmem_newhandle(0);
    t_filehandle dst = nullptr;
    ASSERT_EQ(sysfile_openhandle(mem, SYSFILE_FLAG_WRITABLE | SYSFILE_FLAG_GROWABLE, &dst), 0);
    EXPECT_EQ(sysfile_spoolcopy(src, dst, 5000), 0);
    long eof = 0;
    EXPECT_EQ(sysfile_geteof(dst, &eof), 0);
    EXPECT_EQ(eof, 5000);
    EXPECT_EQ(std::string(*mem, 5000), bytes.substr(0, 5000));
    sysfile_close(dst);
    // The target was growable, so its handle has the exact size only after the close.
    EXPECT_EQ(sysmem_handlesize(mem), 5000);

    // From memory back to a file that held more: the whole source, the old tail cut.
    put("dst", std::string(12000, '#'));
    t_filehandle back = nullptr;
    ASSERT_EQ(sysfile_openhandle(mem, 0, &back), 0);
    t_filehandle file = open("dst");
    // A count of 0 means the whole source. The target held 12000 bytes and must end at 5000, so
    // the copy also sets the target's end.
    EXPECT_EQ(sysfile_spoolcopy(back, file, 0), 0);
    sysfile_close(back);
    sysfile_close(file);
    EXPECT_EQ(get("dst"), bytes.substr(0, 5000));
    sysfile_close(src);
    sysmem_freehandle(mem);
}

TEST_F(SysfileFiles, ASpoolCopyThatFailsReportsItAndKeepsTheTarget)
{
    put("src", std::string(6000, 's'));
    t_filehandle src = open("src", O_RDONLY);

    char fixed[100];
    memset(fixed, '-', sizeof fixed);
    t_filehandle small = nullptr;
    ASSERT_EQ(sysfile_openptrsize(fixed, 100, SYSFILE_FLAG_WRITABLE, &small), 0);
    // 6000 bytes cannot fit into 100 that may not grow. The copy fails and the target's end stays
    // at 100.
    EXPECT_EQ(sysfile_spoolcopy(src, small, 0), -1);
    long eof = 0;
    EXPECT_EQ(sysfile_geteof(small, &eof), 0);
    EXPECT_EQ(eof, 100);
    sysfile_close(small);

    int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    t_filehandle full = nullptr;
    ASSERT_EQ(sysfile_openfd(fd, &full), 0);
    // The copy before may have moved the source, so it is put back to the start for the next one.
    ASSERT_EQ(sysfile_setpos(src, SYSFILE_FROMSTART, 0), 0);
    EXPECT_EQ(sysfile_spoolcopy(src, full, 0), -34);
    sysfile_close(full);
    sysfile_close(src);

    // A source that cannot be read is reported too, and the target keeps its content.
    put("dst", "kept");
    // A descriptor open for writing only cannot be read. The copy hands on the read's own error,
    // -51, and must not have cut the target before it noticed.
    t_filehandle unreadable = open("src", O_WRONLY);
    t_filehandle dst = open("dst");
    EXPECT_EQ(sysfile_spoolcopy(unreadable, dst, 10), -51);
    sysfile_close(unreadable);
    sysfile_close(dst);
    EXPECT_EQ(get("dst"), "kept");
}

// ---- closing ----

struct Owner {
    // Has to come first, so that a pointer to an Owner is also a pointer to its t_object.
    t_object ob;
    long fcloses;
};

void owner_fclose(Owner* x) { x->fcloses++; }

// The serial number gives each call a class name of its own, so the class with an fclose method
// and the one without cannot be mixed up.
t_class* owner_class(bool with_fclose)
{
    static int serial = 0;
    std::string name = "sysfile_owner_" + std::to_string(++serial);
    t_class* c = class_new(name.c_str(), nullptr, nullptr, sizeof(Owner), nullptr, 0);
    if (with_fclose)
        class_addmethod(c, (method)owner_fclose, "fclose", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

TEST(SysfileClose, TheOwnerIsToldFcloseOnce)
{
    auto* owner = (Owner*)object_alloc(owner_class(true));
    owner->fcloses = 0;
    t_handle h = handle_of("data");
    t_filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, 0, &fh), 0);
    // Setting the owner sends it nothing; the message comes with the close. The owner must
    // therefore live until the file handle is closed, and is freed after it.
    EXPECT_EQ(sysfile_setobject(fh, (t_object*)owner), 0);
    EXPECT_EQ(owner->fcloses, 0);
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_EQ(owner->fcloses, 1);
    object_free(owner);
    sysmem_freehandle(h);
}

TEST(SysfileClose, AnOwnerWithoutFcloseIsToldItDoesNotUnderstand)
{
    t_object* owner = (t_object*)object_alloc(owner_class(false));
    t_handle h = handle_of("data");
    t_filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, 0, &fh), 0);
    sysfile_setobject(fh, owner);
    // Starts capturing just before the close, so that the one line expected can only come from
    // there. The close itself still succeeds.
    PostCapture posted;
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_EQ(posted.texts(), std::vector<std::string>{"doesn't understand \"fclose\""});
    ASSERT_EQ(posted.lines().size(), 1u);
    EXPECT_EQ(posted.lines()[0].obj, owner);
    object_free(owner);
    sysmem_freehandle(h);
}

TEST(SysfileClose, MemoryFreedOnCloseOnlyWhenAsked)
{
    // A handle freed on close is gone; the guard footer would catch a double free.
    t_handle h = handle_of("data");
    t_filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, SYSFILE_FLAG_FREEONCLOSE, &fh), 0);
    EXPECT_EQ(sysfile_close(fh), 0);

    h = handle_of("data");
    ASSERT_EQ(sysfile_openhandle(h, 0, &fh), 0);
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_EQ(handle_text(h), "data");
    sysmem_freehandle(h);
}

TEST_F(SysfileFiles, ClosingClosesTheReferenceUnlessItIsKept)
{
    put("f", "abc");
    for (bool keep : {false, true}) {
        int fd = ::open(file("f").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        t_filehandle fh = nullptr;
        ASSERT_EQ(sysfile_openfd(fd, &fh), 0);
        if (keep)
            fh->fh_flags |= SYSFILE_FLAG_KEEPREF;
        EXPECT_EQ(sysfile_close(fh), 0);
        // fcntl gives -1 for a descriptor that is closed. Nothing may be opened between the close
        // and this check, since the system could hand out the same number again.
        EXPECT_EQ(fcntl(fd, F_GETFD) != -1, keep);
        if (keep)
            ::close(fd);
    }
}

}  // namespace
