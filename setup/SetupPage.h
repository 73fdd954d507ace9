#pragma once

#include <QLabel>
#include <QWidget>

#include "config/Config.h"
#include "setup/ModelProfile.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace setup {

// One page of the setup dialog. Pages edit the dialog's document in place as
// the user changes a control; `present` shows the document's values again
// for the channel, alarm or record that the section tree chose.
class SetupPage : public QWidget {
  public:
    SetupPage(DVR::Config& config, const ModelProfile& profile, const QString& title,
              QWidget* parent);

    // `index`: the channel or alarm (0-based) or -1; `section`: the record.
    virtual void present(int index, const QString& section) = 0;
    const QString& title() const { return title_; }

  protected:
    // A form row: the label's text becomes the control's accessible name.
    static void addRow(QFormLayout* form, const QString& label, QWidget* control);
    // A line edit limited by the rule of (section, key).
    QLineEdit* lineFor(const char* section, const char* key);
    // A spin box over the integer range of (section, key).
    QSpinBox* spinFor(const char* section, const char* key);
    // Shows a value the document holds without reporting a change. A stored
    // value outside the key's range is shown as it is (the box's range
    // widens to it); values the user can newly enter stay within the range.
    static void showValue(QSpinBox* spin, int value);
    // The page heading.
    QLabel* heading_ = nullptr;
    void setHeading(const QString& text);

    DVR::Config& config_;
    const ModelProfile& profile_;
    QString title_;
};

// Sets a widget's value without reporting it as the user's change.
template <typename Widget, typename Setter>
void quietly(Widget* w, Setter set) {
    const bool blocked = w->blockSignals(true);
    set(w);
    w->blockSignals(blocked);
}

}  // namespace setup
