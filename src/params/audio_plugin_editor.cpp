// audio_plugin_editor.cpp: the editor window of a hosted plug-in, a
// document window holding the plug-in's editor component (or the toolkit's
// plain one, a control per parameter), and the wrapper's methods and
// "windowrect" attribute that drive it. Main thread only.

#include <juce_audio_processors/juce_audio_processors.h>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "params/audio_plugins_internal.h"

// Shows a plug-in's editor in a window that owns it, and lets the wrapper open, find, move and
// close it. jpluginwrapper_openeditor makes the editor and the window together, and x->window and
// x->editor are set and cleared together from then on. There are two ways to close:
// pluginwindow_close, for the wrapper's methods and its destruction, and the window's own close
// button, which also tells the owner. While a window exists a further open just raises it.
class PluginWindow : public juce::DocumentWindow {
public:
    PluginWindow(juce::AudioProcessorEditor* editor, t_jpluginwrapper* owner,
                 const juce::String& title)
        : juce::DocumentWindow(title, juce::Colours::lightblue,
                               juce::DocumentWindow::minimiseButton |
                                   juce::DocumentWindow::closeButton,
                               true),
          owner_(owner)
    {
        setUsingNativeTitleBar(true);
        setSize(400, 300);
        // The window takes the editor over and will delete it. The true makes it fit itself to the
        // editor's size, so the 400 by 300 above does not last.
        setContentOwned(editor, true);
        setTopLeftPosition(100, 100);
        setVisible(true);
        setBroughtToFrontOnMouseClick(true);
    }

    void bringToFrontAt(int x, int y)
    {
        toFront(true);
        // 0, 0 means no position was asked for and leaves the window where it is; 0, 50 moves it.
        if (x || y)
            setTopLeftPosition(x, y);
    }

    void activeWindowStatusChanged() override
    {
        // JUCE reports both gaining and losing activity; losing it leaves the application's
        // attributes alone.
        if (isActiveWindow())
            windowBecomingActive();
    }

    // The owner becomes the application's active window.
    void windowBecomingActive()
    {
        t_object* kiv = gensym("kiv")->thing;
        // A wrapper made without an owner stands in for it.
        t_object* owner = owner_->owner ? owner_->owner : (t_object*)owner_;
        if (!kiv)
            return;
        object_attr_setobj(kiv, gensym("activewindow"), owner);
        object_attr_setobj(kiv, gensym("activenonfloatingwindow"), owner);
    }

    void closeButtonPressed() override
    {
        // Copied out of the member for use through the whole method, which ends by deleting this
        // window.
        t_jpluginwrapper* owner = owner_;
        if (owner->owner)
            if (method m = zgetfn(owner->owner, gensym("notifyclose")))
                ((void (*)(t_object*))(void (*)(void))m)(owner->owner);
        // The wrapper forgets this window, which then goes with its editor.
        owner->window = nullptr;
        owner->editor = nullptr;
        // Has to stay last, as no member may be touched after it.
        delete this;
    }

private:
    t_jpluginwrapper* owner_;
};

