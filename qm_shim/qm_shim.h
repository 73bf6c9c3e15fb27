/* The C shim around the DCL "explode" decompressor used by imploded archive sectors. */
#ifndef QM_SHIM_H
#define QM_SHIM_H

#ifdef __cplusplus
extern "C" {
#endif

/* Version of the shim's interface. */
int qm_shim_version(void);

#ifdef __cplusplus
}
#endif

#endif
