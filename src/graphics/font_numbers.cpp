// font_numbers.cpp: the table between old font numbers and font names, and
// the font substitution lists. Old patchers name their fonts by number, and
// later files name fonts that some machines lack; both tables are process
// wide, filled at start-up and read from the main thread.

#include "graphics/font_numbers.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "kiv/memory.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "app/kiv_internal.h"
#include "object/charset_internal.h"

namespace {

// One pairing of name and number. The name keeps the capitals it was added with, while lookups by
// name go through a lowercase key.
struct FontRecord {
    t_symbol* name;
    short number;
};

// The two maps are separate indexes, not mirror images: several numbers may share a name, and then
// the name leads back to the number added last.
struct FontTables {
    std::unordered_map<short, FontRecord> by_number;
    std::unordered_map<t_symbol*, FontRecord> by_name;
};

FontTables* s_tables = nullptr;

// Both symbols are compared by pointer, so a mapping is found only by a symbol spelled the same
// way, capitals included. Font numbers differ here, because their names are lowercased first.
struct FontMapping {
    t_symbol* source;
    t_symbol* substitute;
    char generic;  // kept as given; nothing reads it
};

// These lists stay null until fontmap_init or a first addition makes them, and map_find accepts
// null as an empty list.
std::vector<FontMapping>* s_fontmap_list = nullptr;
std::vector<FontMapping>* s_savefontmap_list = nullptr;

// Names 128 to 315, in number order.
const char* const kNamedFonts[] = {
    "MS Serif", "Baskerville Old Face", "MS Serif", "MS Sans Serif", "MS Sans Serif",
    "MS Sans Serif", "Courier", "Modern", "Roman", "Script", "Terminal", "Arial",
    "Times New Roman", "Courier New", "@Arial Unicode MS", "@MS Mincho", "ADMUI3Lg",
    "ADMUI3Sm", "Agency FB", "Algerian", "Arial Black", "Arial Narrow",
    "Arial Rounded MT Bold", "Arial Unicode MS", "Baskerville Old Face", "Bauhaus 93",
    "Bell MT", "Berlin Sans FB", "Berlin Sans FB Demi", "Bernard MT Condensed",
    "Blackadder ITC", "Bodoni MT", "Bodoni MT Black", "Bodoni MT Condensed",
    "Bodoni MT Poster Compressed", "Book Antiqua", "Bookman Old Style", "Bookshelf Symbol 7",
    "Bradley Hand ITC", "Britannic Bold", "Broadway", "Brush Script MT", "Calibri",
    "Californian FB", "Calisto MT", "Cambria", "Cambria Math", "Candara", "Castellar",
    "Centaur", "Century", "Century Gothic", "Century Schoolbook", "Chiller", "Colonna MT",
    "Comic Sans MS", "Consolas", "Constantia", "Cooper Black", "Copperplate Gothic Bold",
    "Copperplate Gothic Light", "Corbel", "Curlz MT", "Edwardian Script ITC", "Elephant",
    "Engravers MT", "Eras Bold ITC", "Eras Demi ITC", "Eras Light ITC", "Eras Medium ITC",
    "Estrangelo Edessa", "Felix Titling", "Fixedsys", "Footlight MT Light", "Forte",
    "Franklin Gothic Book", "Franklin Gothic Demi", "Franklin Gothic Demi Cond",
    "Franklin Gothic Heavy", "Franklin Gothic Medium", "Franklin Gothic Medium Cond",
    "Freestyle Script", "French Script MT", "Garamond", "Gautami", "Georgia", "Gigi",
    "Gill Sans MT", "Gill Sans MT Condensed", "Gill Sans MT Ext Condensed Bold",
    "Gill Sans Ultra Bold", "Gill Sans Ultra Bold Condensed", "Gloucester MT Extra Condensed",
    "Goudy Old Style", "Goudy Stout", "Haettenschweiler", "Harlow Solid Italic", "Harrington",
    "High Tower Text", "Impact", "Imprint MT Shadow", "Informal Roman", "Jokerman",
    "Juice ITC", "Kartika", "Kristen ITC", "Kunstler Script", "Latha", "Lucida Bright",
    "Lucida Calligraphy", "Lucida Console", "Lucida Fax", "Lucida Handwriting", "Lucida Sans",
    "Lucida Sans Typewriter", "Lucida Sans Unicode", "Magneto", "Maiandra GD", "Mangal",
    "Marlett", "Matura MT Script Capitals", "Microsoft Sans Serif", "Mistral",
    "Modern No. 20", "Monotype Corsiva", "MS Mincho", "MS Outlook", "MS Reference Sans Serif",
    "MS Reference Specialty", "MT Extra", "MV Boli", "Myriad Condensed Web", "Myriad Web",
    "Myriad Web Pro", "Myriad Web Pro Condensed", "Niagara Engraved", "Niagara Solid",
    "OCR A Extended", "Old English Text MT", "Onyx", "Palace Script MT", "Palatino Linotype",
    "Papyrus", "Parchment", "Perpetua", "Perpetua Titling MT", "Playbill", "Poor Richard",
    "Pristina", "Raavi", "Rage Italic", "Ravie", "Rockwell", "Rockwell Condensed",
    "Rockwell Extra Bold", "Script MT Bold", "Segoe UI", "Showcard Gothic", "Shruti",
    "Small Fonts", "Snap ITC", "Stencil", "Sydnie", "Sylfaen", "System", "Tahoma",
    "Tempus Sans ITC", "Trebuchet MS", "Tunga", "Tw Cen MT", "Tw Cen MT Condensed",
    "Tw Cen MT Condensed Extra Bold", "Verdana", "Viner Hand ITC", "VisualUI", "Vivaldi",
    "Vladimir Script", "Vrinda", "Webdings", "Wide Latin", "Wingdings 2", "Wingdings 3",
    "WST_Czec", "WST_Engl", "WST_Fren", "WST_Germ", "WST_Ital", "WST_Span",
};

// Serves numbers 0 to 127 while the tables are filled. Numbers without a case, such as 0, 1 and
// 10, become Arial; 3 does too, until fontinfo_init overwrites it.
const char* low_number_font(int n)
{
    switch (n) {
    case 2: case 5: case 6: case 7: case 8: case 9: case 20: return "Times New Roman";
    case 4: case 22: return "Courier New";
    case 11: case 24: return "Wingdings";
    case 12: return "Baskerville Old Face";
    case 23: return "Symbol";
    default: return "Arial";
    }
}

// Only ASCII capitals change, whatever the locale, so the bytes of a multibyte UTF-8 character
// pass through untouched. The name must not be null. The result goes through gensym because
// by_name is keyed by symbol pointer.
t_symbol* lowersym(t_symbol* name)
{
    std::string s = name->name;
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return gensym(s.c_str());
}

void make_tables()
{
    if (!s_tables)
        s_tables = new FontTables;
}

// The list pointer is taken by reference so that a list created here is stored in the caller's
// variable. With replace set, the newest substitute for a source wins. Without it, duplicates pile
// up and map_find returns the oldest.
void map_add(std::vector<FontMapping>*& list, t_symbol* source, t_symbol* substitute,
             char generic, bool replace)
{
    if (!source || !substitute)
        return;
    if (!list)
        list = new std::vector<FontMapping>;
    if (replace)
        for (FontMapping& m : *list)
            if (m.source == source) {
                // The entry keeps its position and its generic value; only the substitute changes.
                m.substitute = substitute;
                return;
            }
    list->push_back({source, substitute, generic});
}

// Follows a single step: with A mapped to B and B mapped to C, looking up A gives B. A name with
// no mapping comes back unchanged.
t_symbol* map_find(const std::vector<FontMapping>* list, t_symbol* name, char* mapped)
{
    if (list)
        for (const FontMapping& m : *list)
            if (m.source == name) {
                if (mapped)
                    *mapped = 1;
                return m.substitute;
            }
    // The flag is written on a miss as well, so a caller need not clear it first. It also tells a
    // name mapped to itself from one with no mapping.
    if (mapped)
        *mapped = 0;
    return name;
}

}  // namespace

