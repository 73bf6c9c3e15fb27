/*
 * Runs the decoder over plain memory: a zeroed work area is allocated for one call, and the two
 * callbacks advance cursors in a shared qm_buffers until the stream ends or fails.
 */
#include "qm_shim.h"

#include <stdlib.h>
#include <string.h>

unsigned int qm_read(char *buf, unsigned int *size, void *param) {
    struct qm_buffers *b = (struct qm_buffers *)param;
    uint32_t left = b->in_len - b->in_pos;
    uint32_t n = *size < left ? *size : left;
    if (n > 0) {
        memcpy(buf, b->in + b->in_pos, n);
        b->in_pos += n;
    }
    return n;
}

void qm_write(char *buf, unsigned int *size, void *param) {
    struct qm_buffers *b = (struct qm_buffers *)param;
    uint32_t room = b->out_cap - b->out_pos;
    uint32_t n = *size < room ? *size : room;
    if (n > 0) {
        memcpy(b->out + b->out_pos, buf, n);
        b->out_pos += n;
    }
}

int32_t qm_pklib_explode(const uint8_t *in, int32_t in_len, uint8_t *out, int32_t out_cap,
                         uint32_t *written) {
    char *work = (char *)calloc(1, QM_EXPLODE_WORK_SIZE);
    if (!work)
        return -2;
    struct qm_buffers b;
    b.in = in;
    /* A null pointer or a length of 0 or less counts as empty, so the decoder returns
       QM_EXPLODE_SHORT_INPUT; the same rule for out gives capacity 0 and every byte is dropped. */
    b.in_len = in_len > 0 && in ? (uint32_t)in_len : 0;
    b.in_pos = 0;
    b.out = out;
    b.out_cap = out_cap > 0 && out ? (uint32_t)out_cap : 0;
    b.out_pos = 0;
    unsigned int result = qm_explode(qm_read, qm_write, work, &b);
    free(work);
    if (written)
        *written = b.out_pos;
    return (int32_t)result;
}
