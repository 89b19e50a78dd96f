// jed_owner_closing_test.cpp: the editors a dict and a kist open on their
// text, edited and closed as the user closes them (Ctrl+W, or the window
// manager's close button), with valid, invalid and unchanged text: what the
// owner asks before the window goes and what it keeps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_fixture.h"
#include "kist/kist.h"
#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/loader.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "object/dictobj_internal.h"
#include "shell/alerts_testing.h"
#include "shell/jwind.h"
#include "shell/menus_internal.h"
#include "support/post_capture.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

enum class Close { Keys, Manager };

const char* how_text(Close how) { return how == Close::Keys ? "Ctrl+W" : "the close button"; }

// A step of a case: the text the user leaves in the editor (null: the text
// stays as it was opened), the buttons that answer the questions the close
// brings, the questions asked, and whether the window went.
struct Step {
    const char* text;
    std::vector<std::string> answers;
    std::vector<std::string> asked;
    bool closes;
};

bool has_button(juce::Component* alert, const std::string& label)
{
    for (juce::Component* c : alert->getChildren())
        if (auto* b = dynamic_cast<juce::Button*>(c))
            if (b->getButtonText().toStdString() == label)
                return true;
    return false;
}

// Answers each alert that shows with the next of the buttons named, and
// records its question. An alert past the last answer or without the
// button named is put away unanswered, as Escape would put it away, so a
// test that meets a question it did not expect fails instead of waiting.
class Answers : private juce::Timer {
public:
    // With a picture name, the screen is kept once the first alert has
    // shown for a while, before it is answered.
    explicit Answers(std::vector<std::string> buttons, const char* picture = nullptr)
        : buttons_(std::move(buttons)), picture_(picture)
    {
        startTimer(20);
    }
    ~Answers() override { stopTimer(); }
    const std::vector<std::string>& questions() const { return questions_; }

private:
    void timerCallback() override
    {
        auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        // A click reaches the button later: the alert it answered is left
        // alone until it has gone.
        if (!alert || handled_.getComponent() == alert)
            return;
        if (picture_ && (!alert->isShowing() || ++shown_ < 10))
            return;
        if (picture_)
            viewtest_save_picture(screen_image(), picture_);
        picture_ = nullptr;
        handled_ = alert;
        questions_.push_back(alert->getName().toStdString());
        const size_t i = questions_.size() - 1;
        if (i < buttons_.size() && has_button(alert, buttons_[i]))
            alert->triggerButtonClick(juce::String(buttons_[i]));
        else
            alert->exitModalState(0);
    }
    std::vector<std::string> buttons_;
    std::vector<std::string> questions_;
    const char* picture_;
    int shown_ = 0;
    juce::Component::SafePointer<juce::Component> handled_;
};

