// atom_text.cpp: the text of atoms as posted, appended and written, the float
// writer whose "3." reads back as a float, and the small atom-array helpers
// (copying, equality, allocation for getters, argument substitution).
// Numbers are C-locale.

#include "kernel/atom_text_internal.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "kernel/message_text_internal.h"
#include "kernel/strings_internal.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/kernel.h"
#include "kiv/string_object.h"

namespace {

// Turns atoms into text in several styles and converts, compares, copies, allocates and
// substitutes them. Loose text, a space after each atom, comes from atom_text, display text from
// type_text, and message text from message_writer_add, whose writer carries the spacing state
// between calls. Floats differ by style: 3.14159 gives "3.141590 ", "3.14" or "3.14159". Temporary
// text sits in per-thread buffers picked by slot, so a pointer into one holds its text only until
// that slot is next written on the same thread. Argument substitution pastes the display text into
// longer names.
constexpr size_t kAtomTextSize = 32768;

const char* symbol_name(const t_symbol* s) { return s ? s->name : ""; }

// Appends nothing at all for separators and untyped atoms.
bool atom_text(const t_atom* a, char* out, size_t size)
{
    if (!a)
        return false;
    switch (a->type) {
    case A_LONG:
        snprintf_zero(out, size, "%lld ", static_cast<long long>(a->value.w_long));
        return true;
    case A_FLOAT:
        snprintf_zero(out, size, "%f ", a->value.w_float);
        return true;
    case A_SYM:
        snprintf_zero(out, size, "%s ", symbol_name(a->value.w_sym));
        return true;
    case A_OBJ:
        snprintf_zero(out, size, "%s ", object_classname(a->value.w_obj)->name);
        return true;
    case A_DOLLAR:
        snprintf_zero(out, size, "$%lld ", static_cast<long long>(a->value.w_long));
        return true;
    case A_DOLLSYM:
        snprintf_zero(out, size, "$%s ", symbol_name(a->value.w_sym));
        return true;
    default:
        return false;
    }
}

// One table for atom_string and attostr: the evaluator's form prints every
// long, never a float's value and never "NULL".
const char* type_text(unsigned char type, const union word& w, bool evaluator, char* out)
{
    // The result is either out or a string literal, so a caller must use the returned pointer and
    // not look in out, which the literal cases leave unwritten.
    switch (type) {
    case A_NOTHING:
        return "(end)";
    case A_LONG:
        snprintf_zero(out, kAtomTextSize, "%lld", static_cast<long long>(w.w_long));
        return out;
    case A_FLOAT:
        if (evaluator)
            return "?";
        snprintf_zero(out, kAtomTextSize, "%.2f", w.w_float);
        return out;
    case A_SYM:
        snprintf_zero(out, kAtomTextSize, "%s", symbol_name(w.w_sym));
        return out;
    case A_OBJ:
        if (!w.w_obj && !evaluator)
            return "NULL";
        snprintf_zero(out, kAtomTextSize, "%s", object_classname(w.w_obj)->name);
        return out;
    case A_SEMI:
        return ";";
    case A_COMMA:
        return ",";
    case A_DOLLAR:
        snprintf_zero(out, kAtomTextSize, "$%lld", static_cast<long long>(w.w_long));
        return out;
    case A_DOLLSYM:
        snprintf_zero(out, kAtomTextSize, "$%s", symbol_name(w.w_sym));
        return out;
    default:
        return "?";
    }
}

}  // namespace

// dest must already hold a terminated string, and size is its whole capacity, not the room left.
// With no space for even one more character the call does nothing.
extern "C" void atom_appendtext(const t_atom* a, char* dest, size_t size)
{
    size_t used = std::strlen(dest);
    if (used + 1 >= size)
        return;
    atom_text(a, dest + used, size - used);
}

extern "C" KIV_API void appendatom(const t_atom* a, char* dest)
{
    // The caller guarantees room for the text; a symbol name is at most
    // 32,767 characters.
    char* text = text_scratch(TEXT_SCRATCH_APPEND);
    // The text is formed in scratch first, so an atom with no text, such as a comma, leaves dest
    // exactly as it was.
    if (dest && text && atom_text(a, text, TEXT_SCRATCH_SIZE))
        std::strcat(dest, text);
}

extern "C" KIV_API long atoms_totext(char* dest, short count, const t_atom* atoms)
{
    if (!dest)
        return 0;
    // appendatom adds to the end of what is there, so dest has to be an empty string before the
    // loop, also when there are no atoms.
    dest[0] = 0;
    for (short i = 0; atoms && i < count; i++)
        appendatom(atoms + i, dest);
    // The length is taken before the last space is dropped: the longs 1 and 2 make "1 2 ", so 4 is
    // returned while dest ends as "1 2".
    long n = static_cast<long>(std::strlen(dest));
    if (n > 0 && dest[n - 1] == ' ')
        dest[n - 1] = 0;
    return n;
}

