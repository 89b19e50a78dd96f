// markup.h: the mark-up parser object "layout", the user-defined elements it
// recognises and the escaping of plain text for mark-up.
#pragma once

#include <string>
#include <vector>

#include "kiv/base.h"
#include "kiv/geometry.h"
#include "kiv/hashtab.h"

struct XML_ParserStruct;
class MarkupComponent;

// Longest text the parser takes: mark-up comes from outside.
constexpr size_t MARKUP_MAX_TEXT = 1u << 20;
constexpr size_t MARKUP_BUFSIZE = 2048;

struct t_fonttag {
    t_symbol* face;  // the empty symbol inherits
    int32_t size;    // -1 inherits
    t_jrgba color;   // all four 0 inherits
};

struct t_markup_element {
    t_symbol* name;
    t_symbol* format;
    t_atom_long link;
    t_atom_long bold;
    t_atom_long italic;
    t_atom_long underline;
    t_jrgba color;
    char hascolor;
};

struct t_layout {
    t_object ob;
    t_atom_long justification;
    // A vector, not a list: the stack is walked from its top for every run
    // and may be deep in hostile text.
    std::vector<t_fonttag>* fontstack;
    XML_ParserStruct* parser;
    char* source;
    MarkupComponent* component;
    t_symbol* initialface;
    t_atom_long initialsize;
    t_jrgba initialcolor;
    t_atom_long linkbold;
    t_atom_long linkunderline;
    t_jrgba linkcolor;
    t_atom_long bold;
    t_atom_long italic;
    t_atom_long underline;
    t_atom_long anchor;
    t_atom_long link;
    char href[MARKUP_BUFSIZE];
    char linktext[MARKUP_BUFSIZE];
    char pending[MARKUP_BUFSIZE];
    char title[MARKUP_BUFSIZE];
    t_markup_element* current;
    t_hashtab* elements;
    char toolong;  // the last text was refused for its length
};

// Registers the nobox class "layout"; safe to call again.
void layout_initclass(void);

t_markup_element* element_new(t_symbol* name, t_symbol* format, t_atom_long link,
                              t_atom_long bold, t_atom_long italic, t_atom_long underline,
                              const t_jrgba* color);
void element_free(t_markup_element* e);

// Whether a link element's format holds exactly one "%s", other "%" only
// as "%%".
bool element_format_ok(const char* format);
// The format with its "%s" replaced by the text, literally, and "%%" by
// "%", cut to the buffer on a character boundary.
void element_format_href(const char* format, const char* text, char* out, size_t size);

void layout_hexcolorstring2jrgba(const char* text, t_jrgba* color);
// The text escaped for mark-up; lives until this thread's next call.
const char* markup_escapedtext_util(const char* text);

t_fonttag* layout_fonttag_new(t_symbol* face, int32_t size, const t_jrgba* color);
// The last parse's error message and line (the message says so when the
// text was refused for its length).
const char* layout_geterrorstring(t_layout* x);
long layout_geterrorline(t_layout* x);

// Appends text to a NUL-ended buffer of the given size, cutting it on a
// UTF-8 character boundary when it does not fit.
void markup_append_cut(char* buffer, size_t size, const char* text, size_t len);

// The component of a markup box's latest view, or null (none, or not a
// markup box).
MarkupComponent* markup_getcomponent(t_object* box);

// Registers the box class "markup" and the parser's class "layout".
extern "C" void markup_initclass(void);
