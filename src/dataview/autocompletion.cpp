// autocompletion.cpp: the completion pop-up of an object box's editor. Name
// mode queries the responder three ways for the first word and can fill in
// the best name as highlighted text; argument and attribute mode list the
// class's records. The window never takes the keyboard: the text field hands
// it the keys it needs.

#include "dataview/autocompletion.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "docs/hypertext.h"
#include "docs/markup.h"
#include "kiv/atom_format.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/dispatch.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/juce_interop.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "toolkit/utf8_text.h"

namespace {

// gensym returns the same pointer for the same text, which is why section handles below can be
// compared with S("arguments") by ==.
t_symbol* S(const char* s) { return gensym(s); }

// Signatures of the responder's methods. They are found by name and cast, so the compiler cannot
// check them: a change on either side has to be made on both.
typedef void (*t_queryfn)(t_object*, const char*, long, long*, t_symbol***, t_symbol***);
typedef long (*t_tokenmodefn)(t_object*, const char*, long, const char**);
typedef long (*t_replacefn)(t_object*, const char*, const char*, void*, char**, long*, long*);
typedef void (*t_infofn)(t_object*, t_symbol*, long*, void**);
typedef void* (*t_nametextfn)(t_object*, t_symbol*, t_symbol*, char**, void**);
typedef long (*t_descriptionfn)(t_object*, t_symbol*, void*, char**);

// Gives null without a responder. Callers test the result and treat null as a method that is not
// offered.
template <class F>
F responder_fn(t_object* responder, const char* name)
{
    return responder ? (F)zgetfn(responder, S(name)) : nullptr;
}

const juce::Colour kPaneColour(222, 228, 234);

// Frees the two arrays, not the symbols in them, and resets the record so that no stale pointer or
// count is left behind.
void free_query(_ACQuery& q)
{
    if (q.names)
        sysmem_freeptr(q.names);
    if (q.roles)
        sysmem_freeptr(q.roles);
    q = _ACQuery();
}

// Positions the responder gives count bytes of UTF-8; the editor counts
// characters.
int chars_in(const char* text, long bytes)
{
    if (!text || bytes <= 0)
        return 0;
    // The byte count is cut to the text's length. In "éa", which takes 3 bytes, 2 bytes give 1
    // character and 10 bytes give 2.
    const long total = (long)std::strlen(text);
    return juce::String::fromUTF8(text, (int)std::min(bytes, total)).length();
}

long bytes_before(const juce::String& text, int chars)
{
    // The way back from chars_in: in "éa" the caret position 1 gives 2 bytes.
    return (long)text.substring(0, chars).getNumBytesAsUTF8();
}

// ---- the actant: owner of the description panes, it opens the reference
// page a link names ----

t_class* s_actantclass = nullptr;
// One instance serves the panes of all windows; actant() makes it on first use.
t_object* s_actant = nullptr;

// Receives the text of a clicked link. It must parse into the word object and a symbol, the form
// the `o` element made below produces; "object metro" opens the page of metro. Anything else is
// ignored.
void actant_action(t_object*, const char* text)
{
    if (!text)
        return;
    long ac = 0;
    t_atom* av = nullptr;
    if (atom_setparse(&ac, &av, text) == 0 && ac >= 2 && av && atom_gettype(av) == A_SYM &&
        atom_getsym(av) == S("object") && atom_gettype(av + 1) == A_SYM)
        openrefpage(atom_getsym(av + 1)->name);
    // The parsed atoms are freed whether or not the link was accepted.
    if (av)
        sysmem_freeptr(av);
}

t_object* actant()
{
    if (!s_actantclass) {
        s_actantclass = class_new("autocompletion_actant", nullptr, nullptr,
                                  (long)sizeof(t_object), nullptr, 0);
        class_addmethod(s_actantclass, (method)actant_action, "action", A_CANT, 0);
        class_register(S("nobox"), s_actantclass);
        s_actant = (t_object*)object_alloc(s_actantclass);
    }
    return s_actant;
}

}  // namespace

// ---- class-wide state ----

bool AutoCompletionComponent::textCompletionOpen = true;
// These flags are static, so sections folded in one window are found folded in the next.
bool AutoCompletionComponent::nameMatchOpen = true;
bool AutoCompletionComponent::descriptionsTagsOpen = true;
bool AutoCompletionComponent::argumentsOpen = true;
bool AutoCompletionComponent::attributesOpen = true;
bool AutoCompletionComponent::textCompletionShowsAll = true;
bool AutoCompletionComponent::nameMatchShowsAll = false;
bool AutoCompletionComponent::descriptionsTagsShowsAll = false;
// The content size last recorded by resized(). Both at 0 means there is none yet, and sizeWindow
// works one out.
int AutoCompletionComponent::windowHSize = 0;
int AutoCompletionComponent::windowVSize = 0;
// Handles of the name mode sections. A handle's index is also the kind passed to the query and the
// index into results_, so the order must stay the same in all three.
t_symbol* AutoCompletionComponent::nameSectionRefs[3] = {nullptr, nullptr, nullptr};

