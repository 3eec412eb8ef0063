// Input ports: the game's input fields bound to key sequences.
#pragma once
#include <cstdint>

struct InputField;
struct InputFieldBinding;

InputFieldBinding *build_input_bindings(const InputField *input_template);
void recompute_port_values();
void end_vblank_inputs();
