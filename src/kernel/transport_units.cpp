// transport_units.cpp: the units time values are written in. Fixed units
// (ms, hz, hh:mm:ss, samples) and tempo-relative ones (ticks, bars.beats.
// units, note values) convert through a transport's tempo, sample rate and
// time signature; text and atoms parse into ticks and ms, and format back.
//
// Time values come from patchers, so every number is read with overflow
// checks and every double is clamped before it becomes an integer.

#include "kernel/transport_internal.h"

#include <cctype>
#include <cstring>
#include <mutex>

namespace {

// Turns messages of atoms into ticks and ms, and back into atoms. itm_parse sorts its input by
// shape and hands it to parse_text, parse_list or parse_pair, each of which fills a Parsed that
// itm_parse then clamps and copies to the caller. itm_format goes the other way, from ms or ticks
// to atoms in a chosen unit. Both reach bars and beats through a pair of dispatchers that work
// either from zero or from the transport's origin. The helpers replace a null transport with the
// global one, and share unit symbols compared by pointer and a note value table built on first
// use.
struct UnitSymbols {
    t_symbol* ms = gensym("ms");
    t_symbol* hz = gensym("hz");
    t_symbol* hhmmss = gensym("hh:mm:ss");
    t_symbol* samples = gensym("samples");
    t_symbol* ticks = gensym("ticks");
    t_symbol* bbu = gensym("bbu");
    t_symbol* barsbeatsunits = gensym("bars.beats.units");
    t_symbol* notevalues = gensym("notevalues");
    t_symbol* nobox = gensym("nobox");
    t_symbol* quickmap = gensym("quickmap");
    t_symbol* readonly = gensym("readonly");
};

// Built on the first call rather than at load time, so gensym does not run during static
// initialisation. The language makes that first call thread-safe.
const UnitSymbols& syms()
{
    static const UnitSymbols s;
    return s;
}

t_quickmap* s_notevalues = nullptr;

const double kBase = 480.0;  // the millisecond conversions' fixed resolution

t_itm* or_global(t_itm* x) { return x ? x : itm_getglobal(); }

// With neither a transport nor a global one the tempo is 120, so conversions still give a usable
// number.
double tempo_of(t_itm* x)
{
    x = or_global(x);
    return x ? itm_gettempo(x) : 120.0;
}

double sr_of(t_itm* x)
{
    x = or_global(x);
    return x ? itm_getsr(x) : 44100.0;
}

// n and d are filled with 4/4 before the transport is asked, so they hold a usable signature even
// when there is none.
void signature_of(t_itm* x, t_atom_long* n, t_atom_long* d)
{
    *n = 4;
    *d = 4;
    x = or_global(x);
    if (x)
        itm_gettimesignature(x, n, d);
}

// At tempo 120, 500 ms is 500 * 120 / 60000 = 1 beat, so 480 ticks. ticks_to_ms is the exact
// inverse in form.
double ms_to_ticks(double ms, double tempo) { return ms * tempo / 60000.0 * kBase; }

double ticks_to_ms(double ticks, double tempo) { return ticks / kBase * 60000.0 / tempo; }

bool is_bbu_unit(t_symbol* u)
{
    const UnitSymbols& s = syms();
    return u == s.bbu || u == s.barsbeatsunits;
}

// A whole number from an atom: floats truncated after clamping, anything
// that is not a number 0.
t_atom_long whole(const t_atom* a)
{
    if (a->type == A_LONG)
        return a->value.w_long;
    if (a->type == A_FLOAT)
        return itm_tolong(std::trunc(a->value.w_float));
    return 0;
}

bool is_number(const t_atom* a) { return a->type == A_LONG || a->type == A_FLOAT; }

// Call this after is_number: an atom that is not a long is read as a float without a further
// check.
double number(const t_atom* a)
{
    return a->type == A_LONG ? (double)a->value.w_long : a->value.w_float;
}

// Reads whole-number fields with the separators between them, the way
// "%ld:%ld:%ld.%ld" would (blanks before a number are skipped, a separator
// must match exactly, fields not read stay 0), but refusing a number that
// does not fit. The count of fields read, or -1 on overflow.
int scan_fields(const char* text, const char* separators, t_atom_long* out, int nfields)
{
    // out is written just for the fields that were read, so callers zero it first. Scanning stops
    // quietly at the first mismatch and text after the last field is not looked at: "2.3" read
    // with ".." gives 2 and 3, leaves the third field alone and returns 2.
    const char* p = text;
    int count = 0;
    for (int i = 0; i < nfields; i++) {
        if (i > 0) {
            if (*p != separators[i - 1])
                break;
            p++;
        }
        // The cast matters: the ctype functions are undefined for negative values, which a plain
        // char above 127 can be.
        while (std::isspace((unsigned char)*p))
            p++;
        bool negative = false;
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';
        if (!std::isdigit((unsigned char)*p))
            break;
        t_atom_long v = 0;
        while (std::isdigit((unsigned char)*p)) {
            t_atom_long digit = *p++ - '0';
            if (__builtin_mul_overflow(v, (t_atom_long)10, &v) ||
                __builtin_sub_overflow(v, digit, &v))
                return -1;
        }
        // Accumulated negatively, so the most negative number fits too.
        if (!negative && __builtin_mul_overflow(v, (t_atom_long)-1, &v))
            return -1;
        out[i] = v;
        count++;
    }
    return count;
}

// The result the three parsers share. A unit left null tells itm_parse not to touch the caller's
// unit, and bbu means something only when bbu_given is set, that is, when the input was written as
// bars, beats and units.
struct Parsed {
    double ticks = 0.0;
    double ms = 0.0;
    t_symbol* unit = nullptr;
    t_itm_bbu bbu = {0, 0, 0};
    char bbu_given = 0;
};

// Recognises the notation by a character it contains, computes value in that notation's natural
// measure (ms for hh:mm:ss, ticks for the others), then lets the flags and the hint decide which
// outputs are filled. False means no known notation or a number too large, and out's ticks, ms and
// unit are then unchanged.
bool parse_text(t_itm* x, const char* text, t_symbol* hint, t_atom_long flags, Parsed& out)
{
    const UnitSymbols& s = syms();
    double tempo = tempo_of(x);
    t_symbol* kind = nullptr;
    double value = 0.0;
    // The order of the tests is significant. Any text with an n is looked up as a note value, and
    // one missing from the table counts as 0 ticks rather than as a failure. The colon is tested
    // before the dot because hh:mm:ss text may contain both.
    if (std::strchr(text, 'n')) {
        kind = s.notevalues;
        void* ticks = nullptr;
        // The table is written for 480 ticks to the quarter, so its entries are scaled to the
        // current resolution: at 960, "4n" gives 480 * 2 = 960.
        if (t_quickmap* table = itm_notevalues())
            if (quickmap_lookup_key1(table, gensym(text), &ticks) == 0)
                value = (double)(t_atom_long)ticks * (itm_getresolution() / kBase);
    } else if (std::strchr(text, ':')) {
        kind = s.hhmmss;
        t_atom_long f[4] = {0, 0, 0, 0};
        if (scan_fields(text, "::.", f, 4) < 0)
            return false;
        // The field after the dot is a whole number of milliseconds, not a decimal fraction:
        // "0:1:2.250" is 60000 + 2000 + 250 = 62250 ms.
        value = (double)f[0] * 3600000.0 + (double)f[1] * 60000.0 + (double)f[2] * 1000.0 +
                (double)f[3];
    } else if (std::strchr(text, '.')) {
        kind = s.bbu;
        t_atom_long f[3] = {0, 0, 0};
        if (scan_fields(text, "..", f, 3) < 0)
            return false;
        out.bbu = {f[0], f[1], f[2]};
        out.bbu_given = 1;
        itm_barbeatunitstoticks(or_global(x), f[0], f[1], (double)f[2], &value,
                                (flags & TIME_FLAGS_LOCATION) ? 1 : 0);
    } else {
        return false;
    }
    // Both flags may be set at once. Then ms and ticks are both filled, and the unit is the one
    // chosen by the ticks block, as it runs last.
    bool wantticks = (flags & TIME_FLAGS_TICKSONLY) != 0;
    bool wantms = (flags & TIME_FLAGS_FIXEDONLY) != 0;
    if (wantms) {
        if (kind == s.hhmmss) {
            out.ms = value;
            out.unit = s.hhmmss;
        } else {
            out.ms = ticks_to_ms(value, tempo);
            out.unit = s.ms;
        }
    }
    if (wantticks) {
        if (kind == s.hhmmss) {
            out.ticks = ms_to_ticks(value, tempo);
            out.unit = s.ticks;
        } else {
            out.ticks = value;
            out.unit = kind;
        }
    }
    // With no flag the hint decides. A fixed unit takes the ms value alone, so "4n" hinted as ms
    // at tempo 120 and resolution 480 becomes 500 ms. Otherwise ticks are filled, and ms as well
    // when the text was hh:mm:ss.
    if (!wantms && !wantticks) {
        if (hint && itm_isunitfixed(hint)) {
            out.ms = kind == s.hhmmss ? value : ticks_to_ms(value, tempo);
            out.unit = hint;
        } else {
            if (kind == s.hhmmss) {
                out.ms = value;
                out.ticks = ms_to_ticks(value, tempo);
            } else {
                out.ticks = value;
            }
            out.unit = hint ? hint : kind;
        }
    }
    return true;
}

// Reads a list by position, aligned to the smallest field, so a short list leaves out the largest
// ones. It cannot fail: atoms that are not numbers count as 0, and atoms past the last field are
// ignored.
void parse_list(t_itm* x, long ac, const t_atom* av, t_symbol* hint, t_atom_long flags,
                Parsed& out)
{
    const UnitSymbols& s = syms();
    bool wantms = (flags & TIME_FLAGS_FIXEDONLY) != 0;
    bool fixedhint = hint && itm_isunitfixed(hint);
    // Any fixed unit makes the list a clock time. Two values are minutes and seconds, so 1 30 is
    // 90000 ms; milliseconds need all four.
    if (wantms || fixedhint) {
        t_atom_long h = 0, m = 0, sec = 0, msec = 0;
        if (ac == 1) {
            sec = whole(av);
        } else if (ac == 2) {
            m = whole(av);
            sec = whole(av + 1);
        } else if (ac == 3) {
            h = whole(av);
            m = whole(av + 1);
            sec = whole(av + 2);
        } else if (ac >= 4) {
            h = whole(av);
            m = whole(av + 1);
            sec = whole(av + 2);
            msec = whole(av + 3);
        }
        out.ms = (double)h * 3600000.0 + (double)m * 60000.0 + (double)sec * 1000.0 + (double)msec;
        out.unit = fixedhint ? hint : s.hhmmss;
        return;
    }
    // Two values are beats and units, three or more start with bars. In 4/4 at resolution 480,
    // without the location flag, 1 2 10 is 1920 + 960 + 10 = 2890 ticks.
    t_atom_long bars = 0, beats = 0, units = 0;
    if (ac == 1) {
        units = whole(av);
    } else if (ac == 2) {
        beats = whole(av);
        units = whole(av + 1);
    } else if (ac >= 3) {
        bars = whole(av);
        beats = whole(av + 1);
        units = whole(av + 2);
    }
    out.bbu = {bars, beats, units};
    out.bbu_given = 1;
    itm_barbeatunitstoticks(or_global(x), bars, beats, (double)units, &out.ticks,
                            (flags & TIME_FLAGS_LOCATION) ? 1 : 0);
    out.unit = hint ? hint : s.barsbeatsunits;
}

// Converts one number with its unit. Unlike parse_text, it lets the ticks flag win when both flags
// are set, so one of ticks and ms at most is filled.
void parse_pair(t_itm* x, double v, t_symbol* u, t_atom_long flags, Parsed& out)
{
    const UnitSymbols& s = syms();
    double tempo = tempo_of(x);
    bool wantticks = (flags & TIME_FLAGS_TICKSONLY) != 0;
    bool wantms = !wantticks && (flags & TIME_FLAGS_FIXEDONLY) != 0;
    if (u == s.ms || u == s.hz || u == s.samples) {
        double ms = v;
        // A frequency becomes its period: 4 hz is 250 ms. Zero is kept apart because the division
        // would give infinity.
        if (u == s.hz)
            ms = v == 0.0 ? 0.0 : 1000.0 / v;
        else if (u == s.samples)
            ms = v / (sr_of(x) * 0.001);
        if (wantticks) {
            out.ticks = ms_to_ticks(ms, tempo);
            out.unit = s.ticks;
        } else {
            out.ms = ms;
            out.unit = u;
        }
    } else if (u == s.ticks) {
        if (wantms) {
            out.ms = ticks_to_ms(v, tempo);
            out.unit = s.ms;
        } else {
            out.ticks = v;
            out.unit = s.ticks;
        }
    } else if (is_bbu_unit(u) || u == s.notevalues || u == s.hhmmss) {
        if (wantticks) {
            out.ticks = v;
            out.unit = u;
        } else if (wantms) {
            out.ms = 0.0;
            out.unit = s.ms;
        } else {
            out.unit = u;
        }
    }
}

}  // namespace

