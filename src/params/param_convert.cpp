// param_convert.cpp: a parameter's three views of its value (real, linear,
// distance), clipping and stepping, and value texts in the unit styles,
// note names and custom unit formats. A range of zero width converts to its
// low end and a distance of 0, and an exponent of 0 or less converts as 1,
// so no conversion ever gives NaN.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include <string>

#include "kiv/atomarray.h"
#include "object/kivpcre_internal.h"
#include "params/params_internal.h"

namespace {

const ParamSyms& S() { return param_syms(); }

// The index is the number of semitones above C. num2note prints from this table and note2num
// searches it, so a changed entry changes both directions, and the black keys are known by their
// sharp names only.
const char* const kNotes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

double clip(double v, double lo, double hi)
{
    if (std::isnan(v))
        return lo;
    if (v > hi)
        v = hi;
    // Not above lo gives lo: an inverted range (an Enum without items) too.
    if (!(v > lo))
        v = lo;
    return v;
}

// The exponent as the curve uses it.
double curve(t_param_object* x)
{
    // Loaded once, so the value that passes the test is the value returned even if another thread
    // stores a new exponent in between.
    double e = x->parameter_exponent.load();
    return e > 0 && std::isfinite(e) ? e : 1.0;
}

int32_t type_of(t_param_object* x) { return x->parameter_type.load(); }

// The enumeration text at an index, or empty.
std::string enum_text(t_param_object* x, long index)
{
    // The name is copied into a string while the lock is held, so the result stays valid if the
    // item list changes after the lock is released.
    std::string s;
    critical_enter(x->lock);
    // An Enum without items clips to index 0, which fails the count test here and so gives the
    // empty text.
    if (x->enum_items && index >= 0 && index < (long)x->enum_count.load()) {
        t_symbol* item = atom_getsym(x->enum_items + index);
        if (item && item->name)
            s = item->name;
    }
    critical_exit(x->lock);
    return s;
}

// The regular expressions of the text parses, compiled once; a match runs
// under the lock, as the host may convert on its own thread.
std::mutex s_regex_lock;

// The caller holds s_regex_lock. The pattern matters only when the slot is still empty, so a slot
// has to be used with one pattern throughout. After a failed creation the slot stays null and the
// next call tries again.
t_kivpcre* regex(const char* pattern, t_kivpcre** slot)
{
    if (!*slot)
        *slot = (t_kivpcre*)object_new(S().nobox, gensym("kivpcre"), pattern, nullptr);
    return *slot;
}

// The first match's text and its group atoms (copies), or false.
bool first_match(const char* pattern, t_kivpcre** slot, const char* text, t_atom* whole,
                 std::vector<t_atom>* groups)
{
    std::lock_guard<std::mutex> hold(s_regex_lock);
    t_kivpcre* re = regex(pattern, slot);
    if (!re)
        return false;
    t_atomarray* matches = nullptr;
    if (kivpcre_execute(re, text, &matches, nullptr) || !matches)
        return false;
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms(matches, &ac, &av);
    bool found = ac >= 1;
    if (found) {
        *whole = av[0];
        // The result holds the whole match first and then a nested array of the groups. Without
        // that nested array the vector stays as it came in, which is why callers test its size
        // before indexing.
        if (ac >= 2 && atomisatomarray(av + 1)) {
            long gc = 0;
            t_atom* gv = nullptr;
            atomarray_getatoms((t_atomarray*)atom_getobj(av + 1), &gc, &gv);
            groups->assign(gv, gv + gc);
        }
    }
    // The group texts are symbols or numbers: they outlive the array.
    object_free(matches);
    return found;
}

t_kivpcre* s_value_regex = nullptr;
t_kivpcre* s_note_regex = nullptr;

// The unit alternatives are in capitals because the text is upper-cased before the match. ST has
// to stand before S: the first alternative that fits wins, so the other order would read "3 ST" as
// seconds. The empty alternative lets a number without a unit match.
const char kValuePattern[] = "([-+]?[0-9]*\\.?[0-9]+|-INF|) *(ST|HZ|KHZ|DB|S|MS|%|L|R|)";
// Group one takes a plain note number or a letter with an optional sharp, group two an octave of
// one digit with an optional sign: "C#3" splits into "C#" and "3".
const char kNotePattern[] = "([0-9]*[A-G,a-g]?#?) *([\\+|-]?\\d|)";

// Texts the host or a patcher hands in are cut here: only the start counts.
constexpr size_t kParseLongest = 4095;

void put(char* buf, long size, const char* fmt, double v)
{
    snprintf_zero(buf, (size_t)size, fmt, v);
}

// The cast makes the argument fit %lld whatever the width of t_atom_long, so a format passed here
// has to take exactly one such argument.
void put_long(char* buf, long size, const char* fmt, t_atom_long v)
{
    snprintf_zero(buf, (size_t)size, fmt, (long long)v);
}

// Times and frequencies: fewer decimals as the value grows, and the unit a
// thousand times larger from 1,000 up.
void put_scaled(char* buf, long size, double v, const char* unit, const char* thousand)
{
    // The branch is chosen from the value before rounding: 999.7 still prints as "1000 ms", while
    // 1234 gives "1.23 s" and 12345 gives "12.3 s".
    if (v < 10)
        snprintf_zero(buf, (size_t)size, "%.2f %s", v, unit);
    else if (v < 100)
        snprintf_zero(buf, (size_t)size, "%.1f %s", v, unit);
    else if (v < 1000)
        snprintf_zero(buf, (size_t)size, "%.0f %s", v, unit);
    else if (v < 10000)
        snprintf_zero(buf, (size_t)size, "%.2f %s", v * 0.001, thousand);
    else
        snprintf_zero(buf, (size_t)size, "%.1f %s", v * 0.001, thousand);
}

// Applies the custom units to the text in buf.
void apply_units(t_param_object* x, char* buf, long size, double real)
{
    // A temporary format object is built from the units text and asked for its argument slots.
    // These are filled in, and its eval method writes the finished text. The object and the slot
    // array both belong to this function and are freed at the end.
    t_atom units;
    atom_setsym(&units, x->parameter_units);
    auto* fmt = (t_object*)object_new_typed(S().box, S().sprintf_, 1, &units);
    long count = 0;
    t_atom* args = nullptr;
    if (fmt)
        object_method(fmt, S().getargs, &count, &args);
    if (fmt && count > 0 && args) {
        t_symbol* text = gensym(buf);
        for (long i = 0; i < count; i++) {
            // The type of a slot decides what it gets: a symbol slot takes the text already in
            // buf, a float slot the real value, and any other slot the rounded value, so 2.6
            // arrives there as 3.
            if (args[i].type == A_SYM)
                atom_setsym(args + i, text);
            else if (args[i].type == A_FLOAT)
                atom_setfloat(args + i, real);
            else
                atom_setlong(args + i, (t_atom_long)param_round(real));
        }
        char out[4096];
        out[0] = 0;
        object_method(fmt, S().eval, out, (void*)(t_ptr_int)count, args);
        out[sizeof out - 1] = 0;
        // The copy is bounded by the smaller of the two buffers. With a size of 256 the limit is
        // 255, which leaves the last byte of buf for the terminator.
        long limit = size - 1 < (long)sizeof out ? size - 1 : (long)sizeof out;
        size_t n = strnlen(out, (size_t)limit);
        std::memcpy(buf, out, n);
        buf[n] = 0;
    } else {
        // Without a format object or without slots the units are a plain suffix: "0.50" with units
        // "beats" becomes "0.50 beats".
        std::string s = std::string(buf) + " " + x->parameter_units->name;
        strncpy_zero(buf, s.c_str(), size);
    }
    if (args)
        sysmem_freeptr(args);
    if (fmt)
        object_free(fmt);
}

}  // namespace

