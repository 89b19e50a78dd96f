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
#include "toolkit/utf8_text.h"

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
            juce::XmlElement::createTextElement(utf8_string(p->text.data(), p->text.size())));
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
    auto* e = new juce::XmlElement(utf8_string(name));
    for (int i = 0; atts[i] && atts[i + 1]; i += 2)
        e->setAttribute(juce::Identifier(utf8_string(atts[i])),
                        utf8_string(atts[i + 1]));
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
    juce::Image image;      // an embedded image as decoded here, with its place
    double x = 0., y = 0., width = 0., height = 0.;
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
    // How far from the origin a node's drawing can reach (below): the bounds
    // of its own transform, the largest magnitude its geometry and what it
    // inherits can take, and the reach inside and outside its transform.
    std::vector<double> scale, shift, local, inner, outer;
    juce::String css;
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

// An embedded image is decoded here, with our readers, and kept to be laid
// on the place the toolkit gives it (below); one the toolkit would not read
// stays as it is (the toolkit draws nothing for it), one that is damaged or
// scaled to nothing goes.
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
    Node& n = c->nodes[(size_t)node];
    n.pixels = (long long)w * (long long)h;
    n.image = image;
    n.x = size("x", 0);
    n.y = size("y", 0);
    n.width = w;
    n.height = h;
    return true;
}

// Counts the elements and image pixels one parse of the node makes, the
// references it follows included, its longest chain of references and how
// far from the origin its drawing can reach; a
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
    double reach = c->local[(size_t)node];
    auto add = [&](int other, int d, int hop) {
        if (!walk(c, other, d))
            return false;
        cost = juce::jmin(cost + c->cost[(size_t)other], (long long)kSvgMaxElements + 1);
        pixels = juce::jmin(pixels + c->pixels[(size_t)other], kImageMaxPixels + 1);
        links = juce::jmax(links, c->links[(size_t)other] + hop);
        if (!(c->outer[(size_t)other] <= reach))
            reach = c->outer[(size_t)other];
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
    c->inner[(size_t)node] = reach;
    c->outer[(size_t)node] = c->scale[(size_t)node] * reach + c->shift[(size_t)node];
    return true;
}

// ---- how far a drawing reaches ----

// The toolkit lays a drawing out in components with int bounds, so what it
// is handed must stay well inside their range once every transform, view
// box and text run has placed it. A drawing meant for a box needs far less.
constexpr double kSvgMaxReach = 1e8;
// The pieces all dashed strokes of one drawing may be cut into.
constexpr double kSvgMaxDashPieces = 200000.;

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

double bigger(double a, double b) { return !(a <= b) ? a : b; }

// Bounds of a transform attribute as the toolkit reads it (a function counts
// only where the text starts with its name; the rest is skipped): a factor
// no point's magnitude grows by more than, and the most it is moved by.
// Magnitudes are the larger of |x| and |y|.
void transform_reach(const juce::String& text, double* scale, double* shift)
{
    double s = 1., t = 0.;
    for (juce::String rest = text; rest.isNotEmpty();) {
        juce::StringArray tokens;
        tokens.addTokens(rest.fromFirstOccurrenceOf("(", false, false)
                             .upToFirstOccurrenceOf(")", false, false),
                         ", ", "");
        tokens.removeEmptyStrings(true);
        double v[6] = {0., 0., 0., 0., 0., 0.};
        for (int i = 0; i < 6 && i < tokens.size(); i++)
            v[i] = std::strtod(tokens[i].toRawUTF8(), nullptr);
        double fs = 1., ft = 0.;
        if (rest.startsWithIgnoreCase("matrix")) {
            fs = juce::jmax(std::fabs(v[0]) + std::fabs(v[2]), std::fabs(v[1]) + std::fabs(v[3]));
            ft = juce::jmax(std::fabs(v[4]), std::fabs(v[5]));
        }
        else if (rest.startsWithIgnoreCase("translate")) {
            ft = juce::jmax(std::fabs(v[0]), std::fabs(v[1]));
        }
        else if (rest.startsWithIgnoreCase("scale")) {
            fs = juce::jmax(std::fabs(v[0]), std::fabs(tokens.size() > 1 ? v[1] : v[0]));
        }
        else if (rest.startsWithIgnoreCase("rotate")) {
            // About a point: R(p - c) + c.
            fs = 1.5;
            ft = 2.5 * juce::jmax(std::fabs(v[1]), std::fabs(v[2]));
        }
        else if (rest.startsWithIgnoreCase("skewX") || rest.startsWithIgnoreCase("skewY")) {
            fs = 1. + std::fabs(std::tan(v[0] * juce::MathConstants<double>::pi / 180.));
        }
        if (!std::isfinite(fs) || !std::isfinite(ft)) {
            *scale = HUGE_VAL;
            *shift = HUGE_VAL;
            return;
        }
        // This function applies inside the ones before it.
        t += s * ft;
        s *= fs;
        rest = rest.fromFirstOccurrenceOf(")", false, false).trimStart();
    }
    *scale = s;
    *shift = t;
}

