// editor_fixture.h: text editor windows as the tests drive them: made
// hidden or shown, their frame laid out at a size, files laid out in a
// folder of the test's own, and owner classes that record what they hear.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/kernel.h"
#include "tools/code_editor.h"
#include "tools/error_marks.h"
#include "tools/find_bar.h"
#include "tools/jed.h"

// An owner that records "edclose" and "edsave", and answers "getsyntax"
// with `syntax` when it is set.
struct t_recordingowner {
    t_object ob;
    t_symbol* syntax;
    long edsaveanswer;
    long closes;
    long saves;
    std::string* closedtext;
    std::string* savedtext;
    long setrectanswer;
    double setrect[4];
    std::string* status;
};

t_recordingowner* recordingowner_new(bool answerssyntax, bool saves, bool rects = false,
                                     bool status = false);
void recordingowner_free(t_recordingowner* o);

struct EditorTest : ::testing::Test {
    EditorTest();
    ~EditorTest() override;
    // A hidden editor (owner optional) whose frame is laid out at that size.
    t_jed* make(t_object* owner = nullptr, int width = 640, int height = 480);
    JedCodeEditorComponent& ed(t_jed* x) { return x->editor->getEditor(); }
    juce::String text(t_jed* x) { return x->editor->getDocument().getAllContent(); }
    void settext(t_jed* x, const char* t) { jed_settext(x, t, gensym("utf-8")); }
    // The editor that jed_openfile made for a file of the folder, or null.
    t_jed* open(const std::string& name);
    std::string read(const std::string& name);

    TempTree tree;
    short folder = 0;
    std::vector<t_jed*> made;
};
