// seq_test.cpp: the MIDI sequencer: recording, playing, printing and its
// MIDI and text files, including the files that must be refused whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "builtins/midiseq.h"
#include "kernel/scheduler_internal.h"
#include "kiv/kernel.h"
#include "support/patch_fixture.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// A folder of the test's own for the files it writes.
class SeqFiles : public ::testing::Test {
protected:
    // The process id and test name keep tests that run at once apart. Clearing first removes what
    // an earlier run with the same id may have left, since some tests count the files in the
    // folder.
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("kiv_seq_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }
    // Both overloads write in binary mode, so no line end is changed. The temporary stream closes
    // at the end of the statement, and the file is complete before the sequencer opens it.
    void put(const char* name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    void put(const char* name, const Bytes& b) const
    {
        std::ofstream(path(name), std::ios::binary)
            .write((const char*)b.data(), (std::streamsize)b.size());
    }
    // A file that cannot be opened gives an empty vector, so a comparison with expected bytes
    // fails instead of stopping the test.
    Bytes get(const char* name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::string text(const char* name) const
    {
        Bytes b = get(name);
        return std::string(b.begin(), b.end());
    }
    std::string message(const char* verb, const char* name) const
    {
        return std::string(verb) + " " + path(name);
    }

    fs::path dir_;
};

// A missing fixture also comes back empty; EveryPrefixOfAValidFileIsRefused checks for that, as
// its loop would otherwise test nothing.
Bytes fixture(const char* name)
{
    std::ifstream in(std::string(KIV_FIXTURES_DIR) + "/midi/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Wraps raw track bytes in a one-track MIDI file: 14 bytes of header chunk, then "MTrk" and the
// length. It adds no delta time or end-of-track event, so callers can pass broken tracks as they
// are.
Bytes smf(const Bytes& track, int division = 96, int format = 0)
{
    Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, (unsigned char)format, 0, 1,
               (unsigned char)(division >> 8), (unsigned char)division, 'M', 'T', 'r', 'k'};
    size_t n = track.size();
    // Highest byte first, as MIDI files need: a track of 300 bytes gives 0 0 1 44.
    for (int shift : {24, 16, 8, 0})
        b.push_back((unsigned char)(n >> shift));
    b.insert(b.end(), track.begin(), track.end());
    return b;
}

// The printed lines after "midiseq:".
std::vector<std::string> printed(Patch& p, t_object* seq)
{
    // Cleared first so that just this print is returned. The "midiseq:" heading is part of the
    // result, as in kTwoNotes.
    p.clear_console();
    p.send(seq, "print");
    std::vector<std::string> out;
    for (const std::string& line : p.console())
        out.push_back(line);
    return out;
}

double now()
{
    double t = 0;
    scheduler_gettime(scheduler_getglobal(0), &t);
    return t;
}

// Counts from the scheduler's present time, so calls add up: 0, 499 and 1 end 500 ms after the
// start. With 0 it runs what is already due.
void run_for(double ms) { scheduler_run(scheduler_getglobal(0), now() + ms); }

// The number in brackets is the gap since the event before, whereas text files hold the time since
// the start. With a first event at 0 the two agree here.
const std::vector<std::string> kTwoNotes = {"post seq: midiseq:", "post seq: (0) 144 60 100",
                                            "post seq: (500) 128 60 0"};

}  // namespace

TEST_F(SeqFiles, TextReadPrintsAndWritesTheSmallestMidiFile)
{
    Patch p;
    t_object* seq = p.make_probed("seq");
    ASSERT_TRUE(seq);
    put("in.txt", "0 144 60 100;\n500 128 60 0;\n");
    p.send(seq, message("read", "in.txt").c_str());
    EXPECT_EQ(printed(p, seq), kTwoNotes);

    p.send(seq, message("write", "t.mid").c_str());
    // Compared byte for byte, so any change in how the writer lays out the file shows up here.
    EXPECT_EQ(get("t.mid"), fixture("two_notes.mid"));

    p.send(seq, "record");  // something else in between
    p.send(seq, message("read", "t.mid").c_str());
    p.send(seq, message("write", "out.txt").c_str());
    EXPECT_EQ(text("out.txt"), "0 144 60 100;\n500 128 60 0;\n");
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 3);
}

// A write replaces the file the name gives: a link stays a link, and the
// file keeps its mode.
TEST_F(SeqFiles, WritingThroughALinkKeepsTheLinkAndTheFilesMode)
{
    Patch p;
    t_object* seq = p.make_probed("seq");
    ASSERT_TRUE(seq);
    put("in.txt", "0 144 60 100;\n500 128 60 0;\n");
    p.send(seq, message("read", "in.txt").c_str());
    put("real.txt", "old");
    // Differs from the mode a new file commonly gets, so a write that made a new file without
    // copying the mode would be noticed.
    fs::permissions(path("real.txt"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(path("real.txt"), path("link.txt"));
    p.send(seq, message("write", "link.txt").c_str());
    EXPECT_TRUE(fs::is_symlink(path("link.txt")));
    EXPECT_EQ(text("real.txt"), "0 144 60 100;\n500 128 60 0;\n");
    EXPECT_EQ(fs::status(path("real.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The input, the real file and the link; a leftover temporary file would make four.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 3);
}

TEST_F(SeqFiles, StartPlaysOnSchedulerTimeAndBangsAtTheEnd)
{
    Patch p;
    t_object* seq = p.make_probed("seq");
    put("in.txt", "0 144 60 100;\n500 128 60 0;\n");
    p.send(seq, message("read", "in.txt").c_str());
    p.take();
    p.send(seq, "start");
    // Starting just schedules the play; the event at time 0 comes out once the scheduler runs.
    run_for(0);
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out0: int 144", "out0: int 60", "out0: int 100"}));
    run_for(499);
    EXPECT_TRUE(p.take().empty());
    // The last event and the closing bang share this millisecond, with the bang after the bytes.
    run_for(1);
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out0: int 128", "out0: int 60", "out0: int 0",
                                                   "out1: bang"}));
    // Double speed halves the wait.
    p.send(seq, "start 2048");
    run_for(0);
    p.take();
    // At twice the speed the 500 ms gap takes 250 ms: three bytes and the bang make four outputs.
    run_for(250);
    EXPECT_EQ(p.take().size(), 4u);
}

// 64 and 0 arrive without a status byte and take over 144 from the note before. A gap is stored in
// 16 bits, so 70000 ms becomes a filler event of 65535, printed with "->", and 4465 on the next
// real event.
TEST(Seq, RecordingKeepsRunningStatusAndFillsLongGaps)
{
    Patch p;
    t_object* seq = p.make("seq");
    p.send(seq, "record");
    for (const char* b : {"144", "60", "100", "64", "0"})
        p.send(seq, b);
    run_for(70000);
    for (const char* b : {"128", "60", "0"})
        p.send(seq, b);
    EXPECT_EQ(printed(p, seq), (std::vector<std::string>{
                                   "post seq: midiseq:", "post seq: (0) 144 60 100",
                                   "post seq: (0) 144 64 0", "post seq: (65535)-> ",
                                   "post seq: (4465) 128 60 0"}));
}

TEST(Seq, TickModeWaitsForTwoTicks)
{
    Patch p;
    t_object* seq = p.make_probed("seq");
    p.send(seq, "record");
    for (const char* b : {"144", "60", "100"})
        p.send(seq, b);
    // With -1 the sequence follows `tick` messages instead of the clock, so neither the 100 ms
    // before the first tick nor the 100 ms after it brings any output.
    p.send(seq, "start -1");
    run_for(100);
    p.send(seq, "tick");
    run_for(100);
    EXPECT_TRUE(p.take().empty());
    p.send(seq, "tick");
    run_for(0);
    // The single event is also the last, so the bang follows at once.
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out0: int 144", "out0: int 60", "out0: int 100",
                                                   "out1: bang"}));
}

TEST(Seq, AFullLastBlockEndsAfterItsSixteenthEvent)
{
    Patch p;
    t_object* seq = p.make_probed("seq");
    p.send(seq, "record");
    // Status 192 takes one data byte, so sixteen events make 32 bytes, and the closing bang makes
    // 33. Play must notice the end although no unused slot follows the sixteenth event.
    for (int i = 0; i < 16; i++) {
        p.send(seq, "192");
        p.send(seq, std::to_string(i).c_str());
    }
    p.take();
    p.send(seq, "bang");
    run_for(0);
    std::vector<std::string> got = p.take();
    ASSERT_EQ(got.size(), 33u);
    EXPECT_EQ(got[30], "out0: int 192");
    EXPECT_EQ(got[31], "out0: int 15");
    EXPECT_EQ(got[32], "out1: bang");
}

TEST(Seq, DelayAndAssist)
{
    Patch p;
    t_object* seq = p.make("seq");
    // On an empty sequence `delay` warns and changes nothing, so `print` still finds no sequence.
    p.send(seq, "delay 5");
    p.send(seq, "print");
    EXPECT_EQ(p.console(), (std::vector<std::string>{"warning seq: empty", "post seq: no sequence"}));
    p.send(seq, "record");
    p.send(seq, "192");
    p.send(seq, "1");
    p.clear_console();
    // The limit itself already draws the message. The next call replaces the first event's delay
    // with 300.
    p.send(seq, "delay 65535");
    p.send(seq, "delay 300");
    p.send(seq, "print");
    EXPECT_EQ(p.console(), (std::vector<std::string>{"error seq: delay limited to 65535",
                                                      "post seq: midiseq:", "post seq: (300) 192 1"}));
    // Multiplies the times: 300 * 0.5 gives the 150 printed below.
    p.send(seq, "hook 0.5");
    p.clear_console();
    p.send(seq, "print");
    EXPECT_EQ(p.console(), (std::vector<std::string>{"post seq: midiseq:", "post seq: (150) 192 1"}));
    EXPECT_EQ(Patch::assist(seq, 1, 0), " MIDI Data In, Many Other Messages");
    EXPECT_EQ(Patch::assist(seq, 2, 0), " MIDI Data Out When Playing");
    EXPECT_EQ(Patch::assist(seq, 2, 1), " bang When Sequence Done");
}

TEST_F(SeqFiles, SysexAcrossTextLinesIsOneMessageInTwoEvents)
{
    Patch p;
    t_object* seq = p.make_probed("seq");
    // An event holds at most four bytes, so this six-byte message needs two. The second line
    // starts with no status byte and is taken as a continuation, printed with "->".
    put("sx.txt", "0 240 1 2 3;\n0 4 247;\n");
    p.send(seq, message("read", "sx.txt").c_str());
    EXPECT_EQ(printed(p, seq), (std::vector<std::string>{"post seq: midiseq:",
                                                          "post seq: (0) 240 1 2 3 ",
                                                          "post seq: (0)-> 4 247 "}));
    p.take();
    p.send(seq, "bang");
    run_for(0);
    std::vector<std::string> sent = p.take();
    // Six bytes of the message and the closing bang; the continuation mark itself is not sent.
    // Index 5 is the last byte, 247.
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[5], "out0: int 247");
    // Through a MIDI file and back.
    p.send(seq, message("write", "sx.mid").c_str());
    // The read must split the message at the same four bytes again for the text to come back
    // unchanged.
    p.send(seq, message("read", "sx.mid").c_str());
    p.send(seq, message("write", "back.txt").c_str());
    EXPECT_EQ(text("back.txt"), "0 240 1 2 3;\n0 4 247;\n");
}

