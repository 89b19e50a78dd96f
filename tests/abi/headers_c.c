/* headers_c.c: the interface headers compiled as C, as plug-ins written in C
   see them; their layout assertions run here too. */
#include "kiv/kernel.h"
#include "kiv/bitwrap.h"
#include "kiv/box_colors.h"
#include "kiv/jdataview.h"
#include "kiv/obsolete_drawing.h"
#include "kiv/parameter.h"
#include "kiv/qd.h"

size_t headers_c_record_size(int which)
{
    switch (which) {
    case 0: return sizeof(t_class);
    case 1: return sizeof(t_linklist);
    case 2: return sizeof(t_hashtab);
    case 3: return sizeof(t_hashtab_entry);
    case 4: return sizeof(t_method_object);
    default: return 0;
    }
}