// Maps each name to its ticks both ways: parsing looks up by name, itm_format by ticks. The tick
// counts are all different, which keeps the reverse lookup unambiguous; keep them so when adding
// entries.
extern "C" void itm_notevalues_init(void)
{
    struct NoteValue {
        const char* name;
        long ticks;
    };
    // In this order; the dotted 128th is 22, not 22.5.
    static const NoteValue table[] = {
        {"1nd", 2880}, {"1n", 1920},   {"2nd", 1440}, {"1nt", 1280}, {"2n", 960},
        {"4nd", 720},  {"2nt", 640},   {"4n", 480},   {"8nd", 360},  {"4nt", 320},
        {"8n", 240},   {"16nd", 180},  {"8nt", 160},  {"16n", 120},  {"32nd", 90},
        {"16nt", 80},  {"32n", 60},    {"64nd", 45},  {"32nt", 40},  {"64n", 30},
        {"128nd", 22}, {"128n", 15},
    };
    const UnitSymbols& s = syms();
    t_quickmap* map = (t_quickmap*)object_new(s.nobox, s.quickmap);
    if (!map)
        return;
    for (const NoteValue& v : table)
        quickmap_add(map, gensym(v.name), (void*)(t_ptr_int)v.ticks);
    // The map is stored in s_notevalues after it has been filled, so the pointer is either null or
    // refers to a complete table.
    object_method(map, s.readonly, (void*)(t_ptr_int)1);
    s_notevalues = map;
}

