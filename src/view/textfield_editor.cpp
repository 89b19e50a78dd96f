// textfield_editor.cpp: editing a box's text. The text field component makes
// an editor styled from the text field for the time of the editing, hands
// every change to the object as it is typed, and at the end commits the text
// through the patcher's editing controller (box text, undoable) or the
// object's `enter`.

#include "view/textfield_editor.h"

#include <algorithm>
#include <cstdlib>

#include "dataview/autocompletion.h"
#include "kiv/atoms.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "patcher/textfield_internal.h"
#include "platform/input_state.h"
#include "toolkit/utf8_text.h"
#include "view/textfield_component.h"

namespace {

// Runs the life of one text edit. beginEdit makes the editor, loads the text and passes on the key
// that began it; keyPressed then sorts each key between the box, the completion pop-up, the end of
// editing and the toolkit. Every change ends in textEditorTextChanged, which drops repeats and
// tells the box. endEdit removes the editor first and commits only if something changed. Calls out
// to the box can end the edit and destroy the editor or its component, so SafePointer guards are
// tested after them.
t_symbol* S(const char* s) { return gensym(s); }

t_textfield* field(t_object* tf) { return reinterpret_cast<t_textfield*>(tf); }

// One less than s_insertedBuffer holds, which leaves room for the closing zero.
constexpr int kMaxInserted = 15;

// True only without Shift, Ctrl, Alt or Command, so Ctrl-Tab does not count as Tab.
bool plain(const juce::KeyPress& k, int code)
{
    return k.getKeyCode() == code && !k.getModifiers().isAnyModifierKeyDown();
}

// Without the application object there are no preferences: all off.
long pref_long(const char* name) { return S("kiv")->thing ? (long)preferences_getlong(name) : 0; }

// Which of the toolkit's own editing keys changed the text, so the object
// hears of cut, paste, undo and redo as it would from the menu.
enum class MenuEdit { none, cut, paste, undo, redo };

// Judges by the key alone, so it is asked only once the text is known to have changed. A paste
// from an empty clipboard is thus not reported.
MenuEdit menu_edit_of(const juce::KeyPress& k)
{
    const auto m = k.getModifiers();
    if (!m.isCommandDown())
        return MenuEdit::none;
    const int c = k.getKeyCode();
    if (c == 'X' || c == 'x')
        return MenuEdit::cut;
    if (c == 'V' || c == 'v')
        return MenuEdit::paste;
    if (c == 'Z' || c == 'z')
        return m.isShiftDown() ? MenuEdit::redo : MenuEdit::undo;
    if (c == 'Y' || c == 'y')
        return MenuEdit::redo;
    return MenuEdit::none;
}

}  // namespace

wchar_t TextfieldComponent::s_insertedBuffer[16] = {0};

// ---- the editor ----

TextfieldTextEditor::TextfieldTextEditor(BoxComponent* box, TextfieldComponent* fieldComponent)
    : juce::TextEditor(juce::String(), 0), box_(box), field_(fieldComponent)
{
}

// Typed characters, Return, Tab and pasted text come in here from the toolkit.
void TextfieldTextEditor::insertTextAtCaret(const juce::String& text)
{
    // Only the record is cut: a paste of 40 characters notes the first 15 and still inserts all
    // 40.
    inserted_ = text.substring(0, kMaxInserted);
    if (text == " ")
        spaceInserted();
    juce::TextEditor::insertTextAtCaret(text);
    // Told now, not from the toolkit's later notice: Return may end the
    // editing before that arrives, and the object must have heard each key.
    field_->textEditorTextChanged(*this);
}

