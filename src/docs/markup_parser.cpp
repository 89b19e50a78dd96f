// markup_parser.cpp: the parser object "layout", which turns a mark-up text
// (well-formed XML content of a few HTML-like tags) into the plain and link
// runs of a hypertext component, and the helpers its users share.

#include <expat.h>

#include <cstring>
#include <string>

#include "docs/hypertext.h"
#include "docs/markup.h"
#include "graphics/graphics_internal.h"
#include "kiv/classes.h"
#include "kiv/juce_interop.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/memory.h"

namespace {

// Set once by layout_initclass, which also reads it as the sign that the class is already
// registered; layout_new allocates from it, so registration has to come first.
t_class* s_layout_class = nullptr;

const char* const k_toolong = "text longer than 1 MiB";

// The length of the longest prefix of text[0, len) that fits in room bytes
// and ends on a UTF-8 character boundary.
size_t utf8_fit(const char* text, size_t len, size_t room)
{
    if (len <= room)
        return len;
    // Reading text[n] stays in range because len is greater than room here. That byte is the first
    // one left out; if it is a continuation byte, the cut would split a character, so n steps back
    // to the lead byte. With the bytes 61 C3 A9 and room 2, text[2] is A9, n drops to 1, and only
    // the first letter is kept.
    size_t n = room;
    while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80)
        --n;
    return n;
}

void set_cut(char* buffer, size_t size, const char* text)
{
    buffer[0] = 0;
    markup_append_cut(buffer, size, text, std::strlen(text));
}

// Only ASCII letters are lowered, and names are cut at 511 bytes. Interning the result lets
// layout_end compare tags by pointer and layout_start look them up in elements, so an element's
// name must be in lower case to match.
t_symbol* lowered_name(const char* name)
{
    char buf[512];
    size_t n = utf8_fit(name, std::strlen(name), sizeof buf - 1);
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        buf[i] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    buf[n] = 0;
    return gensym(buf);
}

// All four parts zero stands for "no colour given". Opaque black still counts as a colour, because
// its alpha is 1.
bool jrgba_any(const t_jrgba& c)
{
    return c.red != 0 || c.green != 0 || c.blue != 0 || c.alpha != 0;
}

// Face and size are looked up separately, from the innermost font tag outwards, so a tag that
// gives only a size keeps the face of an outer one. The entry pushed by layout_initparsing is the
// last resort.
juce::Font run_font(t_layout* x, bool linkrun)
{
    const char* face = "";
    int32_t size = -1;
    bool haveface = false;
    const auto& stack = *x->fontstack;
    for (auto it = stack.rbegin(); it != stack.rend() && (!haveface || size == -1); ++it) {
        if (!haveface && it->face && it->face->name[0]) {
            face = it->face->name;
            haveface = true;
        }
        if (size == -1 && it->size != -1)
            size = it->size;
    }
    // Link runs take bold and underline from the link style and ignore the b and u counters;
    // italic follows the counter in both cases.
    bool bold = linkrun ? x->linkbold != 0 : x->bold > 0;
    bool italic = x->italic > 0;
    bool underline = linkrun ? x->linkunderline != 0 : x->underline > 0;
    // Runs mostly repeat a few fonts, and resolving a family is dear.
    struct Made {
        std::string face;
        bool bold, italic;
        int32_t size;
        juce::Font font;
    };
    // Oldest entry first: once 16 fonts are held, the front one is dropped before a new one is
    // added. The pointer is taken after push_back, since growing the vector may move its entries.
    thread_local std::vector<Made> made;
    const Made* found = nullptr;
    for (const Made& m : made)
        if (m.size == size && m.bold == bold && m.italic == italic && m.face == face)
            found = &m;
    if (!found) {
        if (made.size() >= 16)
            made.erase(made.begin());
        made.push_back({face, bold, italic, size,
                        font_make(face, bold, italic, (float)(size > 0 ? size : 0))});
        found = &made.back();
    }
    const Made& last = *found;
    // Underline is set on a copy, so the cached font stays free of it; that is why underline is no
    // part of the cache key.
    juce::Font font = last.font;
    font.setUnderline(underline);
    return font;
}

