// font_panel_window.cpp: the font panel. Linux has no shared system font
// panel, so it is a floating window of ours: the drawing layer's font
// families, sizes and a text colour. What the user picks becomes the `kiv`
// attributes the font panel object listens to.

#include "shell/panels.h"

#include <vector>

#include "graphics/colour_selector.h"
#include "graphics/font_panel.h"
#include "graphics/graphics_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/juce_interop.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/qelem.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "shell/panel_window.h"
#include "shell/windows_quit.h"
#include "toolkit/utf8_text.h"

namespace {

bool s_inited = false;
// The selection lives in these statics and not in the window, so it can be set and read back
// before a window has been made. The list rows and the preview are derived from them by
// showSelection(), which has to run after a change for the panel to match.
juce::String s_name;
double s_size = 12.0;
t_jrgba s_colour{0, 0, 0, 1};
// Turns true at the first setselection call and stays true. Until then handle_change returns at
// once, so clicks in the panel change nothing.
bool s_has_font = false;
// While this is set, reload() lists only fixed-width families and handle_change refuses the
// others.
bool s_fixedwidthonly = false;

// The index here is also the row number in the size list: row 3 is size 12. A size missing from
// the table, such as 15, is still valid and just leaves no row selected.
const int kSizes[] = {9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 36, 48, 64, 72};

// The installed family a name draws with ("Arial" draws as Liberation Sans).
juce::String resolved_family(const juce::String& name)
{
    juce::String family;
    font_resolve(name, false, false, &family, nullptr);
    return family;
}

// fontconfig answers every family name with a face, so any name exists
// here; only an empty one falls back.
bool font_exists(const juce::String& name) { return name.isNotEmpty(); }

void refresh_later(t_object*, t_symbol*, short, t_atom*) { fontpanel_refresh(); }

class FontPanelWindow;
FontPanelWindow* s_window = nullptr;

// The window is itself the model of the family list, so the size list needs the separate
// SizeModel. window() makes it on first use, closing only hides it, and JUCE deletes it at
// shutdown through DeletedAtShutdown.
class FontPanelWindow : public KivPanelWindow,
                        public juce::DeletedAtShutdown,
                        private juce::ListBoxModel {
public:
    FontPanelWindow()
        : KivPanelWindow(utf8_string(str_tr("Fonts")),
                               juce::Colour::greyLevel(0.9f), juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(true);
        setAlwaysOnTop(true);
        content.families.setModel(this);
        content.sizes.setModel(&sizeModel);
        sizeModel.owner = this;
        content.colour.onClick = [this] { chooseColour(); };
        // content is a member, so the window must only refer to it. An owning call would delete it
        // a second time.
        setContentNonOwned(&content, false);
        content.setSize(420, 300);
        setResizable(true, false);
        setTopLeftPosition(140, 120);
        setSize(420, 300 + getTitleBarHeight());
        // The setSize above counts the window's outer size; this call sizes the window again so
        // that the content itself gets 420 by 300.
        setContentComponentSize(420, 300);
    }
    ~FontPanelWindow() override
    {
        // Clearing the pointer makes later calls see that there is no window. The models are
        // detached because sizeModel is declared after content and so is destroyed before the list
        // boxes that point to it.
        s_window = nullptr;
        content.families.setModel(nullptr);
        content.sizes.setModel(nullptr);
    }

    void closeButtonPressed() override
    {
        // A zero answer from wind_userclose means the window is to be hidden here. The object
        // stays, so the next show reuses it at its old position.
        if (!wind_userclose(this))
            setVisible(false);
    }

    // The families shown: all of them, or only fixed-width ones.
    void reload()
    {
        names.clear();
        long n = 0;
        t_symbol** list = nullptr;
        // Zero means success. The array is released here after the names have been copied into
        // strings; the symbols in it are not freed.
        if (jfont_getfontlist(&n, &list) == 0 && list) {
            for (long i = 0; i < n; i++)
                if (!s_fixedwidthonly || jfont_isfixedwidth(list[i]->name))
                    names.add(utf8_string(list[i]->name));
            sysmem_freeptr(list);
        }
        // Row numbers are indexes into names, so the order matters: sort first, let the list box
        // reread its rows, and only then look up the row to select.
        names.sortNatural();
        content.families.updateContent();
        showSelection();
    }

    void showSelection()
    {
        // The name is looked up as it stands first and by its resolved family second. With s_name
        // "Arial" and only Liberation Sans installed, the Liberation Sans row lights up while
        // s_name stays "Arial".
        int row = names.indexOf(s_name);
        if (row < 0)
            row = names.indexOf(resolved_family(s_name));
        if (row >= 0) {
            // This scrolls to the row and drops other selections. Selecting from code does not
            // call listBoxItemClicked, so showing the selection does not come back as a user's
            // change.
            content.families.selectRow(row, false, true);
        } else {
            content.families.deselectAllRows();
        }
        int sizeRow = -1;
        // The comparison is exact: 12.0 selects row 3, while 12.5 matches nothing and clears the
        // size list.
        for (int i = 0; i < (int)(sizeof kSizes / sizeof kSizes[0]); i++)
            if ((double)kSizes[i] == s_size)
                sizeRow = i;
        if (sizeRow >= 0)
            content.sizes.selectRow(sizeRow, false, true);
        else
            content.sizes.deselectAllRows();
        content.preview.setText(s_name + " " + juce::String(s_size, 1), juce::dontSendNotification);
        content.preview.setColour(juce::Label::textColourId, juce_color_from_jrgba(&s_colour));
        // The jfont is needed only to obtain the JUCE font. The label keeps its own copy, so the
        // jfont can be destroyed straight away.
        if (t_jfont* f = jfont_create(s_name.toRawUTF8(), 0, 0, s_size)) {
            if (juce::Font* jf = jfont_get_juce_font(f))
                content.preview.setFont(*jf);
            jfont_destroy(f);
        }
        content.repaint();
    }

    juce::StringArray names;

private:
    struct Content : juce::Component {
        Content()
        {
            addAndMakeVisible(familyLabel);
            addAndMakeVisible(sizeLabel);
            addAndMakeVisible(families);
            addAndMakeVisible(sizes);
            addAndMakeVisible(colour);
            addAndMakeVisible(preview);
            familyLabel.setText(utf8_string(str_tr("Family")), juce::dontSendNotification);
            sizeLabel.setText(utf8_string(str_tr("Size")), juce::dontSendNotification);
            colour.setButtonText(utf8_string(str_tr("Color")));
            preview.setJustificationType(juce::Justification::centred);
            preview.setColour(juce::Label::backgroundColourId, juce::Colours::white);
            families.setRowHeight(18);
            sizes.setRowHeight(18);
            families.setColour(juce::ListBox::outlineColourId, juce::Colours::grey);
            sizes.setColour(juce::ListBox::outlineColourId, juce::Colours::grey);
            families.setOutlineThickness(1);
            sizes.setOutlineThickness(1);
        }
        void resized() override
        {
            // Each remove call cuts a strip off what is left, so the order sets the layout. At 420
            // by 300 the inset leaves 404 by 284; below the labels and above the preview the
            // families get 306 by 216, and the right column of 90 holds 186 of sizes over the 24
            // high button.
            auto r = getLocalBounds().reduced(8);
            preview.setBounds(r.removeFromBottom(44));
            r.removeFromBottom(6);
            auto labels = r.removeFromTop(18);
            auto right = r.removeFromRight(90);
            r.removeFromRight(8);
            familyLabel.setBounds(labels.removeFromLeft(r.getWidth()));
            labels.removeFromLeft(8);
            sizeLabel.setBounds(labels);
            families.setBounds(r);
            colour.setBounds(right.removeFromBottom(24));
            right.removeFromBottom(6);
            sizes.setBounds(right);
        }
        juce::Label familyLabel, sizeLabel, preview;
        juce::ListBox families, sizes;
        juce::TextButton colour;
    } content;

    struct SizeModel : juce::ListBoxModel {
        FontPanelWindow* owner = nullptr;
        int getNumRows() override { return (int)(sizeof kSizes / sizeof kSizes[0]); }
        void paintListBoxItem(int row, juce::Graphics& g, int w, int h, bool selected) override
        {
            paint_row(g, juce::String(kSizes[row]), w, h, selected);
        }
        void listBoxItemClicked(int row, const juce::MouseEvent&) override
        {
            // Clicks in either list and the colour button go through this one function, which
            // stores the choice and publishes it. A null colour means that the current one is
            // kept.
            cocoa_utils_fontpanel_handle_change(s_name.toRawUTF8(), (double)kSizes[row], nullptr);
        }
    } sizeModel;

    static void paint_row(juce::Graphics& g, const juce::String& text, int w, int h, bool selected)
    {
        if (selected)
            g.fillAll(juce::Colour(70, 136, 197));
        g.setColour(selected ? juce::Colours::white : juce::Colours::black);
        g.setFont(13.f);
        g.drawText(text, 4, 0, w - 8, h, juce::Justification::centredLeft, true);
    }

    int getNumRows() override { return names.size(); }
    void paintListBoxItem(int row, juce::Graphics& g, int w, int h, bool selected) override
    {
        paint_row(g, names[row], w, h, selected);
    }
    void listBoxItemClicked(int row, const juce::MouseEvent&) override
    {
        cocoa_utils_fontpanel_handle_change(names[row].toRawUTF8(), s_size, nullptr);
    }

    void chooseColour()
    {
        // The colour is read and the selector deleted right after showAt, so this relies on showAt
        // returning only when the choice is finished. The colour is then sent on whether or not it
        // differs from the old one.
        auto* sel = new JColourSelector(JColourSelector::showPreview | JColourSelector::showSliders |
                                            JColourSelector::showColourSpace,
                                        4, 7);
        sel->setSize(260, 300);
        sel->setCurrentColour(juce_color_from_jrgba(&s_colour), true);
        sel->showAt(&content.colour);
        t_jrgba c = jrgba_from_juce_color(sel->getCurrentColour());
        delete sel;
        cocoa_utils_fontpanel_handle_change(s_name.toRawUTF8(), s_size, &c);
    }
};

FontPanelWindow* window()
{
    // Only showing the panel comes through here. The other functions test s_window directly, so
    // storing a selection does not create a window.
    if (!s_window)
        s_window = new FontPanelWindow();
    return s_window;
}

}  // namespace

