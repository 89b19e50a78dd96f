// refpage_fixture.h: what the reference page tests share: the fixture
// folder, reading a file whole, and a page as the page writer writes it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "docs/refpage.h"
#include "kiv/kernel.h"

inline const std::string& refpage_fixtures()
{
    static const std::string folder = std::string(KIV_FIXTURES_DIR) + "/refpage";
    return folder;
}

inline std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline t_xmltree_document* new_document()
{
    return (t_xmltree_document*)object_new(gensym("nobox"), gensym("xmltree_document"));
}

// The page as written to a file of its own, in a folder made for it.
inline std::string written(t_xmltree_document* doc)
{
    char folder[] = "/tmp/kiv-refpage-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    short path = 0;
    char leaf[512];
    EXPECT_EQ(path_frompathname(folder, &path, leaf), 0);
    EXPECT_EQ(object_refpage_write(doc, path, "page.kivref.xml"), 0);
    const std::string file = std::string(folder) + "/page.kivref.xml";
    std::string out = file_text(file);
    std::remove(file.c_str());
    rmdir(folder);
    return out;
}

// Compares with a golden file; KIV_REFPAGE_GOLDEN set writes it instead, for
// a person to read before it is kept.
inline void expect_golden(const std::string& text, const char* name)
{
    const std::string path = refpage_fixtures() + "/" + name;
    if (getenv("KIV_REFPAGE_GOLDEN"))
        std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(text, file_text(path)) << name;
}
