/* The C interface of Vellum conversion plug-ins: a shared library exports functions of type
 * vellum_row_function, which an import/export project's plug-in rows call once per record. */
#ifndef VELLUM_PLUGIN_H
#define VELLUM_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a vellum_value holds. */
typedef enum vellum_value_kind {
    VELLUM_EMPTY = 0,    /* unassigned */
    VELLUM_TEXT = 1,     /* text: UTF-8, zero-terminated */
    VELLUM_INTEGER = 2,  /* integer */
    VELLUM_BOOLEAN = 3,  /* integer: 0 or 1 */
    VELLUM_FLOAT = 4,    /* number */
    VELLUM_CURRENCY = 5, /* integer: the amount x 10000 */
    VELLUM_DATETIME = 6  /* number: days since 1899-12-30, the time of day as fraction */
} vellum_value_kind;

/* A tagged value; only the member that the kind names is meaningful. */
typedef struct vellum_value {
    int32_t kind;
    const char *text;
    int64_t integer;
    double number;
} vellum_value;

/* The argument array. A row without a source field gets three values: the source's
 * location (file or database name; empty when it has none), the text "[Fields]" followed by
 * one line "NAME=edit text" CR LF per source field, and the destination's location. A row
 * with a source field gets one value: that field, typed by its data type. */
typedef struct vellum_args {
    int32_t count;
    const vellum_value *items;
} vellum_args;

/* A row function. It may point *result at a zero-terminated UTF-8 text that stays valid
 * until the next call of a function of the same library, and returns non-zero when it did;
 * on 0 the row uses its default (the empty text, or the source field's edit text). The
 * library stays loaded for a whole run; calls come from one thread. */
typedef int32_t (*vellum_row_function)(const vellum_args *args, const char **result);

#ifdef __cplusplus
}
#endif

#endif /* VELLUM_PLUGIN_H */