// Threads that arrive during the first call wait until the table is built. If creating it failed,
// later calls do not try again and return null, which callers check for.
extern "C" t_quickmap* itm_notevalues(void)
{
    static std::once_flag once;
    std::call_once(once, [] { itm_notevalues_init(); });
    return s_notevalues;
}

extern "C" KIV_API double itm_tickstoms(t_itm* x, double ticks)
{
    return ticks / kBase * (60000.0 / tempo_of(x));
}

extern "C" KIV_API double itm_mstoticks(t_itm* x, double ms)
{
    return tempo_of(x) / 60000.0 * ms * kBase;
}

extern "C" KIV_API double itm_mstosamps(t_itm* x, double ms) { return sr_of(x) * ms * 0.001; }

extern "C" KIV_API double itm_sampstoms(t_itm* x, double samples)
{
    return samples / (sr_of(x) * 0.001);
}

// Gives a whole number of samples, truncated toward zero, and uses the current resolution rather
// than kBase. At tempo 120, resolution 480 and 44100 Hz, 480 ticks are 500 ms, so 22050 samples.
extern "C" double itm_tickstosamps(t_itm* x, double ticks)
{
    if (ticks == 0.0)
        return 0.0;
    double ms = ticks / (tempo_of(x) * itm_getresolution() / 60000.0);
    return (double)itm_tolong(std::trunc(sr_of(x) * (ms / 1000.0)));
}

