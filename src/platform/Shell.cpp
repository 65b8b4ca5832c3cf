/*
 * Passes the URL to QDesktopServices and returns its result.
 */
#include "platform/Shell.h"

#include <QDesktopServices>

bool TDesktopShell::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }
