// Saving the picture as a PNG snapshot.
#pragma once

extern int snapshot_name_counter;
void save_snapshot();
