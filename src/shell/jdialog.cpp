// jdialog.cpp: the one place the system shows its modal file, folder, text
// and name-and-password dialogs, so one switch can keep all of them off the
// screen for automated runs.

#include "shell/jdialog.h"

#include <cstring>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/dialogs.h"
#include "toolkit/utf8_text.h"

// Puts up the system's file, folder and text dialogs through the cocoa_utils calls, and builds a
// JUCE dialog of its own for a name and password. The dialog calls test the suppress switch before
// they open anything and then give their cancelled result. For a name and password, the starting
// texts are copied to temporary buffers, shown by the content component in a modal window, and
// copied back to the caller only after a confirmation. Temporary copies of the credentials are
// wiped on the way.
long g_kiv_testing_dialogsuppress = 0;

namespace {

// Overwrites memory the compiler may not skip, for credentials.
void wipe(void* p, size_t n)
{
    // Writes through a volatile pointer must be carried out, even when the buffer is freed right
    // afterwards and nothing reads it again.
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    while (n--)
        *b++ = 0;
}

// Copies the editor's text into the buffer (at most size - 1 bytes, cut on
// a character boundary, terminated) and wipes the temporary copies.
void take_text(juce::TextEditor& editor, char* out, size_t size)
{
    // size must be at least 1, since size - 1 would wrap round at 0; the caller tests this first.
    juce::String text = editor.getText();
    const char* utf8 = text.toRawUTF8();
    size_t n = strlen(utf8);
    // utf8[n] is the first byte left out. If it continues a character, n moves back to that
    // character's first byte. With size 4 and "ab" followed by a three-byte character, n starts at
    // 3, finds a continuation byte, drops to 2 and stops there, so "ab" is copied.
    if (n > size - 1) {
        n = size - 1;
        while (n > 0 && ((unsigned char)utf8[n] & 0xC0) == 0x80)
            n--;
    }
    memcpy(out, utf8, n);
    out[n] = 0;
    // The string is ours alone here; its bytes must not stay in freed memory.
    if (text.getReferenceCount() == 1)
        wipe(const_cast<char*>(utf8), strlen(utf8));
}

// Clearing drops the undo history too, which holds what was typed.
void clear_editor(juce::TextEditor& editor) { editor.clear(); }

// The name-and-password dialog's content (430 x 220).
class NameAndPasswordContentComponent : public juce::Component {
public:
    NameAndPasswordContentComponent(const char* name, const char* password, const char* note)
    {
        juce::String titletext = "enter name and password";
        if (note && *note)
            titletext << "\n" << utf8_string(note);
        title_.setText(titletext, juce::dontSendNotification);
        title_.setJustificationType(juce::Justification::centredLeft);
        title_.setFont(juce::Font(15.0f, juce::Font::bold));
        namelabel_.setText("Name:", juce::dontSendNotification);
        passwordlabel_.setText("Password:", juce::dontSendNotification);
        for (auto* l : {&namelabel_, &passwordlabel_}) {
            l->setJustificationType(juce::Justification::centredRight);
            l->setBorderSize({});
        }
        // Dark text on the dialog's white, whatever the application's look.
        for (auto* l : {&title_, &namelabel_, &passwordlabel_})
            l->setColour(juce::Label::textColourId, juce::Colours::black);
        nameeditor_.setName("name");
        passwordeditor_.setName("password");
        passwordeditor_.setPasswordCharacter((juce::juce_wchar)0x2022);
        for (auto* e : {&nameeditor_, &passwordeditor_}) {
            e->setLookAndFeel(&shared_look());
            e->setMultiLine(false);
            e->setReturnKeyStartsNewLine(false);
            // The editor with the focus sees Return and Escape before the component's keyPressed
            // does, so both keys are wired here too and end in the same finish call.
            e->onReturnKey = [this] { finish(1); };
            e->onEscapeKey = [this] { finish(0); };
        }
        nameeditor_.setText(utf8_string(name), false);
        passwordeditor_.setText(utf8_string(password), false);
        cancel_.setButtonText("Cancel");
        connect_.setButtonText("Connect");
        cancel_.onClick = [this] { finish(0); };
        connect_.onClick = [this] { finish(1); };
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &title_, &namelabel_, &passwordlabel_, &nameeditor_, &passwordeditor_,
                 &cancel_, &connect_})
            addAndMakeVisible(c);
        // This comes last because it triggers resized(), which needs the children in place and the
        // label texts and fonts that place_label measures.
        setSize(430, 220);
    }
    ~NameAndPasswordContentComponent() override
    {
        clear_editor(nameeditor_);
        clear_editor(passwordeditor_);
        // The look is a static shared by later dialogs, so the editors let go of it before they
        // are destroyed.
        for (auto* e : {&nameeditor_, &passwordeditor_})
            e->setLookAndFeel(nullptr);
    }

    void resized() override
    {
        title_.setBounds(50, 24, getWidth() - 100, 46);
        place_label(namelabel_, 75);
        place_label(passwordlabel_, 105);
        nameeditor_.setBounds(180, 75, 230, 25);
        passwordeditor_.setBounds(180, 105, 230, 25);
        cancel_.setBounds(237, 180, 79, 23);
        connect_.setBounds(330, 180, 79, 23);
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::white); }
    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress::escapeKey) {
            finish(0);
            return true;
        }
        if (key == juce::KeyPress::returnKey) {
            finish(1);
            return true;
        }
        return false;
    }

    juce::TextEditor& name_editor() { return nameeditor_; }
    juce::TextEditor& password_editor() { return passwordeditor_; }
    juce::Button& connect_button() { return connect_; }

