// A window for desktop tests: shows coloured rectangles and words at known places and
// reports every primary-button press and release it receives on standard output.
//
//   scene [--fill RRGGBB] [--rect x,y,w,h,RRGGBB]... [--text x,y,points,TEXT]...
//         [--on-top yes] [--title TITLE --size WxH --origin X,Y --density D] [--screen N]
//
// Under a window manager the scene stays below other windows and never takes the focus, as
// a desktop background would (a click on it would otherwise raise it over the windows of the
// test); with --on-top it is an ordinary window, above those made before it.
//
// Lines written: "word TEXT x y w h" (the ink box of each text, screen pixels) once,
// then "ready" when the window is on screen, then "press X Y" and "release X Y".
//
// By default the window covers the whole desktop and the toolkit tells where it is. A
// Wayland client is not told. On sway the test has the compositor show the window, of
// `--size` (logical pixels) and titled `--title`, with its corner at screen pixel
// `--origin`, `--density` screen pixels to a logical one, and the scene reports in screen
// pixels from that. Presses are then taken from the window's own events, whose positions
// keep their fractions (a widget's are rounded to logical pixels).
// With --screen the window is full screen on the toolkit's screen N instead (GNOME): first
// "screen NAME x y w h ratio" (its geometry), then every place is the window's own, in the
// toolkit's logical units, "window w h" tells the window's size in them before "ready" and
// whenever it changes, and presses keep their fractions ("press 10.5 20").
#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <optional>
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

// Where the compositor shows the window, for a client that cannot know it.
struct Placement {
    QPoint origin;  // screen pixels
    double density = 1;
    QPoint to_screen(QPointF local) const {
        return origin + QPoint(static_cast<int>(std::floor(local.x() * density)),
                               static_cast<int>(std::floor(local.y() * density)));
    }
};

class Scene : public QWidget {
  public:
    Scene(QColor fill, std::vector<Rect> rects, std::vector<Text> texts, bool on_top,
          std::optional<Placement> placement)
        : fill_(fill), rects_(std::move(rects)), texts_(std::move(texts)), placement_(placement) {
        setWindowFlags(on_top ? Qt::FramelessWindowHint
                              : Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                                    Qt::WindowStaysOnBottomHint);
        setCursor(Qt::ArrowCursor);
    }

    // The presses of a placed window, from its window's events.
    bool eventFilter(QObject*, QEvent* event) override {
        const bool press = event->type() == QEvent::MouseButtonPress;
        if (placement_ && (press || event->type() == QEvent::MouseButtonRelease)) {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const QPoint at = placement_->to_screen(mouse->position());
                say(QString("%1 %2 %3").arg(press ? "press" : "release").arg(at.x()).arg(at.y()));
            }
        }
        return false;
    }

    // Places are reported within the window rather than on the screen.
    bool local = false;
    // The top-left corner of the whole desktop, where screen places are counted from: the
    // program's grid starts there (Windows puts a monitor left of the primary one at
    // negative positions).
    QPoint desktop_origin;

    void report_words() const {
        for (const Text& t : texts_) {
            const QFontMetrics metrics(text_font(t.points));
            const QPoint origin = t.at + QPoint(0, metrics.ascent());
            QRect ink = metrics.tightBoundingRect(t.text).translated(
                placement_ || local ? origin : mapToGlobal(origin) - desktop_origin);
            if (placement_) {
                const QPoint top_left = placement_->to_screen(ink.topLeft());
                const QPoint end =
                    placement_->to_screen(QPointF(ink.x() + ink.width(), ink.y() + ink.height()));
                ink = QRect(top_left.x(), top_left.y(), end.x() - top_left.x(),
                            end.y() - top_left.y());
            }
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
        if (event->button() != Qt::LeftButton || placement_) {
            return;
        }
        if (local) {
            say(QString("%1 %2 %3")
                    .arg(what)
                    .arg(event->position().x())
                    .arg(event->position().y()));
        } else {
            const QPoint at = event->globalPosition().toPoint() - desktop_origin;
            say(QString("%1 %2 %3").arg(what).arg(at.x()).arg(at.y()));
        }
    }

    QColor fill_;
    std::vector<Rect> rects_;
    std::vector<Text> texts_;
    std::optional<Placement> placement_;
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
    bool on_top = false;
    QString title;
    QSize size;
    std::optional<Placement> placement;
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
        } else if (option == "--on-top") {
            on_top = args[i + 1] == "yes";
        } else if (option == "--title") {
            title = args[i + 1];
        } else if (option == "--size" && args[i + 1].split('x').size() == 2) {
            size = QSize(args[i + 1].split('x')[0].toInt(), args[i + 1].split('x')[1].toInt());
        } else if (option == "--origin" && parts.size() == 2) {
            placement = placement.value_or(Placement{});
            placement->origin = QPoint(parts[0].toInt(), parts[1].toInt());
        } else if (option == "--density") {
            placement = placement.value_or(Placement{});
            placement->density = args[i + 1].toDouble();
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
    // A full-screen scene is an ordinary window: the compositor keeps it where it is put.
    Scene scene(fill, std::move(rects), std::move(texts), on_top || full_screen != nullptr,
                placement);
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
    scene.desktop_origin = geometry.topLeft();
    if (!title.isEmpty()) {
        scene.setWindowTitle(title);
    }
    if (size.isValid()) {
        scene.resize(size);
    } else {
        scene.setGeometry(geometry);
    }
    scene.show();
    scene.windowHandle()->installEventFilter(&scene);
    return app.exec();
}
