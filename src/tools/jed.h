// jed.h: the text editor window, `jed`: one text in a window of its own,
// belonging to a file or to an owner object that hears the final text.
#pragma once

#include "kiv/kernel.h"

struct _linklist;
class JedFrameComponent;
class JedTextEditor;

typedef struct _jed {
    t_object ob;
    void* obex;
    t_object* owner;
    t_object* wind;
    JedFrameComponent* frame;
    JedTextEditor* editor;
    t_symbol* filename;
    t_symbol* title;
    short path;
    double rect[4];
    char dirty;
    char visible;
    char scratch;
    t_symbol* fontname;
    double fontsize;
    unsigned char fontface;
    t_symbol* syntax;
    struct _linklist* errors;
    // What opening the file converted ("as Mac Roman with CR LF line ends"),
    // said once when the text is saved as UTF-8 with LF; null when nothing.
    t_symbol* readas;
} t_jed;

extern "C" {

// Registers "jed" (and the code box) once.
void jed_initclass(void);
// A new editor for the owner (or none); shown unless bit 0 of flags is set.
t_object* jed_new(t_object* owner, long flags);
// Opens the file as text in a new, shown editor.
void jed_openfile(const char* filename, short path);
// Shows the text of an atom list in a new editor.
void jed_binbuf(void* binbuf);
// Asks for a file with the open dialog and opens it as text.
void jed_open(void);

// The syntax the owner or the file's suffix asks for now.
t_symbol* jed_computesyntax(t_jed* x);
// Recomputes the syntax and rebuilds the editor when it changed.
void jed_updatesyntax(t_jed* x);
// Replaces the text (the encoding null to guess); the text is clean after.
long jed_settext(t_jed* x, const char* text, t_symbol* encoding);
long jed_saveto(t_jed* x, const char* name, long path, long flag);
void jed_filename(t_jed* x, const char* name, long path);

// Files larger than this are not opened as text.
enum { JED_MAXFILESIZE = 64 * 1024 * 1024 };

}  // extern "C"
