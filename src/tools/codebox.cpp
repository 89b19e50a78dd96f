// codebox.cpp: the code box. The box keeps its code as text; each patcher
// view has its own editor and document, so edits in one view reach the
// others only through the stored code. An owner that builds code from the
// box registers with "setcompiletarget" and hears "compile".

#include "tools/codebox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "graphics/graphics_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/object_attributes.h"
#include "kiv/dictionary.h"
#include "kiv/dispatch.h"
#include "kiv/hashtab.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/linklist.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/registry.h"
#include "kiv/string_object.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "tools/error_marks.h"

// Puts a code editor inside a patcher box and keeps its text in step with the text held by the
// box. When a view opens, the box builds a component for it, files it in a table keyed by the
// view, notes the view in an ordered list and fills the editor from the stored code. The way back
// goes through the first view in that list: its document is what gets stored on saving, on request
// and after a view closes. Error records stay with the box too, so a view opened later shows the
// same marks. The compile icon and the editor's evaluate key both send "compile" to the box, which
// passes it to its target.
std::unique_ptr<juce::Drawable> CodeBoxComponent::m_compile;

namespace {

t_class* s_codebox_class = nullptr;
// Set at the first attempt, whether or not it succeeds, so a missing icon file is searched for
// once and not again for each new component.
bool s_compile_tried = false;

t_symbol* S(const char* s) { return gensym(s); }

// Finds the component made for a view, or null when the view has none or the table does not exist
// yet. The view's address serves as the key, cast to a symbol and never read as one. The table
// holds a CodeBoxComponent address cast to t_object, so it must be stored from exactly that type:
// a base class pointer could have another address and would come back wrong.
CodeBoxComponent* component_of(t_codebox* x, t_object* view)
{
    t_object* c = nullptr;
    if (x->views && hashtab_lookup(x->views, (t_symbol*)view, &c) == 0)
        return (CodeBoxComponent*)c;
    return nullptr;
}

// Replaces the stored code with a private copy. The copy is made before the old block is freed, so
// text may point into the current code, and a failed allocation leaves the old code in place. Null
// text leaves the box with no code at all, which is not the same as an empty string: saving writes
// no entry for null.
void set_code(t_codebox* x, const char* text)
{
    char* copy = nullptr;
    if (text) {
        size_t n = strlen(text);
        // One byte more than the length, for the closing zero: "abc" takes 4 bytes.
        copy = sysmem_newptr((long)n + 1);
        if (!copy)
            return;
        memcpy(copy, text, n + 1);
    }
    if (x->code)
        sysmem_freeptr(x->code);
    x->code = copy;
}

// Loads the icon that all components share. Any step that fails leaves the pointer null, and
// painting then leaves the icon out while the click area goes on working.
void load_compile_icon()
{
    if (s_compile_tried)
        return;
    s_compile_tried = true;
    char name[PATH_NAME_SIZE] = "compile.svg";
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return;
    char native[PATH_NAME_SIZE];
    if (path_toabsolutesystempath(path, name, native) != 0)
        return;
    std::unique_ptr<juce::XmlElement> xml = juce::parseXML(juce::File(native));
    if (xml)
        CodeBoxComponent::m_compile = juce::Drawable::createFromSVG(*xml);
}

}  // namespace

// ---- the component ----

CodeBoxComponent::CodeBoxComponent(t_codebox* box) : box_(box)
{
    editor_ = std::make_unique<JedTextEditor>((t_object*)box);
    // Taken before any zoom is applied, because zoomTo scales from this height.
    baseHeight_ = editor_->getEditor().getFont().getHeight();
    addAndMakeVisible(editor_->getAnnotations());
    load_compile_icon();
    resized();
    editor_->getEditor().addJedListener(this);
}

CodeBoxComponent::~CodeBoxComponent()
{
    // The listener has to go while the editor still exists; after the reset there is nothing left
    // to remove it from.
    editor_->getEditor().removeJedListener(this);
    editor_.reset();
}

