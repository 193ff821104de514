#pragma once

// A client's portal session for the tests: the calls the program makes, in order, against
// the frontend that with_mutter started.

#include <gtest/gtest.h>
#include <QList>
#include <QPointF>
#include <QString>
#include <memory>

#include "pipewire_capture.h"
#include "portal_client.h"
#include "portal_stream.h"

class PortalSessionFixture : public testing::Test {
  protected:
    // CreateSession, SelectDevices (pointer), SelectSources (monitors, hidden cursor), Start:
    // the calls a client makes before it may read the screen and click.
    PortalResponse start_session(bool multiple);
    static QList<PortalStream> streams_of(const PortalResponse& started);
    // OpenPipeWireRemote, and a capture stream on it for each of `streams`.
    std::unique_ptr<PipeWireCapture> open_capture(const QList<PortalStream>& streams);
    // Moves the pointer to `at` in the stream's frame, and presses and releases the left
    // button; empty when the portal took the calls, else its error.
    QString click(quint32 node_id, QPointF at);
    QString close_session();
    void TearDown() override;

    PortalClient portal{QDBusConnection::sessionBus()};
    QString session;
};

// Screen cast streams in the PipeWire graph (mutter's "Stream/Output/Video" nodes), as the
// whole graph shows them, not the portal's restricted view.
int screen_cast_nodes();