// Halves go away from zero, the same on both sides: 2.5 gives 3 and -2.5 gives -3. NaN and the
// infinities come back unchanged, so callers that need a finite number have to test for it.
extern "C" double param_round(double v)
{
    if (!std::isfinite(v))
        return v;
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

extern "C" double param_object_low(t_param_object* x)
{
    return type_of(x) == PARAM_TYPE_ENUM ? 0.0 : x->parameter_mmin.load();
}

// The range of an Enum follows its item list and ignores mmin and mmax: four items run from 0 to
// 3. No items give a high end of -1, below the low end, which the conversions treat like a range
// of zero width.
extern "C" double param_object_high(t_param_object* x)
{
    return type_of(x) == PARAM_TYPE_ENUM ? (double)(x->enum_count.load() - 1)
                                         : x->parameter_mmax.load();
}

// Works on linear values, so the steps are even before the exponent is applied and not in the real
// value. A null companion and types above Enum give the value back untouched.
extern "C" double param_object_clip_and_step(t_param_object* x, double v)
{
    if (!x)
        return v;
    int32_t type = type_of(x);
    if (type > PARAM_TYPE_ENUM)
        return v;
    double lo = param_object_low(x), hi = param_object_high(x);
    v = clip(v, lo, hi);
    if (type == PARAM_TYPE_ENUM)
        return v;
    t_atom_long steps = x->parameter_steps.load();
    if (steps > 1) {
        // The step count includes both ends, hence one gap fewer. Five steps over 0 to 100 are 25
        // apart, so 40 becomes 1.6 gaps, rounds to 2 and gives 50.
        double h = (hi - lo) / (double)(steps - 1);
        // A range without width would make the next line divide by zero.
        if (!(h > 0))
            return lo;
        return param_round((v - lo) / h) * h + lo;
    }
    return v;
}

extern "C" double param_object_parameter_do_lval_set(t_param_object* x, double v)
{
    if (!x)
        return v;
    int32_t type = type_of(x);
    if (type > PARAM_TYPE_ENUM)
        return v;
    v = param_object_clip_and_step(x, v);
    // Rounding comes after stepping, because a step can fall between whole numbers. An Int from 0
    // to 10 in four steps turns 3 into 3.33 and stores 3. The stored value is returned so that the
    // caller converts that one and not its own input.
    if (type == PARAM_TYPE_INT || type == PARAM_TYPE_ENUM)
        v = param_round(v);
    x->parameter_lval = v;
    return v;
}

// Raises the position within the range to the exponent: from 0 to 100 with exponent 2, linear 50
// gives real 25.
extern "C" double param_object_linear2real(t_param_object* x, double v)
{
    double lo = param_object_low(x), hi = param_object_high(x);
    v = clip(v, lo, hi);
    double e = curve(x);
    // The plain case returns the clipped value itself, with no rounding error from a trip through
    // pow.
    if (e == 1.0)
        return v;
    if (!(hi > lo))
        return lo;
    return std::pow((v - lo) / (hi - lo), e) * (hi - lo) + lo;
}

extern "C" double param_object_real2linear(t_param_object* x, double v)
{
    double lo = param_object_low(x), hi = param_object_high(x);
    // Clipping first keeps the base of the power between 0 and 1. A negative base with a
    // fractional exponent would give NaN.
    v = clip(v, lo, hi);
    double e = curve(x);
    if (e == 1.0)
        return v;
    if (!(hi > lo))
        return lo;
    return std::pow((v - lo) / (hi - lo), 1.0 / e) * (hi - lo) + lo;
}

// The distance is a position in the linear range and the curve comes after it: 0.5 over 0 to 100
// with exponent 2 gives linear 50 and real 25. A NaN distance counts as 0.
extern "C" double param_object_distance2real(t_param_object* x, double d)
{
    double lo = param_object_low(x), hi = param_object_high(x);
    d = clip(d, 0.0, 1.0);
    double linear = hi > lo ? lo + (hi - lo) * d : lo;
    double real = param_object_linear2real(x, linear);
    // Types other than Float have whole values only: 0.5 on an Enum of four items lands on 1.5 and
    // gives item 2.
    if (type_of(x) != PARAM_TYPE_FLOAT)
        real = param_round(real);
    return real;
}

// The inverse of distance2real. Real 25 over 0 to 100 with exponent 2 goes back to linear 50 and
// so to 0.5.
extern "C" double param_object_real2distance(t_param_object* x, double r)
{
    double lo = param_object_low(x), hi = param_object_high(x);
    if (!(hi > lo))
        return 0.0;
    double linear = param_object_real2linear(x, clip(r, lo, hi));
    return (linear - lo) / (hi - lo);
}

// ---- value texts ----

extern "C" t_kiv_err param_object_parameter_valuetostring(t_param_object* x, char* buf,
                                                          long size, double linear)
{
    if (!x || !buf || size <= 0)
        return -1;
    // The caller passes the linear value and the curve is applied here, so passing a real value
    // would apply the exponent twice.
    double v = param_object_linear2real(x, linear);
    int32_t type = type_of(x);
    int32_t stored = x->parameter_unitstyle.load();
    if (type == PARAM_TYPE_ENUM) {
        strncpy_zero(buf, enum_text(x, (long)param_round(v)).c_str(), size);
        return 0;
    }
    // Custom units decorate the native text: the switch formats as native, and stored keeps the
    // original style for the last step.
    int32_t style = stored == PARAM_UNIT_CUSTOM ? PARAM_UNIT_NATIVE : stored;
    if (style < 0 || style > PARAM_UNIT_NATIVE)
        return -1;
    double mag = std::fabs(v);
    switch (style) {
    case PARAM_UNIT_INT:
        put_long(buf, size, "%lld", (t_atom_long)param_round(v));
        break;
    case PARAM_UNIT_FLOAT:
        put(buf, size, "%.2f", v);
        break;
    case PARAM_UNIT_TIME:
        put_scaled(buf, size, v, "ms", "s");
        break;
    case PARAM_UNIT_HZ:
        put_scaled(buf, size, v, "Hz", "kHz");
        break;
    case PARAM_UNIT_DB:
        // Small levels keep a decimal, as in "-6.5 dB", and larger ones print whole, as in "12
        // dB". From -70 down the text is "-inf dB".
        if (mag < 10)
            put(buf, size, "%.1f dB", v);
        else if (v > -70)
            put(buf, size, "%.0f dB", v);
        else
            strncpy_zero(buf, "-inf dB", size);
        break;
    case PARAM_UNIT_PERCENT:
        if (type == PARAM_TYPE_INT)
            put_long(buf, size, "%lld %%", (t_atom_long)std::trunc(v));
        else if (mag < 10)
            put(buf, size, "%.2f %%", v);
        else if (mag < 100)
            put(buf, size, "%.1f %%", v);
        else
            put(buf, size, "%.0f %%", v);
        break;
    case PARAM_UNIT_PAN: {
        // Taken from the magnitude, so a left position prints without a minus sign: -12.6 gives
        // "13L". Anything closer to the centre than 0.5 gives "C".
        auto n = (t_atom_long)std::trunc(mag + 0.5);
        if (n == 0)
            strncpy_zero(buf, "C", size);
        else if (v < 0)
            put_long(buf, size, "%lldL", n);
        else
            put_long(buf, size, "%lldR", (t_atom_long)std::trunc(v + 0.5));
        break;
    }
    case PARAM_UNIT_SEMITONES:
        if (v < 0)
            put_long(buf, size, "%lld st", (t_atom_long)std::trunc(v - 0.5));
        else if (v == 0)
            strncpy_zero(buf, "0 st", size);
        else
            put_long(buf, size, "+%lld st", (t_atom_long)std::trunc(v + 0.5));
        break;
    case PARAM_UNIT_MIDI:
        // num2note appends to what the buffer already holds, so it has to be emptied first.
        buf[0] = 0;
        param_object_parameter_num2note((long)param_round(v), buf, size);
        break;
    default:
        if (type == PARAM_TYPE_INT) {
            put_long(buf, size, "%lld", (t_atom_long)param_round(v));
        } else if (type == PARAM_TYPE_FLOAT) {
            put(buf, size, "%.2f", v);
        } else {
            // The buffer is not written on this path and the result still counts as success.
            // string_get has emptied its buffer before it calls, so its caller sees an empty text.
            object_error(x->owner, "error in native unit style resolution");
            return 0;
        }
        break;
    }
    if (stored == PARAM_UNIT_CUSTOM && x->parameter_units && x->parameter_units != S().empty)
        apply_units(x, buf, size, v);
    return 0;
}

// With out given, the caller receives a new buffer and has to free it. Without it the text sits in
// the companion's own buffer and lasts until the next such call. That buffer has to hold 256 bytes
// too, as the same size is passed on for both.
extern "C" char* param_object_parameter_string_get(t_param_object* x, char** out, double linear)
{
    char* buf = nullptr;
    if (out) {
        buf = (char*)sysmem_newptrclear(256);
        *out = buf;
        if (!buf)
            return nullptr;
    } else if (x) {
        buf = x->text_buffer;
    } else {
        // With neither a companion nor an out pointer there is still a readable empty text to
        // return.
        static char s_empty[1] = {0};
        return s_empty;
    }
    buf[0] = 0;
    if (!x || !x->owner)
        return buf;
    // An owner with its own valuetostring method replaces the built-in formatting entirely, unit
    // style included.
    if (method m = zgetfn(x->owner, S().valuetostring))
        ((t_kiv_err(*)(t_object*, char*, long, double))m)(x->owner, buf, 256, linear);
    else
        param_object_parameter_valuetostring(x, buf, 256, linear);
    return buf;
}

// ---- reading texts ----

extern "C" void param_object_get_value_and_unit(const char* text, double* value, char* unit)
{
    // Ended before any early return, so the caller can compare the unit even when nothing matched.
    // The value is left alone in that case.
    if (unit)
        unit[0] = 0;
    if (!text)
        return;
    std::string upper(text, strnlen(text, kParseLongest));
    // Changes ASCII letters only and does not depend on the locale, so bytes of multi-byte
    // characters pass unchanged.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    t_atom whole;
    std::vector<t_atom> groups;
    if (!first_match(kValuePattern, &s_value_regex, upper.c_str(), &whole, &groups))
        return;
    if (!groups.empty() && value) {
        const t_atom& g = groups[0];
        if (g.type == A_LONG)
            *value = (double)(float)atom_getlong(&g);
        else if (g.type == A_FLOAT)
            *value = atom_getfloat(&g);
        else
            *value = std::strtod(atom_getsym(&g)->name, nullptr);
    }
    if (groups.size() >= 2 && unit) {
        const t_atom& g = groups[1];
        if (g.type == A_SYM) {
            // The unit buffer has to hold four bytes: the longest unit is "KHZ" and its
            // terminator.
            strncpy_zero(unit, atom_getsym(&g)->name, 4);
        }
    }
}

extern "C" t_kiv_err param_object_parameter_stringtovalue(t_param_object* x, double* value,
                                                          const char* text)
{
    if (!x || !value || !text)
        return -1;
    int32_t type = type_of(x);
    int32_t style = x->parameter_unitstyle.load();
    if (style == PARAM_UNIT_CUSTOM)
        style = PARAM_UNIT_NATIVE;
    if (style < 0 || style > PARAM_UNIT_NATIVE)
        return -1;
    if (type == PARAM_TYPE_ENUM) {
        *value = -1;
        critical_enter(x->lock);
        // The comparison is exact, including case, and the first of several equal names wins.
        // Without a match the value stays -1 while the call still reports success.
        for (long i = 0; x->enum_items && i < (long)x->enum_count.load(); i++) {
            t_symbol* item = atom_getsym(x->enum_items + i);
            if (item && !std::strcmp(item->name, text)) {
                *value = (double)i;
                break;
            }
        }
        critical_exit(x->lock);
        return 0;
    }
    if (style == PARAM_UNIT_MIDI) {
        *value = (double)param_object_parameter_note2num(text);
        return 0;
    }
    double v = 0;
    bool got = false;
    char unit[4];
    {
        // NaN marks that no number was read. The caller's value then stays as it was, so a caller
        // should set a default first, as value_get does with 0.
        double parsed = std::nan("");
        param_object_get_value_and_unit(text, &parsed, unit);
        got = !std::isnan(parsed);
        v = parsed;
    }
    if (style == PARAM_UNIT_NATIVE) {
        if (type > PARAM_TYPE_ENUM) {
            object_error(x->owner, "error in native unit style resolution");
            return 0;
        }
        // The native style ignores the unit: "3 kHz" reads as 3. An Int drops the fraction, so
        // "2.9" gives 2.
        if (got)
            *value = type == PARAM_TYPE_INT ? std::trunc(v) : v;
        return 0;
    }
    if (!got)
        return 0;
    switch (style) {
    case PARAM_UNIT_INT:
        v = std::trunc(v);
        break;
    case PARAM_UNIT_TIME:
        // The stored value is in milliseconds: "1.5 s" gives 1500, while "ms" or no unit leaves
        // the number as read.
        if (!std::strcmp(unit, "S"))
            v *= 1000;
        break;
    case PARAM_UNIT_HZ:
        if (!std::strcmp(unit, "KHZ"))
            v *= 1000;
        break;
    case PARAM_UNIT_PAN:
        // The letter decides the side, whatever the typed sign: "13L" gives -13 and "-13R" gives
        // 13. Without a letter the sign stays as typed.
        if (!std::strcmp(unit, "L"))
            v = -std::trunc(std::fabs(v) + 0.5);
        else if (!std::strcmp(unit, "R"))
            v = std::fabs(v);
        break;
    default:
        break;
    }
    *value = v;
    return 0;
}

// The built-in reading gives a real value that is not clipped, whereas string_get takes a linear
// one. "2 kHz" in the Hz style gives 2000 even when the range ends below that.
extern "C" double param_object_parameter_value_get(t_param_object* x, const char* text)
{
    if (!x || !x->owner)
        return 0;
    double value = 0;
    if (method m = zgetfn(x->owner, S().stringtovalue))
        ((t_kiv_err(*)(t_object*, double*, const char*))m)(x->owner, &value, text);
    else
        param_object_parameter_stringtovalue(x, &value, text);
    return value;
}

// ---- note names ----

extern "C" void param_object_parameter_num2note(long n, char* buf, long size)
{
    if (!buf || size <= 0)
        return;
    long m = n % 12;
    if (m < 0)
        m = -m;
    std::string s = buf;
    s += kNotes[m];
    // Octaves start at -2, so note 0 is "C-2" and 12 is "C-1". From 24 on, 46 is the character
    // code of '0' less 2: note 60 has 60 / 12 = 5 and prints as "C3", 127 as "G8".
    if (n <= 23) {
        s += '-';
        s += (char)('0' + (2 - n / 12));
    } else {
        s += (char)(46 + n / 12);
    }
    strncpy_zero(buf, s.c_str(), size);
}

extern "C" void param_object_parameter_cnote2str(long n, char* buf, long size, long shift)
{
    if (!buf || size <= 0)
        return;
    if (n < 0)
        strncpy_zero(buf, "-", size);
    else if (n >= 128)
        strncpy_zero(buf, "+", size);
    else {
        buf[0] = 0;
        // A shift names the note an octave higher: 60 prints as "C4" instead of "C3". The highest
        // note, 127, becomes "G9", still a single digit.
        param_object_parameter_num2note(n + (shift ? 12 : 0), buf, size);
    }
}

extern "C" long param_object_parameter_note2num(const char* text)
{
    if (!text)
        return -1;
    std::string cut(text, strnlen(text, kParseLongest));
    t_atom whole;
    std::vector<t_atom> groups;
    if (!first_match(kNotePattern, &s_note_regex, cut.c_str(), &whole, &groups))
        return -1;
    long result = -1;
    long octave = 0;
    // When the whole match is a number it is the note number itself, so "60" gives 60.
    if (whole.type == A_LONG || whole.type == A_FLOAT) {
        result = (long)atom_getfloat(&whole);
    } else if (!groups.empty()) {
        const t_atom& g = groups[0];
        if (g.type == A_LONG || g.type == A_FLOAT) {
            result = (long)atom_getfloat(&g);
        } else {
            std::string name = atom_getsym(&g)->name;
            if (name.size() > 2)
                name.resize(2);
            for (char& c : name)
                if (c >= 'a' && c <= 'z')
                    c = (char)(c - 'a' + 'A');
            for (int i = 0; i < 12; i++)
                if (name == kNotes[i]) {
                    // C of octave 0 is note 24, matching num2note. "C#3" gives 25 here and 3 * 12
                    // more below, 61 in all, and "C-2" comes to 0.
                    result = 24 + i;
                    break;
                }
        }
    }
    if (groups.size() >= 2 && (groups[1].type == A_LONG || groups[1].type == A_FLOAT))
        octave = (long)atom_getfloat(&groups[1]);
    return octave * 12 + result;
}