// Puts the folding and the size back to their starting values. The section handles stay, as they
// are symbols that hold no state.
void AutoCompletionComponent::resetClassState()
{
    textCompletionOpen = nameMatchOpen = descriptionsTagsOpen = true;
    argumentsOpen = attributesOpen = true;
    textCompletionShowsAll = true;
    nameMatchShowsAll = descriptionsTagsShowsAll = false;
    windowHSize = windowVSize = 0;
}

// ---- the content ----

AutoCompletionContentComp::AutoCompletionContentComp(HierarchicalListBox* list,
                                                     AutoCompletionComponent* window)
    : list_(list), window_(window)
{
    layout_initclass();
    // The pane is given the actant as its owner, which is how a clicked link reaches
    // actant_action.
    pane_ = std::make_unique<MarkupComponent>(actant(), true);
    pane_->setBorderSize(5);
    pane_->setBackgroundColor(kPaneColour);
    pane_->getLayout()->setJustification(juce::Justification::left);
    elements_ = hashtab_new(0);
    t_markup_element* o = element_new(S("o"), S("object %s"), 1, 0, 0, 1, nullptr);
    // Stored as plain data, so the table does not handle the element as an object; the destructor
    // looks it up and frees it with element_free.
    hashtab_storeflags(elements_, S("o"), (t_object*)o, OBJ_FLAG_DATA);
    // The list belongs to the window; the content just shows and places it.
    addAndMakeVisible(list_);
    addAndMakeVisible(pane_.get());
}

AutoCompletionContentComp::~AutoCompletionContentComp()
{
    t_object* o = nullptr;
    if (hashtab_lookup(elements_, S("o"), &o) == 0 && o)
        element_free((t_markup_element*)o);
    hashtab_chuck(elements_);
}

void AutoCompletionContentComp::setDescription(const char* text)
{
    // A layout is made for each text, writes into the pane and is freed at the end. If it can't be
    // made, the pane keeps its earlier text.
    auto* l = (t_layout*)object_new(S("nobox"), S("layout"));
    if (!l)
        return;
    t_jrgba black{0, 0, 0, 1}, blue{0, 0, 1, 1};
    object_method(l, S("setcomponent"), pane_.get());
    object_method(l, S("setjustification"), (void*)(t_atom_long)0);
    object_method(l, S("setinitialfont"), S("Arial"), (void*)(t_atom_long)11, &black);
    object_method(l, S("setlinkstyle"), (void*)(t_atom_long)0, (void*)(t_atom_long)1, &blue);
    // elements_ gives the parser the `o` element that turns object names into links.
    object_method(l, S("initparsing"), (void*)(text ? text : ""), elements_);
    object_method(l, S("parse"));
    pane_->repaint();
    object_free(l);
}

void AutoCompletionContentComp::paint(juce::Graphics& g)
{
    const int h = getHeight();
    // The bottom 65 pixels are the description area. A content lower than that has no room for it
    // and is just filled white.
    if (h < 65) {
        g.fillAll(juce::Colours::white);
        return;
    }
    g.setColour(kPaneColour);
    g.fillRect(0, h - 65, getWidth(), 65);
    g.setColour(juce::Colours::darkgrey);
    g.drawLine(0.f, (float)(h - 64), (float)getWidth(), (float)(h - 64), 0.5f);
}

void AutoCompletionContentComp::resized()
{
    const int w = getWidth(), h = getHeight();
    // At a height of 300 the list takes 235 pixels and the pane starts at 236; the row left
    // between them shows the line drawn in paint(). The max keeps the list's height from going
    // negative.
    list_->setBounds(0, 0, w, std::max(0, h - 65));
    pane_->setBounds(0, h - 64, w, 64);
}

// ---- the window ----

AutoCompletionComponent::AutoCompletionComponent(juce::TextEditor* editor, t_object* responder)
    : juce::ResizableWindow(juce::String(), juce::Colours::white, false),
      juce::ComponentMovementWatcher(editor), editor_(editor), responder_(responder)
{
    setOpaque(true);
    setResizeLimits(250, 150, 5000, 5000);
    if (!nameSectionRefs[0]) {
        nameSectionRefs[0] = S("text_completion");
        nameSectionRefs[1] = S("name_matches");
        nameSectionRefs[2] = S("descriptions_tags");
    }
    // Text changes and loss of focus reach this window through the listener, so the destructor has
    // to remove it.
    editor->addListener(this);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setBroughtToFrontOnMouseClick(false);
    // The flag includes nested children, so mouseUp also runs for clicks on the list's rows.
    addMouseListener(this, true);
    setResizable(true, true);
    // ComponentMovementWatcher reports moves of the editor relative to its top-level component.
    // Dragging that whole window changes no relative position, so it needs a watcher of its own.
    if ((topLevel_ = editor->getTopLevelComponent()))
        topLevel_->addComponentListener(&topWatch_);
}

