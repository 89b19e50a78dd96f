// xml_io.cpp: filling an XML tree from text with expat, writing it back in
// the plain indented layout or in the reference pages' layout (inline
// mark-up kept on one line), printing it to the console, and gathering the
// text of text nodes.
//
// XML comes from outside: expat never loads an external entity (there is
// no handler for them, parameter entities are off, and a declaration of one
// stops the parse), expands internal ones only within low amplification
// limits, and the document's size and depth are bounded.

// Debian's expat is built with DTD support; the header shows the
// amplification limits only when told so.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>

#include <cctype>
#include <cstring>
#include <string>

#include "files/file_platform.h"
#include "kiv/fileops.h"
#include "kiv/kernel.h"
#include "kiv/xmltree.h"
#include "object/xmltree_internal.h"

namespace {

// Moves XML between text and a tree of nodes. Reading goes through parse(), whose expat handlers
// append nodes at doc->current, a cursor that steps down when an element or CDATA section opens
// and back up when it closes. A handler that must give up calls refuse(), which finds the running
// parser through t_parse. Writing walks the tree and gathers the output in an Out, converted to
// the document's encoding, before any of it reaches the file. The plain and the reference layouts
// share the tag and escaping helpers. The last functions work on bare text and single text nodes.
constexpr t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');
constexpr long kReadFlags = 264;  // keep the character set, line feeds

t_symbol* sym(const char* s) { return gensym(s); }

// The parse in progress on this thread: the handlers get the document, and
// a refusal inside one needs the parser to stop it.
struct Parse {
    XML_Parser parser;
    t_xmltree_document* doc;
    // Empty while nothing has been refused; parse() tests it to tell a refusal from a syntax
    // error.
    std::string refusal;
};
// Null outside parse(), so a handler called directly has no parser to stop and refuse() does
// nothing. One per thread keeps simultaneous parses apart.
thread_local Parse* t_parse = nullptr;

void refuse(const std::string& why)
{
    // The first reason is kept: expat may still deliver some events after a stop, and a later
    // refusal must not hide the cause.
    if (!t_parse || !t_parse->refusal.empty())
        return;
    t_parse->refusal = why;
    // XML_FALSE makes the stop final instead of a pause, so XML_Parse comes back with an error.
    XML_StopParser(t_parse->parser, XML_FALSE);
}

// The node types, looked up once: the handlers ask for them at every event.
struct Types {
    t_symbol* element = gensym("element");
    t_symbol* text = gensym("text");
    t_symbol* cdata = gensym("cdata");
    t_symbol* comment = gensym("comment");
    t_symbol* document = gensym("document");
    // Tells the names apart by their first letter, and "cdata" from "comment" by the second. Any
    // other name falls through to document, so a new type needs its own case here or is_type()
    // would test for the wrong one.
    t_symbol* of(const char* type) const
    {
        switch (type[0]) {
        case 'e': return element;
        case 't': return text;
        case 'c': return type[1] == 'd' ? cdata : comment;
        default: return document;
        }
    }
};

const Types& types()
{
    // Built at the first call rather than at program start, so gensym is not used before something
    // here needs it.
    static const Types t;
    return t;
}

// Compares symbol pointers, which relies on gensym giving one symbol per name. A null node is of
// no type.
bool is_type(t_xmltree_node* n, const char* type) { return n && n->type == types().of(type); }

// Outside a parse, or at the top level of one, new nodes go directly under the document.
t_xmltree_node* current(t_xmltree_document* d) { return d->current ? d->current : &d->node; }

void xmldecl(void* ud, const XML_Char*, const XML_Char* encoding, int)
{
    auto* d = (t_xmltree_document*)ud;
    // Lower-cased because converter_for() compares the name exactly with "utf-8". A declaration
    // without an encoding gives an empty name.
    std::string e = encoding ? encoding : "";
    for (char& c : e)
        c = (char)tolower((unsigned char)c);
    xmltree_document_createheader(d, sym(e.c_str()));
}

void processing(void* ud, const XML_Char* target, const XML_Char* data)
{
    xmltree_document_createprocessinginstruction((t_xmltree_document*)ud, sym(target ? target : ""),
                                                 sym(data ? data : ""));
}

// An external entity is never read; its declaration alone ends the parse,
// so a document that needs one is refused rather than read short.
void entitydecl(void*, const XML_Char* name, int, const XML_Char*, int, const XML_Char*,
                const XML_Char* systemid, const XML_Char*, const XML_Char*)
{
    // expat passes a system identifier for external entities only; an internal one has its value
    // instead and goes on.
    if (systemid)
        refuse(std::string("external entity ") + (name ? name : "") + " is not read");
}

// ---- writing ----

struct Out {
    std::string text;
    t_symbol* encoding;  // null: UTF-8 as it is
    void put(const char* s, size_t n)
    {
        if (!encoding) {
            text.append(s, n);
            return;
        }
        char* converted = nullptr;
        long size = 0;
        // Each call is converted on its own, so a piece must hold whole UTF-8 characters. The
        // writers keep to this by passing complete tags, lines or sections.
        if (charset_convert(sym("utf-8"), s, (long)n, encoding, &converted, &size) == 0 &&
            converted) {
            // The converter adds a terminator, which is no part of the text.
            if (size > 0 && converted[size - 1] == 0)
                size--;
            text.append(converted, (size_t)size);
        }
        sysmem_freeptr(converted);
    }
    void put(const std::string& s) { put(s.data(), s.size()); }
    void put(const char* s) { put(s, strlen(s)); }
    // A negative depth, which a caller of the node writers could pass, counts as no indent.
    void tabs(long d) { put(std::string((size_t)(d > 0 ? d : 0), '\t')); }
};

// The single quote can stay because start_tag() puts attribute values in double quotes. For
// example, a<"b" becomes a&lt;&quot;b&quot;.
std::string entities(const char* s, size_t n)
{
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; i++) {
        switch (s[i]) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += s[i];
        }
    }
    return out;
}

