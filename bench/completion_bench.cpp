// completion_bench.cpp: one completion key in an object box's pop-up over a
// file database of 5,000 objects (the mode question, the three name queries
// through the "ezquery" bundle, the history order and the list's update),
// against the same three statements run straight through SQLite's C API, in
// the same run. Needs a display (make bench runs it under Xvfb).
//
// Where the time goes: the queries themselves, mostly the two that match
// inside names and descriptions and so read every row; the wrapper adds its
// result objects and the window its list update.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/autocompletion.h"
#include "kiv/classes.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/symbols.h"
#include "patcher/objectbox_completion.h"
#include "same_run.h"
#include "view_patchers.h"

namespace {

// Compares the pop-up's whole path with bare SQLite on one generated database file. The ezquery
// object is pointed at that file, and Editing puts a text editor on the desktop with a completion
// component whose questions go to a small responder object, which forwards them to the object
// box's own functions. time_keys then repeats the completion on the typed text, while time_raw
// runs the object box's three statements on the same text. The database and the filename attribute
// must be in place before the first completion.
const int kRounds = 9;
const int kObjects = 5000;
const int kKeys = 20;
const char* const kTyped = "obj12";

std::string database_file()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getChildFile("kiv_completion_bench.db3")
        .getFullPathName()
        .toStdString();
}

