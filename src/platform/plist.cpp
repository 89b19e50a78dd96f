// plist.cpp: reads string values of an XML property list with expat: the
// top-level dictionary's strings, one dictionary of strings under a
// top-level key, and the bundle version.

#include "platform/plist.h"

#include <cstdio>
#include <cstring>
#include <expat.h>

namespace {

struct PlistScan {
    const char* key;
    int depth = 0;          // element depth; the top dictionary is at 2
    bool in_key = false;
    bool in_string = false;
    bool wanted = false;    // the key just read is the one asked for
    bool found = false;
    std::string text;
    std::string value;
    bool done() const { return found; }
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char**)
{
    auto* s = static_cast<PlistScan*>(data);
    s->depth++;
    if (s->found || s->depth != 3)
        return;
    s->text.clear();
    s->in_key = strcmp(name, "key") == 0;
    s->in_string = strcmp(name, "string") == 0 && s->wanted;
    // Any value other than a string ends the wait for the key's value.
    if (!s->in_key && !s->in_string)
        s->wanted = false;
}

void XMLCALL on_end(void* data, const XML_Char*)
{
    auto* s = static_cast<PlistScan*>(data);
    if (!s->found && s->depth == 3) {
        if (s->in_key) {
            s->wanted = s->text == s->key;
        } else if (s->in_string) {
            s->value = s->text;
            s->found = true;
        }
        s->in_key = s->in_string = false;
    }
    s->depth--;
}

void XMLCALL on_text(void* data, const XML_Char* text, int len)
{
    auto* s = static_cast<PlistScan*>(data);
    if ((s->in_key || s->in_string) && s->text.size() < 4096)
        s->text.append(text, (size_t)len);
}

// Feeds the file to a parser set up with the scan's handlers until done()
// says the scan has what it wants; false when the file cannot be read or is
// not well-formed XML.
template <typename Scan>
bool parse_file(const std::string& path, Scan* scan, XML_StartElementHandler start,
                XML_EndElementHandler end, XML_CharacterDataHandler text)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        fclose(f);
        return false;
    }
    XML_SetUserData(parser, scan);
    XML_SetElementHandler(parser, start, end);
    XML_SetCharacterDataHandler(parser, text);
    char buf[4096];
    bool ok = true;
    size_t total = 0;
    // A property list of a bundle is small; a huge file is not one.
    while (ok && !scan->done() && total < (1u << 20)) {
        size_t n = fread(buf, 1, sizeof buf, f);
        total += n;
        ok = XML_Parse(parser, buf, (int)n, n == 0) != XML_STATUS_ERROR;
        if (n == 0)
            break;
    }
    XML_ParserFree(parser);
    fclose(f);
    return ok;
}

// The string entries of one dictionary under a top-level key: the key at
// depth 3, its dictionary at depth 3, the entries at depth 4.
struct DictScan {
    const char* key;
    int depth = 0;
    bool wanted = false;     // the top-level key just read is the one asked for
    bool inside = false;     // within the wanted dictionary
    bool finished = false;
    bool found = false;
    bool in_text = false;
    bool in_key = false;
    bool have_key = false;   // an entry's key waits for its value
    std::string text;
    std::string entry_key;
    std::vector<std::pair<std::string, std::string>>* out;
    bool done() const { return finished; }
};

void XMLCALL dict_start(void* data, const XML_Char* name, const XML_Char**)
{
    auto* s = static_cast<DictScan*>(data);
    s->depth++;
    if (s->finished)
        return;
    if (s->depth == 3 && !s->inside) {
        s->text.clear();
        s->in_key = strcmp(name, "key") == 0;
        s->in_text = s->in_key;
        if (!s->in_key) {
            if (s->wanted && strcmp(name, "dict") == 0)
                s->inside = s->found = true;
            s->wanted = false;
        }
        return;
    }
    if (s->inside && s->depth == 4) {
        s->text.clear();
        s->in_key = strcmp(name, "key") == 0;
        s->in_text = s->in_key || (s->have_key && strcmp(name, "string") == 0);
        // A value of another kind drops its entry.
        if (!s->in_key && !s->in_text)
            s->have_key = false;
    }
}

void XMLCALL dict_end(void* data, const XML_Char*)
{
    auto* s = static_cast<DictScan*>(data);
    if (!s->finished) {
        if (s->depth == 3 && !s->inside && s->in_key) {
            s->wanted = s->text == s->key;
        } else if (s->depth == 3 && s->inside) {
            s->finished = true;  // the wanted dictionary closes
        } else if (s->inside && s->depth == 4 && s->in_text) {
            if (s->in_key) {
                s->entry_key = s->text;
                s->have_key = true;
            } else {
                plist_cut_utf8(&s->entry_key, 255);
                plist_cut_utf8(&s->text, 511);
                s->out->emplace_back(s->entry_key, s->text);
                s->have_key = false;
            }
        }
        if (s->depth == 3 || s->depth == 4)
            s->in_text = s->in_key = false;
    }
    s->depth--;
}

void XMLCALL dict_text(void* data, const XML_Char* text, int len)
{
    auto* s = static_cast<DictScan*>(data);
    if (s->in_text && s->text.size() < 4096)
        s->text.append(text, (size_t)len);
}

// The document types: the top-level key at depth 3, its array at depth 3,
// one dictionary per type at depth 4, its keys and values at depth 5 and the
// strings of its arrays at depth 6.
struct DocTypesScan {
    int depth = 0;
    bool wanted = false;   // the top-level key just read is CFBundleDocumentTypes
    bool inside = false;   // within its array
    bool finished = false;
    bool found = false;
    bool in_dict = false;
    bool in_text = false;
    std::string text;
    std::string entry_key;   // the key the next value belongs to
    std::string array_key;   // the key of the array being read
    PlistDocumentType current;
    std::vector<PlistDocumentType>* out;
    bool done() const { return finished; }
};

