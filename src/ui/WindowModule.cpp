// The entry of the window module. DizEZ loads this shared module only for window mode, so a
// console run never loads Qt; the module's code uses the program's own registry and manager,
// which the executable exports.
#include "ui/WindowMode.h"

extern "C" __attribute__((visibility("default"))) int zentak_run_main_window(int argc, char** argv)
{
    return RunMainWindow(argc, argv);
}