bool make_database(const std::string& file)
{
    // The file name is fixed, and CREATE TABLE would fail on tables left from an earlier run.
    std::remove(file.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        return false;
    // The inserts name no columns, so their values must keep the order of the columns declared
    // here.
    const char* schema =
        "CREATE TABLE files (file_id INTEGER PRIMARY KEY, validity INTEGER);"
        "CREATE TABLE roles (role_id INTEGER PRIMARY KEY, rolename TEXT);"
        "CREATE TABLE objects (object_id INTEGER PRIMARY KEY, file_id_ext INTEGER, name TEXT, "
        "role_id_ext INTEGER, typed_usage_count INTEGER, flags INTEGER);"
        "CREATE TABLE metadata (object_id_ext INTEGER, class TEXT, data TEXT);"
        "CREATE INDEX objects_name ON objects (name);"
        "CREATE INDEX metadata_object ON metadata (object_id_ext);"
        "INSERT INTO files VALUES (1, 1);"
        "INSERT INTO roles VALUES (1, 'object'), (2, 'patcher');";
    bool ok = sqlite3_exec(db, schema, nullptr, nullptr, nullptr) == SQLITE_OK;
    // One transaction around all 10,000 inserts; without it SQLite would commit every insert to
    // disk by itself.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; ok && i < kObjects; i++) {
        char sql[256];
        // Ids start at 1 while names start at obj0. The description carries another number, (i *
        // 7) % 5000, so obj1 is described as "makes obj7 things" and a match in a description
        // mostly leads to a different object than a match in a name. As 7 and 5,000 share no
        // factor, each number occurs once. "obj12" is thus found in 111 names (12, 120 to 129,
        // 1200 to 1299) and in 111 descriptions.
        std::snprintf(sql, sizeof sql,
                      "INSERT INTO objects VALUES (%d, 1, 'obj%d', 1, %d, 0);"
                      "INSERT INTO metadata VALUES (%d, 'description', 'makes obj%d things');",
                      i + 1, i, i % 7, i + 1, (i * 7) % kObjects);
        // A failed insert ends the loop through ok; the transaction is still closed and the
        // failure returned.
        ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

// The object box's answers, without a box.
struct t_benchresponder {
    t_object ob;
};

long responder_tokenmode(t_benchresponder*, const char* text, long caret, const char** start)
{
    return objectbox_tokenmode(text, caret, start);
}

void responder_query(t_benchresponder*, const char* text, long kind, long* count,
                     t_symbol*** names, t_symbol*** roles)
{
    // There is no box to pass, hence the null first argument.
    objectbox_autocompletion_query(nullptr, text, kind, count, names, roles);
}

t_object* responder()
{
    // Made once and kept, so the class is registered a single time.
    static t_object* r = [] {
        t_class* c = class_new("acbench_responder", nullptr, nullptr,
                               (long)sizeof(t_benchresponder), nullptr, 0);
        class_addmethod(c, (method)responder_tokenmode, "tokenmode", A_CANT, 0);
        class_addmethod(c, (method)responder_query, "autocompletion_query", A_CANT, 0);
        class_register(gensym("nobox"), c);
        return (t_object*)object_alloc(c);
    }();
    return r;
}

struct Editing {
    std::unique_ptr<juce::Component> top;
    std::unique_ptr<juce::TextEditor> editor;
    std::unique_ptr<AutoCompletionComponent> completion;

    Editing()
    {
        top = std::make_unique<juce::Component>();
        top->setBounds(40, 40, 300, 100);
        editor = std::make_unique<juce::TextEditor>();
        editor->setBounds(10, 10, 200, 20);
        top->addAndMakeVisible(editor.get());
        top->addToDesktop(0);
        top->setVisible(true);
        completion = std::make_unique<AutoCompletionComponent>(editor.get(), responder());
        // false keeps the editor from sending a change message, so setting the text does not
        // notify its listeners.
        editor->setText(kTyped, false);
        editor->setCaretPosition(editor->getTotalNumChars());
    }
    ~Editing()
    {
        // Taken down in reverse order of making: the completion was given a pointer to the editor,
        // and the editor is a child of top.
        completion.reset();
        editor.reset();
        top.reset();
    }
};

double time_keys(Editing& e)
{
    return same_run::timed([&] {
        for (int i = 0; i < kKeys; i++)
            e.completion->tryToComplete(false);
    });
}

double time_raw(const std::string& file)
{
    sqlite3* db = nullptr;
    // Opening the file stays outside the timed part, but preparing does not: 20 keys by 3
    // statements make 60 prepares in each measurement.
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    long rows = 0;
    const double t = same_run::timed([&] {
        for (int i = 0; i < kKeys; i++)
            for (long mode = 0; mode < 3; mode++) {
                // Mode 0 matches from the start, "obj12%"; modes 1 and 2 match anywhere,
                // "%obj12%", which an index on the name cannot narrow down.
                std::string pattern = mode == 0 ? std::string(kTyped) + "%"
                                                : "%" + std::string(kTyped) + "%";
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(db, objectbox_completionstatement(mode), -1, &st, nullptr);
                sqlite3_bind_text(st, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
                while (sqlite3_step(st) == SQLITE_ROW) {
                    // Fetching both columns makes SQLite deliver the text as well as find the row.
                    benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
                    benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
                    rows++;
                }
                // A statement left open would keep sqlite3_close from closing the database.
                sqlite3_finalize(st);
            }
    });
    benchmark::DoNotOptimize(rows);
    sqlite3_close(db);
    return t;
}

// Target: at most 3 times the raw statements.
void BM_CompletionKeyAgainstItsQueriesInSQLite(benchmark::State& state)
{
    if (!viewbench_setup()) {
        state.SkipWithError("needs a display");
        return;
    }
    const std::string file = database_file();
    if (!make_database(file)) {
        state.SkipWithError("the database could not be made");
        return;
    }
    // The plug-ins folder has to be on the search path before the query object is asked for.
    path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0);
    t_object* query = objectbox_completionquery();
    if (!query) {
        state.SkipWithError("no ezquery bundle");
        return;
    }
    object_attr_setsym(query, gensym("filename"), gensym(file.c_str()));
    Editing e;
    // An untimed first completion, which proves that the pop-up finds names before anything is
    // measured.
    e.completion->tryToComplete(false);
    if (!e.completion->listBoxVisible()) {
        state.SkipWithError("the completion found no names");
        return;
    }
    same_run::Figures fig;
    for (auto _ : state)
        fig = same_run::in_turns(kRounds, [&] { return time_keys(e); },
                                 [&] { return time_raw(file); });
    // Both figures cover kKeys repeats, so 0.02 s comes out as 1,000 us a key.
    state.counters["key_us"] = fig.ours * 1e6 / kKeys;
    state.counters["raw_us"] = fig.reference * 1e6 / kKeys;
    state.counters["ratio"] = fig.ratio();
    std::remove(file.c_str());
}

}  // namespace

// One iteration is enough, as in_turns is given the number of rounds itself.
BENCHMARK(BM_CompletionKeyAgainstItsQueriesInSQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
