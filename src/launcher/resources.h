// The launcher's resource numbers. Those marked "layout" have a second resource 10000
// higher for screens 480 or more pixels wide (layout_resource_id picks it).
#pragma once

// Dialogs
constexpr int DIALOG_ABOUT = 200;
constexpr int DIALOG_MAIN = 201;         // layout
constexpr int DIALOG_LIST_PANE = 202;    // layout
constexpr int DIALOG_LIST_OPTIONS = 203;
constexpr int DIALOG_PROGRESS = 204;
constexpr int DIALOG_SCREENSHOT_PANE = 205;  // layout
constexpr int DIALOG_INFO_PANE = 206;        // layout
constexpr int DIALOG_CONFIGURATION = 207;

// The menu bar and its commands
constexpr int MENU_BAR = 49900;
constexpr int COMMAND_START_GAME = 50000;
constexpr int COMMAND_QUIT = 50001;
constexpr int COMMAND_DEFAULT_CONFIGURATION = 50002;
constexpr int COMMAND_CONFIGURE_GAME = 50003;
constexpr int COMMAND_LIST_OPTIONS = 50004;
constexpr int COMMAND_ABOUT = 50005;

// Controls of the main dialog's panes (layout)
constexpr int CONTROL_GAME_LIST = 2003;
constexpr int CONTROL_ROM_NAME = 2013;
constexpr int CONTROL_CLONE_OF = 2014;
constexpr int CONTROL_CPU_AND_CONTROL = 2015;
constexpr int CONTROL_MAX = 2016;
constexpr int CONTROL_LIST_HEADING = 2021;
// Pictures that switch the detail pane
constexpr int CONTROL_TO_SCREENSHOT = 2022;  // layout
constexpr int CONTROL_TO_INFO = 2023;        // layout

// The progress dialog
constexpr int CONTROL_PROGRESS = 2012;

// The list options dialog
constexpr int CONTROL_ONLY_AVAILABLE = 2005;
constexpr int CONTROL_IMPERFECTS = 2006;
constexpr int CONTROL_ORIGINALS = 2007;
constexpr int CONTROL_NEOGEO = 2008;
constexpr int CONTROL_CLONES = 2009;
constexpr int CONTROL_OPTIONS_OK = 2011;
constexpr int CONTROL_OPTIONS_CANCEL = 2017;
constexpr int CONTROL_DEFORM = 2024;

// The About dialog
constexpr int CONTROL_ABOUT_CLOSE = 2076;
constexpr int CONTROL_VERSION = 2077;

// Icons: the program's, and the list's state icons (layout: 24 x 24 on the wide layout)
constexpr int ICON_PROGRAM = 101;
constexpr int ICON_ORIGINAL = 102;
constexpr int ICON_ORIGINAL_WARNING = 103;
constexpr int ICON_ORIGINAL_CROSS = 104;
constexpr int ICON_NEOGEO = 105;
constexpr int ICON_NEOGEO_WARNING = 106;
constexpr int ICON_NEOGEO_CROSS = 107;
constexpr int ICON_CLONE_CROSS = 108;
constexpr int ICON_CLONE_WARNING = 109;
constexpr int ICON_CLONE = 110;

// Bitmaps
constexpr int BITMAP_INFO = 1001;    // a small blue "i"
constexpr int BITMAP_CAMERA = 1002;  // a small camera
constexpr int BITMAP_BANNER = 1010;  // the About dialog's banner, 210 x 60
