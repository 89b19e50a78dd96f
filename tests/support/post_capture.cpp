// post_capture.cpp: the test sink over the posting layer's observer.

#include "support/post_capture.h"

#include <mutex>

#include "kernel/post_internal.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

namespace {
// Keeps each posted line as a PostedLine while a PostCapture is the posting layer's observer, with
// this lock letting one post append at a time.
std::mutex s_capture_lock;
}

PostCapture::PostCapture() { post_setobserver(&PostCapture::observe, this); }

PostCapture::~PostCapture() { post_setobserver(nullptr, nullptr); }

std::vector<std::string> PostCapture::texts() const
{
    std::vector<std::string> out;
    for (const auto& line : lines_)
        out.push_back(line.text);
    return out;
}

void PostCapture::observe(void* self, t_object* obj, long kind, const char* text)
{
    std::lock_guard<std::mutex> hold(s_capture_lock);
    // Looked up while the object is still there, since a test may read the line after it is freed.
    t_symbol* name = obj ? object_classname(obj) : nullptr;
    std::string shown = name ? name->name : "";
    if (method m = obj ? object_getmethod(obj, gensym("postname")) : nullptr) {
        t_symbol* given = nullptr;
        ((void (*)(t_object*, t_symbol**))m)(obj, &given);
        // A null or empty postname leaves the class name in place.
        if (given && given->name[0])
            shown = given->name;
    }
    static_cast<PostCapture*>(self)->lines_.push_back(
        {obj, kind, text, name ? name->name : "", shown});
}