// The open custom element decides first, with its own colour or else the link colour, even for
// plain runs. Then come the link colour for link runs and the innermost font tag that has a
// colour.
juce::Colour run_colour(t_layout* x, bool linkrun)
{
    if (x->current)
        return juce_color_from_jrgba(x->current->hascolor ? &x->current->color : &x->linkcolor);
    if (linkrun)
        return juce_color_from_jrgba(&x->linkcolor);
    const auto& stack = *x->fontstack;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (jrgba_any(it->color))
            return juce_color_from_jrgba(&it->color);
    // Reached only when no entry on the stack has a colour, the initial one included.
    return juce::Colour(0x00000000);
}

// With no component set, parsing still runs and can report errors, but its runs go nowhere.
void emit_plain(t_layout* x, const char* text)
{
    if (x->component)
        x->component->getLayout()->appendText(juce::String::fromUTF8(text), run_font(x, false),
                                              run_colour(x, false));
}

void emit_link(t_layout* x, const char* text, const char* target, const char* title,
               const juce::Font& font, juce::Colour colour)
{
    if (x->component)
        x->component->getLayout()->appendLink(juce::String::fromUTF8(text),
                                              juce::String::fromUTF8(target),
                                              juce::String::fromUTF8(title), font, colour);
}

// Expat may deliver one stretch of text in several calls, so it is gathered in pending and emitted
// at the next tag. Both tag handlers call this before they touch the style counters, so the text
// gets the style it was written under.
void flush_pending(t_layout* x)
{
    if (x->pending[0]) {
        emit_plain(x, x->pending);
        x->pending[0] = 0;
    }
}

// A value holding a space is wrapped in quotes so that it stays one word in the href; one that
// already starts with a quote is left as it is. The buffer must be MARKUP_BUFSIZE bytes long.
void append_quoted(char* buffer, const char* value)
{
    bool blank = std::strchr(value, ' ') != nullptr;
    bool quoted = value[0] == '"';
    if (blank && !quoted)
        markup_append_cut(buffer, MARKUP_BUFSIZE, "\"", 1);
    markup_append_cut(buffer, MARKUP_BUFSIZE, value, std::strlen(value));
    if (blank && !quoted)
        markup_append_cut(buffer, MARKUP_BUFSIZE, "\"", 1);
}

void XMLCALL layout_start(void* data, const XML_Char* name, const XML_Char** atts)
{
    auto* x = (t_layout*)data;
    t_symbol* tag = lowered_name(name);
    flush_pending(x);
    const char* t = tag->name;
    if (!std::strcmp(t, "b")) {
        x->bold++;
    } else if (!std::strcmp(t, "i")) {
        x->italic++;
    } else if (!std::strcmp(t, "u")) {
        x->underline++;
    } else if (!std::strcmp(t, "a")) {
        x->anchor++;
        x->linktext[0] = 0;
        x->title[0] = 0;
        // Expat passes the attributes as name and value pairs, ended by a null name.
        for (const XML_Char** a = atts; a[0]; a += 2) {
            if (!strcasecmp(a[0], "href"))
                set_cut(x->href, MARKUP_BUFSIZE, a[1]);
            else if (!std::strcmp(a[0], "title"))
                set_cut(x->title, MARKUP_BUFSIZE, a[1]);
        }
    } else if (!std::strcmp(t, "font")) {
        // Size -1 and the zero colour mark attributes that were not given; run_font and run_colour
        // skip them and look further out.
        t_fonttag f = {gensym(""), -1, {0, 0, 0, 0}};
        for (const XML_Char** a = atts; a[0]; a += 2) {
            if (!std::strcmp(a[0], "face"))
                f.face = gensym(a[1]);
            else if (!std::strcmp(a[0], "size"))
                f.size = (int32_t)std::atoi(a[1]);
            else if (!std::strcmp(a[0], "color"))
                layout_hexcolorstring2jrgba(a[1], &f.color);
        }
        // Pushed even when the tag has no attributes, so that its end tag pops its own entry.
        x->fontstack->push_back(f);
    } else if (!std::strcmp(t, "link")) {
        x->link++;
        // The attributes are strung together into one message: a link tag with file="my doc" and
        // n="3" gives link file "my doc" n 3, with a space after each value.
        set_cut(x->href, MARKUP_BUFSIZE, "link ");
        for (const XML_Char** a = atts; a[0]; a += 2) {
            markup_append_cut(x->href, MARKUP_BUFSIZE, a[0], std::strlen(a[0]));
            markup_append_cut(x->href, MARKUP_BUFSIZE, " ", 1);
            append_quoted(x->href, a[1]);
            markup_append_cut(x->href, MARKUP_BUFSIZE, " ", 1);
        }
        x->linktext[0] = 0;
        x->title[0] = 0;
    } else if (x->elements) {
        t_object* found = nullptr;
        if (hashtab_lookup(x->elements, tag, &found) == 0 && found) {
            auto* e = (t_markup_element*)found;
            x->linktext[0] = 0;
            x->title[0] = 0;
            x->current = e;
            // Any nonzero flag counts as one step, and layout_end takes the same step back when
            // the element closes.
            x->bold += e->bold != 0;
            x->italic += e->italic != 0;
            x->underline += e->underline != 0;
        }
    }
}

