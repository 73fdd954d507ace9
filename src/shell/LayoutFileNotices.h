#pragma once

#include <QObject>
#include <QString>

#include "model/FailureNotices.h"

class CMainFrame;

// Tells the user of a layout file the window could not use — a monitor's
// default pane layout file ("DefaultPaneLayoutFile-N") or the custom layouts
// of pane.txt — once, and again only after it worked in between (the default
// layouts are applied at every connect). User-interface thread.
class LayoutFileNotices : public QObject {
  public:
    explicit LayoutFileNotices(CMainFrame& frame);

  private:
    void defaultLayoutApplied(const QString& path, const QString& error);
    void viewCreated(int slot);
    void tell(const QString& text);

    CMainFrame& frame_;
    model::FailureNotices told_;
};