extern "C" char* text_scratch(int slot)
{
    // Each thread allocates a slot on first use and frees it when the thread ends. A failed
    // allocation leaves the pointer null, so the next call tries again; callers must check for
    // null.
    thread_local std::unique_ptr<char[]> buffers[TEXT_SCRATCH_COUNT];
    if (slot < 0 || slot >= TEXT_SCRATCH_COUNT)
        return nullptr;
    if (!buffers[slot])
        buffers[slot].reset(new (std::nothrow) char[TEXT_SCRATCH_SIZE]);
    return buffers[slot].get();
}

extern "C" t_atom* text_scratch_atoms(void)
{
    // One array per thread, handed out again on each call with whatever the last user left in it,
    // so nested users on a thread would overwrite each other.
    thread_local std::unique_ptr<t_atom[]> atoms;
    if (!atoms)
        atoms.reset(new (std::nothrow) t_atom[TEXT_SCRATCH_ATOMS]);
    return atoms.get();
}

// Per thread rather than shared, so two threads never write one buffer.
extern "C" KIV_API const char* atom_string(const t_atom* a)
{
    char* text = text_scratch(TEXT_SCRATCH_STRING);
    if (!a)
        return "(end)";
    if (!text)
        return "?";
    return type_text(static_cast<unsigned char>(a->type), a->value, false, text);
}

extern "C" const char* attostr(unsigned char type, const void* value)
{
    // A slot of its own keeps this text from overwriting one that atom_string returned earlier on
    // the same thread.
    char* text = text_scratch(TEXT_SCRATCH_EVAL);
    if (!text)
        return "?";
    union word w;
    // A null value is read as a zero word, so a long prints as "0" and a symbol as empty text.
    // Otherwise value must point to at least a whole word of readable bytes.
    w.w_long = 0;
    if (value)
        std::memcpy(&w, value, sizeof w);
    return type_text(type, w, true, text);
}

extern "C" void atomprint(const t_atom* a, char* buffer)
{
    if (!a || !buffer)
        return;
    char number[512];
    switch (a->type) {
    case A_NOTHING:
        std::strcpy(buffer, "None");
        break;
    case A_LONG:
        snprintf_zero(number, sizeof number, "%lld", static_cast<long long>(a->value.w_long));
        std::strcpy(buffer, number);
        break;
    case A_FLOAT:
        snprintf_zero(number, sizeof number, "%f", a->value.w_float);
        std::strcpy(buffer, number);
        break;
    case A_SYM:
        std::strcpy(buffer, symbol_name(a->value.w_sym));
        break;
    default:
        // Other types write nothing, so the buffer keeps its former contents; a caller that may
        // pass them should set it beforehand.
        break;
    }
}

// ---- writing floats ----

extern "C" void incrementintegerpart(char* text, long step)
{
    // The step applies to the signed value, in place, on decimal text of any length. The result
    // can be one character longer, as when "99." becomes "100.", and text must have room for it.
    if (!text || (step != 1 && step != -1))
        return;
    bool negative = text[0] == '-';
    char* digits = text + (negative ? 1 : 0);
    char* point = std::strchr(digits, '.');
    long n = point ? static_cast<long>(point - digits) : static_cast<long>(std::strlen(digits));
    // A step with the sign of the number makes its magnitude grow: "-3." with -1 takes the carry
    // path and becomes "-4.", while "-3." with 1 borrows and becomes "-2.".
    bool away = negative ? step < 0 : step > 0;
    std::string mag(digits, static_cast<size_t>(n));
    if (away) {
        long i = n - 1;
        for (; i >= 0 && mag[static_cast<size_t>(i)] == '9'; i--)
            mag[static_cast<size_t>(i)] = '0';
        // The loop turned every digit into 0, so the carry needs a new leading digit: "99" is "00"
        // here and becomes "100".
        if (i < 0)
            mag.insert(mag.begin(), '1');
        else
            mag[static_cast<size_t>(i)]++;
    } else if (mag.find_first_not_of('0') == std::string::npos) {
        // Toward zero from zero crosses it.
        negative = !negative;
        mag = "1";
    } else {
        // Borrowing mirrors the carry: "100" turns to "099" and loses its leading zero below. Some
        // digit is not zero here, so the loop stops before i runs off the front.
        long i = n - 1;
        for (; i >= 0 && mag[static_cast<size_t>(i)] == '0'; i--)
            mag[static_cast<size_t>(i)] = '9';
        mag[static_cast<size_t>(i)]--;
        size_t lead = mag.find_first_not_of('0');
        // When nothing but zeros is left, one is kept, so "1" steps down to "0" and not to an
        // empty integer part.
        mag.erase(0, lead == std::string::npos ? mag.size() - 1 : lead);
    }
    std::string rest = point ? std::string(point) : std::string();
    std::string out = (negative ? "-" : "") + mag + rest;
    std::strcpy(text, out.c_str());
}