// Adds to or overwrites both indexes. Giving a number a new name leaves the old name's entry in
// by_name, so the old name still finds that number.
extern "C" long fontinfo_add(long number, t_symbol* name)
{
    if (!name)
        return 0;
    make_tables();
    // The number is narrowed to a short here and again in fontinfo_getname, so 65539 and 3 reach
    // the same entry.
    FontRecord r{name, (short)number};
    s_tables->by_number[r.number] = r;
    s_tables->by_name[lowersym(name)] = r;
    return 0;
}

// Has to run before any other call to fontinfo_add: that call creates the tables, and once they
// exist this function returns without adding the built-in fonts.
extern "C" void fontinfo_init(void)
{
    if (s_tables)
        return;
    make_tables();
    // Repeated names end on their highest number in this loop, and the named list may then move
    // them again. Arial is left at 127 here and goes to 139 when its entry in kNamedFonts is
    // added.
    for (int n = 0; n < 128; n++)
        fontinfo_add(n, gensym(low_number_font(n)));
    // Numbers follow the position in kNamedFonts, so inserting or removing a name there would
    // shift the number of every later one.
    int n = 128;
    for (const char* name : kNamedFonts)
        fontinfo_add(n++, gensym(name));
    // Arial Black already has 148 from the list. Both numbers now give the name, but the name
    // gives 12077.
    fontinfo_add(12077, gensym("Arial Black"));
    // Replaces the Arial that the first loop stored under 3. It must come after that loop, or
    // Arial would overwrite it.
    fontinfo_add(3, gensym("Geneva"));
}