AutoCompletionComponent::~AutoCompletionComponent()
{
    if (topLevel_)
        topLevel_->removeComponentListener(&topWatch_);
    // The list reads results_ and the info records through this window, so it has to go before
    // they are freed below.
    removeList();
    removeMouseListener(this);
    if (editor_)
        editor_->removeListener(this);
    for (auto& q : results_)
        free_query(q);
    freeInfo();
}

int AutoCompletionComponent::getDesktopWindowStyleFlags() const
{
    // As a temporary window that ignores key presses, the pop-up leaves typing to the text field.
    return juce::ResizableWindow::getDesktopWindowStyleFlags() |
           juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses;
}

void AutoCompletionComponent::TopLevelWatch::componentMovedOrResized(juce::Component&,
                                                                     bool wasMoved, bool)
{
    // A move would leave the pop-up behind, away from its box, so it closes. A resize without a
    // move leaves it open.
    if (wasMoved)
        owner.removeList();
}

void AutoCompletionComponent::componentMovedOrResized(bool wasMoved, bool)
{
    if (wasMoved)
        removeList();
}

// A click in the list moves the server's focus to this window on Linux: the
// editor takes it back, so typing goes on where it was.
void AutoCompletionComponent::mouseUp(const juce::MouseEvent&)
{
    if (!editor_)
        return;
    // The native window gets the focus back first, then the editor inside it.
    if (auto* p = editor_->getPeer())
        if (!p->isFocused())
            p->grabFocus();
    if (!editor_->hasKeyboardFocus(false))
        editor_->grabKeyboardFocus();
}

// ---- completing ----

void AutoCompletionComponent::tryToComplete(bool autofill)
{
    // Asks the responder's tokenmode what the caret is in, then hands the text from the token's
    // start to the completion for that mode. autofill counts in name mode only.
    if (!editor_)
        return;
    const juce::String text = editor_->getText();
    if (text.isEmpty()) {
        removeList();
        return;
    }
    const int oldMode = mode_;
    // `start` will point into this string, so it must live until `rest` has been copied from it.
    const std::string utf8 = text.toStdString();
    const long caret = bytes_before(text, editor_->getCaretPosition());
    const char* start = nullptr;
    long mode = 0;
    if (auto fn = responder_fn<t_tokenmodefn>(responder(), "tokenmode"))
        mode = fn(responder(), utf8.c_str(), caret, &start);
    // Mode 1 is arguments and 2 attributes; any other answer, or no tokenmode method, means names.
    mode_ = mode == 1 || mode == 2 ? (int)mode : 0;
    // A start outside the text is none.
    if (!start || start < utf8.c_str() || start > utf8.c_str() + utf8.size())
        start = utf8.c_str();
    const juce::String rest = juce::String::fromUTF8(start);
    // In another mode the same rows mean other things, so the selection and its description are
    // dropped before the list is filled anew.
    if (mode_ != oldMode && list_) {
        list_->deselectAllRows();
        setDescription("");
    }
    if (rest.isEmpty()) {
        removeList();
        return;
    }
    if (mode_ == 2)
        attributeCompletion(rest, oldMode);
    else if (mode_ == 1)
        argumentCompletion(rest, oldMode);
    else {
        nameCompletion(rest);
        // Comes after nameCompletion, whose fresh results it reads.
        if (autofill)
            autoFill(rest);
    }
}

void AutoCompletionComponent::nameCompletion(const juce::String& text)
{
    // Only the first word is looked up: "metro 500" asks for "metro".
    const std::string word = text.upToFirstOccurrenceOf(" ", false, false).toStdString();
    // Answers are gathered here and stored only if at least one query found something.
    _ACQuery got[3];
    bool any = false;
    auto fn = responder_fn<t_queryfn>(responder(), "autocompletion_query");
    for (int kind = 0; kind < 3 && fn; kind++) {
        long n = 0;
        t_symbol** names = nullptr;
        t_symbol** roles = nullptr;
        fn(responder(), word.c_str(), kind, &n, &names, &roles);
        // Both arrays are owned by this window from here on. An answer lacking names, roles or a
        // count is freed at once and counts as empty.
        if (n > 0 && names && roles) {
            got[kind].names = names;
            got[kind].roles = roles;
            got[kind].count = n;
            any = true;
        } else {
            if (names)
                sysmem_freeptr(names);
            if (roles)
                sysmem_freeptr(roles);
        }
    }
    // All three are replaced together, so a section without hits turns empty instead of showing
    // names found for an earlier word.
    if (any)
        for (int kind = 0; kind < 3; kind++) {
            free_query(results_[kind]);
            results_[kind] = got[kind];
        }
    // The list pulls its rows from results_, so they must be in place by now.
    updateList(text, any);
}

