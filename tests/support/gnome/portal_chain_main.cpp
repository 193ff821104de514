// The portal chain tests need a QApplication (their target windows) for the whole run.
#include <gtest/gtest.h>
#include <QApplication>

#include "portal_stream.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    register_portal_stream_types();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
