// The dialogs of a run without windows: nobody is there to answer. Message boxes become
// lines on standard error (critical ones are counted, so the run can end with an error
// status), the save dialog answers with the file named on the command line, and every
// other question is cancelled.
#pragma once

#include "headless/console.h"
#include "platform/dialogs.h"

#include <utility>

class ConsoleDialogs : public Dialogs {
public:
    explicit ConsoleDialogs(Console console) : console_(std::move(console)) {}

    // The answer of the next save dialog, and whether it may replace an existing file.
    void setSaveAnswer(const QString& path, bool overwrite) {
        savePath_ = path;
        overwrite_ = overwrite;
    }

    int errors() const { return errors_; } // critical messages so far

    Answer message(QWidget* parent, const QString& text, const QString& title, Icon icon, bool okCancel,
                   const QString& detail) override;
    QString input(QWidget* parent, const QString& prompt, const QString& title,
                  const QString& defaultText) override;
    QString openFile(QWidget* parent, const QString& filter, int filterIndex) override;
    QString saveFile(QWidget* parent, const QString& filter, int filterIndex, bool overwritePrompt) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;

private:
    Console console_;
    QString savePath_;
    bool overwrite_ = false;
    int errors_ = 0;
};
