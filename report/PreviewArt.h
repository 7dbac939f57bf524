#pragma once
// The preview's own artwork: tool-button images and the two zoom cursors, drawn from the
// program's SVG files at the size asked.

#include <QCursor>
#include <QIcon>
#include <QString>

namespace velmor {

// The image "preview-<cName>.svg" of the program's resources as an icon of nSize pixels;
// an empty icon when there is no such image.
QIcon PreviewIcon(const QString& cName, int nSize = 24);

// Magnifier cursors over the page view.
const QCursor& PreviewZoomInCursor();
const QCursor& PreviewZoomOutCursor();

}  // namespace velmor
