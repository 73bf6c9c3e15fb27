/* The DCL "explode" decompressor and the shim that runs it over memory buffers, for imploded
 * archive sectors. */
#ifndef QM_SHIM_H
#define QM_SHIM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The decompressor ---------------------------------------------------------------------- */

/* Fills buf with up to *size bytes; returns how many were delivered, 0 at the end of the input. */
typedef unsigned int (*qm_read_fn)(char *buf, unsigned int *size, void *param);
/* Takes *size decoded bytes from buf. */
typedef void (*qm_write_fn)(char *buf, unsigned int *size, void *param);

/* Bytes of the work area qm_explode needs; it must be aligned as malloc aligns. */
#define QM_EXPLODE_WORK_SIZE 12648u

/* Results of qm_explode. */
enum {
    QM_EXPLODE_OK = 0,
    QM_EXPLODE_BAD_HEADER = 1, /* literal mode not 0 or 1, or dictionary size not 4 to 6 */
    QM_EXPLODE_BAD_DATA = 2,    /* a copy from before the start of the output */
    QM_EXPLODE_SHORT_INPUT = 3, /* the input ended before the end-of-stream code */
    QM_EXPLODE_BAD_WORK = 4     /* no work area, or a misaligned one */
};

/* Decodes one imploded stream read through `read` and hands the output to `write` in pieces.
 * On an error the bytes decoded before it are still written. Returns QM_EXPLODE_OK or an
 * error. */
unsigned int qm_explode(qm_read_fn read, qm_write_fn write, char *work, void *param);

/* ---- The shim ------------------------------------------------------------------------------ */

/* The user data qm_read and qm_write work on. */
struct qm_buffers {
    const uint8_t *in;
    uint32_t in_len;
    uint32_t in_pos;
    uint8_t *out;
    uint32_t out_cap;
    uint32_t out_pos;
};

/* Explodes in[0..in_len) into out[0..out_cap); output past the capacity is dropped. Stores the
 * number of bytes written into *written and returns the decompressor's result (0 for success),
 * or -2 when the work area cannot be allocated. */
int32_t qm_pklib_explode(const uint8_t *in, int32_t in_len, uint8_t *out, int32_t out_cap,
                         uint32_t *written);

/* Read callback over a struct qm_buffers: the next min(*size, bytes left) input bytes. */
unsigned int qm_read(char *buf, unsigned int *size, void *param);

/* Write callback over a struct qm_buffers: copies what still fits, drops the rest. */
void qm_write(char *buf, unsigned int *size, void *param);

#ifdef __cplusplus
}
#endif

#endif
