// Drives Glimmertap's window on the current X display, whichever binary shows it:
//
//   drive_program wait            waits until the window is on screen, prints its id
//   drive_program press WIDGET    clicks the widget of that object name, through XTEST
//   drive_program close           asks the window to close, as the window manager does
//
// The widget's place comes from a control window of this build laid out off screen, as the
// desktop tests do it. Exits 1 with a line on standard error when the window never shows.
#include <QApplication>
#include <cstdio>
#include <stdexcept>

#include "support/program_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    if (!(command == "wait" || command == "close" || (command == "press" && args.size() == 3))) {
        std::fprintf(stderr, "usage: drive_program wait | press WIDGET | close\n");
        return 2;
    }
    try {
        testing_support::ProgramWindow program;
        program.attach(testing_support::patience);
        if (command == "wait") {
            std::printf("%lu\n", program.window());
        } else if (command == "press") {
            program.press(qPrintable(args[2]));
        } else if (command == "close") {
            program.request_close();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "drive_program: %s\n", error.what());
        return 1;
    }
    return 0;
}
