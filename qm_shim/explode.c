/* The DCL "explode" decompressor.
 *
 * Stream layout: byte 0 is the literal mode (0 = literals as plain bytes, 1 = literals coded with
 * the fixed text code), byte 1 the dictionary size as its number of low distance bits (4, 5 or 6
 * for 1, 2 or 4 KiB). Then a bit stream, least significant bit of each byte first. Each token
 * starts with one bit: 0 for a literal, 1 for a copy. A copy is a length code with extra bits and
 * a distance code followed by the distance's low bits (2 of them for length 2, otherwise as many
 * as the dictionary size says). The copy length 519 ends the stream.
 *
 * The three prefix codes are fixed. Each is given by its code lengths: codes are handed out in
 * order of length, then symbol, counting up as usual, and every code bit is sent inverted, the
 * first bit of the code first. */
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <threads.h>

#include "qm_shim.h"

#define MAX_CODE_BITS 13
#define WINDOW 4096u
#define MAX_COPY 519u
/* Output is collected past the window and handed on once this much is pending. */
#define FLUSH_AT (2u * WINDOW)
#define IN_BUF 512u
#define END_OF_STREAM 519u

/* Code lengths of the copy-length symbols, and what each symbol means. */
static const uint8_t LENGTH_BITS[16] = {2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};
static const uint16_t LENGTH_BASE[16] = {3,  2,  4,  5,  6,  7,   8,   9,
                                         10, 12, 16, 24, 40, 72, 136, 264};
static const uint8_t LENGTH_EXTRA[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

/* Code lengths of the 64 high parts of a distance. */
static const uint8_t DISTANCE_BITS[64] = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};

/* Code lengths of the 256 literals in text mode: short codes for common text characters. */
static const uint8_t LITERAL_BITS[256] = {
    11, 12, 12, 12, 12, 12, 12, 12, 12,  8,  7, 12, 12,  7, 12, 12,  /* 00 */
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,  /* 10 */
     4, 10,  8, 12, 10, 12, 10,  8,  7,  7,  8,  9,  7,  6,  7,  8,  /* 20 */
     7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8, 12, 11,  7,  9, 11,  /* 30 */
    12,  6,  7,  6,  6,  5,  7,  8,  8,  6, 11,  9,  6,  7,  6,  6,  /* 40 */
     7, 11,  6,  6,  6,  7,  9,  8,  9,  9, 11,  8, 11,  9, 12,  8,  /* 50 */
    12,  5,  6,  6,  6,  5,  6,  6,  6,  5, 11,  7,  5,  6,  5,  5,  /* 60 */
     6, 10,  5,  5,  5,  5,  8,  7,  8,  8, 10, 11, 11, 12, 12, 12,  /* 70 */
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  /* 80 */
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  /* 90 */
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  /* A0 */
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  /* B0 */
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  /* C0 */
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  /* D0 */
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,  /* E0 */
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  /* F0 */
};

/* Direct decoding tables: indexed by the next stream bits (as many as the longest code), each
 * entry is symbol << 4 | code length. The codes are fixed, so the tables are built once per
 * process and only read afterwards. */
#define LITERAL_INDEX_BITS 13
#define LENGTH_INDEX_BITS 7
#define DISTANCE_INDEX_BITS 8

static uint16_t literal_table[1u << LITERAL_INDEX_BITS];
static uint16_t length_table[1u << LENGTH_INDEX_BITS];
static uint16_t distance_table[1u << DISTANCE_INDEX_BITS];
static once_flag tables_once = ONCE_FLAG_INIT;

struct explode_state {
    uint8_t window[FLUSH_AT + MAX_COPY];
    uint8_t input[IN_BUF];
    uint32_t in_pos, in_len;
    int in_end;
    uint32_t out_pos;     /* bytes held in `window` */
    uint32_t out_flushed; /* bytes of `window` already written */
    qm_read_fn read;
    qm_write_fn write;
    void *param;
};

