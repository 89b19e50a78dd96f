// filedb_harvest.cpp: what the file database reads out of documentation
// files and patchers (searchable text, tags, descriptions), the metadata
// that patchers and scripts add at run time, the binding of harvested rows
// to their objects, and the export and import of the metadata table.

#include <expat.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "files/filedb_internal.h"
#include "files/filedb_state.h"
#include "files/prefs_hooks.h"
#include "kiv/db.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/kernel.h"
#include "kiv/preferences.h"
#include "kiv/xmltree.h"
#include "object/xmltree_internal.h"

namespace {

// Turns documentation and patcher files into rows of the docs and metadata tables, and takes in
// the metadata that messages and imports add. The two harvest functions store a file's searchable
// text with pathcache_addcontent, drop what the file's last harvest made with forget_harvested,
// and write new rows through replace_meta, unbound until pathcache_bind_metadata ties them to
// objects. Tags judged from a patcher's boxes and records the user adds go through add_record
// instead, which either binds them at once in metadata_push or keeps them in s_meta_queue, guarded
// by s_meta_lock. The harvested table tells a harvest's rows from the user's, and every delete
// made for a harvest has to respect it.
t_symbol* sym(const char* s) { return gensym(s); }

std::string number(long v) { return std::to_string(v); }

// One atom as a word of text.
std::string atom_word(const t_atom* a)
{
    // The buffer serves the two number cases alone, as symbols are returned at any length. %g
    // keeps six significant digits, so 0.1234567 becomes "0.123457". Other atom types give "",
    // which the tag loop in pathcache_harvest_json skips.
    char buf[64];
    switch (atom_gettype(a)) {
    case A_SYM: return atom_getsym(a)->name;
    case A_LONG: snprintf(buf, sizeof buf, "%lld", (long long)atom_getlong(a)); return buf;
    case A_FLOAT: snprintf(buf, sizeof buf, "%g", atom_getfloat(a)); return buf;
    default: return "";
    }
}

// Marks a filled record in the queue.
constexpr uint32_t kRecordMark = 0x6b697664;

// One metadata row to be, not yet tied to an object. The role comes either as a name or as an ID,
// and metadata_push looks at the name first. A harvester of 0 leaves the finished row without a
// mark in the harvested table, so that harvests let it be.
struct MetaRecord {
    uint32_t mark;
    t_symbol* name;
    t_symbol* role;  // a role name, or null when role_id is given
    long role_id;
    t_symbol* cls;
    t_symbol* data;
    long harvester;  // the object whose harvest made it; 0 for what the user adds
};

std::mutex s_meta_lock;
// Records that could not be pushed when they came. Dequeuing copies them and leaves them here;
// only pathcache_metadata_clear empties the queue.
std::vector<MetaRecord> s_meta_queue;

// Leading and trailing tabs, line feeds and spaces go; double quotes become
// single ones.
std::string stripwhitespace(const char* text)
{
    std::string s(text ? text : "");
    auto white = [](char c) { return c == '\t' || c == '\n' || c == ' '; };
    size_t a = 0;
    // Text of nothing but white space runs a to the end, so b stops at once and the result is "".
    // A carriage return is not counted as white and stays.
    while (a < s.size() && white(s[a]))
        a++;
    size_t b = s.size();
    while (b > a && white(s[b - 1]))
        b--;
    s = s.substr(a, b - a);
    // For example, a tab, then say "hi", then a line feed comes out as say 'hi'.
    for (char& c : s)
        if (c == '"')
            c = '\'';
    return s;
}

// Reads a whole file into a string. The caller has to look at ok and not at the text: an empty
// file gives "" with ok true, and a failed read can leave a string of the file's size with ok
// false.
std::string read_file(const char* name, short path, bool* ok)
{
    *ok = false;
    t_filehandle fh = nullptr;
    std::string out;
    if (path_opensysfile(name, path, &fh, READ_PERM))
        return out;
    long size = 0;
    if (sysfile_geteof(fh, &size) == 0 && size >= 0) {
        out.resize((size_t)size);
        long count = size;
        // An empty file needs no read. Otherwise count comes back as the number of bytes read, and
        // the string is cut to it.
        if (size == 0 || sysfile_read(fh, &count, &out[0]) == 0) {
            out.resize((size_t)count);
            *ok = true;
        }
    }
    sysfile_close(fh);
    return out;
}

// Whether the text is well-formed XML, asked of expat alone so that a bad
// file costs one error of ours and no parser report.
bool well_formed(const std::string& text)
{
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p)
        return false;
    // Parameter entities and an outside DTD are not read, so a page that names a DTD is judged by
    // its own text.
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    // The last argument says that this is the whole document, so an element left open or an empty
    // text fails here and does not wait for more input.
    bool ok = XML_Parse(p, text.data(), (int)text.size(), 1) == XML_STATUS_OK;
    XML_ParserFree(p);
    return ok;
}

// Searches in document order, each child before its own children and those before the next
// sibling, so a deep match in an early branch wins over a shallow one further on. The starting
// node itself is never tested. Names are compared as symbols, by address.
t_xmltree_element* first_element(t_xmltree_node* under, t_symbol* tag)
{
    if (!under)
        return nullptr;
    for (t_xmltree_node* c = under->firstchild; c; c = c->nextsibling) {
        if (c->type == sym("element") && c->name == tag)
            return (t_xmltree_element*)c;
        if (t_xmltree_element* e = first_element(c, tag))
            return e;
    }
    return nullptr;
}