TEST_F(SeqFiles, MidiFileFeaturesReadBack)
{
    Patch p;
    t_object* seq = p.make("seq");
    // Written out as text to show times in milliseconds from the start. The two parts of the
    // system exclusive message keep their own times, 916 and 968.
    put("mixed.mid", fixture("mixed.mid"));
    p.send(seq, message("read", "mixed.mid").c_str());
    p.send(seq, message("write", "mixed.txt").c_str());
    // 500,000 µs a quarter is 120 beats per minute: 48 ticks are 250 ms.
    EXPECT_EQ(text("mixed.txt"), "0 192 5;\n0 144 60 100;\n250 144 62 100;\n"
                                 "916 128 60 0;\n916 240 1 2 3;\n968 4 247;\n");
    put("smpte.mid", fixture("smpte_division.mid"));
    p.send(seq, message("read", "smpte.mid").c_str());
    p.send(seq, message("write", "smpte.txt").c_str());
    // 25 frames of 40 ticks: 96 ticks at 1,000 ticks a second.
    EXPECT_EQ(text("smpte.txt"), "0 144 60 100;\n96 128 60 0;\n");
}

// Every refused file leaves the sequence it would have replaced.
TEST_F(SeqFiles, BadFilesAreRefusedAndTheOldSequenceKept)
{
    Bytes good = fixture("two_notes.mid");
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    // Each entry breaks one rule. The long number has four bytes with the continuation bit set,
    // though a MIDI number ends by its fourth. The sysex claims 127 bytes and has 2; the meta
    // event claims 50 and has 1. A header length of 7 counts as truncated when the bytes are
    // missing, but as bad when they are all there. The last track opens with a data byte and no
    // status to run on.
    std::vector<Case> cases = {
        {"format1.mid", smf({0, 255, 47, 0}, 96, 1), "sorry, I take single-track files only"},
        {"division0.mid", smf({0, 255, 47, 0}, 0), "bad midi file"},
        {"longnumber.mid", smf({0x81, 0x81, 0x81, 0x81, 0x01, 144, 60, 100}), "bad midi file"},
        {"sysexpast.mid", smf({0, 240, 0x7F, 1, 2}), "bad midi file (truncated)"},
        {"metapast.mid", smf({0, 255, 1, 50, 'a'}), "bad midi file (truncated)"},
        {"noheader.mid", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 7}, "bad midi file (truncated)"},
        {"header7.mid", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 7, 0, 0, 0, 1, 0, 96, 0}, "bad midi file"},
        {"nostatus.mid", smf({0, 60, 100}), "bad midi file"},
    };
    Bytes track_short = good;
    // Offset 21 is the low byte of the track length: 14 header bytes, four for "MTrk", then the
    // length in 18 to 21.
    track_short[21] = 200;  // a track longer than the file
    cases.push_back({"trackpast.mid", track_short, "bad midi file (truncated)"});
    // In turn: no closing semicolon, a status byte that text may not use, a note with one data
    // byte missing, a value above 255, and a note inside an unfinished system exclusive message.
    const char* text_cases[][2] = {
        {"nosemi.txt", "0 144 60 100;\n500 128 60 0"},
        {"filler.txt", "0 254 1 2;\n"},
        {"nodata.txt", "0 144 60;\n"},
        {"bigbyte.txt", "0 144 300 2;\n"},
        {"insysex.txt", "0 240 1;\n0 144 60 100;\n"},
    };

    Patch p;
    t_object* seq = p.make("seq");
    put("in.txt", "0 144 60 100;\n500 128 60 0;\n");
    p.send(seq, message("read", "in.txt").c_str());
    for (const Case& c : cases) {
        put(c.name, c.bytes);
        p.clear_console();
        p.send(seq, message("read", c.name).c_str());
        std::vector<std::string> lines = p.console();
        ASSERT_FALSE(lines.empty()) << c.name;
        // The error must be the last line printed and names the file without its folder.
        EXPECT_EQ(lines.back(), std::string("error seq: ") + c.name + ": " + c.error) << c.name;
        // Checked after each file, because a reader that filled the live sequence directly would
        // leave part of the bad file in it.
        EXPECT_EQ(printed(p, seq), kTwoNotes) << c.name;
    }
    for (const auto& c : text_cases) {
        put(c[0], std::string(c[1]));
        p.clear_console();
        p.send(seq, message("read", c[0]).c_str());
        std::vector<std::string> lines = p.console();
        ASSERT_FALSE(lines.empty()) << c[0];
        // Searching backwards from position 0 tests for a prefix, so the message may go on with
        // details.
        EXPECT_EQ(lines.back().rfind(std::string("error seq: ") + c[0] + ": bad MIDI file", 0), 0u)
            << c[0] << ": " << lines.back();
        EXPECT_EQ(printed(p, seq), kTwoNotes) << c[0];
    }
}

