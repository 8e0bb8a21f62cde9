/*
 * Runs the real-time graph window. A one-second timer reads the main window's value label, moves
 * the sweep offset on, and draws a line from the previous point together with a time or quarter
 * mark; the frame is drawn again each time the offset comes back to zero. All drawing goes into
 * the off-screen DrawingSurface, and paintEvent only copies it, so each tick adds to the image.
 * Resizes and the Limit panel's OK restart the sweep. Dialogs run through runDialog, so a unit
 * change while one is open hides the window at once and closes it only after the dialog has
 * returned.
 */
#include "graphs/realtimeslm.h"

#include "core/appstate.h"
#include "graphs/chartaxes.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/imageprinter.h"
#include "platform/keyfilter.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <cmath>

namespace {
// The range CmdOK_Click accepts for the Counts box, the number of points one sweep holds; the
// bounds match the text of its error message.
constexpr double MaxCounts = 864000;
constexpr double MinCounts = 10;

using Style = DrawingSurface::Style;
} // namespace

// Builds the toolbar, the hidden Limit panel and the one-second timer. The timer is not started
// here: Form_Resize starts it on the resize event the window gets.
RealTimeSLM::RealTimeSLM(AppState& state, Dialogs& dialogs, Clock& clock, QLabel* lblValue, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), state_(state), dialogs_(dialogs), clock_(clock), lblValue_(lblValue)
{
    setObjectName(QStringLiteral("RealTimeSLM"));
    setWindowTitle(caption());
    setAccessibleName(caption());
    setAttribute(Qt::WA_OpaquePaintEvent);

    Toolbar1 = MakeChartToolbar(this, QStringLiteral("Graph commands"),
                                [this](const QString& key) { Toolbar1_ButtonClick(key); });

    buildLimitPanel();

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &RealTimeSLM::Timer1_Timer);

    // Load: one point a pixel until the limits say otherwise.
    pointStep_ = 1;
    // gridColor_ is a palette index given to DrawingSurface::paletteColor for the grid, the middle
    // line and the sweep marks.
    gridColor_ = 7;
    pointOffset_ = -1;

    // Placed just to the right of the main window's frame, with the top edges aligned.
    if (mainWindow)
        move(mainWindow->frameGeometry().right() + 1, mainWindow->frameGeometry().top());
    resize(initialClientSize());
    surface_.resize(size());
}

RealTimeSLM::~RealTimeSLM() = default;

void RealTimeSLM::buildLimitPanel()
{
    PMessage = new QFrame(this);
    PMessage->setObjectName(QStringLiteral("PMessage"));
    PMessage->setAccessibleName(QStringLiteral("Limits"));
    PMessage->setAutoFillBackground(true);
    // The panel holds three columns 56 px apart, each a caption over a box (x 0, 56 and 112), with
    // OK at x 168.
    PMessage->setGeometry(72, 32, 225, 49);
    PMessage->setFont(DrawingSurface::chartFont());

    const char* captions[] = {"Min", "Max", "Counts"};
    const char* meanings[] = {"Value at the bottom of the axis", "Value at the top of the axis",
                              "Points in one sweep"};
    QLineEdit** boxes[] = {&TxtMin, &TxtMax, &TxtCounts};
    const char* names[] = {"TxtMin", "TxtMax", "TxtCounts"};
    for (int i = 0; i < 3; ++i) {
        auto* caption = new QLabel(QString::fromLatin1(captions[i]), PMessage);
        caption->setGeometry(56 * i, 0, 49, 25);
        caption->setAlignment(Qt::AlignCenter);
        auto* box = new QLineEdit(PMessage);
        box->setObjectName(QString::fromLatin1(names[i]));
        box->setAccessibleName(QString::fromLatin1(captions[i]));
        box->setAccessibleDescription(QString::fromLatin1(meanings[i]));
        box->setGeometry(56 * i, 24, 49, 19);
        // The filter lets eventFilter move the focus on Return and swallow characters a box does
        // not take.
        box->installEventFilter(this);
        caption->setBuddy(box);
        *boxes[i] = box;
    }
    CmdOK = new QPushButton(QStringLiteral("OK"), PMessage);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setAccessibleName(QStringLiteral("OK"));
    CmdOK->setGeometry(168, 4, 49, 41);
    connect(CmdOK, &QPushButton::clicked, this, &RealTimeSLM::CmdOK_Click);
    // Stays hidden until the toolbar's Limit button toggles it.
    PMessage->hide();
}

template <typename F> bool RealTimeSLM::runDialog(F&& dialog)
{
    // The window may be closed while its dialog runs (the units change, the program ends):
    // a close asked for by the graph itself waits until the dialog has returned.
    QPointer<RealTimeSLM> self(this);
    // A depth count rather than a flag lets a dialog return while another one is still open
    // without closing the window: only the call that brings the depth back to zero closes it.
    ++dialogDepth_;
    dialog();
    // If the window was deleted during the dialog, none of its members may be touched, the depth
    // count included.
    if (!self)
        return false;
    --dialogDepth_;
    if (closePending_) {
        if (dialogDepth_ == 0)
            close();
        return false;
    }
    return true;
}

