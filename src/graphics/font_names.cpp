// font_names.cpp: font families resolved to installed faces. The toolkit
// matches family names exactly and turns an unknown one silently into a
// default that differs from machine to machine, so every family goes through
// fontconfig first, on a configuration of our own read from the
// application's fonts.conf alone, and the toolkit is handed the answer.

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/graphics_internal.h"
#include "toolkit/utf8_text.h"

namespace {

// The same configuration the application folder ships, for processes that run
// outside it (tests, benchmarks, fuzz targets).
const char* const kBuiltinConfig =
#include "fonts_conf.inc"
    ;

struct Resolved {
    juce::String family;
    juce::String style;
    bool fixed = false;
};

std::mutex s_lock;
FcConfig* s_config;
bool s_config_tried;
std::map<std::string, Resolved> s_resolved;

// The fonts made, by family as asked, style and height. A toolkit font finds
// its typeface and its ascent at their first use, each under locks, and a
// box makes its font at every layout of its text: a copy of one made before
// has them already.
struct MadeKey {
    std::string family;
    bool bold, italic;
    float height;
    bool operator==(const MadeKey& o) const
    {
        return height == o.height && bold == o.bold && italic == o.italic && family == o.family;
    }
};
struct MadeHash {
    size_t operator()(const MadeKey& k) const
    {
        return std::hash<std::string>()(k.family) ^ (std::hash<float>()(k.height) << 2) ^
               (k.bold ? 1 : 0) ^ (k.italic ? 2 : 0);
    }
};
constexpr size_t kMadeKept = 256;
std::mutex s_made_lock;
std::unordered_map<MadeKey, juce::Font, MadeHash> s_made;

bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// NAME.app/Contents/Resources/fonts.conf beside the library or the program,
// when either lies in an application bundle's Contents/Linux.
std::string shipped_config_file()
{
    std::string candidates[2];
    Dl_info info = {};
    char real[PATH_MAX];
    if (dladdr((void*)&shipped_config_file, &info) && info.dli_fname &&
        realpath(info.dli_fname, real))
        candidates[0] = real;
    if (realpath("/proc/self/exe", real))
        candidates[1] = real;
    for (const std::string& file : candidates) {
        std::string folder = file.substr(0, file.rfind('/'));
        if (!ends_with(folder, "/Contents/Linux"))
            continue;
        std::string conf = folder.substr(0, folder.size() - 5) + "Resources/fonts.conf";
        if (juce::File(conf).existsAsFile())
            return conf;
    }
    return {};
}

FcConfig* config_locked()
{
    if (s_config_tried)
        return s_config;
    s_config_tried = true;
    FcConfig* c = FcConfigCreate();
    if (!c)
        return nullptr;
    std::string file = shipped_config_file();
    FcBool loaded = file.empty()
        ? FcConfigParseAndLoadFromMemory(c, (const FcChar8*)kBuiltinConfig, FcTrue)
        : FcConfigParseAndLoad(c, (const FcChar8*)file.c_str(), FcTrue);
    if (!loaded || !FcConfigBuildFonts(c)) {
        FcConfigDestroy(c);
        return nullptr;
    }
    s_config = c;
    return c;
}

// The toolkit's placeholder names stand for the generic families.
juce::String generic_name(const juce::String& family)
{
    if (family == juce::Font::getDefaultSansSerifFontName())
        return "sans-serif";
    if (family == juce::Font::getDefaultSerifFontName())
        return "serif";
    if (family == juce::Font::getDefaultMonospacedFontName())
        return "monospace";
    return family;
}

// The toolkit scans the folders of the system's configuration; a face that
// ours found elsewhere is made known to it, and a style it does not list
// gives way to the family's first.
void hand_to_toolkit(Resolved* r, const juce::String& file)
{
    juce::StringArray styles = juce::Font::findAllTypefaceStyles(r->family);
    if (styles.isEmpty() && file.isNotEmpty()) {
        juce::Typeface::scanFolderForFonts(juce::File(file).getParentDirectory());
        styles = juce::Font::findAllTypefaceStyles(r->family);
    }
    if (!styles.isEmpty() && !styles.contains(r->style))
        r->style = styles[0];
}

Resolved resolve_locked(const juce::String& family, bool bold, bool italic)
{
    Resolved r;
    r.family = family;
    r.style = bold ? (italic ? "Bold Italic" : "Bold") : (italic ? "Italic" : "Regular");
    FcConfig* c = config_locked();
    if (!c)
        return r;
    FcPattern* p = FcPatternCreate();
    if (!p)
        return r;
    FcPatternAddString(p, FC_FAMILY, (const FcChar8*)generic_name(family).toRawUTF8());
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(c, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* m = FcFontMatch(c, p, &result);
    FcPatternDestroy(p);
    if (!m)
        return r;
    FcChar8* text = nullptr;
    juce::String file;
    if (FcPatternGetString(m, FC_FAMILY, 0, &text) == FcResultMatch)
        r.family = utf8_string((const char*)text);
    if (FcPatternGetString(m, FC_STYLE, 0, &text) == FcResultMatch)
        r.style = utf8_string((const char*)text);
    if (FcPatternGetString(m, FC_FILE, 0, &text) == FcResultMatch)
        file = utf8_string((const char*)text);
    int spacing = 0;
    r.fixed = FcPatternGetInteger(m, FC_SPACING, 0, &spacing) == FcResultMatch &&
              spacing >= FC_MONO;
    FcPatternDestroy(m);
    hand_to_toolkit(&r, file);
    return r;
}

Resolved resolve(const juce::String& family, bool bold, bool italic)
{
    std::string key = family.toStdString();
    key += bold ? "\1b" : "\1r";
    key += italic ? 'i' : 'n';
    std::lock_guard<std::mutex> hold(s_lock);
    auto it = s_resolved.find(key);
    if (it != s_resolved.end())
        return it->second;
    Resolved r = resolve_locked(family, bold, italic);
    s_resolved.emplace(key, r);
    return r;
}

}  // namespace

void font_resolve(const juce::String& family, bool bold, bool italic, juce::String* outfamily,
                  juce::String* outstyle)
{
    Resolved r = resolve(family, bold, italic);
    if (outfamily)
        *outfamily = r.family;
    if (outstyle)
        *outstyle = r.style;
}

bool font_family_isfixed(const juce::String& family) { return resolve(family, false, false).fixed; }

juce::String font_default_family(void) { return resolve("sans-serif", false, false).family; }

juce::String font_fixed_family(void) { return resolve("monospace", false, false).family; }

void font_apply_defaults(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        Resolved r = resolve("sans-serif", false, false);
        juce::Font::setFallbackFontName(r.family);
        juce::Font::setFallbackFontStyle(r.style);
    });
}

juce::Font font_make(const char* family, bool bold, bool italic, float height)
{
    font_apply_defaults();
    MadeKey key{family ? family : "", bold, italic, height};
    {
        std::lock_guard<std::mutex> hold(s_made_lock);
        auto it = s_made.find(key);
        if (it != s_made.end())
            return it->second;
    }
    Resolved r = resolve(utf8_string(family), bold, italic);
    juce::Font f(r.family, r.style, height);
    std::lock_guard<std::mutex> hold(s_made_lock);
    // Sizes are any number a patcher sets, and some patchers animate them.
    if (s_made.size() >= kMadeKept)
        s_made.clear();
    s_made.emplace(std::move(key), f);
    return f;
}

void font_forget_made(void)
{
    std::lock_guard<std::mutex> hold(s_made_lock);
    s_made.clear();
}

const juce::Font& font_state_default(void)
{
    // The toolkit's default font is 14 high.
    static const juce::Font font = font_make("sans-serif", false, false, 14.f);
    return font;
}