TEST(SeqReader, EveryPrefixOfAValidFileIsRefused)
{
    for (const char* name : {"two_notes.mid", "mixed.mid"}) {
        Bytes good = fixture(name);
        ASSERT_FALSE(good.empty());
        // Runs from the empty file up to one byte short. Each cut must give both a nonzero result
        // and a message, and the store must still be fit to clear after a failed read.
        for (size_t n = 0; n < good.size(); n++) {
            t_msstore s;
            msstore_init(&s);
            char err[128] = "";
            EXPECT_NE(midifile_read(&s, good.data(), n, false, err, sizeof err), 0) << name << " " << n;
            EXPECT_NE(err[0], 0);
            msstore_clear(&s);
        }
        t_msstore s;
        msstore_init(&s);
        char err[128] = "";
        // The whole file has to read, which shows that the refusals above came from the missing
        // bytes and not from the fixture.
        EXPECT_EQ(midifile_read(&s, good.data(), good.size(), false, err, sizeof err), 0) << err;
        msstore_clear(&s);
    }
}

TEST(SeqReader, ExtremeTemposReadWithoutFault)
{
    struct Case {
        Bytes track;
        int division;
        const char* error;
    };
    // 255 81 3 sets the tempo in microseconds a quarter. A tempo of 0 is accepted. The slowest,
    // 16,777,215, at one tick a quarter makes a tick about 16,777 ms long; the longest delta,
    // 33,554,431 ticks in the third track, then reaches some 563 billion ms.
    const Case cases[] = {
        {{0, 255, 81, 3, 0, 0, 0, 0, 144, 60, 100, 96, 128, 60, 0, 0, 255, 47, 0}, 96, ""},
        {{0, 255, 81, 3, 0xFF, 0xFF, 0xFF, 0, 144, 60, 100, 1, 128, 60, 0}, 1, ""},
        // The slowest tempo at one tick a quarter runs the longest delta past
        // the longest sequence: refused, not overflowed.
        {{0, 255, 81, 3, 0xFF, 0xFF, 0xFF, 0, 144, 60, 100, 0x8F, 0xFF, 0xFF, 0x7F, 128, 60, 0}, 1,
         "sequence too long"},
        {{0, 255, 81, 2, 0, 1, 0, 144, 60, 100}, 96, ""},  // a short tempo is ignored
    };
    for (const Case& c : cases) {
        Bytes file = smf(c.track, c.division);
        t_msstore s;
        msstore_init(&s);
        char err[128] = "";
        long r = midifile_read(&s, file.data(), file.size(), false, err, sizeof err);
        EXPECT_STREQ(err, c.error);
        // The result and the text must agree: nonzero exactly when there is an error message.
        EXPECT_EQ(r != 0, c.error[0] != 0);
        msstore_clear(&s);
    }
}

