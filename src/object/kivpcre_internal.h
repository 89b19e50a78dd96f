// kivpcre_internal.h: the regular-expression class "kivpcre", which code
// creates by name and drives with object_method ("set",
// "set_substitution_string", "execute").
#pragma once

#include "kiv/kernel.h"

struct real_pcre;
struct pcre_extra;

struct t_kivpcre {
    t_object ob;
    real_pcre* pattern;
    pcre_extra* study;
    t_string* substitution;
    real_pcre* refpattern;  // finds %1 ... %9 in a substitution text; made on first use
    pcre_extra* refstudy;
};

extern "C" {

// Registers "kivpcre" in "nobox"; 0. Later calls do nothing.
long kivpcre_init(void);

// Compiles a pattern and makes it current; a pattern that does not compile
// leaves the previous one in force.
void kivpcre_set(t_kivpcre* x, const char* pattern);
void kivpcre_set_substitution_string(t_kivpcre* x, const char* text);
// All matches of the pattern in text: the matches array through matches
// (the caller frees it), and with a substitution text and a result pointer
// a new string with every match replaced. 0; -1 when nothing matched or
// there is no pattern; PCRE's negative code when matching failed.
long kivpcre_execute(t_kivpcre* x, const char* text, t_atomarray** matches, t_string** result);
// The same search giving the positions too (two integers per match);
// either out pointer may be null.
long kivpcre_findall(t_kivpcre* x, const char* text, t_atomarray** positions,
                     t_atomarray** matches);
// The limits every match runs under: calls of PCRE's matcher, and its
// recursion depth, which keeps its stack under about 1 MB.
unsigned long kivpcre_matchlimit(void);
unsigned long kivpcre_recursionlimit(void);

}  // extern "C"
