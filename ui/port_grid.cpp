#include "ui/port_grid.h"

#include "ui/port_table_model.h"
#include "ui/utilisation_delegate.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace Ui {

namespace {

// What both views of the grid share: rows selected whole, read-only, no row header.
void Configure(QTableView& AView)
{
    AView.setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows (Ctrl, Shift) for the chart; the current one is the row acted on.
    AView.setSelectionMode(QAbstractItemView::ExtendedSelection);
    AView.setEditTriggers(QAbstractItemView::NoEditTriggers);
    AView.setTabKeyNavigation(false);
    AView.setAlternatingRowColors(false);
    AView.setShowGrid(true);
    AView.setWordWrap(false);
    // Both views scroll by pixels, so that the frozen rows always line up with the others.
    AView.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    AView.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    AView.verticalHeader()->setVisible(false);
    AView.verticalHeader()->setDefaultSectionSize(AView.fontMetrics().height() + 8);
    QHeaderView* header = AView.horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < ColumnCount; ++column)
        AView.setColumnWidth(column, ColumnWidth(column));
}

QString CellText(QString AText)
{
    for (QChar& c : AText)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return AText;
}

} // namespace

TPortGrid::TPortGrid(QAbstractItemModel* AModel, QWidget* AParent)
    : QTableView(AParent), FDelegate(new TUtilisationDelegate(this)), FFrozen(new QTableView(this))
{
    setModel(AModel);
    // No editors: one delegate serves both views.
    setItemDelegate(FDelegate);
    Configure(*this);
    horizontalHeader()->setSectionsMovable(true);

    FFrozen->setObjectName(QStringLiteral("FGridFrozen"));
    FFrozen->setModel(AModel);
    FFrozen->setSelectionModel(selectionModel());
    FFrozen->setItemDelegate(FDelegate);
    Configure(*FFrozen);
    for (int column = FrozenColumns; column < ColumnCount; ++column)
        FFrozen->setColumnHidden(column, true);
    // It lies exactly over the grid's own frozen columns: no frame of its own.
    FFrozen->setFrameShape(QFrame::NoFrame);
    FFrozen->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    FFrozen->setFocusPolicy(Qt::NoFocus);
    FFrozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FFrozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->stackUnder(FFrozen);
    viewport()->installEventFilter(this);
    FFrozen->viewport()->installEventFilter(this);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, FFrozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TPortGrid::SnapScroll);
    connect(FFrozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    // The frozen columns are resized in the frozen view's header, which covers the grid's own;
    // its hidden columns have no width to hand on.
    const auto resized = [this](QTableView* ATarget) {
        return [this, ATarget](int AColumn, int, int AWidth) {
            if (AColumn >= FrozenColumns)
                return;
            ATarget->setColumnWidth(AColumn, AWidth);
            PlaceFrozen();
        };
    };
    connect(FFrozen->horizontalHeader(), &QHeaderView::sectionResized, this, resized(this));
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, resized(FFrozen));
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int AFrom, int ATo) { ColumnMoved(AFrom, ATo); });
    // What happens in the frozen view happens in the grid.
    connect(FFrozen->horizontalHeader(), &QHeaderView::sectionClicked, horizontalHeader(), &QHeaderView::sectionClicked);
    connect(FFrozen, &QTableView::doubleClicked, this, &QTableView::doubleClicked);
    connect(FFrozen, &QTableView::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
    // A scroll area hands no context menu on to its parent: the frozen view asks for the menu.
    FFrozen->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FFrozen, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        RowMenu(FFrozen->rowAt(APos.y()))->exec(FFrozen->viewport()->mapToGlobal(APos));
    });
    PlaceFrozen();
}

void TPortGrid::SetRenameEnabled(bool AEnabled)
{
    FRenameEnabled = AEnabled;
}

std::vector<int> TPortGrid::ColumnWidths() const
{
    std::vector<int> widths;
    for (int column = 0; column < ColumnCount; ++column)
        widths.push_back(columnWidth(column));
    return widths;
}

std::vector<int> TPortGrid::ColumnOrder() const
{
    std::vector<int> order;
    for (int visual = 0; visual < ColumnCount; ++visual)
        order.push_back(horizontalHeader()->logicalIndex(visual));
    return order;
}

