// svg.cpp: SVG drawings. SVG text comes from anywhere and the toolkit's
// parser trusts it: it opens any file an <image> names, decodes embedded
// images with its own unguarded readers, scales them to whatever size the
// element asks, recurses without end on a `use` or clip path that refers
// back to itself, and dashes strokes in a loop that some lengths never end.
// So the text is parsed here with expat under fixed limits, checked and
// cleaned, and only then handed to the toolkit; a refusal posts why.

#include <expat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/graphics_internal.h"
#include "kiv/atoms.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"

struct _jsvg {
    std::unique_ptr<juce::Drawable> drawable;
};

namespace {

constexpr size_t kSvgMaxBytes = 4 * 1024 * 1024;
constexpr int kSvgMaxDepth = 64;
constexpr long kSvgMaxElements = 10000;
constexpr int kSvgMaxLinkDepth = 32;

t_hashtab* s_jgraphics_svg_cache;

// ---- parsing ----

struct Parse {
    XML_Parser parser = nullptr;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<juce::XmlElement*> open;
    std::unordered_map<const juce::XmlElement*, int> lines;
    long elements = 0;
    std::string text;
    std::string why;
    int whyline = 0;
};

void refuse(Parse* p, const char* why)
{
    if (p->why.empty()) {
        p->why = why;
        p->whyline = (int)XML_GetCurrentLineNumber(p->parser);
    }
    XML_StopParser(p->parser, XML_FALSE);
}

// Text between elements; whitespace alone is not kept, as the toolkit's own
// reader does.
void flush_text(Parse* p)
{
    if (p->text.empty())
        return;
    if (!p->open.empty() && p->text.find_first_not_of(" \t\r\n") != std::string::npos)
        p->open.back()->addChildElement(
            juce::XmlElement::createTextElement(juce::String::fromUTF8(p->text.data(), (int)p->text.size())));
    p->text.clear();
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** atts)
{
    auto* p = static_cast<Parse*>(data);
    flush_text(p);
    if (++p->elements > kSvgMaxElements)
        return refuse(p, "more than 10000 elements");
    if ((int)p->open.size() >= kSvgMaxDepth)
        return refuse(p, "elements nest deeper than 64");
    auto* e = new juce::XmlElement(juce::String::fromUTF8(name));
    for (int i = 0; atts[i] && atts[i + 1]; i += 2)
        e->setAttribute(juce::Identifier(juce::String::fromUTF8(atts[i])),
                        juce::String::fromUTF8(atts[i + 1]));
    p->lines[e] = (int)XML_GetCurrentLineNumber(p->parser);
    if (p->open.empty()) {
        p->root.reset(e);
    }
    else {
        p->open.back()->addChildElement(e);
    }
    p->open.push_back(e);
}

void XMLCALL on_end(void* data, const XML_Char*)
{
    auto* p = static_cast<Parse*>(data);
    flush_text(p);
    if (!p->open.empty())
        p->open.pop_back();
}

void XMLCALL on_text(void* data, const XML_Char* s, int len)
{
    auto* p = static_cast<Parse*>(data);
    p->text.append(s, (size_t)len);
}

// Declarations are where entities come from (and the expansions that blow
// a small text up); an SVG needs none.
void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    refuse(static_cast<Parse*>(data), "DOCTYPE declarations are not accepted");
}

void XMLCALL on_entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                       const XML_Char*, const XML_Char*, const XML_Char*)
{
    refuse(static_cast<Parse*>(data), "entity declarations are not accepted");
}

int XMLCALL on_external(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                        const XML_Char*)
{
    return XML_STATUS_ERROR;
}

void post_refusal(int line, const std::string& why)
{
    if (line > 0)
        error("jsvg: line %d: %s", line, why.c_str());
    else
        error("jsvg: %s", why.c_str());
}

