// post_capture.h: collects what the posting functions hand to the console,
// so tests assert exact texts.
#pragma once

#include <string>
#include <vector>

#include "kiv/base.h"

struct PostedLine {
    t_object* obj;
    long kind;
    std::string text;
    // The posting object's class name when it posted ("" without one): the
    // object may be gone by the time a test looks.
    std::string classname;
    // The name the console shows for it: its "postname" when it gives one,
    // else its class name.
    std::string consolename;
};

// Captures from construction to destruction; captures do not nest.
class PostCapture {
public:
    PostCapture();
    ~PostCapture();
    PostCapture(const PostCapture&) = delete;
    PostCapture& operator=(const PostCapture&) = delete;

    const std::vector<PostedLine>& lines() const { return lines_; }
    std::vector<std::string> texts() const;
    void clear() { lines_.clear(); }

private:
    static void observe(void* self, t_object* obj, long kind, const char* text);
    std::vector<PostedLine> lines_;
};