// Offers the key in turn to the box's filter, the completion list, the keys that end editing and
// the toolkit. True means the key is used up; it is also the answer whenever the editor has gone
// on the way.
bool TextfieldTextEditor::keyPressed(const juce::KeyPress& original)
{
    SafePointer<TextfieldTextEditor> guard(this);
    juce::KeyPress key = original;
    if (!box_->keyPressedFilter(key) || !guard)
        return true;
    const int code = key.getKeyCode();
    // The list takes Tab and the up and down arrows only while it shows. Otherwise they go on, and
    // Tab may end the editing.
    if (AutoCompletionComponent* c = field_->getCompletion())
        if ((code == juce::KeyPress::tabKey || code == juce::KeyPress::upKey ||
             code == juce::KeyPress::downKey) &&
            c->listBoxVisible()) {
            c->notifyKeyPressed(key);
            return true;
        }
    t_object* tf = field_->textfield();
    bool wantsReturn = tf && field(tf)->wantsreturn;
    bool wantsTab = tf && field(tf)->wantstab;
    // Shift-Return does the opposite of Return. With wantsreturn 0, Return ends the edit and
    // Shift-Return starts a new line; with wantsreturn 1 it is the reverse. The key is rewritten
    // without Shift so that plain() accepts it.
    if (key.getKeyCode() == juce::KeyPress::returnKey && key.getModifiers().isShiftDown()) {
        key = juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys(), '\r');
        wantsReturn = !wantsReturn;
    }
    bool isReturn = plain(key, juce::KeyPress::returnKey);
    if ((isReturn && !wantsReturn) || (plain(key, juce::KeyPress::tabKey) && !wantsTab)) {
        PatcherComponent* canvas = box_->canvas();
        juce::Component::SafePointer<PatcherComponent> canvasGuard(canvas);
        if (canvas->getLocked()) {
            box_->endEdit();
            return true;
        }
        t_object* patcher = canvas->patcher;
        // Taken before endEdit, as the commit may free the box. The moniker finds the object that
        // stands for it afterwards, and it must be freed on each way out.
        t_dictionary* moniker = jpatcher_monikerforobject(patcher, box_->getObject());
        box_->endEdit();
        if (!canvasGuard) {
            if (moniker)
                object_free(moniker);
            return true;
        }
        // Return leaves the box selected; Tab only ends the edit.
        if (isReturn && moniker)
            if (t_object* again = jpatcher_objectformoniker(patcher, (t_object*)moniker)) {
                t_atom a;
                atom_setobj(&a, again);
                canvas->boxSelection.setSelectedObjects(1, &a);
            }
        if (moniker)
            object_free(moniker);
        // True when a child of the canvas has the focus but not the canvas itself. Focus that has
        // moved elsewhere is left alone.
        if (canvasGuard && !canvas->hasKeyboardFocus(false) && canvas->hasKeyboardFocus(true))
            canvas->grabKeyboardFocus();
        return true;
    }
    // Comparing the text also catches keys such as Backspace, whatever way the toolkit handles
    // them. A change already told from insertTextAtCaret is dropped by textEditorTextChanged as a
    // repeat.
    juce::String before = getText();
    // Keeps the last key's characters from being taken for those of a key that inserts nothing.
    inserted_.clear();
    bool used = juce::TextEditor::keyPressed(key);
    if (!guard)
        return true;
    if (getText() != before) {
        field_->textEditorTextChanged(*this);
        if (!guard)
            return true;
        // The object hears of the new text first and of the command second.
        switch (menu_edit_of(key)) {
        case MenuEdit::cut: field_->textEditorTextCut(); break;
        case MenuEdit::paste: field_->textEditorTextPasted(); break;
        case MenuEdit::undo: field_->textEditorTextUndone(); break;
        case MenuEdit::redo: field_->textEditorTextRedone(); break;
        case MenuEdit::none: break;
        }
        if (!guard)
            return true;
    }
    // Told after the text has changed, and for unused keys too.
    if (AutoCompletionComponent* c = field_->getCompletion())
        c->notifyKeyPressed(key);
    return used;
}

// The toolkit's cut and paste insert through insertTextAtCaret, which tells
// the text field of the change; the notices only the menu brings follow.
void TextfieldTextEditor::menuCut()
{
    SafePointer<TextfieldTextEditor> guard(this);
    juce::String before = getText();
    // The toolkit's cut only deletes the selection, so it has to be copied first; afterwards there
    // would be nothing left to copy.
    copy();
    cut();
    if (guard && getText() != before)
        field_->textEditorTextCut();
}

void TextfieldTextEditor::menuPaste()
{
    SafePointer<TextfieldTextEditor> guard(this);
    juce::String before = getText();
    paste();
    // Text replaced by the same text, or an empty clipboard, brings no notice.
    if (guard && getText() != before)
        field_->textEditorTextPasted();
}

