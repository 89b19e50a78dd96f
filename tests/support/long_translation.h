// long_translation.h: a translation of the test's own, read from a real
// table and active while the object lives, that gives each text named a
// translation of 2,000 characters, longer than any fixed buffer a text is
// copied into; and the assist call that shows whether an object's copy of
// such a text stays inside the 512 bytes its caller gives.
#pragma once

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/prefs_internal.h"
#include "files/prefs_home.h"
#include "files/temp_tree.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

class LongTranslation {
public:
    explicit LongTranslation(const std::vector<std::string>& texts)
    {
        std::string table;
        for (const std::string& t : texts)
            table += "\"" + t + "\"," + text() + "\n";
        tree_.folder("translations");
        tree_.folder("translations/xx");
        tree_.file("translations/xx/long.csv", table);
        std::ofstream(home_.folder() + "/translation.kivpref")
            << R"j({"current_translation":"xx (xx)"})j";
        translation_initfrom(posix_folder_id(tree_.path("translations")));
    }
    ~LongTranslation() { translation_reset(); }
    LongTranslation(const LongTranslation&) = delete;
    LongTranslation& operator=(const LongTranslation&) = delete;

    // Every text's translation.
    static std::string text() { return std::string(2000, 'L'); }
    // What a 512-byte buffer holds of it.
    static std::string cut() { return text().substr(0, 511); }

private:
    TempTree tree_;
    PrefsHome home_;
};

// What the object's assist method wrote into a caller's 512 bytes, or
// "<wrote past the buffer>" when it wrote beyond them. box is what the
// caller passes as the box (the object itself for a box class).
inline std::string assist_in_512(t_object* x, void* box, long kind, long index)
{
    const char guard = '\x7f';
    std::vector<char> buffer(512 + 64, guard);
    buffer[0] = 0;
    object_method(x, gensym("assist"), box, (void*)(t_ptr_int)kind, (void*)(t_ptr_int)index,
                  buffer.data());
    for (size_t i = 512; i < buffer.size(); i++)
        if (buffer[i] != guard)
            return "<wrote past the buffer>";
    return std::string(buffer.data(), strnlen(buffer.data(), 512));
}