// A missing element and a missing attribute both give "", so callers may pass the result of a
// failed first_element search straight in.
std::string attribute(t_xmltree_element* e, const char* name)
{
    if (!e)
        return "";
    t_symbol* v = xmltree_element_getattribute_sym(e, sym(name));
    return v ? v->name : "";
}

// The text of an element's first child when that child is text.
bool first_text(t_xmltree_element* e, std::string* out)
{
    t_xmltree_node* c = e ? e->node.firstchild : nullptr;
    // An element that opens with a child element gives false even if text follows, and out is then
    // left as it was. The harvest relies on that: its description stays empty and no description
    // row is written.
    if (!c || c->type != sym("text"))
        return false;
    const char* t = ((t_xmltree_charnode*)c)->text;
    *out = t ? t : "";
    return true;
}

// Adds the text below a node to the collector in document order, at any depth. A null node adds
// nothing.
void gather_text(t_xmltree_node* n, t_xml_textcollector* c)
{
    for (t_xmltree_node* k = n ? n->firstchild : nullptr; k; k = k->nextsibling) {
        if (k->type == sym("text"))
            xml_textslurp(k, c);
        else
            gather_text(k, c);
    }
}

// Marks a row as made by the harvest of that object.
void note_harvested(long metadata_id, long harvester)
{
    // A metadata ID of 0 means that the insert failed, and a harvester of 0 that the row is the
    // user's. Neither may get a mark, since a marked row is deleted by the next harvest of that
    // object.
    if (!metadata_id || !harvester)
        return;
    const std::string row = number(metadata_id), by = number(harvester);
    // The metadata ID is the table's primary key, so a row has one harvester at most and a second
    // mark replaces the first.
    pathcache_sql(nullptr,
                  "INSERT OR REPLACE INTO harvested (metadata_id_ext, object_id_ext) VALUES (?, ?)",
                  {row.c_str(), by.c_str()});
}

// A harvested row, replacing the same row this harvest made already. The
// same row the user added stands for it and is not doubled.
void replace_meta(long harvester, const char* name, long role, const char* cls, const char* data)
{
    const std::string role_text = number(role), by = number(harvester);
    // This matters within a single harvest, where forget_harvested has already run: a tag list of
    // "a a" inserts the row, deletes it and inserts it again, which leaves one. The trigger on
    // metadata takes the old mark away with the row.
    pathcache_sql(nullptr,
                  "DELETE FROM metadata WHERE metadata_id IN (SELECT metadata_id_ext FROM "
                  "harvested WHERE object_id_ext = ?) AND object_name = ? AND "
                  "object_role_id_ext = ? AND class = ? AND data = ?",
                  {by.c_str(), name, role_text.c_str(), cls, data});
    t_object* r = nullptr;
    // Only rows without a mark count as the user's. An equal row from another file does not stop
    // the insert: if the files of objects 7 and 9 both give the tag "midi", there are two rows,
    // and a new harvest of 7 removes only its own.
    pathcache_sql(&r,
                  "SELECT metadata_id FROM metadata WHERE object_name = ? AND "
                  "object_role_id_ext = ? AND class = ? AND data = ? AND metadata_id NOT IN "
                  "(SELECT metadata_id_ext FROM harvested) LIMIT 1",
                  {name, role_text.c_str(), cls, data});
    bool added_by_user = db_result_numrecords(r) > 0;
    if (r)
        object_free(r);
    if (added_by_user)
        return;
    // The row starts with object 0, meaning not bound yet. pathcache_bind_metadata looks for
    // exactly that value and finds the object by name and role.
    note_harvested(pathcache_insert("INSERT INTO metadata (object_id_ext, object_name, "
                                    "object_role_id_ext, class, data) VALUES (0, ?, ?, ?, ?)",
                                    {name, role_text.c_str(), cls, data}),
                   harvester);
}

// A reharvest replaces what the last harvest of the same file made, so a
// changed tag or description does not linger beside the new one. Nothing
// else goes: not what the user added, not what other files gave.
void forget_harvested(long harvester)
{
    // This has to run before the first replace_meta of a harvest, as it would delete the fresh
    // rows as well. The marks need no delete of their own, because the trigger on metadata removes
    // them.
    const std::string by = number(harvester);
    pathcache_sql(nullptr,
                  "DELETE FROM metadata WHERE metadata_id IN (SELECT metadata_id_ext FROM "
                  "harvested WHERE object_id_ext = ?)",
                  {by.c_str()});
}

// Narrows a delete to rows some harvest made: a reference page's
// description replaces harvested descriptions, never one the user added.
const char kHarvestedOnly[] = " AND metadata_id IN (SELECT metadata_id_ext FROM harvested)";

void add_record(const MetaRecord& r, bool from_message);

// Unlike replace_meta, this binds the row to its object at once, and adds nothing if no object has
// that name and role. Passing false lets a harvest write before the database is marked ready.
void push_tag(long harvester, t_symbol* name, t_symbol* role, const char* tag)
{
    add_record(MetaRecord{kRecordMark, name, role, 0, sym("tag"), sym(tag), harvester}, false);
}

