// window_bars.cpp: the message bar and the status bar of a patcher window,
// and the small object that relays the clue window's text to a status bar.

#include <algorithm>
#include <string>
#include <vector>

#include "tools/clue.h"
#include "view/window_bars.h"

#include "app/prefs_internal.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/dictionary.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "shell/look_and_feel.h"
#include "toolkit/utf8_text.h"

// Shows a patcher window's messages and clue text, and passes clicks back to its listeners. For
// the message bar, setMessage stores the texts, sets the height to zero or the shown height and
// makes or drops the check box and link; resized then places these children and paint fits the
// text around them. Mouse presses and link clicks go to the listeners, while the check box writes
// a preference that a later setMessage reads. The status bar is fed by a relay object attached to
// the clue object, which turns attribute notifications into text. The relays stand in a file-wide
// list, so that they can be attached to a clue object made later.
bool windowbars_isactive(const juce::Component* c)
{
    auto* w = c ? c->findParentComponentOfClass<juce::TopLevelWindow>() : nullptr;
    return w && w->isActiveWindow();
}

juce::String windowbars_fontname()
{
    // The preference is read only once something is bound to the "kiv" symbol; before that, or
    // when the stored name is empty, the toolkit's sans serif font is used.
    t_symbol* s = gensym("kiv")->thing ? preferences_getsym("system_fontname") : nullptr;
    return s && *s->name ? utf8_string(s->name)
                         : juce::Font::getDefaultSansSerifFontName();
}

// ---- check box ----

void CheckBoxToggleButton::paintButton(juce::Graphics& g, bool, bool)
{
    g.setColour(findColour(juce::ToggleButton::textColourId));
    // With a font height of 14 in a row of 26, the box is 13 wide and starts at y = 6 (6.5 cut
    // down), and the cross runs between (7, 9) and (14, 16).
    int s = (int)(font.getHeight() - 1);
    int y = (int)((getHeight() - s) * 0.5);
    g.drawRect(4, y, s, s, 1);
    if (getToggleState()) {
        g.drawLine(7.f, (float)(y + 3), (float)(s + 1), (float)(s + y - 3), 1.f);
        g.drawLine(7.f, (float)(s + y - 3), (float)(s + 1), (float)(y + 3), 1.f);
    }
    g.setFont(font);
    // The label starts at 14 - 1 + 8 = 21. MessageBarComponent::resized adds the same 21 to the
    // label's width, so change both together or the label gets cut.
    int x = (int)(font.getHeight() - 1 + 8);
    g.drawText(getButtonText(), x, 0, getWidth() - 8 - s, getHeight(),
               juce::Justification::centredLeft, true);
}

// ---- message bar ----

MessageBarComponent::MessageBarComponent() : font_(windowbars_fontname(), 14.f, 0)
{
    setBounds(0, 0, 0, 0);
}

MessageBarComponent::~MessageBarComponent()
{
    removeHyperLink();
    checkbox_.reset();
}

juce::Font MessageBarComponent::underlined() const
{
    juce::Font f = font_;
    f.setUnderline(true);
    return f;
}

void MessageBarComponent::addListener(MessageBarComponentListener* l)
{
    // Null and duplicates are ignored, so a listener hears of an event once however often it was
    // added.
    if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end())
        listeners_.push_back(l);
}

void MessageBarComponent::removeListener(MessageBarComponentListener* l)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

namespace {
// A message is held back only when its id has a nonzero number in the preferences. No id, no
// dictionary or no entry all mean that it is shown; dictionary_getlong returns zero on success,
// hence the negation.
bool suppressed(t_symbol* id)
{
    if (!id)
        return false;
    t_dictionary* d = simpleprefs_dictionary();
    t_atom_long v = 0;
    return d && !dictionary_getlong(d, id, &v) && v != 0;
}
}  // namespace

