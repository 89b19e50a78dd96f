// text_preferences.cpp: settings files made of message lines to `kiv`.
// They are read back as data, not run: a file in the user's folder must not
// be able to quit the application or send anything a writer never wrote.

#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "app/prefs_internal.h"
#include "kernel/post_internal.h"
#include "kiv/binbuf.h"
#include "kiv/dispatch.h"
#include "kiv/kernel.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/symbols.h"

namespace {

// The selectors the writers of these files produce.
const char* const kAccepted[] = {"setdialogpath", "boxcolor", "recentfile", "recentproject",
                                 "setoption"};

// Builds one message from up to two leading symbols and one atom per format letter: 'l', 'f', 's'
// and 'o' each take one argument, while other characters take none and add nothing.
// textpreferences_addoption with "sl", a symbol foo and 3 stores the message kiv setoption foo 3.
void add_formatted(void* b, const char* lead1, const char* lead2, const char* fmt, va_list ap)
{
    if (!b)
        return;
    std::vector<t_atom> atoms;
    auto push_sym = [&](const char* s) {
        t_atom a;
        atom_setsym(&a, gensym(s));
        atoms.push_back(a);
    };
    if (lead1)
        push_sym(lead1);
    if (lead2)
        push_sym(lead2);
    for (const char* p = fmt ? fmt : ""; *p; p++) {
        t_atom a;
        switch (*p) {
        // Read as an int, so callers pass a plain int for 'l'; textpreferences_addrect has long
        // values and sets its atoms directly.
        case 'l': atom_setlong(&a, va_arg(ap, int)); break;
        case 'f': atom_setfloat(&a, (float)va_arg(ap, double)); break;
        case 's': atom_setsym(&a, va_arg(ap, t_symbol*)); break;
        case 'o': atom_setobj(&a, va_arg(ap, void*)); break;
        default: continue;
        }
        atoms.push_back(a);
    }
    // The count is passed on as a short, so the cap keeps the cast in range; surplus atoms are
    // dropped from the end.
    if (atoms.size() > 4096)
        atoms.resize(4096);
    binbuf_insert(b, nullptr, (short)atoms.size(), atoms.data());
}

bool accepted(t_symbol* s)
{
    for (const char* name : kAccepted)
        if (!strcmp(s->name, name))
            return true;
    return false;
}

// Gives the symbol of a name atom, or null for numbers and other types. Dollar symbols count too,
// so a receiver spelled "$MD" still reaches the test in deliver.
t_symbol* atom_name(const t_atom* a)
{
    if (atom_gettype(a) == A_SYM || atom_gettype(a) == A_DOLLSYM)
        return atom_getsym(a);
    return nullptr;
}

// One message: deliver it when a writer of these files could have made it.
void deliver(const char* filename, long line, std::vector<t_atom>& msg)
{
    // prefs_readmessages also hands over whatever follows the last semicolon, which is usually
    // nothing; that must not cause a warning.
    if (msg.empty())
        return;
    t_symbol* receiver = atom_name(&msg[0]);
    t_symbol* selector = msg.size() > 1 ? atom_name(&msg[1]) : nullptr;
    t_object* target = nullptr;
    // For `kiv` the selector must be in kAccepted; the MIDI receiver takes any selector, but only
    // while an object is bound to "#MD".
    if (receiver && selector) {
        if (receiver == gensym("kiv") && accepted(selector))
            target = gensym("kiv")->thing;
        else if (!strcmp(receiver->name, "#MD") || !strcmp(receiver->name, "$MD"))
            target = gensym("#MD")->thing;  // while a MIDI driver reads its settings
    }
    // Reached by an unknown receiver, a refused selector, a message without two leading names, or
    // a receiver whose symbol has no object bound.
    if (!target) {
        object_warn(nullptr, "%s: line %ld: skipped", filename, line);
        return;
    }
    // A selector was found, so there are at least two atoms and the argument count is zero or
    // more.
    typedmess(target, selector, (short)(msg.size() - 2), msg.data() + 2);
}

}  // namespace

// The result goes to the add functions and finally to textpreferences_close, which frees it.
extern "C" KIV_API void* textpreferences_open(void) { return binbuf_new(); }

extern "C" KIV_API void textpreferences_add(void* b, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    add_formatted(b, "kiv", nullptr, fmt, ap);
    va_end(ap);
}

extern "C" KIV_API void textpreferences_addraw(void* b, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    add_formatted(b, nullptr, nullptr, fmt, ap);
    va_end(ap);
}

