// details.cpp: the details box. The title and description come from the
// class's reference data where there is any; the buttons are made once, at
// the first show that finds their action words, and kept.

#include "browser/details.h"

#include "graphics/graphics_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_attrs.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/juce_interop.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/refpage.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"

// Shows a named class, or default text, inside a patcher box and reports clicks on its link
// buttons as notifications. A t_details holds what the attributes set, while the DetailsComponent
// made for a view holds what is being shown. A show message goes through component_of to
// DetailsComponent::show, which builds the texts and missing buttons; resized then measures and
// places them, and paint draws the result. Box and component point at each other, so both sides
// are needed before a message has any effect. details_initclass must run before a box is made or
// looked up, since both use s_class.
struct t_details {
    t_jbox b;
    t_symbol* fontname;
    t_symbol* deftitle;
    t_symbol* defdigest;
    t_symbol* defdesc;
    // How many words of each button attribute are set. The attribute finds these by offset, and
    // show makes no button for a count below 2.
    long buttoncount[3];
    t_symbol* button[3][2];
    t_jrgba bgcolor;
    t_jrgba defaultbgcolor;
    t_jrgba titlecolor;
    t_jrgba defaulttitlecolor;
    t_jrgba textcolor;
    t_jrgba linkcolor;
    // Held through a pointer because object_alloc gives raw memory in which no C++ constructor
    // runs. The SafePointer turns null by itself when the component is deleted.
    juce::Component::SafePointer<DetailsComponent>* component;
};