void AutoCompletionComponent::autoFill(const juce::String& text)
{
    const _ACQuery& q = results_[0];
    // When a query finds nothing, results_ still holds the previous word's names but the list has
    // been closed; testing list_ keeps those names out of the text.
    if (mode_ != 0 || !list_ || q.count <= 0)
        return;
    // The first name is the default, but an exact match wins: with "int" typed and "integer"
    // first, "int" is kept, d is 0 and nothing is filled in.
    t_symbol* best = q.names[0];
    for (t_atom_long i = 0; i < q.count; i++)
        if (utf8_string(q.names[i]->name) == text) {
            best = q.names[i];
            break;
        }
    const juce::String name = utf8_string(best->name);
    // For "met" and the name "metro" d is 2, and characters 3 to 5 end up highlighted, so the next
    // key typed replaces "ro". Text as long as the name or longer, arguments included, is left
    // alone.
    const int d = name.length() - text.length();
    if (d <= 0)
        return;
    // Below zero means the text was not changed, so there is nothing to highlight.
    if (replaceName(best, false) < 0 || !editor_)
        return;
    // The highlight ends where the name does, so leading blanks the new text
    // dropped do not push it past the name.
    const int end = name.length();
    editor_->setHighlightedRegion({std::max(0, end - d), end});
    // Marks the highlight as filled in rather than made by the user; handleSpaceBar relies on it.
    autoFilled_ = true;
}

// Lets the responder build the new text around the name. Returns the old caret position if the
// text changed, and -1 if there was no method, no answer or no difference.
int AutoCompletionComponent::replaceName(t_symbol* name, bool select)
{
    auto fn = responder_fn<t_replacefn>(responder(), "replacenametext");
    if (!fn || !name || !editor_)
        return -1;
    const juce::String current = editor_->getText();
    const std::string utf8 = current.toStdString();
    const long caret = bytes_before(current, editor_->getCaretPosition());
    char* newtext = nullptr;
    long selStart = 0, selEnd = 0;
    fn(responder(), name->name, utf8.c_str(), (void*)(t_ptr_int)caret, &newtext, &selStart,
       &selEnd);
    if (!newtext)
        return -1;
    const juce::String replaced = juce::String::fromUTF8(newtext);
    int result = -1;
    if (replaced != current) {
        result = editor_->getCaretPosition();
        setEditorText(replaced);
        if (select && editor_) {
            // The responder's positions are in bytes. An end before the start gives an empty range
            // at the start.
            const int from = chars_in(newtext, selStart);
            const int to = chars_in(newtext, std::max(selStart, selEnd));
            editor_->setHighlightedRegion({from, to});
        }
    }
    // Freed last, since chars_in still reads this buffer.
    sysmem_freeptr(newtext);
    return result;
}

void AutoCompletionComponent::setEditorText(const juce::String& text)
{
    // Equal text must return here: setting it would bring no change notice, ignoreNextChange_
    // would stay set and the user's next edit would be skipped.
    if (!editor_ || text == editor_->getText())
        return;
    // Set before the text changes, so that textEditorTextChanged does not take this change for
    // typing and start another completion.
    ignoreNextChange_ = true;
    editor_->setText(text, true);
}

void AutoCompletionComponent::argumentCompletion(const juce::String& text, int oldMode)
{
    getInfo(text.upToFirstOccurrenceOf(" ", false, false));
    // An empty prefix marks every attribute, so the second section lists them all.
    attributePrefix_.clear();
    markAttributes();
    updateList(text, hasInfo_);
    // Folding is set on entering the mode only; while typing goes on, sections the user opened or
    // closed stay as they are.
    if (oldMode != 1 && list_) {
        list_->setHeaderOpen(S("arguments"), true);
        list_->setHeaderOpen(S("attributes"), false);
    }
}

void AutoCompletionComponent::attributeCompletion(const juce::String& text, int oldMode)
{
    getInfo(text.upToFirstOccurrenceOf(" ", false, false));
    // Takes the word after the last "@": "metro @act 5" gives "act".
    attributePrefix_ = text.fromLastOccurrenceOf("@", false, false)
                           .upToFirstOccurrenceOf(" ", false, false);
    markAttributes();
    updateList(text, hasInfo_);
    if (oldMode != 2 && list_) {
        list_->setHeaderOpen(S("arguments"), false);
        list_->setHeaderOpen(S("attributes"), true);
    }
}

