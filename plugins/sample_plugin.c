/* A sample conversion plug-in: row functions over the C interface of vellum/plugin.h. */
#include "vellum/plugin.h"

#include <stdio.h>
#include <string.h>

static char g_result[4096];

/* One argument (a source field): its text in ASCII capitals; numbers written in decimal. */
int32_t vellum_upper(const vellum_args *args, const char **result)
{
    if (args->count != 1) {
        return 0;
    }
    const vellum_value *v = &args->items[0];
    switch (v->kind) {
    case VELLUM_TEXT:
        snprintf(g_result, sizeof g_result, "%s", v->text);
        break;
    case VELLUM_INTEGER:
    case VELLUM_BOOLEAN:
        snprintf(g_result, sizeof g_result, "%lld", (long long)v->integer);
        break;
    default:
        return 0;
    }
    for (char *p = g_result; *p; ++p) {
        if (*p >= 'a' && *p <= 'z') {
            *p = (char)(*p - 'a' + 'A');
        }
    }
    *result = g_result;
    return 1;
}

/* Three arguments (source, fields, destination): the number of source fields, and the
 * source's location after a "@". */
int32_t vellum_field_count(const vellum_args *args, const char **result)
{
    if (args->count != 3 || args->items[1].kind != VELLUM_TEXT) {
        return 0;
    }
    int count = 0;
    for (const char *p = strstr(args->items[1].text, "\r\n"); p; p = strstr(p + 2, "\r\n")) {
        ++count;
    }
    /* The "[Fields]" line ends with the first CR LF. */
    snprintf(g_result, sizeof g_result, "%d@%s", count - 1,
             args->items[0].kind == VELLUM_TEXT ? args->items[0].text : "");
    *result = g_result;
    return 1;
}

/* Leaves the row to its default value. */
int32_t vellum_keep_default(const vellum_args *args, const char **result)
{
    (void)args;
    (void)result;
    return 0;
}