// Unknown numbers give Arial, as does a call made before the tables exist, so the caller is not
// told whether the number was found.
extern "C" KIV_API t_symbol* fontinfo_getname(long number)
{
    if (s_tables) {
        auto it = s_tables->by_number.find((short)number);
        if (it != s_tables->by_number.end())
            return it->second.name;
    }
    return gensym("Arial");
}

// Capitals do not matter, since the name is lowercased as it was when added. The answer is -1 for
// a null name, an unknown name or missing tables.
extern "C" KIV_API long fontinfo_getnumber(t_symbol* name)
{
    if (!s_tables || !name)
        return -1;
    auto it = s_tables->by_name.find(lowersym(name));
    return it == s_tables->by_name.end() ? -1 : it->second.number;
}

// The result is a double so that a fraction survives: with a scale of 0.5, size 9 gives 4.5.
extern "C" KIV_API double fontinfo_getsize(long size)
{
    return (double)size * g_kiv_importfontscale;
}

extern "C" KIV_API long fontinfo_getencoding(void) { return 0; }

namespace {

// Statuses old patchers and their callers know.
const long kConvertUsedFallbacks = -8783;
// Covers both a number missing from s_old_encodings and a converter that iconv_open cannot supply.
const long kConvertUnsupportedEncoding = -8738;
const long kConvertParamErr = -50;
// Also returned, before anything is allocated, for a length whose buffer size would overflow.
const long kConvertMemFull = -108;

// The classic text-encoding numbers glibc's iconv has a converter for. The
// Mac CJK sets are read through their nearest common relatives, which share
// every character old patchers are likely to hold; Mac Arabic, Hebrew,
// Greek, Croatian and Romanian have no converter here.
struct OldEncoding {
    long number;
    const char* iconv_name;
};

// Different numbers may share a converter, as 1 and 0x0A01 do, but each number should appear once
// because the search stops at its first match.
const OldEncoding s_old_encodings[] = {
    {0, "MACINTOSH"},            // MacRoman
    {1, "SHIFT_JIS"},            // MacJapanese
    {2, "BIG5"},                 // MacChineseTrad
    {3, "EUC-KR"},               // MacKorean
    {7, "MAC-CYRILLIC"},         // MacCyrillic
    {25, "GB2312"},              // MacChineseSimp
    {29, "MAC-CENTRALEUROPE"},   // MacCentralEurRoman
    {37, "MAC-IS"},              // MacIcelandic
    {152, "MACUKRAINIAN"},       // MacUkrainian
    {0x0201, "ISO-8859-1"},  {0x0202, "ISO-8859-2"},  {0x0203, "ISO-8859-3"},
    {0x0204, "ISO-8859-4"},  {0x0205, "ISO-8859-5"},  {0x0206, "ISO-8859-6"},
    {0x0207, "ISO-8859-7"},  {0x0208, "ISO-8859-8"},  {0x0209, "ISO-8859-9"},
    {0x020A, "ISO-8859-10"}, {0x020D, "ISO-8859-13"}, {0x020E, "ISO-8859-14"},
    {0x020F, "ISO-8859-15"},
    {0x0420, "CP932"}, {0x0421, "CP936"}, {0x0422, "CP949"}, {0x0423, "CP950"},
    {0x0500, "CP1252"}, {0x0501, "CP1250"}, {0x0502, "CP1251"}, {0x0503, "CP1253"},
    {0x0504, "CP1254"}, {0x0505, "CP1255"}, {0x0506, "CP1256"}, {0x0507, "CP1257"},
    {0x0508, "CP1258"},
    {0x0600, "US-ASCII"},
    {0x0920, "EUC-JP"}, {0x0930, "EUC-CN"}, {0x0940, "EUC-KR"},
    {0x0A01, "SHIFT_JIS"}, {0x0A02, "KOI8-R"}, {0x0A03, "BIG5"},
};

const char* old_encoding_name(long encoding)
{
    for (const auto& e : s_old_encodings)
        if (e.number == encoding)
            return e.iconv_name;
    return nullptr;
}

// Room for at least `need` more bytes; the output position moves with the
// buffer.
bool ensure_room(char*& buf, size_t& cap, char*& dst, size_t& left, size_t need)
{
    if (left >= need)
        return true;
    // The position is kept as an offset because resizing may move the block, which would leave dst
    // pointing into the old one.
    size_t used = (size_t)(dst - buf);
    // Doubling keeps resizes few, and adding the need makes one resize enough even for a tiny
    // buffer: a capacity of 41 with a need of 16 becomes 98.
    size_t grown = cap * 2 + need;
    char* bigger = (char*)sysmem_resizeptr(buf, (unsigned long)grown);
    // The caller's buffer, capacity and position are left as they were, and fontinfo_convert still
    // frees that buffer after the failure.
    if (!bigger)
        return false;
    buf = bigger;
    cap = grown;
    dst = buf + used;
    left = cap - used;
    return true;
}

// 0, or the fallback status when a byte had to become U+FFFD.
long convert_with_fallbacks(iconv_t cd, const char* text, size_t length, char*& buf,
                            size_t& cap, size_t& used)
{
    static const char replacement[] = "\xEF\xBF\xBD";
    bool fallbacks = false;
    char* src = (char*)text;
    size_t srcleft = length;
    char* dst = buf;
    size_t dstleft = cap;
    for (;;) {
        // iconv advances both pointers past what it has converted, even when it stops early, so
        // each turn resumes there. Any result other than -1 means the whole input was consumed.
        if (iconv(cd, &src, &srcleft, &dst, &dstleft) != (size_t)-1)
            break;
        if (errno == E2BIG) {
            if (!ensure_room(buf, cap, dst, dstleft, 16))
                return kConvertMemFull;
            continue;
        }
        // An unmappable or truncated sequence: one byte becomes the
        // replacement character and the rest is tried again.
        if (!ensure_room(buf, cap, dst, dstleft, 3))
            return kConvertMemFull;
        memcpy(dst, replacement, 3);
        dst += 3;
        dstleft -= 3;
        // Skipping exactly one byte guarantees progress and lets a valid character right after the
        // bad byte be read. From US-ASCII, the bytes 41 C9 42 become A, U+FFFD and B: five bytes
        // of output and the fallback status.
        ++src;
        --srcleft;
        fallbacks = true;
    }
    // A shifting encoding may still owe the bytes that return to its start.
    while (iconv(cd, nullptr, nullptr, &dst, &dstleft) == (size_t)-1 && errno == E2BIG)
        if (!ensure_room(buf, cap, dst, dstleft, 16))
            return kConvertMemFull;
    // The count leaves out a terminator; fontinfo_convert makes room for it and writes it.
    used = (size_t)(dst - buf);
    return fallbacks ? kConvertUsedFallbacks : 0;
}

}  // namespace