extern "C" long correctfloat(char* f)
{
    // f is the fraction alone, after the point. Under five digits it is taken as meant; longer
    // ones are searched near the front for runs of 9 or 0 and cut there. The result is 1 only when
    // the fraction vanished upward and the caller must carry into the integer part.
    if (!f || std::strlen(f) < 5)
        return 0;
    if (f[1] == '9' && f[2] == '9') {
        // 3.999999 arrives as "999999": the fraction is emptied and 1 returned, so the whole text
        // ends as "4.".
        if (f[0] == '9') {
            f[0] = 0;
            return 1;
        }
        // The first digit is below 9 here, so raising it cannot overflow: "499999" becomes "5".
        f[0]++;
        f[1] = 0;
    } else if (f[2] == '9' && (f[3] == '8' || f[3] == '9')) {
        // The second digit cannot be 9, since the first test would have caught that, so no carry
        // is needed: "129999" becomes "13".
        f[1]++;
        f[2] = 0;
    } else if ((f[2] == '0' && f[3] == '0') || (f[1] == '0' && f[2] == '0')) {
        // Cuts at the start of the zeros: "250001" becomes "25", "500001" becomes "5", and
        // "000001" becomes empty, leaving just the point.
        if (f[1] == '0')
            f[f[0] == '0' ? 0 : 1] = 0;
        else
            f[2] = 0;
    }
    return 0;
}

extern "C" void eatzeros(char* text, long integer)
{
    if (!text)
        return;
    char* point = std::strchr(text, '.');
    if (!point)
        return;  // "inf", "nan"
    size_t n = std::strlen(text);
    // Stops short of the point itself, so "3.000000" becomes "3." and still reads as a float.
    while (n > static_cast<size_t>(point - text) + 1 && text[n - 1] == '0')
        text[--n] = 0;
    // Numbers whose integer part is -1, 0 or 1 keep all their remaining digits, so 0.499999 is not
    // turned into 0.5.
    if (integer >= -1 && integer <= 1)
        return;
    // The carry goes away from zero, so the sign in the text picks the step. The emptied fraction
    // had at least five digits, which leaves room for an integer part that grows by one.
    if (correctfloat(point + 1))
        incrementintegerpart(text, text[0] == '-' ? -1 : 1);
}

extern "C" void float_totext(double value, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    // A double's largest values take 309 digits before the point, so 512 characters hold any "%f"
    // text; shortening to the caller's size comes only after the zeros are gone.
    char text[512];
    snprintf_zero(text, sizeof text, "%f", value);
    // Only the -1, 0, 1 test reads the integer part, so big values clamp.
    long integer = std::isfinite(value) && std::fabs(value) < 1e18 ? static_cast<long>(value) : 2;
    eatzeros(text, integer);
    strncpy_zero(out, text, static_cast<long>(size));
}

// ---- atom utilities ----

namespace {

// Truncation toward zero that stays defined for NaN and huge values.
t_atom_long float_toint(double v)
{
    if (std::isnan(v))
        return 0;
    // The bound is 2 to the 63rd, one more than INT64_MAX, which a double cannot hold exactly.
    // Casting a value at or past it would be undefined.
    if (v >= 9.2233720368547758e18)
        return INT64_MAX;
    if (v <= -9.2233720368547758e18)
        return INT64_MIN;
    return static_cast<t_atom_long>(v);
}

}  // namespace

extern "C" t_atom_long atom_toint(const t_atom* a)
{
    if (!a)
        return 0;
    if (a->type == A_LONG)
        return a->value.w_long;
    if (a->type == A_FLOAT)
        return float_toint(a->value.w_float);
    return 0;
}

extern "C" double atom_tofloat(const t_atom* a)
{
    if (!a)
        return 0;
    if (a->type == A_FLOAT)
        return a->value.w_float;
    if (a->type == A_LONG)
        return static_cast<double>(a->value.w_long);
    return 0;
}

