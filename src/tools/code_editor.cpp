// code_editor.cpp: the code editor components. The toolkit's editor tells no
// one of scrolling or font changes, has no newline or token hooks and no
// highlight ranges; JedCodeEditorComponent adds them on its virtual key,
// Return, viewport and mouse handlers, leaving the toolkit as it is.

#include "tools/code_editor.h"

#include <algorithm>
#include <cmath>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/dispatch.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "object/compression_internal.h"
#include "tools/error_marks.h"
#include "tools/find_bar.h"
#include "tools/syntax_tokenisers.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// Divides by ten until one digit is left: 1234 goes through 123 and 12 to 1 and gives 4. Zero and
// negative numbers give 1.
int digit_count(int n)
{
    int d = 1;
    for (; n >= 10; n /= 10)
        ++d;
    return d;
}

bool is_bracket(juce::juce_wchar c)
{
    return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}';
}

}  // namespace

// Turns CR LF pairs and lone CRs into single line feeds, so "a\r\nb\rc" becomes "a\nb\nc". Text
// without a CR comes back unchanged.
juce::String jed_normalizedtext(const juce::String& text)
{
    if (!text.containsChar('\r'))
        return text;
    juce::String out;
    out.preallocateBytes(text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p) {
        juce::juce_wchar c = *p;
        if (c == '\r') {
            // Looking one character ahead stays inside the string: p is not at the end here, so p
            // + 1 is at worst the terminating null.
            if (*(p + 1) == '\n')
                ++p;
            c = '\n';
        }
        out += juce::String::charToString(c);
    }
    return out;
}

// ---- the editor ----

JedCodeEditorComponent::JedCodeEditorComponent(juce::CodeDocument& document,
                                               juce::CodeTokeniser* tokeniser)
    : juce::CodeEditorComponent(document, tokeniser), tokeniser_(tokeniser)
{
    // The numbers are drawn by the gutter beside the editor.
    setLineNumbersShown(false);
    // Dark text on white, whatever the look and feel: the token colours
    // are chosen for a light page.
    setColour(juce::CodeEditorComponent::backgroundColourId, juce::Colours::white);
    setColour(juce::CodeEditorComponent::defaultTextColourId, juce::Colours::black);
    setColour(juce::CodeEditorComponent::highlightColourId, juce::Colour(181, 213, 255));
    setColour(juce::CaretComponent::caretColourId, juce::Colours::black);
}

JedCodeEditorComponent::~JedCodeEditorComponent() = default;

bool JedCodeEditorComponent::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    bool paste = (key.getKeyCode() == 'V' || key.getKeyCode() == 'v') && mods.isCommandDown() &&
                 !mods.isShiftDown() && !mods.isAltDown();
    paste = paste || (key.getKeyCode() == juce::KeyPress::insertKey && mods.isShiftDown());
    if (paste) {
        // The owner decides what a paste does and gets this editor as the argument. The key counts
        // as handled even without an owner, so the toolkit's own paste never runs for it.
        if (owner_) {
            t_atom a, rv;
            atom_setobj(&a, this);
            object_method_typed(owner_, S("paste"), 1, &a, &rv);
        }
        return true;
    }
    // Caught before the toolkit sees the key, so that evaluating does not also break the line.
    if (key.getKeyCode() == juce::KeyPress::returnKey && mods.isCommandDown()) {
        for (JedListener* l : jedListeners_)
            l->evaluate();
        return true;
    }
    // The toolkit deletes a selection and then the word after (or before)
    // it; with a selection the key deletes the selection only, as Edit >
    // Clear does.
    const int code = key.getKeyCode();
    // Exactly one of Ctrl and Alt must be down. With both or neither, without a selection, or in a
    // read-only editor, the key goes on to the toolkit below.
    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) &&
        mods.isCtrlDown() != mods.isAltDown() && isHighlightActive() && !isReadOnly())
        return code == juce::KeyPress::deleteKey ? deleteForwards(false) : deleteBackwards(false);
    bool handled = juce::CodeEditorComponent::keyPressed(key);
    // Escape reaches the toolkit first and then the owner, whatever the toolkit answered. An owner
    // without the method is left alone.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && owner_ &&
        zgetfn(owner_, S("finddoneclicked")))
        object_method(owner_, S("finddoneclicked"));
    return handled;
}

// Whatever moved the caret (a key, a paste, a click, an undo), the status
// line hears of it.
void JedCodeEditorComponent::caretPositionMoved() { sendChangeMessage(); }

