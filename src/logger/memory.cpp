// The Memory window's controls and its own commands: the ID code and sampling time writes
// (address 245 and 243, one value byte each, not read back) and the clock read ("C").
// Each command takes the line from the live poll while it talks to the meter and gives it
// back at its end; the sample tick keeps running.
#include "logger/memory.h"

#include "core/appstate.h"
#include "logger/clockbytes.h"
#include "logger/clockexchange.h"
#include "panel/panel.h"
#include "platform/delay.h"
#include "platform/dialogs.h"
#include "platform/keyfilter.h"
#include "platform/twips.h"
#include "platform/valuelabel.h"
#include "recording/inputparse.h"
#include "serial/commands.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStandardItemModel>
#include <QTableView>

#include <optional>

namespace {

constexpr int GridColumns = 5;

// The value typed into a box: its leading decimal digits (blanks before them allowed); nothing
// when it has none. A number too long for the box's range comes back as a large value so that
// the range check refuses it.
std::optional<int> BoxValue(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype digits = 0;
    while (digits < t.size() && t[digits] >= u'0' && t[digits] <= u'9')
        ++digits;
    if (digits == 0)
        return std::nullopt;
    if (digits > 6)
        return 1000000;
    return t.left(digits).toInt();
}

QLabel* CaptionPanel(const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setFrameStyle(QFrame::Panel | QFrame::Raised);
    l->setAlignment(Qt::AlignCenter);
    l->setAccessibleName(caption);
    return l;
}

QLabel* ValueLabel(const QString& name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QPushButton* Button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(caption);
    return b;
}

} // namespace

Memory::Memory(AppState& state, Dialogs& dialogs, Panel& panel)
    : QWidget(&panel, Qt::Window), state_(state), dialogs_(dialogs), panel_(&panel)
{
    setObjectName(QStringLiteral("Memory"));
    setWindowTitle(QStringLiteral("Memory"));
    setAccessibleName(QStringLiteral("Memory"));

    SSPanel1 = CaptionPanel(QStringLiteral("Memory"), this);
    SSPanel2 = CaptionPanel(QStringLiteral("Remain"), this);
    SSPanel3 = CaptionPanel(QStringLiteral("Time of Recording"), this);
    LblMemory = ValueLabel(QStringLiteral("LblMemory"), this);
    DescribeValueLabel(LblMemory, QStringLiteral("Memory size"));
    LblRemain = ValueLabel(QStringLiteral("LblRemain"), this);
    DescribeValueLabel(LblRemain, QStringLiteral("Memory free"));
    LblMessage = new QLabel(this);
    LblMessage->setObjectName(QStringLiteral("LblMessage"));
    DescribeValueLabel(LblMessage, QStringLiteral("Progress"));
    LblTime = ValueLabel(QStringLiteral("LblTime"), this);
    DescribeValueLabel(LblTime, QStringLiteral("Meter clock"));

    sets_ = new QStandardItemModel(0, GridColumns, this);
    sets_->setHorizontalHeaderLabels({QString(), QStringLiteral("Recording Time"), QStringLiteral("   Func1  "),
                                      QStringLiteral("Func2"), QStringLiteral("Records")});
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setAccessibleName(QStringLiteral("Data sets"));
    Grid->setModel(sets_);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setWordWrap(false);
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setHighlightSections(false);
    Grid->installEventFilter(this);
    connect(Grid, &QTableView::clicked, this, [this](const QModelIndex& index) { Grid_Click(index.row()); });

    CmdC = Button(QStringLiteral("CmdC"), QStringLiteral("Real Time Clock"), this);
    CmdIDCode = Button(QStringLiteral("CmdIDCode"), QStringLiteral("ID Code"), this);
    CmdSampling = Button(QStringLiteral("CmdSampling"), QStringLiteral("Sampling(s)"), this);
    CmdCancel = Button(QStringLiteral("CmdCancel"), QStringLiteral("Cancel"), this);
    CmdCancel->setToolTip(QStringLiteral("Stop the download (Esc)"));
    CmdCancel->hide();
    connect(CmdC, &QPushButton::clicked, this, &Memory::CmdC_Click);
    connect(CmdIDCode, &QPushButton::clicked, this, &Memory::CmdIDCode_Click);
    connect(CmdSampling, &QPushButton::clicked, this, &Memory::CmdSampling_Click);
    connect(CmdCancel, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });

    TxtIDCode = new QLineEdit(this);
    TxtIDCode->setObjectName(QStringLiteral("TxtIDCode"));
    TxtIDCode->setAccessibleName(QStringLiteral("ID Code"));
    TxtIDCode->setToolTip(QStringLiteral("ID code to write, 0 to 255"));
    TxtSampling = new QLineEdit(this);
    TxtSampling->setObjectName(QStringLiteral("TxtSampling"));
    TxtSampling->setAccessibleName(QStringLiteral("Sampling(s)"));
    TxtSampling->setToolTip(QStringLiteral("Logger sampling time to write, 3 to 255 seconds"));
    for (QLineEdit* box : {TxtIDCode, TxtSampling}) {
        box->installEventFilter(this);
        box->setContextMenuPolicy(Qt::NoContextMenu); // no pasting around the key filter
    }
    setTabOrder(Grid, CmdC);
    setTabOrder(CmdC, CmdIDCode);
    setTabOrder(CmdIDCode, TxtIDCode);
    setTabOrder(TxtIDCode, CmdSampling);
    setTabOrder(CmdSampling, TxtSampling);
}

