#pragma once

#include <QString>

class QWidget;

namespace glyphpress {

// The skin: a Qt style sheet in "x/o.cjs" inside the program folder. None
// ships with the program.

// The skin file of a program folder when the folder holds it as an ordinary
// file; empty otherwise.
QString findSkinFile(const QString &programFolder);

// Applies the skin in its steps: the window and its option buttons, check
// boxes, frames and labels take the palette's button-face colour; the sheet
// is read (raising the read's error); it is applied to the window, with
// relative url() references resolved against the skin file's folder.
void applySkin(QWidget *window, const QString &skinFile);

// A sheet's relative url() references made absolute against folder.
QString resolveSheetUrls(const QString &sheet, const QString &folder);

} // namespace glyphpress
