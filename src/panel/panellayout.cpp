// The panel's controls and where they sit: the meter's display (an LCD with its digits,
// units, annunciators, symbols and bar gauge), the buttons, the recording strip and the
// sampling panel.
#include "panel/clicklabel.h"
#include "panel/icons.h"
#include "panel/panel.h"
#include "panel/segmentdisplay.h"
#include "platform/valuelabel.h"

#include <QAbstractButton>
#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Same colour as the #102a6b the display's style sheet gives its labels and bar, so painted
// symbols and digits match the text annunciators.
const QColor Ink(16, 42, 107); // the LCD's dark blue segments

// The display frame has no layout, so each label is placed by absolute coordinates inside the
// fixed 560 x 292 frame; the font is copied from the label first so that only pixel size and
// weight change.
QLabel* TextLabel(QWidget* parent, const QString& text, QRect geometry, int pixelSize, bool bold,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    l->setAlignment(align);
    l->setGeometry(geometry);
    return l;
}

// A picture-only label: a 32 x 32 symbol, named for screen readers by what it means.
QLabel* SymbolLabel(QWidget* parent, PanelArt::Symbol s, QPoint at, const QString& meaning)
{
    // The pixmap is drawn in Ink once, at creation.
    auto* l = new QLabel(parent);
    l->setPixmap(PanelArt::symbol(s, Ink));
    l->setGeometry(QRect(at, QSize(32, 32)));
    l->setAccessibleName(meaning);
    l->setToolTip(meaning);
    return l;
}

// Every panel button carries its caption as its accessible name; the 96-pixel minimum keeps the
// column of buttons an even width.
QPushButton* Button(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setAccessibleName(caption);
    b->setMinimumWidth(96);
    return b;
}

} // namespace

