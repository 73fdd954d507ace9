#pragma once

#include <QIcon>
#include <QString>

class QApplication;

namespace ui {

// Applies the program's look (the Fusion style, a dark palette and the style
// sheet of the resources) to the application.
void applyStyle(QApplication& app);

// An icon of the resources by its file name without extension ("connect",
// "server-on", ...).
QIcon icon(const QString& name);

// Makes the program's resources (style sheet, icons) available; called by
// applyStyle and icon, and by tests that use them without a style.
void initResources();

}  // namespace ui