void MessageBarComponent::setMessage(const juce::String& title, const juce::String& message,
                                     const juce::String& linkText, const juce::String& hyperlink,
                                     t_symbol* dontShowAgain, const juce::String& checkBoxLabel)
{
    // The texts are kept even when the bar stays hidden, so getTitle and getMessage still return
    // them at height zero.
    title_ = title;
    message_ = message;
    if (message.isEmpty() || suppressed(dontShowAgain)) {
        if (getHeight() != 0)
            setSize(getWidth(), 0);
        removeHyperLink();
        setDontShowAgain(nullptr, {});
    } else {
        setDontShowAgain(dontShowAgain, checkBoxLabel);
        if (getHeight() != shownHeight_)
            setSize(getWidth(), shownHeight_);
        // The link is made anew for each message. That also moves it behind the new text when the
        // height stays the same and setSize is not called.
        if (linkText.isNotEmpty() || hyperlink.isNotEmpty())
            addHyperLink(linkText, hyperlink);
        else
            removeHyperLink();
    }
    repaint();
}

void MessageBarComponent::setDontShowAgain(t_symbol* id, const juce::String& label)
{
    // Stored before the early return for an existing check box, so that a click is written under
    // the latest id.
    dontShowAgain_ = id;
    if (!id) {
        checkbox_.reset();
        return;
    }
    if (checkbox_)
        return;
    checkbox_ = std::make_unique<CheckBoxToggleButton>(
        label.isNotEmpty() ? label : utf8_string(str_tr("Don't show again")));
    checkbox_->font = font_;
    checkbox_->setColour(juce::ToggleButton::textColourId, juce::Colours::grey);
    checkbox_->addListener(this);
    addAndMakeVisible(checkbox_.get());
    // A new check box has no bounds yet, and the link may have to make room for it.
    resized();
}

// Measures what stands before the link: title, colon and message, capped at the bar's width less
// 36. In a bar 600 wide, a text of 200 gives 200 and one of 900 gives 564.
int MessageBarComponent::hyperLinkWidth() const
{
    float w = font_.getStringWidthFloat(message_);
    if (title_.isNotEmpty())
        w += underlined().getStringWidthFloat(title_) + font_.getStringWidthFloat(":");
    return (int)std::min(w, (float)(getWidth() - 36));
}

namespace {
// The toolkit's link button opens a browser on a click; ours only tells the
// bar, whose listener decides what the link does.
struct ListenerOnlyHyperlink : juce::HyperlinkButton {
    using juce::HyperlinkButton::HyperlinkButton;
    void clicked() override {}
};
}  // namespace

void MessageBarComponent::addHyperLink(const juce::String& linkText, const juce::String& hyperlink)
{
    removeHyperLink();
    url_ = std::make_unique<juce::URL>(hyperlink);
    link_ = std::make_unique<ListenerOnlyHyperlink>(linkText, *url_);
    juce::Font f = underlined();
    // The false keeps the font's own size instead of fitting it to the button's height.
    link_->setFont(f, false, juce::Justification::centred);
    // Width and height set here are final; the x position is provisional, as resized moves the
    // link when space is short.
    link_->setBounds(hyperLinkWidth() + 30, 0, (int)f.getStringWidthFloat(linkText) + 3,
                     shownHeight_);
    link_->addListener(this);
    addAndMakeVisible(link_.get());
    resized();
}

void MessageBarComponent::removeHyperLink()
{
    link_.reset();
    url_.reset();
}

// At height 26 the circle's square starts at (width - 19, 7). It shifts by one pixel right and
// down while the button is held with the pointer over it, which makes it look pressed.
juce::Rectangle<int> MessageBarComponent::makeClearButtonRect() const
{
    int h = getHeight();
    int d = pressed_ && over_ ? 1 : 0;
    return {getWidth() - h / 2 - 6 + d, h / 2 - 6 + d, 12, 12};
}

void MessageBarComponent::mouseDown(const juce::MouseEvent& e)
{
    // The sensitive area is the whole square at the right end, larger than the drawn circle: from
    // x = 574 in a bar of 600 by 26. A press there waits for the release, while one elsewhere is
    // reported at once.
    if (e.x >= getWidth() - getHeight()) {
        pressed_ = over_ = true;
        repaint();
        return;
    }
    // The loop runs over a copy, so a listener may add or remove listeners without spoiling the
    // iteration. The last one added is called first.
    auto ls = listeners_;
    for (auto it = ls.rbegin(); it != ls.rend(); ++it)
        (*it)->messageBarClicked(this);
}

void MessageBarComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (!pressed_)
        return;
    // Drags keep coming to this component after the pointer has left it, so all four edges are
    // tested.
    bool over = e.x >= getWidth() - getHeight() && e.x < getWidth() && e.y >= 0 &&
                e.y < getHeight();
    if (over != over_) {
        over_ = over;
        repaint();
    }
}