QWidget* Panel::buildDisplay()
{
    auto* lcd = new QFrame;
    // The style sheet's #Display selectors match on this object name; renaming it drops the
    // gradient, border and blue text.
    lcd->setObjectName(QStringLiteral("Display"));
    // Fixed so that the absolute geometries below stay valid; a resizable frame would leave the
    // children where they are.
    lcd->setFixedSize(560, 292);
    lcd->setAccessibleName(QStringLiteral("Meter display"));
    lcd->setStyleSheet(QStringLiteral(
        "#Display { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ccd6b8, stop:1 #aab894);"
        " border: 4px solid #3d423a; border-radius: 14px; }"
        "#Display QLabel { color: #102a6b; background: transparent; }"
        "#Display QProgressBar { background: #b9c6a3; border: 1px solid #102a6b; border-radius: 2px; }"
        "#Display QProgressBar::chunk { background: #102a6b; }"));

    // Symbols that no reading shows, kept for the look of a real meter face.
    LblAC = SymbolLabel(lcd, PanelArt::Symbol::AcWave, {16, 10}, QStringLiteral("AC"));
    // Shares the AC symbol's place at (16, 10), so the two overlap if both are shown.
    LblDC = SymbolLabel(lcd, PanelArt::Symbol::DcSign, {16, 10}, QStringLiteral("DC"));

    // Annunciators along the top edge.
    LblHold = TextLabel(lcd, QStringLiteral("HOLD"), {60, 12, 60, 26}, 18, true);
    LblMax = TextLabel(lcd, QStringLiteral("MAX"), {128, 12, 50, 26}, 18, true);
    LblMin = TextLabel(lcd, QStringLiteral("MIN"), {184, 12, 50, 26}, 18, true);
    LblRecord = TextLabel(lcd, QStringLiteral("RECORD"), {240, 12, 86, 26}, 18, true);
    LblPPlus = TextLabel(lcd, QStringLiteral("P+"), {336, 12, 34, 26}, 18, true);
    LblPMinus = TextLabel(lcd, QStringLiteral("P-"), {376, 12, 34, 26}, 18, true);
    // Sits at the top-right corner, right of the P- annunciator.
    LblBT = SymbolLabel(lcd, PanelArt::Symbol::LowBattery, {504, 8}, QStringLiteral("Low battery"));

    // The main value with its unit and mode symbols.
    LblValue = new SegmentDisplay(lcd);
    LblValue->setDigitColor(Ink);
    // The caption is right-aligned in five cells; a longer caption gets more, narrower cells
    // rather than losing a leading digit.
    LblValue->setCells(5);
    LblValue->setGeometry(14, 48, 410, 124);
    DescribeValueLabel(LblValue, QStringLiteral("Reading"));
    LblDiode = SymbolLabel(lcd, PanelArt::Symbol::Diode, {436, 70}, QStringLiteral("Diode"));
    LblDiodeOhm = SymbolLabel(lcd, PanelArt::Symbol::Beeper, {478, 70}, QStringLiteral("Continuity"));
    LblOhmK = TextLabel(lcd, QStringLiteral("K"), {436, 124, 24, 40}, 30, true);
    LblOhm = SymbolLabel(lcd, PanelArt::Symbol::Ohm, {462, 128}, QStringLiteral("Ohm"));
    // Empty at first and right-aligned over the same area as the K and Ohm symbols.
    LblUnit1 = TextLabel(lcd, QString(), {430, 122, 116, 44}, 34, true, Qt::AlignRight | Qt::AlignVCenter);
    DescribeValueLabel(LblUnit1, QStringLiteral("Unit of the reading"));

    // The second value.
    LblLeadLag = TextLabel(lcd, QString(), {20, 196, 70, 30}, 22, true, Qt::AlignCenter);
    DescribeValueLabel(LblLeadLag, QStringLiteral("Lead or lag"));
    LblPF = TextLabel(lcd, QStringLiteral("PF"), {100, 196, 50, 30}, 24, true);
    // The second reading uses the same five cells in a smaller box, so its digits come out
    // smaller.
    LblVal = new SegmentDisplay(lcd);
    LblVal->setDigitColor(Ink);
    LblVal->setCells(5);
    LblVal->setGeometry(196, 180, 228, 62);
    DescribeValueLabel(LblVal, QStringLiteral("Second reading"));
    LblUnit2 = TextLabel(lcd, QString(), {430, 196, 116, 34}, 26, true, Qt::AlignRight | Qt::AlignVCenter);
    DescribeValueLabel(LblUnit2, QStringLiteral("Unit of the second reading"));

    // Bar gauge with its scale.
    Bar = new QProgressBar(lcd);
    // The range matches the scale labels 0 to 100 placed below.
    Bar->setRange(0, 100);
    Bar->setValue(0);
    Bar->setTextVisible(false);
    Bar->setGeometry(20, 250, 400, 12);
    Bar->setAccessibleName(QStringLiteral("Bar gauge"));
    // Pointers to the members, so that the loop can assign each scale label to its own field.
    QLabel** scale[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6};
    // Each label is 30 wide and centred on 20 + i * 80: i = 0 gives x 5..35, centred on the bar's
    // left edge at 20; i = 5 gives 405..435, centred on its right edge at 420; the texts run 0,
    // 20, ... 100.
    for (int i = 0; i < 6; ++i)
        *scale[i] = TextLabel(lcd, QString::number(i * 20), {20 + i * 80 - 15, 264, 30, 16}, 12, false,
                              Qt::AlignCenter);

    LblName = TextLabel(lcd, QStringLiteral("Radozodi"), {436, 240, 112, 24}, 18, true,
                        Qt::AlignRight | Qt::AlignVCenter);
    // The font is read back from the label so that its 18-pixel bold setting is kept and only
    // italic is added.
    QFont nameFont = LblName->font();
    nameFont.setItalic(true);
    LblName->setFont(nameFont);

    LblComm = new ClickLabel(QStringLiteral("No COM"), lcd);
    LblComm->setGeometry(436, 264, 112, 18);
    LblComm->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A widget's own style sheet wins over the inherited #Display rule, so this label is red, not
    // blue.
    LblComm->setStyleSheet(QStringLiteral("color: #c01818; font-weight: bold;"));
    LblComm->setCursor(Qt::PointingHandCursor);
    DescribeValueLabel(LblComm, QStringLiteral("Link to the meter"));
    // Clicking the link label calls LblComm_Click.
    connect(LblComm, &ClickLabel::clicked, this, &Panel::LblComm_Click);

    // All annunciators and mode symbols start hidden; the two readings, their units, lead/lag,
    // bar, scale, name and link label stay visible.
    for (QLabel* hidden : {LblAC, LblDC, LblHold, LblMax, LblMin, LblRecord, LblPPlus, LblPMinus, LblBT, LblDiode,
                           LblDiodeOhm, LblOhmK, LblOhm, LblPF})
        hidden->hide();
    return lcd;
}

void Panel::buildToolbar()
{
    struct Entry {
        const char* key;
        const char* tooltip;
    };
    // The order of this table fixes which toolbar picture each action gets: the counter below
    // hands out pictures 1, 2, 3 in table order, so reordering entries swaps icons.
    static const Entry entries[] = {{"Save", "Save As"},        {"Open", "Open File To Read"},
                                    {"List", "List Display"},   {"Graph", "Graph Display"},
                                    {"Sampling", "Sampling Rate"}, {"ID", "ID Code"},
                                    {"RTC", "Real Time Clock"}, {"Logger", "Data Logger"},
                                    {"Erase", "Erase Data Logger"}};
    Toolbar1 = addToolBar(QStringLiteral("Toolbar")); // the title is also the name a reader hears
    // QMainWindow saves and restores toolbar state by object name.
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(32, 32));
    // Icon only: the tooltip text is what names each picture.
    Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    int picture = 1;
    for (const Entry& e : entries) {
        const QString key = QString::fromLatin1(e.key);
        // The tooltip doubles as the action's text, which is what a screen reader announces for an
        // icon-only button.
        QAction* a = Toolbar1->addAction(PanelArt::toolbarPicture(picture++), QString::fromLatin1(e.tooltip));
        a->setData(key);
        a->setToolTip(QString::fromLatin1(e.tooltip));
        // The key is captured by value, so each action reports its own key, not the last one in
        // the loop.
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        // The keys in the table are distinct, so each action gets its own entry.
        ToolbarButtons.insert(key, a);
    }
    // The toolbar's own overflow button, shown when the window is too narrow for all pictures.
    if (auto* more = Toolbar1->findChild<QAbstractButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More toolbar buttons"));
}

