#include "consent.h"

#include <QFile>
#include <QString>

namespace {

QString consent_word() {
    QFile file(qEnvironmentVariable("GLIMMERTAP_TEST_PORTAL_CONSENT"));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

}  // namespace

bool consent_held() {
    return consent_word() == QLatin1String("hold");
}

bool consent_withholds_pointer() {
    return consent_word() == QLatin1String("screen-only");
}

quint32 consent_response() {
    const QString word = consent_word();
    if (word.isEmpty() || word == QLatin1String("grant") || word == QLatin1String("screen-only")) {
        return 0;
    }
    // Any other word refuses too, so that a mistyped switch cannot pass for consent.
    return word == QLatin1String("cancel") ? 1 : 2;
}
