// error_marks.cpp: error marks over a code editor and the status line of a
// text editor window. A mark follows the editor's scrolling and font itself;
// the status line shows the lines under the mouse and the caret and the
// owner's error status, which a click turns into selecting the named line.

#include "tools/error_marks.h"

#include <algorithm>
#include <climits>

#include "kiv/dictionary.h"
#include "kiv/dispatch.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"

namespace {

// Each mark listens to its editor and places two components, a round badge at the left and a strip
// across the row, which read what they draw back from the mark. A click on the badge flips the
// mark's expanded flag, and the strip paints nothing while that is off. A dictionary becomes a
// mark through typed reads with defaults and clamped numbers. The status line keeps the last mouse
// and caret rows it saw, counted from 0 with -1 for unknown, and repaints when one changes. The
// error text is not kept but asked of the owner whenever it is painted or hit-tested.
juce::Font status_font() { return juce::Font("Arial", 12.5f, juce::Font::bold); }

}  // namespace

// ---- marks ----

JedCodeAnnotation::JedCodeAnnotation(JedCodeAnnotationComponent& c, int k, const juce::String& m,
                                     int l, int col)
    : container(c), badge(*this), strip(*this), kind(k), message(m), line(l), column(col)
{
    badge.setAlwaysOnTop(true);
    strip.setAlwaysOnTop(true);
    // The editor keeps a plain pointer to this listener and the destructor takes it off again, so
    // the editor must still exist when a mark is deleted.
    container.getEditor().addEditorListener(this);
}

JedCodeAnnotation::~JedCodeAnnotation() { container.getEditor().removeEditorListener(this); }

// From here on the strip shows this text in place of the message. Placing the mark again is what
// repaints the strip when its line is on screen.
void JedCodeAnnotation::setDescription(const juce::String& text)
{
    hasDescription = true;
    description = text;
    place();
}

void JedCodeAnnotation::place()
{
    JedCodeEditorComponent& ed = container.getEditor();
    const int first = ed.getFirstLineOnScreen(), v = ed.getNumLinesOnScreen();
    const int lh = ed.getLineHeight(), n = ed.getDocument().getNumLines();
    // In 64 bits: a line near the top of the integers must not wrap round.
    const long long top = (long long)first + 1, bottom = std::min((long long)first + 1 + v, (long long)n);
    if (line < top || line > bottom) {
        badge.setVisible(false);
        strip.setVisible(false);
        return;
    }
    const int y = (line - first - 1) * lh;
    badge.setBounds(4, y, lh, lh);
    strip.setBounds(container.getGutter().getWidth(), y, ed.getWidth(), lh);
    badge.setVisible(true);
    strip.setVisible(true);
    // Setting unchanged bounds repaints nothing, so a new description needs these explicit calls
    // to appear.
    badge.repaint();
    strip.repaint();
}

void JedCodeAnnotationButtonComponent::paint(juce::Graphics& g)
{
    juce::Font font = mark_.container.getEditor().getFont();
    g.setColour(juce::Colour(255, 35, 35));
    g.fillEllipse(1.0f, 1.0f, (float)getWidth() - 2.0f, (float)getHeight() - 2.0f);
    g.setFont(font);
    g.setColour(juce::Colour(224, 255, 255));
    int x = juce::roundToInt((float)getWidth() / 2.0f - font.getStringWidthFloat("!") / 2.0f);
    g.drawSingleLineText("!", x, juce::roundToInt(font.getAscent() + 1.0f));
}

// A release counts only if it ends inside the badge, so dragging off it cancels the click.
void JedCodeAnnotationButtonComponent::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent != this || !getLocalBounds().contains(e.getPosition()))
        return;
    mark_.expanded = !mark_.expanded;
    mark_.strip.repaint();
}

void JedCodeAnnotationLineComponent::paint(juce::Graphics& g)
{
    if (!mark_.expanded)
        return;
    JedCodeEditorComponent& ed = mark_.container.getEditor();
    const int tab = std::max(1, ed.getTabSize());
    juce::String text = ed.getDocument().getLine(mark_.line - 1).trimCharactersAtEnd("\r\n");
    int m = 0;
    // Counts the columns the code line takes, with tabs running to the next stop. With a tab size
    // of 4, an "a", a tab and a "b" bring m to 1, 4 and 5, so x is 7 character widths and the
    // message stays clear of the code.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        m = *p == '\t' ? (m / tab + 1) * tab : m + 1;
    const int W = getWidth(), H = getHeight();
    const int x = juce::roundToInt((float)(m + 2) * ed.getCharWidth());
    g.setColour(juce::Colour(30, 30, 30));
    g.setFont(ed.getFont());
    g.drawFittedText(mark_.hasDescription ? mark_.description : mark_.message, x + 4, 0,
                     std::max(0, W - x - 4), H, juce::Justification::right, 1, 0.85f);
    // Painted after the text, so the translucent gradient lies over the message too.
    juce::ColourGradient shade(juce::Colour(255, 255, 255).withAlpha((juce::uint8)204), 0.0f, 0.0f,
                               juce::Colour(46, 46, 46).withAlpha((juce::uint8)25), 0.0f,
                               (float)H, false);
    shade.addColour(0.48, juce::Colour(193, 193, 193).withAlpha((juce::uint8)38));
    shade.addColour(0.52, juce::Colour(46, 46, 46).withAlpha((juce::uint8)25));
    g.setGradientFill(shade);
    g.fillAll();
    g.setColour(juce::Colour(229, 229, 229));
    g.drawLine(0.0f, 0.0f, (float)W, 0.0f);
    g.setColour(juce::Colour(209, 209, 209));
    g.drawLine(0.0f, (float)H, (float)W, (float)H);
}

