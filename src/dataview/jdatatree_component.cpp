// jdatatree_component.cpp: the tree view's toolkit components: the tree a
// patcher view holds, drawn in the application's look and feel, and its
// items, which call the client's functions and paint a row each, their
// text in a font the drawing layer resolves.

#include "dataview/jdatatree_component.h"

#include <algorithm>
#include <cstring>

#include "graphics/graphics_internal.h"
#include "kiv/juce_interop.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "shell/kiv_application.h"
#include "toolkit/utf8_text.h"

namespace {

// Every row is this high, and its background and text fill that much.
constexpr int kRowHeight = 20;

constexpr int kHorizontalFlags = juce::Justification::left | juce::Justification::right |
                                 juce::Justification::horizontallyCentred |
                                 juce::Justification::horizontallyJustified;
constexpr int kVerticalFlags = juce::Justification::top | juce::Justification::bottom |
                               juce::Justification::verticallyCentred;

}  // namespace

// ---- the tree ----

DataTreeComponent::DataTreeComponent(t_jdatatree* t, t_object* view)
    : juce::TreeView(juce::String()), tree(t), patcherview(view)
{
    setLookAndFeel(&KivApplication::lookAndFeel());
}

DataTreeComponent::~DataTreeComponent()
{
    if (tree) {
        auto& list = *tree->components;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // The root goes below, and the tree hears of it from the item.
        if (tree->component == this)
            tree->component = nullptr;
        forgetTree();
    }
    // Sub-items go with their parent.
    std::unique_ptr<juce::TreeViewItem> root(getRootItem());
    setRootItem(nullptr);
    root.reset();
    setLookAndFeel(nullptr);
}

void DataTreeComponent::forgetTree()
{
    tree = nullptr;
    callbacks = t_jdatatree_callbacks{};
}

t_jdatatreeitem* DataTreeComponent::getitemownerforassoc(void* data)
{
    auto* root = dynamic_cast<DataTreeItemComponent*>(getRootItem());
    DataTreeItemComponent* found = root ? root->iterateitemsforassoc(data) : nullptr;
    return found ? found->getItem() : nullptr;
}

// ---- its items ----

DataTreeItemComponent::DataTreeItemComponent(t_jdatatreeitem* x)
    : item(x), name(x ? x->name : nullptr), data(x ? x->data : nullptr)
{
    setLinesDrawnForSubItems(true);
}

DataTreeItemComponent::~DataTreeItemComponent()
{
    // The item lets go of its component first, so its freeing leaves this
    // one alone.
    if (t_jdatatreeitem* x = item) {
        item = nullptr;
        x->component = nullptr;
        object_method(x, gensym("free_cb"));
    }
}

DataTreeComponent* DataTreeItemComponent::owner() const
{
    auto* tree = dynamic_cast<DataTreeComponent*>(getOwnerView());
    return tree && tree->getTree() && item ? tree : nullptr;
}

bool DataTreeItemComponent::mightContainSubItems()
{
    if (DataTreeComponent* tree = owner(); tree && tree->getCallbacks().subitems) {
        unsigned char has = 0;
        tree->getCallbacks().subitems(tree->getTree(), item, &has);
        return has != 0;
    }
    return getNumSubItems() > 0;
}

void DataTreeItemComponent::itemOpennessChanged(bool isNowOpen)
{
    if (DataTreeComponent* tree = owner(); tree && tree->getCallbacks().openclose)
        tree->getCallbacks().openclose(tree->getTree(), item, isNowOpen ? 1 : 0);
}

void DataTreeItemComponent::itemClicked(const juce::MouseEvent& e)
{
    if (DataTreeComponent* tree = owner(); tree && tree->getCallbacks().click)
        tree->getCallbacks().click(tree->getTree(), item, e.x, e.y);
}

void DataTreeItemComponent::itemDoubleClicked(const juce::MouseEvent& e)
{
    if (DataTreeComponent* tree = owner(); tree && tree->getCallbacks().dblclick)
        tree->getCallbacks().dblclick(tree->getTree(), item, e.x, e.y);
}

void DataTreeItemComponent::itemSelectionChanged(bool isNowSelected)
{
    if (DataTreeComponent* tree = owner(); tree && tree->getCallbacks().select)
        tree->getCallbacks().select(tree->getTree(), item, isNowSelected ? 1 : 0);
}

void DataTreeItemComponent::paintItem(juce::Graphics& g, int width, int height)
{
    auto* view = dynamic_cast<DataTreeComponent*>(getOwnerView());
    if (!view)
        return;
    const t_jdatatree_callbacks& calls = view->getCallbacks();
    t_jdatatree* tree = owner() ? view->getTree() : nullptr;
    if (calls.paint) {
        if (tree) {
            t_jgraphics* context = jgraphics_create_internal(g, juce::AffineTransform(), width,
                                                             height);
            if (context) {
                calls.paint(tree, item, context, width, height);
                jgraphics_destroy(context);
            }
        }
        return;
    }
    DATATREEITEM_STYLE style = 0;
    DATATREEITEM_ALIGN align = juce::Justification::left;
    t_jrgba colour = {0, 0, 0, 1};
    char* text = nullptr;
    long size = 0;
    if (tree) {
        if (calls.gettextcolor)
            calls.gettextcolor(tree, item, &colour);
        if (calls.gettextstyle)
            calls.gettextstyle(tree, item, &style, &align);
        if (calls.gettext)
            calls.gettext(tree, item, &text, &size);
    }
    juce::Font font = font_make("Arial", (style & juce::Font::bold) != 0,
                                (style & juce::Font::italic) != 0, 14.0f);
    font.setUnderline((style & juce::Font::underlined) != 0);
    // The text stops at its end or at the size given, whichever comes first.
    juce::String shown;
    if (text)
        shown = size > 0 ? utf8_string(text, strnlen(text, (size_t)size)) : utf8_string(text);
    else if (name)
        shown = utf8_string(name->name);
    const juce::Rectangle<int> row(0, 0, width, kRowHeight);
    if (getRowNumberInTree() % 2 == 1) {
        g.setColour(juce::Colours::honeydew.withAlpha(0.5f));
        g.fillRect(row);
    }
    if (isSelected()) {
        g.setColour(juce::Colours::powderblue.withAlpha(0.5f));
        g.fillRect(row);
    }
    // Clients give the horizontal flags; without vertical ones the line
    // stands in the middle of the row.
    int flags = align;
    if (!(flags & kHorizontalFlags))
        flags |= juce::Justification::left;
    if (!(flags & kVerticalFlags))
        flags |= juce::Justification::verticallyCentred;
    g.setColour(juce_color_from_jrgba(&colour));
    g.setFont(font);
    g.drawText(shown, row, juce::Justification(flags), true);
    if (text)
        sysmem_freeptr(text);
}

DataTreeItemComponent* DataTreeItemComponent::iterateitemsforassoc(void* d)
{
    if (data == d)
        return this;
    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* child = dynamic_cast<DataTreeItemComponent*>(getSubItem(i)))
            if (DataTreeItemComponent* found = child->iterateitemsforassoc(d))
                return found;
    return nullptr;
}