// A length the toolkit reads with units, at most: inches are the largest
// unit, and a percentage is of a view box no larger than a number may be.
double length_reach(const juce::String& text)
{
    const double n = largest_number(text);
    return text.containsChar('%') ? n * 1e4 : n * 96.;
}

// The toolkit reads a style property from the element's attribute, else its
// style list, else (without a style) the style sheets' rules for its class,
// else from its parent.
juce::String style_value(const Check& c, int node, const char* name)
{
    for (int n = node; n >= 0; n = c.nodes[(size_t)n].parent) {
        const juce::XmlElement* e = c.nodes[(size_t)n].e;
        if (e->hasAttribute(name))
            return e->getStringAttribute(name);
        const juce::String style = e->getStringAttribute("style");
        if (style.isNotEmpty()) {
            juce::String value = style_property(style, name);
            if (value.isNotEmpty())
                return value;
        }
        else if (e->hasAttribute("class")) {
            // A rule names the class after a dot, before its braces or a comma.
            const juce::String cls = e->getStringAttribute("class");
            for (int at = c.css.indexOfChar('.'); at >= 0; at = c.css.indexOfChar(at + 1, '.')) {
                if (!c.css.substring(at + 1, at + 1 + cls.length()).equalsIgnoreCase(cls))
                    continue;
                const juce::String after = c.css.substring(at + 1 + cls.length()).trimStart();
                if (!after.startsWithChar('{') && !after.startsWithChar(','))
                    continue;
                const juce::String rule = after.fromFirstOccurrenceOf("{", false, false)
                                              .upToFirstOccurrenceOf("}", false, false);
                juce::String value = style_property(rule, name);
                if (value.isNotEmpty())
                    return value;
            }
        }
    }
    return {};
}

