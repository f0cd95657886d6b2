/*
 * Plots one byte column of a table as a histogram, or two as a scatter plot, and turns hovers,
 * clicks and rectangles back into table rows. The window copies the chosen columns into byte
 * arrays; the plot area counts the rows per value once, then draws and searches from those counts.
 * Painting and hit tests share one mapping from values to pixels, so what is drawn is what is hit.
 * An index into the data is a row number of the table, so a change to the rows shown must be
 * followed by a refresh before the next hover or click.
 */
#include "ui/PlotWindow.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/QtText.h"
#include "ui/TableWindow.h"

namespace tavo::ui {
namespace {

// The left and bottom margins hold the tick labels and the axis names: a widget of 320 by 240
// leaves a plot of 248 by 180.
constexpr int kLeft = 56, kRight = 16, kTop = 16, kBottom = 44;
constexpr double kTopValue = 255;  // a byte field's range is 0 to 255
constexpr int kPointRadius = 3;

// A step between ticks of 1, 2 or 5 times a power of ten, about a fifth of the range.
double tickStep(double range) {
    // A step below 1 would put fractions on an axis of counts, so small ranges step by 1.
    const double raw = std::max(range / 5, 1.0);
    const double power = std::pow(10, std::floor(std::log10(raw)));
    // A range of 100 gives raw 20 and power 10, so the step is 20.
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    // Reached when raw lies above five powers: a range of 37 gives raw 7.4 and power 1, so the
    // step is 10.
    return 10 * power;
}

}  // namespace

PlotArea::PlotArea(QWidget* parent) : QWidget(parent) {
    setObjectName("plot");
    setMouseTracking(true);
    setMinimumSize(320, 240);
    // Qt no longer clears the background before a paint, so paintEvent must fill the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// For a scatter plot `y` must be as long as `x`, since both are read by the same index. The name
// of the y axis, not the length of `y`, decides which kind of plot it is.
void PlotArea::setData(std::vector<std::uint8_t> x, std::vector<std::uint8_t> y, QString xName, QString yName) {
    x_ = std::move(x);
    y_ = std::move(y);
    xName_ = std::move(xName);
    yName_ = std::move(yName);
    scatter_ = !yName_.isEmpty();
    counts_.assign(scatter_ ? 256 * 256 : 256, 0);
    // A pair is counted at x * 256 + y, so x 2 and y 5 share cell 517; valuesAt and paintEvent
    // read the cells by the same formula.
    for (std::size_t i = 0; i < x_.size(); ++i) ++counts_[scatter_ ? x_[i] * 256u + y_[i] : x_[i]];
    most_ = counts_.empty() ? 0 : *std::ranges::max_element(counts_);
    const double step = tickStep(static_cast<double>(std::max<std::size_t>(most_, 1)));
    // The axis ends on a whole step at or above the highest bar: 37 rows give step 10 and top 40.
    // With no rows it ends at 1, which keeps pointAt from dividing by zero.
    countTop_ = std::max(step, std::ceil(static_cast<double>(most_) / step) * step);
    update();
}

QRectF PlotArea::plotRect() const {
    // At least one pixel each way, because pointAt and valuesAt divide by the width and the
    // height.
    return QRectF(kLeft, kTop, std::max(1, width() - kLeft - kRight), std::max(1, height() - kTop - kBottom));
}

QPointF PlotArea::pointAt(double x, double y) const {
    const QRectF r = plotRect();
    const double top = scatter_ ? kTopValue : countTop_;
    // Half a value of room at each end, so that 0 and 255 stand inside the axes.
    const double px = r.left() + (x + 0.5) / (kTopValue + 1) * r.width();
    // A scatter plot's y gets the same half value of room as x; a histogram's count gets none, so
    // that a count of 0 lies on the axis and bars stand on it.
    const double py = scatter_ ? r.bottom() - (y + 0.5) / (kTopValue + 1) * r.height() : r.bottom() - y / top * r.height();
    return {px, py};
}

std::optional<std::pair<int, int>> PlotArea::valuesAt(QPointF at) const {
    const QRectF r = plotRect();
    // The reverse of pointAt: on a plot 512 wide, value 10 is drawn 21 pixels in, and 21 / 512 *
    // 256 = 10.5 rounds down to 10. Outside the plot the result can be negative or above 255.
    const int x = static_cast<int>(std::floor((at.x() - r.left()) / r.width() * (kTopValue + 1)));
    if (!scatter_) {
        if (x < 0 || x > 255 || counts_[static_cast<std::size_t>(x)] == 0) return std::nullopt;
        // A bar is hit up to three pixels above its top, which makes a very low one easier to
        // catch.
        if (at.y() < pointAt(x, static_cast<double>(counts_[static_cast<std::size_t>(x)])).y() - kPointRadius || at.y() > r.bottom())
            return std::nullopt;
        // The second value means nothing for a histogram, and rowsAt does not compare it.
        return std::pair{x, 0};
    }
    // The nearest point drawn within its radius and a little more.
    std::optional<std::pair<int, int>> best;
    // Distances are compared squared, so the limit of 5 pixels stands here as 25.
    double bestDistance = (kPointRadius + 2) * (kPointRadius + 2);
    const int y = static_cast<int>(std::floor((r.bottom() - at.y()) / r.height() * (kTopValue + 1)));
    // How many values 5 pixels can span on the shorter side, and one more for rounding. With a
    // side of 180 that is 5 / 180 * 256 = 7.1, so 8 values each way are searched instead of all
    // 65,536 cells.
    const int reach = 1 + static_cast<int>((kPointRadius + 2) / std::min(r.width(), r.height()) * (kTopValue + 1));
    // The bounds are cut to 0 and 255, so a pointer in the margins never indexes outside the
    // counts.
    for (int i = std::max(0, x - reach); i <= std::min(255, x + reach); ++i)
        for (int j = std::max(0, y - reach); j <= std::min(255, y + reach); ++j) {
            if (counts_[static_cast<std::size_t>(i * 256 + j)] == 0) continue;
            const QPointF p = pointAt(i, j) - at;
            const double d = p.x() * p.x() + p.y() * p.y();
            // Of two points equally near, the later one in the search wins.
            if (d <= bestDistance) {
                bestDistance = d;
                best = std::pair{i, j};
            }
        }
    return best;
}

std::vector<std::size_t> PlotArea::rowsAt(QPoint at) const {
    std::vector<std::size_t> rows;
    const std::optional<std::pair<int, int>> v = valuesAt(at);
    if (!v) return rows;
    // The counts don't say which rows they came from, so the rows are found by going through the
    // data again, in ascending order.
    for (std::size_t i = 0; i < x_.size(); ++i)
        if (x_[i] == v->first && (!scatter_ || y_[i] == v->second)) rows.push_back(i);
    return rows;
}

std::vector<std::size_t> PlotArea::rowsIn(const QRectF& rect) const {
    std::vector<std::size_t> rows;
    // A rectangle drawn upwards or to the left has a negative size until it is normalized.
    const QRectF r = rect.normalized();
    for (std::size_t i = 0; i < x_.size(); ++i) {
        // A histogram's row is tested by the middle of its bar across the plot, at the rectangle's
        // own mid height: how high or low the rectangle is drawn makes no difference.
        const QPointF p = scatter_ ? pointAt(x_[i], y_[i]) : QPointF(pointAt(x_[i], 0).x(), r.center().y());
        if (r.contains(p)) rows.push_back(i);
    }
    return rows;
}

void PlotArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRectF r = plotRect();
    const QColor ink(40, 40, 40), grid(225, 225, 225), mark(20, 70, 170);
    const QFontMetrics metrics(font());

    // The axes, their round ticks and their grid: 0 to 255 for a field, counts for a histogram.
    const double xStep = 50;
    p.setPen(ink);
    for (double v = 0; v <= kTopValue; v += xStep) {
        const double px = pointAt(v, 0).x();
        p.setPen(grid);
        p.drawLine(QPointF(px, r.top()), QPointF(px, r.bottom()));
        p.setPen(ink);
        p.drawLine(QPointF(px, r.bottom()), QPointF(px, r.bottom() + 4));
        const QString label = QString::number(v);
        p.drawText(QPointF(px - metrics.horizontalAdvance(label) / 2.0, r.bottom() + 6 + metrics.ascent()), label);
    }
    const double yTop = scatter_ ? kTopValue : countTop_;
    const double yStep = scatter_ ? 50 : tickStep(countTop_);
    // The tiny allowance keeps the tick at the very top from being lost to rounding.
    for (double v = 0; v <= yTop + 1e-9; v += yStep) {
        const double py = pointAt(0, v).y();
        p.setPen(grid);
        p.drawLine(QPointF(r.left(), py), QPointF(r.right(), py));
        p.setPen(ink);
        p.drawLine(QPointF(r.left() - 4, py), QPointF(r.left(), py));
        // Ten digits keep a large count plain; the default of six would write 1000000 as 1e+06.
        const QString label = QString::number(v, 'g', 10);
        p.drawText(QPointF(r.left() - 6 - metrics.horizontalAdvance(label), py + metrics.ascent() / 2.0 - 1), label);
    }
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topLeft());
    p.drawText(QRectF(r.left(), r.bottom() + 8 + metrics.height(), r.width(), metrics.height()), Qt::AlignHCenter, xName_);
    // The y axis name is drawn turned a quarter, centred on the axis, so its box is as wide as the
    // plot is high. The restore puts the coordinates back for the points drawn next.
    p.save();
    p.translate(12, r.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-r.height() / 2, -metrics.ascent(), r.height(), metrics.height()), Qt::AlignHCenter,
               scatter_ ? yName_ : QString("Files"));
    p.restore();

    // Each value, or pair of values, once: the more rows share it, the darker.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The logarithm keeps rare values visible beside very common ones. With a highest count of 9,
    // a single row gets log 2 / log 10 = 0.30 and an opacity of about 0.62, nine rows get 1.
    const double logMost = std::log(static_cast<double>(std::max<std::size_t>(most_, 1)) + 1);
    const auto shade = [&](std::size_t n) {
        const double t = logMost > 0 ? std::log(static_cast<double>(n) + 1) / logMost : 1;
        QColor c = mark;
        c.setAlphaF(static_cast<float>(0.45 + 0.55 * t));
        return c;
    };
    if (scatter_) {
        for (int i = 0; i < 256; ++i)
            for (int j = 0; j < 256; ++j) {
                const std::size_t n = counts_[static_cast<std::size_t>(i * 256 + j)];
                if (n == 0) continue;
                p.setBrush(shade(n));
                p.drawEllipse(pointAt(i, j), kPointRadius, kPointRadius);
            }
    } else {
        // Bars keep at least one pixel of width on a narrow plot. They are all of one colour,
        // since their height tells the count.
        const double barWidth = std::max(1.0, r.width() / (kTopValue + 1));
        for (int i = 0; i < 256; ++i) {
            const std::size_t n = counts_[static_cast<std::size_t>(i)];
            if (n == 0) continue;
            const QPointF top = pointAt(i, static_cast<double>(n));
            p.fillRect(QRectF(top.x() - barWidth / 2, top.y(), barWidth, r.bottom() - top.y()), mark);
        }
    }
    // The start point is set just while a drag lasts, so it also tells whether to draw the
    // rectangle.
    if (dragFrom_) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(200, 60, 20), 1, Qt::DashLine));
        p.setBrush(QColor(200, 60, 20, 40));
        p.drawRect(drag_);
    }
}

void PlotArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragFrom_ = event->position().toPoint();
    drag_ = QRect(*dragFrom_, QSize(1, 1));
}

void PlotArea::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking sends moves with no button held too; those are not a drag.
    if (!dragFrom_) return;
    drag_ = QRect(*dragFrom_, event->position().toPoint()).normalized();
    update();
}

// A click chooses the rows of the point under it; a rectangle drawn, those within it.
void PlotArea::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragFrom_ || event->button() != Qt::LeftButton) return;
    // The start is copied before the reset, which ends the drag and lets the repaint drop the
    // rectangle.
    const QPoint from = *dragFrom_;
    dragFrom_.reset();
    update();
    const QPoint to = event->position().toPoint();
    // A hand's small shake still counts as a click: 1 across and 2 down is 3, while 2 and 2 make 4
    // and a rectangle.
    const bool click = (to - from).manhattanLength() < 4;
    const std::vector<std::size_t> rows = click ? rowsAt(to) : rowsIn(QRectF(from, to));
    // A click that hits nothing is not reported, but an empty rectangle is, with an empty list.
    if (onChosen && (!rows.empty() || !click)) onChosen(rows);
}

bool PlotArea::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::vector<std::size_t> rows = rowsAt(help->pos());
    if (rows.empty() || !nameOf) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Rows were found at this same position, so there is a value here to read.
    const std::optional<std::pair<int, int>> v = valuesAt(help->pos());
    QString text = nameOf(rows.front());
    if (rows.size() > 1) text += QString(" and %1 more").arg(rows.size() - 1);
    text += scatter_ ? QString("\n%1 %2, %3 %4").arg(xName_).arg(v->first).arg(yName_).arg(v->second)
                     : QString("\n%1 %2").arg(xName_).arg(v->first);
    QToolTip::showText(help->globalPos(), text, this);
    return true;
}

