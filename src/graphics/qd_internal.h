// qd_internal.h: the compatibility painter's calls that the system uses
// but plug-ins are not offered.
#pragma once

#include "kiv/qd.h"

extern "C" {
void qd_GetPenSize(t_qd* x, double* width, double* height);
void qd_SetOpJColor(t_qd* x, const t_jrgba* c);
void qd_OpColor(t_qd* x, const RGBColor* c);
void qd_GetOpJColor(t_qd* x, t_jrgba* c);
void qd_GetPortOpColor(t_qd* x, RGBColor* c);
short qd_EqualRect(const Rect* a, const Rect* b);
// The point as one word: v in the low 16 bits, h in the high 16. Edges
// count as inside.
short qd_PtInRect(uint32_t point, const Rect* r);
void qd_SetTRect(t_rect* r, double left, double top, double right, double bottom);
void qd_TRectToTRectZero(const t_rect* in, t_rect* out);
void qd_PointToTPt(Point p, t_pt* out);
void qd_TPtToPoint(const t_pt* in, Point* out);
void qd_EraseTRect(t_qd* x, const t_rect* r);
void qd_PaintTOval(t_qd* x, const t_rect* r);
void qd_PaintRoundTRect(t_qd* x, const t_rect* r, double ovalwidth, double ovalheight);
void qd_FramePie(t_qd* x, const Rect* r, double startangle, double arcangle);
}  // extern "C"