void XMLCALL types_start(void* data, const XML_Char* name, const XML_Char**)
{
    auto* s = static_cast<DocTypesScan*>(data);
    s->depth++;
    if (s->finished)
        return;
    s->text.clear();
    s->in_text = false;
    if (s->depth == 3 && !s->inside) {
        s->in_text = strcmp(name, "key") == 0;
        if (!s->in_text) {
            if (s->wanted && strcmp(name, "array") == 0)
                s->inside = s->found = true;
            s->wanted = false;
        }
    } else if (s->inside && s->depth == 4) {
        s->in_dict = strcmp(name, "dict") == 0;
        s->current = PlistDocumentType();
        s->entry_key.clear();
    } else if (s->in_dict && s->depth == 5) {
        s->in_text = strcmp(name, "key") == 0 || strcmp(name, "string") == 0;
        s->array_key = strcmp(name, "array") == 0 ? s->entry_key : std::string();
    } else if (s->in_dict && s->depth == 6) {
        s->in_text = !s->array_key.empty() && strcmp(name, "string") == 0;
    }
}

void XMLCALL types_end(void* data, const XML_Char* name)
{
    auto* s = static_cast<DocTypesScan*>(data);
    if (!s->finished) {
        if (s->depth == 3 && !s->inside && s->in_text) {
            s->wanted = s->text == "CFBundleDocumentTypes";
        } else if (s->depth == 3 && s->inside) {
            s->finished = true;  // the array closes
        } else if (s->in_dict && s->depth == 4) {
            if (!s->current.name.empty() && s->out->size() < 256)
                s->out->push_back(s->current);
            s->in_dict = false;
        } else if (s->in_dict && s->depth == 5) {
            if (strcmp(name, "key") == 0) {
                s->entry_key = s->text;
            } else {
                if (strcmp(name, "string") == 0 && s->entry_key == "CFBundleTypeName") {
                    plist_cut_utf8(&s->text, 255);
                    s->current.name = s->text;
                }
                s->entry_key.clear();
            }
            s->array_key.clear();
        } else if (s->in_dict && s->depth == 6 && s->in_text) {
            plist_cut_utf8(&s->text, 127);
            auto& list = s->array_key == "CFBundleTypeExtensions" ? s->current.extensions
                                                                   : s->current.ostypes;
            if ((s->array_key == "CFBundleTypeExtensions" || s->array_key == "CFBundleTypeOSTypes")
                && list.size() < 64)
                list.push_back(s->text);
        }
        s->in_text = false;
    }
    s->depth--;
}

void XMLCALL types_text(void* data, const XML_Char* text, int len)
{
    auto* s = static_cast<DocTypesScan*>(data);
    if (s->in_text && s->text.size() < 4096)
        s->text.append(text, (size_t)len);
}

}  // namespace

void plist_cut_utf8(std::string* text, size_t max)
{
    if (text->size() <= max)
        return;
    size_t cut = max;
    while (cut > 0 && ((unsigned char)(*text)[cut] & 0xC0) == 0x80)
        cut--;
    text->resize(cut);
}

std::string plist_string(const std::string& path, const char* key)
{
    if (!key)
        return {};
    PlistScan scan;
    scan.key = key;
    bool ok = parse_file(path, &scan, on_start, on_end, on_text);
    return ok && scan.found ? scan.value : std::string();
}

bool plist_stringdictionary(const std::string& path, const char* key,
                            std::vector<std::pair<std::string, std::string>>* out)
{
    if (!key || !out)
        return false;
    std::vector<std::pair<std::string, std::string>> entries;
    DictScan scan;
    scan.key = key;
    scan.out = &entries;
    if (!parse_file(path, &scan, dict_start, dict_end, dict_text) || !scan.found)
        return false;
    *out = std::move(entries);
    return true;
}

uint32_t plist_bundleversion(const std::string& path)
{
    std::string text = plist_string(path, "CFBundleVersion");
    if (text.empty())
        return 0;
    unsigned long fields[3] = {0, 0, 0};
    const unsigned long limits[3] = {255, 15, 15};
    int field = 0;
    bool digit_seen = false;
    for (char c : text) {
        if (c == '.') {
            if (!digit_seen || ++field > 2)
                return 0;
            digit_seen = false;
        } else if (c >= '0' && c <= '9') {
            fields[field] = fields[field] * 10 + (unsigned long)(c - '0');
            if (fields[field] > limits[field])
                return 0;
            digit_seen = true;
        } else {
            return 0;
        }
    }
    if (!digit_seen)
        return 0;
    return (uint32_t)(fields[0] << 24 | fields[1] << 20 | fields[2] << 16);
}

std::string plist_bundleexecutable(const std::string& folder)
{
    std::string name = plist_string(folder + "/Contents/Info.plist", "CFBundleExecutable");
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        size_t slash = folder.rfind('/');
        name = slash == std::string::npos ? folder : folder.substr(slash + 1);
        size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0)
            name.erase(dot);
    }
    return folder + "/Contents/Linux/" + name + ".so";
}

bool plist_documenttypes(const std::string& path, std::vector<PlistDocumentType>* out)
{
    if (!out)
        return false;
    std::vector<PlistDocumentType> types;
    DocTypesScan scan;
    scan.out = &types;
    if (!parse_file(path, &scan, types_start, types_end, types_text) || !scan.found)
        return false;
    *out = std::move(types);
    return true;
}