// Fixed units are stored as ms, the others as ticks, and the parsers rely on this split to choose
// the output. A null unit matches none and gives 0.
extern "C" KIV_API long itm_isunitfixed(t_symbol* unit)
{
    const UnitSymbols& s = syms();
    return unit == s.ms || unit == s.hz || unit == s.hhmmss || unit == s.samples;
}

extern "C" long itm_validunit(t_symbol* unit)
{
    const UnitSymbols& s = syms();
    return itm_isunitfixed(unit) || unit == s.ticks || is_bbu_unit(unit) || unit == s.notevalues;
}

// Splits ticks under an explicit signature. In 4/4 at resolution 480 a beat is 480 ticks and a bar
// 1920, so 2500 gives bar 1, beat 1, units 100, or 2, 2, 100 with from_one. A signature that is
// not positive gives zeros, and each output pointer may be null.
extern "C" KIV_API void itm_tickstobarbeatunits_timesig(t_atom_long n, t_atom_long d,
                                                        t_atom_long* bars, t_atom_long* beats,
                                                        double* units, char from_one,
                                                        double ticks)
{
    t_atom_long b = 0, bt = 0;
    double u = 0.0;
    if (n > 0 && d > 0) {
        double t = itm_clampdouble(ticks);
        double beat = itm_getresolution() * 4.0 / (double)d;
        double bar = (double)n * beat;
        int f = from_one ? 1 : 0;
        double bars0 = std::trunc(t / bar);
        // A denominator that does not divide the resolution evenly makes beat fractional, so units
        // are counted against its whole part. Below one tick the remainder is set to 0, since fmod
        // by zero would give NaN.
        double wholebeat = std::trunc(beat);
        double rem = wholebeat >= 1.0 ? std::fmod(std::trunc(std::fabs(t)), wholebeat) : 0.0;
        if (t >= 0.0) {
            b = itm_tolong(bars0) + f;
            bt = itm_tolong(std::trunc((t - bars0 * bar) / beat)) + f;
            u = rem;
        } else {
            // Before zero the beat and units still count forward within their bar. With from_one
            // there is no bar 0: in 4/4 at resolution 480, -100 ticks is bar -1, beat 4, units
            // 380.
            b = itm_tolong(bars0) - f;
            bt = itm_tolong(std::trunc((double)n - (std::fabs(t) - std::fabs(bars0) * bar) / beat)) + f;
            u = rem == 0.0 ? 0.0 : beat - rem;
        }
    }
    if (bars)
        *bars = b;
    if (beats)
        *beats = bt;
    if (units)
        *units = u;
}