extern "C" KIV_API long fontinfo_prefcheckencoding(void)
{
    return preferences_getchar("checkencoding");
}

// Converts old text to zero-terminated UTF-8. A negative length means the text ends at its first
// zero byte. On 0 or kConvertUsedFallbacks, *out holds a new block that the caller releases with
// sysmem_freeptr; on any other status *out is not written.
extern "C" KIV_API long fontinfo_convert(t_object* x, const char* text, long length,
                                         long encoding, char** out)
{
    // The variables are declared ahead of the first goto, because C++ does not allow a jump to
    // fail past an initialisation in the same scope.
    long status = 0;
    const char* name = nullptr;
    iconv_t cd = (iconv_t)-1;
    char* buf = nullptr;
    size_t cap = 0, used = 0;
    if (!text || !out) {
        status = kConvertParamErr;
        goto fail;
    }
    // The buffer is sized from the length converted, not from where the text
    // happens to hold a zero byte, so embedded zeros cannot overrun it.
    if (length < 0)
        length = (long)strlen(text);
    // Keeps length * 4 + 1 from wrapping round to a small buffer size.
    if ((unsigned long)length > (ULONG_MAX - 1) / 4) {
        status = kConvertMemFull;
        goto fail;
    }
    name = old_encoding_name(encoding);
    if (name)
        cd = iconv_open("UTF-8", name);
    if (cd == (iconv_t)-1) {
        status = kConvertUnsupportedEncoding;
        goto fail;
    }
    // A UTF-8 character takes at most four bytes, and one more is for the terminator: 10 bytes of
    // text get 41. An empty text still gets one byte. This is a starting size, and the conversion
    // can grow it.
    cap = (size_t)length * 4 + 1;
    buf = (char*)sysmem_newptr((unsigned long)cap);
    if (!buf) {
        iconv_close(cd);
        status = kConvertMemFull;
        goto fail;
    }
    status = convert_with_fallbacks(cd, text, (size_t)length, buf, cap, used);
    iconv_close(cd);
    // The fallback status still comes with usable text, so only the other statuses discard the
    // buffer.
    if (status != 0 && status != kConvertUsedFallbacks) {
        sysmem_freeptr(buf);
        goto fail;
    }
    {
        // A full buffer needs the byte for the terminator from the resize.
        char* shrunk = (char*)sysmem_resizeptr(buf, (unsigned long)(used + 1));
        // If the resize fails while used is below cap, the larger block is kept, since it already
        // has room for the terminator.
        if (shrunk) {
            buf = shrunk;
        } else if (used >= cap) {
            sysmem_freeptr(buf);
            status = kConvertMemFull;
            goto fail;
        }
    }
    buf[used] = 0;
    *out = buf;
    // Text with replacement characters leaves here too, so it is not reported as an object error.
    return status;
fail:
    object_error(x, "error %ld converting text", status);
    return status;
}

