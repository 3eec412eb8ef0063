// The launcher's own pictures: the program's icon, the list's state icons, the two
// pictures that switch the detail pane and the About dialog's banner.
#pragma once
#include "handheld/resource.h"

extern const PictureResource picture_program;
extern const PictureResource picture_original, picture_original_cross, picture_original_warning;
extern const PictureResource picture_clone, picture_clone_cross, picture_clone_warning;
extern const PictureResource picture_neogeo, picture_neogeo_cross, picture_neogeo_warning;
extern const PictureResource picture_info, picture_camera, picture_banner;
