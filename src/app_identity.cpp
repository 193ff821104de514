#include "app_identity.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>

namespace {

// The icon's PNG sizes compiled into the program: it shows the same icon when run from the
// build tree, where no icon theme holds it.
QIcon embedded_icon() {
    QIcon icon;
    QDirIterator sizes(":/glimmertap/icons", {"*.png"}, QDir::Files);
    while (sizes.hasNext()) {
        icon.addFile(sizes.next());
    }
    return icon;
}

}  // namespace

void set_application_identity() {
    // The resources sit in a static library: this keeps the linker from dropping them.
    Q_INIT_RESOURCE(glimmertap_icons);

    QApplication::setApplicationName("glimmertap");
    QApplication::setApplicationDisplayName("Glimmertap");
    QApplication::setApplicationVersion(GLIMMERTAP_VERSION);
    QApplication::setOrganizationName("Glimmertap");
    QApplication::setOrganizationDomain("glimmertap.github.io");
    QGuiApplication::setDesktopFileName(GLIMMERTAP_APP_ID);
    // The installed icon, named after the desktop entry, when the icon theme has it.
    QApplication::setWindowIcon(QIcon::fromTheme(GLIMMERTAP_APP_ID, embedded_icon()));
}