std::string entities(const std::string& s) { return entities(s.data(), s.size()); }

// The four characters XML itself counts as white space, whatever the locale says.
bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char* charnode_text(t_xmltree_node* n)
{
    // The cast is not checked: n must be a text, CDATA or comment node.
    const char* t = ((t_xmltree_charnode*)n)->text;
    return t ? t : "";
}

bool blank_text(t_xmltree_node* n)
{
    for (const char* p = charnode_text(n); *p; p++)
        if (!white(*p))
            return false;
    return true;
}

// The text's lines without their leading and trailing white space, blank
// lines left out.
template <typename Fn>
void each_line(const char* t, Fn fn)
{
    // For "  a b \n\n c" fn is called with "a b" and then with "c". White space inside a line is
    // kept.
    while (*t) {
        while (white(*t))
            t++;
        const char* end = t;
        while (*end && *end != '\n' && *end != '\r')
            end++;
        const char* last = end;
        // Cannot run below t, because t already stands on a non-white character or at the end of
        // the text.
        while (last > t && white(last[-1]))
            last--;
        if (last > t)
            fn(t, (size_t)(last - t));
        // Leaves t on the line break or the terminator; a break is skipped as white space in the
        // next round.
        t = end;
    }
}

// "]]>" cannot stand inside a CDATA section: it is split over two.
std::string cdata_safe(const char* t)
{
    std::string out;
    for (const char* p = t; *p; p++) {
        // "a]]>b" becomes "a]]]]><![CDATA[>b": the first section ends after its two brackets and
        // the second begins with ">". A reader that joins both gets the old text back.
        if (p[0] == ']' && p[1] == ']' && p[2] == '>') {
            out += "]]]]><![CDATA[>";
            // With the loop's own step this passes all three characters of the mark.
            p += 2;
        } else {
            out += *p;
        }
    }
    return out;
}

// "--" cannot stand inside a comment, nor can it end in "-".
std::string comment_safe(const char* t)
{
    std::string out;
    for (const char* p = t; *p; p++) {
        // "a--b-" becomes "a- -b- ": a space goes between two hyphens and another after a final
        // one. Looking at out rather than at the input makes this work for longer runs too.
        if (*p == '-' && !out.empty() && out.back() == '-')
            out += ' ';
        out += *p;
    }
    if (!out.empty() && out.back() == '-')
        out += ' ';
    return out;
}

std::string value_text(t_xmltree_node* a)
{
    long size = 0;
    char* s = nullptr;
    // The null pointer asks for a new block, which is copied and freed here. A value that cannot
    // be read is written as an empty one.
    if (xmltree_node_getnodevalasstring(a, &size, &s) || !s)
        return std::string();
    std::string out = s;
    sysmem_freeptr(s);
    return out;
}