void AutoCompletionComponent::freeInfo()
{
    if (attributes_)
        sysmem_freeptr(attributes_);
    if (arguments_)
        sysmem_freeptr(arguments_);
    attributes_ = nullptr;
    arguments_ = nullptr;
    attributeCount_ = argumentCount_ = 0;
    // marked_ holds indexes into attributes_ and must not outlive it.
    marked_.clear();
    markedCount_ = 0;
}

void AutoCompletionComponent::getInfo(const juce::String& className)
{
    // This runs on each edit, so the records are kept while the class name stays the same.
    // removeList clears the name, which forces a new request.
    if (className == infoName_ && infoName_.isNotEmpty())
        return;
    freeInfo();
    t_symbol* cls = gensym(className.toRawUTF8());
    long n = 0;
    void* records = nullptr;
    if (auto fn = responder_fn<t_infofn>(responder(), "getargumentinfo")) {
        fn(responder(), cls, &n, &records);
        // The array is kept, and freed later by freeInfo, if it has records; otherwise it is freed
        // here.
        if (n > 0 && records) {
            arguments_ = (t_acargument*)records;
            argumentCount_ = n;
        } else if (records)
            sysmem_freeptr(records);
    }
    // Reset before the second request: if the responder wrote nothing, the first array would be
    // taken a second time and freed twice.
    n = 0;
    records = nullptr;
    if (auto fn = responder_fn<t_infofn>(responder(), "getattributeinfo")) {
        fn(responder(), cls, &n, &records);
        if (n > 0 && records) {
            attributes_ = (t_acattribute*)records;
            attributeCount_ = n;
        } else if (records)
            sysmem_freeptr(records);
    }
    infoName_ = className;
    // Decides whether the callers show the list at all.
    hasInfo_ = argumentCount_ > 0 || attributeCount_ > 0;
}

void AutoCompletionComponent::markAttributes()
{
    // Row r of the section shows attributes_[marked_[r]]. With active, interval, autostart and the
    // prefix "a", marked_ is {0, 2}, so row 1 is autostart.
    marked_.clear();
    for (t_atom_long i = 0; i < attributeCount_; i++) {
        t_acattribute& a = attributes_[i];
        const juce::String name = a.name ? utf8_string(a.name->name) : juce::String();
        a.marked = name.startsWithIgnoreCase(attributePrefix_) ? 1 : 0;
        if (a.marked)
            marked_.push_back((int)i);
    }
    markedCount_ = (int)marked_.size();
}

// The text is "@" and a name: the last "@" word is replaced, its values kept.
void AutoCompletionComponent::insertAttribute(const juce::String& text)
{
    if (!editor_)
        return;
    // With "metro 5 @act 1" and "@active", i is 8: "metro 5 " is kept, "@active" added and " 1"
    // put back, giving "metro 5 @active 1" with the caret at 15, right behind the name. Without an
    // "@" the text is appended.
    const juce::String e = editor_->getText();
    const int i = e.lastIndexOfChar('@');
    juce::String result = i >= 0 ? e.substring(0, i) : e;
    result << text;
    if (i >= 0) {
        const juce::String after = e.substring(i + 1);
        const int space = after.indexOfChar(' ');
        if (space >= 0)
            result << after.substring(space);
    }
    setEditorText(result);
    if (editor_)
        editor_->setCaretPosition(i >= 0 ? i + text.length() : result.length());
}

// ---- choosing ----

void AutoCompletionComponent::fillIn(void* section, int row)
{
    // Shared by clicks and keys. In name mode the chosen name goes into the box and its
    // description into the pane.
    if (mode_ == 0) {
        const int k = sectionIndex(section);
        if (k < 0 || row < 0 || row >= results_[k].count)
            return;
        t_symbol* name = results_[k].names[row];
        t_symbol* role = results_[k].roles[row];
        replaceName(name, true);
        char* text = nullptr;
        if (auto fn = responder_fn<t_descriptionfn>(responder(), "getdescription"))
            fn(responder(), name, role, &text);
        if (text)
            setDescription(text);
        return;
    }
    if (section == S("attributes")) {
        if (row < 0 || row >= markedCount_)
            return;
        // The row counts marked attributes only, so it has to go through marked_ to reach the
        // record.
        const t_acattribute& a = attributes_[marked_[(size_t)row]];
        juce::String t = "@";
        if (a.name)
            t << utf8_string(a.name->name);
        const char* description = a.description;
        insertAttribute(t);
        setDescription(description ? description : "");
    } else if (row >= 0 && row < argumentCount_) {
        // An argument row just shows its description; the text stays as typed.
        const char* description = arguments_[row].description;
        setDescription(description ? description : "");
    }
}