class OwnerClosing : public EditorTest {
protected:
    OwnerClosing()
    {
        // Ctrl+W is the Close command of the application's menus.
        sysmenu_setbar(application_menu_bar());
        path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0);
        release_stale_mouse_buttons();
    }
    ~OwnerClosing() override
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            freeobject(*it);
        path_removenamed(0, KIV_PLUGINS_DIR);
        sysmenu_clearbar();
    }

    t_object* make_box(const char* text)
    {
        long ac = 0;
        t_atom* av = nullptr;
        if (atom_setparse(&ac, &av, text) || ac < 1)
            return nullptr;
        auto* made = (t_object*)newinstance(atom_getsym(av), (short)(ac - 1), av + 1);
        sysmem_freeptr(av);
        if (made)
            objects.push_back(made);
        return made;
    }

    // The editor's window is up, in front, and takes the keys.
    bool ready(t_jed* x)
    {
        bool ok = pump_until([&] {
            return x->editor && ed(x).hasKeyboardFocus(true) && server_focus_on(&ed(x)) &&
                   interface_gettopwindow() == x->wind && window_settled(((t_jwind*)x->wind)->window);
        });
        if (!ok)
            ADD_FAILURE() << "the editor's window never took the keys: focus "
                          << ed(x).hasKeyboardFocus(true) << ", on the server "
                          << server_focus_on(&ed(x)) << ", in front "
                          << (interface_gettopwindow() == x->wind) << ", active "
                          << ((t_jwind*)x->wind)->window->isActiveWindow();
        return ok;
    }

    // The user replaces the whole text, as typing over a selection does.
    void retype(t_jed* x, const char* text)
    {
        ed(x).selectAll();
        ed(x).insertTextAtCaret(juce::String::fromUTF8(text));
    }

    void close(t_jed* x, Close how)
    {
        if (how == Close::Keys) {
            ASSERT_EQ(run_command("xdotool key --clearmodifiers ctrl+w"), 0);
        } else {
            juce::ComponentPeer* peer = ((t_jwind*)x->wind)->window->getPeer();
            ASSERT_NE(peer, nullptr);
            auto id = (unsigned long)(juce::pointer_sized_uint)peer->getNativeHandle();
            ASSERT_EQ(run_command("wmctrl -i -c " + std::to_string(id)), 0);
        }
    }

    // Runs the steps on the editor the owner keeps in `editor`: each one
    // edits, closes and waits until the window went or every question was
    // answered.
    void run_steps(t_object* const& editor, const std::vector<Step>& steps, Close how,
                   const char* picture)
    {
        for (size_t i = 0; i < steps.size(); i++) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const Step& s = steps[i];
            auto* x = (t_jed*)editor;
            ASSERT_NE(x, nullptr);
            // Back from a question, the user clicks into the text to go on
            // with it: the toolkit may not have taken the focus back from
            // the alert it put away.
            if (i > 0) {
                ASSERT_TRUE(pump_until([] { return !juce::Component::getCurrentlyModalComponent(); }));
                ASSERT_TRUE(pointer_to(&ed(x), true));
            }
            ASSERT_TRUE(ready(x));
            if (s.text)
                retype(x, s.text);
            // The first question as it shows, over the edited text.
            Answers answers(s.answers, i == 0 && !s.asked.empty() ? picture : nullptr);
            ASSERT_NO_FATAL_FAILURE(close(x, how));
            if (s.closes) {
                ASSERT_TRUE(pump_until([&] { return editor == nullptr; }))
                    << answers.questions().size() << " questions asked";
            } else {
                ASSERT_TRUE(pump_until([&] { return answers.questions().size() >= s.asked.size(); }));
                // The last answer keeps the window: it is still there once the
                // alert has gone.
                ASSERT_TRUE(pump_until([] { return !juce::Component::getCurrentlyModalComponent(); }));
                settle();
                EXPECT_NE(editor, nullptr);
            }
            EXPECT_EQ(answers.questions(), s.asked);
        }
        ASSERT_TRUE(pump_until(window_manager_caught_up));
    }

    std::vector<t_object*> objects;
};

std::vector<std::string> errors_of(const PostCapture& posts)
{
    std::vector<std::string> out;
    for (const PostedLine& l : posts.lines())
        if (l.kind == POST_KIND_ERROR)
            out.push_back(l.text);
    return out;
}

// The dictionary as compact JSON-like text: key, then its values.
std::string dict_text(t_dictionary* d)
{
    std::string out;
    long n = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; i < n; i++) {
        long ac = 0;
        t_atom* av = nullptr;
        dictionary_getatoms(d, keys[i], &ac, &av);
        out += std::string(out.empty() ? "" : "; ") + keys[i]->name;
        for (long j = 0; j < ac; j++)
            out += " " + std::to_string((long long)atom_getlong(av + j));
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
    return out;
}

// The collection's elements, one "keys, data" line each.
std::string kist_rows(t_xkist* d)
{
    std::string out;
    for (t_kelem* e = d->head; e; e = e->next) {
        if (e->flags & KELEM_INDEX)
            out += std::to_string((long long)e->index);
        out += ",";
        for (long i = 0; i < (long)e->count; i++)
            out += std::string(" ") + atom_getsym(e->atoms + i)->name;
        out += ";";
    }
    return out;
}

const char* const kStop = "Stop and Fix Problem";
const char* const kDiscard = "Discard Changes and Continue";
const char* const kCannotParse = "Cannot Parse JSON: Please Fix The Errors";

}  // namespace