bool parse_xml(const char* xml, size_t length, Parse* p)
{
    if (length > kSvgMaxBytes) {
        post_refusal(0, "the drawing is larger than 4 MiB");
        return false;
    }
    p->parser = XML_ParserCreate(nullptr);
    if (!p->parser)
        return false;
    XML_SetUserData(p->parser, p);
    XML_SetElementHandler(p->parser, on_start, on_end);
    XML_SetCharacterDataHandler(p->parser, on_text);
    XML_SetStartDoctypeDeclHandler(p->parser, on_doctype);
    XML_SetEntityDeclHandler(p->parser, on_entity);
    XML_SetExternalEntityRefHandler(p->parser, on_external);
    XML_SetParamEntityParsing(p->parser, XML_PARAM_ENTITY_PARSING_NEVER);
    const bool parsed = XML_Parse(p->parser, xml, (int)length, 1) == XML_STATUS_OK;
    if (!parsed && p->why.empty()) {
        p->why = XML_ErrorString(XML_GetErrorCode(p->parser));
        p->whyline = (int)XML_GetCurrentLineNumber(p->parser);
    }
    XML_ParserFree(p->parser);
    p->parser = nullptr;
    if (!parsed || !p->root) {
        post_refusal(p->whyline, p->why.empty() ? std::string("no element found") : p->why);
        p->root.reset();
        return false;
    }
    return true;
}

// ---- checking and cleaning ----

struct Node {
    juce::XmlElement* e;
    int parent;
    std::vector<int> children;
    std::vector<int> refs;  // elements whose parse this one's parse runs
    long long pixels = 0;   // of an image, as the toolkit will scale it
};

struct Check {
    const Parse* parse;
    std::vector<Node> nodes;
    std::map<juce::String, std::vector<int>> ids;
    std::vector<juce::String> css_clips;
    std::string why;
    int whyline = 0;
    // The walk over references.
    std::vector<char> state;  // 0 unseen, 1 on the walk, 2 done
    std::vector<long long> cost, pixels;
    std::vector<int> links;  // the longest chain of references from the node
};

int line_of(const Check& c, int node)
{
    auto it = c.parse->lines.find(c.nodes[(size_t)node].e);
    return it == c.parse->lines.end() ? 0 : it->second;
}

bool fail(Check* c, int node, const std::string& why)
{
    if (c->why.empty()) {
        c->why = why;
        c->whyline = node >= 0 ? line_of(*c, node) : 0;
    }
    return false;
}

void collect(Check* c, juce::XmlElement* e, int parent)
{
    const int index = (int)c->nodes.size();
    c->nodes.push_back(Node{e, parent, {}, {}, 0});
    if (parent >= 0)
        c->nodes[(size_t)parent].children.push_back(index);
    for (auto* child : e->getChildIterator())
        if (!child->isTextElement())
            collect(c, child, index);
}

// The ids of url(#id) references in a text.
std::vector<juce::String> url_ids(const juce::String& text)
{
    std::vector<juce::String> out;
    for (int at = text.indexOfIgnoreCase("url"); at >= 0; at = text.indexOfIgnoreCase(at + 3, "url")) {
        juce::String rest = text.substring(at);
        int hash = rest.indexOfChar('#'), close = rest.indexOfChar(')');
        if (hash >= 0 && close > hash)
            out.push_back(rest.substring(hash + 1, close).trim());
    }
    return out;
}

juce::String style_property(const juce::String& style, const juce::String& name)
{
    for (auto& item : juce::StringArray::fromTokens(style, ";", "")) {
        int colon = item.indexOfChar(':');
        if (colon > 0 && item.substring(0, colon).trim() == name)
            return item.substring(colon + 1).trim();
    }
    return {};
}

// The clip paths the toolkit may apply when it parses the element: its own
// clip-path (attribute, style or, with a class, any the style sheets name),
// else its parent's, as the toolkit looks attributes up the tree.
std::vector<juce::String> clip_ids(const Check& c, int node)
{
    for (int n = node; n >= 0; n = c.nodes[(size_t)n].parent) {
        const juce::XmlElement* e = c.nodes[(size_t)n].e;
        if (e->hasAttribute("clip-path"))
            return url_ids(e->getStringAttribute("clip-path"));
        const juce::String style = e->getStringAttribute("style");
        if (style.isNotEmpty()) {
            juce::String value = style_property(style, "clip-path");
            if (value.isNotEmpty())
                return url_ids(value);
        }
        else if (e->hasAttribute("class") && !c.css_clips.empty()) {
            return c.css_clips;
        }
    }
    return {};
}

