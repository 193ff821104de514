// A window for desktop tests: shows coloured rectangles and words at known places and
// reports every primary-button press and release it receives on standard output.
//
//   scene [--fill RRGGBB] [--rect x,y,w,h,RRGGBB]...
//         [--text x,y,points,TEXT]... [--screen N]
//
// Lines written: "word TEXT x y w h" (the ink box of each text, screen pixels) once,
// then "ready" when the window is on screen, then "press X Y" and "release X Y".
// With --screen the window is full screen on the toolkit's screen N instead, for desktops
// that tell a window nothing of where it is (Wayland): first "screen NAME x y w h ratio"
// (its geometry), then every place is the window's own, in the toolkit's logical units,
// "window w h" tells the window's size in them before "ready" and whenever it changes, and
// presses keep their fractions ("press 10.5 20").
#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <vector>

namespace {

struct Rect {
    QRect box;
    QColor colour;
};
struct Text {
    QPoint at;
    int points;
    QString text;
};

void say(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QFont text_font(int points) {
    QFont font("Liberation Sans");
    font.setPointSize(points);
    return font;
}

class Scene : public QWidget {
  public:
    Scene(QColor fill, std::vector<Rect> rects, std::vector<Text> texts)
        : fill_(fill), rects_(std::move(rects)), texts_(std::move(texts)) {
        setWindowFlags(Qt::FramelessWindowHint);
        setCursor(Qt::ArrowCursor);
    }

    // Places are reported within the window rather than on the screen.
    bool local = false;

    void report_words() const {
        for (const Text& t : texts_) {
            const QFontMetrics metrics(text_font(t.points));
            const QPoint origin = t.at + QPoint(0, metrics.ascent());
            const QRect ink =
                metrics.tightBoundingRect(t.text).translated(local ? origin : mapToGlobal(origin));
            say(QString("word %1 %2 %3 %4 %5")
                    .arg(t.text)
                    .arg(ink.x())
                    .arg(ink.y())
                    .arg(ink.width())
                    .arg(ink.height()));
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), fill_);
        for (const Rect& r : rects_) {
            painter.fillRect(r.box, r.colour);
        }
        painter.setPen(Qt::black);
        for (const Text& t : texts_) {
            painter.setFont(text_font(t.points));
            painter.drawText(t.at + QPoint(0, QFontMetrics(painter.font()).ascent()), t.text);
        }
        if (!ready_) {
            ready_ = true;
            // Once painted, give the server a moment to put the pixels on screen.
            QTimer::singleShot(200, this, [this] {
                report_words();
                if (local) {
                    report_size();
                }
                say("ready");
            });
        }
    }
    void mousePressEvent(QMouseEvent* event) override { report("press", event); }
    void mouseReleaseEvent(QMouseEvent* event) override { report("release", event); }
    void resizeEvent(QResizeEvent* event) override {
        if (local && ready_) {
            report_size();
        }
        QWidget::resizeEvent(event);
    }

  private:
    void report_size() { say(QString("window %1 %2").arg(width()).arg(height())); }

    void report(const char* what, QMouseEvent* event) {
        if (event->button() == Qt::LeftButton && local) {
            say(QString("%1 %2 %3")
                    .arg(what)
                    .arg(event->position().x())
                    .arg(event->position().y()));
        } else if (event->button() == Qt::LeftButton) {
            const QPoint at = event->globalPosition().toPoint();
            say(QString("%1 %2 %3").arg(what).arg(at.x()).arg(at.y()));
        }
    }

    QColor fill_;
    std::vector<Rect> rects_;
    std::vector<Text> texts_;
    bool ready_ = false;
};

QColor colour(const QString& hex) {
    return QColor("#" + hex);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The whole desktop, every monitor.
    const QRect geometry = app.primaryScreen()->virtualGeometry();
    QColor fill = Qt::white;
    std::vector<Rect> rects;
    std::vector<Text> texts;
    QScreen* full_screen = nullptr;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& option = args[i];
        const QStringList parts = args[i + 1].split(',');
        if (option == "--fill") {
            fill = colour(args[i + 1]);
        } else if (option == "--rect" && parts.size() == 5) {
            rects.push_back(
                {QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()),
                 colour(parts[4])});
        } else if (option == "--text" && parts.size() >= 4) {
            texts.push_back({QPoint(parts[0].toInt(), parts[1].toInt()), parts[2].toInt(),
                             parts.mid(3).join(',')});
        } else if (option == "--screen" && args[i + 1].toInt() >= 0 &&
                   args[i + 1].toInt() < app.screens().size()) {
            full_screen = app.screens().at(args[i + 1].toInt());
        } else {
            std::fprintf(stderr, "scene: cannot use %s %s\n", qPrintable(option),
                         qPrintable(args[i + 1]));
            return 2;
        }
    }
    Scene scene(fill, std::move(rects), std::move(texts));
    if (full_screen != nullptr) {
        const QRect screen = full_screen->geometry();
        say(QString("screen %1 %2 %3 %4 %5 %6")
                .arg(full_screen->name())
                .arg(screen.x())
                .arg(screen.y())
                .arg(screen.width())
                .arg(screen.height())
                .arg(full_screen->devicePixelRatio()));
        scene.local = true;
        scene.setScreen(full_screen);
        scene.setGeometry(screen);
        scene.showFullScreen();
        return app.exec();
    }
    scene.setGeometry(geometry);
    scene.show();
    return app.exec();
}