void JedCodeEditorComponent::handleReturnKey()
{
    if (isReadOnly())
        return;
    // Starts a new undo step, so that the line break is undone apart from what was typed before
    // it.
    getDocument().newTransaction();
    insertNewLine(getDocument().getNewLineCharacters());
}

// Breaks the line at the caret and, when the editor has a tokeniser, indents the new line after
// the old one. Plain text gets the bare line break.
void JedCodeEditorComponent::insertNewLine(const juce::String& newline)
{
    if (!tokeniser_) {
        insertTextAtCaret(newline);
        return;
    }
    juce::CodeDocument::Position caret = getCaretPos();
    // Copied before anything is inserted, because the insertion moves the caret and splits the
    // line whose indentation is counted.
    juce::String line = getDocument().getLine(caret.getLineNumber());
    juce::juce_wchar c = caret.getCharacter();
    if (c != '\n' && c != '\r' && caret.getIndexInLine() < line.length() - 1) {
        insertTextAtCaret(newline);
        return;
    }
    // The new line gets the old line's leading tabs plus one for every '{' anywhere in it: two
    // tabs followed by "if (x) {" give three. Leading spaces are not counted.
    int tabs = 0;
    auto p = line.getCharPointer();
    for (; *p == '\t'; ++p)
        ++tabs;
    for (auto q = line.getCharPointer(); !q.isEmpty(); ++q)
        if (*q == '{')
            ++tabs;
    insertTextAtCaret(newline);
    for (int i = 0; i < tabs; ++i)
        insertTextAtCaret("\t");
}

// Widens the position in end to the word or number around it: end moves right first, then start
// walks left from there. A position just behind a word, such as on the space after "foo",
// therefore still yields "foo".
void JedCodeEditorComponent::detectToken(juce::CodeDocument::Position& start,
                                         juce::CodeDocument::Position& end)
{
    bool letter = false, underscore = false;
    // The flags last over both walks. A dot is taken only while no letter or underscore has been
    // met, so "3.14" is one token, while a click on the b of "foo.bar" gives "bar": the walk back
    // has already seen letters when it meets the dot.
    auto takes = [&](juce::juce_wchar c) {
        if (juce::CharacterFunctions::isLetter(c)) {
            letter = true;
            return true;
        }
        if (c == '_') {
            underscore = true;
            return true;
        }
        return juce::CharacterFunctions::isDigit(c) || (c == '.' && !letter && !underscore);
    };
    const int total = getDocument().getNumCharacters();
    while (end.getPosition() < total && takes(end.getCharacter()))
        end.moveBy(1);
    // Starting from end rather than from the click makes the walk back cover the whole token. It
    // stops at column 0, so a token never reaches into the line above.
    start = end;
    while (start.getIndexInLine() > 0 && takes(start.movedBy(-1).getCharacter()))
        start.moveBy(-1);
}

void JedCodeEditorComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    // A third click and later ones keep the toolkit's behaviour.
    if (e.getNumberOfClicks() > 2) {
        juce::CodeEditorComponent::mouseDoubleClick(e);
        return;
    }
    juce::CodeDocument::Position start = getPositionAt(e.x, e.y), end = start;
    juce::juce_wchar c = start.getCharacter();
    if (!is_bracket(c)) {
        detectToken(start, end);
        selectRegion(start, end);
        return;
    }
    // Up to the matching bracket, counting the same kind only.
    const juce::juce_wchar open = c == ')' ? '(' : c == ']' ? '[' : c == '}' ? '{' : c;
    const juce::juce_wchar close = open == '(' ? ')' : open == '[' ? ']' : '}';
    // An opening bracket is searched from towards the end of the document, a closing one towards
    // its start.
    const bool forward = c == open;
    const int total = getDocument().getNumCharacters();
    juce::CodeDocument::Position p = start;
    int depth = 0;
    while (true) {
        juce::juce_wchar d = p.getCharacter();
        // The clicked bracket counts itself on the first pass, so depth starts at 1 and is 0 again
        // only at its partner. From the first bracket of "(a(b)c)" it runs 1, 2, 1, 0.
        depth += d == c ? 1 : (d == open || d == close) ? -1 : 0;
        if (depth == 0)
            break;
        // At the end of the document without a partner, p returns to the clicked bracket, and the
        // selection below covers that one character.
        if (forward ? p.getPosition() + 1 >= total : p.getPosition() == 0) {
            p = start;
            break;
        }
        p.moveBy(forward ? 1 : -1);
    }
    // The end of a region is exclusive; the extra step takes in the closing bracket.
    if (forward)
        selectRegion(start, p.movedBy(1));
    else
        selectRegion(p, start.movedBy(1));
}

