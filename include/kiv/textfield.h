/* textfield.h: the text object of every text-bearing box, and the attribute
   accessors plug-ins use to read and set its behaviour. */
#ifndef KIV_TEXTFIELD_H
#define KIV_TEXTFIELD_H

#include "kiv/base.h"
#include "kiv/geometry.h"

KIV_EXTERN_C_BEGIN

/* Symbol attribute: the text shown while the field is empty. */
KIV_API t_symbol* textfield_get_emptytext(t_object* tf);
KIV_API t_kiv_err textfield_set_emptytext(t_object* tf, t_symbol* s);

/* Char attributes. */
KIV_API char textfield_get_autofixwidth(t_object* tf);
KIV_API t_kiv_err textfield_set_autofixwidth(t_object* tf, char c);
KIV_API char textfield_get_justification(t_object* tf);
KIV_API t_kiv_err textfield_set_justification(t_object* tf, char c);
KIV_API char textfield_get_underline(t_object* tf);
KIV_API t_kiv_err textfield_set_underline(t_object* tf, char c);
KIV_API char textfield_get_wantstab(t_object* tf);
KIV_API t_kiv_err textfield_set_wantstab(t_object* tf, char c);
KIV_API char textfield_get_wantsreturn(t_object* tf);
KIV_API t_kiv_err textfield_set_wantsreturn(t_object* tf, char c);
KIV_API char textfield_get_autoscroll(t_object* tf);
KIV_API t_kiv_err textfield_set_autoscroll(t_object* tf, char c);
KIV_API char textfield_get_useellipsis(t_object* tf);
KIV_API t_kiv_err textfield_set_useellipsis(t_object* tf, char c);
KIV_API char textfield_get_wordwrap(t_object* tf);
KIV_API t_kiv_err textfield_set_wordwrap(t_object* tf, char c);
KIV_API char textfield_get_readonly(t_object* tf);
KIV_API t_kiv_err textfield_set_readonly(t_object* tf, char c);
KIV_API char textfield_get_noactivate(t_object* tf);
KIV_API t_kiv_err textfield_set_noactivate(t_object* tf, char c);
KIV_API char textfield_get_selectallonedit(t_object* tf);
KIV_API t_kiv_err textfield_set_selectallonedit(t_object* tf, char c);
KIV_API char textfield_get_editonclick(t_object* tf);
KIV_API t_kiv_err textfield_set_editonclick(t_object* tf, char c);

/* Object attribute, read only: the box that owns the field. */
KIV_API t_object* textfield_get_owner(t_object* tf);

/* Margins between the box edge and the text; -1 unless the attribute holds
   exactly four values (get) or without a field (set). */
KIV_API t_kiv_err textfield_get_textmargins(t_object* tf, double* left, double* top,
                                            double* right, double* bottom);
KIV_API t_kiv_err textfield_set_textmargins(t_object* tf, double left, double top,
                                            double right, double bottom);

/* Colours: four values, else -1. */
KIV_API t_kiv_err textfield_get_textcolor(t_object* tf, t_jrgba* prgba);
KIV_API t_kiv_err textfield_set_textcolor(t_object* tf, t_jrgba* prgba);
KIV_API t_kiv_err textfield_get_bgcolor(t_object* tf, t_jrgba* prgba);
KIV_API t_kiv_err textfield_set_bgcolor(t_object* tf, t_jrgba* prgba);

KIV_EXTERN_C_END

#endif /* KIV_TEXTFIELD_H */
