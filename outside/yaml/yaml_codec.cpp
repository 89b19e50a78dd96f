// yaml_codec.cpp: dictionaries to and from YAML over libyaml.
//
// The mapping, both ways:
// - a mapping is a dictionary, its keys in the order they stand; keys must
//   be scalars;
// - a sequence under a key is the key's list of values; a sequence inside a
//   sequence is an atom array;
// - a plain scalar that reads as a number is a number (an integer when it
//   is one), the plain scalars true, false and null are what the JSON
//   reader makes of them, and any other scalar is a symbol;
// - the writer quotes every symbol that would read back as something else.
// Only the first document is read; it must be a mapping.

#include "yaml_codec.h"

#include <yaml.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/dictobj.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/string_object.h"
#include "kiv/symbols.h"

namespace {

// How a scalar's text is taken: the reader turns each kind into a different atom, and the writer
// quotes a symbol whose text falls in any kind but Symbol. Literal stands apart from the numbers
// because its value comes from the JSON reader.
enum class Kind { Long, Float, Literal, Symbol };

struct Literal {
    bool has;  // the JSON reader gives a value for it
    // Meaningful only while has is true; read_atom tests that before copying it.
    t_atom atom;
};

// true, false and null as the JSON reader reads them, asked of it once.
const Literal& literal(const char* word)
{
    // The three answers are kept for the life of the process. made is set before the asking, so a
    // word the JSON reader gives no value for stays without one and is not asked again.
    static Literal t{}, f{}, n{};
    static bool made = false;
    if (!made) {
        made = true;
        const char* words[] = {"true", "false", "null"};
        Literal* outs[] = {&t, &f, &n};
        for (int i = 0; i < 3; i++) {
            char json[64];
            // A bare word is wrapped as the value of key v, for example { "v" : true }, so that
            // the reader gets a whole dictionary to parse.
            snprintf(json, sizeof json, "{ \"v\" : %s }", words[i]);
            t_dictionary* d = nullptr;
            char err[1024];
            if (dictobj_dictionaryfromstring(&d, json, 1, err) == 0 && d) {
                long ac = 0;
                t_atom* av = nullptr;
                // An object is refused because d is freed just below, and because the kept atom is
                // copied into every place the word occurs, which would give one object many
                // owners.
                if (dictionary_getatoms(d, gensym("v"), &ac, &av) == 0 && ac == 1 &&
                    av[0].type != A_OBJ) {
                    outs[i]->has = true;
                    outs[i]->atom = av[0];
                }
                object_free(d);
            }
        }
    }
    // Any word other than true or false gets the answer for null, so callers must check with
    // is_literal_word or classify first.
    return !strcmp(word, "true") ? t : !strcmp(word, "false") ? f : n;
}

bool is_literal_word(const char* s)
{
    return !strcmp(s, "true") || !strcmp(s, "false") || !strcmp(s, "null");
}

// What a plain scalar of this text reads as.
Kind classify(const char* s, t_atom_long* l, double* d)
{
    // l is set only for Long and d only for Float; for the other kinds both keep what the caller
    // put there.
    if (is_literal_word(s))
        return Kind::Literal;
    if (!*s)
        return Kind::Symbol;
    // Only digits, signs, points and exponent letters may make a number. This filter keeps out
    // forms that strtod would accept, such as inf, nan and 0x10, and the digit test keeps out
    // texts like "-" or "...".
    bool digit = false;
    for (const char* p = s; *p; p++) {
        if (*p >= '0' && *p <= '9')
            digit = true;
        else if (!strchr("+-.eE", *p))
            return Kind::Symbol;
    }
    if (!digit)
        return Kind::Symbol;
    char* end = nullptr;
    errno = 0;
    // Base 10 is fixed, so 010 is ten and not eight. The whole text must be used up: 12 is a Long,
    // while 1.5 stops at the point and goes on to strtod.
    long long v = strtoll(s, &end, 10);
    if (end && !*end && !errno) {
        *l = v;
        return Kind::Long;
    }
    // Integers too big for long long also land here, since strtoll set errno: 99999999999999999999
    // becomes the float 1e20. A text such as 1-2 passes the filter but leaves a rest in both
    // conversions, so it stays a Symbol.
    errno = 0;
    double f = strtod(s, &end);
    if (end && !*end && end != s) {
        *d = f;
        return Kind::Float;
    }
    return Kind::Symbol;
}

// ---- reading ----

struct Reader {
    // Borrowed from yaml_codec_read, which deletes the document only after the reading is over.
    yaml_document_t* doc;
    // One running count for the whole read, not per mapping, so the bound covers everything that
    // is made.
    long nodes;
    // Empty means nothing has failed. Callers rely on this to tell a real failure from a scalar
    // that gives no atom.
    std::string problem;
    size_t line;
};

// For atoms not yet handed to a dictionary or atom array. Only objects need freeing; once a
// container has taken them over, calling this would free them twice.
void free_atoms(std::vector<t_atom>& atoms)
{
    for (t_atom& a : atoms)
        if (a.type == A_OBJ && a.value.w_obj)
            object_free(a.value.w_obj);
    atoms.clear();
}

bool fail(Reader& r, yaml_node_t* n, const char* why)
{
    // The first problem wins, so the report names the innermost cause and not a later one met
    // while unwinding. libyaml counts lines from 0, hence the 1 added.
    if (r.problem.empty()) {
        r.problem = why;
        r.line = n ? n->start_mark.line + 1 : 0;
    }
    return false;
}

t_dictionary* read_mapping(Reader& r, yaml_node_t* n, long depth);

// One node as one atom; a scalar that stands for nothing (null, where the
// JSON reader gives no value) as none (false with no problem).
bool read_atom(Reader& r, yaml_node_t* n, long depth, std::vector<t_atom>& out)
{
    if (!n)
        return fail(r, nullptr, "a node is missing");
    // An alias points at the same node again, and each visit makes new atoms. A list of 1000
    // aliases to one list of 1000 scalars comes to over a million nodes, though the text is short.
    if (++r.nodes > kYamlMaxNodes)
        return fail(r, n, "more nodes than may be made (aliases count each time)");
    // Needed although check_depth has already run: that pass sees an alias as one event, not the
    // nesting behind it. An alias to a node that encloses it would otherwise recurse without end.
    if (depth > kYamlMaxDepth)
        return fail(r, n, "nested too deep");
    t_atom a;
    switch (n->type) {
    case YAML_SCALAR_NODE: {
        const char* s = (const char*)n->data.scalar.value;
        t_atom_long l = 0;
        double f = 0;
        // Quoted and block scalars skip classify, so "12" in quotes stays a symbol while a bare 12
        // is a number.
        Kind k = n->data.scalar.style == YAML_PLAIN_SCALAR_STYLE ? classify(s, &l, &f)
                                                                 : Kind::Symbol;
        if (k == Kind::Long) {
            atom_setlong(&a, l);
        } else if (k == Kind::Float) {
            atom_setfloat(&a, f);
        } else if (k == Kind::Literal) {
            const Literal& lit = literal(s);
            // Returns true without adding an atom, so the caller's list simply stays as long as it
            // was.
            if (!lit.has)
                return true;
            a = lit.atom;
        } else {
            atom_setsym(&a, gensym(s));
        }
        break;
    }
    case YAML_MAPPING_NODE: {
        t_dictionary* d = read_mapping(r, n, depth + 1);
        if (!d)
            return false;
        atom_setobj(&a, (t_object*)d);
        break;
    }
    case YAML_SEQUENCE_NODE: {
        std::vector<t_atom> items;
        for (yaml_node_item_t* i = n->data.sequence.items.start; i < n->data.sequence.items.top;
             i++) {
            if (!read_atom(r, yaml_document_get_node(r.doc, *i), depth + 1, items)) {
                // An item that fails without a problem is left out; with a problem, the items
                // gathered so far are still owned here and must be freed.
                if (!r.problem.empty()) {
                    free_atoms(items);
                    return false;
                }
            }
        }
        t_atomarray* arr = atomarray_new((long)items.size(), items.empty() ? nullptr : items.data());
        if (!arr) {
            free_atoms(items);
            return fail(r, n, "out of memory");
        }
        // Set so that objects inside the array are freed along with it, as no one else keeps hold
        // of them.
        atomarray_flags(arr, ATOMARRAY_FLAG_FREECHILDREN);
        atom_setobj(&a, (t_object*)arr);
        break;
    }
    default:
        return fail(r, n, "an empty node");
    }
    out.push_back(a);
    return true;
}

// Builds the dictionary pair by pair, gathering a key's values in a vector before storing them. It
// and read_atom call each other for nested nodes. On failure it returns null with r.problem set,
// and the partly filled dictionary is freed.
t_dictionary* read_mapping(Reader& r, yaml_node_t* n, long depth)
{
    if (depth > kYamlMaxDepth) {
        fail(r, n, "nested too deep");
        return nullptr;
    }
    t_dictionary* d = dictionary_new();
    if (!d) {
        fail(r, n, "out of memory");
        return nullptr;
    }
    for (yaml_node_pair_t* p = n->data.mapping.pairs.start; p < n->data.mapping.pairs.top; p++) {
        yaml_node_t* k = yaml_document_get_node(r.doc, p->key);
        yaml_node_t* v = yaml_document_get_node(r.doc, p->value);
        if (!k || k->type != YAML_SCALAR_NODE) {
            fail(r, k ? k : n, "a key must be a scalar");
            object_free(d);
            return nullptr;
        }
        // Keys count toward the node bound too; the value is counted separately.
        if (++r.nodes > kYamlMaxNodes) {
            fail(r, k, "more nodes than may be made (aliases count each time)");
            object_free(d);
            return nullptr;
        }
        // The key is its text whatever its style, so 12 and "12" name the same entry. When a key
        // comes twice, the earlier entry is deleted before the append, and the last one wins.
        t_symbol* key = gensym((const char*)k->data.scalar.value);
        std::vector<t_atom> values;
        bool ok;
        // A sequence directly under a key is spread into the key's values instead of becoming an
        // atom array: k: [1, [2, 3]] gives k two values, the number 1 and an array of 2 and 3.
        if (v && v->type == YAML_SEQUENCE_NODE) {
            // This sequence does not pass through read_atom, so it is counted here.
            ok = ++r.nodes <= kYamlMaxNodes || fail(r, v, "more nodes than may be made");
            for (yaml_node_item_t* i = v->data.sequence.items.start;
                 ok && i < v->data.sequence.items.top; i++)
                if (!read_atom(r, yaml_document_get_node(r.doc, *i), depth + 1, values))
                    ok = r.problem.empty();
        } else {
            ok = read_atom(r, v, depth, values) || r.problem.empty();
        }
        if (!ok) {
            free_atoms(values);
            object_free(d);
            return nullptr;
        }
        // The dictionary takes over the objects among the values.
        dictionary_deleteentry(d, key);
        if (values.size() == 1)
            dictionary_appendatom(d, key, values.data());
        else
            dictionary_appendatoms(d, key, (long)values.size(), values.empty() ? nullptr : values.data());
    }
    return d;
}

// ---- writing ----

struct Writer {
    // ok turns false at the first failure and never back; from then on emit only frees events, so
    // callers need not check after each step.
    yaml_emitter_t* emitter;
    bool ok;
};

// After a failure the events still made are freed here, as the emitter
// would have freed them.
void emit(Writer& w, yaml_event_t* e)
{
    if (!w.ok)
        yaml_event_delete(e);
    else if (!yaml_emitter_emit(w.emitter, e))
        w.ok = false;
}

void scalar(Writer& w, const std::string& text, bool quoted)
{
    yaml_event_t e;
    // Both implicit flags are 1, so no tag is written. With the ANY style the emitter picks the
    // form, and quotes by itself where the text would break the YAML syntax.
    yaml_scalar_event_initialize(&e, nullptr, nullptr, (yaml_char_t*)text.c_str(), (int)text.size(),
                                 1, 1, quoted ? YAML_DOUBLE_QUOTED_SCALAR_STYLE : YAML_ANY_SCALAR_STYLE);
    emit(w, &e);
}

void symbol_scalar(Writer& w, const char* s)
{
    t_atom_long l;
    double f;
    // The same classify the reader uses decides the quoting: the symbol 12 is written "12" and
    // comes back as a symbol. An empty text is quoted so that it stays visible.
    scalar(w, s, classify(s, &l, &f) != Kind::Symbol || !*s);
}

void write_dictionary(Writer& w, t_dictionary* d, long depth);
void write_atom(Writer& w, const t_atom* a, long depth);

void write_sequence(Writer& w, long ac, const t_atom* av, long depth)
{
    yaml_event_t e;
    yaml_sequence_start_event_initialize(&e, nullptr, nullptr, 1,
                                         ac == 0 ? YAML_FLOW_SEQUENCE_STYLE : YAML_ANY_SEQUENCE_STYLE);
    emit(w, &e);
    for (long i = 0; i < ac; i++)
        write_atom(w, av + i, depth + 1);
    yaml_sequence_end_event_initialize(&e);
    emit(w, &e);
}

void write_atom(Writer& w, const t_atom* a, long depth)
{
    char text[64];
    // Stops the recursion on a dictionary nested beyond what the reader would take;
    // yaml_codec_write then returns -1.
    if (depth > kYamlMaxDepth) {
        w.ok = false;
        return;
    }
    switch (a->type) {
    case A_LONG:
        snprintf(text, sizeof text, "%lld", (long long)a->value.w_long);
        scalar(w, text, false);
        return;
    case A_FLOAT: {
        // 17 significant digits are enough to bring a double back exactly. 2.0 prints as 2 and
        // gets .0 added below, or it would read back as an integer; 1e20 prints as 1e+20 and is
        // left alone.
        snprintf(text, sizeof text, "%.17g", a->value.w_float);
        // A float must keep reading as one.
        if (std::isfinite(a->value.w_float) && !strpbrk(text, ".eE"))
            strcat(text, ".0");
        scalar(w, text, false);
        return;
    }
    case A_SYM:
        symbol_scalar(w, a->value.w_sym ? a->value.w_sym->name : "");
        return;
    case A_OBJ: {
        t_object* o = a->value.w_obj;
        t_symbol* cls = o ? object_classname(o) : nullptr;
        if (cls == gensym("dictionary")) {
            write_dictionary(w, (t_dictionary*)o, depth + 1);
        } else if (cls == gensym("atomarray")) {
            long ac = 0;
            t_atom* av = nullptr;
            atomarray_getatoms((t_atomarray*)o, &ac, &av);
            write_sequence(w, ac, av, depth);
        } else if (cls == gensym("string")) {
            const char* s = string_getptr((t_string*)o);
            symbol_scalar(w, s ? s : "");
        } else {
            // Works on a copy, so the atom in the dictionary is not changed by writing it.
            t_atom safe = *a;
            dictobj_atom_safety(&safe);
            symbol_scalar(w, safe.value.w_sym->name);
        }
        return;
    }
    default:
        scalar(w, "null", false);
        return;
    }
}

void write_dictionary(Writer& w, t_dictionary* d, long depth)
{
    yaml_event_t e;
    yaml_mapping_start_event_initialize(&e, nullptr, nullptr, 1, YAML_ANY_MAPPING_STYLE);
    emit(w, &e);
    long n = 0;
    t_symbol** keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) == 0 && keys) {
        for (long i = 0; i < n && w.ok; i++) {
            symbol_scalar(w, keys[i]->name);
            long ac = 0;
            t_atom* av = nullptr;
            dictionary_getatoms(d, keys[i], &ac, &av);
            // A lone atom array is written as a sequence within a sequence. Written bare, an array
            // of 1 and 2 would read back as two values of the key, not as one array.
            if (ac == 1 && !(av[0].type == A_OBJ && av[0].value.w_obj &&
                             object_classname(av[0].value.w_obj) == gensym("atomarray")))
                write_atom(w, av, depth);
            else
                write_sequence(w, ac, av, depth);
        }
        dictionary_freekeys(d, n, keys);
    }
    yaml_mapping_end_event_initialize(&e);
    emit(w, &e);
}

