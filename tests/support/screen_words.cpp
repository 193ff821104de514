/*
 * Reads the words on an image by running the tesseract program on an enlarged copy of it. The
 * picture goes out as a temporary PNG, the engine's table comes back on standard output, and
 * parse_tsv_words turns it into rows whose boxes are then scaled back. joined_text flattens such a
 * table into one string.
 */
#include "screen_words.h"

#include <QProcess>
#include <QTemporaryDir>
#include <stdexcept>

#include "support/tsv_words.h"
#include "support/waiting.h"

namespace testing_support {

scan::WordTable screen_words(const QImage& image, const std::string& languages) {
    constexpr int scale = 3;
    // The directory and the picture in it vanish when this goes out of scope, so the engine has to
    // finish before the function returns.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("screen.png"));
    if (!dir.isValid() ||
        !image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
             .save(file)) {
        throw std::runtime_error("cannot write the picture to read");
    }
    QProcess tesseract;
    tesseract.start(QStringLiteral("tesseract"),
                    {file, QStringLiteral("stdout"), QStringLiteral("-l"),
                     QString::fromStdString(languages), QStringLiteral("tsv")});
    if (!tesseract.waitForFinished(patience_ms) || tesseract.exitCode() != 0) {
        throw std::runtime_error("the engine's command line failed: " +
                                 tesseract.readAllStandardError().toStdString());
    }
    scan::WordTable words = parse_tsv_words(tesseract.readAllStandardOutput().toStdString());
    // Integer division drops the remainder: a left edge at 100 in the enlarged picture becomes 33.
    for (scan::WordRow& word : words) {
        word.left /= scale;
        word.top /= scale;
        word.width /= scale;
        word.height /= scale;
    }
    return words;
}

std::string joined_text(const scan::WordTable& words) {
    QString text;
    for (const scan::WordRow& word : words) {
        const QString trimmed = QString::fromStdString(word.text).trimmed();
        // A blank word is skipped whole, so it cannot leave a double space.
        if (!trimmed.isEmpty()) {
            text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + trimmed.toLower();
        }
    }
    return text.toStdString();
}

}  // namespace testing_support
