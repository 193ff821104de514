/*
 * Turns the argument list into one CommandLine and words the texts that answer it. The first
 * argument after the program's name picks the case, and the length of the list decides whether it
 * is accepted; a refusal carries its message in the argument field. Nothing is printed here: the
 * caller gets values and strings back.
 */
#include "command_line.h"

#include <utility>

namespace {

CommandLine wrong(std::string what) {
    return {CommandLine::Action::wrong, std::move(what)};
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& arguments) {
    // An empty list counts as no arguments too, and the default CommandLine means run. Past this
    // point arguments[1] exists.
    if (arguments.size() <= 1) {
        return {};
    }
    const std::string& first = arguments[1];
    const bool alone = arguments.size() == 2;
    if (first == "-h" || first == "--help") {
        return alone ? CommandLine{CommandLine::Action::help, {}}
                     : wrong("лишние аргументы после «" + first + "»");
    }
    if (first == "-V" || first == "--version") {
        return alone ? CommandLine{CommandLine::Action::version, {}}
                     : wrong("лишние аргументы после «" + first + "»");
    }
    if (first == "--check-language-data") {
        // Three entries are the program's name, the option and the folder, which goes back as
        // given, unchecked.
        return arguments.size() == 3
                   ? CommandLine{CommandLine::Action::check_language_data, arguments[2]}
                   : wrong("параметру «" + first + "» нужна одна папка");
    }
    // Comes after the known options, since they start with a dash too. An empty argument has no
    // dash and ends in the last return.
    if (first.starts_with('-')) {
        return wrong("неизвестный параметр «" + first + "»");
    }
    return wrong("лишний аргумент «" + first + "»: программа не принимает аргументов");
}

std::string help_text() {
    return "Использование: glimmertap [ПАРАМЕТР]\n"
           "\n"
           "Следит за экраном и нажимает на слово, которое на нём найдёт. Слово, интервал\n"
           "проверки и порог распознавания задаются в окне программы; каждое нажатие\n"
           "выводится строкой «Найдено: …» в стандартный вывод.\n"
           "\n"
           "Параметры:\n"
           "  -h, --help       показать эту справку и выйти\n"
           "  -V, --version    показать версию и выйти\n"
           "\n"
           "Коды завершения: 0 — окно закрыто; 1 — не удалось открыть дисплей;\n"
           "2 — неверная командная строка.";
}

std::string version_text() {
    return std::string("glimmertap ") + GLIMMERTAP_VERSION;
}

std::string wrong_command_line_text(const std::string& what) {
    return "glimmertap: " + what + "\nПодробнее: glimmertap --help";
}