// Scales from the height at zoom 1, not from the current one, so that zooms do not pile up. With a
// base height of 12, zoom 2 gives 24 and a following zoom 1.5 gives 18, not 36.
void CodeBoxComponent::zoomTo(double zoom)
{
    zoom_ = zoom;
    JedCodeEditorComponent& ed = editor_->getEditor();
    ed.setEditorFont(ed.getFont().withHeight((float)(zoom * baseHeight_)));
    resized();
}

// Lays out the editor between the side margins and, outside a bar, between the top and bottom
// strips. With margin 4 and zoom 1.5 the margins are 6 and the strips 24, so a 300 by 300
// component gives the editor 288 by 252 at (6, 24). The max calls keep a very small box from
// giving a negative size.
void CodeBoxComponent::resized()
{
    const int m = (int)std::lround(margin_ * zoom_), t = (int)std::lround(16 * zoom_);
    const int W = getWidth(), H = getHeight();
    if (insideBar_)
        editor_->getAnnotations().setBounds(m, 0, std::max(0, W - 2 * m), H);
    else
        editor_->getAnnotations().setBounds(m, t, std::max(0, W - 2 * m), std::max(0, H - 2 * t));
}

juce::Rectangle<float> CodeBoxComponent::compileArea() const
{
    const float z = (float)zoom_, h = 16.0f * z + 1.0f, H = (float)getHeight();
    return {10.0f * z, H - 0.8f * h, 0.8f * h, 0.8f * h};
}

// Draws the frame around the editor, which as a child component is painted afterwards on top.
// Inside a bar there is no frame, and the mouse handlers likewise do nothing with the icon there.
void CodeBoxComponent::paint(juce::Graphics& g)
{
    if (insideBar_)
        return;
    const float z = (float)zoom_, h = 16.0f * z + 1.0f, r = 10.0f * z;
    const float W = (float)getWidth(), H = (float)getHeight();
    // A shape with rounded upper corners and square lower ones, running from the top edge down to
    // the given height. It serves twice: for the filled title strip and, at full height, for the
    // outline.
    auto top = [&](float bottom) {
        juce::Path p;
        p.startNewSubPath(0.0f, bottom);
        p.lineTo(0.0f, r);
        p.quadraticTo(0.0f, 0.0f, r, 0.0f);
        p.lineTo(W - r, 0.0f);
        p.quadraticTo(W, 0.0f, W, r);
        p.lineTo(W, bottom);
        p.closeSubPath();
        return p;
    };
    g.setColour(juce::Colours::lightgrey);
    g.fillPath(top(h));
    const float side = (float)margin_ * z + 1.0f;
    // The side strips start one zoomed unit inside the title strip and end one inside the bottom
    // strip, so no gap shows between them. At zoom 1 and height 200 they run from 16 to 184, while
    // the title strip ends at 17 and the bottom one starts at 183.
    g.fillRect(0.0f, h - z, side, H - 2.0f * h + 2.0f * z);
    g.fillRect(W - side, h - z, side, H - 2.0f * h + 2.0f * z);
    g.fillRect(0.0f, H - h, W, H);
    g.setColour(juce::Colours::darkgrey.withAlpha(0.7f));
    g.strokePath(top(H), juce::PathStrokeType(z));
    juce::Font label(juce::Font::getDefaultMonospacedFontName(), 12.5f * z, juce::Font::bold);
    g.setFont(label);
    const juce::String text = juce::String::fromUTF8(str_tr("CodeBox"));
    // The label is measured so that it ends 5 zoomed units from the right edge, whatever length
    // the translation has.
    const float lw = label.getStringWidthFloat(text);
    g.setColour(juce::Colours::black);
    g.drawText(text, juce::Rectangle<float>(W - lw - 5.0f * z, 0.0f, lw, 16.0f * z),
               juce::Justification::centredLeft, false);
    const float s = 0.6f * h;
    const juce::Rectangle<float> icon(10.0f * z, H - 0.8f * h, s, s);
    if (over_) {
        g.setColour(juce::Colours::white.withAlpha(0.8f));
        g.fillRoundedRectangle(10.0f * z - 2.0f, H - 0.8f * h - 2.0f, s + 4.0f, s + 4.0f, 6.0f);
    }
    if (m_compile)
        m_compile->drawWithin(g, icon, juce::RectanglePlacement::centred, 1.0f);
    if (over_ && pressed_) {
        g.setColour(juce::Colours::black.withAlpha(0.2f));
        g.fillRoundedRectangle(icon, 0.6f);
    }
}

