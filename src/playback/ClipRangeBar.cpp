#include "playback/ClipRangeBar.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

QDateTimeEdit* makeEdit(const QString& name, QWidget* parent) {
    auto* edit = new QDateTimeEdit(parent);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit->setAccessibleName(name);
    edit->setToolTip(name);
    return edit;
}

}  // namespace

ClipRangeBar::ClipRangeBar(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Clip"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* fromLabel = new QLabel(QStringLiteral("From"), this);
    from_ = makeEdit(QStringLiteral("From"), this);
    fromLabel->setBuddy(from_);
    auto* toLabel = new QLabel(QStringLiteral("To"), this);
    to_ = makeEdit(QStringLiteral("To"), this);
    toLabel->setBuddy(to_);
    export_ = new QPushButton(QStringLiteral("Export…"), this);
    export_->setAccessibleName(QStringLiteral("Export…"));
    export_->setToolTip(QStringLiteral("Write the clip of the chosen cameras to files"));
    const QDateTime now = QDateTime::currentDateTime();
    from_->setDateTime(now.addSecs(-60));
    to_->setDateTime(now);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fromLabel);
    layout->addWidget(from_);
    layout->addWidget(toLabel);
    layout->addWidget(to_);
    layout->addWidget(export_);
    layout->addStretch(1);

    auto edited = [this] {
        updateEnabling();
        emit rangeEdited(from(), to());
    };
    connect(from_, &QDateTimeEdit::dateTimeChanged, this, edited);
    connect(to_, &QDateTimeEdit::dateTimeChanged, this, edited);
    connect(export_, &QPushButton::clicked, this, [this] { emit exportRequested(from(), to()); });
    updateEnabling();
}

QDateTime ClipRangeBar::from() const {
    return from_->dateTime();
}

QDateTime ClipRangeBar::to() const {
    return to_->dateTime();
}

void ClipRangeBar::setRange(const QDateTime& from, const QDateTime& to) {
    const QSignalBlocker a(from_), b(to_);
    from_->setDateTime(from);
    to_->setDateTime(to);
    updateEnabling();
}

void ClipRangeBar::setAttached(bool attached) {
    attached_ = attached;
    updateEnabling();
}

void ClipRangeBar::updateEnabling() {
    export_->setEnabled(attached_ && from() < to());
}
