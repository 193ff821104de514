#pragma once

#include <QWidget>
#include <stdexcept>
#include <string>

namespace testing_support {

// A widget of the control window, found by its name as a user's tools would find it.
template <typename T>
T* widget(const QWidget& window, const char* name) {
    auto* found = window.findChild<T*>(name);
    if (found == nullptr) {
        throw std::runtime_error(std::string("the window has no widget ") + name);
    }
    return found;
}

}  // namespace testing_support