namespace {

t_symbol* S(const char* s) { return gensym(s); }
t_class* s_class = nullptr;
constexpr long kBoxFlags = JBOX_GROWBOTH | JBOX_NOFRAME | JBOX_DRAWFIRSTIN;

juce::String text(t_symbol* s) { return juce::String::fromUTF8(s ? s->name : ""); }

juce::Font arial(float size, bool bold) { return font_make("Arial", bold, false, size); }

juce::Colour colour(const t_jrgba& c) { return juce_color_from_jrgba(&c); }

DetailsComponent* component_of(t_details* x)
{
    return x->component ? x->component->getComponent() : nullptr;
}

// Atoms that are missing or not symbols count as the empty symbol, so a bare show message brings
// back the defaults. Nothing is stored in the box: with no component the message has no effect,
// and a view made later doesn't know of it.
void details_show(t_details* x, t_symbol*, long ac, t_atom* av)
{
    t_symbol* name = ac > 0 && atom_gettype(av) == A_SYM ? atom_getsym(av) : S("");
    t_symbol* role = ac > 1 && atom_gettype(av + 1) == A_SYM ? atom_getsym(av + 1) : S("");
    if (DetailsComponent* c = component_of(x))
        c->show(name, role);
}

void details_getname(t_details* x, t_symbol** name)
{
    DetailsComponent* c = component_of(x);
    *name = c ? c->name : S("");
}

void details_newpatcherview(t_details* x, t_object* view)
{
    auto* c = new DetailsComponent(x);
    c->setVisible(true);
    object_method(view, S("setcontainedcomponent"), x, c);
    if (!x->component)
        x->component = new juce::Component::SafePointer<DetailsComponent>();
    *x->component = c;
}

void details_freepatcherview(t_details* x, t_object*)
{
    if (x->component)
        *x->component = nullptr;
}

void details_nothing(t_details*, t_object*) {}

void* details_notify(t_details* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    return jbox_notify(&x->b, s, msg, sender, data);
}

// The colour setter, then a repaint of what shows it.
t_kiv_err details_setcolour(t_details* x, t_object* attr, long ac, t_atom* av)
{
    t_kiv_err err = jgraphics_attr_setrgba(&x->b.b_ob, attr, ac, av);
    if (DetailsComponent* c = component_of(x)) {
        c->resized();
        c->repaint();
    }
    jbox_redraw(&x->b);
    return err;
}

void* details_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto* x = static_cast<t_details*>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // These values come before jbox_new because its failure path calls object_free, which runs
    // details_free and so deletes x->component. They also come before attr_dictionary_process,
    // which may replace them with saved values and reach details_setcolour, which reads
    // x->component.
    x->fontname = nullptr;
    x->deftitle = x->defdigest = x->defdesc = S("");
    for (int i = 0; i < 3; i++) {
        x->buttoncount[i] = 0;
        x->button[i][0] = S("");
        x->button[i][1] = S("");
    }
    x->component = nullptr;
    if (jbox_new(&x->b, kBoxFlags, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void details_free(t_details* x)
{
    jbox_free(&x->b);
    delete x->component;
}

}  // namespace

DetailsComponent::DetailsComponent(t_details* b)
    : box(b), name(S("")), role(S("")), actions{S(""), S(""), S("")}
{
    buttonfont = arial(13.f, false);
    buttonfont.setUnderline(true);
}

DetailsComponent::~DetailsComponent() = default;

// Rebuilds the text from scratch on each call, so nothing of the previous class stays behind. A
// null name counts as the empty one, which selects the defaults.
void DetailsComponent::show(t_symbol* n, t_symbol* r)
{
    name = n ? n : S("");
    role = r ? r : S("");
    title = std::make_unique<juce::AttributedString>();
    if (name == S("")) {
        title->append(text(box->deftitle), arial(14.f, true));
        title->append(" - ", arial(14.f, false));
        title->append(text(box->defdigest), arial(14.f, false));
        description = text(box->defdesc);
        defaultsshown = true;
    } else {
        title->append(text(name), arial(14.f, true));
        description = {};
        if (t_dictionary* info = object_refpage_get_class_info_fromclassname(name)) {
            t_symbol* digest = nullptr;
            if (dictionary_getsym(info, S("digest"), &digest) == 0 && digest) {
                title->append(" - ", arial(14.f, false));
                title->append(text(digest), arial(14.f, false));
            }
            t_symbol* desc = nullptr;
            if (dictionary_getsym(info, S("description"), &desc) == 0 && desc)
                description = text(desc);
            // The dictionary is this method's to free. The texts taken from it are already copied
            // into JUCE strings.
            object_free(info);
        }
        defaultsshown = false;
    }
    for (int i = 0; i < 3; i++) {
        // A button already made is kept as it is. A new one needs two words and a non-empty
        // action; until the box has them, each show tries again.
        if (buttons[i] || box->buttoncount[i] < 2 || box->button[i][0] == S(""))
            continue;
        // With an empty URL a click opens no browser page; it just reaches buttonClicked.
        buttons[i] = std::make_unique<juce::HyperlinkButton>(text(box->button[i][1]), juce::URL());
        // False keeps the font from being scaled to the button's height, so the width measured in
        // resized fits the drawn text.
        buttons[i]->setFont(buttonfont, false, juce::Justification::topLeft);
        buttons[i]->setColour(juce::HyperlinkButton::textColourId, colour(box->linkcolor));
        buttons[i]->addListener(this);
        actions[i] = box->button[i][0];
        addChildComponent(*buttons[i]);
    }
    // Called by hand because new text or buttons don't change the component's size, which is what
    // makes JUCE call it.
    resized();
    repaint();
}

void DetailsComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    if (title) {
        title->setJustification(juce::Justification::topLeft);
        // This layout serves to measure the title's height for paint, which lays out its tinted
        // copy at the same width. The minimum of 1 covers a component that has no size yet.
        titlelayout.createLayoutWithBalancedLineLengths(*title, (float)std::max(w - 10, 1));
    }
    int x = 5;
    for (auto& b : buttons) {
        if (!b)
            continue;
        b->setVisible(!defaultsshown);
        if (defaultsshown)
            continue;
        // The first button starts at 5. With text 60 wide it takes 65, and the next one starts at
        // 5 + 65 + 15 = 85. The row begins 25 above the bottom edge, where the description area in
        // paint ends.
        const int bw = buttonfont.getStringWidth(b->getButtonText()) + 5;
        b->setBounds(x, h - 25, bw, 20);
        x += bw + 15;
    }
}

void DetailsComponent::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll(colour(defaultsshown ? box->defaultbgcolor : box->bgcolor));
    g.setColour(colour(box->textcolor));
    g.drawLine(0, 0, (float)w, 0);
    if (!title)
        return;
    // The layout's own colours are the title's: it is drawn in one colour.
    juce::AttributedString tinted(*title);
    tinted.setColour(colour(defaultsshown ? box->defaulttitlecolor : box->titlecolor));
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(tinted, (float)std::max(w - 10, 1));
    layout.draw(g, {5.f, 10.f, (float)std::max(w - 10, 1), layout.getHeight()});
    const int th = (int)std::ceil(titlelayout.getHeight());
    // The area starts 20 below the title's height and ends at h - 25, the top of the buttons. For
    // h = 100 and th = 17 it runs from 37 to 75. With the same title and h of 62 or less it is
    // empty, and the description is left out.
    juce::Rectangle<int> area(5, th + 20, w - 10, h - th - 45);
    if (area.isEmpty())
        return;
    juce::Graphics::ScopedSaveState keep(g);
    g.reduceClipRegion(area);
    g.setColour(colour(box->textcolor));
    g.setFont(arial(12.f, false));
    g.drawFittedText(description, area, juce::Justification::topLeft, 200, 1.f);
}

