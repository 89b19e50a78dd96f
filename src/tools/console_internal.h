// console_internal.h: the console's records shared by its queue (posting
// threads to the main thread) and its window and table (main thread).
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/jgraphics.h"
#include "kiv/linklist.h"
#include "tools/console.h"

constexpr long kConsoleRingSize = 10000;
// The line buffer holds this many bytes of joined text and its terminator.
constexpr size_t kConsoleLineBuffer = 2050;
constexpr long kConsoleBatch = 128;
// The table keeps the newest rows up to this many, the oldest going as new
// rows come: kept whole, a console left open posting lines grew some 350
// bytes a line without end. A hundred thousand rows still scroll, copy and
// sort at once.
constexpr long kConsoleRowLimit = 100000;
constexpr double kConsoleRefreshInterval = 200.0;

// One line waiting in the ring.
struct t_jkivwindow_entry {
    t_object* obj;
    t_symbol* name;
    char* text;
    signed char kind;
    unsigned char flags;
};

// One row of the console's table.
struct t_postrow {
    t_object ob;
    t_object* obj;  // cleared when the object is freed
    t_symbol* name;
    char* text;
    long kind;
    long order;
};

struct t_kivviewer {
    t_object ob;
    t_jrgba brgba;
    t_jrgba frgba;
    t_jrgba frgba3;
    t_jrgba frgba4;
    t_jrgba frgba5;
    t_jrgba frgba2;
    t_jdataview* dv;
    std::vector<t_postrow*>* rows;  // owns its rows, in order of adding
    double rowheight;
    t_postrow* batch[kConsoleBatch];
    long batchcount;
    // Rows dropped from the front of the list for the row limit since it was
    // last emptied, so that the order of later rows goes on from theirs.
    long trimmed;
};

struct t_jkivwindow {
    t_object ob;
    t_kivviewer* client;
    t_object* patcher;
    t_jkivwindow_entry* ring;
    long ringsize;
    long readpos;
    long writepos;
    long count;
    t_postrow* currentrow;
    char* linebuffer;
    t_object* bufferobj;
    long bufferkind;
    t_symbol* buffername;
    void* qelem;
    t_dictionary* columnwidths;
    char imbedsent;
    void* sysqelem;
    void* clock;
    // Read and written by posting threads and the refresh without the lock.
    std::atomic<double> nextrefresh;
    std::atomic<bool> clockpending;
    bool overflow;
    // Lines dropped while the ring was full, reported with the overflow.
    long dropped;
    std::mutex* lock;
};

// The console, or null before it is made; posting threads read it.
t_jkivwindow* jkivwindow_current(void);
// Makes the console's queue fields and drains the pre-console list into
// its ring, holding the list's lock so that no line is left behind.
long jkivwindow_queue_init(t_jkivwindow* x);
// Frees the queue fields and the texts still in the ring.
void jkivwindow_queue_free(t_jkivwindow* x);
// The refresh run: lines from the ring become rows. Main thread only.
void jkivwindow_qfn(t_jkivwindow* x);

// The symbol an object posts under; the empty symbol for no valid object.
t_symbol* postrow_refname(t_object* obj);

// The row operations of the table's client.
t_postrow* kivviewer_addrow(t_kivviewer* x, t_object* obj, t_symbol* name, const char* text,
                            long kind);
void kivviewer_appendtorow(t_kivviewer* x, t_postrow* row, const char* text);
void kivviewer_flushrows(t_kivviewer* x, bool force);
// Drops the oldest rows past `most` from the table and frees them.
void kivviewer_limitrows(t_kivviewer* x, long most);

// The number of bytes of text that fit in `limit` bytes without cutting a
// UTF-8 character.
size_t console_utf8fit(const char* text, size_t length, size_t limit);

// Rows that name the object forget it (it is being freed).
void postrow_forgetobject(t_object* obj);

extern "C" {
// Test support: the number of lines dropped and waiting to be reported.
long jkivwindow_droppedcount(void);
}
