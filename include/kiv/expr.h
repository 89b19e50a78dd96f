/* expr.h: the expression evaluator for plug-ins. An expression is compiled
   once from atoms and evaluated as often as needed with fresh inputs. */
#ifndef KIV_EXPR_H
#define KIV_EXPR_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Compiles the atoms as one expression. types points at nine atoms; each
   receives only its type code: 0 not named, 1 $i, 2 $f, 3 $s, 4 $~.
   Null when the expression does not compile (the console says why). */
KIV_API t_object* expr_new(long argc, t_atom* argv, t_atom* types);

/* Evaluates with the atoms as the variables $1 ... $9 into result:
   1 when evaluated, 0 otherwise. Free the expression with object_free. */
KIV_API long expr_eval(t_object* x, long argc, t_atom* argv, t_atom* result);

KIV_EXTERN_C_END

#endif
