#pragma once

#include <QSettings>
#include <QString>

// The desktop program's settings, under organisation "Veilpix" and
// application "veilpix" whatever the application's displayed name.
inline QSettings AppSettings() { return QSettings(QStringLiteral("Veilpix"), QStringLiteral("veilpix")); }
