// font_numbers.cpp: the table between old font numbers and font names, and
// the font substitution lists. Old patchers name their fonts by number, and
// later files name fonts that some machines lack; both tables are process
// wide, filled at start-up and read from the main thread.

#include "graphics/font_numbers.h"

#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "kiv/symbols.h"
#include "app/kiv_internal.h"

namespace {

struct FontRecord {
    t_symbol* name;
    short number;
};

struct FontTables {
    std::unordered_map<short, FontRecord> by_number;
    std::unordered_map<t_symbol*, FontRecord> by_name;
};

FontTables* s_tables = nullptr;

struct FontMapping {
    t_symbol* source;
    t_symbol* substitute;
    char generic;  // kept as given; nothing reads it
};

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
                m.substitute = substitute;
                return;
            }
    list->push_back({source, substitute, generic});
}

t_symbol* map_find(const std::vector<FontMapping>* list, t_symbol* name, char* mapped)
{
    if (list)
        for (const FontMapping& m : *list)
            if (m.source == name) {
                if (mapped)
                    *mapped = 1;
                return m.substitute;
            }
    if (mapped)
        *mapped = 0;
    return name;
}

}  // namespace

extern "C" long fontinfo_add(long number, t_symbol* name)
{
    if (!name)
        return 0;
    make_tables();
    FontRecord r{name, (short)number};
    s_tables->by_number[r.number] = r;
    s_tables->by_name[lowersym(name)] = r;
    return 0;
}

extern "C" void fontinfo_init(void)
{
    if (s_tables)
        return;
    make_tables();
    for (int n = 0; n < 128; n++)
        fontinfo_add(n, gensym(low_number_font(n)));
    int n = 128;
    for (const char* name : kNamedFonts)
        fontinfo_add(n++, gensym(name));
    fontinfo_add(12077, gensym("Arial Black"));
    fontinfo_add(3, gensym("Geneva"));
}

extern "C" KIV_API t_symbol* fontinfo_getname(long number)
{
    if (s_tables) {
        auto it = s_tables->by_number.find((short)number);
        if (it != s_tables->by_number.end())
            return it->second.name;
    }
    return gensym("Arial");
}

extern "C" KIV_API long fontinfo_getnumber(t_symbol* name)
{
    if (!s_tables || !name)
        return -1;
    auto it = s_tables->by_name.find(lowersym(name));
    return it == s_tables->by_name.end() ? -1 : it->second.number;
}

extern "C" KIV_API double fontinfo_getsize(long size)
{
    return (double)size * g_kiv_importfontscale;
}

extern "C" KIV_API long fontinfo_getencoding(void) { return 0; }

// Writing the table out as a file or as code was a tool for building it.
extern "C" long fontinfo_makefile(t_symbol*) { return 0; }
extern "C" long fontinfo_makecode(t_symbol*) { return 0; }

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

extern "C" void fontmap_addgeneric(t_symbol* source, t_symbol* substitute)
{
    map_add(s_fontmap_list, source, substitute, 1, true);
}

extern "C" void fontmap_addsave(t_symbol* source, t_symbol* substitute)
{
    map_add(s_savefontmap_list, source, substitute, 0, false);
}

extern "C" void fontmap_addsavegeneric(t_symbol* source, t_symbol* substitute)
{
    map_add(s_savefontmap_list, source, substitute, 1, false);
}

extern "C" KIV_API t_symbol* fontmap_getmapping(t_symbol* name, char* mapped)
{
    return map_find(s_fontmap_list, name, mapped);
}

extern "C" KIV_API t_symbol* fontmap_getsavemapping(t_symbol* name)
{
    return map_find(s_savefontmap_list, name, nullptr);
}

extern "C" void fontinfo_msg(void*, long number, t_symbol* name) { fontinfo_add(number, name); }
extern "C" void fontinfomake_msg(void*, t_symbol* name) { fontinfo_makefile(name); }
extern "C" void fontmap_msg(void*, t_symbol* a, t_symbol* b) { fontmap_add(a, b); }
extern "C" void genericfontmap_msg(void*, t_symbol* a, t_symbol* b) { fontmap_addgeneric(a, b); }
extern "C" void savefontmap_msg(void*, t_symbol* a, t_symbol* b) { fontmap_addsave(a, b); }
extern "C" void genericsavefontmap_msg(void*, t_symbol* a, t_symbol* b)
{
    fontmap_addsavegeneric(a, b);
}
