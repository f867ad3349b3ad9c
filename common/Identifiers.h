// Command and window identifiers and the search states, shared by the main
// window and the dialogs.
#pragma once

// The values start above the range wxWidgets keeps for its stock identifiers (up to 5999). They
// have gaps, so they can't be walked as a range; a new one must differ from all of these.
constexpr int ID_LOG_TEXT = 10001;
constexpr int ID_OPEN_FILE = 10002;
constexpr int ID_DELETE_FILE = 10003;
constexpr int ID_DELETE_COPIES = 10004;
constexpr int ID_QUIT = 10005;
constexpr int ID_START_SEARCH = 10006;
constexpr int ID_PAUSE_SEARCH = 10007;
constexpr int ID_STOP_SEARCH = 10008;
constexpr int ID_SHOW_HELP = 10009;
constexpr int ID_SHOW_ABOUT = 10010;
constexpr int ID_TOOLBAR = 10011;
// The toolbar's buttons have numbers of their own, apart from the menu commands: ID_TOOL_START is
// not ID_START_SEARCH, so a handler meant for both must be connected to both.
constexpr int ID_TOOL_START = 10012;
constexpr int ID_TOOL_PAUSE = 10013;
constexpr int ID_TOOL_STOP = 10014;
constexpr int ID_TOOL_OPEN = 10015;
constexpr int ID_TOOL_DELETE = 10016;
constexpr int ID_TOOL_DELETE_COPIES = 10017;
constexpr int ID_TOOL_HELP = 10018;
constexpr int ID_STATUSBAR = 10020;
constexpr int ID_MAIN_SPLITTER = 10021;
constexpr int ID_LEFT_PANEL = 10022;
constexpr int ID_DIRCTRL = 10023;
constexpr int ID_HSPLITTER = 10024;
constexpr int ID_TREECTRL = 10025;
constexpr int ID_DETAILS_PANEL = 10026;
constexpr int ID_SELECT_DISKS_DIALOG = 10028;
constexpr int ID_LISTBOX_VOLUMES = 10029;
constexpr int ID_BUTTON_SELECT_ALL = 10030;
constexpr int ID_BUTTON_DESELECT_ALL = 10031;
constexpr int ID_BUTTON_START = 10032;
constexpr int ID_BUTTON_CANCEL = 10033;
constexpr int ID_ABOUT_DIALOG = 10034;
constexpr int ID_BUTTON_CLOSE = 10035;
constexpr int ID_HELP_DIALOG = 10036;
constexpr int ID_HTML_HELP = 10037;
constexpr int ID_TREE_PANEL = 10038;
constexpr int ID_DIRCTRL_PANEL = 10045;
constexpr int ID_PROGRESS_GAUGE = 10046;
constexpr int ID_PROGRESS_TIMER = 10047;

// An unscoped enum: the values convert to int, and SEARCH_IDLE is the only one that tests as
// false.
enum SearchState { SEARCH_IDLE = 0, SEARCH_RUNNING = 1, SEARCH_PAUSED = 2, SEARCH_STOPPING = 3 };
