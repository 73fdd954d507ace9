#pragma once

#include <QString>

class QWidget;

// Every message box and question of the program goes through one prompt, so
// that tests can answer them. Texts are shown as plain text (they carry names
// that recorders and users chose).
class Prompt {
  public:
    enum class Answer { kYes, kNo };

    virtual ~Prompt() = default;
    // An information box with an OK button.
    virtual void inform(QWidget* parent, const QString& text) = 0;
    // A warning box with an OK button.
    virtual void warn(QWidget* parent, const QString& text) = 0;
    // A Yes/No question; Return answers No.
    virtual Answer ask(QWidget* parent, const QString& text) = 0;
    // The same where Return answers Yes (keeping an edit the user made).
    virtual Answer askYesFirst(QWidget* parent, const QString& text) { return ask(parent, text); }

    // The prompt in use: the message-box prompt unless one was installed.
    static Prompt& current();
    // Installs `prompt` (not owned; null restores the message boxes).
    static void install(Prompt* prompt);
};

// The real prompt: modal QMessageBox with Qt::PlainText, titled "Veyra".
class MessageBoxPrompt : public Prompt {
  public:
    void inform(QWidget* parent, const QString& text) override;
    void warn(QWidget* parent, const QString& text) override;
    Answer ask(QWidget* parent, const QString& text) override;
    Answer askYesFirst(QWidget* parent, const QString& text) override;
};
