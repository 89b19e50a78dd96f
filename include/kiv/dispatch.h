/* dispatch.h: finding a method by selector and calling it with typed
   arguments converted from atoms. */
#ifndef KIV_DISPATCH_H
#define KIV_DISPATCH_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Sends a message: the method's result, null when no method could be called.
   An object made by a message to the creator ("#N") is recorded as the
   newest object of the thread that made it. The thing of the symbol
   "g_kiv_newest" points at the main thread's record: a plug-in may read it
   on the main thread, right after a construction there, and nowhere else;
   constructions on other threads never change it. */
KIV_API void* typedmess(t_object* x, t_symbol* s, short ac, t_atom* av);

/* The method of a selector in the object's class. getfn posts when there is
   none; getfn and egetfn then answer nullfn, so the result can always be
   called, while zgetfn answers null so callers can test for it. */
KIV_API method getfn(t_object* x, t_symbol* s);
KIV_API method egetfn(t_object* x, t_symbol* s);
KIV_API method zgetfn(t_object* x, t_symbol* s);
KIV_API void* nullfn(void);

/* Appends one message to a binbuf from native values: 'l' an int, 'f' a
   double, 's' a symbol, 'o' an object; other characters are skipped. */
KIV_API long binbuf_vinsert(void* b, const char* types, ...);

KIV_EXTERN_C_END

#endif
