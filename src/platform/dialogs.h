// The standard dialogs the windows use: message box, input box, open and save file
// dialogs and the printer dialog. The program uses QtDialogs; tests install a scripted
// implementation that answers from a queue and records what was asked.
#pragma once

#include <QString>

class QPrinter;
class QWidget;

class Dialogs {
public:
    enum class Icon { None, Information, Warning, Critical };
    enum class Answer { Ok, Cancel };

    virtual ~Dialogs() = default;

    // A message box with an OK button, or OK and Cancel. An empty title leaves the
    // program's own name; the detail (the system's reason, a hint) shows under "Details".
    virtual Answer message(QWidget* parent, const QString& text, const QString& title = {},
                           Icon icon = Icon::None, bool okCancel = false, const QString& detail = {}) = 0;

    // An input box; returns the typed text, or an empty text when the user cancels.
    virtual QString input(QWidget* parent, const QString& prompt, const QString& title,
                          const QString& defaultText) = 0;

    // File dialogs. The filter is a list of "Name|pattern|" pairs such as
    // "Data Files (*.pwq)|*.pwq|All Files (*.*)|*.*|"; filterIndex picks an entry, from 1.
    // They return the chosen full path, or an empty text when the user cancels.
    virtual QString openFile(QWidget* parent, const QString& filter, int filterIndex) = 0;
    virtual QString saveFile(QWidget* parent, const QString& filter, int filterIndex, bool overwritePrompt) = 0;

    // The printer dialog: sets up the printer (a real printer or a PDF file); false on cancel.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
};

// The real dialogs, shown modally.
class QtDialogs : public Dialogs {
public:
    Answer message(QWidget* parent, const QString& text, const QString& title, Icon icon, bool okCancel,
                   const QString& detail) override;
    QString input(QWidget* parent, const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFile(QWidget* parent, const QString& filter, int filterIndex) override;
    QString saveFile(QWidget* parent, const QString& filter, int filterIndex, bool overwritePrompt) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
};

// "Data Files (*.pwq)|*.pwq|All Files (*.*)|*.*|" as the Qt file dialog wants it:
// the entries' names, joined by ";;".
QStringList QtFileFilters(const QString& pipeFilter);
