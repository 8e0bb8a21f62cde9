/*
 * Builds the list windows: a top-level widget, deleted on close, with a toolbar above a table view
 * of its own ReadingsModel. RealTimeList, FileList and DataList differ in the toolbar keys they
 * add, the units in their heading and where they sit. Each toolbar action carries its key as data;
 * Toolbar1_ButtonClick routes that key to save, print, plot or statistics. appendRecord feeds rows
 * in and batches the scroll to the bottom. closed_ and QPointer checks let long operations notice
 * a window closed by the sample tick or the user.
 */
#include "recording/listwindow.h"

#include "core/appstate.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "platform/valuelabel.h"
#include "recording/filetransfer.h"
#include "recording/listicons.h"
#include "recording/plotstate.h"
#include "recording/statisticswindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// fitToRows sizes the window height from this count.
constexpr int VisibleRows = 13; // the heading and twelve records, as the live list scrolls

QIcon iconFor(const QString& key)
{
    if (key == QLatin1String("Save"))
        return SaveListIcon();
    if (key == QLatin1String("Print"))
        return PrintListIcon();
    if (key == QLatin1String("Statistics"))
        return StatisticsListIcon();
    // Any key not matched gets the plot icon, as shortcutFor gives it Ctrl+G.
    return PlotListIcon();
}

QKeySequence shortcutFor(const QString& key)
{
    if (key == QLatin1String("Save"))
        return QKeySequence::SaveAs;
    if (key == QLatin1String("Print"))
        return QKeySequence::Print;
    if (key == QLatin1String("Statistics"))
        return QKeySequence(Qt::CTRL | Qt::Key_T);
    return QKeySequence(Qt::CTRL | Qt::Key_G);
}
} // namespace