bool draws_path(const juce::XmlElement* e)
{
    for (const char* tag :
         {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon", "use"})
        if (e->hasTagNameIgnoringNamespace(tag))
            return true;
    return false;
}

bool is_text(const juce::XmlElement* e)
{
    return e->hasTagName("text") || e->hasTagNameIgnoringNamespace("tspan");
}

// Each node's own transform and what its own geometry reaches: its numbers,
// the largest any ancestor gives it to inherit (stroke widths, font sizes,
// positions of text), its style sheets' when it has a class, and for text
// the runs its font may set out.
void measure(Check* c)
{
    const size_t count = c->nodes.size();
    c->scale.assign(count, 1.);
    c->shift.assign(count, 0.);
    c->local.assign(count, 0.);
    c->inner.assign(count, 0.);
    c->outer.assign(count, 0.);
    const double css = length_reach(c->css);
    std::vector<double> width(count, 512.), height(count, 512.);
    for (size_t i = 0; i < count; i++) {
        const Node& n = c->nodes[i];
        const juce::XmlElement* e = n.e;
        double own = n.parent >= 0 ? c->local[(size_t)n.parent] : 0.;
        if (n.parent >= 0) {
            width[i] = width[(size_t)n.parent];
            height[i] = height[(size_t)n.parent];
        }
        for (int k = 0; k < e->getNumAttributes(); k++) {
            const juce::String name = e->getAttributeName(k);
            if (name.endsWithIgnoreCase("href") || name.startsWith("xmlns") || name == "id" ||
                name == "class" || name.endsWith("ransform"))
                continue;
            own = bigger(own, length_reach(e->getAttributeValue(k)));
        }
        if (e->hasAttribute("class"))
            own = bigger(own, css);
        if (e->hasAttribute("transform"))
            transform_reach(e->getStringAttribute("transform"), &c->scale[i], &c->shift[i]);
        if (e->hasTagNameIgnoringNamespace("svg")) {
            // The toolkit fits a view box into the size only with an aspect
            // ratio given; the size is inherited when missing.
            if (e->hasAttribute("width"))
                width[i] = length_reach(e->getStringAttribute("width"));
            if (e->hasAttribute("height"))
                height[i] = length_reach(e->getStringAttribute("height"));
            juce::StringArray box;
            box.addTokens(e->getStringAttribute("viewBox"), ", \t\r\n", "");
            box.removeEmptyStrings(true);
            const bool fitted = e->getStringAttribute("preserveAspectRatio").trim().isNotEmpty();
            if (box.size() >= 4 && fitted) {
                const double vx = std::strtod(box[0].toRawUTF8(), nullptr);
                const double vy = std::strtod(box[1].toRawUTF8(), nullptr);
                const double vw = std::strtod(box[2].toRawUTF8(), nullptr);
                const double vh = std::strtod(box[3].toRawUTF8(), nullptr);
                if (vw > 0. && vh > 0.) {
                    const double f = bigger(bigger(width[i] / vw, height[i] / vh), 1.);
                    c->shift[i] += c->scale[i] * (f * bigger(std::fabs(vx), std::fabs(vy)) +
                                                  bigger(width[i], height[i]));
                    c->scale[i] *= f;
                }
            }
        }
        if (is_text(e)) {
            // A run is set out at most two ems a character from its start;
            // the toolkit holds font heights to 10,000.
            size_t run = 0;
            for (auto* child : e->getChildIterator())
                if (child->isTextElement())
                    run = juce::jmax(run, (size_t)child->getText().length());
            const juce::String size = style_value(*c, (int)i, "font-size");
            const double font = juce::jmin(1e4, 2. * (size.isEmpty() ? 15. : length_reach(size)));
            own += font * (2. * (double)run + 1.);
        }
        c->local[i] = own;
    }
}

// ---- what the toolkit is handed instead ----

// What is done to a path the toolkit made, found by the id it was given: an
// image laid on it, or the dashes of its stroke, checked against the path.
struct Fixup {
    juce::Image image;
    double dx = 0., dy = 0.;  // a use's offset, after every transform
    std::vector<float> dashes;
};

struct Fixups {
    std::map<juce::String, Fixup> byid;
};

// The toolkit's reading of a dash array ("none" and "null" are none): each
// length with its units, none at all when a single one is not positive, and
// a length that is not positive made a short one taken from its pair, so
// that zero-length dashes still draw dots.
std::vector<float> dash_values(const juce::String& list)
{
    std::vector<float> out;
    if (list.isEmpty() || list.equalsIgnoreCase("none") || list.equalsIgnoreCase("null"))
        return out;
    const std::string text = list.toStdString();
    const char* p = text.c_str();
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ',')
            p++;
        char* end = nullptr;
        double v = std::strtod(p, &end);
        if (!end || end == p)
            break;
        p = end;
        std::string unit;
        while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))
            unit += *p++;
        if (unit == "in")
            v *= 96.;
        else if (unit == "mm")
            v *= 96. / 25.4;
        else if (unit == "cm")
            v *= 96. / 2.54;
        else if (unit == "pc")
            v *= 15.;
        out.push_back((float)v);
    }
    if (out.size() == 1 && !(out[0] > 0.f))
        out.clear();
    const float dot = 0.001f;
    for (size_t i = 0; i < out.size(); i++) {
        if (out[i] > 0.f)
            continue;
        out[i] = dot;
        const size_t pair = i ^ 1;
        if (pair < out.size() && out[pair] > dot)
            out[pair] -= dot;
    }
    return out;
}

// A name for the toolkit to give the drawable made from an element: its own
// id where no element before it holds that id (references reach the first),
// else a fresh one that no text of the drawing holds.
juce::String fixup_key(Check* c, int node, std::map<juce::String, int>* owners, int* fresh,
                       const juce::String& prefix)
{
    juce::XmlElement* e = c->nodes[(size_t)node].e;
    juce::String id = e->getStringAttribute("id");
    if (id.isNotEmpty()) {
        auto found = c->ids.find(id);
        if (found != c->ids.end() && !found->second.empty() && found->second[0] == node &&
            owners->emplace(id, node).second)
            return id;
    }
    id = prefix + juce::String((*fresh)++);
    e->setAttribute("id", id);
    owners->emplace(id, node);
    return id;
}

// Every text in the drawing, for a prefix that none of them holds.
bool mentions(const juce::XmlElement* e, const juce::String& prefix)
{
    if (e->isTextElement())
        return e->getText().contains(prefix);
    for (int i = 0; i < e->getNumAttributes(); i++)
        if (e->getAttributeValue(i).contains(prefix))
            return true;
    for (auto* child : e->getChildIterator())
        if (mentions(child, prefix))
            return true;
    return false;
}