QWidget* Panel::buildButtons()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    // No margins, so the buttons line up with the edge of whatever holds this widget.
    column->setContentsMargins(0, 0, 0, 0);
    CmdOpen = Button(QStringLiteral("Open File"), box);
    CmdSaveStop = Button(QStringLiteral("Save As"), box);
    CmdSampling = Button(QStringLiteral("Sampling"), box);
    CmdMemory = Button(QStringLiteral("Memory"), box);
    CmdTimeSet = Button(QStringLiteral("Time Set"), box);
    CmdList = Button(QStringLiteral("List"), box);
    CmdGraph = Button(QStringLiteral("Graph"), box);
    for (QPushButton* b : {CmdOpen, CmdSaveStop, CmdSampling, CmdMemory, CmdTimeSet, CmdList, CmdGraph})
        column->addWidget(b);
    // The stretch packs the buttons at the top instead of spreading them over the column's height.
    column->addStretch();
    connect(CmdOpen, &QPushButton::clicked, this, &Panel::CmdOpen_Click);
    connect(CmdSaveStop, &QPushButton::clicked, this, &Panel::CmdSaveStop_Click);
    connect(CmdSampling, &QPushButton::clicked, this, &Panel::CmdSampling_Click);
    connect(CmdMemory, &QPushButton::clicked, this, &Panel::CmdMemory_Click);
    connect(CmdTimeSet, &QPushButton::clicked, this, &Panel::CmdTimeSet_Click);
    connect(CmdList, &QPushButton::clicked, this, &Panel::CmdList_Click);
    connect(CmdGraph, &QPushButton::clicked, this, &Panel::CmdGraph_Click);
    return box;
}

QWidget* Panel::buildRecordingStrip()
{
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    // Small side margins only; the strip stays as short as its labels.
    row->setContentsMargins(4, 0, 4, 0);
    LblRecording = new QLabel(QStringLiteral("Rec"), strip);
    LblRecording->setStyleSheet(QStringLiteral("color: #c01818; font-weight: bold;"));
    DescribeValueLabel(LblRecording, QStringLiteral("Recording to a file"));
    // Starts hidden; the red label is shown only while something turns it on.
    LblRecording->hide();
    LblFileName = new QLabel(strip);
    DescribeValueLabel(LblFileName, QStringLiteral("Recording file"));
    LblTime = new QLabel(strip);
    DescribeValueLabel(LblTime, QStringLiteral("Time of the last sample"));
    LblCount = new QLabel(strip);
    DescribeValueLabel(LblCount, QStringLiteral("Records written"));
    // A clickable label rather than a button, so the interval reads as text in the strip.
    LblSample = new ClickLabel(strip);
    DescribeValueLabel(LblSample, QStringLiteral("PC sampling interval; click to change"));
    LblSample->setCursor(Qt::PointingHandCursor);
    LblSample->setToolTip(QStringLiteral("PC Sampling Rate"));
    connect(LblSample, &ClickLabel::clicked, this, &Panel::LblSample_Click);
    row->addWidget(LblRecording);
    // Stretch factor 1: the file name takes all spare width, and the time, count and interval
    // labels keep their natural sizes.
    row->addWidget(LblFileName, 1);
    row->addWidget(LblTime);
    row->addWidget(LblCount);
    row->addWidget(LblSample);
    return strip;
}

QWidget* Panel::buildSamplingPanel()
{
    // Kept in a member as well as returned, so other code can show and hide it; it starts hidden.
    PicSampling = new QFrame;
    PicSampling->setFrameShape(QFrame::StyledPanel);
    PicSampling->setAccessibleName(QStringLiteral("Sampling Rate"));
    auto* outer = new QVBoxLayout(PicSampling);
    FrameIntv = new QGroupBox(QStringLiteral("Sampling Rate"), PicSampling);
    FrameIntv->setAccessibleName(FrameIntv->title());
    auto* inner = new QVBoxLayout(FrameIntv);
    // Both radio buttons share the group box as parent, so Qt makes them mutually exclusive.
    OptMeter = new QRadioButton(QStringLiteral("Meter Sampling Rate"), FrameIntv);
    OptPC = new QRadioButton(QStringLiteral("PC Sampling Rate"), FrameIntv);
    OptMeter->setAccessibleName(OptMeter->text());
    OptPC->setAccessibleName(OptPC->text());
    // PC sampling is the default choice.
    OptPC->setChecked(true);
    inner->addWidget(OptMeter);
    inner->addWidget(OptPC);
    CmdSamplingOK = Button(QStringLiteral("OK"), PicSampling);
    connect(CmdSamplingOK, &QPushButton::clicked, this, &Panel::CmdSamplingOK_Click);
    outer->addWidget(FrameIntv);
    // Stretch 0 and right alignment keep the OK button at its natural width at the right edge.
    outer->addWidget(CmdSamplingOK, 0, Qt::AlignRight);
    PicSampling->hide();
    return PicSampling;
}