// Repairs UTF-8 text whose bytes were once read as MacRoman but belonged to another encoding.
// Going back to MacRoman recovers the bytes, which are then read correctly: "Ç†" gives 82 A0,
// which under encoding 1 is the single character あ. Its own failures return -1 without an error
// message.
long fontinfo_reconvert(t_object* x, const char* text, long length, long encoding, char** out)
{
    if (!text)
        return -1;
    if (length < 0)
        length = (long)strlen(text);
    // The MacRoman converter refuses an empty text, which is still a text.
    if (length == 0)
        return fontinfo_convert(x, "", 0, encoding, out);
    long maclen = 0;
    char* mac = charset_utf8tomacroman(text, length, &maclen);
    if (!mac)
        return -1;
    long status = fontinfo_convert(x, mac, maclen, encoding, out);
    // The MacRoman bytes belong to this function, while the converted text is a separate block, so
    // they can be freed whatever the status.
    sysmem_freeptr(mac);
    return status;
}

// Replaces the text in the handle with its reconverted form. When the conversion fails, the handle
// keeps its old text and the status is returned.
extern "C" KIV_API long fontinfo_reconverthandle(t_object* x, t_handle h, long encoding)
{
    if (!h || !*h)
        return -1;
    // The lock holds the block in place while its bytes are measured and read through *h.
    sysmem_lockhandle(h, 1);
    // A handle without a terminator ends at its size.
    long length = (long)strnlen(*h, (size_t)sysmem_handlesize(h));
    char* result = nullptr;
    long status = fontinfo_reconvert(x, *h, length, encoding, &result);
    // Unlocked before the status is checked, so that a failed conversion does not leave the handle
    // locked, and before the resize below.
    sysmem_lockhandle(h, 0);
    if (status != 0 && status != kConvertUsedFallbacks)
        return status;
    long size = (long)strlen(result) + 1;
    // The size includes the terminator, so an empty text leaves a handle of one byte. The handle
    // is read again for the copy because resizing may move its block.
    long err = sysmem_resizehandle(h, size);
    if (err == 0)
        memcpy(*h, result, (size_t)size);
    sysmem_freeptr(result);
    // A resize error takes precedence. Otherwise kConvertUsedFallbacks can come back although the
    // handle was updated, so a nonzero result does not by itself mean failure.
    return err ? err : status;
}

