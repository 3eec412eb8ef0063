// The built-in catalogue table and its fill. The rows are in catalogue.def, one
// game a line, with the rules that chose their parents and status.
#include "launcher/catalogue.h"

#include <algorithm>
#include <iterator>

CatalogueEntry catalogue[CATALOGUE_SIZE];

const WCHAR *const catalogue_cpu_names[CATALOGUE_CPU_NAMES] = {
    L"Z80",     L"S2650",  L"NSC8105", L"68000",    L"8080",     L"M6502",  L"M6809",
    L"Z8002",   L"HD63701", L"HD63705", L"TMS9980A/TMS9981", L"V30", L"V33", L"I86",
    L"M68705",  L"320C10", L"68EC020", L"HuC6280",  L"HD6309",   L"KONAMI", L"M6800",
    L"68010",   L"T11",    L"TMS34010", L"CCPU",    L"8085A",
};

const WCHAR *const catalogue_control_names[CATALOGUE_CONTROL_NAMES] = {
    L"Joy.2 ways",   L"Joy.4 ways",   L"Joy.8 ways", L"D.joy.2 ways", L"D.joy.4 ways",
    L"D.joy.8 ways", L"Paddle",       L"Dial",       L"Trackball",    L"Stick",
};

// Column values of catalogue.def, in the order of the name tables.
enum Cpu : uint8_t {
    CPU_Z80, CPU_S2650, CPU_NSC8105, CPU_M68000, CPU_I8080, CPU_M6502, CPU_M6809,
    CPU_Z8002, CPU_HD63701, CPU_HD63705, CPU_TMS9980, CPU_V30, CPU_V33, CPU_I86,
    CPU_M68705, CPU_TMS32010, CPU_M68EC020, CPU_HUC6280, CPU_HD6309, CPU_KONAMI, CPU_M6800,
    CPU_M68010, CPU_T11, CPU_TMS34010, CPU_CCPU, CPU_I8085,
};
static_assert(CPU_I8085 + 1 == CATALOGUE_CPU_NAMES);

enum Control : uint8_t {
    CONTROL_JOY2, CONTROL_JOY4, CONTROL_JOY8, CONTROL_DJOY2, CONTROL_DJOY4, CONTROL_DJOY8,
    CONTROL_PADDLE, CONTROL_DIAL, CONTROL_TRACKBALL, CONTROL_STICK,
};
static_assert(CONTROL_STICK + 1 == CATALOGUE_CONTROL_NAMES);

enum Status : uint8_t { STATUS_GOOD, STATUS_GFX, STATUS_SOUND };

static constexpr const WCHAR *name_or_null(const WCHAR *name) { return name[0] ? name : nullptr; }

// The ROM parent rule in one place: a clone shares its parent's ROMs; a Neo-Geo
// original shares the BIOS set's; any other original shares none.
#define GAME(name, parent, cpu, control, status, title)                                    \
    {L"" name, L"" title, name_or_null(L"" parent), name_or_null(L"" parent), CPU_##cpu, \
     CONTROL_##control, STATUS_##status},
#define NEOGEO(name, parent, cpu, control, status, title)                                  \
    {L"" name, L"" title, name_or_null(L"" parent), name_or_null(L"" parent) ? L"" parent \
                                                                              : L"neogeo", \
     CPU_##cpu, CONTROL_##control, STATUS_##status},

static constexpr CatalogueEntry built_in[] = {
#include "launcher/catalogue.def"
};

#undef GAME
#undef NEOGEO

static_assert(std::size(built_in) == CATALOGUE_SIZE);

void fill_catalogue() {
    std::copy(std::begin(built_in), std::end(built_in), catalogue);
}