// ---- the patcher harvest ----

enum {
    // The first three bits are set by boxes of the outermost patcher alone, since they tell what
    // the file itself is. The other three count at any depth.
    F_PORTS = 1,
    F_SPECTRAL = 2,
    F_VOICE = 4,
    F_MIDI = 8,
    F_VIDEO = 16,
    F_SIGNAL = 32,
};

// Text shorter than the prefix compares as different, so "in" does not begin with "in~".
bool begins(const std::string& s, const char* p) { return s.compare(0, strlen(p), p) == 0; }

// The text can be stored as a string or as a symbol, so both are tried. A box without text gives
// "".
std::string box_text(t_dictionary* box)
{
    const char* s = nullptr;
    if (dictionary_getstring(box, sym("text"), &s) == 0 && s)
        return s;
    t_symbol* v = nullptr;
    if (dictionary_getsym(box, sym("text"), &v) == 0 && v)
        return v->name;
    return "";
}

// Gathers the searchable text of a patcher and its subpatchers and sets the feature bits on the
// way. The walk goes on after the text has reached its limit, because the features of later boxes
// are still wanted. Entries that are not dictionaries holding a "box" dictionary are skipped.
void walk_boxes(t_dictionary* patcher, std::string* text, size_t limit, long* features, bool top)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (dictionary_getatoms(patcher, sym("boxes"), &ac, &av) || !av)
        return;
    static const char* const kMidi[] = {"bendout", "bendin", "pgmout", "pgmin", "polyin",
                                        "polyout", "rtin", "sysexin", "touchout", "touchin",
                                        "xbendin", "xbendout", "sxformat"};
    for (long i = 0; i < ac; i++) {
        if (atom_gettype(av + i) != A_OBJ)
            continue;
        auto* entry = (t_object*)atom_getobj(av + i);
        if (!entry || object_classname(entry) != sym("dictionary"))
            continue;
        t_object* boxobj = nullptr;
        if (dictionary_getdictionary((t_dictionary*)entry, sym("box"), &boxobj) || !boxobj)
            continue;
        auto* box = (t_dictionary*)boxobj;
        std::string t = box_text(box);
        t_symbol* cls = nullptr;
        dictionary_getsym(box, sym("kivclass"), &cls);
        const char* c = cls ? cls->name : "";
        if (!strcmp(c, "inlet") || !strcmp(c, "outlet")) {
            if (top)
                *features |= F_PORTS;
        } else if (!strcmp(c, "message") || !strcmp(c, "comment")) {
        } else if (!strcmp(c, "newobj")) {
            // The port objects of these two kinds of patcher mark it only at the top level: inside
            // a subpatcher they say nothing about the file. Text matched here or in the next test
            // is not looked at for MIDI.
            if (begins(t, "fftin~") || begins(t, "fftout~")) {
                if (top)
                    *features |= F_SPECTRAL;
            } else if (begins(t, "in~") || begins(t, "out~")) {
                if (top)
                    *features |= F_VOICE;
            } else {
                // "midi" and "note" may stand anywhere, as in "midiin" or "makenote", while a name
                // from kMidi has to be the whole text of the box.
                bool midi = t.find("midi") != std::string::npos || t.find("note") != std::string::npos;
                for (const char* m : kMidi)
                    midi = midi || t == m;
                if (midi)
                    *features |= F_MIDI;
            }
            if (begins(t, "brx."))
                *features |= F_VIDEO;
            // Any tilde counts, so "fftin~" and "in~" set this bit too. That is why the "ruv" tag
            // is held back later when the spectral or voice bit is set.
            if (t.find('~') != std::string::npos)
                *features |= F_SIGNAL;
        } else if (text->size() + strlen(c) + 1 < limit) {
            // Only boxes of other classes add their class name. For the classes handled above, the
            // box's own text is what is worth searching.
            text->append(c);
            text->push_back(' ');
        }
        bool white = false;
        for (char ch : t) {
            // Each append keeps the text shorter than the limit. With a limit of 5 and the text
            // "abcdef", the loop stops after "abc", as 3 + 2 reaches 5, and the closing space
            // makes it 4 long.
            if (text->size() + 2 >= limit)
                break;
            // A run of white space becomes one space. The flag starts false for each box, so
            // leading white space also leaves one.
            if (ch == '\t' || ch == '\n' || ch == '\r' || ch == ' ') {
                if (!white)
                    text->push_back(' ');
                white = true;
                continue;
            }
            white = false;
            text->push_back(ch == '"' ? '\'' : ch);
        }
        if (text->size() + 1 < limit)
            text->push_back(' ');
        t_object* sub = nullptr;
        // Passing false as the last argument keeps a subpatcher's inlets, outlets and port objects
        // from being taken for the file's own.
        if (dictionary_getdictionary(box, sym("patcher"), &sub) == 0 && sub)
            walk_boxes((t_dictionary*)sub, text, limit, features, false);
    }
}

}  // namespace

// ---- documents ----

