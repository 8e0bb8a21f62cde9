// Dialogs for tests: every dialog answers from a queue that the test fills beforehand,
// and every question is recorded so that the test can check what the user was asked.
#pragma once

#include "platform/dialogs.h"

#include <QQueue>
#include <QStringList>

#include <functional>

class ScriptedDialogs : public Dialogs {
public:
    struct Asked {
        QString kind; // "message", "input", "open", "save", "printer"
        QString text; // message text or input prompt; the filter for file dialogs
        QString title;
        QString detail; // message detail, or the input box's default text
        Icon icon = Icon::None;
        bool okCancel = false;
        int filterIndex = 0;
    };

    QQueue<Answer> messageAnswers; // when empty: Ok
    QQueue<QString> inputAnswers;  // when empty: cancel (an empty text)
    QQueue<QString> fileAnswers;   // when empty: cancel (an empty path)
    QString pdfPath;               // printer dialog prints to this PDF file; empty: cancel
    QList<Asked> asked;
    // When set, every dialog is recorded and then shown for real by this implementation
    // (tests of what happens while a real dialog runs).
    Dialogs* real = nullptr;
    // Called as each dialog appears, before it answers: a test can look at the program's
    // state at that moment.
    std::function<void(const Asked&)> onAsk;

    Answer message(QWidget*, const QString& text, const QString& title, Icon icon, bool okCancel,
                   const QString& detail) override;
    QString input(QWidget*, const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFile(QWidget*, const QString& filter, int filterIndex) override;
    QString saveFile(QWidget*, const QString& filter, int filterIndex, bool overwritePrompt) override;
    bool choosePrinter(QWidget*, QPrinter& printer) override;

    QStringList messages() const; // the texts of every message box shown so far

private:
    void record(const Asked& question);
};
