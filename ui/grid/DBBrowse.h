#pragma once
// The data-aware grid: a grid bound to one dataset. It shows the dataset's rows, one column
// per field, keeps its highlighted line on the dataset's current row, turns keys, clicks,
// the wheel and the scroll bar into dataset moves, and follows every move or change the
// dataset announces (data/dataset/Notify.h).
//
// The rows are never copied: painting walks the dataset from its current row over the
// visible lines only (with the dataset's lUpdLinked off, so a paint never notifies) and
// returns to where it started. Binding, scrolling and keys cost the same for ten rows and
// for a million.
//
// Rows, columns and screen lines are counted from 1. aCols[1] is the first data column;
// the record selector is not one of them.

#include <QAbstractScrollArea>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Value.h"
#include "data/dataset/DataBrowse.h"
#include "data/dataset/Notify.h"

class QHeaderView;
class QLineEdit;
class QTimer;

namespace velmor {

class TDataField;
class TDataSet;
class TDBBrowse;
class BrowseHeaderModel;
class PacedUpdate;

// One data column of the grid.
class TDBBrwColumn {
 public:
  using MouseEvent = std::function<Value(TDBBrwColumn* oSender, int nFlags, int nPosX, int nPosY)>;
  using GetDataEvent = std::function<Value(TDBBrwColumn* oSender)>;

  TDBBrwColumn() = default;
  // A column that shows the field of that name once the grid's dataset has it.
  explicit TDBBrwColumn(std::string_view cFieldName, std::string_view cHeader = {});

  // The field shown; nullptr while only its name is known (the dataset is closed).
  TDataField* oDataField() const { return field_; }
  // The field's name, bound or not; "" for none.
  const std::string& cDataField() const { return fieldName_; }
  void SetDataField(TDataField* oField);
  void SetDataField(std::string_view cName);
  // A bound field becomes its name again.
  void ResetDataField();

  // The current row's value: the field read from the stored row (a row being appended shows
  // the stored current row), replaced by OnGetData's answer when it gives one; NIL for an
  // unbound column.
  Value GetValue();
  // That value as shown: through cPicture when set, else TOSTRING with an empty default;
  // no value shows cNullValue.
  std::string DisplayText();

  std::string cHeader;
  std::string cSortEval;   // sorted on instead of the field's name; "" for the name
  std::string cNullValue;  // shown for a field with no value
  std::string cPicture;    // display format; "" for none
  int nAlignment{0};       // 0 left, 2 right, 6 centre
  int nWidth{0};           // pixels; 0 until the column is first laid out
  int nSort{0};            // 0 none, 1 ascending, -1 descending (the header's mark)
  int nEditType{0};        // 0 cannot be edited in the grid
  bool lVisible{true};
  std::string cFilter;      // the filter bar's text
  std::string cFilterEval;  // the column's own filter condition template; "" for none

  // A logical false answer stops the header click from sorting.
  MouseEvent OnHeaderClick;
  // A non-NIL answer consumes the click (the grid's OnClick / OnDblClick do not run).
  MouseEvent OnDataClick;
  MouseEvent OnDataDblClick;
  // A non-NIL answer replaces the value shown.
  GetDataEvent OnGetData;

 private:
  TDataField* field_{nullptr};
  std::string fieldName_;
};

// The record selector at the left of the grid: marks the current line with a pointer, or
// with a new-row mark while the grid appends or inserts.
class TBrwRecSel {
 public:
  using MouseEvent = std::function<Value(TBrwRecSel* oSender, int nFlags, int nPosX, int nPosY)>;
  // A non-NIL answer is drawn as text instead of the mark.
  using GetDataEvent = std::function<Value(TBrwRecSel* oSender, const std::string& cText,
                                           const Value& xImage, bool lSelected)>;