// Clear is the Delete key: the selection goes, or the character after the
// caret.
void TextfieldTextEditor::menuClear()
{
    SafePointer<TextfieldTextEditor> guard(this);
    juce::String before = getText();
    inserted_.clear();
    // Calls the base class directly, so neither the box's filter nor the completion sees this
    // made-up key.
    juce::TextEditor::keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    if (guard && getText() != before)
        field_->textEditorTextChanged(*this);
}

void TextfieldTextEditor::spaceInserted()
{
    if (AutoCompletionComponent* c = field_->getCompletion())
        c->handleSpaceBar();
}

void TextfieldTextEditor::mouseDown(const juce::MouseEvent& e)
{
    SafePointer<TextfieldTextEditor> guard(this);
    juce::TextEditor::mouseDown(e);
    if (!guard)
        return;
    if (AutoCompletionComponent* c = field_->getCompletion()) {
        c->notifyMouseDown();
        if (!guard)
            return;
    }
    juce::String text = getText();
    if (text.isEmpty())
        return;
    int caret = getCaretPosition();
    // A caret at the end has no character after it, so the last one is used. In "foo bar" with the
    // caret at 7, at is 6 and the word is "bar". The message still gets the caret as 7.
    int at = std::min(caret, text.length() - 1);
    juce::juce_wchar ch = text[at];
    // The word around the character: the run of non-blank characters.
    int start = at, end = at;
    while (start > 0 && !juce::CharacterFunctions::isWhitespace(text[start - 1]))
        start--;
    // On a blank this loop stops at once while the one above runs back: in "foo bar" with the
    // caret at 3, the character is the blank and the word is "foo".
    while (end < text.length() && !juce::CharacterFunctions::isWhitespace(text[end]))
        end++;
    juce::String word = text.substring(start, end);
    object_method(box_->getObject(), S("mousedownonchar"), (void*)(t_ptr_int)caret,
                  (void*)(t_ptr_int)ch, (void*)word.toRawUTF8());
}

// ---- the pointer while typing ----

MouseHider& MouseHider::getInstance()
{
    // Never destroyed: it listens to the desktop, which may be gone at exit.
    static MouseHider* instance = new MouseHider();
    return *instance;
}

MouseHider::~MouseHider() { showCursor(); }

void MouseHider::hideUntilMouseMoves()
{
    // Typing calls this for each change; hidden_ pairs one hide with one show and one added
    // listener with one removed.
    if (hidden_)
        return;
    juce::Desktop::getInstance().addGlobalMouseListener(this);
    // The place the pointer is measured from until it shows again, so slow drift adds up.
    where_ = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    cocoa_utils_hidecursor();
    hidden_ = true;
}

void MouseHider::showCursor()
{
    if (!hidden_)
        return;
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    cocoa_utils_showcursor();
    hidden_ = false;
}

void MouseHider::showIfMoved(juce::Point<int> screen)
{
    // The distance is cut to a whole number: a move by (3, 2) is 3.6, counts as 3 and keeps the
    // pointer hidden, while (3, 3) is 4.2 and shows it.
    if (hidden_ && (int)where_.getDistanceFrom(screen) >= 4)
        showCursor();
}

void MouseHider::mouseMove(const juce::MouseEvent& e) { showIfMoved(e.getScreenPosition()); }

// ---- the text field component's editing ----

TextfieldComponent::~TextfieldComponent()
{
    // Goes without committing; the text field must not keep this view as
    // its editor's.
    if (editor_) {
        // The completion listens to the editor and must go before it. The code below uses owner_,
        // so the box component has to be alive still.
        completion_.reset();
        editor_->removeListener(this);
        editor_.reset();
        PatcherComponent* canvas = owner_->canvas();
        // Clears the edit view only if it is this one; another view may be editing the same text
        // field by now.
        if (textfield_ && canvas->view && field(textfield_)->editview == &canvas->view->ob)
            textfield_seteditview(field(textfield_), nullptr);
    }
}

