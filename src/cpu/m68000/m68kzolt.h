// The 68000 core: its row of the core table.
#pragma once
#include "cpuintrf.h"
