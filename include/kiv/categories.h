/* categories.h: which object classes belong to which category, as the
   start-up scripts list them with the application's oblist message. */
#ifndef KIV_CATEGORIES_H
#define KIV_CATEGORIES_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

KIV_API long finder_symaddclass(t_object* app, t_symbol* category, t_symbol* classname,
                                t_symbol* unused);
KIV_API void finder_getcategories(long* count, t_symbol*** categories);
KIV_API void finder_getclasses(t_symbol* category, long* count, t_symbol*** classes);
KIV_API t_kiv_err finder_getcategories_forclassname(t_symbol* classname, long* count,
                                                    t_symbol*** categories);
KIV_API void finder_test(t_object* app);
KIV_API void finder_addclass(const char* category, const char* classname, ...);

KIV_EXTERN_C_END

#endif
