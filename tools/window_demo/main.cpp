// Opens the framework's main window with an empty application.
#include "tools/window_demo/window_demo_app.h"

int main() { return window_demo::RunWindowDemo(); }
