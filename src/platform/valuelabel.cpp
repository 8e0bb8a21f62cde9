/*
 * Empties the accessible name so the text names it; meaning goes to the description.
 */
#include "platform/valuelabel.h"

#include <QLabel>

void DescribeValueLabel(QLabel* label, const QString& meaning)
{
    label->setAccessibleName(QString());
    label->setAccessibleDescription(meaning);
}
