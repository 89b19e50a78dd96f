// loader_bundles.h: the loader's test bundles copied into a test's own
// folder, and that folder on the search path for the test's duration.
#pragma once

#include <filesystem>
#include <string>

#include "files/temp_tree.h"
#include "kiv/pathlists.h"

// A copy of bundle NAME.kvo in the tree's folder; "" when it cannot be made.
inline std::string copy_test_bundle(const TempTree& tree, const std::string& name,
                                    const std::string& folder = "")
{
    namespace fs = std::filesystem;
    std::error_code err;
    const std::string to = tree.path(folder.empty() ? name + ".kvo" : folder + "/" + name + ".kvo");
    fs::copy(std::string(KIV_LOADER_BUNDLES_DIR) + "/" + name + ".kvo", to,
             fs::copy_options::recursive, err);
    return err ? std::string() : to;
}

// Puts a folder on the search list and takes it off again.
class OnSearchPath {
public:
    explicit OnSearchPath(const std::string& folder) : folder_(folder)
    {
        added_ = path_addnamed(PATHLIST_SEARCH, folder_.c_str(), 0, 0) == 0;
    }
    ~OnSearchPath()
    {
        if (added_)
            path_removenamed(0, folder_.c_str());
    }
    OnSearchPath(const OnSearchPath&) = delete;
    OnSearchPath& operator=(const OnSearchPath&) = delete;
    bool added() const { return added_; }

private:
    std::string folder_;
    bool added_ = false;
};