void TextfieldComponent::beginEdit(const juce::KeyPress* key)
{
    // A second call only brings the focus back, and its key is not typed.
    if (editor_) {
        editor_->grabKeyboardFocus();
        return;
    }
    if (!textfield_)
        return;
    PatcherComponent* canvas = owner_->canvas();
    juce::Component::SafePointer<TextfieldComponent> guard(this);
    bool selectAll = field(textfield_)->selectallonedit != 0;
    textEntered_ = false;
    editor_ = std::make_unique<TextfieldTextEditor>(owner_, this);
    editor_->setIndents(0, 0);
    editor_->setBorder(juce::BorderSize<int>(0));
    addAndMakeVisible(editor_.get());
    editor_->addListener(this);
    // Only a box with an object that answers completions gets the pop-up.
    if (t_object* responder = jbox_get_autocompletion(owner_->getObject()))
        completion_ = std::make_unique<AutoCompletionComponent>(editor_.get(), responder);
    initTextEditorParams();
    initTextEditorBounds();
    initTextEditorFont();
    // Comes before selectAll, which would otherwise find no text to select.
    updateTextEditorText(true);
    if (selectAll)
        editor_->selectAll();
    editor_->setCaretVisible(true);
    updateMouseInterception();
    // The toolkit gives focus only to a component that is on the screen.
    if (editor_->isShowing())
        editor_->grabKeyboardFocus();
    // Loading the text is no edit. From here on only real changes set this, and endEdit commits
    // nothing without it.
    textEntered_ = false;
    // The key that opened the edit is typed as its first, replacing the text if all is selected.
    // Return only opens the editor. The key takes the full path through keyPressed, which may end
    // the edit again, hence the test after it.
    if (key && key->getKeyCode() != juce::KeyPress::returnKey) {
        editor_->keyPressed(*key);
        if (!guard || !editor_)
            return;
    }
    if (canvas->view)
        object_method(textfield_, S("seteditview"), &canvas->view->ob);
    // One edit box a window: another box's editing ends first.
    BoxComponent* other = canvas->getCurrentEditBox();
    if (other && other != owner_)
        other->endEdit();
    // The other box's endEdit commits its text, which can change the patcher, so this component is
    // tested again before it is named the current one.
    if (guard && editor_)
        canvas->setCurrentEditBox(owner_);
}

// The editor is removed before anything is committed, so a call back into endEdit during the
// commit returns at the first test. The text is not passed along at the commit: the object has
// received it change by change.
void TextfieldComponent::endEdit()
{
    if (!editor_)
        return;
    PatcherComponent* canvas = owner_->canvas();
    completion_.reset();
    editor_->removeListener(this);
    editor_.reset();
    // beginEdit of another box may have changed the current one, which must then stay.
    if (canvas->getCurrentEditBox() == owner_)
        canvas->setCurrentEditBox(nullptr);
    object_method(textfield_, S("seteditview"), nullptr);
    updateMouseInterception();
    repaint();
    if (!textEntered_)
        return;
    textEntered_ = false;
    // Read from the keyboard as it is now, since no event reaches this method.
    juce::ModifierKeys mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    long autofix = 0;
    if (!canvas->getLocked()) {
        // Needs both the preference and the text field's own setting; Alt turns the result round.
        // With both on, Alt gives 0; with either off, Alt gives 1. A locked canvas always gives 0.
        autofix = pref_long("autofixwidth") && field(textfield_)->autofixwidth ? 1 : 0;
        if (mods.isAltDown())
            autofix = !autofix;
    }
    // Copied to locals while this component is sure to exist.
    t_patcherview* view = canvas->view;
    t_object* box = owner_->getObject();
    t_object* controller = canvas->patcher ? jpatcher_get_controller(canvas->patcher) : nullptr;
    // Committing may free the box and this component with it: nothing of
    // this is touched after.
    if (editWhenUnlocked && controller) {
        t_atom a;
        atom_setobj(&a, box);
        // The controller knows the view only for the length of the commit.
        jpatchercontroller_setpatcherview(controller, view ? &view->ob : nullptr);
        jpatchercontroller_entertext(controller, &a, autofix, nullptr);
        jpatchercontroller_setpatcherview(controller, nullptr);
    } else if (!editWhenUnlocked) {
        // Sent only if the object has such a method.
        if (method m = zgetfn(box, S("enter")))
            ((void (*)(t_object*))m)(box);
    }
    if (view)
        object_method(&view->ob, S("updatefind"));
}