// The start tag is built on the heap: the writer recurses per level.
void start_tag(Out& o, t_xmltree_node* e)
{
    std::string tag = "<";
    tag += e->name->name;
    if (e->attributes) {
        for (long i = 0, n = (long)linklist_getsize(e->attributes); i < n; i++) {
            auto* a = (t_xmltree_node*)linklist_getindex(e->attributes, i);
            if (!a)
                continue;
            tag += ' ';
            tag += a->name->name;
            tag += "=\"";
            // The tree holds plain values, so escaping belongs to this step; a value escaped
            // before would come out escaped twice.
            tag += entities(value_text(a));
            tag += '"';
        }
    }
    // Handed over in one piece, so a converted encoding costs one conversion per tag instead of
    // several per attribute.
    o.put(tag);
}

void end_tag(Out& o, t_xmltree_node* e)
{
    o.put("</");
    o.put(e->name->name);
    o.put(">");
}

// For an element a holding b with the text x, called at depth 0, the lines are <a>, one tab and
// <b>, two tabs and x, one tab and </b>, then </a>.
void write_plain(Out& o, t_xmltree_node* n, long d)
{
    if (is_type(n, "element")) {
        o.tabs(d);
        start_tag(o, n);
        if (n->firstchild) {
            o.put(">\n");
            for (t_xmltree_node* c = n->firstchild; c; c = c->nextsibling)
                write_plain(o, c, d + 1);
            o.tabs(d);
            end_tag(o, n);
            o.put("\n");
        } else {
            o.put(" />\n");
        }
    } else if (is_type(n, "text")) {
        // Text is laid out anew, each line at the current depth. Since each_line() strips the
        // indent that an earlier write added, reading and writing again does not push the text
        // further in.
        each_line(charnode_text(n), [&](const char* s, size_t len) {
            o.tabs(d);
            o.put(entities(s, len));
            o.put("\n");
        });
    } else if (is_type(n, "cdata")) {
        o.tabs(d);
        o.put("<![CDATA[");
        // Inside a section entities have no meaning, so the text is not escaped, and its line
        // breaks and spaces stay as they are.
        o.put(cdata_safe(charnode_text(n)));
        o.put("]]>\n");
    } else if (is_type(n, "comment")) {
        o.tabs(d);
        o.put("<!--");
        o.put(comment_safe(charnode_text(n)));
        o.put("-->\n");
    }
}

bool inline_element(t_xmltree_node* n)
{
    // The names that flow within a line of text. The match is exact and case counts; a name added
    // here changes both the spacing around the element and the layout of its children.
    static const char* const tags[] = {"b", "i", "u", "o", "m", "at", "ar", "link"};
    if (!is_type(n, "element"))
        return false;
    for (const char* t : tags)
        if (!strcmp(n->name->name, t))
            return true;
    return false;
}

bool inline_node(t_xmltree_node* n) { return is_type(n, "text") || inline_element(n); }

// The zero for a blank text lets the caller test for "no such character" and for a particular one
// with the same value.
char first_nonblank(t_xmltree_node* n)
{
    for (const char* p = charnode_text(n); *p; p++)
        if (!white(*p))
            return *p;
    return 0;
}

char last_nonblank(t_xmltree_node* n)
{
    const char* t = charnode_text(n);
    for (size_t i = strlen(t); i > 0; i--)
        if (!white(t[i - 1]))
            return t[i - 1];
    return 0;
}

// Declared ahead because this function and refpage_children() call each other, one step down the
// tree at a time.
void write_refpage(Out& o, t_xmltree_node* n, long d);

// Decides what stands between siblings: nothing, a space, a line end or an indent. Text is written
// trimmed, so the spaces that parted it from inline neighbours have to be put back here. Inline
// elements do not indent themselves either, so that is also done here when one begins a line.
void refpage_children(Out& o, t_xmltree_node* parent, long d)
{
    bool parent_inline = inline_element(parent);
    t_xmltree_node* prev = nullptr;
    for (t_xmltree_node* c = parent->firstchild; c; c = c->nextsibling) {
        if (is_type(c, "text")) {
            bool blank = blank_text(c);
            if (prev && inline_node(prev)) {
                char f = first_nonblank(c);
                // Closing punctuation must touch the element before it: after <b>x</b> the text ",
                // y" follows directly, while "y" or "(y" gets a space. The cast keeps bytes above
                // 127 within what ispunct accepts.
                if (!(f && ispunct((unsigned char)f) && f != '('))
                    o.put(" ");
            } else if (prev || !parent_inline) {
                // Skipped without becoming prev, so the indentation of the source between two
                // block elements does not count as content.
                if (blank)
                    continue;
                o.tabs(d + 1);
            }
        } else if (!inline_element(c)) {
            // A block node starts on a line of its own, so a line of inline content before it is
            // ended first.
            if (prev && inline_node(prev) && !(is_type(prev, "text") && blank_text(prev)))
                o.put("\n");
        } else {
            if (prev && is_type(prev, "text")) {
                char l = last_nonblank(prev);
                // After "see (" an inline element follows at once, as it does after an apostrophe;
                // after "see" it is parted by a space.
                if (blank_text(prev) || !(l == '\'' || l == '('))
                    o.put(" ");
            } else if (prev && !inline_node(prev)) {
                o.tabs(d + 1);
            } else if (!prev && !parent_inline) {
                o.tabs(d + 1);
            }
        }
        write_refpage(o, c, d + 1);
        prev = c;
    }
    // An inline parent's end tag must stay on the same line, so only a block parent ends the line
    // of its last inline child.
    if (!parent_inline) {
        if (prev && inline_node(prev))
            o.put("\n");
    }
}

