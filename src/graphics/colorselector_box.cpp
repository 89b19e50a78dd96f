// colorselector_box.cpp: the box class "colorselector": a colour picker with
// swatches inside a patcher box, one per view, whose `color` attribute
// tells the colour panel it belongs to.

#include <cstddef>

#include "graphics/colour_panel.h"
#include "graphics/colour_selector.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/juce_interop.h"
#include "kiv/message_text.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

// Keeps one colour in step between a picker component, a box's `color` attribute and a colour
// panel. A pick goes from the listener into the attribute, the setter stores it and shows it in
// the picker, and the box's notify method passes it to the panel as `colorchanged`. The stored
// colour lives as long as the box, but the picker exists only while a view holds it, so the code
// tests the selector for null before using it.
class ColorSelectorListener;

extern "C" {

typedef struct _colorselector {
    // Has to stay first, as the same pointer is used as a box and as an object.
    t_jbox b;
    // Null while no view shows the box; the view that is given the picker disposes of it.
    ColourSelectorWithSwatches* selector;
    ColorSelectorListener* listener;
    // Registered as four float64 values by offset and read by the panel as an array of doubles, so
    // its layout matters outside this struct.
    t_jrgba color;
    // Not owned; null until `setpanel` arrives, and then picks go no further than the attribute.
    t_object* panel;
} t_colorselector;

}  // extern "C"

// Puts the picker's colour into the box's attribute, which tells the panel.
class ColorSelectorListener : public juce::ChangeListener {
public:
    explicit ColorSelectorListener(t_colorselector* x) : box(x) {}
    void changeListenerCallback(juce::ChangeBroadcaster* source) override
    {
        auto* sel = dynamic_cast<ColourSelectorWithSwatches*>(source);
        if (!sel)
            return;
        const juce::Colour c = sel->getCurrentColour();
        t_atom a[4];
        atom_setfloat(a, c.getRed() / 255.0);
        atom_setfloat(a + 1, c.getGreen() / 255.0);
        atom_setfloat(a + 2, c.getBlue() / 255.0);
        atom_setfloat(a + 3, c.getAlpha() / 255.0);
        // Set through the attribute instead of writing the field, so that the setter runs and the
        // panel hears of the change.
        object_attr_setvalueof(box, gensym("color"), 4, a);
    }

private:
    t_colorselector* box;
};

namespace {

t_class* s_colorselector_class = nullptr;
constexpr long kBoxFlags = JBOX_GROWBOTH | JBOX_NOFRAME | JBOX_DRAWFIRSTIN;

void colorselector_show(t_colorselector* x)
{
    // Without a view the colour just waits in the box; colorselector_newpatcherview shows it
    // later.
    if (x->selector)
        x->selector->setCurrentColour(juce_color_from_jrgba(&x->color), true);
}

t_kiv_err colorselector_color_get(t_colorselector* x, t_object*, long* ac, t_atom** av)
{
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc) != 0)
        return -1;
    atom_setfloat(*av, x->color.red);
    atom_setfloat(*av + 1, x->color.green);
    atom_setfloat(*av + 2, x->color.blue);
    atom_setfloat(*av + 3, x->color.alpha);
    *ac = 4;
    return 0;
}

// Fewer than four values leave the colour as it is, as the list message does.
t_kiv_err colorselector_color_set(t_colorselector* x, t_object*, long ac, t_atom* av)
{
    if (ac < 4 || !av)
        return 0;
    x->color = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                atom_getfloat(av + 3)};
    colorselector_show(x);
    return 0;
}

void colorselector_list(t_colorselector* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 4)
        return;
    // All four types are checked before anything is set, so a list such as 1 0 red 1 changes
    // nothing at all.
    for (long i = 0; i < 4; i++)
        if (atom_gettype(av + i) != A_FLOAT && atom_gettype(av + i) != A_LONG)
            return;
    object_attr_setvalueof(x, gensym("color"), 4, av);
}

void colorselector_setpanel(t_colorselector* x, t_object* panel) { x->panel = panel; }

