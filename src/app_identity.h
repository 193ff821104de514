#pragma once

// Tells the toolkit who the program is: its name, version, desktop entry and icon. Desktops
// use these to match the window with its menu entry and to show the right icon in the task
// bar. Call once the QApplication exists.
void set_application_identity();
