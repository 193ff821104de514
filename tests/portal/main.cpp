// The portal tests need a QApplication for the whole run: the reference window, and the
// test seat's D-Bus and PipeWire.
#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
