#pragma once

#include <string>
#include <vector>

// What the command line asks the program to do. The program takes no arguments of its own
// beyond these: everything else is set in its window.
struct CommandLine {
    enum class Action {
        run,                  // no arguments: show the window
        help,                 // -h, --help
        version,              // -V, --version
        check_language_data,  // --check-language-data FOLDER (the program's own use)
        wrong,                // anything else
    };
    Action action = Action::run;
    std::string argument;  // the folder to check, or what was wrong
};

// `arguments`: the program's name, then its arguments.
CommandLine read_command_line(const std::vector<std::string>& arguments);

// The texts printed for --help and --version, and for a wrong command line (to standard
// error; the program then ends with status 2), each written as one line of the console. In
// the program's language.
std::string help_text();
std::string version_text();
std::string wrong_command_line_text(const std::string& what);
