/*
 * Chooses the window's text by the error's dynamic type, wrapping what() in a general sentence for
 * other types.
 */
#include "scan/failure.h"

namespace scan {

std::string shown_reason(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const Failure*>(&error)) {
        return failure->russian();
    }
    return std::string("непредвиденная ошибка: ") + error.what() +
           " (подробности — в стандартном потоке ошибок)";
}

}  // namespace scan