void pathcache_addcontent(const char* title, const char* type, long object_id, const char* text)
{
    const std::string id = number(object_id);
    t_object* r = nullptr;
    pathcache_sql(&r,
                  "SELECT doc_id FROM docs WHERE doc_title = ? AND doc_type = ? AND "
                  "object_id_ext = ?",
                  {title, type, id.c_str()});
    // A document is known by title, type and object together. Its row ID is copied into a string
    // because the result is freed before the update uses it.
    bool exists = db_result_numrecords(r) > 0;
    std::string doc = exists && db_result_string(r, 0, 0) ? db_result_string(r, 0, 0) : "";
    if (r)
        object_free(r);
    // The text is one bound value of any length: it is not part of the
    // statement text, so the statement limit does not cut it.
    if (exists)
        pathcache_sql(nullptr, "UPDATE docs SET doc_content = ? WHERE doc_id = ?",
                      {text, doc.c_str()});
    else
        pathcache_sql(nullptr,
                      "INSERT INTO docs (doc_title, doc_type, doc_content, object_id_ext) VALUES "
                      "(?, ?, ?, ?)",
                      {title, type, text, id.c_str()});
}

// Harvests a reference page, a tutorial or a vignette, told apart by kind. A file that cannot be
// read or parsed, or that is marked private, returns before anything is written, so the rows of an
// earlier harvest stay.
void pathcache_harvest_xml(const char* filename, short path, long object_id, t_symbol* object_name,
                           t_symbol* kind)
{
    if (!pathcache_db() || pathcache_freeing())
        return;
    auto* doc = (t_xmltree_document*)object_new(sym("nobox"), sym("xmltree_document"));
    if (!doc) {
        error("pathcache: could not create xmltree doc");
        return;
    }
    bool ok = false;
    std::string text = read_file(filename, path, &ok);
    if (!ok) {
        error("pathcache: could not open file %s", filename);
        object_free(doc);
        return;
    }
    if (!well_formed(text) ||
        xmltree_document_read_frombuffer(doc, text.data(), (long)text.size()) != 0) {
        error("pathcache: could not parse xml document %s", filename);
        object_free(doc);
        return;
    }
    // The head element gives the title and the private flag. Each kind has its own head, and any
    // kind other than the two named is treated as a vignette.
    const char* head_name = kind == sym("reffile") ? "wbtobject"
                            : kind == sym("tutorial") ? "chapter"
                                                      : "vignette";
    t_xmltree_element* head = first_element(&doc->node, sym(head_name));
    // A missing attribute reads as 0 and does not hide the page; nor does a value that is not a
    // number.
    if (head && atoi(attribute(head, "private").c_str()) != 0) {
        object_free(doc);
        return;
    }
    // A reference page whose head is named "foo" gets the title "foo Reference". Without a name,
    // the file name stands in with nothing added.
    std::string title = attribute(head, "name");
    if (!title.empty() && kind == sym("reffile"))
        title += " Reference";
    if (title.empty())
        title = filename;
    if (title.size() > 255)
        title.resize(255);
    const char* digest_tag = kind == sym("reffile") ? "digest"
                             : kind == sym("tutorial") ? "header"
                                                       : "header1";
    std::string description;
    if (first_text(first_element(&doc->node, sym(digest_tag)), &description)) {
        // The cut comes before the stripping, so white space left at the cut goes as well and the
        // result may be shorter than 511 bytes.
        if (description.size() > 511)
            description.resize(511);
        description = stripwhitespace(description.c_str());
    }
    std::vector<char> buffer(text.size() + 1, 0);
    t_xml_textcollector collector{buffer.data(), (long)buffer.size(), 0};
    gather_text(&doc->node, &collector);
    // A page without text writes no document, and a row from an earlier harvest keeps its content.
    if (collector.used > 0)
        pathcache_addcontent(title.c_str(), kind->name, object_id, buffer.data());

    forget_harvested(object_id);
    // This element is looked for in every kind of page, not just in reference pages. Without it
    // there is no metadata list, and the role falls back to "object".
    t_xmltree_element* wbt = first_element(&doc->node, sym("wbtobject"));
    std::string role_name = attribute(wbt, "kind");
    if (role_name.empty())
        role_name = "object";
    long role = pathcache_role_id(sym(role_name.c_str()));
    std::string last_name;
    t_xmltree_element* list = wbt ? first_element(&wbt->node, sym("metadatalist")) : nullptr;
    if (list) {
        for (t_xmltree_node* n = list->node.firstchild; n; n = n->nextsibling) {
            if (n->type != sym("element") || n->name != sym("metadata"))
                continue;
            auto* m = (t_xmltree_element*)n;
            // An entry may name another object than the page's own. The last name used is kept,
            // because the description further down is filed under it.
            std::string name = attribute(m, "object");
            if (name.empty())
                name = attribute(wbt, "name");
            std::string cls = attribute(m, "name");
            if (cls.empty())
                cls = "bogus";
            std::string data;
            // An entry that does not open with text is still stored, with "no value" as its data.
            data = first_text(m, &data) ? stripwhitespace(data.c_str()) : "no value";
            replace_meta(object_id, name.c_str(), role, cls.c_str(), data.c_str());
            last_name = name;
        }
    }
    if (!description.empty()) {
        std::string name = last_name.empty() ? object_name->name : last_name;
        const std::string of_role = std::string("DELETE FROM metadata WHERE class = "
                                                "'description' AND object_name = ? AND "
                                                "object_role_id_ext = ?") +
                                    kHarvestedOnly;
        if (kind == sym("reffile")) {
            const std::string role_text = number(role);
            // This removes harvested descriptions of the object whichever file gave them,
            // including one just written from the metadata list. The page's digest therefore wins
            // over a "description" entry in its own list.
            pathcache_sql(nullptr, of_role.c_str(), {name.c_str(), role_text.c_str()});
            replace_meta(object_id, name.c_str(), role, "description", description.c_str());
            long refrole = pathcache_role_id(sym("reffile"));
            const std::string of_file =
                std::string("DELETE FROM metadata WHERE class = 'description' AND "
                            "object_name = ?") +
                kHarvestedOnly;
            pathcache_sql(nullptr, of_file.c_str(), {filename});
            // A reference page also describes its own file. If foo.xml documents foo with the
            // digest "Adds numbers", one row gives foo that text and a second gives foo.xml the
            // description "foo reference", under the role "reffile".
            std::string what = name + " reference";
            replace_meta(object_id, filename, refrole, "description", what.c_str());
        } else {
            // For other kinds the description belongs to the document, so the kind itself serves
            // as the role and the kind attribute read above is not used.
            long own = pathcache_role_id(kind);
            const std::string own_text = number(own);
            pathcache_sql(nullptr, of_role.c_str(), {name.c_str(), own_text.c_str()});
            replace_meta(object_id, name.c_str(), own, "description", description.c_str());
        }
    }
    object_free(doc);
}