// The inverse of the split, for an explicit signature. Units are added as given, without being
// limited to a beat, and a signature that is not positive gives 0 ticks.
extern "C" KIV_API void itm_barbeatunitstoticks_timesig(t_atom_long n, t_atom_long d,
                                                        t_atom_long bars, t_atom_long beats,
                                                        double units, double* ticks,
                                                        char from_one)
{
    if (!ticks)
        return;
    if (n <= 0 || d <= 0) {
        *ticks = 0.0;
        return;
    }
    double beat = itm_getresolution() * 4.0 / (double)d;
    double bar = (double)n * beat;
    // In doubles: bars and beats come from patchers and may be anything.
    double b = (double)bars, bt = (double)beats;
    if (b >= 0.0) {
        // When counting from one, a bar or beat of 0 is read like 1, so 0 0 0 and 1 1 0 both mean
        // tick 0.
        if (from_one) {
            if (b != 0.0)
                b -= 1.0;
            if (bt != 0.0)
                bt -= 1.0;
        }
        *ticks = b * bar + bt * beat + units;
    } else {
        if (from_one) {
            if (bt != 0.0)
                bt -= 1.0;
            b += 1.0;
        }
        // The beats left to the end of the bar are subtracted. With from_one, -1 4 380 in 4/4 at
        // resolution 480 leaves one beat: -480 + 380 = -100. A beat past the end of the bar counts
        // as its end.
        double rest = (double)n - bt;
        *ticks = -std::fabs(b) * bar - (rest < 0.0 ? 0.0 : rest) * beat + units;
    }
}

