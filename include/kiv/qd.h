/* qd.h: the compatibility painter: drawing code written for the old pen and
   port model (16-bit rectangles, a pen with a location and a size, 16-bit
   colour channels, polygons and regions recorded between open and close)
   paints through a drawing context with these calls. A `t_qd` is bound to
   one context, which it does not own. */
#ifndef KIV_QD_H
#define KIV_QD_H

#include <stdint.h>

#include "kiv/base.h"
#include "kiv/geometry.h"
#include "kiv/jgraphics.h"

KIV_EXTERN_C_BEGIN

/* A colour as three 16-bit channels. */
#ifndef KIV_RGBCOLOR_DEFINED
#define KIV_RGBCOLOR_DEFINED
typedef struct _RGBColor {
    unsigned short red;
    unsigned short green;
    unsigned short blue;
} RGBColor;
#endif

/* Width = right - left, height = bottom - top. */
typedef struct _Rect {
    short top;
    short left;
    short bottom;
    short right;
} Rect;

typedef struct _Point {
    short v;
    short h;
} Point;

KIV_STATIC_ASSERT(sizeof(RGBColor) == 6, "three 16-bit channels");
KIV_STATIC_ASSERT(sizeof(Rect) == 8, "four 16-bit sides");
KIV_STATIC_ASSERT(sizeof(Point) == 4, "two 16-bit coordinates, one 32-bit word");

typedef struct _qd t_qd;

/* ---- creation and state ---- */
KIV_API t_qd* qd_new(t_jgraphics* g); /* released with object_free */
KIV_API void qd_initialize(t_qd* x, t_jgraphics* g);
KIV_API void qd_copystate(t_qd* dst, t_qd* src); /* all but the context */

/* ---- pen ---- */
KIV_API void qd_PenNormal(t_qd* x);
KIV_API void qd_PenSize(t_qd* x, double width, double height);
KIV_API void qd_GetPenLoc(t_qd* x, double* px, double* py);

/* ---- colours: the foreground is also the context's source ---- */
KIV_API void qd_SetForeJColor(t_qd* x, const t_jrgba* c);
KIV_API void qd_RGBForeColor(t_qd* x, const RGBColor* c);
KIV_API void qd_White(t_qd* x);
KIV_API void qd_Black(t_qd* x);
KIV_API void qd_BoxcolorIndexForeColor(t_qd* x, long index);
KIV_API void qd_SetBackJColor(t_qd* x, const t_jrgba* c);
KIV_API void qd_RGBBackColor(t_qd* x, const RGBColor* c);
KIV_API void qd_GetForeJColor(t_qd* x, t_jrgba* c);
KIV_API void qd_GetBackJColor(t_qd* x, t_jrgba* c);
KIV_API void qd_GetForeColor(t_qd* x, RGBColor* c);
KIV_API void qd_GetBackColor(t_qd* x, RGBColor* c);
KIV_API void qd_JRGBAToRGBColor(const t_jrgba* in, RGBColor* out);
KIV_API void qd_RGBColorToJRGBA(const RGBColor* in, t_jrgba* out);

/* ---- rectangles and points ---- */
KIV_API void qd_SetRect(Rect* r, short left, short top, short right, short bottom);
KIV_API void qd_InsetRect(Rect* r, short dh, short dv);
KIV_API void qd_OffsetRect(Rect* r, short dh, short dv);
KIV_API void qd_InsetTRect(t_rect* r, double dx, double dy);
KIV_API void qd_OffsetTRect(t_rect* r, double dx, double dy);
KIV_API short qd_EqualTRect(const t_rect* a, const t_rect* b);
KIV_API short qd_TPtInTRect(const t_rect* r, double px, double py);
KIV_API void qd_TRectToRect(const t_rect* in, Rect* out);
KIV_API void qd_RectToTRect(const Rect* in, t_rect* out);
KIV_API void qd_TRectToRectZero(const t_rect* in, Rect* out);

/* ---- shapes ---- */
KIV_API void qd_FrameRect(t_qd* x, const Rect* r);
KIV_API void qd_PaintRect(t_qd* x, const Rect* r);
KIV_API void qd_PaintTRect(t_qd* x, const t_rect* r);
KIV_API void qd_EraseRect(t_qd* x, const Rect* r);
KIV_API void qd_FrameOval(t_qd* x, const Rect* r);
KIV_API void qd_PaintOval(t_qd* x, const Rect* r);
KIV_API void qd_FrameRoundRect(t_qd* x, const Rect* r, short ovalwidth, short ovalheight);
KIV_API void qd_PaintRoundRect(t_qd* x, const Rect* r, short ovalwidth, short ovalheight);
/* Angles in degrees, 0 at the top, growing clockwise. */
KIV_API void qd_FrameArc(t_qd* x, const Rect* r, double startangle, double arcangle);
KIV_API void qd_PaintArc(t_qd* x, const Rect* r, double startangle, double arcangle);

/* ---- lines ---- */
KIV_API void qd_MoveTo(t_qd* x, double px, double py);
KIV_API void qd_Move(t_qd* x, double dx, double dy);
KIV_API void qd_LineTo(t_qd* x, double px, double py);
KIV_API void qd_Line(t_qd* x, double dx, double dy);
KIV_API void qd_LineSegment(t_qd* x, double x1, double y1, double x2, double y2);

/* ---- polygons and regions: the close gives a path the caller owns ---- */
KIV_API void qd_OpenPoly(t_qd* x);
KIV_API t_jpath* qd_ClosePoly(t_qd* x);
KIV_API void qd_OpenRgn(t_qd* x);
KIV_API t_jpath* qd_CloseRgn(t_qd* x);
KIV_API void qd_FramePoly(t_qd* x, t_jpath* path);
KIV_API void qd_PaintPoly(t_qd* x, t_jpath* path);
KIV_API void qd_KillPoly(t_qd* x, t_jpath* path);
KIV_API void qd_FrameRgn(t_qd* x, t_jpath* path);
KIV_API void qd_PaintRgn(t_qd* x, t_jpath* path);
KIV_API void qd_DisposeRgn(t_qd* x, t_jpath* path);

/* ---- pixels of an image surface ---- */
KIV_API void qd_GetCPixel(t_jsurface* s, double px, double py, RGBColor* out);
KIV_API void qd_SetCPixel(t_jsurface* s, int px, int py, const RGBColor* c);

KIV_EXTERN_C_END

#endif /* KIV_QD_H */