void MessageBarComponent::mouseUp(const juce::MouseEvent&)
{
    if (!pressed_)
        return;
    // Read before the flags are reset, and they are reset before the listeners run, so that these
    // find the button released. Letting go outside the area cancels the click.
    bool clear = over_;
    over_ = pressed_ = false;
    repaint();
    if (clear) {
        auto ls = listeners_;
        for (auto it = ls.rbegin(); it != ls.rend(); ++it)
            (*it)->messageBarClearButtonClicked(this);
    }
}

void MessageBarComponent::buttonClicked(juce::Button* b)
{
    if (b == checkbox_.get()) {
        // Unticking writes 0, which lets the message appear again. The bar stays open after a
        // tick; the choice counts at the next setMessage.
        if (dontShowAgain_)
            if (t_dictionary* d = simpleprefs_dictionary())
                dictionary_appendlong(d, dontShowAgain_, checkbox_->getToggleState() ? 1 : 0);
        return;
    }
    if (b == link_.get()) {
        auto ls = listeners_;
        for (auto it = ls.rbegin(); it != ls.rend(); ++it)
            (*it)->messageBarLinkButtonClicked(this, link_.get());
    }
}

void MessageBarComponent::resized()
{
    if (checkbox_) {
        int w = (int)font_.getStringWidthFloat(checkbox_->getButtonText()) +
                (int)(font_.getHeight() - 1 + 8);
        // In a bar of 600 by 26 the clear button starts at 581, so the check box ends at 569; a
        // label 100 wide makes it 121 wide, starting at 448.
        int right = makeClearButtonRect().getX() - 12;
        checkbox_->setBounds(right - w, 0, w, getHeight());
    }
    // The link follows the message, but never under the check box or the
    // clear button: in a narrow window it moves left over the message.
    if (link_) {
        int limit = checkbox_ ? checkbox_->getX() : makeClearButtonRect().getX() - 12;
        // With the check box at 448 and a link 53 wide, a text of 200 puts the link at 230, while
        // one of 400 would ask for 430 and gets 391.
        int x = std::min(hyperLinkWidth() + 30, limit - link_->getWidth() - 4);
        link_->setTopLeftPosition(std::max(16, x), 0);
    }
}

void MessageBarComponent::paint(juce::Graphics& g)
{
    int w = getWidth(), h = getHeight();
    g.setGradientFill(juce::ColourGradient(juce::Colour(255, 242, 182), 0, 0,
                                           juce::Colour(250, 231, 147), 0, (float)h, false));
    g.fillAll();
    g.setColour(juce::Colours::black);
    int x = 16;
    if (title_.isNotEmpty()) {
        juce::Font u = underlined();
        g.setFont(u);
        g.drawText(title_, 10, 0, w - h, h, juce::Justification::centredLeft, true);
        int tw = (int)u.getStringWidthFloat(title_);
        g.setFont(font_);
        g.drawText(":", 10 + tw, 0, 100, h, juce::Justification::centredLeft, true);
        // A title 80 wide and a colon of 4 put the message at 100, six pixels after the colon.
        x = tw + (int)font_.getStringWidthFloat(":") + 16;
    }
    g.setFont(font_);
    // The message ends (with an ellipsis) where the link or the check box begins.
    int end = w - 22;
    if (checkbox_)
        end = std::min(end, checkbox_->getX() - 4);
    if (link_)
        end = std::min(end, link_->getX() - 4);
    g.drawText(message_, x, 0, std::max(0, end - x), h, juce::Justification::centredLeft, true);
    auto r = makeClearButtonRect().toFloat();
    g.setColour(juce::Colours::grey);
    g.fillEllipse(r);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.drawLine(r.getX() + 3, r.getY() + 3, r.getX() + 9, r.getY() + 9, 1.5f);
    g.drawLine(r.getX() + 3, r.getY() + 9, r.getX() + 9, r.getY() + 3, 1.5f);
    g.setColour(juce::Colour(182, 186, 192));
    g.fillRect(0, h - 1, w, 1);
}

// ---- status bar ----

