// Labels that show a value (a reading, a time, a memory size, a progress text) are heard by a
// screen reader as that value. Such a label carries no fixed accessible name: Qt then names it
// by its text and tells the reader each time the text changes. What the value is goes in the
// label's accessible description ("Meter clock"), which stays the same.
#pragma once

class QLabel;
class QString;

void DescribeValueLabel(QLabel* label, const QString& meaning);
