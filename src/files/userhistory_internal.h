// userhistory_internal.h: what the user has entered, newest first, in named
// lists ("newobj" holds the class names typed into object boxes), kept from
// one run to the next in "userhistory.kivpref".
#pragma once

#include "kiv/base.h"

extern "C" {

// One entry of a list; a text occurs at most once in its list.
typedef struct historyentry {
    t_object ob;
    t_symbol* text;
    t_symbol* kind;       // what the text is ("object" for class names)
    t_symbol* othertext;  // the empty symbol when there is none
    t_atom_long date;     // seconds since 1904 when it was last entered
} t_historyentry;

// Moves the text to the front of the named list, made when needed, with the
// date of now. A null othertext counts as the empty symbol.
void userhistory_add(t_symbol* listname, t_symbol* text, t_symbol* kind, t_symbol* othertext);
// The entries of the list whose text contains the search text (case
// matters), newest first: their count, and when there are any, two new
// arrays (sysmem_freeptr them) of their texts and kinds. For a list that was
// never made the outputs are left as they were.
void userhistory_search(t_symbol* listname, const char* text, long* count, t_symbol*** texts,
                        t_symbol*** kinds);
// Shutdown: writes "userhistory.kivpref" when the history was used in this
// run; otherwise the file is left as it is.
void userhistory_save(void);
long userhistory_matchtext(t_historyentry* x, t_symbol* text);

// Drops the history, so the next use reads the file again as the first use
// of a run does.
void userhistory_forget(void);

}  // extern "C"
