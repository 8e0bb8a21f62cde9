#include "platform/accessiblewindows.h"

#include <QAccessibleWidget>
#include <QDialog>
#include <QMainWindow>

namespace {
QAccessibleInterface* WindowInterface(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // Only for the widget's own class, so that Qt's interfaces for the classes it derives
    // from are not asked for at all; only for plain windows, not dialogs, menus or tooltips.
    if (!widget || className != QLatin1String(object->metaObject()->className()) ||
        widget->windowType() != Qt::Window || qobject_cast<QDialog*>(widget) || qobject_cast<QMainWindow*>(widget))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}
} // namespace

void PresentWidgetWindowsAsWindows()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(WindowInterface);
}