Memory::~Memory() = default;

void Memory::Form_Load()
{
    // Columns as wide as their sample texts.
    const QFontMetrics fm(Grid->font());
    const char* const samples[GridColumns] = {" 864000 ", " 00/05/23-00:05:23 ", "DIODE(V)", "DAKVAA", "RECORDS"};
    int gridWidth = 2 * Grid->frameWidth() + Grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c < GridColumns; ++c) {
        const QString heading = sets_->headerData(c, Qt::Horizontal).toString();
        const int width = std::max(fm.horizontalAdvance(QLatin1String(samples[c])), fm.horizontalAdvance(heading) + 12);
        Grid->setColumnWidth(c, width);
        gridWidth += width;
    }

    PlaceInTwips(SSPanel1, 0, 120, 1035, 375);
    PlaceInTwips(LblMemory, 0, 480, 1035, 375);
    PlaceInTwips(SSPanel2, 1200, 120, 1035, 375);
    PlaceInTwips(LblRemain, 1200, 480, 1035, 375);
    PlaceInTwips(CmdCancel, 2400, 480, 1035, 375);
    PlaceInTwips(SSPanel3, 0, 960, 4575, 375);
    PlaceInTwips(Grid, 0, 1320, 4575, 2655);
    Grid->resize(std::max(Grid->width(), gridWidth), Grid->height());
    SSPanel3->resize(Grid->width(), SSPanel3->height());
    PlaceInTwips(CmdC, 240, 5520, 2175, 375);
    PlaceInTwips(LblTime, 240, 5880, 2175, 375);
    PlaceInTwips(CmdIDCode, 2520, 5520, 1095, 375);
    PlaceInTwips(TxtIDCode, 2520, 5880, 1095, 375);
    PlaceInTwips(CmdSampling, 3720, 5520, 1095, 375);
    PlaceInTwips(TxtSampling, 3720, 5880, 1095, 405);
    LblMessage->move(Twips(3570), Twips(360));
    LblMessage->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("100.0% Completed")) + 8);
    LblMessage->adjustSize();

    int right = 0, bottom = 0;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        right = std::max(right, w->geometry().right());
        bottom = std::max(bottom, w->geometry().bottom());
    }
    resize(right + Twips(120), bottom + Twips(120));

    // To the right of the main window, at the screen's top edge.
    const QPoint origin = ScreenOrigin(panel_);
    const int left = panel_ ? panel_->frameGeometry().width() : 0;
    move(origin.x() + left, origin.y());
}

void Memory::appendSetRow(const QString& tabText)
{
    QList<QStandardItem*> cells;
    const QStringList parts = tabText.split(u'\t');
    for (int c = 0; c < GridColumns; ++c)
        cells << new QStandardItem(parts.value(c));
    sets_->appendRow(cells);
}

int Memory::setRowCount() const { return sets_->rowCount(); }

QString Memory::gridText(int row, int column) const
{
    const QStandardItem* item = sets_->item(row, column);
    return item ? item->text() : QString();
}

void Memory::Grid_Click(int row)
{
    // The set number is the number in the row's first cell; a row without one opens nothing.
    const std::optional<int> number = BoxValue(gridText(row, 0));
    if (openSet)
        openSet(number.value_or(0));
}

