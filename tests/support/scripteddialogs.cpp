/*
 * Each dialog override first hands its question to record, which appends it to asked and then
 * calls onAsk, so a hook already finds the current question last. With real set, the call goes on
 * to that implementation and its answer is returned; otherwise the answer is dequeued from that
 * dialog's queue, or a fixed default when the queue is empty. openFile and saveFile share
 * fileAnswers, so paths are used in the order the program asks for files.
 */
#include "support/scripteddialogs.h"

#include <QPrinter>

void ScriptedDialogs::record(const Asked& question)
{
    asked.append(question);
    if (onAsk)
        onAsk(question);
}

Dialogs::Answer ScriptedDialogs::message(QWidget* parent, const QString& text, const QString& title, Icon icon,
                                         bool okCancel, const QString& detail)
{
    record({"message", text, title, detail, icon, okCancel, 0});
    if (real)
        return real->message(parent, text, title, icon, okCancel, detail);
    return messageAnswers.isEmpty() ? Answer::Ok : messageAnswers.dequeue();
}

QString ScriptedDialogs::input(QWidget* parent, const QString& prompt, const QString& title,
                               const QString& defaultText)
{
    record({"input", prompt, title, defaultText, Icon::None, true, 0});
    if (real)
        return real->input(parent, prompt, title, defaultText);
    return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

QString ScriptedDialogs::openFile(QWidget* parent, const QString& filter, int filterIndex)
{
    record({"open", filter, {}, {}, Icon::None, true, filterIndex});
    if (real)
        return real->openFile(parent, filter, filterIndex);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedDialogs::saveFile(QWidget* parent, const QString& filter, int filterIndex, bool overwritePrompt)
{
    // The overwrite flag is kept as text in detail, so a test can check it.
    record({"save", filter, {}, overwritePrompt ? "overwrite-prompt" : "", Icon::None, true, filterIndex});
    if (real)
        return real->saveFile(parent, filter, filterIndex, overwritePrompt);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

bool ScriptedDialogs::choosePrinter(QWidget* parent, QPrinter& printer)
{
    record({"printer", pdfPath, {}, {}, Icon::None, true, 0});
    if (real)
        return real->choosePrinter(parent, printer);
    // An empty pdfPath answers as a cancelled dialog; otherwise the print goes to that PDF file
    // instead of a device.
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