void CodeBoxComponent::mouseMove(const juce::MouseEvent& e)
{
    if (insideBar_)
        return;
    bool over = compileArea().contains(e.position);
    // Repaints only when the pointer crosses the edge of the icon's area, not on every move.
    if (over != over_) {
        over_ = over;
        repaint();
    }
}

void CodeBoxComponent::mouseExit(const juce::MouseEvent&)
{
    if (over_) {
        over_ = false;
        repaint();
    }
}

void CodeBoxComponent::mouseDown(const juce::MouseEvent& e)
{
    if (insideBar_ || !compileArea().contains(e.position))
        return;
    pressed_ = true;
    repaint();
}

// Compiles only when the press and the release both fall on the icon; sliding off before letting
// go cancels.
void CodeBoxComponent::mouseUp(const juce::MouseEvent& e)
{
    if (insideBar_)
        return;
    if (compileArea().contains(e.position)) {
        if (pressed_ && box_)
            object_method(box_, S("compile"));
    } else {
        // During a drag mouseMove is not called, so the highlight has to be dropped here when the
        // release lands elsewhere.
        over_ = false;
    }
    pressed_ = false;
    repaint();
}

// Called by the editor for its evaluate key. It sends the same message as a click on the icon, so
// both take the same route to the target.
void CodeBoxComponent::evaluate()
{
    if (box_)
        object_method(box_, S("compile"));
}

// ---- the box ----