void write_refpage(Out& o, t_xmltree_node* n, long d)
{
    if (is_type(n, "text")) {
        bool first = true;
        // Joins the lines with single spaces, so "a\n   b" is written as "a b". No space is put at
        // either end, which is left to refpage_children().
        each_line(charnode_text(n), [&](const char* s, size_t len) {
            if (!first)
                o.put(" ");
            first = false;
            o.put(entities(s, len));
        });
        return;
    }
    if (!is_type(n, "element")) {
        // Comments and CDATA sections look the same in both layouts, and write_plain() gives them
        // their indent and line end.
        write_plain(o, n, d);
        return;
    }
    // An inline element writes neither indent nor line end around itself, which is what keeps a
    // sentence on one line.
    bool in = inline_element(n);
    if (!in)
        o.tabs(d);
    start_tag(o, n);
    if (!n->firstchild) {
        o.put(in ? " />" : " />\n");
        return;
    }
    o.put(in ? ">" : ">\n");
    refpage_children(o, n, d);
    if (!in)
        o.tabs(d);
    end_tag(o, n);
    if (!in)
        o.put("\n");
}

t_kiv_err flush(Out& o, t_filehandle fh)
{
    long n = (long)o.text.size();
    // Nothing is written for empty output, such as from a text node holding only white space. The
    // buffer is emptied even when the write fails.
    t_kiv_err err = n > 0 ? sysfile_write(fh, &n, o.text.data()) : 0;
    o.text.clear();
    return err;
}

t_symbol* converter_for(t_xmltree_document* d)
{
    // Null means that Out can copy the bytes unchanged, because the tree's text is UTF-8 already.
    // A missing document or encoding is treated the same way.
    return d && d->encoding && strcmp(d->encoding->name, "utf-8") ? d->encoding : nullptr;
}

t_kiv_err write_document(t_xmltree_document* x, long ac, t_atom* av, bool refpage)
{
    if (!x)
        return -1;
    char name[2048] = "";
    short path = 0;
    t_fourcc type = kText;
    // A symbol as first argument names the file; anything else asks the user.
    if (ac > 0 && av && av[0].type == A_SYM) {
        snprintf_zero(name, sizeof name, "%s", av[0].value.w_sym->name);
    } else {
        snprintf_zero(name, sizeof name, "untitled.xml");
        // Any nonzero answer from the dialog ends the call with 0 and nothing written, so leaving
        // the dialog is not reported as an error.
        const t_fourcc types[] = {kText};
        if (saveasdialog_extended(name, &path, &type, types, 1))
            return 0;
    }
    // A path name under path 0 stands for its own folder.
    char leaf[2048];
    const char* file = name;
    short resolved = 0;
    // Splits such a name into a folder and a leaf. If it cannot be resolved, the name is passed on
    // unchanged with path 0.
    if (path == 0 && path_namehasseparators(name, nullptr) &&
        path_frompotentialpathname(name, &resolved, leaf) == 0 && leaf[0]) {
        path = resolved;
        file = leaf;
    }
    x->filename = sym(file);
    x->path = path;
    Out o;
    o.encoding = converter_for(x);
    if (x->header) {
        o.put("<?xml version=\"1.0\" encoding=\"");
        o.put(x->encoding->name);
        o.put("\" standalone=\"yes\"?>\n\n");
    }
    if (x->pi) {
        o.put("<?");
        o.put(x->pitarget->name);
        o.put(" ");
        o.put(x->pidata->name);
        o.put("?>\n\n");
    }
    // The document node has no tag of its own, so its children start at depth 0.
    for (t_xmltree_node* c = x->node.firstchild; c; c = c->nextsibling) {
        if (refpage)
            write_refpage(o, c, 0);
        else
            write_plain(o, c, 0);
    }
    // The whole document is written beside the file and renamed over it, so
    // a full disk leaves the old document, not half of the new one.
    // A write that fails on a full disk is answered by its error alone, as
    // it always was; a file that cannot be made is also said.
    short err = path_replacefilecontent(file, path, o.text.data(), (long)o.text.size(), kText);
    if (err && err != FILE_ERR_DISKFULL && err != FILE_ERR_IO)
        object_error((t_object*)x, "xmltree_document_write: could not open file %s", name);
    return err;
}

