// A label that paints its caption as the digits of a seven-segment LCD, so that the panel
// looks like the meter's own display. text() stays the caption, so other windows read the
// reading from it as from any label. Unlit segments show faintly, as on a real LCD.
#pragma once

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QLabel>

class SegmentDisplay : public QLabel {
    Q_OBJECT
public:
    explicit SegmentDisplay(QWidget* parent = nullptr);

    // Colour of the lit segments; the unlit ones are a faint shade of the background.
    void setDigitColor(const QColor& c);
    // Number of digit cells the display has room for (the caption is right-aligned in them).
    void setCells(int cells);
    int cells() const { return cells_; }
    // Cells painted for the caption: cells(), or more (each narrower) for a longer caption.
    int shownCells() const;
    // The characters the painted cells stand for, with their decimal points: every
    // character of the caption that the display can show a cell for.
    QString shownText() const;

    // Segment bits a..g (bit 0 = a, top; clockwise; bit 6 = g, middle) for one character;
    // 0 for a blank or a character the display cannot show.
    static int segmentsFor(QChar c);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the drawn cell pictures depend on.
    struct SpriteKey {
        QSize size;
        int cells = 0;
        QRgb color = 0;
        qreal dpr = 0;
        bool operator==(const SpriteKey&) const = default;
    };

    QColor digit_ = QColor(16, 42, 107);
    int cells_ = 5;
    SpriteKey spriteKey_;
    QHash<int, QPixmap> sprites_; // by segment bits, 0x80 for the decimal point

};
