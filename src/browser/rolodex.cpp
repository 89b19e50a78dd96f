// rolodex.cpp: the alphabet tab strip. The strip's own selection follows
// clicks and "int"; each new selection is set on the box's "selectedtab",
// so the box's clients hear it as an attribute change.

#include "browser/rolodex.h"

#include <cmath>

#include "graphics/graphics_internal.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/jbox.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"

// Draws a vertical strip of 28 tabs inside a box and turns mouse positions and "int" messages into
// a selected tab number. The mouse button handlers and rolodex_int all end in selectTab, which
// keeps the strip's own selection, writes the box attribute and asks for a repaint. The box
// reaches its strip through a SafePointer, so a strip that has been destroyed reads back as null.
// rolodex_initclass has to run before a box can be made, because rolodex_new allocates from the
// class it stores.
struct t_rolodex {
    t_jbox b;
    t_atom_long selectedtab;
    t_symbol* fontname;
    juce::Component::SafePointer<RolodexComponent>* component;
};

namespace {

t_symbol* S(const char* s) { return gensym(s); }
t_class* s_class = nullptr;
constexpr long kBoxFlags = JBOX_GROWBOTH | JBOX_NOFRAME | JBOX_DRAWFIRSTIN;
// Must equal the length of the tabs string, since paint cuts one character per index from it: "*",
// 26 letters and "-" make 28.
constexpr int kTabs = 28;

// Null in two cases: no view was ever opened on the box, or its strip has since gone. Callers have
// to test for it.
RolodexComponent* component_of(t_rolodex* x)
{
    return x->component ? x->component->getComponent() : nullptr;
}

void rolodex_int(t_rolodex* x, t_atom_long n)
{
    // Without a strip the number is dropped and "selectedtab" keeps its value, because the
    // attribute is written by the strip.
    if (RolodexComponent* c = component_of(x))
        c->selectTab((long)n);
}

void rolodex_newpatcherview(t_rolodex* x, t_object* view)
{
    auto* c = new RolodexComponent(x);
    c->setVisible(true);
    object_method(view, S("setcontainedcomponent"), x, c);
    // The holder is made for the first view and reused by later ones; rolodex_free deletes it.
    if (!x->component)
        x->component = new juce::Component::SafePointer<RolodexComponent>();
    *x->component = c;
}

// The view owns the strip and frees it.
void rolodex_freepatcherview(t_rolodex* x, t_object*)
{
    if (x->component)
        *x->component = nullptr;
}

void rolodex_nothing(t_rolodex*, t_object*) {}

void* rolodex_notify(t_rolodex* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    return jbox_notify(&x->b, s, msg, sender, data);
}

void* rolodex_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto* x = static_cast<t_rolodex*>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // The fields are set before jbox_new because its failure path calls object_free, which leads
    // to rolodex_free. That deletes component, and deleting null does nothing.
    x->selectedtab = 0;
    x->fontname = nullptr;
    x->component = nullptr;
    if (jbox_new(&x->b, kBoxFlags, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    // Runs after the defaults above, so that values saved in the dictionary replace them, and
    // before jbox_ready, which ends the construction.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void rolodex_free(t_rolodex* x)
{
    jbox_free(&x->b);
    delete x->component;
}

}  // namespace

RolodexComponent::RolodexComponent(t_rolodex* b)
    : box(b), font(font_make("Arial", false, false, 12.f))
{
}

// A strip 280 high gets tabs 10 high. Without a height the result is 0, which selectAt tests
// before it divides.
void RolodexComponent::resized() { tabheight = getHeight() > 0 ? getHeight() / (float)kTabs : 0; }

void RolodexComponent::selectTab(long n)
{
    // Drag events that stay within one tab stop here, so the attribute is set once per change of
    // tab and not once per mouse move.
    if (n == selected)
        return;
    selected = n;
    object_attr_setlong(box, S("selectedtab"), n);
    repaint();
}

void RolodexComponent::selectAt(float y)
{
    // With no height there is no tab under any point.
    if (tabheight <= 0)
        return;
    // floor rather than a plain cast, which rounds towards zero: with tabs 10 high, y = -3 gives
    // -1, where a cast would give tab 0. y = 25 gives tab 2.
    selectTab((long)std::floor(y / tabheight));
}

void RolodexComponent::mouseEnter(const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void RolodexComponent::mouseExit(const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void RolodexComponent::mouseDown(const juce::MouseEvent& e) { selectAt(e.position.y); }
void RolodexComponent::mouseDrag(const juce::MouseEvent& e) { selectAt(e.position.y); }
void RolodexComponent::mouseUp(const juce::MouseEvent& e) { selectAt(e.position.y); }

void RolodexComponent::paint(juce::Graphics& g)
{
    g.setFont(font);
    const float bandx = 2;
    const float bandw = std::max(0.f, (float)getWidth() - bandx);
    for (int i = 0; i < kTabs; i++) {
        juce::Rectangle<float> band(bandx, i * tabheight, bandw, tabheight);
        if (i == selected) {
            // The bar is a text line plus 4 high, but no higher than its tab, so it does not cover
            // the neighbours on a short strip.
            float h = font.getHeight() + 4;
            if (band.getHeight() <= h)
                h = band.getHeight();
            // The bar starts 8 left of the strip, which hides its left rounded corners, and ends 2
            // short of the right edge. At width 20, bandw is 18 and the bar runs from -8 to 18.
            juce::Rectangle<float> bar(band.getX() - 10, band.getCentreY() - h / 2, bandw + 8, h);
            juce::ColourGradient fill(juce::Colour(239, 239, 239), 0, 0,
                                      juce::Colour(163, 163, 163), bandw + 8, 0, false);
            // The middle stop repeats the end colour, so the fade is over halfway along and the
            // rest of the bar is flat.
            fill.addColour(0.5, juce::Colour(163, 163, 163));
            g.setGradientFill(fill);
            g.fillRoundedRectangle(bar, 3);
        }
        g.setColour(i == selected ? juce::Colour(30, 30, 30)
                                  : hover ? juce::Colours::white : juce::Colour(180, 180, 180));
        g.drawText(tabs.substring(i, i + 1), band, juce::Justification::centredLeft, false);
    }
}

RolodexComponent* rolodex_getcomponent(t_object* box)
{
    // The class is compared before the cast, because only a box of this class has the t_rolodex
    // layout.
    return box && s_class && object_class(box) == s_class
               ? component_of(reinterpret_cast<t_rolodex*>(box))
               : nullptr;
}

extern "C" void rolodex_initclass(void)
{
    if (s_class)
        return;
    t_class* c = class_new("rolodex", (method)rolodex_new, (method)rolodex_free,
                           (long)sizeof(t_rolodex), nullptr, A_GIMME, 0);
    // rolodex_new depends on this flag: it gives up when its arguments hold no dictionary.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, (method)rolodex_int, "int", A_LONG, 0);
    class_addmethod(c, (method)rolodex_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)rolodex_nothing, "patcherview_vis", A_CANT, 0);
    class_addmethod(c, (method)rolodex_nothing, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)rolodex_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)rolodex_freepatcherview, "freepatcherview", A_CANT, 0);
    // The attribute is tied to the struct field by its offset, with no accessor of its own, so the
    // value selectTab sets lands in selectedtab.
    class_addattr(c, attr_offset_new("selectedtab", S("long"), 0, nullptr, nullptr,
                                     (long)offsetof(t_rolodex, selectedtab)));
    class_addattr(c, attr_offset_new("fontname", S("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_rolodex, fontname)));
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 100. 100.");
    class_register(S("box"), c);
    s_class = c;
}