// --- the window -----------------------------------------------------------------------

PlotWindow::PlotWindow(TableWindow& table) : QWidget(&table, Qt::Window), table_(table) {
    setObjectName(QString::fromLatin1(table.table().kind().title) + "Plot");
    auto* layout = new QVBoxLayout(this);
    auto* choices = new QHBoxLayout;
    x_ = new QComboBox(this);
    x_->setObjectName("xColumn");
    y_ = new QComboBox(this);
    y_->setObjectName("yColumn");
    auto* xLabel = new QLabel("&Column:", this);
    xLabel->setBuddy(x_);
    auto* yLabel = new QLabel("&Against:", this);
    yLabel->setBuddy(y_);
    choices->addWidget(xLabel);
    choices->addWidget(x_, 1);
    choices->addWidget(yLabel);
    choices->addWidget(y_, 1);
    layout->addLayout(choices);
    area_ = new PlotArea(this);
    layout->addWidget(area_, 1);
    area_->nameOf = [this](std::size_t row) { return fromUtf8Text(table_.table().fileName(row)); };
    area_->onChosen = [this](const std::vector<std::size_t>& rows) { table_.selectRows(rows); };
    // Unlike currentIndexChanged, activated comes from the user's choice alone, so filling the
    // boxes in setColumns does not set off refreshes halfway.
    connect(x_, &QComboBox::activated, this, &PlotWindow::columnsChosen);
    connect(y_, &QComboBox::activated, this, &PlotWindow::columnsChosen);
    connect(&table_, &QWidget::windowTitleChanged, this, &PlotWindow::updateCaption);
    // The rows shown and their values as they change.
    QAbstractItemModel* model = table_.view()->model();
    connect(model, &QAbstractItemModel::layoutChanged, this, &PlotWindow::refresh);
    // The columns may have moved (View > Opaque Fields): the same fields are plotted.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // Column numbers may be stale after a reset, so the fields are looked up by the names
        // still in the boxes. A missing x falls back to column 1, a missing y to the histogram.
        const RecordTable& t = table_.table();
        const std::optional<std::size_t> x = t.columnOf(x_->currentText().toStdString());
        const std::optional<std::size_t> y = t.columnOf(y_->currentText().toStdString());
        setColumns(x.value_or(1), y);
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, &PlotWindow::refresh);
    connect(model, &QAbstractItemModel::dataChanged, this, &PlotWindow::refresh);
    resize(640, 480);
    updateCaption();
}

