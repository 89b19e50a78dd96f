// objectbox_completion.h: the object box's answers to its completion pop-up.
#pragma once

#include "kiv/kernel.h"

extern "C" {

// The process's query object over the file database ("ezquery"), made on
// first use; null when it cannot be made.
t_object* objectbox_completionquery(void);
// 0 in the class name, 1 in the arguments, 2 when a later word starts with
// "@"; start gets the first non-blank character.
long objectbox_tokenmode(const char* text, long caret, const char** start);
// The name followed by the text after its first word (a new allocation);
// both selection ends after the name. The name's length.
long objectbox_replacenametext(const char* name, const char* text, char** newtext,
                               long* selstart, long* selend);
// Modes 0 names beginning with the text, 1 names holding it elsewhere, 2
// names whose description or tags hold it. With any, the count and two new
// arrays of names and roles (sysmem_freeptr both); otherwise a count of 0.
void objectbox_autocompletion_query(t_object* box, const char* text, long mode, long* count,
                                    t_symbol*** names, t_symbol*** roles);
void objectbox_addcompletionmethods(t_class* c);
// The fixed statement of a query mode, its one value the LIKE pattern: what
// the benchmark runs straight through SQLite beside the completion.
const char* objectbox_completionstatement(long mode);

}  // extern "C"
