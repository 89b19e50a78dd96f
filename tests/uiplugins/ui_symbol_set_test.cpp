// ui_symbol_set_test.cpp: the plug-ins' patcher symbol set against the
// application's. Both are read from the lists their variables are made from.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> plugin_set()
{
    std::vector<std::string> names;
#define UI_SYM(var, text) names.push_back(text);
#include "common/ui_syms.def"
#undef UI_SYM
    return names;
}

// The application interns "position" after "patching_rect" and holds "set"
// in the kernel's variable, after "rgba".
std::vector<std::string> application_set()
{
    std::vector<std::string> names;
#define JPATCHER_SYM(var, text)            \
    names.push_back(text);                 \
    if (names.back() == "patching_rect")   \
        names.push_back("position");       \
    if (names.back() == "rgba")            \
        names.push_back("set");
#include "patcher/patcher_syms.def"
#undef JPATCHER_SYM
    return names;
}

bool holds(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

TEST(UiSymbolSet, SharesItsNamesWithTheApplicationInTheSameOrder)
{
    const std::vector<std::string> plugin = plugin_set();
    const std::vector<std::string> app = application_set();
    ASSERT_EQ(plugin.size(), 188u);

    std::vector<std::string> shared, keys, app_only;
    for (const std::string& n : plugin) {
        if (holds(app, n))
            shared.push_back(n);
        else if (n.rfind("key_", 0) == 0)
            keys.push_back(n);
        else
            ADD_FAILURE() << n << " is in neither set's expected share";
    }
    for (const std::string& n : app)
        if (!holds(plugin, n))
            app_only.push_back(n);
    EXPECT_EQ(shared.size(), 165u);
    EXPECT_EQ(keys.size(), 23u);
    EXPECT_EQ(app_only, (std::vector<std::string>{
                            "redrawcontents", "inletoutlet", "savefilepath", "showcaption",
                            "hidecaption", "editing_bgcolor", "hide", "show", "move", "offset",
                            "respondtoclick", "topview", "bcut", "bcopy", "bpaste", "bpastepic",
                            "bclear", "bundo", "bredo", "wantstab", "underline", "justification"}));

    // The shared names stand in the same relative order in both.
    std::vector<std::string> app_shared;
    for (const std::string& n : app)
        if (holds(plugin, n))
            app_shared.push_back(n);
    EXPECT_EQ(shared, app_shared);
}