void RealTimeSLM::resizeEvent(QResizeEvent*)
{
    Toolbar1->setGeometry(0, 0, width(), Toolbar1->sizeHint().height());
    Form_Resize();
}

void RealTimeSLM::Form_Resize()
{
    // Surface and geometry follow the new size and the sweep restarts. lastX_ 0 keeps the next
    // tick from joining a point placed for the old size.
    surface_.resize(size());
    g_ = GraphGeometry(size());
    lastX_ = 0;
    pointOffset_ = -pointStep_;
    TxtMax->setText(PlainNumber(state_.GraphMax));
    TxtMin->setText(PlainNumber(state_.GraphMin));
    // Counts shown is how many steps fit the width. The small addition keeps a quotient that
    // should be whole from flooring one short: width 300 with a step of 300/7 can divide to
    // 6.999999… and must still show 7.
    const double counts = g_.drawable() ? std::floor(g_.width / pointStep_ + 1e-9) : 0;
    TxtCounts->setText(QString::number(static_cast<qint64>(counts)));
    // A window hidden while it waits for its dialog to return keeps its timer stopped.
    if (!closePending_)
        Timer1->start();
    update();
}

void RealTimeSLM::paintEvent(QPaintEvent*) { surface_.paint(this); }

void RealTimeSLM::closeEvent(QCloseEvent* event)
{
    Timer1->stop();
    // A close that waited for a dialog has cleared GraphOpen already; a new graph may be
    // open by now and keeps its flag.
    if (!closePending_)
        state_.GraphOpen = false;
    event->accept();
}

void RealTimeSLM::Timer1_Timer()
{
    // A close is pending, so nothing more is drawn.
    if (closePending_)
        return;
    const Reading& reading = state_.CurrentReading;
    if (reading.Unit1 != state_.GraphUnit1 || reading.Unit2 != state_.GraphUnit2) {
        if (dialogDepth_ > 0) {
            // Gone for the user at once; deleted once the dialog has returned.
            closePending_ = true;
            Timer1->stop();
            state_.GraphOpen = false;
            hide();
            return;
        }
        // close() runs closeEvent, which stops the timer and clears GraphOpen, so the check below
        // ends this tick.
        close();
    }
    if (!state_.GraphOpen || !g_.drawable())
        return;

    pointOffset_ = NextSweepOffset(pointOffset_, pointStep_, g_.width);
    // The offset is back at the start of a sweep: drawFrame clears the surface and draws the axes
    // and grid again.
    if (pointOffset_ == 0)
        drawFrame();

    const double bottom = g_.bottom;
    const QString text = lblValue_ ? lblValue_->text() : QString();
    const double d = GraphPointHeight(text, state_.GraphMin, state_.GraphMax, g_.height);
    surface_.setDrawStyle(Style::Solid);
    surface_.setDrawWidth(1);
    // No line for the first point after a restart (lastX_ 0) or at the start of a sweep. The line
    // ends at lastX_ + pointStep_, the x of the current point.
    if (lastX_ != 0 && pointOffset_ != 0) {
        surface_.setForeColor(Qt::black);
        surface_.line(lastX_, lastY_, lastX_ + pointStep_, bottom - d);
    }
    // Screen y grows downward, so a point d above the axis sits at bottom - d.
    lastY_ = bottom - d;
    lastX_ = g_.left + pointOffset_;
    drawMark(g_.left + pointOffset_);
    update();
}

void RealTimeSLM::drawMark(double x)
{
    const double b = g_.bottom, h = g_.height;
    const QColor grid = DrawingSurface::paletteColor(gridColor_);
    switch (GraphSweepMark(pointOffset_, pointStep_, g_.width)) {
    case SweepMark::Time: {
        surface_.setForeColor(grid);
        surface_.setDrawStyle(Style::Dot);
        // Dotted line from the axis up to 10 px above the top of the chart.
        surface_.line(x, b, x, b - h - 10);
        surface_.setDrawStyle(Style::Solid);
        const QString label = clock_.now().time().toString(QStringLiteral("hh:mm:ss"));
        const double w = surface_.textWidth(label);
        // Blanks the strip below the axis before the clock time is written there.
        surface_.fillRect(x - w / 2, b + 10, x + w / 2, b + 20, Qt::white);
        surface_.setForeColor(Qt::black);
        surface_.text(x - 5 - w / 2, b + 10, label);
        break;
    }
    case SweepMark::Quarter:
        surface_.setForeColor(grid);
        // A short tick around the middle of the height: with h = 200 it runs from 95 to 105 px
        // above the bottom.
        surface_.line(x, b - 3.8 * h / 8, x, b - 4.2 * h / 8);
        break;
    case SweepMark::None:
        break;
    }
}