// Harvests a patcher file or a script of one of the vog kinds. The file's own digest and tags are
// written first, then its text, then the tags judged from its boxes. If the file cannot be read,
// no features are found, but the vog kinds still get their tags, which depend on the kind alone.
void pathcache_harvest_json(const char* filename, short path, long object_id, t_symbol* object_name,
                            t_symbol* kind)
{
    if (!pathcache_db() || pathcache_freeing())
        return;
    long features = 0;
    int64_t size = 0;
    t_dictionary* d = nullptr;
    if (path_getfilesize(filename, path, &size) == 0 && dictionary_read(filename, path, &d) == 0 &&
        d) {
        std::string text;
        // The file's size bounds the gathered text, however deeply the patchers are nested.
        size_t limit = (size_t)size + 1;
        t_object* patcherobj = nullptr;
        long role = pathcache_role_id(sym("patcher"));
        if (dictionary_getdictionary(d, sym("patcher"), &patcherobj) == 0 && patcherobj) {
            auto* patcher = (t_dictionary*)patcherobj;
            // Old rows go only once a patcher dictionary has been found, so a file that fails to
            // read keeps its earlier metadata.
            forget_harvested(object_id);
            t_symbol* digest = nullptr;
            if (dictionary_getsym(patcher, sym("digest"), &digest) == 0 && digest && *digest->name)
                replace_meta(object_id, object_name->name, role, "description", digest->name);
            t_symbol* tags = nullptr;
            if (dictionary_getsym(patcher, sym("tags"), &tags) == 0 && tags && *tags->name) {
                long ac = 0;
                t_atom* av = nullptr;
                // The tags are one string parsed into atoms: "midi 3 2.5" gives the words "midi",
                // "3" and "2.5". The atom array belongs to this function and is freed after the
                // loop.
                if (atom_setparse(&ac, &av, tags->name) == 0) {
                    for (long i = 0; i < ac; i++) {
                        std::string word = atom_word(av + i);
                        if (!word.empty())
                            replace_meta(object_id, object_name->name, role, "tag", word.c_str());
                    }
                    sysmem_freeptr(av);
                }
            }
            walk_boxes(patcher, &text, limit, &features, true);
        }
        pathcache_addcontent(object_name->name, kind->name, object_id, text.c_str());
        // The patcher dictionary was only looked up inside this one and is not freed by itself.
        // All use of it has to come before this line.
        object_free((t_object*)d);
    }
    if (kind == sym("patcher")) {
        // One structural tag at most is given, spectral before voice before plain ports. Inlets
        // with signal boxes make 1 + 32 = 33, which gives "abstraction" and "ruv"; with a
        // top-level "fftin~" as well it is 35, which gives "pfft" alone.
        if (features & (F_SPECTRAL | F_PORTS | F_VOICE))
            push_tag(object_id, object_name, kind,
                     (features & F_SPECTRAL) ? "pfft" : (features & F_VOICE) ? "poly" : "abstraction");
        if (features & F_MIDI)
            push_tag(object_id, object_name, kind, "midi");
        if (features & F_VIDEO)
            push_tag(object_id, object_name, kind, "brelix");
        if ((features & F_SIGNAL) && !(features & (F_SPECTRAL | F_VOICE)))
            push_tag(object_id, object_name, kind, "ruv");
    } else if (kind == sym("vogdsp") || kind == sym("vogjit")) {
        push_tag(object_id, object_name, kind, "vog");
        push_tag(object_id, object_name, kind, kind == sym("vogdsp") ? "dsp" : "brelix");
    }
}

// ---- metadata records ----