void jed_addmarkfromdictionary(JedCodeAnnotationComponent& container, t_dictionary* d)
{
    if (!d)
        return;
    // These values stand for absent keys. A type other than "warning", or none, gives kind 0.
    t_symbol* type = gensym("");
    t_atom_long line = 1, col = -1;
    const char* msg = "";
    const char* description = nullptr;
    dictionary_getsym(d, gensym("type"), &type);
    dictionary_getlong(d, gensym("line"), &line);
    dictionary_getlong(d, gensym("col"), &col);
    if (dictionary_entryisstring(d, gensym("msg")))
        dictionary_getstring(d, gensym("msg"), &msg);
    if (dictionary_entryisstring(d, gensym("description")))
        dictionary_getstring(d, gensym("description"), &description);
    // Dictionary integers can be wider than int. Stopping one short of either limit leaves room
    // for steps such as the line - 1 in the strip's paint.
    auto clamp = [](t_atom_long v) { return (int)std::max<t_atom_long>(INT_MIN + 1, std::min<t_atom_long>(INT_MAX - 1, v)); };
    JedCodeAnnotation* a =
        container.addAnnotation(type == gensym("warning") ? 1 : 0, juce::String::fromUTF8(msg),
                                clamp(line), clamp(col));
    if (description && *description)
        a->setDescription(juce::String::fromUTF8(description));
}

// ---- the status line ----

JedLineComponent::JedLineComponent(t_object* jed, JedTextEditor& editor) : jed_(jed), editor_(editor)
{
    caretLine_ = caretLine();
}

int JedLineComponent::caretLine() const { return editor_.getEditor().getCaretPos().getLineNumber(); }

// No owner, an owner without the method and a null answer all give the empty string.
juce::String JedLineComponent::errorStatus() const
{
    char* status = nullptr;
    if (jed_ && zgetfn(jed_, gensym("geterrorstatus")))
        object_method(jed_, gensym("geterrorstatus"), &status);
    return status ? juce::String::fromUTF8(status) : juce::String();
}

// A status takes its text width plus 15 pixels, or the whole bar once that passes half of it: in a
// bar of 400, a text of 180 takes 195, but one of 190 would need 205 and takes 400. Painting and
// hit testing share this result, so the drawn text and the clickable area agree.
int JedLineComponent::statusWidth(const juce::String& status) const
{
    if (status.isEmpty())
        return 0;
    const int text = status_font().getStringWidth(status);
    return getWidth() / 2.0 < text + 15 ? getWidth() : text + 15;
}

bool JedLineComponent::clickableAt(int x) const
{
    juce::String status = errorStatus();
    return status.containsIgnoreCase("line") && x > getWidth() - statusWidth(status);
}

void JedLineComponent::paint(juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.fillAll(juce::Colour(210, 210, 210));
    g.setColour(juce::Colour(83, 83, 83));
    g.drawHorizontalLine(0, 0.0f, (float)W);
    juce::Font font = status_font();
    g.setFont(font);
    juce::String left;
    if (mouseLine_ >= 0)
        left << juce::String::fromUTF8(str_tr("Cursor Line")) << ": " << (mouseLine_ + 1) << "   ";
    if (caretLine_ >= 0)
        left << juce::String::fromUTF8(str_tr("Insertion Point Line")) << ": " << (caretLine_ + 1);
    g.setColour(juce::Colours::black);
    if (left.isNotEmpty())
        g.drawText(left, 10, 0, font.getStringWidth(left) + 5, H, juce::Justification::centredLeft,
                   false);
    juce::String status = errorStatus();
    if (status.isNotEmpty()) {
        const int w = statusWidth(status);
        juce::Font f = font;
        f.setUnderline(overStatus_);
        g.setFont(f);
        g.drawText(status, W - w, 0, std::max(0, w - 15), H, juce::Justification::centredRight,
                   false);
    }
}

// Events from the bar itself and from the editor both arrive here, and their x and y are relative
// to the source, so the source is checked first.
void JedLineComponent::mouseMove(const juce::MouseEvent& e)
{
    if (e.eventComponent == this) {
        bool over = clickableAt(e.x);
        if (over != overStatus_) {
            overStatus_ = over;
            repaint();
        }
        setMouseCursor(over ? juce::MouseCursor::PointingHandCursor
                            : juce::MouseCursor::NormalCursor);
        return;
    }
    if (e.eventComponent == &editor_.getEditor()) {
        int line = editor_.getEditor().getPositionAt(e.x, e.y).getLineNumber();
        if (line != mouseLine_) {
            mouseLine_ = line;
            repaint();
        }
    }
}

void JedLineComponent::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent == this) {
        if (!clickableAt(e.x))
            return;
        std::string status = errorStatus().toStdString();
        size_t at = status.find("line");
        if (at == std::string::npos || at + 5 > status.size())
            return;
        const char* p = status.c_str() + at + 5;
        char* end = nullptr;
        long n = strtol(p, &end, 10);
        if (end != p && jed_ && zgetfn(jed_, gensym("selectline")))
            object_method(jed_, gensym("selectline"), (void*)(t_atom_long)n);
        return;
    }
    // A release in the editor may have moved the caret. The callback ignores its argument, so null
    // will do.
    changeListenerCallback(nullptr);
}

void JedLineComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    int line = caretLine();
    if (line != caretLine_) {
        caretLine_ = line;
        repaint();
    }
}

void JedLineComponent::mouseExit(const juce::MouseEvent&)
{
    if (overStatus_) {
        overStatus_ = false;
        repaint();
    }
    if (mouseLine_ >= 0) {
        mouseLine_ = -1;
        repaint();
    }
}