void PlotWindow::updateCaption() {
    // "MONS Table - FOLDER" becomes "MONS Plot - FOLDER".
    const QString title = QString::fromLatin1(table_.table().kind().title);
    QString caption = table_.windowTitle();
    // The 6 is the length of " Table": for "MONS" the first 10 characters are replaced and the
    // folder after them stays. The table's caption must begin that way.
    caption.replace(0, title.size() + 6, title + " Plot");
    setWindowTitle(caption);
}

void PlotWindow::setColumns(std::size_t x, std::optional<std::size_t> y) {
    const RecordTable& t = table_.table();
    // The list and both boxes are rebuilt together: entry i of the list is item i of the x box and
    // item i + 1 of the y box, whose item 0 is the histogram.
    columns_.clear();
    x_->clear();
    y_->clear();
    y_->addItem("(histogram)");
    for (std::size_t c = 0; c < t.columnCount(); ++c) {
        if (t.columnKind(c) != RecordTable::CellKind::Number) continue;
        columns_.push_back(c);
        x_->addItem(fromUtf8Text(t.columnName(c)));
        y_->addItem(fromUtf8Text(t.columnName(c)));
    }
    // A column that is not offered gives the size of the list, which the two lines below turn into
    // the first column for x and the histogram for y. With columns 1, 3 and 4 offered, column 3 is
    // item 1 for x and item 2 for y.
    const auto boxIndex = [&](std::size_t c) {
        return static_cast<int>(std::ranges::find(columns_, c) - columns_.begin());
    };
    x_->setCurrentIndex(boxIndex(x) < static_cast<int>(columns_.size()) ? boxIndex(x) : 0);
    y_->setCurrentIndex(y && boxIndex(*y) < static_cast<int>(columns_.size()) ? boxIndex(*y) + 1 : 0);
    refresh();
}

void PlotWindow::columnsChosen() { refresh(); }

void PlotWindow::refresh() {
    const RecordTable& t = table_.table();
    // Without a number column the x box has no current item, and the plot is emptied rather than
    // left with old rows.
    if (x_->currentIndex() < 0 || columns_.empty()) {
        area_->setData({}, {}, QString(), QString());
        return;
    }
    const std::size_t xc = columns_[static_cast<std::size_t>(x_->currentIndex())];
    const std::optional<std::size_t> yc =
        y_->currentIndex() > 0 ? std::optional(columns_[static_cast<std::size_t>(y_->currentIndex() - 1)]) : std::nullopt;
    if (xc >= t.columnCount() || (yc && *yc >= t.columnCount())) return;  // the columns changed: setColumns comes
    std::vector<std::uint8_t> xs(t.rowCount()), ys(yc ? t.rowCount() : 0);
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        xs[r] = t.cellByte(r, xc);
        if (yc) ys[r] = t.cellByte(r, *yc);
    }
    // The empty name passed when no second column is chosen is what makes the area draw a
    // histogram.
    area_->setData(std::move(xs), std::move(ys), fromUtf8Text(t.columnName(xc)),
                   yc ? fromUtf8Text(t.columnName(*yc)) : QString());
}

}  // namespace tavo::ui