  int nWidth{24};  // pixels
  bool lRecordPointer{true};
  // A non-NIL answer consumes the click.
  MouseEvent OnClick, OnDblClick, OnRClick;
  GetDataEvent OnGetData;
};

// The grid's columns in display order, counted from 1 like every list of the program.
class TBrwColumns {
 public:
  std::size_t size() const { return cols_.size(); }
  bool empty() const { return cols_.empty(); }
  // n1 from 1 to size().
  TDBBrwColumn& operator[](std::size_t n1) const { return *cols_.at(n1 - 1); }
  // Appends a column; answers it.
  TDBBrwColumn* Add(std::unique_ptr<TDBBrwColumn> oColumn);
  void Clear() { cols_.clear(); }
  // Drops the column at n1 (from 1), the others closing up.
  void Remove(std::size_t n1) {
    if (n1 >= 1 && n1 <= cols_.size())
      cols_.erase(cols_.begin() + static_cast<std::ptrdiff_t>(n1 - 1));
  }
  // Moves the column at nFrom to nTo (both from 1), the others closing up.
  void Move(std::size_t nFrom, std::size_t nTo);
  // Position of the column (from 1), 0 when it is not one of these.
  std::size_t IndexOf(const TDBBrwColumn* oColumn) const;

  auto begin() const { return cols_.begin(); }
  auto end() const { return cols_.end(); }

 private:
  std::vector<std::unique_ptr<TDBBrwColumn>> cols_;
};

class TDBBrowse : public QAbstractScrollArea, public TDataBrowse {
  Q_OBJECT

 public:
  using Event = std::function<Value(TDBBrowse* oSender)>;
  using ChangeEvent = std::function<void(TDBBrowse* oSender, bool lBookMarkChanged)>;
  using MouseEvent = std::function<void(TDBBrowse* oSender, int nKeys, int nCol, int nRow)>;
  // nParam: the event's argument (the rows to skip, a position), NIL when there is none.
  using MoveEvent = std::function<Value(TDBBrowse* oSender, const Value& nParam)>;
  using SeekEvent = std::function<Value(TDBBrowse* oSender, const std::string& cSeek)>;

  explicit TDBBrowse(QWidget* parent = nullptr);
  // Free(): the base filter is put back and the grid unbinds.
  ~TDBBrowse() override;

  // --- Binding -------------------------------------------------------------------------------
  // Binds the grid to oNew (nullptr unbinds). The old dataset forgets the grid; columns of
  // another field list are dropped, others fall back to their field names and are bound
  // again by name. A dataset that is not open yet is remembered and completes the binding
  // when it opens. Builds one column per field when there are none. Fires no OnChange.
  TDBBrowse* SetDataSet(TDataSet* oNew, bool lRefresh = true, bool lKeepCols = false);
  TDataSet* oDataSet() const { return dataSet_; }
  // The grid is destroyed: the dataset (when open and owned by nobody) gets its base filter
  // back, silently; then the grid unbinds.
  void Free();

  // --- Columns -------------------------------------------------------------------------------
  TBrwColumns aCols;
  TBrwRecSel oRecSel;
  // Applies the columns' headers, widths, visibility and sort marks to the header (after
  // changing aCols or their settings by hand).
  void UpdateColumns();
  // Sizes the column (from 1) by the width rule again.
  void AdjustColWidth(int nColumn);
  void AdjustColWidth(TDBBrwColumn* oColumn);
  // The column shown at screen position x of the viewport; 0 for none.
  int ColumnAt(int nPosX) const;
  // The column of the field cField (any case) takes the room of a grid wider than
  // nFromWidth: it is shown that much wider, while its nWidth stays the width it was given,
  // so that a grid of nFromWidth or less looks as without it. "" for none.
  void SetGrowingColumn(std::string_view cField, int nFromWidth);
  // How wide the column is drawn: nWidth, plus the room it takes when it is the growing one.
  int ShownWidth(const TDBBrwColumn& oColumn) const;