extern "C" KIV_API void textpreferences_addoption(void* b, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    add_formatted(b, "kiv", "setoption", fmt, ap);
    va_end(ap);
}

extern "C" KIV_API void textpreferences_addrect(void* b, const char* name, long left, long top,
                                                long right, long bottom)
{
    if (!b || !name)
        return;
    t_atom a[6];
    atom_setsym(a, gensym("kiv"));
    atom_setsym(a + 1, gensym(name));
    atom_setlong(a + 2, left);
    atom_setlong(a + 3, top);
    atom_setlong(a + 4, right);
    atom_setlong(a + 5, bottom);
    binbuf_insert(b, nullptr, 6, a);
}

// Turns the collected messages into text, writes the file and frees b whether or not this
// succeeds, so b must not be used afterwards. A failed conversion leaves the file unwritten and
// its error is returned.
extern "C" KIV_API short textpreferences_close(void* b, const char* filename, short path)
{
    if (!b)
        return -1;
    t_handle text = sysmem_newhandle(0);
    long size = 0;
    short err = text ? binbuf_totext(b, text, &size) : (short)-1;
    object_free(b);
    if (!err)
        err = (short)prefs_writefile(path, filename, *text, (size_t)size);
    if (text)
        sysmem_freehandle(text);
    return err;
}

// Reads from the preferences folder only: a path other than 0 returns 0 without reading anything.
// Otherwise 0 means the file was read and parsed, even if some of its messages were skipped.
extern "C" KIV_API short textpreferences_read(const char* filename, short path, short complain)
{
    if (path != 0)
        return 0;
    short folder = 0;
    if (short err = preferences_path("", 1, &folder)) {
        if (complain)
            bug("textprefernces_default: not longer supported");
        return complain ? (short)-1 : err;
    }
    char name[256];
    strncpy(name, filename ? filename : "", 255);
    name[255] = 0;
    // Captures nothing, so it converts to the plain function pointer prefs_readmessages takes; the
    // file name travels through arg for the warnings.
    auto each = [](void* arg, long line, std::vector<t_atom>& msg) {
        deliver(static_cast<const char*>(arg), line, msg);
    };
    // A file never written yet is missing quietly unless the caller asks.
    if (name[0] && !complain && !prefs_hasfile(name, folder))
        return -1;
    // An empty name gets the same -2 as an unreadable file, so both are reported when the caller
    // complains; a parse failure gives -1 and is not.
    long err = name[0] ? prefs_readmessages(name, folder, (size_t)-1, each, name) : -2;
    if (err == -2 && complain)
        bug("textprefernces_default: not longer supported");
    return err ? -1 : 0;
}

bool prefs_hasfile(const char* name, short folder)
{
    t_fsref ref;
    return name && *name && path_tofsref(folder, "", &ref) == 0 && ref.r_path &&
           access((std::string(ref.r_path) + "/" + name).c_str(), F_OK) == 0;
}

// Splits a file at its semicolons and calls fn once per message. Returns -2 when the file can't be
// read, -1 when its text can't be parsed and 0 otherwise; fn is not called on failure.
long prefs_readmessages(const char* name, short folder, size_t maxatoms,
                        void (*fn)(void* arg, long line, std::vector<t_atom>& msg), void* arg)
{
    char** h = nullptr;
    long size = 0;
    if (!name || readtohandle(name, folder, &h, &size) || !h)
        return -2;
    void* b = binbuf_new();
    short parsed = b ? binbuf_text(b, h, size) : (short)-1;
    sysmem_freehandle(h);
    if (parsed) {
        if (b)
            object_free(b);
        return -1;
    }
    // Counts messages, not lines of text: "a 1; b 2;" calls fn with 1, 2 and then 3 for the empty
    // rest.
    long typeoffset = 0, valueoffset = 0, line = 1;
    std::vector<t_atom> msg;
    t_atom a;
    while (!binbuf_getatom(b, &typeoffset, &valueoffset, &a)) {
        if (atom_gettype(&a) == A_SEMI) {
            fn(arg, line++, msg);
            // Atoms beyond maxatoms are dropped, but the shortened message is still delivered.
            msg.clear();
        } else if (msg.size() < maxatoms) {
            msg.push_back(a);
        }
    }
    // Delivers a last message that has no closing semicolon; without one, msg is empty here.
    fn(arg, line, msg);
    object_free(b);
    return 0;
}

extern "C" KIV_API long textpreferences_default(void)
{
    bug("textprefernces_default: not longer supported");
    return -1;
}