// ---- the console ----

void print_node(t_xmltree_node* n, long d)
{
    std::string indent((size_t)(d > 0 ? d * 4 : 0), ' ');
    // Nodes other than elements are shown by their type, so a text node prints as <text /> and its
    // content is left out.
    const char* name = is_type(n, "element") ? n->name->name : n->type->name;
    std::string line = indent + "<" + name;
    if (n->attributes) {
        for (long i = 0, k = (long)linklist_getsize(n->attributes); i < k; i++) {
            auto* a = (t_xmltree_node*)linklist_getindex(n->attributes, i);
            if (!a)
                continue;
            std::string v = value_text(a);
            // Keeps a very long value from flooding the console; the cut is by bytes and affects
            // only what is printed.
            if (v.size() > 1023)
                v.resize(1023);
            line += " " + std::string(a->name->name) + "=\"" + v + "\"";
        }
    }
    if (n->firstchild) {
        // The line goes in as an argument and not as the format, so a percent sign in a value is
        // printed as it is.
        post("%s>", line.c_str());
        for (t_xmltree_node* c = n->firstchild; c; c = c->nextsibling)
            print_node(c, d + 1);
        post("%s</%s>", indent.c_str(), name);
    } else {
        post("%s />", line.c_str());
    }
}

// ---- parsing ----

long parse(t_xmltree_document* x, const char* text, long length, const char* file)
{
    // Posts two errors, the reason with its offset and then the line it fell on. The offset is
    // limited to the text first, because expat can answer -1 when it has no position and text is
    // indexed with it below.
    auto report = [&](long offset, const char* reason) {
        if (offset < 0)
            offset = 0;
        if (offset > length)
            offset = length;
        if (file)
            object_error((t_object*)x,
                         "xmltree_document: error reading file %s at byte offset %d / %s", file,
                         (int)offset, reason);
        else
            object_error((t_object*)x, "xmltree_document: error reading buffer at byte offset %d / %s",
                         (int)offset, reason);
        long line = 1;
        for (long i = 0; i < offset; i++)
            if (text[i] == '\n')
                line++;
        long end = offset;
        // Shows the text from the offset on, not from the start of its line, up to the line's end,
        // a zero byte or 255 bytes.
        while (end < length && end - offset < 255 && text[end] && text[end] != '\n' &&
               text[end] != '\r')
            end++;
        std::string excerpt(text + offset, (size_t)(end - offset));
        object_error((t_object*)x, "line (%d): %s", (int)line, excerpt.c_str());
    };
    if (length > kXmlMaxBytes) {
        char why[128];
        snprintf_zero(why, sizeof why, "document larger than %ld bytes", kXmlMaxBytes);
        report(0, why);
        return -1;
    }
    // Starts the cursor at the document itself, so a parse that ended badly before cannot
    // influence this one.
    x->current = &x->node;
    x->depth = 0;
    // Without a given encoding, expat takes it from the document's own declaration or byte order
    // mark.
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p) {
        object_error((t_object*)x, "xmltree_document: could not allocate memory for parser");
        return -4;
    }
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    // The factor 8 compares all bytes processed, expansions included, with the bytes of the
    // document. It applies only once 1024 * 1024 bytes have been processed: a 100 KB document may
    // expand up to that mark, although it is more than 8 times its size, but not beyond.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(p, 8.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(p, 1024 * 1024);
    XML_SetUserData(p, x);
    XML_SetXmlDeclHandler(p, xmldecl);
    XML_SetElementHandler(p, xmltree_document_xmlparse_element_start,
                          xmltree_document_xmlparse_element_end);
    // The "Expand" form matters: installing a default handler with XML_SetDefaultHandler would
    // stop expat from expanding internal entities in the text.
    XML_SetDefaultHandlerExpand(p, xmltree_document_xmlparse_default);
    XML_SetCharacterDataHandler(p, xmltree_document_xmlparse_characterdata);
    XML_SetCommentHandler(p, xmltree_document_xmlparse_comment);
    XML_SetDoctypeDeclHandler(p, xmltree_document_xmlparse_doctype_start,
                              xmltree_document_xmlparse_doctype_end);
    XML_SetCdataSectionHandler(p, xmltree_document_xmlparse_cdata_start,
                               xmltree_document_xmlparse_cdata_end);
    XML_SetProcessingInstructionHandler(p, processing);
    XML_SetEntityDeclHandler(p, entitydecl);

    Parse state{p, x, std::string()};
    // Put back after the parse, so a parse started from within another one on the same thread
    // leaves the outer one its own state.
    Parse* outer = t_parse;
    t_parse = &state;
    // The whole text goes in at once and is marked as final, so an element left open at the end is
    // an error and not a wait for more.
    XML_Status status = XML_Parse(p, text, (int)length, XML_TRUE);
    t_parse = outer;
    long result = 0;
    // Tested before the status, because a stopped parser also reports an error and its general
    // message would replace the actual reason. Both reports need the parser for the byte position,
    // so it is freed afterwards.
    if (!state.refusal.empty()) {
        report((long)XML_GetCurrentByteIndex(p), state.refusal.c_str());
        result = -1;
    } else if (status != XML_STATUS_OK) {
        report((long)XML_GetCurrentByteIndex(p), XML_ErrorString(XML_GetErrorCode(p)));
        result = -1;
    }
    XML_ParserFree(p);
    x->current = nullptr;
    x->depth = 0;
    return result;
}

}  // namespace

