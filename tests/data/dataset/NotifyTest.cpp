// What a dataset announces, in which order, to its handlers, its linked edit boxes and its
// grid; and how a data-aware control links, binds, shows and writes back.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DataSetTestSupport.h"

namespace velmor {
namespace {

using testing::ContactsTest;
using testing::EditStandIn;
using testing::GridStandIn;
using testing::Journal;
using testing::MemSource;

// The contact table open, with an edit box bound by name to NOME and a grid. The journal
// gets the dataset's events ("ev ..."), its announcements before a move ("pre <code>
// <param> @<Recno before>") and what the edit box is told after it ("ctl <code> <param1>
// <param2> @<Recno after>").
class Announced : public ContactsTest {
 protected:
  void SetUp() override {
    ContactsTest::SetUp();
    box.SetDataSet(&ds);
    box.SetFieldObject("nome");
    Log(ds.OnOpen, "Open");
    Log(ds.OnClose, "Close");
    Log(ds.OnPreSave, "PreSave");
    Log(ds.OnPreDelete, "PreDelete");
    for (auto [event, name] : {std::pair{&ds.OnPostOpen, "PostOpen"},
                               {&ds.OnPostClose, "PostClose"},
                               {&ds.OnAddNew, "AddNew"},
                               {&ds.OnEdit, "Edit"},
                               {&ds.OnCancel, "Cancel"},
                               {&ds.OnUpdate, "Update"},
                               {&ds.OnPostSave, "PostSave"},
                               {&ds.OnPostDelete, "PostDelete"}}) {
      *event = [this, n = std::string(name)](TDataSet*) { journal.push_back("ev " + n); };
    }
    ds.OnPreChange = [this](TDataSet* d, int nOperation, const Value& p) {
      journal.push_back("pre " + std::to_string(nOperation) + " " + testing::Brief(p) + " @" +
                        std::to_string(d->Recno()));
    };
    ASSERT_TRUE(ds.Open());
  }

  void Log(TDataSet::GuardEvent& event, const char* name) {
    event = [this, n = std::string(name)](TDataSet*) {
      journal.push_back("ev " + n);
      return Value();
    };
  }
  void Clear() {
    journal.clear();
    grid.journal.clear();
    grid.drawLines = 0;
  }
  // The journal's entries of one kind.
  Journal Only(std::string_view kind) const {
    Journal out;
    for (const std::string& e : journal) {
      if (e.starts_with(kind)) out.push_back(e);
    }
    return out;
  }

