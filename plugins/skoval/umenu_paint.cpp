// umenu_paint.cpp: how a menu looks and answers the mouse: its frame, the
// arrow and the fitted text of the current item, the pop-up of the items
// with their check marks, and the mouse in the four modes.

#include "umenu.h"

#include <cmath>
#include <cstring>

#include "kiv/jpatcher_accessors.h"

namespace {

// Paints the menu box and turns mouse events into pop-ups, index steps, toggles and output. A
// paint copies the menu's state under its locks and then measures and draws from that copy with no
// lock held. A click branches on the mode; in scrolling mode it starts a drag whose movements step
// the index, and releasing the button sends the result. The pop-up and the freeing of the menu
// share a chain of marks, which tells an open pop-up that its menu is gone. The check image is
// built through `defer` and read when a pop-up is filled.
constexpr long kRightButton = 32;
constexpr long kControl = 4;
constexpr long kShift = 2;

// What a paint needs of the menu, read at once.
struct Look {
    t_jrgba text, bg, tog, frame, arrow, arrowbg;
    unsigned char mode;
    char togglestate, arrowon, arrowframe, arrowlink, underline, labelclick;
    double rounded;
    t_atom_long truncate, align;
    // `shown` is written just when this is true; otherwise its bytes are uninitialised and must
    // not be read.
    bool hastext;
    char shown[kPaintTextSize];
};

void read_look(t_umenu* x, Look* k)
{
    // Attribute messages from the scheduler come inside its region, and the
    // item list is the menu's own lock's.
    critical_enter(0);
    {
        // The menu's lock is taken inside the critical region, the same order as in
        // `umenu_getdrawparams`. Taking the two in opposite orders on two threads could deadlock.
        UmenuLock lock(x);
        k->text = x->textcolor;
        k->bg = x->bgcolor;
        k->tog = x->togcolor;
        k->frame = x->framecolor;
        k->arrow = x->arrowcolor;
        k->arrowbg = x->arrowbgcolor;
        k->mode = x->mode;
        k->togglestate = x->togglestate;
        k->arrowon = x->arrow;
        k->arrowframe = x->arrowframe;
        k->arrowlink = x->arrowlink;
        k->underline = x->underline;
        k->labelclick = x->labelclick;
        k->rounded = x->rounded;
        k->truncate = x->truncate;
        k->align = x->align;
        k->hastext = false;
        if (t_ubuitem* it = umenu_item_at(x, x->current)) {
            long n = 0;
            const char* shown = umenu_displaytext(it->text, &n);
            // The limit leaves one byte of `shown` for the terminating zero.
            n = umenu_utf8_fit(shown, n, kPaintTextSize - 1);
            memcpy(k->shown, shown, (size_t)n);
            k->shown[n] = 0;
            k->hastext = true;
        }
    }
    critical_exit(0);
}

// The byte offset of every code point of the text, and of its end.
long code_points(const char* t, long* offsets)
{
    long n = 0;
    // Bytes of the form 10xxxxxx continue a character, and other bytes start one. For "aé" (61 C3
    // A9) the offsets are 0, 1 and the end 3, and 2 is returned, so `offsets` needs one slot more
    // than the text has code points.
    for (long i = 0; t[i]; i++)
        if (((unsigned char)t[i] & 0xC0) != 0x80)
            offsets[n++] = i;
    offsets[n] = (long)strlen(t);
    return n;
}

// Appends n bytes and keeps `out` terminated; the caller guarantees room for them and the zero.
void put(char* out, long* len, const char* s, long n)
{
    memcpy(out + *len, s, (size_t)n);
    *len += n;
    out[*len] = 0;
}

// The fitting candidate of n code points of the N the text has.
void candidate(const char* t, const long* off, long N, long n, t_atom_long mode, char* out)
{
    long len = 0;
    out[0] = 0;
    if (n >= N) {
        put(out, &len, t, off[N]);
        return;
    }
    // "Saxophone" has N = 9. For n = 6, mode 1 keeps n - 2 = 4 code points and gives "Saxo...";
    // the other mode keeps 2 in front and 2 behind and gives "Sa..ne". Both drop at least three
    // code points for the two or three dots added, so the result is no longer in bytes than the
    // text.
    if (n >= 4) {
        if (mode == 1) {
            put(out, &len, t, off[n - 2]);
            put(out, &len, "...", 3);
        } else {
            long k = n / 2;
            put(out, &len, t, off[k - 1]);
            put(out, &len, "..", 2);
            long tail = n - k - 1;
            put(out, &len, t + off[N - tail], off[N] - off[N - tail]);
        }
        return;
    }
    // Below 4 there is no room for both dots and text, so the next longer candidate is cut to its
    // first n code points: "a..d" gives "a.." for 3, and that gives "a." for 2. The recursion ends
    // at 4 or at the full text.
    char longer[kPaintTextSize + 8];
    candidate(t, off, N, n + 1, mode, longer);
    long cut[kPaintTextSize + 8];
    long m = code_points(longer, cut);
    put(out, &len, longer, cut[n < m ? n : m]);
}

void fit(const char* t, t_jfont* font, double width, t_atom_long mode, char* out)
{
    static_assert(kPaintTextSize <= 1024, "candidates stay on the stack");
    long off[kPaintTextSize + 1];
    long N = code_points(t, off);
    // Mode 0 turns fitting off, and texts of one or two code points are copied as they are, even
    // when too wide.
    if (mode == 0 || N <= 2) {
        strcpy(out, t);
        return;
    }
    // Tries the whole text first and then shorter candidates, measuring one at a time, so the
    // first that is narrower than `width` is the longest that fits. A long text in a narrow box
    // costs many measurements in a paint.
    for (long n = N; n >= 2; n--) {
        candidate(t, off, N, n, mode, out);
        double w = 0, h = 0;
        jfont_text_measure(font, out, &w, &h);
        if (w < width)
            return;
    }
    // Nothing was narrow enough: two code points are drawn all the same.
    candidate(t, off, N, 2, mode, out);
}

void draw_arrow(t_jgraphics* g, const Look& k, double w, double h)
{
    // `a` is the left edge of the arrow's area and `c` the centre of the triangles: a box of 100
    // by 20 gives a = 78, m = 10, c = 88. The caller must subtract the same h + 2 from the text's
    // width.
    double a = w - h - 2, m = h / 2, c = a + m;
    if (!k.arrowlink) {
        // The plain rectangle covers the left corners of the rounded one, so just the right side
        // looks rounded.
        jgraphics_rectangle(g, a - 0.5, 1, (h + 1) / 2, h - 2);
        jgraphics_rectangle_rounded(g, a, 1, h + 1, h - 2, k.rounded, k.rounded);
        jgraphics_set_source_jrgba(g, &k.arrowbg);
        jgraphics_fill(g);
    }
    // These are the base lines of the upper and lower triangle. Below a height of 28 the second
    // terms win and draw the pair together: for h = 20 the bases lie at 8 and 12 and the tips at 4
    // and 16.
    double y1 = std::fmax(m - 4, m / 2 + 3), y2 = std::fmin(m + 4, 1.5 * m - 3);
    jgraphics_move_to(g, c - 3, y1);
    jgraphics_line_to(g, c + 3, y1);
    jgraphics_line_to(g, c, y1 - 4);
    jgraphics_close_path(g);
    jgraphics_move_to(g, c - 3, y2);
    jgraphics_line_to(g, c + 3, y2);
    jgraphics_line_to(g, c, y2 + 4);
    jgraphics_close_path(g);
    jgraphics_set_source_jrgba(g, k.arrowlink ? &k.text : &k.arrow);
    jgraphics_fill(g);
    if (k.arrowframe) {
        jgraphics_move_to(g, a, 0);
        jgraphics_line_to(g, a, h);
        jgraphics_set_source_jrgba(g, &k.frame);
        jgraphics_stroke(g);
    }
}

void umenu_paint(t_umenu* x, t_object* view)
{
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    double w = r.width, h = r.height;
    Look k;
    read_look(x, &k);
    double width = w;
    // Boxes no wider than twice their height get no arrow, and the text then has the full width.
    if (k.arrowon && (k.mode == kModeNormal || k.mode == kModeToggle) && w > 2 * h) {
        draw_arrow(g, k, w, h);
        width = w - h - 2;
    }
    if (!k.hastext)
        return;
    // The font belongs to this call and is destroyed at the end, after the layout that uses it.
    t_jfont* font = umenu_font(x);
    if (!font)
        return;
    jfont_set_underline(font, k.underline || (k.labelclick && k.mode == kModeLabel));
    // The text is fitted to the width it is laid out in: fitted to the whole
    // text area, a text 6 pixels too wide for its layout would lose its end,
    // the very part a cut from the middle keeps.
    double textwidth = width - 6 > 0 ? width - 6 : 0;
    char fitted[kPaintTextSize];
    fit(k.shown, font, textwidth, k.truncate, fitted);
    bool on = k.mode == kModeToggle && k.togglestate;
    t_jtextlayout* layout = jtextlayout_withbgcolor(g, on ? &k.tog : &k.bg);
    if (layout) {
        long justify = k.align == 1 ? 36 : k.align == 2 ? 34 : 33;
        // The left margin grows with the corner radius: a radius of 10 puts the text at x = 4.
        jtextlayout_set(layout, fitted, font, k.rounded * 0.1 + 3, 0, textwidth, h, justify,
                        JGRAPHICS_TEXTLAYOUT_NOWRAP);
        jtextlayout_settextcolor(layout, &k.text);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    jfont_destroy(font);
}

long umenu_getdrawparams(t_umenu* x, t_object* view, t_jboxdrawparams* params)
{
    if (!params)
        return 0;
    critical_enter(0);
    bool label = x->mode == kModeLabel;
    params->cornersize = label ? 0.f : (float)x->rounded;
    // A label loses its border just in a locked view; while the patcher is edited, or with no view
    // given, the border stays at 2.
    params->borderwidth = label && view && patcherview_get_locked(view) ? 0.f : 2.f;
    params->bordercolor = x->framecolor;
    bool on;
    {
        UmenuLock lock(x);
        on = x->mode == kModeToggle && x->togglestate;
    }
    params->fillcolor = on ? x->togcolor : x->bgcolor;
    critical_exit(0);
    return 0;
}

long umenu_oksize(t_umenu* x, t_rect* r)
{
    if (!r)
        return 0;
    double w = 0, h = 0;
    if (t_jfont* font = umenu_font(x)) {
        jfont_text_measure(font, "M", &w, &h);
        jfont_destroy(font);
    }
    // The height follows the font whatever was asked for. The small subtraction keeps measuring
    // noise from adding a pixel: 14.00001 gives 20, while 14.3 gives 21. Without a font the height
    // is 6.
    r->height = std::ceil(h - 0.0001) + 6;
    if (r->width < 10)
        r->width = 10;
    return 0;
}

// ---- the pop-up ----

void popup(t_umenu* x, t_object* view)
{
    jbox_set_mousedragdelta(&x->b.b_ob, 0);
    t_jpopupmenu* menu = jpopupmenu_create();
    if (!menu)
        return;
    jpopupmenu_setcolors(menu, x->textcolor2, x->bgcolor2, x->textcolor2, x->hltcolor);
    if (t_jfont* font = umenu_font(x)) {
        jpopupmenu_setfont(menu, font);
        jfont_destroy(font);
    }
    // The lock covers just the copying of the items. Held during the pop-up's loop, it would keep
    // other users of the list waiting until the pop-up closes.
    int current;
    {
        UmenuLock lock(x);
        t_jrgba dis = x->discolor;
        // Ids count from 1 and separators use one up too, so id - 1 is the index in the list: with
        // "A", a separator and "B", choosing "B" returns 3 and selects index 2.
        int id = 1;
        for (t_llelem* e = x->items->head; e; e = e->next, id++) {
            auto* it = (t_ubuitem*)e->thing;
            if (!it->text[0] && it->disabled) {
                jpopupmenu_addseperator(menu);
                continue;
            }
            long n = 0;
            const char* shown = umenu_displaytext(it->text, &n);
            char text[kItemTextSize];
            memcpy(text, shown, (size_t)n);
            text[n] = 0;
            // An item marked with the image does not get the built-in check mark as well.
            bool image = it->checked && x->checkimage;
            jpopupmenu_additem(menu, id, text, it->disabled ? &dis : nullptr,
                               it->checked && !image, it->disabled,
                               image ? x->checkimage : nullptr);
        }
        current = (int)x->current + 1;
    }
    // The pop-up runs its own loop, in which anything may free the menu.
    t_umenu_mark mark{0, x->marks};
    // The mark lives on this stack frame and is linked into the menu, where `umenu_paint_free`
    // finds it. A pop-up opened inside this one links in front through `outer`.
    x->marks = &mark;
    int chosen = jpopupmenu_popup_nearbox(menu, &x->b.b_ob, view, current);
    jpopupmenu_destroy(menu);
    // Once the mark says gone, `x` is freed memory, so even the unlinking below must be skipped.
    if (mark.gone)
        return;
    x->marks = mark.outer;
    if (chosen > 0)
        umenu_choose(x, chosen - 1);
}

// ---- the mouse ----

void umenu_mousedown(t_umenu* x, t_object* view, t_pt, long modifiers)
{
    long state;
    {
        UmenuLock lock(x);
        if (x->nitems == 0)
            return;
        // The new state is worked out under the lock, which is released before the switch because
        // `popup` takes it again.
        state = !x->togglestate;
    }
    switch (x->mode) {
    case kModeNormal: popup(x, view); break;
    case kModeScrolling:
        jbox_set_mousedragdelta(&x->b.b_ob, 1);
        // Drops the fraction left by an earlier drag, which would otherwise shift the first step
        // of this one.
        x->scrollremainder = 0;
        break;
    case kModeLabel:
        jbox_set_mousedragdelta(&x->b.b_ob, 0);
        if (x->labelclick)
            umenu_output(x);
        break;
    case kModeToggle:
        // A right or control click opens the list, since a plain click in this mode just flips the
        // state.
        if (modifiers & (kRightButton | kControl))
            popup(x, view);
        else
            umenu_toggle_apply(x, state, true, true);
        break;
    default: break;
    }
}

void umenu_mousedragdelta(t_umenu* x, t_object*, t_pt delta, long modifiers)
{
    if (x->mode != kModeScrolling)
        return;
    // Half an item per pixel, or a tenth with shift. Moving 3 pixels up adds -1.5: n becomes -1,
    // the index rises by one and -0.5 waits for the next movement, so slow drags are not lost to
    // truncation.
    x->scrollremainder += delta.y * ((modifiers & kShift) ? 0.1 : 0.5);
    auto n = (t_atom_long)x->scrollremainder;
    if (!n)
        return;
    x->scrollremainder -= (double)n;
    t_atom_long current;
    {
        UmenuLock lock(x);
        current = x->current;
    }
    umenu_setindex(x, current - n);
}

void umenu_mouseup(t_umenu* x, t_object*, t_pt, long)
{
    // The release sends once for the whole drag, even if the index did not change.
    if (x->mode == kModeScrolling)
        umenu_output(x);
}

// ---- the check mark ----

// The character in UTF-8; code points that are none (negatives, halves of
// surrogate pairs, past U+10FFFF) become U+FFFD.
void encode(t_atom_long c, char* out)
{
    if (c < 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = 0xFFFD;
    unsigned long u = (unsigned long)c;
    if (u < 0x80) {
        out[0] = (char)u;
        out[1] = 0;
    } else if (u < 0x800) {
        out[0] = (char)(0xC0 | (u >> 6));
        out[1] = (char)(0x80 | (u & 0x3F));
        out[2] = 0;
    } else if (u < 0x10000) {
        // Three bytes carry 4 + 6 + 6 bits: U+2713 becomes E2 9C 93. The longest form is four
        // bytes and the zero, which the caller's buffer must hold.
        out[0] = (char)(0xE0 | (u >> 12));
        out[1] = (char)(0x80 | ((u >> 6) & 0x3F));
        out[2] = (char)(0x80 | (u & 0x3F));
        out[3] = 0;
    } else {
        out[0] = (char)(0xF0 | (u >> 18));
        out[1] = (char)(0x80 | ((u >> 12) & 0x3F));
        out[2] = (char)(0x80 | ((u >> 6) & 0x3F));
        out[3] = (char)(0x80 | (u & 0x3F));
        out[4] = 0;
    }
}

// Draws the character in the text colour into a new image; the old one
// stays when the font or the image cannot be made.
void render_check(t_umenu* x, t_atom_long c)
{
    char text[8];
    encode(c, text);
    t_jfont* font = umenu_font(x);
    if (!font)
        return;
    double w = 0, h = 0;
    jfont_text_measure(font, text, &w, &h);
    // A character measuring less than one pixel in either direction makes no surface, and the
    // earlier image stays.
    t_jsurface* s = (int)w >= 1 && (int)h >= 1
                        ? jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (int)w, (int)h)
                        : nullptr;
    if (!s) {
        jfont_destroy(font);
        return;
    }
    if (t_jgraphics* g = jgraphics_create(s)) {
        t_jgraphics_font_extents e;
        memset(&e, 0, sizeof e);
        jfont_extents(font, &e);
        jgraphics_set_source_jrgba(g, &x->textcolor);
        jgraphics_select_jfont(g, font);
        // Text is drawn from its baseline, so the descent is left free below: a height of 15 and a
        // descent of 3 put it at y = 12.
        jgraphics_move_to(g, 0, (int)h - e.descent);
        jgraphics_show_text(g, text);
        jgraphics_destroy(g);
    }
    jfont_destroy(font);
    if (x->checkimage)
        jgraphics_surface_destroy(x->checkimage);
    x->checkimage = s;
    // Remembered so that `checkimage_main` can draw the same character again.
    x->checkchar = c;
}

// Fonts and images are made on the main thread only: `defer` runs these at
// once there and queues them from anywhere else.
void setcheck_main(t_object* o, t_symbol*, short ac, t_atom* av)
{
    auto* x = (t_umenu*)o;
    if (ac < 1 || !av) {
        // No argument goes back to the built-in check mark; the zero `checkchar` keeps a later
        // update from bringing the image back.
        if (x->checkimage)
            jgraphics_surface_destroy(x->checkimage);
        x->checkimage = nullptr;
        x->checkchar = 0;
        return;
    }
    render_check(x, atom_getlong(av));
}

void checkimage_main(t_object* o, t_symbol*, short, t_atom*)
{
    auto* x = (t_umenu*)o;
    if (x->checkchar)
        render_check(x, x->checkchar);
}

void umenu_setcheck(t_umenu* x, t_symbol* s, long ac, t_atom* av)
{
    // The count is cut to 0 or 1 because one atom is used, and because a large count could wrap to
    // 0 in a short.
    defer(&x->b.b_ob, setcheck_main, s, (short)(ac > 0 ? 1 : 0), av);
}

}  // namespace

// The image holds the colour and font of the moment it was drawn, so a change of either shows in
// the marks only after this runs.
void umenu_checkimage_update(t_umenu* x)
{
    defer(&x->b.b_ob, checkimage_main, nullptr, 0, nullptr);
}

void umenu_paint_free(t_umenu* x)
{
    // Tells open pop-ups, innermost first, not to touch the menu when their loops return.
    for (t_umenu_mark* m = x->marks; m; m = m->outer)
        m->gone = 1;
    x->marks = nullptr;
    if (x->checkimage)
        jgraphics_surface_destroy(x->checkimage);
    x->checkimage = nullptr;
}

void umenu_paint_addmethods(t_class* c)
{
    class_addmethod(c, (method)umenu_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)umenu_getdrawparams, "getdrawparams", A_CANT, 0);
    class_addmethod(c, (method)umenu_oksize, "oksize", A_CANT, 0);
    class_addmethod(c, (method)umenu_mousedown, "mousedown", A_CANT, 0);
    class_addmethod(c, (method)umenu_mousedragdelta, "mousedragdelta", A_CANT, 0);
    class_addmethod(c, (method)umenu_mouseup, "mouseup", A_CANT, 0);
    // Unlike the A_CANT methods above, this one can be reached by a message from a patch cord.
    class_addmethod(c, (method)umenu_setcheck, "setcheck", A_GIMME, 0);
}
