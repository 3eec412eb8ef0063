// Device keys, stylus gestures and on-screen buttons.
#pragma once

struct DefaultInputEntry;

int is_key_held(int code);
void adapt_default_keys(DefaultInputEntry *table);