void AutoCompletionComponent::fillInSelection()
{
    if (!list_)
        return;
    // The list's row numbers include the headers, so the row is first split into a section and a
    // row within it. A selected header fills in nothing.
    const int row = list_->getSelectedRow(0);
    if (row < 0)
        return;
    void* section = nullptr;
    int inSection = -1;
    bool header = false;
    list_->rowToSectionAndRow(row, section, inSection, header);
    if (section && !header)
        fillIn(section, inSection);
}

void AutoCompletionComponent::sectionItemClicked(void* section, int row, const juce::MouseEvent&)
{
    fillIn(section, row);
}

// Ending the editing deletes this window, and the list is inside its own
// click: both wait for the click to return.
void AutoCompletionComponent::sectionItemDoubleClicked(void* section, int row,
                                                       const juce::MouseEvent&)
{
    if (mode_ != 0)
        return;
    const int k = sectionIndex(section);
    if (k < 0 || row < 0 || row >= results_[k].count)
        return;
    replaceName(results_[k].names[row], true);
    // Safe pointers turn null if the window or the editor is deleted before the posted call runs.
    juce::Component::SafePointer<AutoCompletionComponent> self(this);
    juce::Component::SafePointer<juce::TextEditor> editor(editor_.getComponent());
    juce::MessageManager::callAsync([self, editor] {
        // The list closes first, because the return key below ends the editing and this window may
        // not exist afterwards.
        if (self)
            self->removeList();
        if (editor)
            editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    });
}

void AutoCompletionComponent::topWasSelected()
{
    // Puts back the text last given to updateList. ignoreNextChange_ is not set here, so the
    // change counts as typing and completion runs on it again.
    if (editor_)
        editor_->setText(savedText_, true);
}

// ---- keys and notices ----

void AutoCompletionComponent::notifyKeyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey) {
        removeList();
    } else if (code == juce::KeyPress::returnKey) {
        // The text field ends the editing, and so deletes this window.
    } else if (code == juce::KeyPress::backspaceKey) {
        // Kept until the next text change, which then completes without filling in; otherwise the
        // letters just deleted would come straight back.
        backspacePressed_ = true;
    } else if (code == juce::KeyPress::upKey) {
        if (list_) {
            list_->selectPrevious();
            fillInSelection();
        }
    } else if (code == juce::KeyPress::downKey || code == juce::KeyPress::tabKey) {
        if (list_) {
            // Shift turns both Tab and Down into a step up.
            if (key.getModifiers().isShiftDown())
                list_->selectPrevious();
            else
                list_->selectNext();
            fillInSelection();
        }
    } else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey) {
    } else if (!key.getModifiers().isCommandDown() && key.getTextCharacter() != 0) {
        // Shortcuts and keys without a character do not get here. Filling in is left to
        // textEditorTextChanged.
        tryToComplete(false);
    }
}

bool AutoCompletionComponent::handleSpaceBar()
{
    if (editor_) {
        const juce::Range<int> r = editor_->getHighlightedRegion();
        // With "met" typed and "ro" filled in, the caret moves behind "metro", so the space
        // follows the name instead of replacing the highlighted "ro". A highlight the user made is
        // left alone.
        if (!r.isEmpty() && autoFilled_)
            editor_->setCaretPosition(r.getEnd());
    }
    autoFilled_ = false;
    return false;
}

void AutoCompletionComponent::textEditorTextChanged(juce::TextEditor&)
{
    // The change came from setEditorText: skip it once, and take the next one as typing.
    if (ignoreNextChange_) {
        ignoreNextChange_ = false;
    } else {
        // The selected row belonged to the old text.
        if (list_) {
            list_->deselectAllRows();
            setDescription("");
        }
        tryToComplete(!backspacePressed_);
        backspacePressed_ = false;
    }
    // Once the highlight is gone, a later one must not pass for filled-in text.
    if (autoFilled_ && editor_ && editor_->getHighlightedRegion().isEmpty())
        autoFilled_ = false;
}

// A click in the list takes the focus for a moment (see mouseUp): that is no
// reason to close it.
void AutoCompletionComponent::textEditorFocusLost(juce::TextEditor&)
{
    // The argument includes child components, so a pointer over a list row also keeps the window
    // open.
    if (!isMouseOverOrDragging(true))
        removeList();
}

void AutoCompletionComponent::notifyTextChanged()
{
    // When the editor grows or shrinks, the window moves to stay right below it.
    if (list_ && editor_ && editor_->getHeight() != editorHeight_)
        positionWindow();
}

// ---- the list's model ----

int AutoCompletionComponent::sectionIndex(void* section) const
{
    // Gives the index into results_, or -1 for a handle that is not one of the name mode sections.
    for (int i = 0; i < 3; i++)
        if (section == nameSectionRefs[i])
            return i;
    return -1;
}

int AutoCompletionComponent::getNumSections() { return mode_ == 0 ? 3 : 2; }