int to_string(void* data, unsigned char* buffer, size_t size)
{
    ((std::string*)data)->append((const char*)buffer, size);
    // libyaml takes 1 as success and 0 as a write error.
    return 1;
}

void parse_error(yaml_parser_t* parser, const char* where, t_object* poster)
{
    object_error(poster, "yaml: %s: line %zu: %s%s%s", where, parser->problem_mark.line + 1,
                 parser->problem ? parser->problem : "cannot be read", parser->context ? " " : "",
                 parser->context ? parser->context : "");
}

// The first document's nesting, measured on the parser's events before
// the loader sees it: libyaml's scanner takes time in proportion to the
// depth for every token, so a deep text would take minutes to load.
long check_depth(const char* text, size_t length, const char* where, t_object* poster)
{
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser))
        return -4;
    yaml_parser_set_input_string(&parser, (const unsigned char*)text, length);
    long depth = 0;
    long result = 0;
    for (bool done = false; !done;) {
        yaml_event_t e;
        if (!yaml_parser_parse(&parser, &e)) {
            parse_error(&parser, where, poster);
            result = -1;
            // A failed parse leaves no event to delete, so the loop is left before
            // yaml_event_delete.
            break;
        }
        switch (e.type) {
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT:
            // The root counts as 1 here, so 512 nested collections pass and the 513th is refused.
            if (++depth > kYamlMaxDepth) {
                object_error(poster, "yaml: %s: line %zu: nested too deep", where,
                             e.start_mark.line + 1);
                // The loop ends through done and not by a break, so that the event is still
                // deleted below.
                result = -3;
                done = true;
            }
            break;
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT:
            depth--;
            break;
        // Later documents are not looked at. Empty text has no document and ends with the stream
        // instead.
        case YAML_DOCUMENT_END_EVENT:
        case YAML_STREAM_END_EVENT:
            done = true;
            break;
        default:
            break;
        }
        yaml_event_delete(&e);
    }
    yaml_parser_delete(&parser);
    return result;
}

}  // namespace

