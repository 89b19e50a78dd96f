// exports_test.cpp: libkiv.so exports exactly the interface listed in the
// repository, under libkiv's own version node.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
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

}  // namespace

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