// Measures ticks from the transport's origin, then adds the origin's bar, beat and units. With an
// origin of 3.4.0 at tick 1000, in 4/4 at resolution 480, tick 1500 is 500 further on: one beat
// and 20 units, giving 4.1.20. Without a transport the origin is 1.1.0 at tick 0.
extern "C" void itm_tickstobarbeatunits_relative(t_itm* x, t_atom_long* bars, t_atom_long* beats,
                                                 double* units, double ticks)
{
    t_atom_long n = 4, d = 4;
    signature_of(x, &n, &d);
    x = or_global(x);
    double r = itm_getresolution();
    double delta = itm_clampdouble(ticks - (x ? x->originpos : 0.0));
    t_atom_long b = 0, bt = 0;
    double u = 0.0;
    itm_tickstobarbeatunits_timesig(n, d, &b, &bt, &u, 0, delta);
    // The split returns whole units for a beat of whole length, so the fraction of a tick is put
    // back here.
    double fraction = delta - std::trunc(delta);
    double unit = (x ? x->originunits : 0.0) + u + fraction;
    // Carry units into beats first and beats into bars second, because the first carry can push
    // the beat past the end of the bar.
    if (unit >= r) {
        bt += 1;
        unit -= r;
    }
    t_atom_long beat = bt + (x ? x->originbeat : 1);
    if (beat > n) {
        b += 1;
        beat -= n;
    }
    if (bars)
        *bars = b + (x ? x->originbar : 1);
    if (beats)
        *beats = beat;
    if (units)
        *units = unit;
}

// Undoes the relative split by subtracting the origin field by field, converting the difference
// and adding the origin's tick. Positions before the origin are instead counted from 1.1.0 at tick
// 0.
extern "C" void itm_barbeatunitstoticks_relative(t_itm* x, t_atom_long bars, t_atom_long beats,
                                                 double units, double* ticks)
{
    if (!ticks)
        return;
    t_atom_long n = 4, d = 4;
    signature_of(x, &n, &d);
    x = or_global(x);
    t_atom_long ob = x ? x->originbar : 1;
    t_atom_long obt = x ? x->originbeat : 1;
    double ou = x ? x->originunits : 0.0;
    double o = x ? x->originpos : 0.0;
    if (bars < ob) {
        itm_barbeatunitstoticks_timesig(n, d, bars, beats, units, ticks, 1);
        return;
    }
    // Differences of patcher numbers, in doubles so that none overflows.
    double db = (double)bars - (double)ob;
    double dbt = (double)beats - (double)obt;
    double du = units - ou;
    // Borrows go from the smallest field up. With the origin 3.4.0 at tick 1000 in 4/4, 4.1.20
    // differs by 1 bar, -3 beats and 20 units, which becomes 0, 1, 20: 500 ticks at resolution
    // 480, so tick 1500.
    if (du < 0.0) {
        du += itm_getresolution();
        dbt -= 1.0;
    }
    if (dbt < 0.0) {
        dbt += (double)n;
        db -= 1.0;
    }
    double t = 0.0;
    itm_barbeatunitstoticks_timesig(n, d, itm_tolong(db), itm_tolong(dbt), du, &t, 0);
    // Negative here means an earlier beat in the origin's own bar, which the bar test above lets
    // through.
    if (t < 0.0)
        itm_barbeatunitstoticks_timesig(n, d, bars, beats, units, ticks, 1);
    else
        *ticks = t + o;
}

