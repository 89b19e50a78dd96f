// audio_glue_fixture.h: what the audio glue tests share: objects of the glue
// classes made by name and their methods called directly, as an audio
// external does, and byte helpers for the sound files they read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "kiv/kernel.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "params/audio_glue.h"

// A nobox object of the class, freed with the holder.
class GlueObject {
public:
    // The headless start-up leaves out the patcher library's class set-ups.
    explicit GlueObject(const char* classname) : x_((jsoundfile_initclass(), make(classname))) {}
    ~GlueObject()
    {
        if (x_)
            object_free(x_);
    }
    GlueObject(const GlueObject&) = delete;
    GlueObject& operator=(const GlueObject&) = delete;

    t_object* get() const { return x_; }

    // The method as the class registered it, cast to the caller's type.
    template <typename R, typename... A>
    R call(const char* name, A... args) const
    {
        auto fn = (R(*)(t_object*, A...))object_getmethod(x_, gensym(name));
        EXPECT_NE(fn, nullptr) << name;
        if (!fn)
            return R();
        return fn(x_, args...);
    }

private:
    static t_object* make(const char* classname)
    {
        return (t_object*)object_new(gensym("nobox"), gensym(classname));
    }
    t_object* x_;
};

using Bytes = std::string;

inline Bytes be16(uint32_t v) { return Bytes{(char)(v >> 8), (char)v}; }
inline Bytes be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
inline Bytes zeros(size_t n) { return Bytes(n, '\0'); }

inline void write_bytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline Bytes read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder id and name of a file: "absolute" gives the id of a folder by
// absolute path (negative), else one through the path services.
inline short folder_of(const std::string& path, char* name)
{
    short folder = 0;
    char folderpath[PATH_NAME_SIZE];
    std::string dir = path.substr(0, path.rfind('/'));
    strncpy(folderpath, dir.c_str(), sizeof folderpath - 1);
    folderpath[sizeof folderpath - 1] = 0;
    char unused[PATH_NAME_SIZE];
    EXPECT_EQ(path_frompathname(folderpath, &folder, unused), 0) << dir;
    std::string leaf = path.substr(path.rfind('/') + 1);
    strcpy(name, leaf.c_str());
    return folder;
}