// An embedded image is decoded here, with our readers, and handed to the
// toolkit again as a PNG of its own making; one the toolkit would not read
// stays as it is, one that is damaged or scaled to nothing goes.
bool check_image(Check* c, int node, bool* remove)
{
    juce::XmlElement* e = c->nodes[(size_t)node].e;
    const juce::String link = e->getStringAttribute("xlink:href");
    if (link.isEmpty())
        return true;
    if (!link.startsWith("data:"))
        return fail(c, node, "an image names a file; only data: images are drawn");
    const int comma = link.indexOf(",");
    const juce::String format = link.substring(5, comma).trim();
    const int semi = format.indexOf(";");
    const juce::String mime = format.substring(0, semi).trim();
    if (!format.substring(semi + 1).trim().equalsIgnoreCase("base64") ||
        !(mime.equalsIgnoreCase("image/png") || mime.equalsIgnoreCase("image/jpeg")))
        return true;
    juce::MemoryOutputStream bytes;
    juce::Image image;
    if (juce::Base64::convertFromBase64(bytes, link.substring(comma + 1).removeCharacters("\t\n\r ")))
        image = image_decode(bytes.getData(), bytes.getDataSize());
    if (!image.isValid()) {
        *remove = true;
        return true;
    }
    auto size = [&](const char* name, int natural) {
        const float f = e->getStringAttribute(name, juce::String(natural)).getFloatValue();
        return std::isfinite(f) ? (double)f : 0.;
    };
    const double w = size("width", image.getWidth()), h = size("height", image.getHeight());
    if (w >= kImageMaxSide + 1. || h >= kImageMaxSide + 1.)
        return fail(c, node, "an image is scaled past 16384 pixels a side");
    if (w < 1. || h < 1.) {
        *remove = true;
        return true;
    }
    c->nodes[(size_t)node].pixels = (long long)w * (long long)h;
    const juce::MemoryBlock png = image_encode_png(image, 0);
    e->setAttribute("xlink:href", "data:image/png;base64," + juce::Base64::toBase64(png.getData(), png.getSize()));
    return true;
}

// Counts the elements and image pixels one parse of the node makes, the
// references it follows included, and its longest chain of references; a
// reference back into its own walk is a loop the toolkit would follow for
// ever. `depth` counts the references followed to get here, which bounds the
// walk's own recursion before the chains are known.
bool walk(Check* c, int node, int depth)
{
    if (c->state[(size_t)node] == 2)
        return true;
    if (c->state[(size_t)node] == 1)
        return false;
    if (depth > kSvgMaxLinkDepth)
        return fail(c, node, "links nest deeper than 32");
    c->state[(size_t)node] = 1;
    const Node& n = c->nodes[(size_t)node];
    long long cost = 1, pixels = n.pixels;
    int links = 0;
    auto add = [&](int other, int d, int hop) {
        if (!walk(c, other, d))
            return false;
        cost = juce::jmin(cost + c->cost[(size_t)other], (long long)kSvgMaxElements + 1);
        pixels = juce::jmin(pixels + c->pixels[(size_t)other], kImageMaxPixels + 1);
        links = juce::jmax(links, c->links[(size_t)other] + hop);
        return true;
    };
    for (int child : n.children)
        if (!add(child, depth, 0))
            return false;
    for (int ref : n.refs) {
        if (c->state[(size_t)ref] == 1) {
            juce::String id = c->nodes[(size_t)ref].e->getStringAttribute("id");
            return fail(c, node, "\"#" + id.toStdString() + "\" refers back to itself");
        }
        if (!add(ref, depth + 1, 1))
            return false;
    }
    if (links > kSvgMaxLinkDepth)
        return fail(c, node, "links nest deeper than 32");
    c->state[(size_t)node] = 2;
    c->cost[(size_t)node] = cost;
    c->pixels[(size_t)node] = pixels;
    c->links[(size_t)node] = links;
    return true;
}

