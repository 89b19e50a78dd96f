// private_home.h: every test process keeps its home, settings and data in a
// folder of its own, removed when the process ends. CTest runs the tests at
// once, one process each, and the tests that write the settings folder (the
// preferences, the MIDI drivers' port files) would otherwise rewrite one
// another's files between a write and the read that checks it. The
// framework's temporary folder (`::testing::TempDir()`) lies inside it. A death
// test's child, started again from the binary, keeps its parent's folder.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace private_home {

constexpr const char* kVariable = "KIV_TEST_PRIVATE_HOME";

inline std::string& made()
{
    static std::string folder;
    return folder;
}

inline void remove_made()
{
    std::error_code ec;
    std::filesystem::remove_all(made(), ec);
}

// Call before the start-up reads any of these folders. Removed at exit,
// after the handlers the start-up registers, which may still write there.
inline void enter()
{
    if (getenv(kVariable))
        return;
    std::error_code ec;
    std::string folder = (std::filesystem::temp_directory_path(ec) / "kivtest-home-XXXXXX").string();
    if (ec || !mkdtemp(folder.data()))
        return;
    made() = folder;
    setenv(kVariable, folder.c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/.local/share").c_str(), 1);
    // The test framework's temporary folder, where tests keep files by a
    // fixed name: ours too, so a suite running beside another (the
    // sanitizer build's, say) never shares such a file, and none is left.
    std::string temp = folder + "/tmp/";
    if (mkdir(temp.c_str(), 0700) == 0)
        setenv("TEST_TMPDIR", temp.c_str(), 1);
    // The runtime folder, where local sockets go: ours, 0700.
    std::string runtime = folder + "/run";
    if (mkdir(runtime.c_str(), 0700) == 0 && chmod(runtime.c_str(), 0700) == 0)
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    atexit(remove_made);
}

}  // namespace private_home