extern "C" short atom_equal(const t_atom* a, const t_atom* b)
{
    if (!a || !b)
        return 0;
    if (a->type == A_SYM && b->type == A_SYM)
        return a->value.w_sym == b->value.w_sym;
    if (a->type == A_LONG && b->type == A_LONG)
        return a->value.w_long == b->value.w_long;
    if (a->type == A_FLOAT && b->type == A_FLOAT)
        return a->value.w_float == b->value.w_float;
    // A long matches a float that truncates to it with less than 0.001 left over: 3 equals 3.0005
    // but not 3.002. NaN matches nothing, as its difference fails the comparison.
    if ((a->type == A_LONG && b->type == A_FLOAT) || (a->type == A_FLOAT && b->type == A_LONG)) {
        t_atom_long l = a->type == A_LONG ? a->value.w_long : b->value.w_long;
        double f = a->type == A_FLOAT ? a->value.w_float : b->value.w_float;
        double whole = std::trunc(f);
        return float_toint(f) == l && std::fabs(f - whole) < 0.001;
    }
    // Mixed or other types, objects included, count as different even when both atoms are the same
    // one.
    return 0;
}

extern "C" long copyatoms(long count, const t_atom* src, long* capacity, t_atom** dst)
{
    if (!capacity || !dst || (count > 0 && !src))
        return -1;
    if (count < 0)
        count = 0;
    // A nonzero capacity with a pointer means the caller's own array: at most that many atoms are
    // copied, capacity becomes the number copied, and a shortened copy still returns 0.
    if (*capacity && *dst) {
        long n = *capacity < count ? *capacity : count;
        if (n < 0)
            n = 0;
        if (n)
            std::memcpy(*dst, src, sizeof(t_atom) * static_cast<size_t>(n));
        *capacity = n;
        return 0;
    }
    *dst = reinterpret_cast<t_atom*>(
        sysmem_newptr(sizeof(t_atom) * static_cast<unsigned long>(count > 0 ? count : 1)));
    if (!*dst) {
        *capacity = 0;
        return -1;
    }
    if (count)
        std::memcpy(*dst, src, sizeof(t_atom) * static_cast<size_t>(count));
    *capacity = count;
    return 0;
}

extern "C" KIV_API t_kiv_err atom_alloc_array(long count, long* capacity, t_atom** array,
                                              char* allocated)
{
    // Capacity and array are read first and then written. A caller's own array is used if it is
    // large enough; otherwise -1 comes back with capacity unchanged, and no larger one is
    // allocated.
    if (!capacity || !array || count < 0)
        return -2;
    if (*capacity && *array) {
        if (allocated)
            *allocated = 0;
        if (*capacity < count)
            return -1;
        *capacity = count;
        return 0;
    }
    *capacity = 0;
    *array = reinterpret_cast<t_atom*>(
        sysmem_newptr(sizeof(t_atom) * static_cast<unsigned long>(count > 0 ? count : 1)));
    if (!*array)
        return -4;
    // Set to 1 only after the allocation worked, telling the caller that the array is now its to
    // free.
    if (allocated)
        *allocated = 1;
    *capacity = count;
    return 0;
}

extern "C" KIV_API t_kiv_err atom_alloc(long* capacity, t_atom** array, char* allocated)
{
    if (!capacity || !array)
        return -2;
    // Any nonzero capacity is taken as room for one atom and then lowered to 1, the number of
    // atoms the caller is to fill.
    if (*capacity && *array) {
        if (allocated)
            *allocated = 0;
        *capacity = 1;
        return 0;
    }
    *capacity = 0;
    *array = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom)));
    if (!*array)
        return -4;
    if (allocated)
        *allocated = 1;
    *capacity = 1;
    return 0;
}

namespace {

// The text that stands for argument n: its atom_string text, or "#n" / "0".
std::string argument_text(long n, long argc, const t_atom* argv, char keepmissing)
{
    // n indexes argv directly, so digit 1 means argv[1]. Returning a std::string copies the text
    // out of the per-thread buffer before another atom_string call can replace it.
    if (argv && n >= 0 && n < argc)
        return atom_string(argv + n);
    if (keepmissing) {
        char text[32];
        snprintf_zero(text, sizeof text, "#%ld", n);
        return text;
    }
    return "0";
}

// Puts in the whole atom with its type: with 5 in argv[1], "#1" becomes the long 5, whereas "#1x"
// goes through argument_text and becomes the symbol "5x".
void argument_atom(t_atom* a, long n, long argc, const t_atom* argv, char keepmissing)
{
    if (argv && n >= 0 && n < argc) {
        *a = argv[n];
    } else if (keepmissing) {
        char text[32];
        snprintf_zero(text, sizeof text, "#%ld", n);
        atom_setsym(a, gensym(text));
    } else {
        atom_setlong(a, 0);
    }
}

}  // namespace