long yaml_codec_read(const char* text, size_t length, const char* source, t_object* poster,
                     t_dictionary** out)
{
    if (!out)
        return -1;
    *out = nullptr;
    const char* where = source && *source ? source : "buffer";
    if (!text || length > kYamlMaxBytes) {
        object_error(poster, "yaml: %s: line 1: larger than %zu bytes", where, kYamlMaxBytes);
        return -2;
    }
    if (long err = check_depth(text, length, where, poster))
        return err;
    yaml_parser_t parser;
    // The depth check used up its own parser, so loading starts afresh from the first byte. The
    // parser reads text in place, which must stay valid until the parser is deleted.
    if (!yaml_parser_initialize(&parser))
        return -4;
    yaml_parser_set_input_string(&parser, (const unsigned char*)text, length);
    yaml_document_t doc;
    if (!yaml_parser_load(&parser, &doc)) {
        parse_error(&parser, where, poster);
        yaml_parser_delete(&parser);
        return -1;
    }
    long result = 0;
    yaml_node_t* root = yaml_document_get_root_node(&doc);
    // Text with no content, such as one of comments only, loads without a root and gives an empty
    // dictionary, not an error.
    if (!root) {
        *out = dictionary_new();
        result = *out ? 0 : -4;
    } else if (root->type != YAML_MAPPING_NODE) {
        object_error(poster, "yaml: %s: line %zu: the document is not a mapping", where,
                     root->start_mark.line + 1);
        result = -3;
    } else {
        Reader r{&doc, 0, std::string(), 0};
        *out = read_mapping(r, root, 0);
        if (!*out) {
            object_error(poster, "yaml: %s: line %zu: %s", where, r.line,
                         r.problem.empty() ? "cannot be read" : r.problem.c_str());
            result = -3;
        }
    }
    yaml_document_delete(&doc);
    yaml_parser_delete(&parser);
    return result;
}