// The toolkit places a text's runs in one component each and moves them
// when a sibling is added without placing them again, which under a
// rotation or a mirror drifts further at every run, past the range of its
// int bounds: each run of an element that holds more than one gets a span
// of its own, which inherits everything from that element as the run did.
void one_run_each(juce::XmlElement* e)
{
    if (e->getNumChildElements() > 1 && is_text(e)) {
        for (int i = 0; i < e->getNumChildElements(); i++) {
            juce::XmlElement* child = e->getChildElement(i);
            if (!child->isTextElement())
                continue;
            e->removeChildElement(child, false);
            auto* span = new juce::XmlElement("tspan");
            span->addChildElement(child);
            e->insertChildElement(span, i);
        }
    }
    for (auto* child : e->getChildIterator())
        if (!child->isTextElement())
            one_run_each(child);
}

// Images go to the toolkit as rectangles drawn in nothing, which come back
// as paths placed by every transform over them and keep the images' clip
// paths; they are then filled with the images. A use of an image goes as
// the use of a rectangle. The toolkit's own image drawable lays itself out
// through a transform of its component and drifts under rotations and
// mirrors just as text does. Dashes go as the key of the path they belong
// to.
Fixups prepare_fixups(Check* c, const std::vector<juce::String>& dash_lists)
{
    Fixups out;
    juce::String prefix = "kiv-svg-";
    while (mentions(c->parse->root.get(), prefix))
        prefix << "x";
    std::map<juce::String, int> owners;
    int fresh = 0;
    const size_t count = c->nodes.size();
    std::vector<juce::String> keys(count);
    for (size_t i = 0; i < count; i++) {
        Node& n = c->nodes[i];
        if (n.e->hasTagNameIgnoringNamespace("image") && n.image.isValid()) {
            keys[i] = fixup_key(c, (int)i, &owners, &fresh, prefix);
            out.byid[keys[i]].image = n.image;
            continue;
        }
        std::vector<float> dashes = dash_values(dash_lists[i]);
        if (!dashes.empty() && draws_path(n.e)) {
            keys[i] = fixup_key(c, (int)i, &owners, &fresh, prefix);
            out.byid[keys[i]].dashes = dashes;
        }
    }
    // A use of an image, found as the toolkit finds it (the first element of
    // that id), is placed by the use's transforms and moved by its x and y.
    for (size_t i = 0; i < count; i++) {
        Node& n = c->nodes[i];
        const juce::String link = n.e->getStringAttribute("xlink:href");
        if (!n.e->hasTagNameIgnoringNamespace("use") || !link.startsWithChar('#'))
            continue;
        auto target = c->ids.find(link.substring(1));
        if (target == c->ids.end() || target->second.empty())
            continue;
        const Node& t = c->nodes[(size_t)target->second[0]];
        if (!t.e->hasTagNameIgnoringNamespace("image") || !t.image.isValid())
            continue;
        if (keys[i].isEmpty())
            keys[i] = fixup_key(c, (int)i, &owners, &fresh, prefix);
        Fixup& f = out.byid[keys[i]];
        f.dashes.clear();
        f.image = t.image;
        f.dx = std::strtod(n.e->getStringAttribute("x").toRawUTF8(), nullptr);
        f.dy = std::strtod(n.e->getStringAttribute("y").toRawUTF8(), nullptr);
    }
    // A later element of a key's id would be taken for the keyed one.
    for (size_t i = 0; i < count; i++) {
        juce::XmlElement* e = c->nodes[i].e;
        const juce::String id = e->getStringAttribute("id");
        auto owner = owners.find(id);
        if (owner != owners.end() && owner->second != (int)i)
            e->setAttribute("id", prefix + juce::String(fresh++));
    }
    for (size_t i = 0; i < count; i++) {
        Node& n = c->nodes[i];
        if (!n.e->hasTagNameIgnoringNamespace("image") || !n.image.isValid())
            continue;
        juce::XmlElement* e = n.e;
        e->setTagName("rect");
        e->removeAttribute("xlink:href");
        e->setAttribute("x", n.x);
        e->setAttribute("y", n.y);
        e->setAttribute("width", n.width);
        e->setAttribute("height", n.height);
        e->setAttribute("fill", "none");
        e->setAttribute("stroke", "none");
    }
    one_run_each(c->parse->root.get());
    return out;
}