bool TextfieldComponent::canCutOrCopy() const
{
    return editor_ && !editor_->getHighlightedRegion().isEmpty();
}

void TextfieldComponent::setTextHighlightedRegion(long start, long length)
{
    if (!editor_)
        return;
    long total = editor_->getTotalNumChars();
    // A negative length selects to the end: start 3 of 10 characters makes end 13, cut to 10
    // below. Length 0 leaves just a caret at start.
    if (length < 0)
        length = total;
    long end = std::max(start, start + length);
    editor_->setHighlightedRegion(juce::Range<int>((int)start, (int)std::min(end, total)));
}

void TextfieldComponent::setTextCaretPosition(long position)
{
    if (editor_)
        editor_->setCaretPosition((int)position);
}

void TextfieldComponent::insertText(const char* text)
{
    if (!editor_)
        return;
    // The toolkit's clear tells no listener and empties the undo history, so the object hears of
    // one change, the insertion.
    editor_->clear();
    editor_->setCaretPosition(0);
    editor_->insertTextAtCaret(utf8_string(text));
    // Tested again because the insertion notifies the box, which may end the edit.
    if (editor_)
        editor_->setCaretPosition(editor_->getTotalNumChars());
}

void TextfieldComponent::resized()
{
    if (editor_) {
        initTextEditorBounds();
        // The font's height follows the zoom, and a zoom reaches the editor as a new size.
        initTextEditorFont();
    }
}

void TextfieldComponent::initTextEditorParams()
{
    t_textfield* f = field(textfield_);
    editor_->setPopupMenuEnabled(false);
    editor_->setReadOnly(f->readonly != 0);
    editor_->setMultiLine(true, f->wordwrap != 0);
    // Return and Tab are both let in as characters here; keyPressed has already taken out the ones
    // that end the editing.
    editor_->setReturnKeyStartsNewLine(true);
    editor_->setTabKeyUsedAsCharacter(true);
    editor_->setScrollbarsShown(false);
    editor_->setScrollToShowCursor(f->autoscroll != 0);
    editor_->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // Bit 2 wins over 4 and bit 16 over 32; with neither bit set the text is left or top. So 36,
    // which is 4 + 32, is centred both ways, and 0 is top left.
    int bits = (unsigned char)f->justification;
    int flags = (bits & 2) ? juce::Justification::right
                : (bits & 4) ? juce::Justification::horizontallyCentred
                             : juce::Justification::left;
    flags |= (bits & 16) ? juce::Justification::bottom
             : (bits & 32) ? juce::Justification::verticallyCentred
                           : juce::Justification::top;
    editor_->setJustification(juce::Justification(flags));
}

void TextfieldComponent::initTextEditorBounds() { editor_->setBounds(getLocalBounds()); }

void TextfieldComponent::initTextEditorFont()
{
    // Changing the font may disturb caret and selection, so both are kept and put back.
    int caret = editor_->getCaretPosition();
    juce::Range<int> highlight = editor_->getHighlightedRegion();
    t_object* box = owner_->getObject();
    t_symbol* name = jbox_get_fontname(box);
    juce::String typeface = name && name->name[0] ? utf8_string(name->name) : "Courier";
    // 1 is bold, 2 italic, 3 both; other values are plain.
    int face = owner_->box()->fontface;
    int style = juce::Font::plain;
    if (face == 1 || face == 3)
        style |= juce::Font::bold;
    if (face == 2 || face == 3)
        style |= juce::Font::italic;
    // Size 12 at zoom 1.5 and font scale 1 gives 18. The height is held at 1 or more below, so a
    // far zoom out never asks for an empty font.
    float height = (float)(jbox_get_fontsize(box) * zc_->getZoomFactor() * jgraphics_getfontscale());
    juce::Font font(typeface, std::max(1.0f, height), style);
    editor_->setFont(font);
    // Before applyFontToAllText, which also gives the existing text the current text colour.
    initTextEditorColors();
    editor_->applyFontToAllText(font);
    // The caret goes first, as setting it drops the selection.
    editor_->setCaretPosition(caret);
    if (!highlight.isEmpty())
        editor_->setHighlightedRegion(highlight);
}

