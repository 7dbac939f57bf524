#include "ui/WindowState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "core/Cp1252.h"
#include "core/Log.h"
#include "platform/files/RegularFile.h"
#include "platform/files/UserFolders.h"

namespace velmor {

namespace {

// The file names what it is and which layout it has, so that a file of another program,
// or of a later velmor that changed the layout, is left alone instead of misread. Entries
// added later are optional within the same version ("maximized"): an earlier velmor reads
// such a file and only passes over what it does not know.
constexpr const char* kFormat = "velmor window state";
constexpr int kVersion = 1;
// A state file is a few hundred bytes; anything much larger is not one.
constexpr qint64 kMaxBytes = 64 * 1024;
// Bounds far beyond any screen: a value outside them was not written by this program.
constexpr int kMaxPixels = 100000;
constexpr int kMinColumnWidth = 10;
// How much of a window must lie on a screen to count as visible there.
constexpr int kVisibleWidth = 64;
constexpr int kVisibleHeight = 32;

void Log(const std::string& cPath, const std::string& cWhat) {
  LOGDEBUG("velmor: window state " + cPath + ": " + cWhat);
}

// A whole number within [nLow, nHigh].
std::optional<int> Whole(const QJsonValue& v, int nLow, int nHigh) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (d != std::floor(d) || d < nLow || d > nHigh) return std::nullopt;
  return static_cast<int>(d);
}

// What is wrong with the file's contents; "" when they are a state of this format, which
// then is in *out.
std::string Parse(const QByteArray& bytes, WindowState* out) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return "damaged, ignored";
  const QJsonObject top = doc.object();
  if (top.value("format").toString() != QLatin1String(kFormat)) return "not a state file, ignored";
  if (top.value("version").toDouble(-1) != kVersion) return "of an unknown version, ignored";

  WindowState state;
  if (top.contains("window")) {
    const QJsonObject w = top.value("window").toObject();
    const auto left = Whole(w.value("left"), -kMaxPixels, kMaxPixels);
    const auto topEdge = Whole(w.value("top"), -kMaxPixels, kMaxPixels);
    const auto width = Whole(w.value("width"), 1, kMaxPixels);
    const auto height = Whole(w.value("height"), 1, kMaxPixels);
    if (!left || !topEdge || !width || !height) return "damaged (window), ignored";
    state.oPlace = QRect(*left, *topEdge, *width, *height);
    if (w.contains("maximized")) {
      if (!w.value("maximized").isBool()) return "damaged (window), ignored";
      state.lMaximized = w.value("maximized").toBool();
    }
  }
  if (top.contains("columns")) {
    if (!top.value("columns").isArray()) return "damaged (columns), ignored";
    std::set<std::string> seen;
    for (const QJsonValue& item : top.value("columns").toArray()) {
      const QJsonObject c = item.toObject();
      bool lOk = false;
      const std::string field = FromUnicode(c.value("field").toString(), &lOk);
      const auto width = Whole(c.value("width"), kMinColumnWidth, kMaxPixels);
      const QJsonValue hidden = c.value("hidden");
      if (!lOk || field.empty() || !width || !seen.insert(field).second ||
          !(hidden.isUndefined() || hidden.isBool()))
        return "damaged (columns), ignored";
      state.aColumns.push_back({field, *width, !hidden.toBool(false)});
    }
  }
  if (top.contains("sort")) {
    const QJsonObject s = top.value("sort").toObject();
    bool lOk = false;
    const std::string field = FromUnicode(s.value("field").toString(), &lOk);
    const QString direction = s.value("direction").toString();
    if (!lOk || field.empty() ||
        (direction != QLatin1String("ascending") && direction != QLatin1String("descending")))
      return "damaged (sort), ignored";
    state.cSortField = field;
    state.nSort = direction == QLatin1String("ascending") ? 1 : -1;
  }
  *out = std::move(state);
  return {};
}

}  // namespace

std::string WindowStatePath(const std::string& cStateHome, const std::string& cHome,
                            const std::string& cApp) {
  const std::string folder = UserAppFolder(cStateHome, cHome, ".local/state", cApp);
  return folder.empty() ? folder : folder + "/window.json";
}