void drop_dashes(juce::XmlElement* e)
{
    e->removeAttribute("stroke-dasharray");
    juce::String style = e->getStringAttribute("style");
    if (style.contains("stroke-dasharray"))
        e->setAttribute("style", style.replace("stroke-dasharray", "dropped-dasharray"));
    if (e->hasTagNameIgnoringNamespace("style"))
        for (auto* child : e->getChildIterator())
            if (child->isTextElement())
                child->setText(child->getText().replace("stroke-dasharray", "dropped-dasharray"));
}

bool check_svg(const Parse& parse)
{
    Check c;
    c.parse = &parse;
    collect(&c, parse.root.get(), -1);
    juce::String css;
    for (const Node& n : c.nodes)
        if (n.e->hasTagNameIgnoringNamespace("style"))
            css << n.e->getAllSubText() << "\n";
    for (int at = css.indexOf("clip-path"); at >= 0; at = css.indexOf(at + 9, "clip-path")) {
        int end = css.indexOfAnyOf(";}", at);
        for (auto& id : url_ids(css.substring(at, end < 0 ? css.length() : end)))
            c.css_clips.push_back(id);
    }
    for (int i = 1; i < (int)c.nodes.size(); i++) {
        const juce::XmlElement* e = c.nodes[(size_t)i].e;
        if (e->hasAttribute("id") && !e->hasTagName("defs"))
            c.ids[e->getStringAttribute("id")].push_back(i);
    }
    // Images first: one that goes takes no part in the rest.
    for (int i = (int)c.nodes.size(); --i >= 0;) {
        juce::XmlElement* e = c.nodes[(size_t)i].e;
        if (!e->hasTagNameIgnoringNamespace("image"))
            continue;
        bool remove = false;
        if (!check_image(&c, i, &remove)) {
            post_refusal(c.whyline, c.why);
            return false;
        }
        if (remove)
            e->removeAllAttributes();
    }
    for (int i = 0; i < (int)c.nodes.size(); i++) {
        Node& n = c.nodes[(size_t)i];
        drop_dashes(n.e);
        std::vector<juce::String> targets;
        const juce::String link = n.e->getStringAttribute("xlink:href");
        if (n.e->hasTagNameIgnoringNamespace("use") && link.startsWithChar('#'))
            targets.push_back(link.substring(1));
        // The children of a clip path are parsed without clip paths of their own.
        const bool in_clip = n.parent >= 0 &&
                             c.nodes[(size_t)n.parent].e->hasTagNameIgnoringNamespace("clipPath");
        if (!in_clip && i > 0)
            for (auto& id : clip_ids(c, i))
                targets.push_back(id);
        for (auto& id : targets) {
            auto found = c.ids.find(id);
            if (found != c.ids.end())
                n.refs.insert(n.refs.end(), found->second.begin(), found->second.end());
        }
    }
    c.state.assign(c.nodes.size(), 0);
    c.cost.assign(c.nodes.size(), 0);
    c.pixels.assign(c.nodes.size(), 0);
    c.links.assign(c.nodes.size(), 0);
    if (!walk(&c, 0, 0)) {
        post_refusal(c.whyline, c.why.empty() ? std::string("links refer back to themselves") : c.why);
        return false;
    }
    if (c.cost[0] > kSvgMaxElements) {
        post_refusal(0, "links expand past 10000 elements");
        return false;
    }
    if (c.pixels[0] > kImageMaxPixels) {
        post_refusal(0, "its images hold more than 67108864 pixels");
        return false;
    }
    return true;
}

// The toolkit keeps a drawing's bounds in ints and overflows on coordinates
// near their limit, so numbers past a million are refused, and so are
// transforms nested to scale a drawing by more than a thousand: what no
// drawing meant for a box needs.
constexpr double kSvgMaxNumber = 1e6;
constexpr double kSvgMaxScale = 1e3;

