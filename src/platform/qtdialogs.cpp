#include "platform/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>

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
// A dialog is a child of the window it belongs to, so that it stays above that window. The
// program may close that window while the dialog runs in its nested loop (a change of units
// closes the live list, a lost link closes the memory window): the window's deletion then
// deletes the dialog too. So the dialog lives on the heap, never on this stack frame, and is
// watched: exec() comes back as a cancel once the dialog is gone, and nothing of it is read
// afterwards. A dialog that outlives its exec() is deleted here.
template <class D>
class OwnedDialog {
public:
    explicit OwnedDialog(D* dialog) : dialog_(dialog) {}
    ~OwnedDialog() { delete dialog_.data(); }
    OwnedDialog(const OwnedDialog&) = delete;
    OwnedDialog& operator=(const OwnedDialog&) = delete;

    D* operator->() const { return dialog_.data(); }
    D* get() const { return dialog_.data(); }
    // Runs the dialog; true when it was accepted and still exists to be read.
    bool exec() const { return dialog_->exec() == QDialog::Accepted && dialog_; }

private:
    QPointer<D> dialog_;
};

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
    OwnedDialog box(new QMessageBox(icons[static_cast<int>(icon)],
                                    title.isEmpty() ? QApplication::applicationName() : title, text,
                                    okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent));
    if (!detail.isEmpty())
        box->setDetailedText(detail);
    // QMessageBox::exec() returns the button pressed, not Accepted.
    const int pressed = box->exec();
    return box.get() && pressed == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

QString QtDialogs::input(QWidget* parent, const QString& prompt, const QString& title, const QString& defaultText)
{
    OwnedDialog dialog(new QInputDialog(parent));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(title);
    dialog->setLabelText(prompt);
    dialog->setTextValue(defaultText);
    return dialog.exec() ? dialog->textValue() : QString();
}

namespace {
QString runFileDialog(QWidget* parent, const QString& filter, int filterIndex, QFileDialog::AcceptMode mode,
                      QFileDialog::Options options)
{
    const QStringList filters = QtFileFilters(filter);
    OwnedDialog dialog(new QFileDialog(parent));
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setOptions(options);
    dialog->setNameFilters(filters);
    const QString selected = pickFilter(filters, filterIndex);
    if (!selected.isEmpty())
        dialog->selectNameFilter(selected);
    return dialog.exec() ? dialog->selectedFiles().value(0) : QString();
}
} // namespace

QString QtDialogs::openFile(QWidget* parent, const QString& filter, int filterIndex)
{
    return runFileDialog(parent, filter, filterIndex, QFileDialog::AcceptOpen, {});
}

QString QtDialogs::saveFile(QWidget* parent, const QString& filter, int filterIndex, bool overwritePrompt)
{
    return runFileDialog(parent, filter, filterIndex, QFileDialog::AcceptSave,
                         overwritePrompt ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
}

bool QtDialogs::choosePrinter(QWidget* parent, QPrinter& printer)
{
    OwnedDialog dialog(new QPrintDialog(&printer, parent));
    return dialog.exec();
}