namespace {

// The views in the order they came, so the first is the one whose text is
// stored; the table alone has no order.
std::vector<std::pair<t_codebox*, t_object*>> s_order;

// Returns a copy, so a caller can go through the views while something it calls adds or removes
// entries in the shared list.
std::vector<t_object*> views_of(t_codebox* x)
{
    std::vector<t_object*> out;
    for (auto& e : s_order)
        if (e.first == x)
            out.push_back(e.second);
    return out;
}

void forget_view(t_codebox* x, t_object* view)
{
    s_order.erase(std::remove(s_order.begin(), s_order.end(), std::make_pair(x, view)),
                  s_order.end());
}

// Runs fn on the component of each view of this box, in the order the views came. A view without a
// component is passed over, and with no views nothing happens, which lets the attribute setters
// run before any view exists.
void each_component(t_codebox* x, const std::function<void(CodeBoxComponent&)>& fn)
{
    for (t_object* v : views_of(x))
        if (CodeBoxComponent* c = component_of(x, v))
            fn(*c);
}

// Lets the mouse reach the editor when the view is unlocked, or in any state in drawer mode.
// Otherwise clicks fall through to what lies behind. It runs when a view opens and again when the
// view's lock changes.
void take_clicks(t_codebox* x, t_object* view, CodeBoxComponent* c)
{
    bool takes = x->drawermode || !patcherview_get_locked(view);
    c->getTextEditor().getEditor().setInterceptsMouseClicks(takes, takes);
}

// Stores the text of the first view. With no view open the stored code is left alone, so saving a
// closed patcher does not wipe it. The UTF-8 pointer belongs to a temporary string that lives
// until the end of the statement; set_code copies it in that time.
void codebox_updatecode(t_codebox* x)
{
    std::vector<t_object*> v = views_of(x);
    CodeBoxComponent* c = v.empty() ? nullptr : component_of(x, v.front());
    if (!c)
        return;
    set_code(x, c->getTextEditor().getDocument().getAllContent().toRawUTF8());
}

// Fetches the editor's text first, since the stored code may be older than what is on screen.
void codebox_jsave(t_codebox* x, t_dictionary* d)
{
    codebox_updatecode(x);
    if (d && x->code)
        dictionary_appendstring(d, S("code"), x->code);
}

void codebox_newpatcherview(t_codebox* x, t_object* view)
{
    // Attaching makes the view report its attribute changes to codebox_notify, which is how zoom,
    // lock and size reach the component. The detach in codebox_freepatcherview is its counterpart.
    object_attach_byptr(x, view);
    auto* c = new CodeBoxComponent(x);
    take_clicks(x, view, c);
    // Flagged as data because a component is not a t_object and must not be freed as one by the
    // table.
    hashtab_storeflags(x->views, (t_symbol*)view, (t_object*)c, OBJ_FLAG_DATA);
    s_order.emplace_back(x, view);
    c->setVisible(true);
    c->setMargin(x->margin);
    c->resized();
    c->setInsideBar(x->insidebar != 0);
    c->getTextEditor().getEditor().setReadOnly(x->insidebar != 0);
    object_method(view, S("setcontainedcomponent"), x, c);
    if (x->code) {
        // The stored code is this view's starting point, not an edit.
        const char dirty = x->dirty;
        x->loading = 1;
        // Clearing the history keeps undo from going back to the empty document the editor started
        // with.
        c->getTextEditor().setText(juce::String::fromUTF8(x->code), false, true);
        x->loading = 0;
        x->dirty = dirty;
    }
    // Errors reported before this view opened are marked here; later ones are added by
    // codebox_seterror.
    for (long i = 0, n = (long)linklist_getsize(x->errors); i < n; ++i)
        jed_addmarkfromdictionary(c->getTextEditor().getAnnotations(),
                                  (t_dictionary*)linklist_getindex(x->errors, i));
}

void codebox_freepatcherview(t_codebox* x, t_object* view)
{
    void* contained = nullptr;
    object_method(view, S("getcontainedcomponent"), x, &contained);
    // Edits made in the closing view (its text is not the stored code) are
    // kept: the stored code takes them, and so does every view left that
    // still shows the old code, which the refresh below and later saves
    // read. Refreshing from another view alone would lose them.
    CodeBoxComponent* c = component_of(x, view);
    const juce::String old = juce::String::fromUTF8(x->code ? x->code : "");
    // Has to be read while the component is still in the table. Without a component the old code
    // stands in, so the comparison below finds no edit.
    const juce::String closing = c ? c->getTextEditor().getDocument().getAllContent() : old;
    if (contained)
        hashtab_chuckkey(x->views, (t_symbol*)view);
    // Once the view is out of the list, the next oldest becomes the one whose text is stored.
    forget_view(x, view);
    object_detach_byptr(x, view);
    // Say views A and B show "a", and A closes showing "b". The box stores "b", B is set to "b",
    // and the last call reads "b" back from B. Had B been edited to "c", it would keep its own
    // text, and as the first view left it would have "c" stored.
    if (closing != old) {
        set_code(x, closing.toRawUTF8());
        const char dirty = x->dirty;
        each_component(x, [&](CodeBoxComponent& other) {
            if (other.getTextEditor().getDocument().getAllContent() == old)
                other.getTextEditor().setText(closing, false, true);
        });
        x->dirty = dirty;
    }
    codebox_updatecode(x);
}

void codebox_nothing(t_codebox*, t_object*) {}

// Answers 1 only when this view's editor has a selection; a view without a component answers 0.
void codebox_cancopy_forview(t_codebox* x, t_object* view, long* flag)
{
    CodeBoxComponent* c = component_of(x, view);
    if (flag)
        *flag = c && !c->getTextEditor().getEditor().getHighlightedRegion().isEmpty() ? 1 : 0;
}

void codebox_copy_forview(t_codebox* x, t_object* view)
{
    if (CodeBoxComponent* c = component_of(x, view))
        c->getTextEditor().getEditor().copyToClipboard();
}

void codebox_selectall_forview(t_codebox* x, t_object* view)
{
    if (CodeBoxComponent* c = component_of(x, view))
        c->getTextEditor().getEditor().selectAll();
}

// Pastes into the editor given as an object argument, or into the first view's when none is given
// or it is not one of this box's. The given pointer is only compared until it has matched, so a
// stale one is never followed. With no view open nothing is pasted, and the result is still 0.
t_kiv_err codebox_paste(t_codebox* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    JedCodeEditorComponent* ed = nullptr;
    if (ac > 0 && av && atom_gettype(av) == A_OBJ) {
        // Only an editor of this box's own views is pasted into.
        auto* given = (JedCodeEditorComponent*)atom_getobj(av);
        each_component(x, [&](CodeBoxComponent& c) {
            if (&c.getTextEditor().getEditor() == given)
                ed = given;
        });
    }
    if (!ed) {
        std::vector<t_object*> v = views_of(x);
        if (CodeBoxComponent* c = v.empty() ? nullptr : component_of(x, v.front()))
            ed = &c->getTextEditor().getEditor();
    }
    if (ed)
        ed->handlePaste();
    return 0;
}

// Accepts points between the top and bottom strips: for a box 200 high, y from 16 up to but not
// including 184. The strips themselves are refused.
long codebox_wantsunlockedinteraction(t_codebox* x, t_object* view, t_pt pt, long)
{
    t_rect r{};
    jbox_get_rect_for_view((t_object*)x, view, &r);
    return pt.y >= 16 && pt.y < r.height - 16 ? 1 : 0;
}

long codebox_continuousfocus(t_codebox*) { return 1; }

void codebox_notifyzoom(t_codebox* x, t_object* view)
{
    if (CodeBoxComponent* c = component_of(x, view))
        c->zoomTo(patcherview_get_zoomfactor(view));
}

// Only passes the message on. It does not store the editor's text, so a target that reads the
// box's stored code needs "updatecode" to have run first. Without a target nothing happens.
void codebox_compile(t_codebox* x)
{
    if (x->compiletarget)
        object_method(x->compiletarget, S("compile"));
}

// Takes one object; no argument, or one of another type, clears the target. The box keeps a bare
// pointer and does not watch the object, so a target must clear itself here before it goes away.
void codebox_setcompiletarget(t_codebox* x, t_symbol*, long ac, t_atom* av)
{
    x->compiletarget = ac > 0 && av && atom_gettype(av) == A_OBJ ? (t_object*)atom_getobj(av)
                                                                : nullptr;
}

// Replaces the code in the box and in all its open views, edits in them included. A missing
// argument or one that is not a string object counts as empty text.
void codebox_setcode(t_codebox* x, t_symbol*, long ac, t_atom* av)
{
    const char* text = "";
    if (ac > 0 && av && atomisstring(av))
        text = string_getptr((t_string*)atom_getobj(av));
    set_code(x, text ? text : "");
    each_component(x, [&](CodeBoxComponent& c) {
        c.getTextEditor().getEditor().setText(juce::String::fromUTF8(x->code));
    });
}

// Marks an error in the open views and records it for later ones. Arguments that are not a
// dictionary are ignored with result 0; only a failed allocation gives -1.
t_kiv_err codebox_seterror(t_codebox* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    if (ac < 1 || !av || atom_gettype(av) != A_OBJ)
        return 0;
    auto* d = (t_dictionary*)atom_getobj(av);
    if (!d || !object_classname_compare(d, S("dictionary")))
        return 0;
    t_dictionary* copy = dictionary_new();
    if (!copy)
        return -1;
    // The box keeps its own copy, so the sender stays free to change or release the dictionary it
    // passed.
    dictionary_clone_to_existing(d, copy);
    each_component(x, [&](CodeBoxComponent& c) {
        jed_addmarkfromdictionary(c.getTextEditor().getAnnotations(), copy);
    });
    linklist_append(x->errors, copy);
    return 0;
}

// Clears both the marks on screen and the records behind them. If the records stayed, the next
// view to open would show the old errors again. A fresh list takes the old one's place, ready for
// the next error.
t_kiv_err codebox_clearerrors(t_codebox* x, t_symbol*, long, t_atom*, t_atom*)
{
    each_component(x, [](CodeBoxComponent& c) { c.getTextEditor().getAnnotations().clearAnnotations(); });
    object_free(x->errors);
    x->errors = linklist_new();
    return 0;
}

// Needs exactly four numbers: start line, start index, end line and end index. Only the first view
// gets the range, while clearing goes to all views.
t_kiv_err codebox_highlight_range(t_codebox* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    std::vector<t_object*> v = views_of(x);
    if (ac != 4 || !av || v.empty())
        return 0;
    if (CodeBoxComponent* c = component_of(x, v.front()))
        c->getTextEditor().getEditor().addHighlightRange(
            (int)atom_getlong(av), (int)atom_getlong(av + 1), (int)atom_getlong(av + 2),
            (int)atom_getlong(av + 3));
    return 0;
}

void codebox_clear_highlights(t_codebox* x)
{
    each_component(x, [](CodeBoxComponent& c) { c.getTextEditor().getEditor().clearHighlightRanges(); });
}

void codebox_repaint(t_codebox* x)
{
    each_component(x, [](CodeBoxComponent& c) { c.repaint(); });
}

// Follows the attributes of the views the box is attached to, then hands every notification on to
// the general box handler. The sender is used as a lookup key first, so one that is not a view of
// this box finds no component and is skipped.
t_kiv_err codebox_notify(t_codebox* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    if (msg == S("attr_modified") && data && sender != x) {
        auto* view = (t_object*)sender;
        auto* name = (t_symbol*)object_method(data, S("getname"));
            if (CodeBoxComponent* c = component_of(x, view)) {
            if (name == S("zoomfactor")) {
                codebox_notifyzoom(x, view);
            } else if (name == S("locked")) {
                take_clicks(x, view, c);
            } else if (name == S("rect") && x->drawermode) {
                // In drawer mode the box fills its view: the view's size is kept and its origin
                // dropped, so a view at 50, 80 sized 400 by 300 gives the box 0, 0, 400, 300. The
                // read writes four doubles starting at x and relies on the order of the
                // rectangle's fields.
                t_rect r{};
                object_attr_getdouble_array(view, S("rect"), 4, &r.x);
                r.x = r.y = 0;
                jbox_set_rect_for_view((t_object*)x, view, &r);
            }
        }
    }
    return (t_kiv_err)(t_ptr_int)jbox_notify(&x->b, s, msg, sender, data);
}

// Stores the margin and lays out the open views anew. While the box is being made there are no
// views, so only the field is set, and codebox_newpatcherview hands it to each component later.
t_kiv_err margin_set(t_codebox* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    auto m = (int32_t)atom_getlong(av);
    if (m == x->margin)
        return 0;
    x->margin = m;
    each_component(x, [&](CodeBoxComponent& c) {
        c.setMargin(m);
        c.resized();
    });
    return 0;
}

t_kiv_err insidebar_set(t_codebox* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // Any nonzero value becomes 1, so changing from 1 to 5 counts as no change.
    long on = atom_getlong(av) ? 1 : 0;
    if (on == x->insidebar)
        return 0;
    x->insidebar = on;
    each_component(x, [&](CodeBoxComponent& c) { c.setInsideBar(on != 0); });
    return 0;
}

void* codebox_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d || !s_codebox_class)
        return nullptr;
    auto* x = (t_codebox*)object_alloc(s_codebox_class);
    if (!x)
        return nullptr;
    // Cleared before jbox_new because freeing the object on failure runs codebox_free, which tests
    // these pointers.
    x->loading = 0;
    x->code = nullptr;
    x->views = nullptr;
    x->errors = nullptr;
    if (jbox_new(&x->b, JBOX_DRAWFIRSTIN | JBOX_NOFRAME | JBOX_GROWBOTH, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    const char* code = nullptr;
    if (dictionary_getstring(d, S("code"), &code) == 0 && code)
        set_code(x, code);
    x->compiletarget = nullptr;
    x->views = hashtab_new(0);
    hashtab_flags(x->views, OBJ_FLAG_DATA);
    attr_dictionary_process(x, d);
    // Reset after the attributes are read, so a box fresh from its dictionary starts out
    // unmodified whatever they set.
    x->dirty = 0;
    jbox_ready(&x->b);
    x->errors = linklist_new();
    return x;
}

void codebox_free(t_codebox* x)
{
    if (x->code)
        sysmem_freeptr(x->code);
    x->code = nullptr;
    if (x->views) {
        // Frees the table but not the components in it, which have been handed to their views.
        hashtab_chuck(x->views);
        x->views = nullptr;
    }
    // The list outlives the box. An entry left behind would pair a freed address with old views,
    // and a new box at the same address would take them for its own.
    s_order.erase(std::remove_if(s_order.begin(), s_order.end(),
                                 [x](const auto& e) { return e.first == x; }),
                  s_order.end());
    jbox_free(&x->b);
    if (x->errors)
        object_free(x->errors);
    x->errors = nullptr;
}

}  // namespace