// ---- the parser's handlers ----

extern "C" KIV_API void xmltree_document_xmlparse_element_start(void* ud, const char* name,
                                                                const char** atts)
{
    auto* d = (t_xmltree_document*)ud;
    // The limit also bounds the recursion of the writers and of print_node(), which go one call
    // deeper per level.
    if (d->depth >= kXmlMaxDepth) {
        char why[96];
        snprintf_zero(why, sizeof why, "elements nested deeper than %ld", kXmlMaxDepth);
        refuse(why);
        return;
    }
    t_xmltree_element* e = xmltree_document_createelement(d, sym(name ? name : ""));
    if (!e) {
        refuse("out of memory");
        return;
    }
    xmltree_node_appendchild(current(d), &e->node);
    // From here on, text and children go into this element until its end tag moves the cursor
    // back.
    d->current = &e->node;
    d->depth++;
    // expat passes names and values in turn in one array that ends with a null name, hence the
    // step of two.
    for (const char** a = atts; a && a[0]; a += 2) {
        t_xmltree_attribute* attr = xmltree_document_createattribute(d, sym(a[0]));
        if (!attr)
            continue;
        xmltree_node_setnodevalasstring(&attr->node, a[1] ? a[1] : "");
        attr->specified = 1;
        xmltree_element_setattributenode(e, attr);
    }
}

extern "C" KIV_API void xmltree_document_xmlparse_element_end(void* ud, const char*)
{
    auto* d = (t_xmltree_document*)ud;
    // Keeps an end without a matching start from moving the cursor above the document.
    if (d->depth <= 0)
        return;
    d->depth--;
    t_xmltree_node* c = current(d);
    d->current = c->parent ? c->parent : &d->node;
}

extern "C" KIV_API void xmltree_document_xmlparse_characterdata(void* ud, const char* s, int len)
{
    auto* d = (t_xmltree_document*)ud;
    if (!s || len <= 0)
        return;
    // Pieces are kept whole (not cut): a piece cut in the middle would lose
    // text, or split a character.
    t_xmltree_node* c = current(d);
    if (is_type(c, "cdata")) {
        xmltree_charnode_appendbytes((t_xmltree_charnode*)c, s, len);
    } else if (c->lastchild && is_type(c->lastchild, "text")) {
        // expat delivers text in pieces: "a&amp;b" may come as "a", "&" and "b". They are joined
        // in one node as long as it is the last child; a comment or element in between starts a
        // new one.
        xmltree_charnode_appendbytes((t_xmltree_charnode*)c->lastchild, s, len);
    } else if (t_xmltree_text* t = xmltree_document_createtextnode(d, nullptr)) {
        xmltree_charnode_appendbytes(t, s, len);
        xmltree_node_appendchild(c, &t->node);
    }
}