// The corners of the toolkit's rectangle path (it starts at the bottom left
// and goes up, then right), placed as the rectangle was.
bool rectangle_corners(const juce::Path& path, juce::Parallelogram<float>* out)
{
    juce::Point<float> p[3];
    int n = 0;
    for (juce::Path::Iterator it(path); n < 3 && it.next();) {
        if (it.elementType != juce::Path::Iterator::startNewSubPath &&
            it.elementType != juce::Path::Iterator::lineTo)
            return false;
        p[n++] = {it.x1, it.y1};
    }
    if (n < 3)
        return false;
    *out = juce::Parallelogram<float>(p[1], p[2], p[0]);
    return true;
}

void apply_fixups(juce::Drawable* d, const Fixups& fixups, double* budget)
{
    std::vector<juce::Component*> children(d->getChildren().begin(), d->getChildren().end());
    for (juce::Component* child : children)
        if (auto* drawable = dynamic_cast<juce::Drawable*>(child))
            apply_fixups(drawable, fixups, budget);
    auto* path = dynamic_cast<juce::DrawablePath*>(d);
    if (!path)
        return;
    auto found = fixups.byid.find(path->getComponentID());
    if (found == fixups.byid.end())
        return;
    const Fixup& f = found->second;
    if (f.image.isValid()) {
        // The rectangle is filled with the image laid on it; a use's offset
        // is the toolkit's, after every transform.
        juce::Parallelogram<float> where;
        if (!rectangle_corners(path->getPath(), &where))
            return;
        const juce::Point<float> off((float)f.dx, (float)f.dy);
        if (!off.isOrigin()) {
            juce::Path moved(path->getPath());
            moved.applyTransform(juce::AffineTransform::translation(off));
            path->setPath(moved);
            where.topLeft += off;
            where.topRight += off;
            where.bottomLeft += off;
        }
        const float w = (float)f.image.getWidth(), h = (float)f.image.getHeight();
        const auto t = juce::AffineTransform::fromTargetPoints(
            0.f, 0.f, where.topLeft.x, where.topLeft.y, w, 0.f, where.topRight.x,
            where.topRight.y, 0.f, h, where.bottomLeft.x, where.bottomLeft.y);
        if (!t.isSingularity())
            path->setFill(juce::FillType(f.image, t));
        // A use takes a stroke from around it; an image has none.
        path->setStrokeFill(juce::FillType(juce::Colours::transparentBlack));
        return;
    }
    const juce::PathStrokeType& stroke = path->getStrokeType();
    if (f.dashes.empty() || !(stroke.getStrokeThickness() > 0.f) ||
        path->getStrokeFill().isInvisible())
        return;
    std::vector<float> lengths;
    if (dash_pattern(f.dashes.data(), (int)f.dashes.size(), 1., path->getPath().getLength(),
                     &lengths, budget))
        path->setDashLengths(juce::Array<float>(lengths.data(), (int)lengths.size()));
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

// The toolkit keeps a drawing's bounds in ints and overflows on coordinates
// near their limit, so numbers past a million are refused, and so are
// transforms nested to scale a drawing by more than a thousand: what no
// drawing meant for a box needs.
constexpr double kSvgMaxNumber = 1e6;
constexpr double kSvgMaxScale = 1e3;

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

bool check_svg(const Parse& parse, Fixups* fixups)
{
    Check c;
    c.parse = &parse;
    collect(&c, parse.root.get(), -1);
    juce::String& css = c.css;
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
    // Dash arrays are read before the toolkit is kept from seeing them.
    std::vector<juce::String> dash_lists(c.nodes.size());
    for (size_t i = 0; i < c.nodes.size(); i++)
        if (draws_path(c.nodes[i].e))
            dash_lists[i] = style_value(c, (int)i, "stroke-dasharray");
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
    measure(&c);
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
    if (!numbers_in_range(parse.root.get(), 1)) {
        post_refusal(0, "its coordinates pass 1000000");
        return false;
    }
    if (!(c.outer[0] <= kSvgMaxReach)) {
        post_refusal(0, "placed by its transforms, it reaches past 100000000");
        return false;
    }
    *fixups = prepare_fixups(&c, dash_lists);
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
    Fixups fixups;
    if (!parse_xml(xml, length, &p) || !check_svg(p, &fixups))
        return nullptr;
    guard_path_data(p.root.get());
    auto* svg = new _jsvg;
    svg->drawable = juce::Drawable::createFromSVG(*p.root);
    // The dashes of the whole drawing share one count of pieces.
    double budget = kSvgMaxDashPieces;
    if (svg->drawable)
        apply_fixups(svg->drawable.get(), fixups, &budget);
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
        juce::File file(utf8_string(native));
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
