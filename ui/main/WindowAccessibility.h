// How assistive technology sees the windows and their parts: windows, panes and charts, not
// plain widgets and frames, and line edits whose text can be read by every boundary. Qt asks the
// installed factory for every object it describes.
#pragma once

// Installs the factory once per process; later calls do nothing.
void installWindowAccessibility();