ListWindow::ListWindow(const QString& title, AppState& state, Dialogs& dialogs, QWidget* mainWindow,
                       ListHooks hooks)
    : QWidget(mainWindow, Qt::Window), state_(state), dialogs_(dialogs), mainWindow_(mainWindow),
      hooks_(std::move(hooks))
{
    // Closing deletes the window, which is why the long operations below guard it with QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(title);
    // No fixed accessible name: a screen reader hears the title, which a loaded file and the
    // progress of a dump or a load change.
    setWindowTitle(title);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setAccessibleName(QStringLiteral("List commands"));
    toolbar_->setIconSize(QSize(16, 16));
    // The action's data holds its key, so the handler receives the key rather than the tooltip
    // text.
    connect(toolbar_, &QToolBar::actionTriggered, this,
            [this](QAction* a) { Toolbar1_ButtonClick(a->data().toString()); });

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setAccessibleName(QStringLiteral("Readings"));
    grid_->setModel(&model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    QHeaderView* rows = grid_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed row height, font height plus 4, which fitToRows multiplies by the row count.
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    rows->hide();
    QHeaderView* columns = grid_->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setHighlightSections(false);
    setColumnWidths();
    // setColumnWidth only reaches existing columns, so widths are set again when columns are added
    // or the model is reset.
    connect(&model_, &QAbstractItemModel::columnsInserted, this, [this] { setColumnWidths(); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { setColumnWidths(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(grid_);
    // The toolbar has no buttons yet here; addKey measures again after each one.
    fitToRows();
}

void ListWindow::fitToRows()
{
    int width = 0;
    for (int c = 0; c < ReadingsModel::MinColumns; ++c)
        width += grid_->horizontalHeader()->sectionSize(c);
    // The first MinColumns columns, plus room for a vertical scroll bar and the frame on both
    // sides.
    width += grid_->verticalScrollBar()->sizeHint().width() + 2 * grid_->frameWidth();
    // With 20-pixel rows, the grid part is the header plus 12 * 20 = 240 pixels.
    const int height = toolbar_->sizeHint().height() + grid_->horizontalHeader()->sizeHint().height() +
                       (VisibleRows - 1) * grid_->verticalHeader()->defaultSectionSize() + 2 * grid_->frameWidth();
    resize(width, height);
}

ListWindow::~ListWindow() = default;

void ListWindow::setColumnWidths()
{
    // Wide enough for six-digit record numbers, a full date and time, and the value texts.
    const QFontMetrics fm(grid_->font());
    // Column 0 is measured on " 864000 " and column 1 on a full date and time with a letter at
    // each end; std::min(c, 2) gives every later column the "Function2" width.
    const int widths[] = {fm.horizontalAdvance(QStringLiteral(" 864000 ")),
                          fm.horizontalAdvance(QStringLiteral("A9999/99/99 99:99:99A")),
                          fm.horizontalAdvance(QStringLiteral("Function2"))};
    for (int c = 0; c < model_.columnCount(); ++c)
        grid_->setColumnWidth(c, widths[std::min(c, 2)]);
}

void ListWindow::addKey(const QString& key, const QString& toolTip)
{
    QAction* a = toolbar_->addAction(iconFor(key), toolTip);
    a->setObjectName(key);
    a->setData(key);
    a->setToolTip(toolTip);
    a->setShortcut(shortcutFor(key));
    // The shortcut works only while this list window is active.
    a->setShortcutContext(Qt::WindowShortcut);
    // widgetForAction may return null; then the button gets no key name or accessible name.
    if (QWidget* button = toolbar_->widgetForAction(a)) {
        button->setObjectName(key);
        button->setAccessibleName(toolTip);
    }
    // The toolbar is only as tall as its buttons: the window is measured again with them.
    fitToRows();
}

QAction* ListWindow::action(const QString& key) const
{
    // Searches the actions by their key data; null when this window has no such key.
    for (QAction* a : toolbar_->actions())
        if (a->data().toString() == key)
            return a;
    return nullptr;
}

void ListWindow::placeAt(int left)
{
    // left is an offset from the left of the usable screen area; the top is always that area's top
    // edge.
    const QPoint origin = ScreenOrigin(mainWindow_);
    move(origin.x() + left, origin.y());
}

void ListWindow::appendRecord(const QString& tabText)
{
    model_.appendRow(tabText);
    // Scrolling lays the grid out: once for all the rows appended before events run again.
    if (!scrollPending_) {
        scrollPending_ = true;
        // Queued with this window as context, so the scroll runs after the current work and is
        // dropped if the window is deleted first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                scrollPending_ = false;
                grid_->scrollToBottom();
            },
            Qt::QueuedConnection);
    }
}

void ListWindow::setUnits(const QString& unit1, const QString& unit2)
{
    // The heading row is always No.s, Date Time and the two units.
    model_.setHeading({QStringLiteral("No.s"), QStringLiteral("Date Time"), unit1, unit2});
}

void ListWindow::closeEvent(QCloseEvent* event)
{
    // PrintGrid checks isClosed() after processEvents, so the flag is set at close, before the
    // deletion that WA_DeleteOnClose brings.
    closed_ = true;
    QWidget::closeEvent(event);
}

void ListWindow::Toolbar1_ButtonClick(const QString& key)
{
    // A key with no action on this window is ignored, so a FileList never saves and the other two
    // never plot.
    if (!action(key))
        return;
    if (key == QLatin1String("Save"))
        saveList();
    else if (key == QLatin1String("Print"))
        printList();
    else if (key == QLatin1String("Plot"))
        plotList();
    else if (key == QLatin1String("Statistics"))
        showStatistics();
}

void ListWindow::saveList()
{
    // The sample tick keeps running behind the dialogs and may close this window (a change
    // of units closes the live list): after every dialog, go on only while it still exists.
    QPointer<ListWindow> self(this);
    AppState& state = state_;
    Dialogs& dialogs = dialogs_;
    // A copy of the hook, callable even if this window and its hooks_ go away during a dialog.
    const std::function<void()> stopRecording = hooks_.stopRecording;

    if (state.Recording) {
        const QString text = QStringLiteral("Recording Mode!  \t\nSaving Data to ") +
                             QFileInfo(state.RecFileName).fileName() + QStringLiteral("\t\nClose it now?");
        if (dialogs.message(this, text, QStringLiteral("Warning!"), Dialogs::Icon::Information, true) !=
            Dialogs::Answer::Ok)
            return;
        if (stopRecording)
            stopRecording();
        // The recording's file name is about to be replaced: never while it still writes.
        if (state.Recording || !self)
            return;
    }
    // Sets RecFileName and FileChosen; a cancel leaves FileChosen false.
    FileDialog(dialogs, this, state);
    if (!self || !state.FileChosen)
        return;
    QString error;
    // SaveGrid replaces an existing file only after the whole list is written, and puts the reason
    // in error on failure.
    if (!SaveGrid(model_, state.RecFileName, &error))
        dialogs.message(this, QStringLiteral("The list could not be saved to ") + state.RecFileName + u'.',
                        QStringLiteral("Save As"), Dialogs::Icon::Critical, false, error);
}

void ListWindow::printList()
{
    // Either hook may be empty; PrintGrid skips an empty timer1Off, and AtExit skips an empty
    // timer1On.
    PrintGrid(*this, dialogs_, hooks_.timer1Off, hooks_.timer1On);
}

void ListWindow::plotList()
{
    // The plot opens only when SetPlotState accepts the rows and an openPlot hook was given.
    if (SetPlotState(state_, model_) && hooks_.openPlot)
        hooks_.openPlot();
}

StatisticsWindow* ListWindow::statisticsWindow() const { return statistics_.data(); }

void ListWindow::showStatistics()
{
    // The window holds its own copy of the rows: the list may grow, reload or close while it
    // is open, and its dialogs never depend on this window.
    auto* window = new StatisticsWindow(dialogs_, mainWindow_, windowTitle(), model_);
    window->show();
    statistics_ = window;
}

RealTimeList::RealTimeList(AppState& state, Dialogs& dialogs, QWidget* mainWindow, ListHooks hooks)
    : ListWindow(QStringLiteral("RealTimeList"), state, dialogs, mainWindow, std::move(hooks))
{
    addKey(QStringLiteral("Save"), QStringLiteral("Save As"));
    addKey(QStringLiteral("Print"), QStringLiteral("Print"));
    addKey(QStringLiteral("Statistics"), QStringLiteral("Statistics"));
    setUnits(state.ListUnit1, state.ListUnit2);
    // x equals the main window's frame width, so the list sits right of it; 0 without a main
    // window.
    placeAt(mainWindow ? mainWindow->frameGeometry().width() : 0);
}

void RealTimeList::closeEvent(QCloseEvent* event)
{
    // The live-list flags in the shared state are cleared before the base handler sets closed_.
    state_.ListOpen = false;
    state_.ListCount = 0;
    ListWindow::closeEvent(event);
}

FileList::FileList(AppState& state, Dialogs& dialogs, QWidget* mainWindow, ListHooks hooks)
    : ListWindow(QStringLiteral("FileList"), state, dialogs, mainWindow, std::move(hooks))
{
    addKey(QStringLiteral("Plot"), QStringLiteral("Graphic Plot"));
    addKey(QStringLiteral("Print"), QStringLiteral("Print"));
    addKey(QStringLiteral("Statistics"), QStringLiteral("Statistics"));
    // A file list is headed with the recording's units, the live list with the list units.
    setUnits(state.RecUnit1, state.RecUnit2);
    placeAt(mainWindow ? mainWindow->frameGeometry().width() : 0);
}

DataList::DataList(AppState& state, Dialogs& dialogs, QWidget* mainWindow, ListHooks hooks)
    : ListWindow(QStringLiteral("DataList"), state, dialogs, mainWindow, std::move(hooks))
{
    addKey(QStringLiteral("Save"), QStringLiteral("Save As"));
    addKey(QStringLiteral("Print"), QStringLiteral("Print"));
    addKey(QStringLiteral("Statistics"), QStringLiteral("Statistics"));
    setUnits(state.CurrentReading.Unit1, state.CurrentReading.Unit2);

    lblTitle_ = new QLabel(this);
    lblTitle_->setObjectName(QStringLiteral("LblTitle"));
    // The label's name follows its text, so a screen reader hears each new data-set title.
    DescribeValueLabel(lblTitle_, QStringLiteral("Data set"));
    lblTitle_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblTitle_->setAlignment(Qt::AlignCenter);
    // Index 1 puts the title between the toolbar at 0 and the grid, in the layout built by the
    // base constructor.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, lblTitle_);
    // At the left edge of the usable screen area, unlike the other two lists.
    placeAt(0);
}