namespace {

// Writes one record and refreshes the summary of every object with its name and role. A record
// with an unknown role or a missing part is dropped without a message. If no such object exists
// yet nothing is inserted, which is one reason why queued records are kept.
void metadata_push(const MetaRecord& rec)
{
    long role = rec.role ? pathcache_role_id(rec.role) : rec.role_id;
    if (!role || !rec.name || !rec.cls || !rec.data)
        return;
    const std::string role_text = number(role);
    pathcache_begin();
    t_object* r = nullptr;
    // Only rows already bound to an object of this name and role count as present. One that
    // replace_meta has just written still has object 0 and is not found here; the delete in the
    // loop below removes it before the bound row is inserted.
    pathcache_sql(&r,
                  "SELECT metadata_id FROM metadata WHERE class = ? AND data = ? AND "
                  "object_id_ext IN (SELECT object_id FROM objects WHERE name = ? AND "
                  "role_id_ext = ?)",
                  {rec.cls->name, rec.data->name, rec.name->name, role_text.c_str()});
    bool present = db_result_numrecords(r) > 0;
    if (r)
        object_free(r);
    if (present && !rec.harvester) {
        // What the user adds is the user's, also where a harvest made it
        // first: no harvest takes it away from here on.
        pathcache_sql(nullptr,
                      "DELETE FROM harvested WHERE metadata_id_ext IN (SELECT metadata_id FROM "
                      "metadata WHERE class = ? AND data = ? AND object_id_ext IN (SELECT "
                      "object_id FROM objects WHERE name = ? AND role_id_ext = ?))",
                      {rec.cls->name, rec.data->name, rec.name->name, role_text.c_str()});
    }
    if (!present) {
        r = nullptr;
        pathcache_sql(&r, "SELECT object_id FROM objects WHERE name = ? AND role_id_ext = ?",
                      {rec.name->name, role_text.c_str()});
        long n = db_result_numrecords(r);
        // The row this push inserted last, and how many statements others
        // had run before it was made.
        long moved = 0;
        unsigned long others = 0;
        // The record ends as one row, however many objects share the name. With objects 4 and 9,
        // the row is inserted for 4 and the summary of 4 is written, then the row moves to 9 and
        // the summary of 9 is written. Both objects show the tag, and the row stays with 9.
        for (long i = 0; i < n; i++) {
            const char* id = db_result_string(r, i, 0);
            if (!id)
                continue;
            // The count covers statements of other threads only: this thread's own raise both
            // numbers behind it alike. If it was 20 before the insert and is 20 now, nobody else
            // has written; at 21 the row may have changed, so it is deleted by value and inserted
            // anew.
            if (moved && pathcache_others_statements() == others) {
                // Nobody came between: that row is the only one of this
                // record and the last made, so deleting it and inserting
                // anew would give the same row the same ID. It is moved.
                const std::string row = number(moved);
                pathcache_sql(nullptr, "UPDATE metadata SET object_id_ext = ? WHERE metadata_id = ?",
                              {id, row.c_str()});
            } else {
                // Read before the delete and the insert, so that a statement of another thread
                // falling between them is noticed in the next round.
                others = pathcache_others_statements();
                pathcache_sql(nullptr,
                              "DELETE FROM metadata WHERE class = ? AND data = ? AND object_name = "
                              "? AND object_role_id_ext = ?",
                              {rec.cls->name, rec.data->name, rec.name->name, role_text.c_str()});
                moved = pathcache_insert("INSERT INTO metadata (object_id_ext, class, data, "
                                         "object_name, object_role_id_ext) VALUES (?, ?, ?, ?, ?)",
                                         {id, rec.cls->name, rec.data->name, rec.name->name,
                                          role_text.c_str()});
                note_harvested(moved, rec.harvester);
            }
            // This has to run while the row is bound to this object, since the next round may move
            // it on.
            pathcache_update_metadata_summary(nullptr, atol(id));
        }
        if (r)
            object_free(r);
    }
    pathcache_end();
}

// The gate for records from messages and harvests. Without an open database, or while it is
// closing, everything is queued. A message is also queued until the database is ready, while a
// harvest or an import writes at once.
void add_record(const MetaRecord& r, bool from_message)
{
    if (!pathcache_db() || pathcache_freeing() || (from_message && !pathcache_ready())) {
        std::lock_guard<std::mutex> hold(s_meta_lock);
        s_meta_queue.push_back(r);
        return;
    }
    metadata_push(r);
}

// A role argument: a role name or a role ID.
void role_of(const t_atom* a, MetaRecord* r)
{
    // The type of the atom decides: a symbol is always taken as a role name, anything else as an
    // ID. The field not in use is cleared, because metadata_push prefers the name.
    if (atom_gettype(a) == A_SYM) {
        r->role = atom_getsym(a);
        r->role_id = 0;
    } else {
        r->role = nullptr;
        r->role_id = (long)atom_getlong(a);
    }
}

// Gives the file for an export or import: the first argument as it stands, or else the given name
// in the preferences folder. If that folder cannot be found the result is "", and both callers
// then stop.
std::string default_file(long ac, t_atom* av, const char* name)
{
    if (ac > 0 && av && atom_gettype(av) == A_SYM && *atom_getsym(av)->name)
        return atom_getsym(av)->name;
    short prefs = 0;
    char full[PATH_NAME_SIZE] = "", native[PATH_NAME_SIZE] = "";
    if (prefs_hooks::preferences_path("", 1, &prefs) || path_topathname(prefs, "", full) ||
        path_nameconform(full, native, 1, 3))
        return "";
    std::string out = native;
    if (out.empty() || out.back() != '/')
        out.push_back('/');
    return out + name;
}

}  // namespace