void XMLCALL layout_end(void* data, const XML_Char* name)
{
    auto* x = (t_layout*)data;
    t_symbol* tag = lowered_name(name);
    // Comes before the counters go down, so text just ahead of the end tag still has that tag's
    // style.
    flush_pending(x);
    const char* t = tag->name;
    // Expat stops with an error on a mismatched end tag before calling this handler, so each
    // decrement here pairs with an earlier increment.
    if (!std::strcmp(t, "b")) {
        x->bold--;
    } else if (!std::strcmp(t, "i")) {
        x->italic--;
    } else if (!std::strcmp(t, "u")) {
        x->underline--;
    } else if (!std::strcmp(t, "a")) {
        if (x->anchor > 0) {
            x->anchor--;
            emit_link(x, x->linktext, x->href, x->title, run_font(x, true), run_colour(x, true));
        }
    } else if (!std::strcmp(t, "br")) {
        // Handled at the end tag alone, so both the short form and an open and close pair give one
        // line break.
        emit_plain(x, "\r");
    } else if (!std::strcmp(t, "font")) {
        // The bottom entry holds the initial font and must stay, as it is the fallback for
        // run_font and run_colour.
        if (x->fontstack->size() > 1)
            x->fontstack->pop_back();
    } else if (!std::strcmp(t, "link")) {
        if (x->link > 0) {
            x->link--;
            emit_link(x, x->linktext, x->href, x->title, run_font(x, true), run_colour(x, true));
        }
    } else if (x->current && tag == x->current->name) {
        t_markup_element* e = x->current;
        // The run must be emitted before the counters are lowered and current is cleared below,
        // because run_font and run_colour read both.
        if (e->link) {
            element_format_href(e->format ? e->format->name : "%s", x->linktext, x->href,
                                MARKUP_BUFSIZE);
            emit_link(x, x->linktext, x->href, "", run_font(x, false), run_colour(x, false));
        } else {
            // Only plain spaces need trimming at the end, since layout_chars has already turned
            // other white space into them.
            std::string text = x->linktext;
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            emit_plain(x, text.c_str());
        }
        x->bold -= e->bold != 0;
        x->italic -= e->italic != 0;
        x->underline -= e->underline != 0;
        x->current = nullptr;
    }
}