void RealTimeSLM::drawFrame()
{
    const double l = g_.left, b = g_.bottom, h = g_.height, w = g_.width;
    const QColor grid = DrawingSurface::paletteColor(gridColor_);
    surface_.clear();

    surface_.setDrawStyle(Style::Solid);
    surface_.setDrawWidth(1);
    surface_.setForeColor(grid);
    // The middle line reaches 2 px past each end and is drawn solid, unlike the dotted grid below,
    // which leaves the middle out.
    surface_.line(l - 2, b - h / 2, w + l + 2, b - h / 2);

    surface_.setDrawStyle(Style::Dash);
    DrawChartAxes(surface_, g_, GraphAxisLabels(state_.GraphMin, state_.GraphMax));
    surface_.text(l - 10, b - h - 25, state_.GraphUnit1);

    surface_.setDrawStyle(Style::Dot);
    surface_.setForeColor(grid);
    QList<QLineF> gridLines;
    // Dotted lines at every eighth of the height except the middle, the bottom and top included.
    for (double y : {b - h / 8, b - 7 * h / 8, b - 3 * h / 4, b - 5 * h / 8, b - h, b - 3 * h / 8, b - h / 4, b})
        gridLines.append(QLineF(l, y, l + w, y));
    surface_.lines(gridLines);
    surface_.setDrawStyle(Style::Solid);
}

void RealTimeSLM::CmdOK_Click()
{
    const double a = TextValue(TxtMax->text());
    const double b = TextValue(TxtMin->text());
    // Max must not exceed GraphUpper, Min must not fall below GraphLower, and Max must be above
    // Min: with Lower 0 and Upper 100, Max 50 and Min 50 is refused.
    if (a > state_.GraphUpper || b < state_.GraphLower || a <= b) {
        const QString text = PlainNumber(state_.GraphLower) + QStringLiteral(" <= Value <= ") +
                             PlainNumber(state_.GraphUpper) + QStringLiteral(", try again!");
        runDialog([&] { dialogs_.message(this, text, {}, Dialogs::Icon::Critical); });
        return;
    }
    // Max and Min are stored before Counts is checked, so a refused Counts keeps the new range.
    state_.GraphMax = a;
    state_.GraphMin = b;

    // Counts sets the spacing: width 300 with Counts 600 gives a step of 0.5 px, and with Counts
    // 10 a step of 30 px.
    const double c = TextValue(TxtCounts->text());
    if (c > MaxCounts || c < MinCounts) {
        runDialog([&] {
            dialogs_.message(this, QStringLiteral("10 <= Counts <= 864000, try again!"), {}, Dialogs::Icon::Critical);
        });
        return;
    }

    // The surface is cleared and lastX_ and the offset reset, so the next tick starts a new sweep
    // with the new spacing.
    surface_.clear();
    g_ = GraphGeometry(size());
    lastX_ = 0;
    // A window too small for a chart keeps its spacing until it has room again.
    if (g_.drawable())
        pointStep_ = g_.width / c;
    pointOffset_ = -pointStep_;
    PMessage->hide();
    update();
}

void RealTimeSLM::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("Limit")) {
        PMessage->setVisible(PMessage->isHidden());
        if (PMessage->isVisible())
            TxtMax->setFocus();
    } else if (key == QLatin1String("Print")) {
        // The panel and toolbar are hidden while the printer is chosen and printed to; the toolbar
        // comes back afterwards.
        PMessage->hide();
        Toolbar1->hide();
        QPrinter printer(QPrinter::HighResolution);
        bool chosen = false;
        // The window was closed during the dialog, so nothing of it may be touched.
        if (!runDialog([&] { chosen = dialogs_.choosePrinter(this, printer); }))
            return;
        QString error;
        // A cancelled choice counts as printed, so no error is shown.
        const bool printed = !chosen || PrintImage(printer, surface_.image(), &error);
        Toolbar1->show();
        if (!printed)
            runDialog([&] {
                dialogs_.message(this, QStringLiteral("The graph could not be printed."), QStringLiteral("Print"),
                                 Dialogs::Icon::Critical, false, error);
            });
    }
}

bool RealTimeSLM::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Return or Enter moves the focus Max → Min → Counts, and on Counts it applies the panel as OK
    // does.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (watched == TxtMax)
            TxtMin->setFocus();
        else if (watched == TxtMin)
            TxtCounts->setFocus();
        else if (watched == TxtCounts)
            CmdOK_Click();
        // The key is consumed, so the box does no default handling of Return.
        return true;
    }
    // Focus moves, Escape, cursor keys and the editing shortcuts (select all, copy, undo) work
    // as usual.
    if (PassesKeyFilters(*key) || key->text().isEmpty() || (key->modifiers() & Qt::ControlModifier))
        return false;
    const EntryKind kind = watched == TxtCounts ? EntryKind::Count : EntryKind::Value;
    // Counts takes different characters from Min and Max; returning true swallows a character the
    // box does not take.
    return !EntryKeyAccepted(key->text().at(0), kind);
}
