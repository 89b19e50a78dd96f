// json_internal.h: the JSON reader and writer objects, which the object
// system's own modules (dictionaries, strings, the clipboard) drive directly.
#pragma once

#include <cstdint>

#include "kiv/kernel.h"
#include "kiv/json.h"

// Stack-entry modes; their names appear in the reader's error descriptions.
enum {
    JSON_MODE_UNKNOWN = 0,
    JSON_MODE_DONE = 1,
    JSON_MODE_DICTIONARY = 2,
    JSON_MODE_KEY = 3,
    JSON_MODE_STRING = 4,
    JSON_MODE_DICTVALUE = 5,
    JSON_MODE_VALUE = 6,
    JSON_MODE_NUMBER = 7,
    JSON_MODE_STRING2 = 8,
    JSON_MODE_ARRAY = 9
};

struct t_jsonreader {
    t_object ob;
    const char* text;
    int64_t length;
    int64_t position;      // the byte being handled; after an error, the one that caused it
    int32_t state;
    t_symbol* currentkey;
    t_linklist* stack;     // read-only, top first; exists only during a parse
    t_atom_long result;
    int64_t line;
    int64_t lastlinebreak;
    int64_t column;
    t_atom_long finalmode;
    char* buffer;          // the string or number being read
    int64_t bufferlength;
    int64_t buffercapacity;
    t_atom_long escaped;   // a \u escape was decoded in the current string
    // Past the published fields: a high surrogate waiting for its low half
    // (0 when none), and the nesting depth of the current parse.
    uint32_t pendingsurrogate;
    int64_t depth;
    struct t_jsonreader_stack_entry* freeentries;  // popped entries kept for reuse
    struct t_jsonreader_stack_entry* top;          // the stack's head entry, null when none
    int64_t readlength;    // the bytes the last parse read to, a closing zero byte left out
    // Keys recur in every box and line of a patcher: the symbols of those
    // seen so far, by a hash of their text, spare interning each again.
    struct t_jsonreader_key {
        t_symbol* symbol;
        int64_t length;
        uint64_t head;  // the first and last eight bytes, as key_symbol takes them
        uint64_t tail;
    } keys[128];
};

struct t_jsonreader_stack_entry {
    t_object ob;
    t_jsonreader* reader;
    int32_t mode;
    t_atom_long argc;
    t_atom* argv;
    t_atom_long capacity;
    t_jsonreader_stack_entry* nextfree;  // past the published fields: the reuse list
    // The stack element it rides in, kept with it for reuse; the stack list
    // owns it (and frees it) only while it is linked.
    t_llelem* node;
    t_atom_long nodelinked;
};

struct t_jsonwriter {
    t_object ob;
    int64_t level;
    t_handle output;       // zero-terminated text
    int64_t length;
    t_atom_long entrywritten;
    t_atom_long detached;  // the caller owns the output
    int64_t capacity;      // past the published fields: the handle's size
};

extern "C" {

// Makes the three classes and registers them in "nobox"; safe to call from
// any thread, any number of times.
void jsonreader_initclass(void);
void jsonwriter_initclass(void);

t_jsonreader* jsonreader_new(void);
void jsonreader_free(t_jsonreader* x);
long jsonreader_parse(t_jsonreader* x, const char* text, t_atom* result);
long jsonreader_parse_len(t_jsonreader* x, const char* text, t_atom_long length, t_atom* result);
// The description of the last parse's error (or "error: none") into out,
// which needs room for JSON_ERRORSTRING_SIZE bytes.
enum { JSON_ERRORSTRING_SIZE = 1024 };
long jsonreader_errorstring(t_jsonreader* x, const char* text, char* out);
// The length of the text when the last parse failed only because the text ran
// out, every byte read with a value still open (a file cut short); else 0.
int64_t jsonreader_endedearly(t_jsonreader* x);
long jsonreader_gettopmode(t_jsonreader* x);
const char* jsonreader_modestring(t_jsonreader* x);
long jsonreader_append_atoms(t_jsonreader* x, long argc, t_atom* argv);
// The state text of the last error alone, as the error description has it.
void jsonreader_statestring(t_jsonreader* x, char* out, size_t size);

t_jsonwriter* jsonwriter_new(void);
void jsonwriter_free(t_jsonwriter* x);
long jsonwriter_writedictionary(t_jsonwriter* x, t_object* d);
long jsonwriter_writeatomarray(t_jsonwriter* x, t_object* a);
long jsonwriter_writeatom(t_jsonwriter* x, const t_atom* a);
long jsonwriter_getoutput(t_jsonwriter* x, t_handle* out);
void jsonwriter_detachoutput(t_jsonwriter* x, long detach);
void jsonwriter_write(t_jsonwriter* x, const char* text);
void jsonwriter_writestring(t_jsonwriter* x, const char* text);
void jsonwriter_writeindent(t_jsonwriter* x);
void jsonwriter_writeline(t_jsonwriter* x, const char* text);

const char* json_skipobject(const char* text);
const char* json_skiparray(const char* text);

}  // extern "C"