// Takes name, role, class and data, in that order. A null s marks a call from inside the program,
// such as the import, which need not wait for the database to be ready. The data may be a number
// and is stored as its text.
extern "C" void pathcache_addmetadata(void*, t_symbol* s, long ac, t_atom* av)
{
    if (ac != 4 || !av) {
        error("wrong number of args for addmetadata");
        return;
    }
    MetaRecord r{kRecordMark, atom_getsym(av), nullptr, 0, atom_getsym(av + 2), nullptr, 0};
    role_of(av + 1, &r);
    r.data = sym(atom_word(av + 3).c_str());
    add_record(r, s != nullptr);
}

extern "C" void pathcache_addobjectmetadata(void*, t_symbol* s, long ac, t_atom* av)
{
    if (ac != 3 || !av) {
        error("wrong number of args for addobjectmetadata");
        return;
    }
    t_atom full[4];
    full[0] = av[0];
    atom_setsym(&full[1], sym("object"));
    // The class and data move up one place to make room for the role. s is passed on, so a message
    // still counts as one.
    full[2] = av[1];
    full[3] = av[2];
    pathcache_addmetadata(nullptr, s, 4, full);
}

// Pushes a copy of the queue without holding the lock, so other threads can queue meanwhile; what
// they add waits for the next call. As nothing is removed, a record is pushed again each time. One
// already bound to its object is not doubled, and one whose object was missing gets another
// chance.
void pathcache_metadata_dequeue(void)
{
    std::vector<MetaRecord> copy;
    {
        std::lock_guard<std::mutex> hold(s_meta_lock);
        copy = s_meta_queue;
    }
    for (const MetaRecord& r : copy)
        if (r.mark == kRecordMark)
            metadata_push(r);
}

void pathcache_metadata_clear(void)
{
    std::lock_guard<std::mutex> hold(s_meta_lock);
    s_meta_queue.clear();
}

extern "C" long pathcache_update_metadata_summary(void*, t_atom_long object_id)
{
    if (!pathcache_db())
        return 0;
    const std::string id = number((long)object_id);
    // Tags and description in one read and one write: a push refreshes the
    // summary of every object of its name, so these run once per object.
    t_object* r = nullptr;
    // Both columns come from one pass over the rows. Every tag is joined in, while of several
    // descriptions the first one read is used.
    pathcache_sql(&r,
                  "SELECT class, data FROM metadata WHERE object_id_ext = ? AND class IN ('tag', "
                  "'description')",
                  {id.c_str()});
    std::string tags;
    const char* description = nullptr;
    for (long i = 0; i < db_result_numrecords(r); i++) {
        const char* cls = db_result_string(r, i, 0);
        const char* v = db_result_string(r, i, 1);
        if (cls && !strcmp(cls, "tag")) {
            tags += v ? v : "";
            tags += ", ";
        } else if (!description) {
            description = v ? v : "";
        }
    }
    if (tags.size() > 4095)
        tags.resize(4095);
    // Each tag was added with a separator after it, so "a, b, " becomes "a, b". No tags at all
    // give "", which clears the column.
    if (tags.size() >= 2 && tags.compare(tags.size() - 2, 2, ", ") == 0)
        tags.resize(tags.size() - 2);
    // Without a description row, the column is left as it is. The description still points into
    // the result, so the result is freed only after the update.
    if (description)
        pathcache_sql(nullptr, "UPDATE objects SET tags = ?, description = ? WHERE object_id = ?",
                      {tags.c_str(), description, id.c_str()});
    else
        pathcache_sql(nullptr, "UPDATE objects SET tags = ? WHERE object_id = ?",
                      {tags.c_str(), id.c_str()});
    if (r)
        object_free(r);
    return 0;
}