extern "C" short atom_replacearg(t_atom* a, long argc, const t_atom* argv, char lead,
                                 char keepmissing, char keepold)
{
    if (!a)
        return 0;
    bool is_string = atomisstring(a) != 0;
    if (a->type == A_SYM || is_string) {
        const char* text = is_string ? string_getptr((t_string*)a->value.w_obj)
                                     : symbol_name(a->value.w_sym);
        if (!text || text[0] != lead || text[1] < '0' || text[1] > '9')
            return 0;
        // Only one digit is read, so "#12" means argument 1 followed by the text "2".
        long n = text[1] - '0';
        t_object* old = is_string ? a->value.w_obj : nullptr;
        if (!text[2]) {
            argument_atom(a, n, argc, argv, keepmissing);
        } else {
            std::string built = argument_text(n, argc, argv, keepmissing) + (text + 2);
            if (is_string) {
                void* replacement = string_new(built.c_str());
                if (!replacement)
                    return 0;  // no new string: leave the atom as it was
                atom_setobj(a, replacement);
            } else {
                atom_setsym(a, gensym(built.c_str()));
            }
        }
        // Freed last, because text was read from the old string object and the new atom had to be
        // built first. With keepold the caller remains responsible for it.
        if (old && !keepold)
            object_free(old);
        return 1;
    }
    // Dollar atoms carry their mark in the type and not in the text, so they are replaced only
    // when the caller is looking for '$'.
    if (lead != '$')
        return 0;
    if (a->type == A_DOLLAR) {
        argument_atom(a, static_cast<long>(a->value.w_long), argc, argv, keepmissing);
        return 1;
    }
    if (a->type == A_DOLLSYM && a->value.w_sym) {
        const char* text = a->value.w_sym->name;
        if (text[0] < '0' || text[0] > '9')
            return 0;
        // The name starts at the digit, so the rest begins one character in: "1x" with 5 in
        // argv[1] becomes the plain symbol "5x".
        std::string built = argument_text(text[0] - '0', argc, argv, keepmissing) + (text + 1);
        atom_setsym(a, gensym(built.c_str()));
        return 1;
    }
    return 0;
}

// ---- message text of atom lists (binbuf and atombuf text) ----

namespace {

// A symbol's text escaped by the flags; the buffer sized for the worst case
// lives on the heap, not on a thread's stack.
void append_escaped(std::string& out, const char* name, long flags, bool quote)
{
    std::string buffer(2 * std::strlen(name) + 8, '\0');
    // A zero result means the escaper produced no text to use, so the name is copied unchanged.
    if (!slash_flags(&buffer[0], name, flags))
        std::snprintf(&buffer[0], buffer.size(), "%s", name);
    if (quote)
        requote(&buffer[0]);
    // Going through c_str stops at the terminator; appending the buffer itself would add its zero
    // padding to the output.
    out += buffer.c_str();
}

}  // namespace

void message_writer_add(t_message_writer* w, const t_atom* a, long flags)
{
    short type = a ? a->type : (short)A_NOTHING;
    // Spaces go between atoms, but not before a comma or semicolon nor at the start of a line: 1 ,
    // 2 ; 3 is written "1, 2;", a return, then "3".
    if (!w->first && !w->aftersemi && type != A_SEMI && type != A_COMMA)
        w->out += ' ';
    w->first = false;
    w->aftersemi = false;
    char buf[64];
    switch (type) {
    case A_LONG:
        std::snprintf(buf, sizeof buf, "%lld", (long long)a->value.w_long);
        w->out += buf;
        break;
    case A_FLOAT:
        float_totext(a->value.w_float, buf, sizeof buf);
        w->out += buf;
        break;
    case A_SYM:
        append_escaped(w->out, a->value.w_sym ? a->value.w_sym->name : "", flags, true);
        break;
    case A_OBJ: {
        t_symbol* cn = a->value.w_obj ? object_classname(a->value.w_obj) : nullptr;
        w->out += '(';
        w->out += cn ? cn->name : "";
        w->out += ')';
        break;
    }
    case A_SEMI:
        w->out += ";\r";
        w->aftersemi = true;
        break;
    case A_COMMA:
        w->out += ',';
        break;
    case A_DOLLAR:
        std::snprintf(buf, sizeof buf, "$%lld", (long long)a->value.w_long);
        w->out += buf;
        break;
    case A_DOLLSYM:
        w->out += '$';
        append_escaped(w->out, a->value.w_sym ? a->value.w_sym->name : "", flags, false);
        break;
    default:
        w->out += "???";
        break;
    }
}