  Journal journal;
  EditStandIn box{&journal};
  GridStandIn grid{&ds};
};

struct Sequence {
  const char* what;
  std::function<void(TDataSet&)> before;  // not recorded
  std::function<void(TDataSet&)> action;
  Journal expected;
};

void PrintTo(const Sequence& s, std::ostream* os) {
  *os << s.what;
}

class Sequences : public Announced, public ::testing::WithParamInterface<Sequence> {};

TEST_P(Sequences, AreAnnouncedInOrderToHandlersControlsAndTheGrid) {
  const Sequence& s = GetParam();
  if (s.before) s.before(ds);
  Clear();
  s.action(ds);
  EXPECT_EQ(journal, s.expected);
  // The grid is told exactly what the edit box is, and redraws once per move announced.
  EXPECT_EQ(grid.journal, Only("ctl"));
  EXPECT_EQ(grid.drawLines, static_cast<int>(Only("pre").size()));
}

void Row2(TDataSet& ds) {
  ds.GoTo(2);
}

INSTANTIATE_TEST_SUITE_P(
    DataSet, Sequences,
    // Each sequence is judged by what it announces; the operations' answers are checked by the
    // dataset's own tests, so they are dropped here on purpose.
    ::testing::Values(
        Sequence{"Open", [](TDataSet& d) { d.Close(); }, [](TDataSet& d) { static_cast<void>(d.Open()); },
                 {"ev Open", "ev PostOpen"}},
        Sequence{"Skip", nullptr, [](TDataSet& d) { d.Skip(); }, {"pre 4 1 @1", "ctl 4 1 1 @2"}},
        Sequence{"SkipBack", Row2, [](TDataSet& d) { d.Skip(-1); },
                 {"pre 4 -1 @2", "ctl 4 -1 -1 @1"}},
        Sequence{"NSkipPastTheLastRow", nullptr, [](TDataSet& d) { d.nSkip(10); },
                 {"pre 4 10 @1", "ctl 4 10 4 @5"}},
        Sequence{"GoTo", nullptr, [](TDataSet& d) { d.GoTo(3); }, {"pre 2 - @1", "ctl 2 3 - @3"}},
        Sequence{"KeyGoto", nullptr, [](TDataSet& d) { d.KeyGoto(4); },
                 {"pre 3 - @1", "ctl 3 4 - @4"}},
        Sequence{"GoBottomGoTop", nullptr,
                 [](TDataSet& d) {
                   d.GoBottom();
                   d.GoTop();
                 },
                 {"pre 1 - @1", "ctl 1 - - @5", "pre 0 - @5", "ctl 0 - - @1"}},
        Sequence{"AddNewUpdate", nullptr,
                 [](TDataSet& d) {
                   static_cast<void>(d.AddNew());
                   d.Put("NOME", "FABI");
                   static_cast<void>(d.Update());
                 },
                 {"ev AddNew", "ev Update", "ev PreSave", "ev PostSave", "ctl 8 6 1 @6"}},
        Sequence{"EditCancel", Row2,
                 [](TDataSet& d) {
                   static_cast<void>(d.Edit());
                   d.Cancel();
                 },
                 {"ev Edit", "ev Cancel", "ctl 10 2 - @2"}},
        Sequence{"EditUpdate", Row2,
                 [](TDataSet& d) {
                   static_cast<void>(d.Edit());
                   d.Put("NOME", "BETE");
                   static_cast<void>(d.Update());
                 },
                 {"ev Edit", "ev Update", "ev PreSave", "ev PostSave", "ctl 10 2 - @2"}},
        Sequence{"EditMoveUpdate", Row2,
                 [](TDataSet& d) {
                   static_cast<void>(d.Edit());
                   d.Skip();
                   static_cast<void>(d.Update());  // refused: cancelled back on row 2, silently moved
                 },
                 {"ev Edit", "pre 4 1 @2", "ctl 4 1 1 @3", "ev Cancel", "ctl 10 2 - @2"}},
        Sequence{"Delete", Row2, [](TDataSet& d) { static_cast<void>(d.Delete()); },
                 {"ev PreDelete", "pre 9 2 @2", "ctl 9 2 2 @2", "ev PostDelete"}},
        Sequence{"DeleteTheLastRow", [](TDataSet& d) { d.GoTo(5); },
                 [](TDataSet& d) { static_cast<void>(d.Delete()); },
                 {"ev PreDelete", "pre 9 5 @5", "ctl 9 5 5 @5", "ev PostDelete"}},
        Sequence{"Refresh", [](TDataSet& d) { d.GoTo(3); }, [](TDataSet& d) { d.Refresh(); },
                 {"ctl 12 - - @3"}},
        Sequence{"RefreshFromTheTop", [](TDataSet& d) { d.GoTo(3); },
                 [](TDataSet& d) { d.Refresh(true); }, {"ctl 13 - - @3"}},
        Sequence{"RefreshCurrent", [](TDataSet& d) { d.GoTo(3); },
                 [](TDataSet& d) { d.RefreshCurrent(); }, {"ctl 14 - - @3"}},
        Sequence{"Sort", Row2, [](TDataSet& d) { static_cast<void>(d.Sort("NOME DESC")); },
                 {"pre 0 - @2", "ctl 0 - - @1", "ctl 11 - - @1"}},
        Sequence{"SortKeepingThePosition", Row2, [](TDataSet& d) { static_cast<void>(d.Sort("NOME DESC", false)); },
                 {"pre 2 - @2", "ctl 2 2 - @2", "ctl 11 - - @2"}},
        Sequence{"Filter", [](TDataSet& d) { d.GoTo(3); },
                 [](TDataSet& d) { d.Filter("NOME=DANI"); },
                 {"pre 0 - @1", "ctl 0 - - @1", "ctl 11 - - @1"}},
        Sequence{"FilterSilently", nullptr, [](TDataSet& d) { d.Filter("NOME=DANI", true, false); },
                 {}},
        Sequence{"Locate", nullptr, [](TDataSet& d) { static_cast<void>(d.Locate("NOME=CAIO")); },
                 {"pre 6 NOME=CAIO @1", "pre 2 - @1", "ctl 2 3 - @3", "ctl 6 NOME=CAIO T @3"}},
        Sequence{"LocateNothing", nullptr, [](TDataSet& d) { static_cast<void>(d.Locate("NOME=ZECA")); },
                 {"pre 6 NOME=ZECA @1", "pre 2 - @1", "ctl 2 6 - @6", "ctl 6 NOME=ZECA F @6"}},
        Sequence{"FastAddNewFastUpdate", nullptr,
                 [](TDataSet& d) {
                   static_cast<void>(d.FastAddNew());
                   d.Put("NOME", "FABI");
                   static_cast<void>(d.FastUpdate());
                 },
                 {}},
        Sequence{"FastEditFastCancelFastDelete", Row2,
                 [](TDataSet& d) {
                   static_cast<void>(d.FastEdit());
                   d.FastCancel();
                   static_cast<void>(d.FastDelete());
                 },
                 {}},
        Sequence{"ReportWalk", Row2,
                 [](TDataSet& d) {
                   d.SaveState(true);
                   for (d.GoTop(); !d.Eof(); d.Skip()) {
                   }
                   d.RestoreState(true);
                 },
                 {}},
        Sequence{"SilencedButForcedRefresh", nullptr,
                 [](TDataSet& d) {
                   d.lUpdLinked = false;
                   d.Skip();
                   d.UpdateControls(notify::kSkip, Value(1), Value(1));
                   d.UpdateControls();  // no code: told whatever lUpdLinked says
                 },
                 {"ctl 11 - - @2"}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.what); });

using Controls = Announced;

TEST_F(Controls, FastOperationsTouchNoControl) {
  const int shows = box.shows;
  box.readOnly = true;
  ASSERT_TRUE(ds.FastAddNew());
  ds.Put("NOME", "FABI");
  ASSERT_TRUE(ds.FastUpdate());
  EXPECT_EQ(box.shows, shows);
  EXPECT_TRUE(box.readOnly);
  EXPECT_EQ(ds.RecCount(), 6);
}

TEST_F(Controls, ANameBindsOnceTheDatasetHasTheField) {
  // Bound by the lower-case name before the dataset opened, the box shows the first row.
  ASSERT_EQ(box.oDataField(), ds.FieldByPos(2));
  EXPECT_EQ(box.shown.Text(), "ANA");

  ASSERT_TRUE(ds.Close());
  EXPECT_EQ(box.oDataField(), nullptr);
  EXPECT_EQ(box.cDataField(), "NOME");
  EXPECT_EQ(grid.resets, 1);
  EXPECT_EQ(grid.refreshes, std::vector<bool>{true});

  ASSERT_TRUE(ds.Open());
  EXPECT_EQ(box.oDataField(), ds.FieldByPos(2));
  EXPECT_EQ(grid.opened, 2);

  // A name that is no field waits; a calculated field of that name binds it.
  EditStandIn title;
  title.SetDataSet(&ds);
  title.SetFieldObject("cTitulo");
  EXPECT_EQ(title.oDataField(), nullptr);
  TDataField* calc = ds.AddCalcField("CTITULO", [](TDataField*) { return Value("Sr."); });
  EXPECT_EQ(title.oDataField(), calc);
  EXPECT_EQ(title.shown.Text(), "Sr.");
  EXPECT_EQ(grid.binds, 1);
}

TEST_F(Controls, TypingWhileEditingWritesAtOnceWithoutEchoAndUpdateLocks) {
  EditStandIn twin;  // a second box on the same field, showing only
  twin.lAutoSave = false;
  twin.SetDataSet(&ds);
  twin.SetFieldObject("NOME");
  EditStandIn code;
  code.lEditable = false;
  code.SetDataSet(&ds);
  code.SetFieldObject("CODIGO");

  ds.GoTo(2);
  ASSERT_TRUE(ds.Edit());
  EXPECT_FALSE(box.readOnly);
  EXPECT_TRUE(code.readOnly);  // UnLock keeps a box that may not edit read-only
  EXPECT_EQ(twin.shown.Text(), "BIA");

  box.Type(Value("BEATRIZ"));
  EXPECT_EQ(NameAt(2), "BEATRIZ");
  EXPECT_EQ(twin.shown.Text(), "BIA");  // not echoed

  ds.Put("NOME", "BETE");  // written by code: the first box of the field shows it
  EXPECT_EQ(box.shown.Text(), "BETE");
  EXPECT_EQ(twin.shown.Text(), "BIA");
  ds.FieldPut(2, Value("BEA"), true);  // lNoControls
  EXPECT_EQ(box.shown.Text(), "BETE");

  box.Type(Value("BEATRIZ"));
  ASSERT_TRUE(ds.Update());  // the boxes write once more, then are locked
  EXPECT_EQ(NameAt(2), "BEATRIZ");
  EXPECT_TRUE(box.readOnly);
  EXPECT_TRUE(twin.readOnly);
  EXPECT_EQ(twin.shown.Text(), "BEATRIZ");

  // Browsing: what the box shows follows the row; typing writes nothing.
  ds.Skip();
  EXPECT_EQ(box.shown.Text(), "CAIO");
  box.Type(Value("X"));
  EXPECT_EQ(NameAt(3), "CAIO");
}

TEST_F(Controls, TheBoxKeepsWhatItShowsWhileTheDatasetAppends) {
  ASSERT_TRUE(ds.AddNew());
  EXPECT_EQ(box.shown, Value(""));  // GetData: the new row's default
  box.Type(Value("FABI"));
  EXPECT_EQ(ds.aRecord()[2].Text(), "FABI");
  ds.Skip();  // announced while appending: the box keeps its text
  EXPECT_EQ(box.shown.Text(), "FABI");
  ASSERT_TRUE(ds.Cancel());
}

TEST_F(Controls, ControlsOfAClosedDialogAreDroppedAfterTheSave) {
  EditStandIn dialogName, dialogCode;
  dialogName.SetDataSet(&ds);
  dialogName.SetFieldObject("nome");
  dialogCode.SetDataSet(&ds);
  dialogCode.SetFieldObject("codigo");
  EXPECT_FALSE(ds.AddLinkedControl(&dialogName));  // already there

  ASSERT_TRUE(ds.AddNew());
  dialogName.Type(Value("FABI"));
  dialogName.window = dialogCode.window = 0;  // the dialog closed
  ASSERT_TRUE(ds.Update());
  EXPECT_EQ(ds.aLinkedControls(), std::vector<TDataControl*>{&box});
  EXPECT_EQ(dialogName.oDataSet(), nullptr);
  EXPECT_EQ(dialogName.cDataField(), "NOME");
  EXPECT_EQ(NameAt(6), "FABI");

  const int shows = dialogName.shows;
  ds.GoTop();
  EXPECT_EQ(dialogName.shows, shows);
  EXPECT_FALSE(ds.DelLinkedControl(&dialogName));
}

TEST_F(Controls, AValueTheControlCannotShowRefusesTheBinding) {
  EditStandIn textOnly;
  textOnly.accepts = 'C';
  textOnly.SetDataSet(&ds);
  textOnly.SetFieldObject("CODIGO");
  EXPECT_TRUE(output.Logged("QUINTOR Warning: Incorrect type on field CODIGO, type: N"));
  EXPECT_EQ(textOnly.oDataField(), nullptr);
  EXPECT_EQ(textOnly.cDataField(), "");

  // A box without a field says so when the dataset asks it for data.
  EditStandIn waiting;
  waiting.SetDataSet(&ds);
  waiting.SetFieldObject("Telefone");
  ASSERT_TRUE(ds.Edit());
  EXPECT_TRUE(
      output.Logged("QUINTOR: TEDITSTANDIN:oDataField is not a valid TDataField Object (NIL)"));
  EXPECT_TRUE(output.Logged(
      "QUINTOR: TEDITSTANDIN:oDataField is not a valid TDataField Object (Telefone)"));
}

TEST_F(Controls, WhicheverSideGoesFirstTheOtherIsUnbound) {
  {
    EditStandIn shortLived;
    shortLived.SetDataSet(&ds);
    EXPECT_EQ(ds.aLinkedControls().size(), 2u);
  }
  EXPECT_EQ(ds.aLinkedControls(), std::vector<TDataControl*>{&box});

  MemSource other;
  testing::FillContacts(*other.table, {"ZECA"});
  auto doomed = std::make_unique<TDataSet>();
  doomed->Create(&other, "Contatos");
  ASSERT_TRUE(doomed->Open());
  EditStandIn edit;
  edit.SetDataSet(doomed.get());
  edit.SetFieldObject("NOME");
  GridStandIn itsGrid(doomed.get());
  doomed.reset();
  EXPECT_EQ(edit.oDataSet(), nullptr);
  EXPECT_EQ(edit.oDataField(), nullptr);
  EXPECT_EQ(edit.cDataField(), "NOME");
  EXPECT_EQ(itsGrid.gone, 1);
}

TEST_F(Controls, KeepingTheLinkWhileEditingChangesNothing) {
  ASSERT_TRUE(ds.Edit());
  box.SetDataSet(nullptr, true);
  EXPECT_EQ(box.oDataSet(), &ds);
  ASSERT_TRUE(ds.Cancel());
  box.SetDataSet(nullptr, true);
  EXPECT_EQ(box.oDataSet(), nullptr);
  EXPECT_TRUE(ds.aLinkedControls().empty());
}

// Each code's reader fills its members from the parameters that code carries, in order:
// a reader that took the other parameter would make the grid act on the wrong value.
TEST(NoticeReaders, FillEachMemberFromTheParameterItsCodeCarries) {
  const Value three(3), seven(7), yes(true), no(false), expr("NOME = 'ANA'");
  EXPECT_EQ(notify::GoTo::Read(three, seven).nRecno, 3);
  EXPECT_EQ(notify::KeyGoto::Read(three, seven).nKeyNo, 3);
  EXPECT_EQ(notify::RowChanged::Read(three, seven).nRecno, 3);
  const notify::Skip skip = notify::Skip::Read(Value(-5), three);
  EXPECT_EQ(skip.nAsked, -5);
  EXPECT_EQ(skip.nMoved, 3);
  EXPECT_TRUE(notify::Search::Read(no, yes).lFound);
  EXPECT_FALSE(notify::Search::Read(yes, no).lFound);
  const notify::Locate locate = notify::Locate::Read(expr, yes);
  EXPECT_EQ(locate.cExpr, "NOME = 'ANA'");
  EXPECT_TRUE(locate.lFound);
  EXPECT_TRUE(notify::Redraw::Read(yes, no).lRefresh);
  EXPECT_FALSE(notify::Redraw::Read(no, yes).lRefresh);
  const notify::Appended appended = notify::Appended::Read(three, seven);
  EXPECT_EQ(appended.nRecno, 3);
  EXPECT_EQ(appended.nRecnoBefore, 7);
  const notify::Deleted deleted = notify::Deleted::Read(three, seven);
  EXPECT_EQ(deleted.nRecno, 3);
  EXPECT_EQ(deleted.nDeletedRecno, 7);
}

}  // namespace
}  // namespace velmor
