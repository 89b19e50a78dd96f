// clue.h: the clue window, as the rest of the system writes into it.
#pragma once

#include <atomic>

#include "kiv/base.h"

extern "C" {

// Registers the class and reads the clue table from "kivclues.json" in the
// "interfaces" folder.
void jclue_initclass(void);
// Defines the window's rectangle and start-up preferences once the
// application object exists; class set-up calls it.
void jclue_definepreferences(void);
// Shows a headline and a text: flag 1 for text written by a patch's author,
// 0 for the system's, negative to keep the last flag. Kept while there is no
// window, so that one opened later shows them.
void jclue_writetext(long flags, const char* headline, const char* text);
// Empties both texts, keeping the flag.
void jclue_clear(void);
// The clue of an element of a class in the table: 0 and the head and text
// (owned by their symbols), or -1 leaving both untouched.
long jclue_getmessage(const char* category, const char* name, const char** head,
                      const char** text);
// Shows the clue of an element when the table has it; nothing otherwise.
void jclue_writemessage(const char* category, const char* name);
// The last headline and text as "headline: text", empty when both are.
const char* jclue_lasttext(void);
// Opens the clue window without taking the front.
void jclue_show(void);
// The clue object, made on first use (not shown); its attributes "headline"
// and "text" hold what it shows, and its clients hear each write.
t_object* jclue_getinstance(void);
// The clue window's patcher, or null without a clue object.
t_object* jclue_getpatcher(void);
// Frees the clue object and its window when there is one.
void jclue_shutdown(void);
// Adds the clue file's classes to the table (a later class replaces an
// earlier one of its name); -1 when the file is no dictionary.
long jclue_readfile(const char* name, short path);

}  // extern "C"

// Open the clue window at start-up ("cluewindow_startup").
extern std::atomic<char> g_clue_startupwind;