// Ties rows still at object 0 to their objects and then rebuilds the summaries. With nothing to
// bind it returns at once and leaves the summaries alone. Both loops test for closing in each
// round, so a shutdown need not wait for a long table.
void pathcache_bind_metadata(void)
{
    t_object* r = nullptr;
    pathcache_sql(&r,
                  "SELECT metadata_id, object_name, object_role_id_ext FROM metadata WHERE "
                  "object_id_ext = 0",
                  {});
    long n = db_result_numrecords(r);
    if (n == 0) {
        if (r)
            object_free(r);
        return;
    }
    for (long i = 0; i < n && !pathcache_freeing(); i++) {
        const char* id = db_result_string(r, i, 0);
        const char* name = db_result_string(r, i, 1);
        const char* role = db_result_string(r, i, 2);
        if (!id || !name || !role)
            continue;
        // The name is a LIKE pattern, in which "_" and "%" are wildcards. Escaped, "a_b" becomes
        // "a#_b" and no longer matches "axb".
        const std::string pattern = pathcache_escape(name);
        // The object with the lowest ID wins when several match. The EXISTS test keeps a row
        // without a match at 0, to be tried again next time. Without it the subquery would store
        // NULL, which the search for 0 misses and which would make the NOT IN test further down
        // match nothing.
        pathcache_sql(nullptr,
                      "UPDATE metadata SET object_id_ext = (SELECT object_id FROM objects WHERE "
                      "role_id_ext = ? AND name LIKE ? ESCAPE '#' ORDER BY object_id LIMIT 1) "
                      "WHERE metadata_id = ? AND EXISTS (SELECT 1 FROM objects WHERE "
                      "role_id_ext = ? AND name LIKE ? ESCAPE '#')",
                      {role, pattern.c_str(), id, role, pattern.c_str()});
    }
    object_free(r);
    // Objects whose rows a reharvest took away lose their summaries too.
    pathcache_sql(nullptr,
                  "UPDATE objects SET tags = '', description = '' WHERE (tags != '' OR "
                  "description != '') AND object_id NOT IN (SELECT object_id_ext FROM metadata)",
                  {});
    r = nullptr;
    pathcache_sql(&r, "SELECT DISTINCT object_id_ext FROM metadata WHERE object_id_ext != 0", {});
    n = db_result_numrecords(r);
    for (long i = 0; i < n && !pathcache_freeing(); i++) {
        const char* id = db_result_string(r, i, 0);
        if (!id)
            continue;
        t_object* t = nullptr;
        // DISTINCT is needed because several files may have given the same tag to one object, each
        // with a row of its own.
        pathcache_sql(&t,
                      "SELECT DISTINCT data FROM metadata WHERE object_id_ext = ? AND class = "
                      "'tag'",
                      {id});
        std::string tags;
        for (long j = 0; j < db_result_numrecords(t); j++) {
            const char* v = db_result_string(t, j, 0);
            tags += v ? v : "";
            tags += ", ";
        }
        if (t)
            object_free(t);
        if (tags.size() > 4095)
            tags.resize(4095);
        if (tags.size() > 2)
            tags.resize(tags.size() - 2);
        pathcache_sql(nullptr, "UPDATE objects SET tags = ? WHERE object_id = ?",
                      {tags.c_str(), id});
        t = nullptr;
        pathcache_sql(&t,
                      "SELECT DISTINCT data FROM metadata WHERE object_id_ext = ? AND class = "
                      "'description'",
                      {id});
        if (db_result_numrecords(t) > 0) {
            const char* v = db_result_string(t, 0, 0);
            pathcache_sql(nullptr, "UPDATE objects SET description = ? WHERE object_id = ?",
                          {v ? v : "", id});
        }
        if (t)
            object_free(t);
    }
    if (r)
        object_free(r);
}

// ---- export and import ----

extern "C" KIV_API void pathcache_exportmetadata(void*, t_symbol*, long ac, t_atom* av)
{
    if (!pathcache_db())
        return;
    std::string file = default_file(ac, av, "exported-metadata.json");
    if (file.empty())
        return;
    t_object* r = nullptr;
    // The whole table is written, IDs included, although the import reads four columns only.
    if (pathcache_sql(&r, "SELECT * FROM metadata", {}) == 0 && r)
        object_method(r, sym("export"), sym(file.c_str()));
    if (r)
        object_free(r);
}

// Adds the rows of an exported file as the user's own, also those a harvest had made, so later
// harvests leave them alone. It does not ask for an open database: without one, add_record queues
// the records.
extern "C" void pathcache_importmetadata(void*, t_symbol*, long ac, t_atom* av)
{
    std::string file = default_file(ac, av, "exported-metadata.json");
    auto* r = (t_object*)object_new_typed(sym("nobox"), sym("sqlite_result"), 0, nullptr);
    if (!r)
        return;
    if (file.empty() || (long)(intptr_t)object_method(r, sym("import"), sym(file.c_str()))) {
        object_free(r);
        return;
    }
    // Columns are found by name, so their order and any extra ones do not matter. An export of
    // this schema has class, data, object_name and object_role_id_ext at 2 to 5, after the two
    // IDs. If one of the four is missing, nothing is imported.
    long col[4] = {-1, -1, -1, -1};
    static const char* const kCols[] = {"class", "data", "object_name", "object_role_id_ext"};
    long fields = db_result_numfields(r);
    for (long i = 0; i < fields; i++) {
        const char* f = db_result_fieldname(r, i);
        for (int k = 0; k < 4; k++)
            if (f && !strcmp(f, kCols[k]))
                col[k] = i;
    }
    for (long c : col) {
        if (c < 0) {
            object_free(r);
            return;
        }
    }
    pathcache_begin();
    while (char** rec = db_result_nextrecord(r)) {
        t_atom a[4];
        atom_setsym(&a[0], sym(rec[col[2]] ? rec[col[2]] : ""));
        // The role goes in as a number and is therefore taken as a role ID. A missing one becomes
        // 0, and metadata_push drops that record.
        atom_setlong(&a[1], rec[col[3]] ? atol(rec[col[3]]) : 0);
        atom_setsym(&a[2], sym(rec[col[0]] ? rec[col[0]] : ""));
        atom_setsym(&a[3], sym(rec[col[1]] ? rec[col[1]] : ""));
        pathcache_addmetadata(nullptr, nullptr, 4, a);
    }
    pathcache_end();
    object_free(r);
}
