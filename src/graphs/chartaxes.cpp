/*
 * Builds the charts' shared toolbar and draws their common axis frame onto a DrawingSurface,
 * leaving the plot area to the callers.
 */
#include "graphs/chartaxes.h"

#include "platform/drawingsurface.h"

#include <QAction>
#include <QLineF>
#include <QList>
#include <QToolBar>

#include <utility>

QToolBar* MakeChartToolbar(QWidget* window, const QString& accessibleName,
                           std::function<void(const QString& key)> onKey)
{
    auto* toolbar = new QToolBar(window);
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    toolbar->setAccessibleName(accessibleName);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char* key : {"Limit", "Print"}) {
        QAction* a = toolbar->addAction(QString::fromLatin1(key));
        a->setData(QString::fromLatin1(key));
        a->setToolTip(QString::fromLatin1(key));
    }
    // With the window as context, clicks stop reaching onKey once it is destroyed; the key comes
    // from the action's data, not its displayed text.
    QObject::connect(toolbar, &QToolBar::actionTriggered, window,
                     [onKey = std::move(onKey)](QAction* a) { onKey(a->data().toString()); });
    return toolbar;
}

void DrawChartAxes(DrawingSurface& surface, const ChartGeometry& g, const QStringList& labels)
{
    const double l = g.left, b = g.bottom, h = g.height, w = g.width;

    surface.setDrawWidth(2);
    surface.setForeColor(Qt::black);
    surface.line(l - 2, b + 5, l - 2, b - h - 5);
    surface.line(l - 2, b + 6, l + w + 2, b + 6);
    surface.setDrawWidth(1);

    QList<QLineF> ticks;
    // Tick i sits i*h/16 above the bottom line; each gets a 5-pixel line, and even ones a 10-pixel
    // line over it, where the labels go.
    for (int i = 0; i <= 16; ++i) {
        const double y = b - i * h / 16;
        ticks.append(QLineF(l - 2, y, l - 7, y));
        if (i % 2 == 0)
            ticks.append(QLineF(l - 2, y, l - 10, y));
    }
    surface.lines(ticks);

    const double textHeight = surface.textHeight();
    for (int i = 0; i < labels.size(); ++i) {
        const QString& text = labels[i];
        // Label i centres vertically on the tick at i*h/8, shifted left of l - 40 by a quarter of
        // its width.
        surface.text(l - 40 - surface.textWidth(text) / 4.0, b - i * h / 8 - textHeight / 2, text);
    }
}
