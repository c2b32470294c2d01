// How assistive technology sees the main window and its chart: as a window and a chart, not as
// plain widgets. Qt asks the installed factory for every object it describes.
#pragma once

// Installs the factory once per process; later calls do nothing.
void installWindowAccessibility();
