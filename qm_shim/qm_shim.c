#include "qm_shim.h"

int qm_shim_version(void) { return 1; }