private:
    // Right-aligned so that it ends at x 175.
    void place_label(juce::Label& l, int y)
    {
        // A text 40 pixels wide gives x 130 and width 45, so the label's right edge is at 175,
        // five pixels before the editors at 180.
        int w = l.getFont().getStringWidth(l.getText());
        l.setBounds(170 - w, y, w + 5, 25);
    }
    // 1 confirms and 0 cancels. The modal state normally belongs to the dialog window around the
    // content; the other branch serves content that runs modally without one.
    void finish(int result)
    {
        if (auto* dw = findParentComponentOfClass<juce::DialogWindow>())
            dw->exitModalState(result);
        else
            exitModalState(result);
    }
    static juce::LookAndFeel& shared_look()
    {
        // Light, to sit on the dialog's white background.
        static juce::LookAndFeel_V4 look(juce::LookAndFeel_V4::getLightColourScheme());
        return look;
    }

    juce::Label title_, namelabel_, passwordlabel_;
    juce::TextEditor nameeditor_, passwordeditor_;
    juce::TextButton cancel_, connect_;
};

}  // namespace

// Made visible to the window tests, which draw the content into an image.
juce::Component* jdialog_nameandpassword_component(const char* name, const char* password,
                                                   const char* note)
{
    // The caller owns the new component and has to delete it.
    return new NameAndPasswordContentComponent(name, password, note);
}

extern "C" short jdialog_getfile(char* name, short* path, t_fourcc* type,
                                 const t_fourcc* typelist, short numtypes, short startpath,
                                 const char*, const char* prompt)
{
    if (g_kiv_testing_dialogsuppress)
        return -1;
    // A negative numtypes is passed on as 0, and a non-zero result of any kind becomes -1, so
    // callers see just two values.
    return cocoa_utils_openfiledialog(prompt, startpath, name, path, type, typelist,
                                      numtypes < 0 ? 0 : numtypes, 0)
               ? (short)-1
               : (short)0;
}

extern "C" short jdialog_savefile(char* name, short* path, t_fourcc* type,
                                  const t_fourcc* typelist, short numtypes, short startpath,
                                  const char*, short autoextension)
{
    if (g_kiv_testing_dialogsuppress)
        return -1;
    return cocoa_utils_savedialog(nullptr, name, path, type, typelist, numtypes, startpath,
                                  name, autoextension)
               ? (short)-1
               : (short)0;
}

extern "C" short jdialog_choosefolder(short* path, short startpath)
{
    if (g_kiv_testing_dialogsuppress)
        return -1;
    // The name is needed only by the shared open call, which here gets no types and a last
    // argument of 1; the caller receives the folder through path alone.
    char name[512] = "";
    return cocoa_utils_openfiledialog("", startpath, name, path, nullptr, nullptr, 0, 1)
               ? (short)-1
               : (short)0;
}

extern "C" KIV_API long jdialog_showtext(const char* prompt, const char* deftext, long flags,
                                         char** text)
{
    // Cleared before the switch is tested, so a suppressed call leaves no stale pointer for the
    // caller to use or free.
    if (text)
        *text = nullptr;
    if (g_kiv_testing_dialogsuppress)
        return 0;
    return cocoa_utils_textdialog(prompt, deftext, flags, text);
}

extern "C" long jdialog_getnameandpassword_sized(char* name, size_t namesize, char* password,
                                                 size_t passwordsize, const char* note)
{
    // With no message manager there is nothing to run a modal loop, and the call ends like a
    // cancelled dialog.
    if (g_kiv_testing_dialogsuppress || !juce::MessageManager::getInstanceWithoutCreating())
        return 0;
    // The initial texts, bounded by their buffers; wiped once shown.
    std::unique_ptr<char[]> initialname(new char[namesize + 1]());
    std::unique_ptr<char[]> initialpassword(new char[passwordsize + 1]());
    // The new buffer is zeroed and the copy stops at namesize - 1 bytes, so the text is terminated
    // even if the caller's is not. For a size of 256, at most 255 bytes are copied.
    if (name && namesize)
        memcpy(initialname.get(), name, strnlen(name, namesize - 1));
    if (password && passwordsize)
        memcpy(initialpassword.get(), password, strnlen(password, passwordsize - 1));
    auto content = std::make_unique<NameAndPasswordContentComponent>(
        initialname.get(), initialpassword.get(), note);
    wipe(initialname.get(), namesize);
    wipe(initialpassword.get(), passwordsize);
    juce::DialogWindow::LaunchOptions options;
    // The window must not own the content, because the editors are read after runModal has
    // returned. The unique_ptr deletes it at the end of the function, and its destructor clears
    // the editors.
    options.content.setNonOwned(content.get());
    options.dialogTitle = "";
    options.dialogBackgroundColour = juce::Colours::white;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    cocoa_utils_focuswhenshown(&content->name_editor());
    int result = options.runModal();
    // Anything but the 1 from finish(1) counts as cancelled and leaves both of the caller's
    // buffers as they were.
    long confirmed = result == 1;
    if (confirmed) {
        if (name && namesize)
            take_text(content->name_editor(), name, namesize);
        if (password && passwordsize)
            take_text(content->password_editor(), password, passwordsize);
    }
    return confirmed;
}

extern "C" KIV_API long jdialog_getnameandpassword(char* name, char* password)
{
    // The caller's buffers must hold 256 bytes, terminator included. A null pointer gets size 0,
    // which skips the copying for it in both directions.
    return jdialog_getnameandpassword_sized(name, name ? 256 : 0, password,
                                            password ? 256 : 0, nullptr);
}
