#include "platform/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

QStringList QtFileFilters(const QString& pipeFilter)
{
    // Entries alternate: shown name, pattern. The shown name already carries its pattern.
    const QStringList parts = pipeFilter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].isEmpty())
            filters << QString(parts[i]).replace(QLatin1String("*.*"), QLatin1String("*"));
    }
    return filters;
}

namespace {
QString pickFilter(const QStringList& filters, int filterIndex)
{
    return (filterIndex >= 1 && filterIndex <= filters.size()) ? filters[filterIndex - 1] : QString();
}
} // namespace

Dialogs::Answer QtDialogs::message(QWidget* parent, const QString& text, const QString& title, Icon icon,
                                   bool okCancel, const QString& detail)
{
    static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Information, QMessageBox::Warning,
                                              QMessageBox::Critical};
    QMessageBox box(icons[static_cast<int>(icon)], title.isEmpty() ? QApplication::applicationName() : title, text,
                    okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent);
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

QString QtDialogs::input(QWidget* parent, const QString& prompt, const QString& title, const QString& defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
    return ok ? text : QString();
}

QString QtDialogs::openFile(QWidget* parent, const QString& filter, int filterIndex)
{
    const QStringList filters = QtFileFilters(filter);
    QString selected = pickFilter(filters, filterIndex);
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filters.join(QLatin1String(";;")), &selected);
}

QString QtDialogs::saveFile(QWidget* parent, const QString& filter, int filterIndex, bool overwritePrompt)
{
    const QStringList filters = QtFileFilters(filter);
    QString selected = pickFilter(filters, filterIndex);
    return QFileDialog::getSaveFileName(parent, QString(), QString(), filters.join(QLatin1String(";;")), &selected,
                                        overwritePrompt ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
}

bool QtDialogs::choosePrinter(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}