long yaml_codec_write(t_dictionary* d, std::string* out)
{
    if (!d || !out)
        return -1;
    // Gathered apart from *out, which is set only on success, so a failed write leaves the
    // caller's string as it was.
    std::string text;
    yaml_emitter_t emitter;
    if (!yaml_emitter_initialize(&emitter))
        return -4;
    yaml_emitter_set_output(&emitter, to_string, &text);
    yaml_emitter_set_unicode(&emitter, 1);
    Writer w{&emitter, true};
    // One event variable can serve again and again, as the emitter takes each event over by value.
    // The order is fixed: stream start, document start, content, document end, stream end.
    yaml_event_t e;
    yaml_stream_start_event_initialize(&e, YAML_UTF8_ENCODING);
    emit(w, &e);
    // The final 1 marks the start as implicit, so no --- line is asked for; the document end below
    // does the same for its marker.
    yaml_document_start_event_initialize(&e, nullptr, nullptr, nullptr, 1);
    emit(w, &e);
    write_dictionary(w, d, 0);
    yaml_document_end_event_initialize(&e, 1);
    emit(w, &e);
    yaml_stream_end_event_initialize(&e);
    emit(w, &e);
    yaml_emitter_flush(&emitter);
    yaml_emitter_delete(&emitter);
    if (!w.ok)
        return -1;
    *out = std::move(text);
    return 0;
}
