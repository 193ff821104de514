#pragma once

namespace platform {

// Standard input, output and error are opened on /dev/null where they are closed, before
// anything else opens a file: otherwise the next file opened (the connection to the
// display) would take the number of a closed stream, and whatever is written to that
// stream would go into it. A broken pipe on standard output (a reader that stopped
// reading) ends the console output, not the program. Call first in main().
void ensure_standard_streams();

// From here on, the process ends at once if a library calls exit() (as the toolkit and
// Xlib do when the connection to the display breaks), with `message` on standard error
// and status 1: a worker thread may still be inside a cycle, and the destructors that
// exit() runs would pull its data away from under it. The toolkit's Wayland platform ends
// the process itself when the compositor goes away, after a line of its own: that line is
// replaced by `message` too. Call once the program is set up.
void end_at_once_on_exit(const char* message);

}  // namespace platform