// The largest magnitude among the decimal numbers of a text. Read with the C
// library: the toolkit's number reader overflows on long exponents.
double largest_number(const juce::String& text)
{
    std::string t = text.toStdString();
    double most = 0;
    const char* p = t.c_str();
    while (*p) {
        bool starts = (*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9');
        if (!starts) {
            p++;
            continue;
        }
        char* end = nullptr;
        double v = std::fabs(std::strtod(p, &end));
        p = end && end > p ? end : p + 1;
        if (!(v <= most))
            most = v;  // a NaN or an infinity is largest too
    }
    return most;
}

// How much a transform attribute can scale: the largest of its matrix and
// scale factors, at least 1.
double transform_scale(const juce::String& t)
{
    double most = 1;
    for (const char* fn : {"matrix", "scale"})
        for (int at = t.indexOf(fn); at >= 0; at = t.indexOf(at + 1, fn)) {
            int open = t.indexOfChar(at, '('), close = t.indexOfChar(at, ')');
            if (open < 0 || close < open)
                break;
            juce::String args = t.substring(open + 1, close);
            if (juce::String(fn) == "matrix") {
                // The last two are translations, not factors.
                juce::StringArray parts;
                parts.addTokens(args, " ,\t\r\n", "");
                parts.removeEmptyStrings();
                while (parts.size() > 4)
                    parts.remove(parts.size() - 1);
                args = parts.joinIntoString(" ");
            }
            double v = largest_number(args);
            if (!(v <= most))
                most = v;
        }
    return most;
}

bool numbers_in_range(const juce::XmlElement* e, double scale)
{
    for (; e; e = e->getNextElement()) {
        double here = scale;
        for (int i = 0; i < e->getNumAttributes(); i++) {
            juce::String name = e->getAttributeName(i);
            // Links and names hold digits that are no coordinates.
            if (name.endsWithIgnoreCase("href") || name.startsWith("xmlns") || name == "id" ||
                name == "class")
                continue;
            juce::String value = e->getAttributeValue(i);
            if (name == "transform" || name == "gradientTransform" ||
                name == "patternTransform")
                here *= transform_scale(value);
            else if (!(largest_number(value) <= kSvgMaxNumber))
                return false;
        }
        if (!(here <= kSvgMaxScale))
            return false;
        if (e->hasTagNameIgnoringNamespace("style") &&
            !(largest_number(e->getAllSubText()) <= kSvgMaxNumber))
            return false;
        if (!numbers_in_range(e->getFirstChildElement(), here))
            return false;
    }
    return true;
}

// The toolkit's path reader steps past the end of path data whose last
// horizontal or vertical line has no number ("M 0 0 h", "h ;  "). A closing
// character that is neither a number, a separator nor a command ends every
// such read inside the text, and ends the reading as the end of text would.
void guard_path_data(juce::XmlElement* e)
{
    for (; e; e = e->getNextElement()) {
        if (e->hasAttribute("d"))
            e->setAttribute("d", e->getStringAttribute("d") + " !");
        guard_path_data(e->getFirstChildElement());
    }
}

t_jsvg* svg_from_text(const char* xml, size_t length)
{
    Parse p;
    if (!parse_xml(xml, length, &p) || !check_svg(p))
        return nullptr;
    if (!numbers_in_range(p.root.get(), 1)) {
        post_refusal(0, "its coordinates pass 1000000");
        return nullptr;
    }
    guard_path_data(p.root.get());
    auto* svg = new _jsvg;
    svg->drawable = juce::Drawable::createFromSVG(*p.root);
    return svg;
}

}  // namespace

extern "C" KIV_API t_jsvg* jsvg_create_from_xmlstring(const char* xml)
{
    if (!xml)
        return nullptr;
    return svg_from_text(xml, std::strlen(xml));
}