void JedCodeEditorComponent::editorViewportPositionChanged()
{
    juce::CodeEditorComponent::editorViewportPositionChanged();
    // A copy: a listener may go while it is told.
    for (EditorListener* l : std::vector<EditorListener*>(editorListeners_))
        l->codeEditorFirstLineChanged(*this);
}

void JedCodeEditorComponent::setEditorFont(const juce::Font& font)
{
    // Set before the listeners are told, since they measure the character width again: the
    // container lays out its gutter from it.
    setFont(font);
    for (EditorListener* l : std::vector<EditorListener*>(editorListeners_))
        l->codeEditorFontChanged(*this);
}

void JedCodeEditorComponent::setText(const juce::String& text)
{
    getDocument().replaceAllContent(text);
}

// Inserts the clipboard's text at the caret, expanding it first when it is compressed JSON. If
// expanding fails, the text goes in as it was found.
void JedCodeEditorComponent::handlePaste()
{
    auto* clip = (t_object*)object_new(S("nobox"), S("clipboard"));
    if (!clip)
        return;
    t_handle h = sysmem_newhandle(0);
    t_handle inflated = nullptr;
    if (h && (long)(t_atom_long)object_method(clip, S("getdata"), h, (void*)1) == 0) {
        // The handle needs its terminator before strlen may run, and is dereferenced only
        // afterwards, since adding the terminator can move the block.
        sysmem_nullterminatehandle(h);
        const char* text = *h;
        long length = (long)strlen(text);
        if (compression_istextcompressedjson(text, length)) {
            inflated = sysmem_newhandle(0);
            if (inflated && compression_decompressjson(text, length, inflated) == 0) {
                sysmem_nullterminatehandle(inflated);
                text = *inflated;
            }
        }
        // text points into one of the two handles, so both are freed only after fromUTF8 has made
        // its copy.
        insertTextAtCaret(juce::String::fromUTF8(text));
    }
    if (inflated)
        sysmem_freehandle(inflated);
    if (h)
        sysmem_freehandle(h);
    object_free(clip);
}

void JedCodeEditorComponent::addHighlightRange(int startLine, int startIndex, int endLine,
                                               int endIndex)
{
    // The positions are fitted to the document as it is now: a line or column beyond its end is
    // brought back inside.
    highlights_.emplace_back(juce::CodeDocument::Position(getDocument(), startLine, startIndex),
                             juce::CodeDocument::Position(getDocument(), endLine, endIndex));
}

void JedCodeEditorComponent::paint(juce::Graphics& g)
{
    juce::CodeEditorComponent::paint(g);
    if (highlights_.empty())
        return;
    const float cw = getCharWidth();
    const int lh = getLineHeight(), first = getFirstLineOnScreen(), W = getWidth();
    // Column 0 on screen, wherever the editor is scrolled to.
    const int x0 = getCharacterBounds(juce::CodeDocument::Position(getDocument(), first, 0)).getX();
    g.setColour(findColour(juce::CodeEditorComponent::highlightColourId));
    for (const auto& r : highlights_) {
        const int s = r.first.getLineNumber(), i = r.first.getIndexInLine();
        const int e = r.second.getLineNumber(), j = r.second.getIndexInLine();
        if (s == e) {
            g.fillRect(x0 + juce::roundToInt((float)i * cw), (s - first) * lh,
                       (int)((float)(j - i) * cw), lh);
            continue;
        }
        // Over several lines, the first row runs from its column to the right edge, the rows
        // between are filled across, and the last row ends at column j.
        const int xs = x0 + juce::roundToInt((float)i * cw);
        g.fillRect(xs, (s - first) * lh, W - xs, lh);
        for (int l = s + 1; l < e; ++l)
            g.fillRect(x0, (l - first) * lh, W, lh);
        g.fillRect(x0, (e - first) * lh, juce::roundToInt((float)j * cw), lh);
    }
}

// ---- line numbers ----

JedLineNumberComponent::JedLineNumberComponent(JedCodeEditorComponent& editor) : editor_(editor)
{
    editor_.addEditorListener(this);
    // Kept for followLineCount to compare with, so that edits which leave the number of lines
    // alone cause no repaint there.
    lines_ = editor_.getDocument().getNumLines();
    editor_.getDocument().addListener(this);
}