// Writing the table out as a file or as code was a tool for building it.
extern "C" long fontinfo_makefile(t_symbol*) { return 0; }
extern "C" long fontinfo_makecode(t_symbol*) { return 0; }

// Calling this again keeps the mappings already added, since each list is made only when missing.
extern "C" void fontmap_init(void)
{
    if (!s_fontmap_list)
        s_fontmap_list = new std::vector<FontMapping>;
    if (!s_savefontmap_list)
        s_savefontmap_list = new std::vector<FontMapping>;
}

extern "C" void fontmap_add(t_symbol* source, t_symbol* substitute)
{
    map_add(s_fontmap_list, source, substitute, 0, true);
}

// Shares its list with fontmap_add, so either one replaces a substitute the other set for the same
// source.
extern "C" void fontmap_addgeneric(t_symbol* source, t_symbol* substitute)
{
    map_add(s_fontmap_list, source, substitute, 1, true);
}

// The first substitute added for a source stays in force: later ones are stored behind it and the
// lookup does not reach them.
extern "C" void fontmap_addsave(t_symbol* source, t_symbol* substitute)
{
    map_add(s_savefontmap_list, source, substitute, 0, false);
}

extern "C" void fontmap_addsavegeneric(t_symbol* source, t_symbol* substitute)
{
    map_add(s_savefontmap_list, source, substitute, 1, false);
}

// mapped may be null when the caller does not need to know whether a mapping was found.
extern "C" KIV_API t_symbol* fontmap_getmapping(t_symbol* name, char* mapped)
{
    return map_find(s_fontmap_list, name, mapped);
}

// Consults the save list alone. With no flag to report a miss, an unchanged name means either no
// mapping or a mapping to itself.
extern "C" KIV_API t_symbol* fontmap_getsavemapping(t_symbol* name)
{
    return map_find(s_savefontmap_list, name, nullptr);
}

// The message forms ignore their first argument and pass the rest on, so null symbols are dropped
// by the functions they call.
extern "C" void fontinfo_msg(void*, long number, t_symbol* name) { fontinfo_add(number, name); }
extern "C" void fontinfomake_msg(void*, t_symbol* name) { fontinfo_makefile(name); }
extern "C" void fontmap_msg(void*, t_symbol* a, t_symbol* b) { fontmap_add(a, b); }
extern "C" void genericfontmap_msg(void*, t_symbol* a, t_symbol* b) { fontmap_addgeneric(a, b); }
extern "C" void savefontmap_msg(void*, t_symbol* a, t_symbol* b) { fontmap_addsave(a, b); }
extern "C" void genericsavefontmap_msg(void*, t_symbol* a, t_symbol* b)
{
    fontmap_addsavegeneric(a, b);
}