void XMLCALL layout_chars(void* data, const XML_Char* s, int len)
{
    auto* x = (t_layout*)data;
    // Inside a link or a custom element the text is held back until the end tag, which emits it as
    // one run; elsewhere it goes to pending.
    char* target = (x->anchor > 0 || x->link > 0 || x->current) ? x->linktext : x->pending;
    if (std::strlen(target) + 1 >= MARKUP_BUFSIZE)
        return;
    // expat hands over valid UTF-8; each character is copied whole.
    std::string collapsed;
    collapsed.reserve((size_t)len);
    bool inblank = false;
    const char* end = s + len;
    juce::CharPointer_UTF8 p(s);
    while (p.getAddress() < end) {
        const char* start = p.getAddress();
        juce::juce_wchar c = p.getAndAdvance();
        // A stretch of white space, line breaks included, becomes one space, as in HTML: "a",
        // newline, two spaces, "b" gives "a b".
        if (juce::CharacterFunctions::isWhitespace(c)) {
            if (!inblank)
                collapsed += ' ';
            inblank = true;
        } else {
            collapsed.append(start, (size_t)(p.getAddress() - start));
            inblank = false;
        }
        // Whatever lies beyond this length could not fit in the target, so the rest need not be
        // scanned.
        if (collapsed.size() >= MARKUP_BUFSIZE)
            break;
    }
    markup_append_cut(target, MARKUP_BUFSIZE, collapsed.data(), collapsed.size());
}

// Both pointers are cleared after release, so this can be called again at any time;
// layout_initparsing and layout_free both rely on it.
void layout_reset_parser(t_layout* x)
{
    if (x->parser)
        XML_ParserFree(x->parser);
    x->parser = nullptr;
    if (x->source)
        sysmem_freeptr(x->source);
    x->source = nullptr;
}

// ---- messages ----

t_layout* layout_new(void)
{
    auto* x = (t_layout*)object_alloc(s_layout_class);
    if (!x)
        return nullptr;
    x->fontstack = new std::vector<t_fonttag>();
    // These defaults hold until setinitialfont and setlinkstyle replace them: size 12, opaque
    // black text and opaque blue links.
    x->initialface = gensym("");
    x->initialsize = 12;
    x->initialcolor = {0, 0, 0, 1};
    x->linkcolor = {0, 0, 1, 1};
    return x;
}

void layout_free(t_layout* x)
{
    layout_reset_parser(x);
    delete x->fontstack;
    x->fontstack = nullptr;
}

void layout_setjustification(t_layout* x, t_atom_long j)
{
    // The value is stored in any case but reaches only a component that is already set, so
    // setcomponent should come first. 2 means right, 1 centred and any other value left.
    x->justification = j;
    if (!x->component)
        return;
    juce::Justification just = j == 2   ? juce::Justification::right
                               : j == 1 ? juce::Justification::centred
                                        : juce::Justification::left;
    x->component->getLayout()->setJustification(just);
}

// The component is borrowed: layout_free does not delete it, and it must stay alive while it is
// set here.
void layout_setcomponent(t_layout* x, MarkupComponent* c) { x->component = c; }

// Takes effect at the next layout_initparsing, which puts these values at the bottom of the font
// stack. A null colour keeps the former one.
void layout_setinitialfont(t_layout* x, t_symbol* face, t_atom_long size, t_jrgba* color)
{
    x->initialface = face ? face : gensym("");
    x->initialsize = size;
    if (color)
        x->initialcolor = *color;
}

// Read as each link run is emitted, so it must be set before layout_parse to affect that text.
void layout_setlinkstyle(t_layout* x, t_atom_long bold, t_atom_long underline, t_jrgba* color)
{
    x->linkbold = bold;
    x->linkunderline = underline;
    if (color)
        x->linkcolor = *color;
}

