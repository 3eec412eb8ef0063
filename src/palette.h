// The palette: game colours mapped onto display pens.
#pragma once

int start_palette();   // 0 ok, 1 out of memory
int init_palette();    // 0 ok, 1 when the platform cannot set up its pens
void release_palette();
