/*
 * Answers the Dialogs interface with nobody at the keyboard: messages become one stderr line each,
 * critical ones raise errors_, and the save dialog returns the path set by setSaveAnswer.
 */
#include "headless/consoledialogs.h"

#include <QFileInfo>

Dialogs::Answer ConsoleDialogs::message(QWidget*, const QString& text, const QString&, Icon icon,
                                        bool okCancel, const QString& detail) {
    if (icon == Icon::Critical)
        ++errors_;
    // Line breaks and tabs become spaces so a multi-line message stays one stderr line;
    // simplified() then collapses the runs of spaces.
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (!detail.isEmpty())
        line += QStringLiteral(" (%1)").arg(detail);
    console_.err(line.simplified());
    // A question (OK or Cancel) is not answered "go ahead" by nobody.
    return okCancel ? Answer::Cancel : Answer::Ok;
}

// Input and open-file questions get an empty answer.
QString ConsoleDialogs::input(QWidget*, const QString&, const QString&, const QString&) {
    return {};
}

QString ConsoleDialogs::openFile(QWidget*, const QString&, int) {
    return {};
}

QString ConsoleDialogs::saveFile(QWidget*, const QString&, int, bool overwritePrompt) {
    const QFileInfo file(savePath_);
    // Refusing an existing file counts as a critical error, so callers that compare errors() see
    // it; without overwritePrompt an existing file is returned as it is.
    if (overwritePrompt && !overwrite_ && file.exists()) {
        ++errors_;
        console_.err(QStringLiteral("\"%1\" exists already; give --overwrite to replace it").arg(savePath_));
        return {};
    }
    // A relative --path resolves against the current directory at the time of this call.
    return file.absoluteFilePath();
}

bool ConsoleDialogs::choosePrinter(QWidget*, QPrinter&) {
    return false;
}
