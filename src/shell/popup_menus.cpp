// popup_menus.cpp: `t_jpopupmenu`, a toolkit pop-up menu with a look of its
// own made on first need, shown modally, and the report of the item the
// mouse highlights while one is open.

#include "shell/popup_menus.h"

#include <cstring>
#include <memory>

#include "kernel/post_internal.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpopupmenu.h"
#include "kiv/juce_interop.h"
#include "kiv/post.h"
#include "shell/look_and_feel.h"
#include "shell/native_menus.h"
#include "toolkit/utf8_text.h"

// The look stays null until a setter needs one; until then the menu is drawn with the shared look.
// The menu refers to the look without owning it, so jpopupmenu_destroy frees it.
struct _jpopupmenu {
    juce::PopupMenu menu;
    JPopupMenuLookAndFeel* look = nullptr;
};

namespace {

// The one listener every menu shares: whoever shows a menu sets the
// callback before it opens and clears it afterwards.
struct JPopupMenuListener {
    t_jpopupmenu_itemcallback callback = nullptr;
    void* userdata = nullptr;
    virtual ~JPopupMenuListener() = default;
    virtual void mouseOverMenuItem(const juce::String& text, int id, int f1, int f2, int f3,
                                   juce::Component* component)
    {
        if (callback)
            callback(userdata, text.toRawUTF8(), id, f1, f2, f3, component);
    }
};

JPopupMenuListener* theListener = nullptr;
// The menu being shown now, so a highlighted text finds its item.
const juce::PopupMenu* s_showing = nullptr;
// The text noticed last, so that repeated notices of one highlighted item are passed on once.
juce::String s_last;
// A toolkit menu's look, one for each style asked for: the menus do not own
// their look, and every call of the style would otherwise leave one behind.
struct ForeignLook {
    long style;
    t_jrgba header;
    double fontsize;
    // Held by pointer because menus keep the look's address: when the vector grows, the entries
    // move but the looks stay where they are.
    std::unique_ptr<JPopupMenuLookAndFeel> look;
};
// Made with new and never deleted, so no destructor at exit takes a look away from a menu that
// still uses it.
std::vector<ForeignLook>& s_foreign_looks = *new std::vector<ForeignLook>;

JPopupMenuListener& listener()
{
    if (!theListener)
        theListener = new JPopupMenuListener;
    return *theListener;
}

// Gives the menu a look of its own on the first call. From then on show_at and
// jpopupmenu_estimatesize use that look instead of the shared one, so a caller should be sure it
// has something to set.
JPopupMenuLookAndFeel& look_of(t_jpopupmenu* m)
{
    if (!m->look) {
        m->look = new JPopupMenuLookAndFeel;
        m->menu.setLookAndFeel(m->look);
    }
    return *m->look;
}

const t_jrgba kDarkBg{0.3, 0.3, 0.3, 1.}, kDarkText{0.88, 0.88, 0.88, 1.};
const t_jrgba kDarkHlBg{0.4, 0.4, 0.4, 1.}, kDarkHlText{1., 1., 1., 1.};

void set_colours(juce::LookAndFeel& l, const t_jrgba& text, const t_jrgba& bg,
                 const t_jrgba& hltext, const t_jrgba& hlbg)
{
    l.setColour(juce::PopupMenu::textColourId, juce_color_from_jrgba(&text));
    l.setColour(juce::PopupMenu::backgroundColourId, juce_color_from_jrgba(&bg));
    l.setColour(juce::PopupMenu::highlightedTextColourId, juce_color_from_jrgba(&hltext));
    l.setColour(juce::PopupMenu::highlightedBackgroundColourId, juce_color_from_jrgba(&hlbg));
}

// A size of zero or less means the default of 10.5.
juce::Font dark_font(double size) { return kivlnf_system_font((float)(size > 0 ? size : 10.5), true); }

// Searches submenus too and returns the first item with this text, so items that share a text
// share the first one's id. Entries that only open a submenu are passed over, and *id is written
// only on a match.
bool find_item(const juce::PopupMenu& m, const juce::String& text, int* id)
{
    for (juce::PopupMenu::MenuItemIterator it(m, true); it.next();) {
        const auto& item = it.getItem();
        if (!item.isSeparator && item.subMenu == nullptr && item.text == text) {
            *id = item.itemID;
            return true;
        }
    }
    return false;
}

// Opens the menu against an area in screen coordinates and blocks until it closes. Returns the
// chosen item's id, or 0 when it was dismissed or could not be shown.
int show_at(t_jpopupmenu* m, juce::Rectangle<int> area, int defitemid)
{
    if (!m || !juce::MessageManager::getInstanceWithoutCreating())
        return 0;
    if (!m->look)
        m->menu.setLookAndFeel(&KivLookAndFeel::shared());
    // Showing runs a modal loop in which another menu may open. The outer menu is put back
    // afterwards, so its highlights find their items again.
    const juce::PopupMenu* outer = s_showing;
    s_showing = &m->menu;
    // Cleared before opening so that the first highlight is reported even if its text equals the
    // last one of an earlier menu, and cleared again after closing for the outer menu's sake.
    s_last.clear();
    int chosen = m->menu.showMenu(juce::PopupMenu::Options()
                                      .withTargetScreenArea(area)
                                      .withItemThatMustBeVisible(defitemid)
                                      .withMinimumWidth(0)
                                      .withMaximumNumColumns(0)
                                      .withStandardItemHeight(0));
    s_showing = outer;
    s_last.clear();
    return chosen;
}

juce::Rectangle<int> rounded(double x, double y, double w, double h)
{
    return {juce::roundToInt(x), juce::roundToInt(y), juce::roundToInt(w), juce::roundToInt(h)};
}

}  // namespace