  // --- Settings --------------------------------------------------------------------------------
  bool lAutoOrder() const { return autoOrder_; }
  // Off clears every column's sort mark.
  void SetAutoOrder(bool lOn);
  bool lAutoSave{true};
  bool lAllowEdit{true};
  bool lAllowAppend{false};
  bool lAllowInsert{false};
  bool lAllowDelete{false};
  bool lAllowColSwapping() const { return allowColSwapping_; }
  void SetAllowColSwapping(bool lOn);
  bool lAllowColSizing() const { return allowColSizing_; }
  void SetAllowColSizing(bool lOn);
  bool lAllowColHiding{true};
  bool lAllowRowSizing{true};
  bool lRecordSelector() const { return recordSelector_; }
  void SetRecordSelector(bool lOn);
  // std::nullopt: shown when needed; true always; false never.
  std::optional<bool> lVScroll() const { return vScroll_; }
  void SetVScroll(std::optional<bool> lShow);
  std::optional<bool> lHScroll() const { return hScroll_; }
  void SetHScroll(std::optional<bool> lShow);
  // 2 the current cell is highlighted; 5 and 6 the current row.
  int nMarqueeStyle{2};
  bool lFastEdit{false};
  bool lFilterBar{false};
  bool lHeader() const { return header_ != nullptr && !headerHidden_; }
  void SetHeader(bool lShow);

  // --- Run-time state ----------------------------------------------------------------------------
  long long nLen{0};      // rows as of the last refresh
  long long nKeyNo{0};    // position of the current row
  int nRowSel{1};         // screen line of the current row
  int nColSel{1};         // current column (in aCols)
  int nEditMode{0};       // 0 reading, 1 editing a row, 2 appending, 3 inserting
  bool lOnFilter{false};  // a filter is being applied
  bool lKeyBoard{false};  // the current move came from the keyboard
  bool lOnSeek{false};    // an incremental search is running
  // Full lines the viewport holds (at least 1).
  int nRowCount() const;
  // Height of one line in pixels.
  int nRowHeight() const;
  // The incremental search text.
  const std::string& cSeek() const { return seek_; }

  // --- Navigation (every move goes through the dataset, whose notices move the grid) ----------
  void GoTop();
  void GoBottom();
  void GoUp(bool lKeyboard = false);
  void GoDown(bool lKeyboard = false);
  // nRows 0: one screen of rows.
  void GoPageUp(int nRows = 0);
  void GoPageDown(int nRows = 0);
  // Goes to key position nKeyNo without announcing it to the linked controls; with lEvents
  // the dataset's OnPreChange / OnPostChange (code 2) and the grid's OnChange fire.
  void GoTo(long long nKeyNo, bool lEvents = true);
  // Rows moved (the dataset's nSkip, or OnSkip's answer); 0 when the dataset serves another
  // grid.
  long long Skip(long long n = 1);
  long long KeyCount();
  long long KeyNo(std::optional<long long> n = std::nullopt);
  long long BookMark(std::optional<long long> n = std::nullopt);
  bool IsEof();
  bool IsBof();
  void MoveTop() { GoTop(); }
  void MoveBottom() { GoBottom(); }

  // --- Operations
  // --------------------------------------------------------------------------------- Orders the
  // dataset by the column: ascending unless it is ascending now. Nothing changes on failure.
  void Sort(TDBBrwColumn* oColumn, std::optional<int> nDirection = std::nullopt);
  bool Delete(bool lKeyboard = false);
  bool Edit(bool lKeyboard = false);
  bool Append(bool lKeyboard = false);
  bool Insert(bool lKeyboard = false);
  // Ends a cell edit: saves it (Update) or drops it (Cancel).
  void EndEdit(bool lSave);
  // Applies the filter bar's texts on top of the base filter (nColumn: the column whose
  // filter changed; 0 none).
  void SetFilter(int nColumn = 0);

  // --- Several rows at once ------------------------------------------------------------------
  // Shift+click, and Shift with Up, Down, Page Up, Page Down, Home or End, select every row
  // from the anchor (the row current when the selection began) to the current one; with
  // Ctrl too they add that run to the rows selected. Ctrl+click adds a row or takes it
  // away. Any other click or move ends the selection. The rows are kept by their keys (the
  // dataset's KeyField), so a painted line looks its own row up and nothing walks all the
  // rows; a grid whose dataset has no key selects nothing. The current row stays current
  // throughout.
  // The keys selected, in no particular order (a key whose row has gone stays until the
  // selection ends).
  std::vector<Value> SelectedKeys() const;
  std::size_t nSelected() const { return selected_.size(); }
  bool IsSelected(const Value& xKey) const;
  // Ends the selection (repaints when there was one).
  void ClearSelection();
  // The rows of these keys become the selection; the current row becomes its anchor.
  void SelectKeys(const std::vector<Value>& aKeys);
  // The current row's key; NIL without a key or a current row.
  Value CurrentKey() const;

