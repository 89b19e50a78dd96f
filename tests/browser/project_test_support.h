// project_test_support.h: what the project tests share: the sound-file
// formats the start-up leaves out, a file's bytes, and a stand-in for the
// outside "workspace" class.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/classes.h"
#include "kiv/fileformats.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"

// The start-up formats have no sound files: the tests register theirs once.
inline void register_audio_formats()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    fileformat_add(gensym(".aif"), gensym("AIFF"), 0, nullptr, gensym("audiofile"));
    fileformat_add(gensym(".wav"), gensym("WAVE"), 0, nullptr, gensym("audiofile"));
}

// A file's bytes; "<missing>" when it cannot be read.
inline std::string read_file(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "<missing>";
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What the stand-in "workspace" was asked to reveal, as "folder | name".
inline std::vector<std::string>& workspace_reveals()
{
    static std::vector<std::string> reveals;
    return reveals;
}

// Registers, once, a "workspace" class that records what it is asked to
// reveal instead of starting the desktop's file manager; the record starts
// empty.
inline void workspace_standin()
{
    static t_class* c = nullptr;
    if (!c) {
        struct Methods {
            static void* make() { return object_alloc(c); }
            static void* reveal(t_object*, t_ptr_int path, const char* name)
            {
                char full[PATH_NAME_SIZE] = "";
                path_topathname((short)path, "", full);
                workspace_reveals().push_back(std::string(full) + " | " + (name ? name : ""));
                return nullptr;
            }
        };
        c = class_new("workspace", (method)Methods::make, nullptr, (long)sizeof(t_object),
                      nullptr, 0, 0);
        class_addmethod(c, (method)Methods::reveal, "revealinfinder", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    workspace_reveals().clear();
}