extern "C" KIV_API t_jsvg* jsvg_create_from_file(const char* filename, short path)
{
    if (!filename)
        return nullptr;
    char name[PATH_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s", filename);
    short readpath = path;
    bool temporary = false;
    if (path > 0) {
        char tempname[PATH_NAME_SIZE] = "";
        short temppath = 0;
        if (path_copytotempfile(path, name, &temppath, tempname)) {
            error("jsvg_create_from_file: unable to write temp file");
            return nullptr;
        }
        temporary = true;
        readpath = temppath;
        std::snprintf(name, sizeof name, "%s", tempname);
    }
    char full[PATH_NAME_SIZE], native[PATH_NAME_SIZE];
    t_jsvg* svg = nullptr;
    if (path_topathname(readpath, name, full)) {
        error("jsvg_create_from_file: can't get pathname");
    }
    else if (path_nameconform(full, native, 3, 3) == 0) {
        // One byte past the limit is enough to know the file is too large.
        juce::File file(juce::String::fromUTF8(native));
        std::unique_ptr<juce::FileInputStream> in = file.createInputStream();
        if (in) {
            juce::MemoryBlock text;
            in->readIntoMemoryBlock(text, (ssize_t)kSvgMaxBytes + 1);
            svg = svg_from_text(static_cast<const char*>(text.getData()), text.getSize());
        }
    }
    // The copy goes now rather than at quit.
    if (temporary)
        path_deletefile(name, readpath);
    return svg;
}

extern "C" KIV_API t_jsvg* jsvg_create_from_resource(const void* bundle, const char* name)
{
    t_atom ext;
    atom_setsym(&ext, gensym("svg"));
    char* data = nullptr;
    long size = 0;
    jgraphics_get_resource_data(bundle, name, 1, &ext, &data, &size);
    if (!data)
        return nullptr;
    t_jsvg* svg = size > 0 ? svg_from_text(data, (size_t)size) : nullptr;
    sysmem_freeptr(data);
    return svg;
}

KIV_API void jsvg_load_drawable(t_symbol* name, juce::Drawable** out)
{
    if (!out)
        return;
    *out = nullptr;
    if (!name)
        return;
    if (!s_jgraphics_svg_cache) {
        s_jgraphics_svg_cache = hashtab_new(0);
        hashtab_flags(s_jgraphics_svg_cache, OBJ_FLAG_DATA | OBJ_FLAG_SILENT);
    }
    t_object* found = nullptr;
    if (hashtab_lookup(s_jgraphics_svg_cache, name, &found) != 0 || !found) {
        char filename[PATH_NAME_SIZE];
        std::snprintf(filename, sizeof filename, "%s", name->name);
        short path = 0;
        t_fourcc type = 0;
        const t_fourcc svgtype = KIV_FOURCC('s', 'v', 'g', ' ');
        if (locatefile_extended(filename, &path, &type, &svgtype, 1))
            return;
        t_jsvg* svg = jsvg_create_from_file(filename, path);
        if (!svg)
            return;
        hashtab_store(s_jgraphics_svg_cache, name, reinterpret_cast<t_object*>(svg));
        found = reinterpret_cast<t_object*>(svg);
    }
    *out = reinterpret_cast<t_jsvg*>(found)->drawable.get();
}

extern "C" KIV_API void jsvg_get_size(t_jsvg* svg, double* width, double* height)
{
    juce::Rectangle<float> b;
    if (svg && svg->drawable)
        b = svg->drawable->getDrawableBounds();
    if (width)
        *width = svg && svg->drawable ? b.getRight() : 0.;
    if (height)
        *height = svg && svg->drawable ? b.getBottom() : 0.;
}

extern "C" KIV_API void jsvg_render(t_jsvg* svg, t_jgraphics* g)
{
    if (!svg || !g || !svg->drawable)
        return;
    if (juce::Graphics* gr = context_graphics(g))
        svg->drawable->draw(*gr, 1.f, context_user_to_screen(g));
}

extern "C" KIV_API void jsvg_destroy(t_jsvg* svg) { delete svg; }