// With one of our menus open, the text is turned into an item id and goes to the item callback; a
// text the menu doesn't hold is dropped. With none open it goes on to jm_noticehighlight instead.
void kivlnf_notice_highlight(const juce::String& text)
{
    if (text == s_last)
        return;
    // Remembered before anything is called, so a notice of the same text arriving during the
    // callback ends at the test above.
    s_last = text;
    if (s_showing) {
        int id = 0;
        if (find_item(*s_showing, text, &id))
            listener().mouseOverMenuItem(text, id, 0, 0, 0, nullptr);
        return;
    }
    jm_noticehighlight(text);
}

// After this the same text counts as new and is reported again.
void kivlnf_reset_highlight() { s_last.clear(); }

JPopupMenuLookAndFeel* jpopupmenu_look(t_jpopupmenu* m) { return m ? m->look : nullptr; }

juce::Rectangle<int> jpopupmenu_abovebox_area(t_object* box, t_object* view, int offset)
{
    t_rect r{0, 0, 0, 0};
    // Preset with canvas coordinates, so both hold a value whatever the conversion does.
    jbox_get_rect_for_view(box, view, &r);
    double sx = r.x + offset, sy = r.y;
    patcherview_canvas_to_screen(view, r.x + offset, r.y, &sx, &sy);
    sx += offset;
    t_rect work{0, 0, 0, 0};
    jmonitor_getdisplayrect_forpoint(1, t_pt{sx, sy}, &work);
    // The area runs from the box's top to the bottom of the display's rectangle, which leaves no
    // room beneath it, so the toolkit opens the menu above. With the rectangle ending at 1080 and
    // sy at 700, the area is 380 high.
    double bottom = work.y + work.height;
    return rounded(sx, sy, (double)(long)r.width, bottom - sy);
}

juce::Rectangle<int> jpopupmenu_nearbox_area(t_object* box, t_object* view)
{
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(box, view, &r);
    double sx = r.x, sy = r.y;
    patcherview_canvas_to_screen(view, r.x, r.y, &sx, &sy);
    // The corner is rounded, but the sizes are first cut to whole numbers: a width of 120.7 gives
    // 120.
    return rounded(sx, sy, (double)(long)r.width, (double)(long)r.height);
}

extern "C" KIV_API t_jpopupmenu* jpopupmenu_create(void)
{
    listener();
    return new t_jpopupmenu;
}

extern "C" KIV_API void jpopupmenu_destroy(t_jpopupmenu* m)
{
    if (!m)
        return;
    JPopupMenuLookAndFeel* look = m->look;
    // The menu goes before its look, because it refers to the look until it is destroyed.
    delete m;
    delete look;
}

extern "C" KIV_API void jpopupmenu_clear(t_jpopupmenu* m)
{
    // Removes the items only; a look set up earlier, with its font and colours, stays.
    if (m)
        m->menu.clear();
}

extern "C" KIV_API void jpopupmenu_additem(t_jpopupmenu* m, int itemid, const char* utf8,
                                           t_jrgba* textcolor, long checked, long disabled,
                                           t_jsurface* icon)
{
    if (!m)
        return;
    juce::PopupMenu::Item item(utf8_string(utf8));
    // The id should not be 0, since 0 is what a popup call returns when nothing was chosen.
    item.itemID = itemid;
    item.isTicked = checked != 0;
    item.isEnabled = disabled == 0;
    // Without a colour of its own, the item takes the text colour of the look.
    if (textcolor)
        item.colour = juce_color_from_jrgba(textcolor);
    if (juce::Image* image = icon ? jgraphics_image_from_surface(icon) : nullptr) {
        auto d = std::make_unique<juce::DrawableImage>();
        // An Image is a counted handle to its pixels, so the drawable keeps them alive for as long
        // as the item needs them.
        d->setImage(*image);
        item.image = std::move(d);
    }
    m->menu.addItem(std::move(item));
}

