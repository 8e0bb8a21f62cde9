#include "graphs/listplot.h"

#include "core/appstate.h"
#include "graphs/chartaxes.h"
#include "platform/dialogs.h"
#include "platform/imageprinter.h"
#include "platform/twips.h"
#include "recording/listwindow.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QMoveEvent>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace {
using Style = DrawingSurface::Style;

// A frame of the limit panel: two captions over two text boxes, 64 pixels apart.
QGroupBox* EntryFrame(const QString& title, int x, const char* captions[2], const char* names[2],
                      const char* meanings[2], QLineEdit* boxes[2], QWidget* parent)
{
    auto* frame = new QGroupBox(title, parent);
    frame->setAccessibleName(title);
    frame->setGeometry(x, 0, 137, 89);
    for (int i = 0; i < 2; ++i) {
        auto* caption = new QLabel(QString::fromLatin1(captions[i]), frame);
        caption->setGeometry(8 + 64 * i, 32, 57, 25);
        auto* box = new QLineEdit(frame);
        box->setObjectName(QString::fromLatin1(names[i]));
        box->setAccessibleName(title + u' ' + QString::fromLatin1(captions[i]));
        box->setAccessibleDescription(QString::fromLatin1(meanings[i]));
        box->setGeometry(8 + 64 * i, 56, 57, 21);
        caption->setBuddy(box);
        boxes[i] = box;
    }
    return frame;
}
} // namespace

QSize ListPlot::minimumOuterSize() { return {Twips(5355), Twips(5865)}; }

ListPlot::ListPlot(AppState& state, Dialogs& dialogs, QWidget* mainWindow, ListWindow* list)
    : QWidget(mainWindow, Qt::Window), state_(state), dialogs_(dialogs), list_(list)
{
    setObjectName(QStringLiteral("ListPlot"));
    setWindowTitle(caption()); // also the name a screen reader hears, with the drawing's progress
    setAttribute(Qt::WA_OpaquePaintEvent);

    Toolbar1 = MakeChartToolbar(this, QStringLiteral("Plot commands"),
                                [this](const QString& key) { Toolbar1_ButtonClick(key); });

    buildLimitPanel();

    frameWait_ = new QTimer(this);
    frameWait_->setInterval(FrameWaitMs);
    frameWait_->setSingleShot(true);
    connect(frameWait_, &QTimer::timeout, this, &ListPlot::fitLeastOuterSize);

    Timer1 = new QTimer(this);
    Timer1->setInterval(2000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &ListPlot::Timer1_Timer);

    // Load: just right of the main window, at the top of the screen.
    if (mainWindow)
        move(mainWindow->frameGeometry().left() + mainWindow->frameGeometry().width(), ScreenOrigin(mainWindow).y());
    TxtT1->setText(PlainNumber(state_.PlotMin));
    TxtT2->setText(PlainNumber(state_.PlotMax));
    TxtR1->setText(QStringLiteral("1"));
    TxtR2->setText(QString::number(state_.PlotCount));

    resize(initialClientSize());
    surface_.resize(size());
}

ListPlot::~ListPlot() = default;

void ListPlot::buildLimitPanel()
{
    PMessage = new QFrame(this);
    PMessage->setObjectName(QStringLiteral("PMessage"));
    PMessage->setAccessibleName(QStringLiteral("Limits"));
    PMessage->setAutoFillBackground(true);
    PMessage->setGeometry(32, 40, 337, 97);
    PMessage->setFont(DrawingSurface::chartFont());

    const char* valueCaptions[2] = {"Min", "Max"};
    const char* valueNames[2] = {"TxtT1", "TxtT2"};
    QLineEdit* values[2] = {};
    const char* valueMeanings[2] = {"Value at the bottom of the axis", "Value at the top of the axis"};
    EntryFrame(QStringLiteral("Value"), 0, valueCaptions, valueNames, valueMeanings, values, PMessage);
    const char* recordCaptions[2] = {"From", "To"};
    const char* recordNames[2] = {"TxtR1", "TxtR2"};
    QLineEdit* records[2] = {};
    const char* recordMeanings[2] = {"First record to plot", "Last record to plot"};
    EntryFrame(QStringLiteral("Records"), 144, recordCaptions, recordNames, recordMeanings, records, PMessage);
    TxtT1 = values[0];
    TxtT2 = values[1];
    TxtR1 = records[0];
    TxtR2 = records[1];

    CmdOK = new QPushButton(QStringLiteral("OK"), PMessage);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setAccessibleName(QStringLiteral("OK"));
    CmdOK->setGeometry(288, 56, 41, 33);
    connect(CmdOK, &QPushButton::clicked, this, &ListPlot::CmdOK_Click);
    PMessage->hide();
}