void* AutoCompletionComponent::getSectionAtIndex(int index)
{
    if (mode_ == 0)
        return index >= 0 && index < 3 ? nameSectionRefs[index] : nullptr;
    // In the other two modes any index but 0 stands for the attributes.
    return index == 0 ? S("arguments") : S("attributes");
}

bool AutoCompletionComponent::isSectionOpen(void* section)
{
    // The flags read here must be the ones sectionSetOpen writes for the same section.
    if (mode_ != 0)
        return section == S("arguments") ? argumentsOpen : attributesOpen;
    switch (sectionIndex(section)) {
    case 0: return textCompletionOpen;
    case 1: return nameMatchOpen;
    case 2: return descriptionsTagsOpen;
    default: return false;
    }
}

void AutoCompletionComponent::sectionSetOpen(void* section, bool open)
{
    if (mode_ != 0) {
        (section == S("arguments") ? argumentsOpen : attributesOpen) = open;
        return;
    }
    switch (sectionIndex(section)) {
    case 0: textCompletionOpen = open; break;
    case 1: nameMatchOpen = open; break;
    case 2: descriptionsTagsOpen = open; break;
    default: break;
    }
}

bool AutoCompletionComponent::sectionShowsAll(void* section)
{
    // Arguments and attributes are shown in full, which is why sectionSetShowsAll ignores them.
    if (mode_ != 0)
        return true;
    switch (sectionIndex(section)) {
    case 0: return textCompletionShowsAll;
    case 1: return nameMatchShowsAll;
    case 2: return descriptionsTagsShowsAll;
    default: return false;
    }
}

void AutoCompletionComponent::sectionSetShowsAll(void* section, bool showsAll)
{
    if (mode_ != 0)
        return;
    switch (sectionIndex(section)) {
    case 0: textCompletionShowsAll = showsAll; break;
    case 1: nameMatchShowsAll = showsAll; break;
    case 2: descriptionsTagsShowsAll = showsAll; break;
    default: break;
    }
}

juce::String AutoCompletionComponent::getSectionHeaderName(void* section)
{
    if (mode_ == 0) {
        static const char* const titles[3] = {"Text Completion", "Name Matches",
                                              "Descriptions and Tags"};
        const int k = sectionIndex(section);
        return k >= 0 ? utf8_string(str_tr(titles[k])) : juce::String();
    }
    // Gives for example "metro Arguments (2)"; the count is left out when it is 0.
    juce::String title;
    if (hasInfo_)
        title << infoName_ << " ";
    const bool arguments = section == S("arguments");
    title << utf8_string(str_tr(arguments ? "Arguments" : "Attributes"));
    // For attributes this is the total, not the number matching the prefix, so the header may say
    // 12 above three rows.
    const t_atom_long n = arguments ? argumentCount_ : attributeCount_;
    if (n != 0)
        title << " (" << (juce::int64)n << ")";
    return title;
}

int AutoCompletionComponent::getNumRowsForSection(void* section)
{
    if (mode_ == 0) {
        const int k = sectionIndex(section);
        return k >= 0 ? (int)results_[k].count : 0;
    }
    // Counts only the attributes that match the prefix, in line with the indexes in marked_.
    return section == S("arguments") ? (int)argumentCount_ : markedCount_;
}

void AutoCompletionComponent::getSectionItem(void* section, int row, juce::Image& icon,
                                             juce::String& text, juce::String& detail)
{
    if (mode_ == 0) {
        const int k = sectionIndex(section);
        // For a row out of range the three outputs are left untouched.
        if (k < 0 || row < 0 || row >= results_[k].count)
            return;
        t_symbol* name = results_[k].names[row];
        text = utf8_string(name->name);
        // Both stay null if the responder does not offer the method; the row then has neither
        // detail nor icon.
        char* digest = nullptr;
        void* surface = nullptr;
        if (auto fn = responder_fn<t_nametextfn>(responder(), "getnametextandicon"))
            fn(responder(), name, results_[k].roles[row], &digest, &surface);
        detail = digest ? "- " + utf8_string(digest) : juce::String();
        juce::Image* image = surface ? jgraphics_image_from_surface((t_jsurface*)surface) : nullptr;
        icon = image ? *image : juce::Image();
        return;
    }
    if (section == S("arguments")) {
        if (row < 0 || row >= argumentCount_)
            return;
        const t_acargument& a = arguments_[row];
        text = a.name ? utf8_string(a.name->name) : juce::String();
        // An optional int shows as "(int)", a required one as "(int, required)", and a record
        // without a type gets no detail.
        if (!a.type)
            detail = {};
        else if (a.optional)
            detail = "(" + utf8_string(a.type) + ")";
        else
            detail = "(" + utf8_string(a.type) + ", " + utf8_string(str_tr("required")) + ")";
        return;
    }
    if (row < 0 || row >= markedCount_)
        return;
    const t_acattribute& a = attributes_[marked_[(size_t)row]];
    text = "@" + (a.name ? utf8_string(a.name->name) : juce::String());
    if (!a.type) {
        detail = {};
        return;
    }
    juce::String type = utf8_string(a.type);
    // A size of 4 with the type float reads "(4 floats)", a size of 1 just "(float)".
    if (a.size >= 2)
        type = juce::String((juce::int64)a.size) + " " + type + "s";
    detail = "(" + type + ")";
    // A digest reading TEXT_HERE is treated like a missing one.
    if (a.digest && std::strcmp(a.digest, "TEXT_HERE") != 0)
        detail << " - " << utf8_string(a.digest);
}