void TPortGrid::RestoreColumns(const std::vector<int>& AWidths, const std::vector<int>& AOrder)
{
    const int least = horizontalHeader()->minimumSectionSize();
    if (AWidths.size() == static_cast<size_t>(ColumnCount) && std::ranges::all_of(AWidths, [&](int AWidth) { return AWidth >= least; })) {
        for (int column = 0; column < ColumnCount; ++column)
            setColumnWidth(column, AWidths[static_cast<size_t>(column)]);
    }
    std::vector<int> sorted = AOrder;
    std::ranges::sort(sorted);
    std::vector<int> all(ColumnCount);
    std::iota(all.begin(), all.end(), 0);
    if (sorted != all || !std::equal(AOrder.begin(), AOrder.begin() + FrozenColumns, all.begin()))
        return;
    for (int visual = FrozenColumns; visual < ColumnCount; ++visual)
        horizontalHeader()->moveSection(horizontalHeader()->visualIndex(AOrder[static_cast<size_t>(visual)]), visual);
}

QString TPortGrid::RowsText(const std::vector<int>& ARows, bool AWithHeader) const
{
    const std::vector<int> columns = ColumnOrder();
    const auto line = [&](auto ACellOf) {
        QStringList cells;
        for (const int column : columns)
            cells << CellText(ACellOf(column));
        return cells.join(u'\t');
    };
    QStringList lines;
    if (AWithHeader)
        lines << line([](int AColumn) { return ColumnHeader(AColumn); });
    for (const int row : ARows)
        lines << line([&](int AColumn) { return model()->index(row, AColumn).data().toString(); });
    return lines.join(u'\n');
}

std::unique_ptr<QMenu> TPortGrid::RowMenu(int ARow)
{
    auto menu = std::make_unique<QMenu>(this);
    const bool row = ARow >= 0 && ARow < model()->rowCount();
    QAction* copy = menu->addAction(QStringLiteral("Zeile &kopieren"), this, [this, ARow] {
        QApplication::clipboard()->setText(RowsText({ARow}, false));
    });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(row);
    menu->addAction(QStringLiteral("&Alle sichtbaren Zeilen kopieren"), this, [this] {
        std::vector<int> rows(static_cast<size_t>(model()->rowCount()));
        std::iota(rows.begin(), rows.end(), 0);
        QApplication::clipboard()->setText(RowsText(rows, true));
    });
    menu->addSeparator();
    QAction* rename = menu->addAction(QStringLiteral("&Beschreibung ändern ..."), this, [this, ARow] {
        SelectRow(ARow);
        emit RenameRequested();
    });
    rename->setEnabled(row && FRenameEnabled);
    QAction* chart = menu->addAction(QStringLiteral("Im &Diagramm anzeigen"), this, [this, ARow] { SelectRow(ARow); });
    chart->setEnabled(row);
    QAction* mute = menu->addAction(QStringLiteral("Alarme für dieses Interface &stumm"));
    mute->setObjectName(QStringLiteral("ActMuteAlarms"));
    mute->setCheckable(true);
    mute->setChecked(row && model()->index(ARow, 0).data(AlarmMutedRole).toBool());
    mute->setEnabled(row);
    connect(mute, &QAction::toggled, this, [this, ARow](bool AMute) { emit AlarmMuteRequested(ARow, AMute); });
    return menu;
}

