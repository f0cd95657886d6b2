// View > Plot of the table window: for the current column a histogram of its values over
// the rows shown, or for two chosen columns a scatter plot of every row. Hovering a point
// names its file, a click selects its rows in the table and a rectangle drawn on the plot
// the rows inside it. Drawn with QPainter: each distinct value (or pair of values) once, its
// shade by how many rows share it, so that 100,000 rows stay readable.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;

namespace tavo::ui {

class TableWindow;

class PlotArea final : public QWidget {
    Q_OBJECT
public:
    explicit PlotArea(QWidget* parent = nullptr);

    // The values of each row shown, by row, and the names of the axes; a histogram has no
    // `y` and no `yName`.
    void setData(std::vector<std::uint8_t> x, std::vector<std::uint8_t> y, QString xName, QString yName);
    bool scatter() const { return scatter_; }

    // Where the plot draws a value: a pair of values of the scatter plot, or a value and a
    // count of rows of the histogram, in the widget's coordinates.
    QPointF pointAt(double x, double y) const;
    QRectF plotRect() const;
    // The indexes (into the data) of the rows drawn within a rectangle of the widget, or at
    // a point of it (a scatter plot's point, a histogram's bar).
    std::vector<std::size_t> rowsIn(const QRectF& rect) const;
    std::vector<std::size_t> rowsAt(QPoint at) const;
    // The highest count on the histogram's axis.
    double countTop() const { return countTop_; }

    // Says which rows the user chose, by a click or a rectangle; and names a row's file.
    std::function<void(const std::vector<std::size_t>&)> onChosen;
    std::function<QString(std::size_t)> nameOf;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<std::pair<int, int>> valuesAt(QPointF at) const;  // the nearest drawn point

    std::vector<std::uint8_t> x_, y_;
    bool scatter_ = false;
    QString xName_, yName_;
    std::vector<std::size_t> counts_;  // a histogram's 256 bars, or a scatter plot's 256 x 256 points
    std::size_t most_ = 0;
    double countTop_ = 1;
    std::optional<QPoint> dragFrom_;
    QRect drag_;
};

class PlotWindow final : public QWidget {
    Q_OBJECT
public:
    explicit PlotWindow(TableWindow& table);

    // The columns plotted: a histogram of `x`, or with `y` a scatter plot of the two.
    void setColumns(std::size_t x, std::optional<std::size_t> y);
    // Draws the rows shown anew.
    void refresh();
    PlotArea* area() const { return area_; }

private:
    void updateCaption();
    void columnsChosen();

    TableWindow& table_;
    QComboBox* x_;
    QComboBox* y_;
    PlotArea* area_;
    std::vector<std::size_t> columns_;  // the number columns offered, by the index in the boxes
};

}  // namespace tavo::ui
