#include <QString>

#include <windows.h>

#include <shellapi.h>

#include "platform/process_setup.h"

namespace platform {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    // The command line as Windows keeps it, in UTF-16, split as the C runtime splits it.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(QString::fromWCharArray(wide[i]).toStdString());
    }
    LocalFree(wide);
    return arguments;
}

}  // namespace platform