extern "C" KIV_API void jpopupmenu_addownerdrawitem(t_jpopupmenu*, int, t_object*) {}

extern "C" KIV_API void jpopupmenu_addseperator(t_jpopupmenu* m)
{
    if (m)
        m->menu.addSeparator();
}

extern "C" KIV_API void jpopupmenu_addheader(t_jpopupmenu* m, const char* utf8)
{
    if (m)
        m->menu.addSectionHeader(utf8_string(utf8));
}

extern "C" KIV_API void jpopupmenu_addsubmenu(t_jpopupmenu* m, const char* utf8,
                                              t_jpopupmenu* submenu, long disabled)
{
    if (!m || !submenu)
        return;
    // The toolkit takes the submenu by value, so fill it before this call: items added to it later
    // don't appear in the parent.
    m->menu.addSubMenu(utf8_string(utf8), submenu->menu, disabled == 0);
}

extern "C" KIV_API void jpopupmenu_setitemcallback(t_jpopupmenu_itemcallback callback,
                                                   void* userdata)
{
    // One callback serves all menus, so setting it replaces the previous one, and a null callback
    // ends the reports.
    listener().callback = callback;
    listener().userdata = userdata;
}

extern "C" KIV_API void jpopupmenu_setitemtooltip(void* component, const char* utf8)
{
    if (!component || !utf8)
        return;
    // The pointer must have been a juce::Component* when it was passed in, as it is cast back to
    // just that. A component that takes no tooltip is ignored.
    if (auto* t = dynamic_cast<juce::SettableTooltipClient*>((juce::Component*)component))
        t->setTooltip(utf8_string(utf8));
}

extern "C" KIV_API void jpopupmenu_setfont(t_jpopupmenu* m, t_jfont* font)
{
    if (!m || !font)
        return;
    // The font is fetched before look_of, so a font that yields nothing doesn't cost the menu its
    // shared look. The look gets a copy.
    if (juce::Font* f = jfont_get_juce_font(font))
        look_of(m).font = *f;
}

extern "C" KIV_API void jpopupmenu_setcolors(t_jpopupmenu* m, t_jrgba text, t_jrgba bg,
                                             t_jrgba hltext, t_jrgba hlbg)
{
    if (m)
        set_colours(look_of(m), text, bg, hltext, hlbg);
}

extern "C" KIV_API void jpopupmenu_setheadercolor(t_jpopupmenu* m, t_jrgba* color)
{
    if (m && color)
        look_of(m).setColour(juce::PopupMenu::headerTextColourId, juce_color_from_jrgba(color));
}

extern "C" KIV_API void jpopupmenu_setstandardstyle(t_jpopupmenu* m, long style, long margin,
                                                    double fontsize)
{
    if (!m)
        return;
    // An unknown style is turned away before look_of, so the menu keeps the look it had.
    if (style != 1) {
        warn("no menu style %ld defined", style);
        return;
    }
    JPopupMenuLookAndFeel& l = look_of(m);
    set_colours(l, kDarkText, kDarkBg, kDarkHlText, kDarkHlBg);
    l.font = dark_font(fontsize);
    // A margin of 0 leaves both the item height and the left border as they were.
    if (margin) {
        l.menuItemHeightFactor = 1.4;
        l.menuLeftBorder = (int)margin;
    }
}

extern "C" KIV_API void jpopupmenu_setstandardstyle_forjucemenu(void* jucemenu, long style,
                                                                t_jrgba* headercolor,
                                                                double fontsize)
{
    auto* menu = (juce::PopupMenu*)jucemenu;
    if (!menu)
        return;
    // Kept for the life of the process, and shared by every menu of the style.
    t_jrgba header = headercolor ? *headercolor : kDarkText;
    // The values must match exactly, so a slightly different size or header colour gets an entry
    // of its own. A null header colour shares the entry of an explicit kDarkText.
    for (const ForeignLook& f : s_foreign_looks)
        if (f.style == style && f.fontsize == fontsize && f.header.red == header.red &&
            f.header.green == header.green && f.header.blue == header.blue &&
            f.header.alpha == header.alpha) {
            menu->setLookAndFeel(f.look.get());
            return;
        }
    // Entered even for an unknown style. Such a menu gets a plain look, and the warning below
    // comes once per combination, because the next call finds the entry above and returns.
    s_foreign_looks.push_back(
        {style, header, fontsize, std::make_unique<JPopupMenuLookAndFeel>()});
    JPopupMenuLookAndFeel& l = *s_foreign_looks.back().look;
    if (style == 1) {
        set_colours(l, kDarkText, kDarkBg, kDarkHlText, kDarkHlBg);
        l.setColour(juce::PopupMenu::headerTextColourId,
                    juce_color_from_jrgba(&header));
        l.font = dark_font(fontsize);
    } else {
        warn("no menu style %ld defined", style);
    }
    menu->setLookAndFeel(&l);
}

