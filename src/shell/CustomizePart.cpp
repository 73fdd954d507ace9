/*
 * Builds a table of the menu commands and their shortcuts, lets a dialog edit it, and writes the
 * result back to the actions. Everything is set up once in the constructor: the menus are walked,
 * the table is filled, then the stored choices are laid over it and applied. An action's object
 * name is the key that links it to its table row, so it has to be unique and stay the same between
 * runs. Commands added to the menus later are not picked up.
 */
#include "shell/CustomizePart.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <cstdio>
#include <map>
#include <vector>

#include "shell/AppSettings.h"
#include "shell/CCustomizeDlg.h"
#include "shell/CMainFrame.h"
#include "ui/Prompt.h"

namespace {

// Turns a menu text into a readable name: "&Customize..." becomes "Customize".
QString plain(QString text) {
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QStringLiteral("..."))) text.chop(3);
    return text;
}

std::string portable(const QKeySequence& key) { return key.toString(QKeySequence::PortableText).toStdString(); }

// The commands of the menus, each with its menu path ("View > Map").
void collect(QMenu* menu, const QString& path, std::vector<std::pair<QAction*, QString>>* out) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu()) {
            collect(a->menu(), path + QStringLiteral(" > ") + plain(a->text()), out);
            continue;
        }
        // Without an object name there is no key for the table, so the action cannot be given a
        // shortcut here.
        if (a->objectName().isEmpty()) continue;
        bool seen = false;
        // An action can sit in several menus; the first path found is kept and later ones are
        // ignored.
        for (const auto& [b, p] : *out) seen = seen || b == a;
        if (!seen) out->emplace_back(a, path + QStringLiteral(" > ") + plain(a->text()));
    }
}

// Lives as long as the main window.
class CustomizePart : public QObject {
  public:
    CustomizePart(CMainFrame& frame, AppSettings& settings) : QObject(&frame), frame_(frame), settings_(settings) {
        customize_ = new QAction(QStringLiteral("&Customize..."), this);
        customize_->setObjectName(QStringLiteral("Customize"));
        connect(customize_, &QAction::triggered, this, &CustomizePart::run);
        // Goes into each menu that holds "Options". This happens before the menus are walked, so
        // Customize is itself among the commands listed.
        if (QAction* options = frame.action(QStringLiteral("Options")))
            for (QObject* o : options->associatedObjects())
                if (auto* menu = qobject_cast<QMenu*>(o)) menu->addAction(customize_);

        for (QAction* top : frame.menuBar()->actions())
            if (top->menu()) collect(top->menu(), plain(top->text()), &commands_);
        // The same text twice in one menu (the "Event" dock and caption):
        // what each does tells them apart.
        std::map<QString, int> texts;
        // Counted in a pass of its own, because the first of two equal paths needs its suffix as
        // well. Two entries "View > Event" become "View > Event (...)", each with its status tip
        // or, lacking one, its object name.
        for (const auto& [a, path] : commands_) ++texts[path];
        for (const auto& [a, path] : commands_) {
            const QString what = a->statusTip().isEmpty() ? a->objectName() : a->statusTip();
            const QString text = texts[path] > 1 ? QStringLiteral("%1 (%2)").arg(path, what) : path;
            // The shortcut is read while the action still has the one set in code, before apply()
            // puts a stored choice in its place.
            table_.add(a->objectName().toStdString(), text.toStdString(), portable(a->shortcut()));
        }
        std::vector<std::string> skipped;
        table_.applyChoices(settings_.shortcuts(), &skipped);
        for (const std::string& id : skipped)
            std::printf("CustomizePart: the stored shortcut of '%s' is not used (unknown or taken)\n", id.c_str());
        apply();
    }

  private:
    void apply() {
        for (const auto& [a, path] : commands_)
            if (const model::ShortcutTable::Command* c = table_.find(a->objectName().toStdString()))
                a->setShortcut(QKeySequence(QString::fromStdString(c->key), QKeySequence::PortableText));
    }

    void run() {
        // The dialog is given the table and the edited one is fetched only on acceptance, so
        // cancelling leaves table and actions as they were.
        CCustomizeDlg dialog(table_, &frame_);
        if (dialog.exec() != QDialog::Accepted) return;
        table_ = dialog.table();
        apply();
        // In use now; kept for the next start only when the settings file takes them.
        if (!settings_.setShortcuts(table_.choices()))
            Prompt::current().warn(&frame_, QStringLiteral("Failed to save the shortcuts in '%1'. %2")
                                                .arg(settings_.fileName(), settings_.lastError())
                                                .trimmed());
    }

    CMainFrame& frame_;
    AppSettings& settings_;
    QAction* customize_ = nullptr;
    std::vector<std::pair<QAction*, QString>> commands_;
    model::ShortcutTable table_;
};

}  // namespace

// No pointer is kept: the main window is the QObject parent and deletes the part.
void installCustomize(CMainFrame& frame, AppSettings& settings) { new CustomizePart(frame, settings); }
