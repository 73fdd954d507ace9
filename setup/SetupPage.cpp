/*
 * Supplies what the setup pages share: the heading, form rows with accessible names, and controls
 * limited by the rule of a section and key. Pages create spin boxes with spinFor and later fill
 * them through showValue, which depends on the limits that spinFor stored on the box.
 */
#include "setup/SetupPage.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <climits>

#include "setup/FieldValidator.h"

namespace setup {

// Only references to config and profile are kept, so both must outlive the page.
SetupPage::SetupPage(DVR::Config& config, const ModelProfile& profile, const QString& title,
                     QWidget* parent)
    : QWidget(parent), config_(config), profile_(profile), title_(title) {
    setAccessibleName(title);
    heading_ = new QLabel(title, this);
    heading_->setObjectName(QStringLiteral("pageHeading"));
    QFont f = heading_->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    heading_->setFont(f);
}

void SetupPage::setHeading(const QString& text) {
    heading_->setText(text);
    heading_->setAccessibleName(text);
}

void SetupPage::addRow(QFormLayout* form, const QString& label, QWidget* control) {
    auto* l = new QLabel(label, form->parentWidget());
    l->setBuddy(control);
    QString plain = label;
    // The shortcut mark is not part of the spoken name: "&Name" becomes "Name".
    plain.remove(QLatin1Char('&'));
    control->setAccessibleName(plain);
    form->addRow(l, control);
}

QLineEdit* SetupPage::lineFor(const char* section, const char* key) {
    const FieldRule rule = FieldRules::rule(section, key);
    auto* edit = new QLineEdit(this);
    edit->setValidator(new FieldValidator(rule, edit));
    if (rule.kind == FieldKind::kText || rule.kind == FieldKind::kPassword)
        edit->setMaxLength(rule.count);
    if (rule.kind == FieldKind::kPassword) edit->setEchoMode(QLineEdit::Password);
    edit->setToolTip(QString::fromStdString(FieldRules::rangeText(rule)));
    return edit;
}

QSpinBox* SetupPage::spinFor(const char* section, const char* key) {
    const FieldRule rule = FieldRules::rule(section, key);
    auto* spin = new QSpinBox(this);
    spin->setRange(int(std::max<long long>(rule.min, INT_MIN)),
                   int(std::min<long long>(rule.max, INT_MAX)));
    // showValue may widen the range, so the rule's own limits are kept apart for it to start from
    // each time.
    spin->setProperty("ruleMin", spin->minimum());
    spin->setProperty("ruleMax", spin->maximum());
    spin->setToolTip(QString::fromStdString(FieldRules::rangeText(rule)));
    return spin;
}

void SetupPage::showValue(QSpinBox* spin, int value) {
    const bool blocked = spin->blockSignals(true);
    const QVariant min = spin->property("ruleMin");
    const QVariant max = spin->property("ruleMax");
    // With limits 0 to 10, showing 25 gives 0 to 25, and showing 5 afterwards returns to 0 to 10.
    if (min.isValid() && max.isValid())
        spin->setRange(std::min(min.toInt(), value), std::max(max.toInt(), value));
    spin->setValue(value);
    spin->blockSignals(blocked);
}

}  // namespace setup