void ListPlot::resizeEvent(QResizeEvent*)
{
    Toolbar1->setGeometry(0, 0, width(), Toolbar1->sizeHint().height());
    // A size that is not the window's own snap is what the user (or the program) asked for.
    if (size() != snapped_)
        asked_ = size();
    fitLeastOuterSize();
    Form_Resize();
}

void ListPlot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without a window manager no frame ever comes: then the window sizes itself a moment
    // after it shows.
    frameWait_->start();
}

void ListPlot::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // A window manager frames the window after it shows, and tells it by moving it. Sizing
    // the window before that would also shift it by its frame (the title bar off the screen).
    if (isVisible() && FrameMargins(*this) != frame_) {
        frameWait_->stop();
        fitLeastOuterSize();
    }
}

QMargins ListPlot::FrameMargins(const QWidget& window)
{
    const QRect outer = window.frameGeometry(), inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void ListPlot::fitLeastOuterSize()
{
    // The frame is known only once the window shows: sizing before that would count the
    // title bar into the client area and open the window taller than its least size.
    if (!isVisible())
        return;
    frame_ = FrameMargins(*this);
    const QSize least = minimumOuterSize().shrunkBy(frame_);
    const QSize fitted = asked_.expandedTo(least);
    if (fitted == size())
        return;
    // The resize may come back as an event of its own before this goes on or later; either
    // way it is the window's own, and the frame is drawn again at the new size.
    snapped_ = fitted;
    resize(fitted);
}

void ListPlot::paintEvent(QPaintEvent*) { surface_.paint(this); }

void ListPlot::closeEvent(QCloseEvent* event)
{
    Timer1->stop();
    closed_ = true; // a drawing that runs ends at its next look at the events
    state_.PlotOpen = false;
    event->accept();
}

void ListPlot::Form_Resize()
{
    ++epoch_;

    surface_.resize(size());
    g_ = PlotGeometry(size());
    PMessage->hide();
    drawFrame();

    // The records follow two seconds later, once the window has settled.
    Timer1->start();
    update();
}

void ListPlot::drawFrame()
{
    if (!g_.drawable())
        return;
    const double l = g_.left, b = g_.bottom, h = g_.height, w = g_.width;

    surface_.setDrawStyle(Style::Solid);
    DrawChartAxes(surface_, g_, PlotAxisLabels(state_.PlotMin, state_.PlotMax));
    surface_.fillRect(l, b, l + w, b - h, Qt::white);
    surface_.text(l - 40, b - h - 40, state_.PlotUnit);
}

void ListPlot::Timer1_Timer()
{
    Timer1->stop();
    DrawPlot(*this, list_);
}

bool ListPlot::message(const QString& text)
{
    QPointer<ListPlot> self(this);
    dialogs_.message(this, text, {}, Dialogs::Icon::Critical);
    return !self.isNull();
}

void ListPlot::CmdOK_Click()
{
    const double a = TextValue(TxtT1->text());
    const double b = TextValue(TxtT2->text());
    const double f = TextValue(TxtR1->text());
    const double t = TextValue(TxtR2->text());
    // A unit without bounds (power, apparent power) takes any Min below Max that the axis
    // can be drawn for.
    const bool bounded = std::isfinite(state_.PlotLower) && std::isfinite(state_.PlotUpper);
    if (a < state_.PlotLower || a >= b || b > state_.PlotUpper || !std::isfinite(b - a)) {
        message(bounded ? QStringLiteral("Invalid, ") + PlainNumber(state_.PlotLower) +
                              QStringLiteral(" <= Value <= ") + PlainNumber(state_.PlotUpper)
                        : QStringLiteral("Invalid, Min < Max"));
        return;
    }
    if (f <= 0 || f >= t || t > state_.PlotCount) {
        message(QStringLiteral("Invalid, 0 <= Records <= ") + QString::number(state_.PlotCount));
        return;
    }
    state_.PlotMin = a;
    state_.PlotMax = b;
    // Records are counted in whole numbers; a typed fraction counts as the record it falls in
    // (and one below the first record as the first).
    state_.PlotFrom = std::max<qint64>(1, static_cast<qint64>(f));
    state_.PlotTo = static_cast<qint64>(t);
    state_.PlotSpan = state_.PlotTo - state_.PlotFrom + 1;
    PMessage->hide();
    Form_Resize();
}

void ListPlot::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("Limit")) {
        PMessage->show();
        TxtT1->setFocus();
    } else if (key == QLatin1String("Print")) {
        QPointer<ListPlot> self(this);
        QPrinter printer(QPrinter::HighResolution);
        const bool chosen = dialogs_.choosePrinter(this, printer);
        if (!self || !chosen)
            return;
        Toolbar1->hide();
        PMessage->hide();
        QString error;
        const bool printed = PrintImage(printer, surface_.image(), &error);
        Toolbar1->show();
        if (!printed)
            dialogs_.message(this, QStringLiteral("The plot could not be printed."), QStringLiteral("Print"),
                             Dialogs::Icon::Critical, false, error);
    }
}