// A dict's editor: valid JSON replaces the content without a question;
// invalid JSON asks, and keeps the window for fixing or closes without
// taking it; an unchanged text closes without a word.
TEST_F(OwnerClosing, TheDictEditorTakesValidTextAndAsksAboutInvalidText)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* content;  // after the window went
        std::vector<std::string> errors;
        const char* picture;
    } cases[] = {
        {"valid", {{"{ \"b\" : 2, \"c\" : [ 3, 4 ] }", {}, {}, true}}, "b 2; c 3 4", {}, nullptr},
        {"invalid",
         {{"{ \"b\" : ", {kStop}, {kCannotParse}, false},
          {nullptr, {kDiscard}, {kCannotParse}, true}},
         "a 1",
         {"unable to parse dictionary from the editor window"},
         "dict-editor-closing.png"},
        {"unchanged", {{nullptr, {}, {}, true}}, "a 1", {}, nullptr},
    };
    for (Close how : {Close::Keys, Close::Manager}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", closed with " + how_text(how));
            t_object* d = make_box("dict owner_closing_dict");
            ASSERT_NE(d, nullptr);
            auto* x = (t_dictobj*)d;
            dictionary_clear(x->dictionary);
            dictionary_appendlong(x->dictionary, gensym("a"), 1);
            PostCapture posts;
            object_method(d, gensym("edit"));
            ASSERT_NE(x->editor, nullptr);
            // The editor shows the content as JSON, asks nothing on closing
            // by itself, and is named for what it edits.
            EXPECT_STREQ(object_attr_getsym(x->editor, gensym("title"))->name, "Dictionary Editor");
            EXPECT_EQ(object_attr_getchar(x->editor, gensym("scratch")), 1);
            EXPECT_TRUE(text((t_jed*)x->editor).contains("\"a\" : 1")) << text((t_jed*)x->editor);
            ASSERT_NO_FATAL_FAILURE(
                run_steps(x->editor, c.steps, how, how == Close::Keys ? c.picture : nullptr));
            EXPECT_EQ(dict_text(x->dictionary), c.content);
            EXPECT_EQ(errors_of(posts), c.errors);
            freeobject(d);
            objects.pop_back();
        }
    }
}

// A kist's editor: every line is checked before the store question, so a
// bad line asks first (and "Stop and Fix Problem" keeps the window); what
// is stored is read back; an unchanged text closes without a question.
TEST_F(OwnerClosing, TheKistEditorChecksEachLineBeforeItAsksToStore)
{
    const std::string store = "Store changes to \"owner_closing_kist\" before closing?";
    const std::string comma = "Missing comma: Please Fix The Error";
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* rows;  // after the window went
        std::vector<std::string> errors;
        const char* picture;
    } cases[] = {
        {"valid", {{"1, a;\r2, b;\r3, c;\r", {"Save"}, {store}, true}}, "1, a;2, b;3, c;", {}, nullptr},
        {"a bad line after valid ones",
         {{"1, a;\r2, b;\r9 nine;\r", {kStop}, {comma}, false},
          {nullptr, {"Ignore Problem and Continue", "Save"}, {comma, store}, true}},
         "1, a;2, b;",
         {"owner_closing_kist: errors in text file in line 3"},
         "kist-editor-closing.png"},
        {"a bad first line",
         {{"1 a b;\r", {"Ignore Problem and Continue", "Don't Save"}, {comma, store}, true}},
         "1, a;2, b;",
         {},
         nullptr},
        {"unchanged", {{nullptr, {}, {}, true}}, "1, a;2, b;", {}, nullptr},
    };
    for (Close how : {Close::Keys, Close::Manager}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", closed with " + how_text(how));
            t_object* k = make_box("kist owner_closing_kist 1");
            ASSERT_NE(k, nullptr);
            auto* shared = ((t_kist*)k)->data;
            for (const char* row : {"1 a", "2 b"}) {
                long ac = 0;
                t_atom* av = nullptr;
                ASSERT_EQ(atom_setparse(&ac, &av, row), 0);
                typedmess(k, gensym("list"), (short)ac, av);
                sysmem_freeptr(av);
            }
            PostCapture posts;
            object_method(k, gensym("open"));
            ASSERT_NE(shared->editor, nullptr);
            EXPECT_EQ(text((t_jed*)shared->editor), "1, a;\r2, b;\r");
            ASSERT_NO_FATAL_FAILURE(run_steps(shared->editor, c.steps, how,
                                              how == Close::Keys ? c.picture : nullptr));
            EXPECT_EQ(kist_rows(shared), c.rows);
            EXPECT_EQ(errors_of(posts), c.errors);
            freeobject(k);
            objects.pop_back();
        }
    }
}

