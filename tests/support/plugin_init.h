// plugin_init.h: the application's extensions folder and init declarations,
// as the application sets them up, for tests that make plug-in objects by
// class name so the real bundles load.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "kernel/creation_internal.h"

// The "kiv objectfile NAME FILE;" lines of an init file, declared as the
// application object declares them; the number declared.
inline int declare_init_file(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    int declared = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string receiver, selector, object, file;
        words >> receiver >> selector >> object >> file;
        if (receiver != "kiv" || selector != "objectfile" || file.empty())
            continue;
        if (file.back() == ';')
            file.pop_back();
        nametab_add(gensym(object.c_str()), gensym(file.c_str()), nullptr);
        declared++;
    }
    return declared;
}

// The bundles' init files and the names each declares.
struct PluginInitFile {
    const char* file;
    int names;
};
constexpr PluginInitFile kPluginInitFiles[] = {
    {"ovk-objectmappings.txt", 29},
    {"metro-objectmappings.txt", 2},
    {"flipo-objectmappings.txt", 1},
    {"presk-objectmappings.txt", 1},
    {"labrik-objectmappings.txt", 1},
    {"glent-objectmappings.txt", 1},
    {"tallox-objectmappings.txt", 2},
    {"skoval-objectmappings.txt", 1},
};

// Declares every init file once per process; false when one declares other
// than its names.
inline bool declare_plugin_init_files()
{
    static const bool declared = [] {
        bool all = true;
        for (const PluginInitFile& f : kPluginInitFiles)
            all = declare_init_file(std::string(KIV_INIT_DIR) + "/" + f.file) == f.names && all;
        return all;
    }();
    return declared;
}
