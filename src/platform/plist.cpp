// plist.cpp: reads string values of an XML property list with expat. Only
// the top-level dictionary is looked at: bundles keep the keys the system
// asks for there.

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

}  // namespace

std::string plist_string(const std::string& path, const char* key)
{
    if (!key)
        return {};
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return {};
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        fclose(f);
        return {};
    }
    PlistScan scan;
    scan.key = key;
    XML_SetUserData(parser, &scan);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_text);
    char buf[4096];
    bool ok = true;
    size_t total = 0;
    // A property list of a bundle is small; a huge file is not one.
    while (ok && !scan.found && total < (1u << 20)) {
        size_t n = fread(buf, 1, sizeof buf, f);
        total += n;
        ok = XML_Parse(parser, buf, (int)n, n == 0) != XML_STATUS_ERROR;
        if (n == 0)
            break;
    }
    XML_ParserFree(parser);
    fclose(f);
    return ok && scan.found ? scan.value : std::string();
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