// Prepares a fresh run and clears the old output; layout_parse must follow. The elements table is
// kept by pointer, not copied, so it must live until parsing is done; null means no custom tags.
void layout_initparsing(t_layout* x, const char* text, t_hashtab* elements)
{
    layout_reset_parser(x);
    if (!text)
        text = "";
    x->parser = XML_ParserCreate(nullptr);
    XML_SetUserData(x->parser, x);
    XML_SetElementHandler(x->parser, layout_start, layout_end);
    XML_SetCharacterDataHandler(x->parser, layout_chars);
    size_t len = std::strlen(text);
    x->toolong = len > MARKUP_MAX_TEXT;
    // An overlong text gets no source, which makes layout_parse return 0 and layout_geterrorstring
    // give the length message.
    if (!x->toolong) {
        // XML needs a single root, so the text is wrapped in one. The 12 extra bytes are 5 for the
        // opening tag, 6 for the closing tag and 1 for the terminator, which the last copy of 7
        // bytes brings along. No line break is added, so expat's line numbers match the caller's
        // text.
        x->source = (char*)sysmem_newptr((unsigned long)(len + 12));
        std::memcpy(x->source, "<foo>", 5);
        std::memcpy(x->source + 5, text, len);
        std::memcpy(x->source + 5 + len, "</foo>", 7);
    }
    x->bold = x->italic = x->underline = x->anchor = x->link = 0;
    x->href[0] = x->linktext[0] = x->pending[0] = x->title[0] = 0;
    x->current = nullptr;
    x->fontstack->clear();
    x->fontstack->push_back({x->initialface, (int32_t)x->initialsize, x->initialcolor});
    x->elements = elements;
    if (x->component) {
        x->component->resetViewPosition();
        x->component->getLayout()->clear();
    }
}

// Returns 1 on success and 0 on failure. The text goes in as one final piece, so each call needs
// its own layout_initparsing. After an error, the runs emitted so far stay in the component. Text
// after the last inner tag is flushed by the closing wrapper tag.
t_atom_long layout_parse(t_layout* x)
{
    if (!x->parser || !x->source)
        return 0;
    HypertextComponent* h = x->component ? x->component->getLayout() : nullptr;
    if (h)
        h->holdLayout(true);
    int status = XML_Parse(x->parser, x->source, (int)std::strlen(x->source), 1);
    // Released before the status is looked at, so a failed parse does not leave the layout held.
    if (h)
        h->holdLayout(false);
    return status == XML_STATUS_OK ? 1 : 0;
}

void layout_setbgcolor(t_layout* x, t_jrgba* color)
{
    if (x->component && color)
        x->component->setBackgroundColor(juce_color_from_jrgba(color));
}

unsigned hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return (unsigned)(c - '0');
    if (c >= 'a' && c <= 'f')
        return (unsigned)(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return (unsigned)(c - 'A' + 10);
    return 0;  // not a digit: read as 0
}

}  // namespace

void layout_initclass(void)
{
    if (s_layout_class)
        return;
    t_class* c = class_new("layout", (method)layout_new, (method)layout_free,
                           (long)sizeof(t_layout), nullptr, 0);
    // A_CANT marks methods that are called from C code only, with no type checking of their
    // arguments, so callers must match these signatures exactly.
    class_addmethod(c, (method)layout_setjustification, "setjustification", A_CANT, 0);
    class_addmethod(c, (method)layout_setcomponent, "setcomponent", A_CANT, 0);
    class_addmethod(c, (method)layout_setinitialfont, "setinitialfont", A_CANT, 0);
    class_addmethod(c, (method)layout_setlinkstyle, "setlinkstyle", A_CANT, 0);
    class_addmethod(c, (method)layout_initparsing, "initparsing", A_CANT, 0);
    class_addmethod(c, (method)layout_parse, "parse", A_CANT, 0);
    class_addmethod(c, (method)layout_setbgcolor, "setbgcolor", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_layout_class = c;
}

// The buffer must already hold a terminated string, and it stays terminated. With size 8 and 5
// bytes used, 2 more fit, or fewer if the cut would split a character. When the buffer is full,
// the text is dropped silently.
void markup_append_cut(char* buffer, size_t size, const char* text, size_t len)
{
    size_t used = std::strlen(buffer);
    if (used + 1 >= size)
        return;
    size_t n = utf8_fit(text, len, size - 1 - used);
    std::memcpy(buffer + used, text, n);
    buffer[used + n] = 0;
}

t_markup_element* element_new(t_symbol* name, t_symbol* format, t_atom_long link,
                              t_atom_long bold, t_atom_long italic, t_atom_long underline,
                              const t_jrgba* color)
{
    // Cleared memory matters here: with a null colour the zeros remain, hascolor becomes 0, and
    // run_colour falls back to the link colour. The caller releases the element with element_free.
    auto* e = (t_markup_element*)sysmem_newptrclear(sizeof(t_markup_element));
    e->name = name;
    e->format = format;
    e->link = link;
    e->bold = bold;
    e->italic = italic;
    e->underline = underline;
    if (color)
        e->color = *color;
    e->hascolor = jrgba_any(e->color) ? 1 : 0;
    return e;
}

void element_free(t_markup_element* e)
{
    if (e)
        sysmem_freeptr(e);
}

// Accepts exactly one %s, plus any number of %%. So "open %s" and "100%% %s" pass, while "%d", "%s
// %s" and a lone % at the end are refused.
bool element_format_ok(const char* format)
{
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
        } else if (p[1] == 's') {
            ++conversions;
            ++p;
        } else {
            return false;
        }
    }
    return conversions == 1;
}