bool PlaceOnScreens(const QRect& oPlace, const QList<QRect>& aScreens) {
  for (const QRect& area : aScreens) {
    const QRect on = oPlace.intersected(area);
    if (on.width() >= std::min(kVisibleWidth, oPlace.width()) &&
        on.height() >= std::min(kVisibleHeight, oPlace.height()))
      return true;
  }
  return false;
}

QRect TitleBarOnScreen(const QRect& oPlace, const QList<QRect>& aScreens) {
  const QRect* best = nullptr;
  long long bestArea = 0;
  for (const QRect& area : aScreens) {
    const QRect on = oPlace.intersected(area);
    const long long size = on.isEmpty() ? 0 : static_cast<long long>(on.width()) * on.height();
    if (size > bestArea) {
      bestArea = size;
      best = &area;
    }
  }
  if (best == nullptr) return oPlace;
  QRect placed = oPlace;
  const int lowest = std::max(best->top(), best->bottom() + 1 - kVisibleHeight);
  placed.moveTop(std::clamp(oPlace.top(), best->top(), lowest));
  return placed;
}

WindowState ReadWindowState(const std::string& cPath, const QList<QRect>& aScreens) {
  WindowState state;
  if (cPath.empty()) return state;
  std::string bytes;
  std::int64_t size = 0;
  FileRefusal why;
  switch (ReadRegularFile(cPath, kMaxBytes, &bytes, &size, &why)) {
    case ReadOutcome::kRead:
      break;
    case ReadOutcome::kTooLarge:
      Log(cPath, "too large for a state file, ignored");
      return state;
    case ReadOutcome::kRefused:
      if (!why.IsMissing()) Log(cPath, "cannot be read (" + FileRefusalText(why) + "), ignored");
      return state;
  }
  const std::string problem = Parse(QByteArray::fromStdString(bytes), &state);
  if (!problem.empty()) {
    Log(cPath, problem);
    return {};
  }
  if (state.oPlace && !PlaceOnScreens(*state.oPlace, aScreens)) {
    Log(cPath, "the window's place is off every screen; it opens centred");
    state.oPlace.reset();
  } else if (state.oPlace) {
    state.oPlace = TitleBarOnScreen(*state.oPlace, aScreens);
  }
  return state;
}

bool WriteWindowState(const std::string& cPath, const WindowState& oState) {
  if (cPath.empty()) return false;
  QJsonObject top;
  top.insert("format", QLatin1String(kFormat));
  top.insert("version", kVersion);
  if (oState.oPlace) {
    const QRect& r = *oState.oPlace;
    QJsonObject window{
        {"left", r.x()}, {"top", r.y()}, {"width", r.width()}, {"height", r.height()}};
    if (oState.lMaximized) window.insert("maximized", true);
    top.insert("window", window);
  }
  QJsonArray columns;
  for (const RememberedColumn& c : oState.aColumns) {
    QJsonObject column{{"field", ToUnicode(c.cField)}, {"width", c.nWidth}};
    // Written only when hidden: a file from before still reads as all columns shown.
    if (!c.lVisible) column.insert("hidden", true);
    columns.append(column);
  }
  top.insert("columns", columns);
  if (!oState.cSortField.empty() && oState.nSort != 0) {
    top.insert("sort", QJsonObject{{"field", ToUnicode(oState.cSortField)},
                                   {"direction", oState.nSort > 0 ? "ascending" : "descending"}});
  }

  const std::string folder = cPath.substr(0, cPath.rfind('/'));
  if (const int error = MakePrivateFolders(folder); error != 0) {
    Log(cPath, "not written, its folder cannot be made (" + std::string(std::strerror(error)) +
                   "); this run is not remembered");
    return false;
  }
  // NOTE: never written in place: a run killed halfway would leave half a file, and the
  // next start would lose what it remembered. Nor through a symlink, which would let
  // whoever placed it choose the file this program overwrites.
  ReplacementFile file(cPath);
  FileRefusal why;
  if (!file.Open(&why) ||
      !file.Write(QJsonDocument(top).toJson(QJsonDocument::Indented).toStdString(), &why) ||
      !file.Commit(&why)) {
    Log(cPath, "not written (" + FileRefusalText(why) + "); this run is not remembered");
    return false;
  }
  return true;
}

}  // namespace velmor
