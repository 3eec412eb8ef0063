// Until input ports and their settings files exist: no field is bound, no file is read.
#include <cstdlib>

#include "inputcfg.h"
#include "inptport.h"

InputFieldBinding *build_input_bindings(const InputField *) {
    return static_cast<InputFieldBinding *>(std::malloc(1));
}
void recompute_port_values() {}
void end_vblank_inputs() {}
int load_input_settings() { return 0; }
void save_input_settings() {}
