/* parameter.h: publishing an object's value as a parameter. A class becomes
   parameter-capable with class_parameter_init (box classes with getvalueof
   and setvalueof get it when registered); an instance with parameter_enable
   on has a hidden companion that holds the parameter's description, gives it
   a unique long name in its top-level patcher and carries values between the
   object and the host. The colour roles and preset records of the
   user-interface classes are in parameters.h. */
#ifndef KIV_PARAMETER_H
#define KIV_PARAMETER_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

/* Parameter types. */
enum {
    PARAM_TYPE_FLOAT = 0,
    PARAM_TYPE_INT = 1,
    PARAM_TYPE_ENUM = 2,
    PARAM_TYPE_BLOB = 3,
    PARAM_TYPE_FILE = 4
};

/* ---- classes and instances ---- */

/* Adds the attribute parameter_enable to the class; 0. */
KIV_API t_kiv_err class_parameter_init(t_class* c);
/* Keeps the parameter settings of the box being made (the dictionary bound
   to "#D") until the companion exists, starting as the given type; -1 for an
   object without an obex. */
KIV_API t_kiv_err object_parameter_init(struct object* x, long type);
/* Applies every entry of the dictionary as an attribute of the object; 0. */
KIV_API t_kiv_err object_parameter_dictionary_process(struct object* x,
                                                      struct _dictionary* d);
/* The owner's side of switching parameter mode off: the value attribute
   goes, the companion keeps its name and settings; 0. */
KIV_API t_kiv_err object_parameter_free(struct object* x);
/* The owner's current value becomes its initial value; -1 when parameter
   mode is off. */
KIV_API t_kiv_err object_parameter_current_to_initial(struct object* x);

/* ---- questions ---- */

/* Parameter mode on, a Float, Int or Enum companion the host indexes, and
   shown as automated and stored. */
KIV_API long object_parameter_is_automated(struct object* x);
/* Parameter mode on and the companion registered in its patcher. */
KIV_API long object_parameter_is_initialized(struct object* x);
/* The object's top-level patcher holds a host device. */
KIV_API long object_parameter_is_plugged(struct object* x);

/* ---- settings by number ----
   Info indexes name the companion's settings: 0 parameter_mval, 1 type,
   2 type_enable, 3 order, 4 longname, 5 shortname, 6 mmin, 7 mmax, 8 enum,
   9 modmode, 10 modmin, 11 modmax, 12 initial_enable, 13 initial,
   14 initial_editable, 15 unitstyle, 16 exponent, 17 steps, 18 speedlim,
   (19 none), 20 units, 21 info, 22 focus, 23 invisible, 24 automation_value,
   25 automation_state, 26 modulation_value, 27 dirty, 28 to 30 the
   assignment texts (midi, key, macro), 31 learning_mode, 32 to 34 the file
   reference (path, displaypath, displayname), 35 the host device's state,
   36 defer, 37 mapping_index (each "parameter_" and the name). */
enum { PARAM_INFO_DEVICESTATE = 35 };

/* What object_parameter_notify makes of a notification: the info index (-1
   when it was no parameter change) and new atoms the caller frees. */
typedef struct _param_info {
    int32_t index;
    t_atom_long count;
    t_atom* atoms;
} t_param_info;

/* The setting as new atoms the caller frees; -1 for an index without a
   setting, without parameter mode or (35) without a hub. */
KIV_API t_kiv_err object_parameter_getinfo(struct object* x, long index, long* count,
                                           t_atom** atoms);
/* Sets the setting: the setter's result; 0 and nothing set for a read-only
   one (22); -1 for 35, no atoms or an index without a setting. */
KIV_API t_kiv_err object_parameter_setinfo(struct object* x, long index, long count,
                                           t_atom* atoms);
/* Called by a parameter-enabled object's notify with what it got: 1 when it
   was a change of its companion's setting (the record filled; the patcher
   marked dirty for settings that are saved), else 0. */
KIV_API long object_parameter_notify(struct object* x, t_symbol* s, t_symbol* msg, void* sender,
                                     void* data, t_param_info* info);

/* ---- text and focus ---- */

/* The text of a linear value, new memory the caller frees; -1 without
   parameter mode. */
KIV_API t_kiv_err object_parameter_string_get(struct object* x, char** text, double linear);
/* The real value of a text; -1 without parameter mode. */
KIV_API t_kiv_err object_parameter_stringtovalue(struct object* x, double* value,
                                                 const char* text);
/* Asks the hub for the host's focus; -1 without parameter mode or hub. */
KIV_API t_kiv_err object_parameter_wants_focus(struct object* x);

/* ---- values ---- */

/* Modes of object_parameter_value_set. */
enum {
    PARAM_VALUE_DISTANCE = 0,        /* from a distance, 0 to 1 */
    PARAM_VALUE_REAL = 1,            /* from a value in the owner's units */
    PARAM_VALUE_READ = 2,            /* only read both back */
    PARAM_VALUE_DISTANCE_QUIET = 3,  /* as 0, the owner's clients not told */
    PARAM_VALUE_REAL_QUIET = 4       /* as 1, the owner's clients not told */
};
/* Sets (or reads) the value and writes back the distance and the real value;
   -1 for a distance on a Blob or File parameter and for an echo into the
   owner, 0 otherwise (and without a companion). */
KIV_API t_kiv_err object_parameter_value_set(struct object* x, long mode, double* distance,
                                             double* real, long notify);
/* Reads the automation value (which 1) or the linear value (any other but
   2) as a distance (scale 0), unchanged (1) or as a real value (2); 0. */
KIV_API t_kiv_err object_parameter_value_get(struct object* x, long which, long scale,
                                             double* value);
KIV_API t_kiv_err object_parameter_value_setvalueof(struct object* x, long ac, t_atom* av,
                                                    long notify);
KIV_API t_kiv_err object_parameter_value_setvalueof_nonotify(struct object* x, long ac,
                                                             t_atom* av, long notify);
/* The owner tells its companion that its value changed; 0. */
KIV_API t_kiv_err object_parameter_value_changed(struct object* x, long notify);
KIV_API t_kiv_err object_parameter_value_changed_nonotify(struct object* x, long notify);
/* The owner's valueof value: new atoms the caller frees. */
KIV_API t_kiv_err object_parameter_value_getvalueof(struct object* x, long* ac, t_atom** av);

/* ---- methods that report their values ---- */

/* Flags of class_parameter_addmethod. */
enum {
    PARAM_METHOD_PRE = 0x1,     /* a pre function follows */
    PARAM_METHOD_POST = 0x2,    /* a post function follows */
    PARAM_METHOD_INSTALL = 0x4, /* the function to install follows */
    PARAM_METHOD_PLAIN = 0x8000 /* installed as an ordinary method */
};
/* Adds a method whose calls, while parameter mode is on, may be rewritten by
   a pre function and are written into the valueof attribute afterwards (or
   handed to a post function). After the functions the flags ask for come up
   to seven argument types ended by 0. -2 without a class. */
KIV_API t_kiv_err class_parameter_addmethod(t_class* c, method m, const char* name, long flags,
                                            ...);
KIV_API t_kiv_err parameter_default_int(struct object* x, t_atom_long v);
KIV_API t_kiv_err parameter_default_float(struct object* x, double v);
KIV_API t_kiv_err parameter_default_anything(struct object* x, t_symbol* s, long ac,
                                             t_atom* av);

KIV_EXTERN_C_END

#endif
