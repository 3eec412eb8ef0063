// Until the input settings files exist: no file is read or written.
#include "inputcfg.h"

int load_input_settings() { return 0; }
void save_input_settings() {}