void TextfieldComponent::initTextEditorColors()
{
    const t_jrgba& c = field(textfield_)->textcolor;
    // Expects parts from 0 to 1 and cuts the fraction: 0.5 gives 127, 1 gives 255.
    auto byte = [](double v) { return (juce::uint8)((int)(v * 255) & 0xff); };
    editor_->setColour(juce::TextEditor::textColourId,
                       juce::Colour(byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha)));
    editor_->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor_->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor_->setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
}

void TextfieldComponent::updateTextEditorText(bool forView)
{
    if (!editor_)
        return;
    t_patcherview* view = owner_->canvas()->view;
    t_object* v = forView && view ? &view->ob : nullptr;
    auto* text = (const char*)object_method(textfield_, S("getptr_forview"), v);
    juce::String s = utf8_string(text);
    // Equal text is left alone, so a mere change of style does not move the caret.
    if (s != editor_->getText()) {
        editor_->setText(s, false);
        // Marks loaded text as known, so a late notice of it is not taken for typing.
        notifiedText_ = s;
    }
}

void TextfieldComponent::textEditorTextChanged(juce::TextEditor&)
{
    if (!editor_)
        return;
    juce::String text = editor_->getText();
    // One change can arrive from insertTextAtCaret, keyPressed and the toolkit; only the first
    // gets past here.
    if (text == notifiedText_)
        return;
    notifiedText_ = text;
    MouseHider::getInstance().hideUntilMouseMoves();
    // The first change opens the controller's text entry, which endEdit closes with entertext. An
    // edit that changes nothing never opens one.
    if (!textEntered_) {
        t_object* patcher = owner_->canvas()->patcher;
        t_object* controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
        if (editWhenUnlocked && controller) {
            t_atom a;
            atom_setobj(&a, owner_->getObject());
            jpatchercontroller_beginentertext(controller, &a);
        }
        textEntered_ = true;
    }
    const juce::String& inserted = editor_->getTextInsertedByTextEntry();
    int n = std::min(inserted.length(), kMaxInserted);
    for (int i = 0; i < n; i++)
        s_insertedBuffer[i] = (wchar_t)inserted[i];
    // At most 15 characters are copied, so the zero lands at index 15 at the latest, the buffer's
    // last place.
    s_insertedBuffer[n] = 0;
    t_symbol* slot = S("textfield_inserted");
    // Lends the buffer through the symbol during the notification only, so an object must read it
    // there and then.
    slot->thing = (t_object*)(void*)s_insertedBuffer;
    juce::Component::SafePointer<TextfieldComponent> guard(this);
    owner_->textfieldComponentNotifyTextChanged(text.toRawUTF8());
    slot->thing = nullptr;
    if (guard && completion_)
        completion_->notifyTextChanged();
}

void TextfieldComponent::textEditorReturnKeyPressed(juce::TextEditor&) { owner_->endEdit(); }

void TextfieldComponent::notifyFromMenuCommand()
{
    owner_->textfieldComponentNotifyTextChangedFromMenuCommand();
}

void TextfieldComponent::mouseDown(const juce::MouseEvent& e)
{
    // The click that starts the edit is also passed to the new editor below, so the caret lands
    // where it was clicked.
    if (!editor_ && textfield_ && field(textfield_)->editonclick) {
        juce::Component::SafePointer<TextfieldComponent> guard(this);
        owner_->beginEdit(nullptr);
        if (!guard)
            return;
        beganByClick_ = true;
    }
    if (editor_)
        editor_->mouseDown(e.getEventRelativeTo(editor_.get()));
}

void TextfieldComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (editor_)
        editor_->mouseDrag(e.getEventRelativeTo(editor_.get()));
}

void TextfieldComponent::mouseUp(const juce::MouseEvent& e)
{
    if (editor_) {
        editor_->mouseUp(e.getEventRelativeTo(editor_.get()));
        // The press has placed the caret and so undone beginEdit's selection; it is made again on
        // release. A drag is left out, to keep what it selected.
        if (editor_ && beganByClick_ && field(textfield_)->selectallonedit &&
            e.mouseWasClicked()) {
            editor_->moveCaretToEnd();
            editor_->selectAll();
            editor_->setCaretVisible(true);
        }
    }
    // Cleared on every release, so later clicks in the same edit just place the caret.
    beganByClick_ = false;
}