extern "C" KIV_API void xmltree_document_xmlparse_comment(void* ud, const char* s)
{
    auto* d = (t_xmltree_document*)ud;
    if (t_xmltree_comment* c = xmltree_document_createcomment(d, s ? s : ""))
        xmltree_node_appendchild(current(d), &c->node);
}

extern "C" KIV_API void xmltree_document_xmlparse_cdata_start(void* ud)
{
    auto* d = (t_xmltree_document*)ud;
    t_xmltree_cdata* c = xmltree_document_createcdatasection(d, nullptr);
    if (!c) {
        refuse("out of memory");
        return;
    }
    xmltree_node_appendchild(current(d), &c->node);
    // The section becomes the cursor, so character data lands in it and not in a text node beside
    // it. The depth is raised to match the end handler, which lowers it.
    d->current = &c->node;
    d->depth++;
}

extern "C" KIV_API void xmltree_document_xmlparse_cdata_end(void* ud)
{
    // Leaving a section is the same step as leaving an element: one level up to the parent.
    xmltree_document_xmlparse_element_end(ud, nullptr);
}

extern "C" KIV_API void xmltree_document_xmlparse_default(void*, const char*, int) {}
namespace {
thread_local bool t_refuse_doctype = false;
}  // namespace

// Applies to the calling thread and stays in force for its later parses until it is called again
// with 0, so a caller that wants it for one document must reset it.
extern "C" void xmltree_read_refusedoctype(long refuse) { t_refuse_doctype = refuse != 0; }

extern "C" KIV_API void xmltree_document_xmlparse_doctype_start(void*, const char*, const char*,
                                                                const char*, int)
{
    if (t_refuse_doctype)
        refuse("document type declarations are not read");
}
extern "C" KIV_API void xmltree_document_xmlparse_doctype_end(void*) {}

// ---- reading ----

extern "C" KIV_API t_kiv_err xmltree_document_read_frombuffer(t_xmltree_document* x,
                                                              const char* text, long length)
{
    if (!x || !text || length < 0)
        return -1;
    // Adds to whatever the document already holds, unlike xmltree_document_read(), which removes
    // the old children first.
    return parse(x, text, length, nullptr);
}

extern "C" KIV_API t_kiv_err xmltree_document_read(t_xmltree_document* x, t_symbol*, long ac,
                                                   t_atom* av)
{
    if (!x)
        return -1;
    char name[2048] = "";
    short path = 0;
    t_fourcc type = 0;
    if (ac > 0 && av && av[0].type == A_SYM) {
        snprintf_zero(name, sizeof name, "%s", av[0].value.w_sym->name);
        if (locatefile_extended(name, &path, &type, nullptr, 0))
            return -1;
    } else if (open_dialog(name, &path, &type, nullptr, 0)) {
        return -1;
    }
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, READ_PERM))
        return -1;
    x->filename = sym(name);
    x->path = path;
    char full[2048] = "";
    // The full path is only for error messages; if it cannot be formed, the plain name serves.
    if (path_topathname(path, name, full))
        snprintf_zero(full, sizeof full, "%s", name);
    long size = 0;
    sysfile_geteof(fh, &size);
    // Tested before any memory is taken for the content. parse() tests the size again, on the text
    // as it was read.
    if (size > kXmlMaxBytes) {
        sysfile_close(fh);
        object_error((t_object*)x,
                     "xmltree_document: error reading file %s at byte offset %d / document "
                     "larger than %ld bytes",
                     full, 0, kXmlMaxBytes);
        return -1;
    }
    // Comes after the file has been opened and its size accepted, so a failure up to that point
    // leaves the old tree in place. Later failures do not bring it back.
    xmltree_node_removeallchildren(&x->node);
    t_handle h = sysmem_newhandle(0);
    if (!h) {
        sysfile_close(fh);
        object_error((t_object*)x, "xmltree_document: could not allocate buffer for reading file");
        return -1;
    }
    long result = -1;
    // The size is taken from the handle because the text may differ in length from the file once
    // line ends have been converted.
    if (sysfile_readtextfile(fh, h, 0, kReadFlags) == 0)
        result = parse(x, *h, (long)sysmem_handlesize(h), full);
    sysmem_freehandle(h);
    sysfile_close(fh);
    return result;
}

// ---- writing ----

extern "C" KIV_API t_kiv_err xmltree_document_write(t_xmltree_document* x, t_symbol*, long ac,
                                                    t_atom* av)
{
    return write_document(x, ac, av, false);
}