void colorselector_newpatcherview(t_colorselector* x, t_object* view)
{
    // A box has one picker, so a second view gets none while the first still holds it.
    if (x->selector)
        return;
    x->selector = new ColourSelectorWithSwatches(31, 4, 7);
    x->selector->setBoxMode(true);
    x->selector->setVisible(true);
    object_method(view, gensym("setcontainedcomponent"), x, x->selector);
    x->listener = new ColorSelectorListener(x);
    // The stored colour is shown before the listener is added, so it is not reported back as if
    // the user had picked it.
    colorselector_show(x);
    x->selector->addChangeListener(x->listener);
}

void colorselector_freepatcherview(t_colorselector* x, t_object*)
{
    // The listener has to be taken off while the picker still exists.
    if (x->selector && x->listener)
        x->selector->removeChangeListener(x->listener);
    // The view disposes of the component it was handed.
    x->selector = nullptr;
}

void colorselector_nothing(t_colorselector*, t_object*) {}

t_kiv_err colorselector_notify(t_colorselector* x, t_symbol* s, t_symbol* msg, void* sender,
                               void* data)
{
    // Only changes of the box's own `color` are handled here; other attributes and senders fall
    // through to jbox_notify.
    if (msg == gensym("attr_modified") && sender == x) {
        auto* attr = (t_object*)data;
        if (attr && object_method(attr, gensym("getname")) == gensym("color")) {
            // The address of red is passed as an array of doubles, and colorpanel_colorchanged
            // reads four from it. Red, green, blue and alpha must therefore stay adjacent and in
            // this order.
            if (x->panel)
                object_method(x->panel, gensym("colorchanged"), &x->color.red);
            return 0;
        }
    }
    return (t_kiv_err)(t_ptr_int)jbox_notify(&x->b, s, msg, sender, data);
}

void* colorselector_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d || !s_colorselector_class)
        return nullptr;
    auto* x = (t_colorselector*)object_alloc(s_colorselector_class);
    if (!x)
        return nullptr;
    // The fields are set before jbox_new because its failure path frees the object, and
    // colorselector_free reads the selector and the listener.
    x->selector = nullptr;
    x->listener = nullptr;
    x->color = {1, 1, 1, 1};
    x->panel = nullptr;
    if (jbox_new(&x->b, kBoxFlags, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    // Runs after the default white is in place, so a colour in the dictionary wins. The setter can
    // run here without a picker.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void colorselector_free(t_colorselector* x)
{
    jbox_free(&x->b);
    // A picker that a view took back has been nulled by now, so one still set here is the box's to
    // delete. It goes before the listener it was reporting to.
    if (x->selector && x->listener)
        x->selector->removeChangeListener(x->listener);
    delete x->selector;
    delete x->listener;
}

}  // namespace

extern "C" void colorselector_initclass(void)
{
    // Makes repeated calls harmless.
    if (s_colorselector_class)
        return;
    t_class* c = class_new("colorselector", (method)colorselector_new, (method)colorselector_free,
                           (long)sizeof(t_colorselector), nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, (method)colorselector_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)colorselector_nothing, "patcherview_vis", A_CANT, 0);
    class_addmethod(c, (method)colorselector_nothing, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)colorselector_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)colorselector_freepatcherview, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)colorselector_setpanel, "setpanel", A_CANT, 0);
    class_addmethod(c, (method)colorselector_list, "list", A_GIMME, 0);
    class_addattr(c, attr_offset_array_new("color", gensym("float64"), 4, 0,
                                           (method)colorselector_color_get,
                                           (method)colorselector_color_set, 0,
                                           offsetof(t_colorselector, color)));
    class_attr_addattr_parse(c, "color", "paint", "long", 0, "1");
    if (class_register(gensym("box"), c) != 0)
        return;
    // Set only once registration has succeeded; until then colorselector_new returns null.
    s_colorselector_class = c;
}

// The picker a box shows in its view, null without one (tests).
extern "C" ColourSelectorWithSwatches* colorselector_getselector(t_object* box)
{
    // The class is checked before the cast, as another kind of box does not have this layout.
    return box && object_classname(box) == gensym("colorselector")
               ? ((t_colorselector*)box)->selector
               : nullptr;
}
