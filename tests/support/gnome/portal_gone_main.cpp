// The portal-gone tests need an event loop but no window: without a Wayland connection they
// are not disturbed when the seat loses the pointer that the killed backend held.
#include <gtest/gtest.h>
#include <QCoreApplication>

#include "portal_stream.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    register_portal_stream_types();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