extern "C" t_kiv_err xmltree_document_write_refpage(t_xmltree_document* x, t_symbol*, long ac,
                                                    t_atom* av)
{
    return write_document(x, ac, av, true);
}

extern "C" KIV_API void xmltree_node_write(t_xmltree_node* x, t_filehandle fh, long depth)
{
    if (!x || !fh)
        return;
    Out o;
    // The encoding belongs to the document, so any other node asks its owner.
    t_xmltree_document* doc =
        is_type(x, "document") ? (t_xmltree_document*)x : (t_xmltree_document*)x->ownerdocument;
    o.encoding = converter_for(doc);
    write_plain(o, x, depth);
    // The subtree is complete in memory before this one write. The file stays open and remains the
    // caller's to close.
    flush(o, fh);
}

extern "C" void xmltree_node_write_refpage(t_xmltree_node* x, t_filehandle fh, long depth)
{
    if (!x || !fh)
        return;
    Out o;
    t_xmltree_document* doc =
        is_type(x, "document") ? (t_xmltree_document*)x : (t_xmltree_document*)x->ownerdocument;
    o.encoding = converter_for(doc);
    write_refpage(o, x, depth);
    flush(o, fh);
}

extern "C" KIV_API void xmltree_document_print(t_xmltree_document* x)
{
    if (!x)
        return;
    for (t_xmltree_node* c = x->node.firstchild; c; c = c->nextsibling)
        print_node(c, 0);
}

// ---- entities and text ----

namespace {
char* new_block(const std::string& s, long* length)
{
    // Returns a terminated block that the caller must free, and sets *length to the text without
    // the terminator. If memory runs out, *length keeps its old value.
    char* out = (char*)sysmem_newptr((long)s.size() + 1);
    if (!out)
        return nullptr;
    memcpy(out, s.c_str(), s.size() + 1);
    *length = (long)s.size();
    return out;
}
}  // namespace

extern "C" char* xmltree_convert_entities(const char* text, long* length)
{
    if (!text || !length || *length <= 0)
        return nullptr;
    std::string out = entities(text, (size_t)*length);
    // Every replacement is longer than the character it stands for, so an equal size proves that
    // nothing changed. Null then tells the caller to go on using its own text.
    if (out.size() == (size_t)*length)
        return nullptr;
    return new_block(out, length);
}

extern "C" char* xmltree_unconvert_entities(const char* text, long* length)
{
    if (!text || !length || *length <= 0)
        return nullptr;
    static const struct {
        const char* from;
        char to;
    } known[] = {{"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string out;
    bool changed = false;
    // One pass only, so text that came out of a replacement is not read again: "&amp;lt;" becomes
    // "&lt;" and not "<". Other entities, numeric ones included, are copied as they are.
    for (long i = 0; i < *length;) {
        bool hit = false;
        for (const auto& k : known) {
            size_t n = strlen(k.from);
            // The length is tested first, since text need not end in a zero and an entity may be
            // cut off at its end.
            if ((long)(i + n) <= *length && !strncmp(text + i, k.from, n)) {
                out += k.to;
                i += (long)n;
                hit = changed = true;
                break;
            }
        }
        if (!hit)
            out += text[i++];
    }
    return changed ? new_block(out, length) : nullptr;
}

// Adds one text node to the collector's fixed buffer; other nodes are answered with 1 and leave it
// unchanged. Text that does not fit is cut, which still returns 0.
extern "C" long xml_textslurp(t_xmltree_node* x, t_xml_textcollector* c)
{
    if (!x || !c || !is_type(x, "text"))
        return 1;
    const char* t = ((t_xmltree_charnode*)x)->text;
    if (!t || !*t || !c->text || c->capacity <= 0)
        return 0;
    // Parts the texts of two nodes, so that their words do not run together.
    if (c->used > 0 && c->used < c->capacity - 1)
        c->text[c->used++] = ' ';
    bool inwhite = false;
    // With capacity 8, the text a  "b" is stored as a 'b' and used is 5. A following node "c" adds
    // a space and c, which makes 7, and the last byte is left for the terminator.
    for (const char* p = t; *p && c->used < c->capacity - 1; p++) {
        if (white(*p)) {
            if (!inwhite)
                c->text[c->used++] = ' ';
            inwhite = true;
            continue;
        }
        inwhite = false;
        c->text[c->used++] = *p == '"' ? '\'' : *p;
    }
    // Ends the text after each node, so the buffer can be read at any time. The limit covers a
    // collector that arrives already full.
    c->text[c->used < c->capacity ? c->used : c->capacity - 1] = 0;
    return 0;
}