JedLineNumberComponent::~JedLineNumberComponent()
{
    // The editor and its document hold plain pointers to this gutter, so both must still exist
    // when it goes.
    editor_.getDocument().removeListener(this);
    editor_.removeEditorListener(this);
}

void JedLineNumberComponent::followLineCount()
{
    const int lines = editor_.getDocument().getNumLines();
    if (lines != lines_) {
        lines_ = lines;
        repaint();
    }
}

// Besides returning the width, sets digits_, which paint needs to align the numbers; it has to run
// before the first paint.
int JedLineNumberComponent::determineWidth()
{
    digits_ = std::max(4, digit_count(editor_.getFirstLineOnScreen() +
                                      editor_.getNumLinesOnScreen() + 2));
    return juce::roundToInt((float)digits_ * editor_.getCharWidth() + 8.0f);
}

void JedLineNumberComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(241, 241, 241));
    g.setColour(juce::Colour(83, 83, 83));
    g.drawLine((float)getWidth(), 0.0f, (float)getWidth(), (float)getHeight(), 1.0f);
    juce::Font font = editor_.getFont();
    g.setFont(font);
    g.setColour(juce::Colour(130, 130, 130));
    const int first = editor_.getFirstLineOnScreen(), lh = editor_.getLineHeight();
    const float cw = editor_.getCharWidth();
    // One line more than fits, for a row cut off at the bottom, but none past the document's end.
    // An empty document still shows the number 1.
    const int last = std::max(1, std::min(first + editor_.getNumLinesOnScreen() + 1,
                                          editor_.getDocument().getNumLines()));
    for (int n = first + 1, k = 0; n <= last; ++n, ++k) {
        int x = juce::roundToInt((float)(digits_ - digit_count(n)) * cw + 4.0f);
        // The y given is the baseline, hence the font's ascent on top of the row's offset.
        g.drawSingleLineText(juce::String(n), x, juce::roundToInt(font.getAscent()) + k * lh);
    }
}

// ---- the container ----

JedCodeAnnotationComponent::JedCodeAnnotationComponent(juce::CodeDocument& document,
                                                       juce::CodeTokeniser* tokeniser)
{
    editor_ = std::make_unique<JedCodeEditorComponent>(document, tokeniser);
    addAndMakeVisible(*editor_);
    // Built after the editor, which it refers to and registers with; resized() below needs both.
    gutter_ = std::make_unique<JedLineNumberComponent>(*editor_);
    addAndMakeVisible(*gutter_);
    resized();
    editor_->addEditorListener(this);
}

JedCodeAnnotationComponent::~JedCodeAnnotationComponent()
{
    // The order matters: annotations refer to this container, and the gutter unregisters from the
    // editor in its destructor, so the editor goes last.
    editor_->removeEditorListener(this);
    annotations_.clear();
    gutter_.reset();
    editor_.reset();
}

void JedCodeAnnotationComponent::resized()
{
    // The gutter takes the width its digits need and the editor the rest, never less than zero.
    // The annotations are placed again afterwards because the editor may have moved.
    const int w = gutter_->determineWidth();
    gutter_->setBounds(0, 0, w, getHeight());
    editor_->setBounds(w, 0, std::max(0, getWidth() - w), getHeight());
    updateAnnotations();
}

void JedCodeAnnotationComponent::codeEditorFontChanged(JedCodeEditorComponent&)
{
    resized();
    repaint();
}

JedCodeAnnotation* JedCodeAnnotationComponent::addAnnotation(int kind, const juce::String& message,
                                                             int line, int column)
{
    // The container owns the annotation; the pointer returned stays valid while others are added,
    // until clearAnnotations or the container's end.
    annotations_.push_back(std::make_unique<JedCodeAnnotation>(*this, kind, message, line, column));
    JedCodeAnnotation* a = annotations_.back().get();
    addChildComponent(a->badge);
    addChildComponent(a->strip);
    a->place();
    return a;
}

void JedCodeAnnotationComponent::clearAnnotations() { annotations_.clear(); }

void JedCodeAnnotationComponent::updateAnnotations()
{
    for (auto& a : annotations_)
        a->place();
}

// ---- the document holder ----

juce::CodeTokeniser* JedTextEditor::createTokeniserFromType(t_object* owner)
{
    t_symbol* syntax = owner && object_attr_get(owner, S("syntax"))
                           ? object_attr_getsym(owner, S("syntax"))
                           : nullptr;
    // Symbols are unique for their string, so comparing pointers is enough. The caller owns the
    // tokeniser returned.
    if (syntax == S(".cpp"))
        return new juce::CPlusPlusCodeTokeniser();
    if (syntax == S(".js"))
        return new JSCodeTokeniser();
    if (syntax == S(".vogexpr"))
        return new ExprCodeTokeniser();
    if (syntax == S(".lua"))
        return new LuaCodeTokeniser();
    // No owner, no syntax attribute or another syntax: the text stays uncoloured, and
    // insertNewLine adds no indentation.
    return nullptr;
}