/* The decoder keeps all its changing state in the caller's work area. */
_Static_assert(sizeof(struct explode_state) <= QM_EXPLODE_WORK_SIZE,
               "explode state must fit the work area");

static void build_table(uint16_t *table, unsigned index_bits, const uint8_t *bits,
                        unsigned symbols) {
    unsigned count[MAX_CODE_BITS + 1] = {0};
    for (unsigned s = 0; s < symbols; ++s)
        count[bits[s]]++;
    /* Codes are handed out by length, then symbol, counting up. */
    unsigned next[MAX_CODE_BITS + 1] = {0};
    unsigned code = 0;
    for (unsigned len = 1; len <= MAX_CODE_BITS; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    next[1] = 0;
    for (unsigned s = 0; s < symbols; ++s) {
        unsigned len = bits[s];
        unsigned value = next[len]++;
        /* The stream sends the inverted code, its first bit first, so the first bit lands in
         * bit 0 of the index. */
        unsigned pattern = 0;
        for (unsigned b = 0; b < len; ++b)
            pattern |= (((value >> (len - 1 - b)) & 1u) ^ 1u) << b;
        for (unsigned high = 0; high < (1u << (index_bits - len)); ++high)
            table[pattern | (high << len)] = (uint16_t)(s << 4 | len);
    }
}

static void build_tables(void) {
    build_table(literal_table, LITERAL_INDEX_BITS, LITERAL_BITS, 256);
    build_table(length_table, LENGTH_INDEX_BITS, LENGTH_BITS, 16);
    build_table(distance_table, DISTANCE_INDEX_BITS, DISTANCE_BITS, 64);
}

static void refill_input(struct explode_state *st) {
    if (st->in_end)
        return;
    unsigned int want = IN_BUF;
    unsigned int got = st->read((char *)st->input, &want, st->param);
    if (got > IN_BUF)
        got = IN_BUF;
    st->in_pos = 0;
    st->in_len = got;
    if (got == 0)
        st->in_end = 1;
}

/* The bit buffer. The decoder keeps it (and its output position) in locals while it runs: a
 * store of an output byte could otherwise alias them and force reloads. */
struct bits {
    uint32_t buf;
    uint32_t count;
};

/* Tops the bit buffer up to at least 25 bits while input lasts. */
static inline void fill_bits(struct explode_state *st, struct bits *b) {
    /* Common case: enough buffered input for whole bytes without a callback. */
    while (b->count <= 24 && st->in_pos < st->in_len) {
        b->buf |= (uint32_t)st->input[st->in_pos++] << b->count;
        b->count += 8;
    }
    while (b->count <= 24) {
        if (st->in_pos == st->in_len) {
            refill_input(st);
            if (st->in_end)
                return;
        }
        b->buf |= (uint32_t)st->input[st->in_pos++] << b->count;
        b->count += 8;
    }
}

/* Takes n (at most 16) bits; returns -1 when the input ends first. */
static inline int32_t take_bits(struct explode_state *st, struct bits *b, unsigned n) {
    if (b->count < n) {
        fill_bits(st, b);
        if (b->count < n)
            return -1;
    }
    uint32_t v = b->buf & ((1u << n) - 1u);
    b->buf >>= n;
    b->count -= n;
    return (int32_t)v;
}

/* Decodes one symbol of a code whose longest code has `index_bits` bits; -1 when the input
 * ends first. */
static inline int32_t take_symbol(struct explode_state *st, struct bits *b, const uint16_t *table,
                                  unsigned index_bits) {
    if (b->count < index_bits)
        fill_bits(st, b);
    uint16_t e = table[b->buf & ((1u << index_bits) - 1u)];
    unsigned len = e & 15u;
    if (b->count < len)
        return -1;
    b->buf >>= len;
    b->count -= len;
    return e >> 4;
}

static void flush_output(struct explode_state *st) {
    unsigned int n = st->out_pos - st->out_flushed;
    if (n > 0)
        st->write((char *)st->window + st->out_flushed, &n, st->param);
    st->out_flushed = st->out_pos;
}

/* Hands the pending output on and keeps only the last window as history. */
static void slide_window(struct explode_state *st) {
    flush_output(st);
    memmove(st->window, st->window + st->out_pos - WINDOW, WINDOW);
    st->out_pos = WINDOW;
    st->out_flushed = WINDOW;
}

static unsigned int decode(struct explode_state *st, struct bits *bp, uint32_t *pos_out) {
    struct bits b = *bp;
    uint32_t pos = *pos_out;
    unsigned int result;
    int32_t mode = take_bits(st, &b, 8);
    int32_t dict_bits = take_bits(st, &b, 8);
    if (mode < 0 || dict_bits < 0) {
        result = QM_EXPLODE_SHORT_INPUT;
        goto done;
    }
    if (mode > 1 || dict_bits < 4 || dict_bits > 6) {
        result = QM_EXPLODE_BAD_HEADER;
        goto done;
    }
    uint8_t *win = st->window;
    for (;;) {
        int32_t flag = take_bits(st, &b, 1);
        if (flag < 0) {
            result = QM_EXPLODE_SHORT_INPUT;
            goto done;
        }
        if (flag == 0) {
            int32_t lit = mode == 1 ? take_symbol(st, &b, literal_table, LITERAL_INDEX_BITS)
                                    : take_bits(st, &b, 8);
            if (lit < 0) {
                result = QM_EXPLODE_SHORT_INPUT;
                goto done;
            }
            win[pos++] = (uint8_t)lit;
        } else {
            int32_t sym = take_symbol(st, &b, length_table, LENGTH_INDEX_BITS);
            int32_t extra = sym < 0 ? -1 : take_bits(st, &b, LENGTH_EXTRA[sym]);
            if (extra < 0) {
                result = QM_EXPLODE_SHORT_INPUT;
                goto done;
            }
            uint32_t length = LENGTH_BASE[sym] + (uint32_t)extra;
            if (length == END_OF_STREAM) {
                result = QM_EXPLODE_OK;
                goto done;
            }
            int32_t high = take_symbol(st, &b, distance_table, DISTANCE_INDEX_BITS);
            unsigned low_bits = length == 2 ? 2u : (unsigned)dict_bits;
            int32_t low = high < 0 ? -1 : take_bits(st, &b, low_bits);
            if (low < 0) {
                result = QM_EXPLODE_SHORT_INPUT;
                goto done;
            }
            uint32_t distance = ((uint32_t)high << low_bits) + (uint32_t)low + 1u;
            if (distance > pos) {
                result = QM_EXPLODE_BAD_DATA;
                goto done;
            }
            uint8_t *dst = win + pos;
            if (distance >= length) {
                memcpy(dst, dst - distance, length);
            } else {
                /* An overlapping copy repeats the bytes it is producing. */
                for (uint32_t i = 0; i < length; ++i)
                    dst[i] = dst[(ptrdiff_t)i - (ptrdiff_t)distance];
            }
            pos += length;
        }
        if (pos >= FLUSH_AT) {
            st->out_pos = pos;
            slide_window(st);
            pos = st->out_pos;
        }
    }
done:
    *bp = b;
    *pos_out = pos;
    return result;
}

unsigned int qm_explode(qm_read_fn read, qm_write_fn write, char *work, void *param) {
    if (!work || !read || !write ||
        (uintptr_t)work % _Alignof(struct explode_state) != 0)
        return QM_EXPLODE_BAD_WORK;
    call_once(&tables_once, build_tables);
    struct explode_state *st = (struct explode_state *)(void *)work;
    st->in_pos = st->in_len = 0;
    st->in_end = 0;
    st->out_pos = st->out_flushed = 0;
    st->read = read;
    st->write = write;
    st->param = param;
    struct bits b = {0, 0};
    uint32_t pos = 0;
    unsigned int result = decode(st, &b, &pos);
    st->out_pos = pos;
    flush_output(st);
    return result;
}