// The format is expanded by hand, not by printf, so a percent sign within the text is copied as it
// is. The output is cleared first and therefore must not be the same buffer as the text.
void element_format_href(const char* format, const char* text, char* out, size_t size)
{
    out[0] = 0;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            markup_append_cut(out, size, text, std::strlen(text));
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            markup_append_cut(out, size, "%", 1);
            ++p;
        } else {
            markup_append_cut(out, size, p, 1);
        }
    }
}

void layout_hexcolorstring2jrgba(const char* text, t_jrgba* color)
{
    if (*text == '#')
        ++text;
    // A text of the wrong length gives opaque black, which counts as a set colour and so hides
    // that of an outer font tag.
    if (std::strlen(text) != 6) {
        *color = {0, 0, 0, 1};
        return;
    }
    // Each pair of digits becomes a value from 0 to 1: #FF8000 gives 255/255 = 1, 128/255, about
    // 0.502, and 0. Alpha is always 1.
    double parts[3];
    for (int i = 0; i < 3; ++i)
        parts[i] = (double)(hex_digit(text[2 * i]) * 16 + hex_digit(text[2 * i + 1])) / 255.0;
    *color = {parts[0], parts[1], parts[2], 1};
}

const char* markup_escapedtext_util(const char* text)
{
    // One string per thread: the result must outlive the call, and a caller
    // on another thread must not overwrite it underneath.
    thread_local std::string escaped;
    if (!std::strpbrk(text, "&<>")) {
        escaped = text;
        return escaped.c_str();
    }
    // The result holds until the next call on the same thread, and it must not be passed back in
    // as text, because this line would empty it. Text that is already escaped is escaped again;
    // quotes are left alone.
    escaped.clear();
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '&': escaped += "&#0038;"; break;
            case '<': escaped += "&#0060;"; break;
            case '>': escaped += "&#0062;"; break;
            default: escaped += *p;
        }
    }
    return escaped.c_str();
}

t_fonttag* layout_fonttag_new(t_symbol* face, int32_t size, const t_jrgba* color)
{
    // Comes from sysmem, so it must be released with sysmem_freeptr and not with delete. A null
    // colour leaves the zeros that mean "not given".
    auto* f = (t_fonttag*)sysmem_newptrclear(sizeof(t_fonttag));
    f->face = face;
    f->size = size;
    if (color)
        f->color = *color;
    return f;
}

const char* layout_geterrorstring(t_layout* x)
{
    // Tested first because the parser exists in this case too, but has seen no text and so has no
    // error to report.
    if (x->toolong)
        return k_toolong;
    if (!x->parser)
        return "";
    // Expat gives a null string when there was no error, which is turned into an empty one.
    const char* text = XML_ErrorString(XML_GetErrorCode(x->parser));
    return text ? text : "";
}

long layout_geterrorline(t_layout* x)
{
    // Lines count from 1, which is also the answer when nothing was parsed.
    if (x->toolong || !x->parser)
        return 1;
    return (long)XML_GetCurrentLineNumber(x->parser);
}
