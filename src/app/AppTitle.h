#pragma once

#include <QString>

// The application title and the main window's caption.
inline const QString kAppTitle = QStringLiteral("Veilpix Free");