extern "C" void cocoa_utils_fontpanel_init(void) { s_inited = true; }

extern "C" void cocoa_utils_fontpanel_show(long on)
{
    cocoa_utils_fontpanel_init();
    if (on) {
        FontPanelWindow* w = window();
        // The list is rebuilt on each show, before the window appears, so it follows the installed
        // fonts and the current filter. toFront(false) raises the panel without taking the
        // keyboard focus.
        w->reload();
        w->setVisible(true);
        w->toFront(false);
    } else if (s_window) {
        s_window->setVisible(false);
    }
}

extern "C" long cocoa_utils_fontpanel_isvisible(void) { return s_window && s_window->isVisible(); }

extern "C" void cocoa_utils_fontpanel_setselection(const char* name, const t_jrgba* colour,
                                                   long fixedwidthonly, long, double size)
{
    // Stores a selection coming from outside and, unlike handle_change, writes no attributes, so
    // it is not announced as the user's choice. An empty name falls back to the default_fontname
    // preference and then to Lucida Grande; a size of 0 or less becomes 12; a null colour keeps
    // the old one.
    cocoa_utils_fontpanel_init();
    juce::String n = utf8_string(name);
    if (!font_exists(n)) {
        t_symbol* def = preferences_getsym("default_fontname");
        juce::String d = utf8_string(def ? def->name : "");
        n = d.isNotEmpty() && font_exists(d) ? d : juce::String("Lucida Grande");
    }
    s_name = n;
    s_size = size > 0 ? size : 12.0;
    if (colour)
        s_colour = *colour;
    s_has_font = true;
    const bool was = s_fixedwidthonly;
    s_fixedwidthonly = fixedwidthonly != 0;
    if (s_window) {
        // The families need listing again only when the filter has changed; otherwise moving the
        // selection is enough.
        if (was != s_fixedwidthonly)
            s_window->reload();
        else
            s_window->showSelection();
    }
}

