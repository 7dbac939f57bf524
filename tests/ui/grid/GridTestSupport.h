#pragma once
// What the grid tests share: a grid on screen (offscreen platform) that records its
// OnChange calls, and real input for it — key strokes, clicks on a line and column, header
// clicks and drags, wheel notches and drops of the scroll box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextItem>
#include <QWheelEvent>
#include <memory>
#include <vector>

#include "core/Settings.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/Notify.h"
#include "ui/grid/DBBrowse.h"

namespace velmor::testing {

// The run-wide settings as start-up leaves them (five fixed decimals, hidden deleted rows),
// put back afterwards.
class RunSettingsScope {
 public:
  RunSettingsScope() : saved_(Settings()) {
    SetDateFormat("dd/mm/yy");
    SetCentury(true);
    Settings().lFixed = true;
    Settings().nDecimals = 5;
    Settings().lDeleted = true;
  }
  ~RunSettingsScope() { Settings() = saved_; }
  RunSettingsScope(const RunSettingsScope&) = delete;
  RunSettingsScope& operator=(const RunSettingsScope&) = delete;

 private:
  RunSettings saved_;
};

// A paint device that keeps the texts drawn on it, as the painter was given them.
class TextRecorder : public QPaintDevice {
 public:
  explicit TextRecorder(const QWidget& shape)
      : size_(shape.size()), dpiX_(shape.logicalDpiX()), dpiY_(shape.logicalDpiY()) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  const QStringList& Texts() const { return engine_.texts; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmDpiX:
      case PdmPhysicalDpiX:
        return dpiX_;
      case PdmDpiY:
      case PdmPhysicalDpiY:
        return dpiY_;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 0x7fffffff;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return QPaintDevice::metric(m);
    }
  }

 private:
  struct Engine : QPaintEngine {
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
  };
  QSize size_;
  int dpiX_;
  int dpiY_;
  mutable Engine engine_;
};

class GridDriver {
 public:
  // A grid of about nLines lines on screen, recording OnChange.
  explicit GridDriver(int nLines = 8) : grid(std::make_unique<TDBBrowse>(nullptr)) {
    grid->OnChange = [this](TDBBrowse*, bool lRow) { changes.push_back(lRow); };
    const int header = grid->findChild<QHeaderView*>()->sizeHint().height();
    grid->resize(420, header + nLines * grid->nRowHeight() + 2 * grid->frameWidth() + 1);
    grid->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  }

  QHeaderView* Header() const { return grid->findChild<QHeaderView*>(); }
  QWidget* View() const { return grid->viewport(); }

  // Lets pending paints and queued calls run.
  void Settle() { QApplication::processEvents(); }

  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(grid.get(), key, mods);
    Settle();
  }

  // The centre of a cell: screen line from 1, column from 1 (0: the record selector).
  QPoint Cell(int nLine, int nCol) const {
    int x = grid->lRecordSelector() ? grid->oRecSel.nWidth : 0;
    if (nCol == 0) {
      x = grid->oRecSel.nWidth / 2;
    } else {
      for (int c = 1; c < nCol; ++c)
        if (grid->aCols[c].lVisible) x += grid->aCols[c].nWidth;
      x += grid->aCols[nCol].nWidth / 2;
    }
    const int h = grid->nRowHeight();
    return {x, (nLine - 1) * h + h / 2};
  }
  void Click(int nLine, int nCol, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(View(), button, mods, Cell(nLine, nCol));
    Settle();
  }
  void DoubleClick(int nLine, int nCol) {
    QTest::mouseDClick(View(), Qt::LeftButton, Qt::NoModifier, Cell(nLine, nCol));
    Settle();
  }

  QPoint SectionCentre(int nSection) const {
    QHeaderView* h = Header();
    return {h->sectionViewportPosition(nSection) + h->sectionSize(nSection) / 2, h->height() / 2};
  }
  void ClickHeader(int nSection) {
    QTest::mouseClick(Header()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      SectionCentre(nSection));
    Settle();
  }
  // Drags the header of section nFrom onto the left part of section nTo.
  void DragHeader(int nFrom, int nTo) {
    QWidget* hv = Header()->viewport();
    const QPoint from = SectionCentre(nFrom);
    const QPoint to(Header()->sectionViewportPosition(nTo) + 3, from.y());
    QTest::mousePress(hv, Qt::LeftButton, Qt::NoModifier, from);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
      QTest::mouseMove(hv, from + (to - from) * i / steps);
    QTest::mouseRelease(hv, Qt::LeftButton, Qt::NoModifier, to);
    Settle();
  }

  // nNotches of the wheel over the rows: positive away from the user, negative towards.
  void Wheel(int nNotches) {
    const QPoint at = Cell(1, 1);
    QWheelEvent event(at, View()->mapToGlobal(at), QPoint(), QPoint(0, 120 * nNotches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(View(), &event);
    Settle();
  }

  // Drags the vertical bar's box and drops it at dFraction (0 top, 1 bottom) of the groove.
  void DropScrollBox(double dFraction) {
    QScrollBar* bar = grid->verticalScrollBar();
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = Qt::Vertical;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    const QRect box =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    const QRect groove =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
    const QPoint grab = box.center();
    const int span = groove.height() - box.height();
    const int targetTop = groove.top() + static_cast<int>(span * dFraction);
    const QPoint drop(grab.x(), targetTop + (grab.y() - box.top()));
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grab);
    const int steps = 6;
    for (int i = 1; i <= steps; ++i)
      QTest::mouseMove(bar, grab + (drop - grab) * i / steps);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, drop);
    Settle();
  }

  // What the grid shows, as a person sees it.
  QImage Shot() {
    Settle();
    return grid->grab().toImage();
  }

  // The texts the rows are painted with, in the order drawn.
  QStringList PaintedTexts() {
    Settle();
    TextRecorder recorder(*View());
    View()->render(&recorder);
    return recorder.Texts();
  }

  std::unique_ptr<TDBBrowse> grid;
  std::vector<bool> changes;
};

}  // namespace velmor::testing