// The relative flag tells a position from a length. Relative values count from the origin, by
// default 1.1.0; the others count from 0, so one beat is 0.1.0.
extern "C" KIV_API void itm_tickstobarbeatunits(t_itm* x, t_atom_long* bars, t_atom_long* beats,
                                                double* units, char relative, double ticks)
{
    if (relative) {
        itm_tickstobarbeatunits_relative(x, bars, beats, units, ticks);
        return;
    }
    t_atom_long n = 4, d = 4;
    signature_of(x, &n, &d);
    itm_tickstobarbeatunits_timesig(n, d, bars, beats, units, 0, ticks);
}

extern "C" KIV_API void itm_barbeatunitstoticks(t_itm* x, t_atom_long bars, t_atom_long beats,
                                                double units, double* ticks, char relative)
{
    if (relative) {
        itm_barbeatunitstoticks_relative(x, bars, beats, units, ticks);
        return;
    }
    t_atom_long n = 4, d = 4;
    signature_of(x, &n, &d);
    itm_barbeatunitstoticks_timesig(n, d, bars, beats, units, ticks, 0);
}

// Returns 0, or -1 for an empty list, a float that is not finite, or a single atom that cannot be
// read. Ticks, ms and bbu_given are cleared first, so they are 0 after a failure, while unit and
// bbu keep what the caller had in them.
extern "C" KIV_API long itm_parse(t_itm* x, long ac, t_atom* av, t_atom_long flags,
                                  double* ticks, double* ms, t_symbol** unit, t_itm_bbu* bbu,
                                  char* bbu_given)
{
    if (ticks)
        *ticks = 0.0;
    if (ms)
        *ms = 0.0;
    if (bbu_given)
        *bbu_given = 0;
    if (ac <= 0 || !av)
        return -1;
    for (long i = 0; i < ac; i++)
        if (av[i].type == A_FLOAT && !std::isfinite(av[i].value.w_float))
            return -1;
    const UnitSymbols& s = syms();
    Parsed out;
    const t_atom* last = av + ac - 1;
    t_symbol* u = last->type == A_SYM ? last->value.w_sym : nullptr;
    // The value's atoms: all but the unit. A unit may also come first, as
    // when it is the selector of a message ("ms 50").
    const t_atom* first = av;
    // A valid unit in last place wins; the first atom is considered only without one. Either way
    // one atom is the unit, which is why values is ac - 1.
    if (ac > 1 && !(u && itm_validunit(u)) && av->type == A_SYM && av->value.w_sym &&
        itm_validunit(av->value.w_sym)) {
        u = av->value.w_sym;
        first = av + 1;
    }
    const long values = ac - 1;
    if (ac == 1) {
        if (av->type == A_SYM) {
            if (!av->value.w_sym || !parse_text(x, av->value.w_sym->name, nullptr, flags, out))
                return -1;
        } else if (is_number(av)) {
            // A bare number is ms unless ticks alone are asked for.
            if (flags & TIME_FLAGS_TICKSONLY) {
                out.ticks = number(av);
                out.unit = s.ticks;
            } else {
                out.ms = number(av);
                out.unit = s.ms;
            }
        } else {
            return -1;
        }
    } else if (u && itm_validunit(u)) {
        if (first->type == A_SYM) {
            // A failure here leaves the outputs at 0 and the unit unset.
            Parsed text;
            if (first->value.w_sym && parse_text(x, first->value.w_sym->name, u, flags, text))
                out = text;
        } else if (values > 1) {
            parse_list(x, values, first, u, flags, out);
        } else if (is_number(first)) {
            parse_pair(x, number(first), u, flags, out);
        }
    } else {
        // Without a valid unit every atom is a field, and a symbol among them counts as 0.
        parse_list(x, ac, av, nullptr, flags, out);
    }
    // The clamp applies to ticks and ms; bbu is returned as it was parsed.
    if (flags & TIME_FLAGS_POSITIVE) {
        if (out.ticks < 0.0)
            out.ticks = 0.0;
        if (out.ms < 0.0)
            out.ms = 0.0;
    }
    if (ticks)
        *ticks = out.ticks;
    if (ms)
        *ms = out.ms;
    if (unit && out.unit)
        *unit = out.unit;
    if (out.bbu_given) {
        if (bbu)
            *bbu = out.bbu;
        if (bbu_given)
            *bbu_given = 1;
    }
    return 0;
}