extern "C" {

// Closes without telling the owner and may be called with no window open. jpluginwrapper_free
// calls it before deleting the instance, because an editor must not outlive its processor.
void pluginwindow_close(t_jpluginwrapper* x)
{
    if (!x->window)
        return;
    x->window->setVisible(false);
    delete x->window;  // and the editor it holds
    x->window = nullptr;
    x->editor = nullptr;
}

// Returns 0 on all paths, also when there is no instance to edit. An existing window is brought to
// the front as it is, whatever plain asks for.
static t_kiv_err jpluginwrapper_openeditor(t_jpluginwrapper* x, long plain, long px, long py)
{
    juce::AudioPluginInstance* in = x->instance.load();
    if (!in)
        return 0;
    if (x->window) {
        x->window->bringToFrontAt((int)px, (int)py);
        return 0;
    }
    // The toolkit's plain editor serves two cases: the caller wants it, or the plug-in has none of
    // its own to give.
    juce::AudioProcessorEditor* editor = plain ? nullptr : in->createEditorIfNeeded();
    if (!editor)
        editor = new juce::GenericAudioProcessorEditor(*in);
    editor->setBroughtToFrontOnMouseClick(false);
    x->editor = editor;
    x->window = new PluginWindow(editor, x, in->getName());
    if (px || py)
        x->window->bringToFrontAt((int)px, (int)py);
    return 0;
}

static void jpluginwrapper_closeeditor(t_jpluginwrapper* x) { pluginwindow_close(x); }

static void jpluginwrapper_close(t_jpluginwrapper* x, t_symbol*, long, t_atom*)
{
    pluginwindow_close(x);
}

static void jpluginwrapper_notifyclose(t_jpluginwrapper* x)
{
    x->window = nullptr;
    x->editor = nullptr;
}

static void jpluginwrapper_getcomponent(t_jpluginwrapper* x, juce::Component** out)
{
    // Null without a window. The component stays the window's, so the pointer is good until the
    // window closes.
    if (out)
        *out = x->window ? x->editor : nullptr;
}

static t_kiv_err jpluginwrapper_getwindowrect(t_jpluginwrapper* x, void*, long* ac, t_atom** av)
{
    double r[4] = {0, 0, 0, 0};
    if (x->window) {
        const juce::Rectangle<int> b = x->window->getBounds();
        r[0] = b.getX();
        r[1] = b.getY();
        r[2] = b.getWidth();
        r[3] = b.getHeight();
    }
    // With no window the answer is 0, 0, 500, 200. A window of at most 1 by 1 keeps its position
    // but reports the same default size.
    if (!x->window || (r[2] <= 1 && r[3] <= 1)) {
        r[2] = 500;
        r[3] = 200;
    }
    // A caller's array of four or more atoms is filled in place; otherwise *av is pointed at a new
    // block.
    if (!*ac || !*av || *ac < 4) {
        *av = (t_atom*)sysmem_newptr(4 * sizeof(t_atom));
        if (!*av)
            return -1;
    }
    *ac = 4;
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, r[i]);
    return 0;
}

// Sets an open window's bounds; without a window there is nothing to set.
static t_kiv_err jpluginwrapper_setwindowrect(t_jpluginwrapper* x, void*, long ac, t_atom* av)
{
    // Fewer than four values are refused before the window is touched.
    if (ac < 4 || !av)
        return -1;
    double r[4];
    for (int i = 0; i < 4; i++)
        r[i] = atom_getfloat(av + i);
    // Same order as the getter: left, top, width, height. Width and height are raised to at least
    // 1, so 10 20 0 300 gives a window 1 wide.
    if (x->window)
        x->window->setBounds((int)r[0], (int)r[1], std::max(1, (int)r[2]),
                             std::max(1, (int)r[3]));
    return 0;
}

void jpluginwrapper_editor_methods(t_class* c)
{
    class_addmethod(c, (method)jpluginwrapper_openeditor, "openeditor", A_CANT, 0);
    class_addmethod(c, (method)jpluginwrapper_closeeditor, "closeeditor", A_CANT, 0);
    class_addmethod(c, (method)jpluginwrapper_close, "close", A_GIMME, 0);
    class_addmethod(c, (method)jpluginwrapper_notifyclose, "notifyclose", A_CANT, 0);
    class_addmethod(c, (method)jpluginwrapper_getcomponent, "getcomponent", A_CANT, 0);
    // Both accessors go to the live window and do not use the struct's windowrect field.
    class_addattr(c, attr_offset_array_new("windowrect", gensym("float64"), 4, 0,
                                           (method)jpluginwrapper_getwindowrect,
                                           (method)jpluginwrapper_setwindowrect, 0,
                                           (long)offsetof(t_jpluginwrapper, windowrect)));
}

}  // extern "C"