extern "C" void codebox_initclass(void)
{
    if (s_codebox_class)
        return;
    t_class* c = class_new("codebox", (method)codebox_new, (method)codebox_free,
                           (long)sizeof(t_codebox), nullptr, A_GIMME, 0);
    if (!c)
        return;
    // Makes the constructor receive a dictionary, which codebox_new requires.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FONTATTR);
    class_addmethod(c, (method)codebox_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)codebox_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)codebox_freepatcherview, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)codebox_nothing, "patcherview_vis", A_CANT, 0);
    class_addmethod(c, (method)codebox_nothing, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)codebox_cancopy_forview, "cancopy_forview", A_CANT, 0);
    class_addmethod(c, (method)codebox_copy_forview, "copy_forview", A_CANT, 0);
    class_addmethod(c, (method)codebox_selectall_forview, "selectall_forview", A_CANT, 0);
    // Methods registered with A_GIMMEBACK take one more atom pointer for a result and return an
    // error code; the function's parameters have to match the type given here.
    class_addmethod(c, (method)codebox_paste, "paste", A_GIMMEBACK, 0);
    class_attr_addattr_parse(c, "paste", "undocumented", "long", 0, "1");
    class_addmethod(c, (method)codebox_updatecode, "updatecode", 0);
    class_addmethod(c, (method)codebox_jsave, "jsave", A_CANT, 0);
    class_addmethod(c, (method)codebox_wantsunlockedinteraction, "wantsunlockedinteraction",
                    A_CANT, 0);
    class_addmethod(c, (method)codebox_continuousfocus, "unlockedinteraction_continuousfocus",
                    A_CANT, 0);
    class_addmethod(c, (method)codebox_notifyzoom, "notifyzoom", A_CANT, 0);
    class_addmethod(c, (method)codebox_compile, "compile", 0);
    class_addmethod(c, (method)codebox_setcompiletarget, "setcompiletarget", A_GIMME, 0);
    class_addmethod(c, (method)codebox_setcode, "setcode", A_GIMME, 0);
    class_addmethod(c, (method)codebox_seterror, "seterror", A_GIMMEBACK, 0);
    class_addmethod(c, (method)codebox_clearerrors, "clearerrors", A_GIMMEBACK, 0);
    class_addmethod(c, (method)codebox_highlight_range, "highlight_range", A_GIMMEBACK, 0);
    class_addmethod(c, (method)codebox_clear_highlights, "clear_highlights", 0);
    class_addmethod(c, (method)codebox_repaint, "repaint", 0);

    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 200. 200.");
    class_addattr(c, attr_offset_new("syntax", S("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_codebox, syntax)));
    class_attr_addattr_parse(c, "syntax", "default", "symbol", 0, ".js");
    // Margin and insidebar have setters because open views must follow them. The attributes
    // without one are written straight into the struct at the given offset, so the type named here
    // has to match the field's size.
    class_addattr(c, attr_offset_new("margin", S("int32"), 0, nullptr, (method)margin_set,
                                     (long)offsetof(t_codebox, margin)));
    class_attr_addattr_parse(c, "margin", "default", "int32", 0, "4");
    class_addattr(c, attr_offset_new("dirty", S("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_codebox, dirty)));
    class_addattr(c, attr_offset_new("insidebar", S("long"), 0, nullptr, (method)insidebar_set,
                                     (long)offsetof(t_codebox, insidebar)));
    class_attr_addattr_parse(c, "insidebar", "default", "long", 0, "0");
    class_addattr(c, attr_offset_new("drawermode", S("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_codebox, drawermode)));
    class_attr_addattr_parse(c, "drawermode", "invisible", "long", 0, "1");
    if (class_register(S("box"), c) != 0)
        return;
    // Set only after registration succeeds. Until then codebox_new makes no boxes, and a further
    // call of this function tries again.
    s_codebox_class = c;
}
