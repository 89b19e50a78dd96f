// prefs_home.h: a preferences folder of the test's own. XDG_CONFIG_HOME
// points into a temporary tree while the test runs, so the stores read and
// write real files there and never the user's.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "files/temp_tree.h"

class PrefsHome {
public:
    PrefsHome()
    {
        const char* old = getenv("XDG_CONFIG_HOME");
        had_ = old != nullptr;
        saved_ = old ? old : "";
        config_ = tree.folder("config");
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    ~PrefsHome()
    {
        if (had_)
            setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    PrefsHome(const PrefsHome&) = delete;
    PrefsHome& operator=(const PrefsHome&) = delete;

    // The preferences folder's own path (made on first call) and a file in it.
    std::string folder() const
    {
        std::string kiv = config_ + "/Kiv";
        mkdir(kiv.c_str(), 0700);
        return kiv;
    }
    std::string file(const std::string& name) const { return folder() + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    // The file's bytes; "<missing>" when there is no such file.
    std::string read(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        if (!in)
            return "<missing>";
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    TempTree tree;

private:
    std::string config_, saved_;
    bool had_ = false;
};