void DetailsComponent::buttonClicked(juce::Button* b)
{
    for (int i = 0; i < 3; i++)
        if (buttons[i].get() == b)
            object_notify(box, S("action"), actions[i]);
}

// The class check makes the cast valid; null, objects of other classes and calls before
// details_initclass give null.
DetailsComponent* details_getcomponent(t_object* box)
{
    return box && s_class && object_class(box) == s_class
               ? component_of(reinterpret_cast<t_details*>(box))
               : nullptr;
}

extern "C" void details_initclass(void)
{
    if (s_class)
        return;
    t_class* c = class_new("details", (method)details_new, (method)details_free,
                           (long)sizeof(t_details), nullptr, A_GIMME, 0);
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, (method)details_show, "show", A_GIMME, 0);
    class_addmethod(c, (method)details_getname, "getname", A_CANT, 0);
    class_addmethod(c, (method)details_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)details_nothing, "patcherview_vis", A_CANT, 0);
    class_addmethod(c, (method)details_nothing, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)details_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)details_freepatcherview, "freepatcherview", A_CANT, 0);
    auto sym_attr = [c](const char* name, long offset) {
        class_addattr(c, attr_offset_new(name, S("symbol"), 0, nullptr, nullptr, offset));
    };
    sym_attr("fontname", (long)offsetof(t_details, fontname));
    sym_attr("deftitle", (long)offsetof(t_details, deftitle));
    sym_attr("defdigest", (long)offsetof(t_details, defdigest));
    sym_attr("defdesc", (long)offsetof(t_details, defdesc));
    const char* buttonnames[] = {"button1", "button2", "button3"};
    // The offsets step through two arrays together: button2 keeps its count in buttoncount[1] and
    // its words in button[1], which lies two symbol pointers into button.
    for (int i = 0; i < 3; i++)
        class_addattr(c, attr_offset_array_new(buttonnames[i], S("symbol"), 2, 0, nullptr, nullptr,
                                               (long)(offsetof(t_details, buttoncount) +
                                                      sizeof(long) * (size_t)i),
                                               (long)(offsetof(t_details, button) +
                                                      sizeof(t_symbol*) * 2 * (size_t)i)));
    struct Colour {
        const char* name;
        long offset;
    } colours[] = {
        {"bgcolor", (long)offsetof(t_details, bgcolor)},
        {"defaultbgcolor", (long)offsetof(t_details, defaultbgcolor)},
        {"titlecolor", (long)offsetof(t_details, titlecolor)},
        {"defaulttitlecolor", (long)offsetof(t_details, defaulttitlecolor)},
        {"textcolor", (long)offsetof(t_details, textcolor)},
        {"linkcolor", (long)offsetof(t_details, linkcolor)},
    };
    for (const Colour& k : colours) {
        class_addattr(c, attr_offset_array_new(k.name, S("float64"), 4, 0, nullptr,
                                               (method)details_setcolour, 0, k.offset));
        class_attr_addattr_parse(c, k.name, "style", "symbol", 0, "rgba");
    }
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 100. 100.");
    class_register(S("box"), c);
    s_class = c;
}