// The pointer is to the menu inside m, which keeps it; it holds until jpopupmenu_destroy.
extern "C" KIV_API void* jpopupmenu_getjucemenu(t_jpopupmenu* m) { return m ? &m->menu : nullptr; }

// Widths take the maximum and heights add up. Items of 100x20 and 80x20, the second with a
// submenu, give a width of max(100, 80 + 20) = 100 and a height of 40; a border of 2 makes that
// 104x44. A null menu gives 0x0.
extern "C" KIV_API void jpopupmenu_estimatesize(t_jpopupmenu* m, int* width, int* height)
{
    int w = 0, h = 0;
    if (m) {
        juce::LookAndFeel& l = m->look ? (juce::LookAndFeel&)*m->look
                                       : (juce::LookAndFeel&)KivLookAndFeel::shared();
        // As the toolkit lays the menu out: one column, each item its ideal size,
        // a border round the lot.
        for (juce::PopupMenu::MenuItemIterator it(m->menu, false); it.next();) {
            const auto& item = it.getItem();
            int iw = 0, ih = 0;
            juce::String text = item.text;
            // The shortcut is drawn on the item's line, so it is measured as part of the text.
            if (item.shortcutKeyDescription.isNotEmpty())
                text << "   " << item.shortcutKeyDescription;
            l.getIdealPopupMenuItemSize(text, item.isSeparator, 0, iw, ih);
            if (item.subMenu)
                iw += ih;  // room for the arrow
            w = juce::jmax(w, iw);
            h += ih;
        }
        int border = l.getPopupMenuBorderSize();
        w += 2 * border;
        h += 2 * border;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

extern "C" KIV_API void jpopupmenu_closeall(void)
{
    // A menu that show_at is waiting on closes, and its call returns 0.
    if (juce::MessageManager::getInstanceWithoutCreating())
        juce::PopupMenu::dismissAllActiveMenus();
}

extern "C" KIV_API int jpopupmenu_popup(t_jpopupmenu* m, t_pt screen, int defitemid)
{
    // A target of one pixel, so the menu opens right at the point.
    return show_at(m, rounded(screen.x, screen.y, 1, 1), defitemid);
}

extern "C" KIV_API int jpopupmenu_popup_belowrect(t_jpopupmenu* m, t_rect r, int defitemid)
{
    return show_at(m, rounded(r.x, r.y, r.width, r.height), defitemid);
}

extern "C" KIV_API int jpopupmenu_popup_nearbox(t_jpopupmenu* m, t_object* box, t_object* view,
                                                int defitemid)
{
    return show_at(m, jpopupmenu_nearbox_area(box, view), defitemid);
}

extern "C" KIV_API int jpopupmenu_popup_abovebox(t_jpopupmenu* m, t_object* box, t_object* view,
                                                 int offset, int defitemid)
{
    return show_at(m, jpopupmenu_abovebox_area(box, view, offset), defitemid);
}

juce::Rectangle<int> jpopupmenu_leftofpt_area(t_jpopupmenu* m, t_pt p, long compact)
{
    // Must come before the estimate, which measures with these values. They stay in the look
    // afterwards, and a menu without its own look is left alone, since the shared one serves other
    // menus.
    if (compact && m && m->look) {
        m->look->menuItemHeightFactor = 1.3;
        m->look->menuLeftBorder = 5;
    }
    int w = 0, h = 0;
    jpopupmenu_estimatesize(m, &w, &h);
    int x = juce::roundToInt(p.x), y = juce::roundToInt(p.y);
    // Puts the menu left of the point and centred on its height. For a 200x100 menu at (500, 300)
    // the area is x 300, y 235, 100 wide and 15 high; it ends at y 250, so a menu opened below it
    // covers 250 to 350 and reaches x = 500.
    return {x - w, y - h / 2 - 15, w / 2, 15};
}

extern "C" KIV_API int jpopupmenu_popup_leftofpt(t_jpopupmenu* m, t_pt screen, int defitemid,
                                                 long compact)
{
    return show_at(m, jpopupmenu_leftofpt_area(m, screen, compact), defitemid);
}

extern "C" KIV_API long jmenu_jucecommandid(t_symbol* name)
{
    if (!name)
        return 0;
    struct Edit {
        const char* name;
        long id;
    };
    static const Edit edits[] = {{"cut", 4099},       {"copy", 4100}, {"paste", 4101},
                                 {"selectall", 4102}, {"undo", 4104}, {"redo", 4105}};
    // Compared by text, exactly and with case; any other name gives 0, as a null one does.
    for (const Edit& e : edits)
        if (!std::strcmp(name->name, e.name))
            return e.id;
    return 0;
}
