// Window mode: the application object titled "Zentak B&V", the main window and its message
// loop. Without a display it writes one line to standard error and returns 1.
#pragma once

int RunMainWindow(int argc, char** argv);
