/*
 * Converts a twips rectangle to pixels and sets the geometry; every control's height, and a
 * caption's width, is raised to its size hint.
 */
#include "platform/twips.h"

#include <QAbstractItemView>
#include <QLineEdit>

#include <algorithm>

void PlaceInTwips(QWidget* control, int left, int top, int width, int height)
{
    const bool caption = !qobject_cast<QLineEdit*>(control) && !qobject_cast<QAbstractItemView*>(control);
    control->setGeometry(Twips(left), Twips(top),
                         caption ? std::max(Twips(width), control->sizeHint().width()) : Twips(width),
                         std::max(Twips(height), control->sizeHint().height()));
}