JedTextEditor::JedTextEditor(t_object* owner) : owner_(owner)
{
    // Return breaks lines as the files are saved: with a line feed alone.
    document_.setNewLineCharacters("\n");
    // Made before the editor, which keeps only a plain pointer to it; the destructor therefore
    // drops the editor first.
    tokeniser_.reset(createTokeniserFromType(owner));
    annotations_ = std::make_unique<JedCodeAnnotationComponent>(document_, tokeniser_.get());
    getEditor().setOwner(owner);
    document_.addListener(this);
}

JedTextEditor::~JedTextEditor()
{
    document_.removeListener(this);
    annotations_.reset();
    tokeniser_.reset();
}

void JedTextEditor::codeDocumentChanged()
{
    // Measured against the save point, so undoing back to it makes the owner clean again.
    if (owner_)
        object_attr_setchar(owner_, S("dirty"), document_.hasChangedSinceSavePoint() ? 1 : 0);
}

void JedTextEditor::setText(const juce::String& text, bool, bool clearHistory)
{
    document_.replaceAllContent(text);
    // Loading a text rather than editing it: the replacement cannot be undone and counts as saved.
    // The attribute is cleared explicitly because setting a save point changes no text.
    if (clearHistory) {
        document_.clearUndoHistory();
        document_.setSavePoint();
        if (owner_)
            object_attr_setchar(owner_, S("dirty"), 0);
    }
    setCaretPosition(0);
}

void JedTextEditor::setCaretPosition(int offset)
{
    getEditor().moveCaretTo(juce::CodeDocument::Position(document_, offset), false);
}

void JedTextEditor::normalize()
{
    document_.replaceAllContent(jed_normalizedtext(document_.getAllContent()));
    // Every CR LF pair loses a character, so an old caret offset may no longer fit; the caret goes
    // to the start.
    setCaretPosition(0);
}

// ---- the window's frame ----

JedFrameComponent::JedFrameComponent(t_object* jed) : jed_(jed)
{
    buildChildren();
    resized();
}

JedFrameComponent::~JedFrameComponent() { deleteChildren(); }

void JedFrameComponent::buildChildren()
{
    // The editor comes first because the status line is built on it. The find bar is added hidden,
    // and resized() gives it room only once it is visible.
    editor_ = std::make_unique<JedTextEditor>(jed_);
    findbar_ = std::make_unique<FindComponent>(false);
    findbar_->setFindMaster(jed_);
    addAndMakeVisible(editor_->getAnnotations());
    addChildComponent(*findbar_);
    status_ = std::make_unique<JedLineComponent>(jed_, *editor_);
    addAndMakeVisible(*status_);
    editor_->getEditor().addMouseListener(status_.get(), false);
    // Brings the status line the change messages that caretPositionMoved sends.
    editor_->getEditor().addChangeListener(status_.get());
}

void JedFrameComponent::deleteChildren()
{
    // The status line is unhooked while it and the editor both exist. The null checks let this run
    // again after the children are gone.
    if (editor_) {
        editor_->getEditor().removeAllChangeListeners();
        if (status_)
            editor_->getEditor().removeMouseListener(status_.get());
    }
    editor_.reset();
    findbar_.reset();
    status_.reset();
}

// The new editor picks its tokeniser from the owner's current syntax and starts with an empty
// document: text, undo history and annotations of the old one are lost.
void JedFrameComponent::rebuildChildren()
{
    deleteChildren();
    buildChildren();
    resized();
}

void JedFrameComponent::resized()
{
    const int W = getWidth(), H = getHeight();
    int f = 0;
    if (findbar_ && findbar_->isVisible()) {
        f = FindComponent::kHeight;
        findbar_->setBounds(0, 0, W, f);
    }
    // The editor gets what the find bar above and the 20 pixels of status line below leave: 380 of
    // a height of 400 with the find bar hidden, and zero rather than a negative height in a tiny
    // window.
    if (editor_)
        editor_->getAnnotations().setBounds(0, f, W, std::max(0, H - f - 20));
    if (status_)
        status_->setBounds(0, H - 20, W, 20);
}