TEST(SeqWriter, LongGapsSurviveTheMidiFile)
{
    // 2,000,000,000 ms is more ticks than one four-byte number holds.
    t_msstore s;
    msstore_init(&s);
    int64_t gap = 2000000000;
    // Appends filler events and leaves the rest in `gap`, which must fit 16 bits for the cast in
    // the next call. At 65535 each, 30,518 fillers cover 1,999,997,130 ms and leave 2,870.
    ASSERT_TRUE(msstore_fill(&s, &gap));
    ASSERT_TRUE(msstore_append(&s, (uint16_t)gap, 144, 60, 100, 0));
    size_t size = 0;
    unsigned char* bytes = midifile_write(&s, &size);
    ASSERT_TRUE(bytes);
    t_msstore back;
    msstore_init(&back);
    char err[128] = "";
    EXPECT_EQ(midifile_read(&back, bytes, size, false, err, sizeof err), 0) << err;
    // Text output gives one time since the start, so the fillers read back have to add up to
    // exactly the original gap.
    void* text = midiseq_writetextbinbuf(&back);
    t_handle h = sysmem_newhandle(0);
    long len = 0;
    binbuf_totext(text, h, &len);
    std::string got(*h, (size_t)len);
    EXPECT_NE(got.find("2000000000 144 60 100"), std::string::npos) << got;
    // The handle, the text object and the written bytes all belong to the caller, and each has its
    // own way of being freed.
    sysmem_freehandle(h);
    freeobject((t_object*)text);
    sysmem_freeptr(bytes);
    msstore_clear(&back);
    msstore_clear(&s);
}