  // --- The grid side of the dataset
  // ----------------------------------------------------------------
  bool HasWindow() const override { return true; }
  void DrawLine() override;
  // Follows the dataset's notice: one handler per code.
  void DSNavigate(int nOperation, const Value& Param1, const Value& Param2) override;
  // Re-reads nKeyNo and nLen and places the current line (with lTop on line 1), then redraws.
  void Refresh(bool lTop = false) override;
  void DataSetOpened(TDataSet* oDataSet) override;
  void ResetDataFields() override;
  void BindDataFields() override;
  void DataSetGone(TDataSet* oDataSet) override;
  std::vector<BrowseFilter> FilterColumns() const override;

  // The cells of the current row as a screen reader reads them: "header: value" each.
  QString CurrentRowText();
  // The text shown in column nCol (from 1) of screen line nLine; "" for an empty line.
  QString CellText(int nLine, int nCol);
  // The key position shown on screen line 1, and how many lines show a row.
  long long FirstShownKey() const { return nKeyNo - nRowSel + 1; }
  int ShownLines() const { return FilledLines(); }
  // The screen line (from 1) that shows key position nKey; 0 when it is not on screen.
  int LineOfKey(long long nKey) const;
  // The text of column nCol (in aCols) in the row at key position nKey (from 1), for a
  // screen reader; "" past the rows. A row on screen is read as it is painted; any other by
  // a silent jump there and back (none while a row is edited), never a walk over the rows.
  QString KeyCellText(long long nKey, int nCol);
  // Bounds of column nCol (in aCols) on screen line nLine, in the viewport's pixels.
  QRect CellRect(int nLine, int nCol) const;
  // Bounds of column nCol's header section in the grid's pixels; empty without a header.
  QRect HeaderRect(int nCol) const;

  // --- Events (the grid first)
  // --------------------------------------------------------------------
  ChangeEvent OnChange;
  MouseEvent OnClick, OnDblClick;
  // Moving down from the last row by keyboard; a non-NIL answer prevents the append.
  Event OnPastEof;
  // A logical false answer refuses.
  Event OnDelete, OnAppend, OnInsert, OnEdit;
  // A non-NIL answer replaces the dataset operation of the same name.
  Event OnGoTop, OnGoBottom, OnBof, OnEof, OnKeyCount;
  MoveEvent OnSkip, OnKeyNo, OnBookMark;
  // Typing searches only while this is assigned.
  SeekEvent OnSeek;
  // The search text was dropped: Esc, a pause in typing, or Backspace past its start.
  std::function<void(TDBBrowse* oSender)> OnSeekEnd;
  // How long a pause in typing ends the search, in milliseconds.
  int nSeekPauseMs{1000};
  std::function<void(TDBBrowse* oSender)> OnFilterChange;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class BrowseHeaderModel;

  // What a key did: taken, refused (ignored, for the window to see), or not the grid's.
  enum class KeyAnswer { kTaken, kRefused, kNotOurs };

