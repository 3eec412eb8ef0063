/*
 * Defines the shared input code table and its entry count.
 */
#include "input.h"

InputCodeState *input_codes;
int input_code_count;
