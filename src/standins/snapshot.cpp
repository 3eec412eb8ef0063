// Until snapshots exist.
#include "snapshot.h"

int snapshot_name_counter;
void save_snapshot() {}
