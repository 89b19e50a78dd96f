// plugin_imports_test.cpp: every name an object plug-in imports is either
// part of libkiv's interface (bound to its version node) or the C runtime's.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Compares the dynamic symbols each bundle needs, as nm prints them, with the names listed in the
// exports file. One helper loads the list into a set, one runs nm and collects a bundle's strong
// undefined names, and one recognises the sanitizer run-time. The test splits each import at its
// '@' and picks the rule by the version after it: KIV_1 names must be in the list, others must
// carry a GLIBC_ or GCC_ version.
std::set<std::string> interface_names()
{
    std::set<std::string> names;
    std::ifstream in(KIV_EXPORTS_FILE);
    std::string line;
    while (std::getline(in, line)) {
        auto first = line.find_first_not_of(" \t");
        // npos is tested first, because a blank line has no character at first to look at.
        if (first == std::string::npos || line[first] == '#')
            continue;
        names.insert(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
    }
    return names;
}

// "name@version" of every undefined dynamic name the bundle needs; weak
// references (which may stay unresolved) are left out.
std::set<std::string> imports(const std::string& file, bool* ran)
{
    std::set<std::string> out;
    // popen starts a shell, so it succeeds even when nm is missing; the exit status from pclose
    // shows that, and callers must look at ran before using the names.
    FILE* pipe = popen(("nm -D --undefined-only " + file).c_str(), "r");
    *ran = pipe != nullptr;
    if (!pipe)
        return out;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::istringstream row(buffer);
        std::string type, name;
        // Undefined names have no address column, so the first two fields are the type letter and
        // the name.
        row >> type >> name;
        if (type == "U")
            out.insert(name);
    }
    *ran = pclose(pipe) == 0;
    return out;
}

// Under the sanitizers every bundle also calls their run-time, which the
// executable carries, by its plain names.
bool sanitizer_runtime(const std::string& entry)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
    for (const char* prefix : {"__asan_", "__ubsan_", "__lsan_", "__sanitizer_"})
        if (entry.rfind(prefix, 0) == 0)
            return true;
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
    for (const char* prefix : {"__asan_", "__ubsan_", "__lsan_", "__sanitizer_"})
        if (entry.rfind(prefix, 0) == 0)
            return true;
#endif
    (void)entry;
    return false;
}

}  // namespace

TEST(PluginImports, EveryImportIsTheInterfaceOrTheCRuntime)
{
    const std::set<std::string> listed = interface_names();
    // An unreadable file gives an empty set; stopping here avoids one false failure for each KIV_1
    // import.
    ASSERT_FALSE(listed.empty());
    for (const char* bundle : {"ovk", "counter", "metro", "substitute", "prepend", "spray",
                                "flipo", "presk", "labrik", "panel", "catchel", "glent",
                                "tallox", "skoval"}) {
        const std::string file = std::string(KIV_PLUGIN_BUNDLES_DIR) + "/" + bundle + ".kvo/Contents/Linux/" +
                                 bundle + ".so";
        bool ran = false;
        std::set<std::string> names = imports(file, &ran);
        ASSERT_TRUE(ran) << file;
        EXPECT_FALSE(names.empty()) << bundle;
        for (const std::string& entry : names) {
            // An import without '@' gets an empty version and so fails the last branch, unless it
            // belongs to a sanitizer.
            auto at = entry.find('@');
            std::string name = entry.substr(0, at);
            std::string version = at == std::string::npos ? "" : entry.substr(at + 1);
            if (sanitizer_runtime(entry))
                continue;
            if (version == "KIV_1")
                EXPECT_TRUE(listed.count(name)) << bundle << " imports " << name;
            else
                EXPECT_TRUE(version.rfind("GLIBC_", 0) == 0 || version.rfind("GCC_", 0) == 0)
                    << bundle << " imports " << entry;
        }
    }
}