// ---- showing and sizing ----

void AutoCompletionComponent::setDescription(const char* text)
{
    // While the list is closed there is no content, and the text is dropped.
    if (content_)
        content_->setDescription(text);
}

void AutoCompletionComponent::updateList(const juce::String& text, bool show)
{
    if (!show) {
        removeList();
        return;
    }
    // Makes the list if there is none, so list_ can be used without a test from here on.
    showList();
    savedText_ = text;
    list_->updateContent();
    list_->repaint();
    list_->scrollToSectionHeader(getSectionAtIndex(0));
    sizeWindow();
    // Only a window not yet shown is placed and put on the desktop. One already open stays where
    // it is while its rows change.
    if (!isOnDesktop()) {
        positionWindow();
        addToDesktop(getDesktopWindowStyleFlags());
        setAlwaysOnTop(true);
        setVisible(true);
    }
}

void AutoCompletionComponent::showList()
{
    if (list_)
        return;
    list_ = std::make_unique<HierarchicalListBox>(juce::String(), this);
    list_->setWantsKeyboardFocus(false);
    list_->setMouseClickGrabsKeyboardFocus(false);
    list_->setRowHeight(20);
    list_->getViewport()->setScrollBarsShown(true, false);
    list_->getViewport()->setWantsKeyboardFocus(false);
    // setContentOwned below gives the content to the window, which deletes it; content_ merely
    // points at it.
    content_ = new AutoCompletionContentComp(list_.get(), this);
    setContentOwned(content_, false);
}

void AutoCompletionComponent::removeList()
{
    // The two are cleared together. If the name stayed, getInfo would return early with hasInfo_
    // false, and the list would not open again for that class.
    hasInfo_ = false;
    infoName_.clear();
    // A JUCE component leaves its parent when it is destroyed, so the list may go before the
    // content that shows it.
    list_.reset();
    // Cleared before clearContentComponent deletes the content, so no dangling pointer is left for
    // setDescription.
    content_ = nullptr;
    clearContentComponent();
    if (isOnDesktop())
        removeFromDesktop();
    setVisible(false);
}

void AutoCompletionComponent::positionWindow()
{
    if (!editor_)
        return;
    // Remembered so that notifyTextChanged can tell when the editor's height has changed. An
    // editor at y 100 and 20 high puts the window at 124.
    editorHeight_ = editor_->getHeight();
    setTopLeftPosition(editor_->getScreenPosition() + juce::Point<int>(0, editorHeight_ + 4));
}

void AutoCompletionComponent::sizeWindow()
{
    // Set before the sizing below, so that resized() records the size set here.
    sized_ = true;
    if (windowHSize == 0 && windowVSize == 0) {
        // Without a recorded size the height fits 7 to 10 rows of 20 pixels, plus 67 for the rest:
        // 25 rows give 267, 3 rows give 207. Later openings use the recorded size, whatever the
        // number of rows.
        const int rows = juce::jlimit(7, 10, list_ ? list_->getNumRows() : 0);
        setContentComponentSize(350, rows * 20 + 67);
    } else {
        setContentComponentSize(windowHSize, windowVSize);
    }
}

void AutoCompletionComponent::resized()
{
    juce::ResizableWindow::resized();
    // The resize limits' and a new content's layouts come before the first
    // sizing: they are nobody's choice.
    if (auto* c = sized_ ? getContentComponent() : nullptr) {
        // A zero is not recorded, since 0 stands for no size yet.
        if (c->getWidth() != 0)
            windowHSize = c->getWidth();
        if (c->getHeight() != 0)
            windowVSize = c->getHeight();
    }
}

void AutoCompletionComponent::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const juce::Colour strip(202, 202, 202);
    g.setColour(kPaneColour);
    // The plain colour ends 20 pixels above the bottom, where the strip shading to a darker grey
    // begins; the max covers windows lower than the strip.
    g.fillRect(0, 0, w, std::max(0, h - 20));
    g.setGradientFill(juce::ColourGradient(strip, 0.f, (float)(h - 20), strip.darker(0.3f), 0.f,
                                           (float)h, false));
    g.fillRect(0, h - 20, w, 20);
}
