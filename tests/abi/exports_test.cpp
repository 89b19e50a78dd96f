// exports_test.cpp: libkiv.so exports exactly the interface listed in the
// repository, under libkiv's own version node.

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> listed_names()
{
    std::set<std::string> names;
    std::ifstream in(KIV_EXPORTS_FILE);
    std::string line;
    while (std::getline(in, line)) {
        auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        names.insert(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
    }
    return names;
}

// Runs nm over the library and keeps the defined dynamic names with the
// version each carries.
std::set<std::string> exported_names(std::set<std::string>* versions)
{
    std::set<std::string> names;
    std::string command = std::string("nm -D --defined-only ") + KIV_LIBKIV_PATH;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char buffer[4096];
    while (std::fgets(buffer, sizeof(buffer), pipe)) {
        std::istringstream row(buffer);
        std::string address, type, name;
        row >> address >> type >> name;
        if (type == "A")  // the version node itself
            continue;
        auto at = name.find('@');
        if (at != std::string::npos) {
            versions->insert(name.substr(name.find_first_not_of('@', at)));
            name = name.substr(0, at);
        }
        names.insert(name);
    }
    pclose(pipe);
    return names;
}

// The header whose functions have C++ linkage: the toolkit interop.
const char* const kInteropHeader = "juce_interop.h";

// The functions the interface headers mark KIV_API, by their symbol names (an
// assembler label names the symbol when the C name differs); with `interop`,
// the C++ functions of the interop header by their plain names instead.
std::set<std::string> declared_names(bool interop = false)
{
    std::set<std::string> names;
    const std::regex declaration(R"re(KIV_API\s[^;{]*?(\w+)\s*\(([^;{]*?)\)\s*(?:__asm__\("(\w+)"\))?)re");
    for (const auto& entry : std::filesystem::directory_iterator(KIV_INTERFACE_DIR)) {
        if (entry.path().extension() != ".h")
            continue;
        if ((entry.path().filename() == kInteropHeader) != interop)
            continue;
        // Macro definitions (the KIV_API mark itself, a bundle's entry point)
        // declare nothing libkiv exports.
        std::ifstream in(entry.path());
        std::string text, line;
        bool in_macro = false;
        while (std::getline(in, line)) {
            auto first = line.find_first_not_of(" \t");
            bool directive = first != std::string::npos && line[first] == '#';
            bool continued = !line.empty() && line.back() == '\\';
            if (!directive && !in_macro)
                text += line + "\n";
            in_macro = (directive || in_macro) && continued;
        }
        for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it)
            names.insert((*it)[3].matched ? (*it)[3].str() : (*it)[1].str());
    }
    return names;
}

// The listed C++ symbol names, each by the plain name of its function.
std::set<std::string> listed_cxx_functions()
{
    std::set<std::string> names;
    for (const auto& name : listed_names()) {
        if (name.compare(0, 2, "_Z") != 0)
            continue;
        int status = 0;
        char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
        EXPECT_EQ(status, 0) << name << " is listed but is no C++ symbol name";
        if (plain) {
            std::string text = plain;
            names.insert(text.substr(0, text.find('(')));
            std::free(plain);
        }
    }
    return names;
}

}  // namespace

// The toolkit interop has C++ linkage: its functions are listed by their
// mangled names, one for each function the header declares.
TEST(Exports, EveryToolkitFunctionIsListedByItsSymbolName)
{
    const auto declared = declared_names(true);
    ASSERT_FALSE(declared.empty());
    EXPECT_EQ(listed_cxx_functions(), declared);
}

// A function declared for plug-ins but missing from the list would be hidden
// by the version script, and a plug-in using it would fail to load.
TEST(Exports, EveryFunctionTheHeadersDeclareIsListed)
{
    const auto listed = listed_names();
    const auto declared = declared_names();
    ASSERT_GT(declared.size(), 100u);
    for (const auto& name : declared)
        EXPECT_TRUE(listed.count(name)) << name << " is declared KIV_API but not listed";
}

TEST(Exports, LibraryExportsExactlyTheListedInterface)
{
    std::set<std::string> versions;
    const auto listed = listed_names();
    const auto exported = exported_names(&versions);
    ASSERT_FALSE(listed.empty());
    ASSERT_FALSE(exported.empty());
    for (const auto& name : listed)
        EXPECT_TRUE(exported.count(name)) << name << " is listed but not exported";
    for (const auto& name : exported)
        EXPECT_TRUE(listed.count(name)) << name << " is exported but not listed";
    EXPECT_EQ(versions, std::set<std::string>{"KIV_1"});
}