StatusBarComponent::StatusBarComponent() : font_(windowbars_fontname(), 14.f, 0)
{
    // Setting the bounds runs resized, which derives the font height from the bar's: 20 - 6 = 14.
    setBounds(0, 0, 1000, kHeight);
    clue_ = jcluelistener_new(this);
}

StatusBarComponent::~StatusBarComponent()
{
    // The relay holds a plain pointer to this bar, so it must go before the bar does.
    if (clue_)
        jcluelistener_free(clue_);
}

void StatusBarComponent::setMessage(const juce::String& text)
{
    // Only the active window shows the clue; the others go blank.
    text_ = windowbars_isactive(this) ? text : juce::String();
    repaint();
}

void StatusBarComponent::resized() { font_.setHeight((float)(getHeight() - verticalMargin_)); }

void StatusBarComponent::paint(juce::Graphics& g)
{
    if (auto* lf = dynamic_cast<KivLookAndFeel*>(&getLookAndFeel()))
        lf->paintStatusBarBackground(g, getWidth(), getHeight(), false, windowbars_isactive(this));
    g.setColour(juce::Colours::black);
    g.setFont(font_);
    g.drawText(text_, leftMargin_, 0, getWidth() - 2 * leftMargin_, getHeight(),
               juce::Justification::centredLeft, true);
}

// ---- clue relay ----

struct t_jcluelistener {
    t_object ob;
    t_object* clue;
    StatusBarComponent* bar;
};

namespace {
t_class* s_clueclass = nullptr;
// Every relay, so that a clue object made after the last one was freed is
// followed again.
std::vector<t_jcluelistener*> s_relays;

t_kiv_err jcluelistener_notify(t_jcluelistener* x, t_symbol*, t_symbol* msg, void* sender,
                               void* data)
{
    if (msg == gensym("free") && sender == x->clue) {
        // The clue window closed: the next one made is followed instead.
        x->clue = nullptr;
        return 0;
    }
    if (msg != gensym("attr_modified") || !data || !x->bar || !x->clue)
        return 0;
    // The headline is written first, then the text: the bar shows both once
    // the text has come.
    auto* name = (t_symbol*)object_method((t_object*)data, gensym("getname"));
    if (name == gensym("text")) {
        t_symbol* head = object_attr_getsym(x->clue, gensym("headline"));
        t_symbol* text = object_attr_getsym(x->clue, gensym("text"));
        std::string h = head ? head->name : "", t = text ? text->name : "";
        // With both parts empty the bar is cleared instead of showing a lone colon. The joined
        // string lives until the statement ends, long enough for utf8_string to read it.
        x->bar->setMessage(utf8_string(h.empty() && t.empty() ? "" : (h + ": " + t).c_str()));
    }
    return 0;
}

void jcluelistener_initclass()
{
    if (s_clueclass)
        return;
    t_class* c = class_new("jcluelistener", nullptr, nullptr, (long)sizeof(t_jcluelistener),
                           nullptr, 0);
    class_addmethod(c, (method)jcluelistener_notify, "notify", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_clueclass = c;
}
}  // namespace

extern "C" t_jcluelistener* jcluelistener_new(StatusBarComponent* bar)
{
    jcluelistener_initclass();
    auto* x = (t_jcluelistener*)object_alloc(s_clueclass);
    if (!x)
        return nullptr;
    // Set before attaching, because notifications are ignored while the bar is null.
    x->bar = bar;
    x->clue = jclue_getinstance();
    if (x->clue)
        object_attach_byptr_register(x, x->clue, gensym("nobox"));
    // Listed even when there is no clue object yet; jcluelistener_cluemade attaches it later.
    s_relays.push_back(x);
    return x;
}

extern "C" void jcluelistener_cluemade(t_object* clue)
{
    for (t_jcluelistener* x : s_relays)
        if (!x->clue && clue) {
            x->clue = clue;
            object_attach_byptr_register(x, clue, gensym("nobox"));
        }
}

extern "C" void jcluelistener_free(t_jcluelistener* x)
{
    if (!x)
        return;
    // Taken off the list first, so that a new clue object cannot be attached to a relay being
    // freed. A clue that was freed earlier has already set the pointer to null, and detaching is
    // skipped.
    s_relays.erase(std::remove(s_relays.begin(), s_relays.end(), x), s_relays.end());
    if (x->clue)
        object_detach_byptr(x, x->clue);
    x->bar = nullptr;
    object_free(x);
}