TEST(Seq, StopClosesAnOpenSysexWhileRecording)
{
    Patch p;
    t_object* seq = p.make("seq");
    p.send(seq, "record");
    for (const char* b : {"240", "1", "2", "3", "4", "5"})
        p.send(seq, b);
    // Stopping adds the closing 247. The seven bytes then fill one event of four and a
    // continuation of three.
    p.send(seq, "stop");
    EXPECT_EQ(printed(p, seq), (std::vector<std::string>{"post seq: midiseq:",
                                                          "post seq: (0) 240 1 2 3 ",
                                                          "post seq: (0)-> 4 5 247 "}));
}

TEST_F(SeqFiles, WithoutWindowsDialogsAnswerCancelled)
{
    Patch p;
    t_object* seq = p.make("seq");
    p.send(seq, "record");
    p.send(seq, "192");
    p.send(seq, "1");
    p.clear_console();
    // Without a file name these ask through a dialog. With no windows the answer is a cancel,
    // which must print nothing and leave the recorded sequence alone.
    p.send(seq, "write");
    p.send(seq, "read");
    p.send(seq, "dump");
    // A file that does not exist is passed over without a message too, unlike one with bad
    // contents.
    p.send(seq, message("read", "missing.mid").c_str());
    EXPECT_TRUE(p.console().empty());
    EXPECT_EQ(printed(p, seq), (std::vector<std::string>{"post seq: midiseq:", "post seq: (0) 192 1"}));
    // A box naming a file reads it at once.
    put("in.txt", "0 144 60 100;\n500 128 60 0;\n");
    t_object* named = p.make(("seq " + path("in.txt")).c_str());
    EXPECT_EQ(printed(p, named), kTwoNotes);
}

