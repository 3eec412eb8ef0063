// Until the palette exists: no colours are mapped.
#include "palette.h"

int start_palette() { return 0; }
int init_palette() { return 0; }
void release_palette() {}
