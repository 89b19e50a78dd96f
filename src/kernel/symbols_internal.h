// symbols_internal.h: the symbol table's start-up, lookup and diagnostics,
// and the kernel's pointers to static symbols it compares selectors with.
#pragma once

#include "kiv/symbols.h"

extern "C" {

t_symbol* lookupsym(const char* text, unsigned long* bucket);
void mess_init(void);
void symbols_init(void);
void mess_free(void);
long symtab_total(void);
void sym_hash_stats(long small, long large, long verbose);
// The symbol of two texts joined, whatever their length; null when memory
// runs out.
t_symbol* gensym_join(const char* head, const char* tail);

extern t_symbol* ps_int;
extern t_symbol* ps_bang;
extern t_symbol* ps_float;
extern t_symbol* ps_list;
extern t_symbol* ps_set;
extern t_symbol* ps_in1;
extern t_symbol* ps_in2;
extern t_symbol* ps_ft1;
extern t_symbol* ps_ft2;
extern t_symbol* ps_assist;
extern t_symbol* ps_anything;
extern t_symbol* ps_dblclick;
extern t_symbol* ps_click;
extern t_symbol* ps_enable;
extern t_symbol* ps_update;
extern t_symbol* ps_symbol;
extern t_symbol* ps_monitor;
extern t_symbol* ps_;

}  // extern "C"

// The built-in static symbols, in their fixed order; the empty symbol is last.
extern t_symbol __st[];
extern const long kiv_static_symbol_count;
