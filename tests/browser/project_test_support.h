// project_test_support.h: what the project tests share: the sound-file
// formats the start-up leaves out, and a file's bytes.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "kiv/fileformats.h"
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