extern "C" void cocoa_utils_fontpanel_handle_change(const char* name, double size,
                                                    const t_jrgba* colour)
{
    if (!s_has_font || !name)
        return;
    if (s_fixedwidthonly && !jfont_isfixedwidth(name)) {
        // The selected font stays; the panel shows it again.
        defer_low(nullptr, (t_deferfn)refresh_later, nullptr, 0, nullptr);
        return;
    }
    s_name = utf8_string(name);
    // Zero or negative sizes and a null colour leave the stored values alone, so a caller can
    // change one property without knowing the rest.
    if (size > 0)
        s_size = size;
    if (colour)
        s_colour = *colour;
    if (s_window)
        s_window->showSelection();
    // The attributes belong to the object bound to this symbol. With none bound, the panel still
    // shows the new choice but nobody is told. The statics are written before this point, so a
    // listener that calls the getters already sees the new font.
    t_object* kiv = gensym("kiv")->thing;
    if (!kiv)
        return;
    object_attr_setsym(kiv, gensym("fontpanelfontname"), gensym(s_name.toRawUTF8()));
    object_attr_setfloat(kiv, gensym("fontpanelfontsize"), s_size);
    t_atom c[4];
    atom_setfloat(c, s_colour.red);
    atom_setfloat(c + 1, s_colour.green);
    atom_setfloat(c + 2, s_colour.blue);
    atom_setfloat(c + 3, s_colour.alpha);
    object_attr_setvalueof(kiv, gensym("fontpanelfontcolor"), 4, c);
}

// The pointer leads into s_name itself, so it holds only until the selection next changes; callers
// that keep the name must copy it.
extern "C" const char* cocoa_utils_fontpanel_selectedname(void) { return s_name.toRawUTF8(); }
extern "C" double cocoa_utils_fontpanel_selectedsize(void) { return s_size; }
extern "C" long cocoa_utils_fontpanel_fixedwidthonly(void) { return s_fixedwidthonly; }
extern "C" juce::Component* cocoa_utils_fontpanel_window(void) { return s_window; }