  void FireChange(bool lBookMarkChanged);
  // The dataset is gone: forget it and every pointer into it.
  void LoseDataSet();
  void DropColumns();
  void BuildColumns();
  void ColumnWidth(TDBBrwColumn& oColumn);
  // The room the column takes beyond its nWidth (SetGrowingColumn).
  int Growth(const TDBBrwColumn& oColumn) const;
  // The line rule of Refresh without re-reading or redrawing.
  void PlaceLine(bool lTop);
  void RedrawLine();
  void Repaint();
  // The dataset's notices, one per kind of move or change.
  void FollowTop();
  void FollowBottom();
  // nKeyNoAsked: the key position a KeyGoto asked for; none for a GoTo.
  void FollowGoTo(std::optional<long long> nKeyNoAsked);
  void FollowSkip(const notify::Skip& skip);
  // One row down: at the end a keyboard move asks for a new row.
  void FollowStepDown(long long nMoved);
  // The current line after any other skip that moved; nFilledBefore: lines that showed a
  // row before it.
  void PlaceAfterSkip(const notify::Skip& skip, int nFilledBefore);
  void RefreshOrRedrawLine(bool lRefresh);
  void FollowAppended();
  // More rows of a read arrived: the count and the scroll bar grow, the lines stay.
  void FollowRowsArrived();
  void FollowDeleted();
  void SyncScrollBar();
  void SetScrollBox(long long nPos);
  void LayoutHeader();
  void UpdateHorizontalRange();
  int DataLeft() const;
  int ColumnLeft(int nCol) const;
  // The column moves to the next or previous displayed one (or the first / last).
  void MoveColumn(int nDelta, bool lToEnd);
  void SetColSel(int nCol);
  void EnsureColumnVisible(int nCol);
  bool IsDisplayed(int nCol) const;
  int DisplayedCount() const;
  void PastEof();
  // A click on screen line nLine: the dataset moves by the lines between.
  void MoveToLine(int nLine);
  // Lines that show a row as the screen stands now.
  int FilledLines() const;
  bool CanWrite() const;
  void StartCellEdit();
  // Moves the current row or column; false for a key that is not a move.
  bool MoveKey(int nKey, bool lCtrl, bool lShift = false);
  // The move itself.
  bool StepKey(int nKey, bool lCtrl);
  // Before a move that selects: an empty selection starts at the current row.
  void BeginSelection();
  // After it: the run from the anchor to the current row becomes the selection (lAdd: is
  // added to it).
  void SelectRun(bool lAdd);
  // Ctrl+click: the current row joins the selection or leaves it, and is the next anchor.
  void ToggleCurrent();
  // The key position of the anchor row now (the current one when it is gone).
  long long AnchorNo();
  // Enter, Insert, Delete, Backspace and Esc.
  KeyAnswer CommandKey(int nKey, bool lCtrl, bool lShift);
  // A printable character: starts a fast edit or extends the incremental search.
  KeyAnswer TypedKey(const QString& cTyped, bool lCtrl);
  void RunSeek();
  void EndSeek();
  bool CurrentColumnEditable() const;
  // The whole current row is highlighted and edited, not one cell.
  bool RowMarquee() const;
  void ClickHeader(int nSection);
  void HeaderMenu(const QPoint& pos);
  void SectionMoved(int nLogical, int nOldVisual, int nNewVisual);
  void SectionResized(int nLogical, int nOldSize, int nNewSize);
  void ScrollAction(int nAction);
  void ScrollBoxDropped();
  void NotifyAccessible();
  // With the focus in the grid, screen readers hear the current cell.
  void AnnounceCurrentCell();

  TDataSet* dataSet_{nullptr};
  QHeaderView* header_{nullptr};
  BrowseHeaderModel* headerModel_{nullptr};
  QLineEdit* editor_{nullptr};
  bool autoOrder_{false};
  bool allowColSwapping_{true};
  bool allowColSizing_{true};
  bool recordSelector_{true};
  bool headerHidden_{false};
  std::optional<bool> vScroll_;
  std::optional<bool> hScroll_;
  std::string seek_;
  QTimer* seekPause_{nullptr};
  // The scroll bar following the rows that arrive.
  std::unique_ptr<PacedUpdate> arrivingBar_;
  int wheelRest_{0};
  // The header is being rebuilt from aCols: its signals are not user actions.
  bool syncingHeader_{false};
  std::string growField_;
  int growFrom_{0};
  bool settingScroll_{false};
  // The rows selected: each key's text (KeyText) to the key.
  std::unordered_map<std::string, Value> selected_;
  Value anchorKey_;
  long long anchorNo_{0};
};

}  // namespace velmor