bool Memory::DropsKey(const QString& keyText)
{
    if (keyText.isEmpty())
        return false; // no character: arrows, Tab, Delete and the like
    return !(keyText.size() == 1 && keyText[0] >= u'0' && keyText[0] <= u'9');
}

bool Memory::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Delete types no character and passes, as the arrows do; Tab moves on and Escape
        // reaches the window (it cancels a download).
        if ((watched == TxtIDCode || watched == TxtSampling) && key->key() != Qt::Key_Delete &&
            !PassesKeyFilters(*key) && (key->key() == Qt::Key_Backspace || DropsKey(key->text())))
            return true;
        if (watched == Grid && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (Grid->currentIndex().isValid())
                Grid_Click(Grid->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Memory::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && CmdCancel->isVisible()) {
        cancelRequested_ = true;
        return;
    }
    QWidget::keyPressEvent(event);
}

void Memory::setTransferRunning(bool running)
{
    cancelRequested_ = false;
    CmdCancel->setVisible(running);
}

void Memory::closeEvent(QCloseEvent* event)
{
    // While one of the window's commands talks to the meter the window only hides; it closes
    // when the command has ended.
    if (busy_ && !ShuttingDown()) {
        hide();
        closePending_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void Memory::setCommandsEnabled(bool enabled)
{
    for (QPushButton* b : {CmdC, CmdSampling, CmdIDCode})
        b->setEnabled(enabled);
    if (!panel_)
        return;
    if (enabled) {
        panel_->showLinkState(); // on again only while the link is up
    } else {
        panel_->CmdTimeSet->setEnabled(false);
        panel_->CmdMemory->setEnabled(false);
    }
}

bool Memory::beginSequence()
{
    if (busy_ || !panel_)
        return false;
    // Taking the line may give a poll under way the rest of its 0.2 s: the window counts as
    // busy from here, so a close meanwhile only hides it.
    busy_ = true;
    const QPointer<Memory> self(this);
    if (!panel_->takeLine(true)) {
        if (self)
            busy_ = false;
        return false;
    }
    setCommandsEnabled(false);
    LblMessage->setText(QStringLiteral("Wait"));
    return true;
}

void Memory::endSequence()
{
    LblMessage->clear();
    setCommandsEnabled(true);
    if (panel_)
        panel_->releaseLine();
    busy_ = false;
    if (closePending_)
        close();
}

void Memory::CmdIDCode_Click() { writeParameter(Parameter::IdCode); }

void Memory::CmdSampling_Click() { writeParameter(Parameter::SamplingTime); }

void Memory::writeParameter(Parameter which)
{
    if (state_.CurrentReading.Record)
        return;
    const bool id = which == Parameter::IdCode;
    const int lo = id ? 0 : 3, hi = 255;
    const std::optional<int> value = BoxValue((id ? TxtIDCode : TxtSampling)->text());
    if (!value || *value < lo || *value > hi) {
        // An empty box is refused too: nothing is written that the user did not type.
        dialogs_.message(this, RangeMessage(lo, id ? QStringLiteral("ID Code") : QStringLiteral("Sampling Time"), hi));
        return;
    }
    if (!beginSequence())
        return;
    const QPointer<Memory> self(this);
    Rs232& rs232 = panel_->rs232;
    const Rs232::Result result = rs232.WriteExchange(id ? AddrIdCode : AddrSamplingTime, *value);
    if (result == Rs232::Result::Closing || !self)
        return;
    const QString failure = result == Rs232::Result::Ok ? QString() : rs232.message();
    QWidget* messageParent = closePending_ ? static_cast<QWidget*>(panel_.data()) : this;
    Dialogs& dialogs = dialogs_;
    endSequence();
    if (!failure.isEmpty())
        dialogs.message(messageParent, failure);
}

void Memory::CmdC_Click()
{
    if (state_.CurrentReading.Record)
        return;
    if (!beginSequence())
        return;
    const QPointer<Memory> self(this);
    const ClockExchange clock = CollectMeterClock(panel_->Comm1);
    if (clock.result == Rs232::Result::Closing || !self)
        return;
    if (clock.result == Rs232::Result::Ok)
        LblTime->setText(ClockText(clock.bytes, u"-----"));
    QWidget* messageParent = closePending_ ? static_cast<QWidget*>(panel_.data()) : this;
    Dialogs& dialogs = dialogs_;
    endSequence();
    if (clock.result != Rs232::Result::Ok)
        dialogs.message(messageParent, clock.message);
}
