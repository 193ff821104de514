#pragma once

// The monitors mutter shows, as its display configuration lists them.

#include <QDBusConnection>
#include <QList>
#include <QString>

struct ShownMonitor {
    QString connector;
    bool primary = false;
};

// One entry per logical monitor (its first connector), in mutter's order; empty with
// *error set when mutter cannot be asked.
QList<ShownMonitor> shown_monitors(const QDBusConnection& bus, QString* error);