// The kist's closing check, asked by the real editor as its window closes,
// for each kind of bad line (the alerts answered from the test queue); then
// storing on close and saving from the editor, which both read the text
// back into the collection.
TEST_F(OwnerClosing, TheKistClosingCheckNamesEachKindOfBadLine)
{
    // A question the test queue does not answer shows for real: it is put
    // away and named, so the test fails instead of waiting.
    Answers unexpected({});
    t_object* k = make_box("kist 100%_sure 1");
    ASSERT_NE(k, nullptr);
    t_atom row[2];
    atom_setlong(row, 1);
    atom_setsym(row + 1, gensym("a"));
    typedmess(k, gensym("list"), 2, row);
    object_method(k, gensym("open"));
    t_object* shared = gensym("100%_sure")->thing;
    ASSERT_NE(shared, nullptr);
    auto* data = (t_xkist*)shared;
    // The editor was made with the shared data as owner, its title and text.
    auto* ed = (t_jed*)data->editor;
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->owner, shared);
    EXPECT_EQ(object_attr_getsym(ed, gensym("title")), gensym("100%_sure"));
    EXPECT_EQ(text(ed), "1, a;\r");
    struct Case {
        const char* text;
        std::vector<short> answers;
        std::vector<std::string> alerts;
        short result;
    } cases[] = {
        {"1 a b;\r", {3, 1},
         {"Missing comma: Please Fix The Error\nError is on line 1",
          "Store changes to \"100%_sure\" before closing?\n"},
         3},
        {"1 a b;\r", {1}, {"Missing comma: Please Fix The Error\nError is on line 1"}, 4},
        {"1, a\\, b;\r", {2}, {"Store changes to \"100%_sure\" before closing?\n"}, 3},
        {"1, a;\r2, b, c;\r", {3, 3},
         {"Two commas: This is probably going to cause problems\nError is on line 2",
          "Store changes to \"100%_sure\" before closing?\n"},
         4},
        {"1.5, a;\r", {3, 1},
         {"Key is a float: The key must be an int or a symbol\nError is on line 1",
          "Store changes to \"100%_sure\" before closing?\n"},
         3},
        {"1, a\r", {3, 1},
         {"Missing semicolon: Please Fix The Error\nError is on line 1",
          "Store changes to \"100%_sure\" before closing?\n"},
         3},
        {"1, a; b;\r", {3, 1},
         {"Two semicolons: This is probably going to cause problems\nError is on line 1",
          "Store changes to \"100%_sure\" before closing?\n"},
         3},
    };
    // What the editor answers its window before it closes.
    auto okclose = [&] {
        char prompt[512] = "";
        short result = 0;
        object_method(ed, gensym("okclose"), prompt, &result);
        return result;
    };
    for (const Case& c : cases) {
        alerts_testing_clear();
        for (short a : c.answers)
            alerts_testing_push(a);
        retype(ed, c.text);
        EXPECT_EQ(okclose(), c.result) << c.text;
        std::vector<std::string> got;
        for (long i = 0; i < alerts_testing_count(); i++)
            got.push_back(alerts_testing_text(i));
        EXPECT_EQ(got, c.alerts) << c.text;
    }
    // Storing on close reads the text back: the window asks as it closes.
    alerts_testing_clear();
    alerts_testing_push(1);
    retype(ed, "2, b c;\r3, d;\r");
    object_method(k, gensym("wclose"));
    EXPECT_EQ(alerts_testing_count(), 1);
    EXPECT_EQ(data->editor, nullptr);
    EXPECT_EQ(kist_rows(data), "2, b c;3, d;");
    // Saving from the editor replaces the data and takes the file's name;
    // the editor writes the file itself.
    object_method(k, gensym("open"));
    ed = (t_jed*)data->editor;
    ASSERT_NE(ed, nullptr);
    retype(ed, "7, seven;\r");
    EXPECT_EQ(jed_saveto(ed, "saved.txt", folder, 0), 0);
    EXPECT_EQ(object_attr_getsym(k, gensym("filename")), gensym("saved.txt"));
    EXPECT_EQ(kist_rows(data), "7, seven;");
    EXPECT_EQ(read("saved.txt"), "7, seven;\n");
    EXPECT_TRUE(unexpected.questions().empty()) << unexpected.questions()[0];
    alerts_testing_clear();
}