// Reads ms for the fixed units and ticks for the others, so the caller must supply the one that
// matches the unit. The unit's symbol goes last unless the flags leave it out.
extern "C" KIV_API void itm_format(t_itm* x, t_atom_long flags, t_symbol* unit, long* ac,
                                   t_atom** av, double ms, double ticks)
{
    const UnitSymbols& s = syms();
    if (!ac || !av)
        return;
    if (!unit)
        unit = gensym("");
    long count = unit == s.hhmmss ? 5 : is_bbu_unit(unit) ? 4 : 2;
    bool nounit = (flags & TIME_FLAGS_NOUNITS) != 0;
    if (nounit)
        count--;
    t_atom a[5];
    // A unit without a form of its own still gives whole atoms.
    for (long i = 0; i < count; i++)
        atom_setlong(a + i, 0);
    if (!nounit)
        atom_setsym(a + count - 1, unit);
    if (unit == s.hhmmss) {
        // Each field is truncated and taken off before the next: 3723004 ms gives 1, 2, 3, 4.
        // Truncating toward zero gives the fields of a negative time its sign, so -1500 is 0, 0,
        // -1, -500 and adds up again when parsed.
        double rest = itm_clampdouble(ms);
        double h = std::trunc(rest / 3600000.0);
        rest -= h * 3600000.0;
        double m = std::trunc(rest / 60000.0);
        rest -= m * 60000.0;
        double sec = std::trunc(rest / 1000.0);
        rest -= sec * 1000.0;
        atom_setlong(a, itm_tolong(h));
        atom_setlong(a + 1, itm_tolong(m));
        atom_setlong(a + 2, itm_tolong(sec));
        atom_setlong(a + 3, itm_tolong(std::trunc(rest)));
    } else if (is_bbu_unit(unit)) {
        t_atom_long bars = 0, beats = 0;
        double units = 0.0;
        itm_tickstobarbeatunits(or_global(x), &bars, &beats, &units,
                                (flags & TIME_FLAGS_LOCATION) ? 1 : 0, ticks);
        atom_setlong(a, bars);
        atom_setlong(a + 1, beats);
        atom_setlong(a + 2, itm_tolong(std::trunc(units)));
    } else if (unit == s.ms) {
        atom_setfloat(a, ms);
    } else if (unit == s.ticks) {
        atom_setfloat(a, ticks);
    } else if (unit == s.hz) {
        // As 0 hz reads as 0 ms, 0 ms writes as 0 hz rather than infinity.
        atom_setfloat(a, ms == 0.0 ? 0.0 : 1000.0 / ms);
    } else if (unit == s.samples) {
        atom_setfloat(a, sr_of(x) * ms * 0.001);
    } else if (unit == s.notevalues) {
        void* name = nullptr;
        t_quickmap* table = itm_notevalues();
        // The lookup needs an exact match after truncation: 480.9 gives "4n", while 500 matches no
        // entry and gives 0.
        t_atom_long key = itm_tolong(std::trunc(ticks));
        if (table && quickmap_lookup_key2(table, (void*)(t_ptr_int)key, &name) == 0 && name)
            atom_setsym(a, (t_symbol*)name);
        else
            atom_setfloat(a, 0.0);
    }
    // A caller's array too small for the whole value gets its leading atoms,
    // as the attribute getters fill theirs: the single-value getters read
    // the first one through an array of one.
    long n = count;
    // A caller's array is used when both count and pointer are set; otherwise one is allocated,
    // and if that fails nothing is written. On success the count becomes the number of atoms
    // written.
    if (*ac > 0 && *av)
        n = *ac < count ? *ac : count;
    else if (atom_alloc_array(count, ac, av, nullptr))
        return;
    for (long i = 0; i < n; i++)
        (*av)[i] = a[i];
    *ac = n;
}