TEST_F(SeqFiles, MidiFileTimesAreQuantisedToTicks)
{
    Patch p;
    t_object* seq = p.make("seq");
    // The times that come back fit a tick of about 5.2 ms, as 96 ticks in a 500 ms quarter give: 1
    // ms falls on tick 0, 7 ms on tick 1 and so reads as 5, and 1000 ms is tick 192 exactly.
    put("q.txt", "0 144 60 100;\n1 128 60 0;\n7 144 61 1;\n1000 128 61 0;\n");
    p.send(seq, message("read", "q.txt").c_str());
    p.send(seq, message("write", "q.mid").c_str());
    p.send(seq, message("read", "q.mid").c_str());
    p.send(seq, message("write", "back.txt").c_str());
    EXPECT_EQ(text("back.txt"), "0 144 60 100;\n0 128 60 0;\n5 144 61 1;\n1000 128 61 0;\n");
}

TEST_F(SeqFiles, ASysexMayStartInsideAnUnterminatedOne)
{
    // As the recorder stores 240 1 240 2 247.
    Patch p;
    t_object* seq = p.make("seq");
    // A second 240 is accepted inside an open message, whereas a note status there is refused. The
    // first event is printed with its unused bytes as zeros, and the second counts as its
    // continuation although it has a status byte of its own.
    put("sx.txt", "0 240 1;\n0 240 2 247;\n");
    p.send(seq, message("read", "sx.txt").c_str());
    EXPECT_EQ(printed(p, seq), (std::vector<std::string>{"post seq: midiseq:",
                                                          "post seq: (0) 240 1 0 0 ",
                                                          "post seq: (0)-> 240 2 247 "}));
}
