#include "support/scripteddialogs.h"

#include <QPrinter>

void ScriptedDialogs::record(const Asked& question)
{
    asked.append(question);
    if (onAsk)
        onAsk(question);
}

Dialogs::Answer ScriptedDialogs::message(QWidget*, const QString& text, const QString& title, Icon icon,
                                         bool okCancel, const QString& detail)
{
    record({"message", text, title, detail, icon, okCancel, 0});
    return messageAnswers.isEmpty() ? Answer::Ok : messageAnswers.dequeue();
}

QString ScriptedDialogs::input(QWidget*, const QString& prompt, const QString& title, const QString& defaultText)
{
    record({"input", prompt, title, defaultText, Icon::None, true, 0});
    return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

QString ScriptedDialogs::openFile(QWidget*, const QString& filter, int filterIndex)
{
    record({"open", filter, {}, {}, Icon::None, true, filterIndex});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedDialogs::saveFile(QWidget*, const QString& filter, int filterIndex, bool overwritePrompt)
{
    record({"save", filter, {}, overwritePrompt ? "overwrite-prompt" : "", Icon::None, true, filterIndex});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

bool ScriptedDialogs::choosePrinter(QWidget*, QPrinter& printer)
{
    record({"printer", pdfPath, {}, {}, Icon::None, true, 0});
    if (pdfPath.isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    return true;
}

QStringList ScriptedDialogs::messages() const
{
    QStringList texts;
    for (const Asked& a : asked)
        if (a.kind == "message")
            texts << a.text;
    return texts;
}