void TPortGrid::scrollTo(const QModelIndex& AIndex, ScrollHint AHint)
{
    const int left = horizontalScrollBar()->value();
    QTableView::scrollTo(AIndex, AHint);
    if (AIndex.column() < FrozenColumns) {
        horizontalScrollBar()->setValue(left);
        return;
    }
    // A cell half under the frozen columns comes out from under them.
    const int covered = FrozenWidth() - visualRect(AIndex).left();
    if (covered > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
}

void TPortGrid::updateGeometries()
{
    QTableView::updateGeometries();
    PlaceFrozen();
    // As far as the stop at or beyond the end, so that the last columns show whole beside
    // the frozen ones; where the columns changed, back to the stop before.
    QScrollBar* bar = horizontalScrollBar();
    const std::vector<int> stops = ColumnStops();
    if (const auto end = std::ranges::lower_bound(stops, bar->maximum()); end != stops.end())
        bar->setMaximum(*end);
    SnapTo(bar->value(), false);
}

std::vector<int> TPortGrid::ColumnStops() const
{
    const QHeaderView* header = horizontalHeader();
    std::vector<int> stops;
    for (int visual = FrozenColumns; visual < ColumnCount; ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            stops.push_back(header->sectionPosition(column) - FrozenWidth());
    }
    const int end = std::max(0, header->length() - viewport()->width());
    if (stops.empty() || stops.back() < end)
        stops.push_back(end);
    return stops;
}

void TPortGrid::SnapScroll(int AValue)
{
    if (!FSnapping)
        SnapTo(AValue, AValue > FScrolledTo);
}

void TPortGrid::SnapTo(int AValue, bool AForward)
{
    const std::vector<int> stops = ColumnStops();
    const auto next = std::ranges::lower_bound(stops, AValue);
    int stop = AValue;
    if (next == stops.end())
        stop = stops.back();
    else if (*next != AValue)
        stop = AForward || next == stops.begin() ? *next : *std::prev(next);
    FScrolledTo = stop;
    if (stop != AValue) {
        FSnapping = true;
        horizontalScrollBar()->setValue(stop);
        FSnapping = false;
    }
}

bool TPortGrid::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Enter || AEvent->type() == QEvent::Leave) {
        (AWatched == viewport() ? FOverGrid : FOverFrozen) = AEvent->type() == QEvent::Enter;
        // From one view to the other the pointer leaves one before it enters the other.
        QTimer::singleShot(0, this, &TPortGrid::TellPointer);
    }
    return QTableView::eventFilter(AWatched, AEvent);
}

void TPortGrid::TellPointer()
{
    const bool over = FOverGrid || FOverFrozen;
    if (over == FOverRows)
        return;
    FOverRows = over;
    emit PointerOverRows(over);
}

void TPortGrid::changeEvent(QEvent* AEvent)
{
    QTableView::changeEvent(AEvent);
    // A skin switched while the grid is shown: the frozen view, with a style sheet of its own,
    // would keep the colours of the skin before.
    if (AEvent->type() == QEvent::StyleChange || AEvent->type() == QEvent::PaletteChange)
        FFrozen->setPalette(palette());
}

void TPortGrid::resizeEvent(QResizeEvent* AEvent)
{
    QTableView::resizeEvent(AEvent);
    PlaceFrozen();
}

void TPortGrid::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(RowsText(SelectedRows(), false));
        return;
    }
    QTableView::keyPressEvent(AEvent);
}

void TPortGrid::contextMenuEvent(QContextMenuEvent* AEvent)
{
    // From the mouse in the viewport's coordinates; from the keyboard for the current row.
    const int row = AEvent->reason() == QContextMenuEvent::Mouse ? rowAt(AEvent->pos().y()) : currentIndex().row();
    RowMenu(row)->exec(AEvent->globalPos());
}

int TPortGrid::FrozenWidth() const
{
    int width = 0;
    for (int column = 0; column < FrozenColumns; ++column)
        width += columnWidth(column);
    return width;
}

void TPortGrid::PlaceFrozen()
{
    FFrozen->setGeometry(frameWidth(), frameWidth(), FrozenWidth(),
                         viewport()->height() + horizontalHeader()->height());
}

void TPortGrid::SelectRow(int ARow)
{
    if (ARow < 0 || ARow >= model()->rowCount())
        return;
    selectionModel()->setCurrentIndex(model()->index(ARow, std::max(0, currentIndex().column())),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

std::vector<int> TPortGrid::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::ranges::sort(rows);
    return rows;
}

void TPortGrid::ColumnMoved(int AFromVisual, int AToVisual)
{
    // The frozen columns keep the left edge: a move into it or out of it is taken back.
    if (FUndoingMove || (AFromVisual >= FrozenColumns && AToVisual >= FrozenColumns))
        return;
    FUndoingMove = true;
    horizontalHeader()->moveSection(AToVisual, AFromVisual);
    FUndoingMove = false;
}

} // namespace Ui
