#pragma once

#include <QString>

namespace glyphpress {

// Where the PNGs of a batch go: the two save options, or neither chosen.
enum class SaveTarget { OutputFolder, BesideSource, Unchosen };

// The PNG path of one source file: the source's name without its last
// extension, plus ".png", in the output folder or beside the source. With
// neither option chosen the previous row's output path stays.
QString outputPathFor(const QString &source, SaveTarget target, const QString &outputFolder, const QString &previous);

// Whether a row's output would be its own source file.
bool isOwnOutput(const QString &source, const QString &output);

} // namespace glyphpress
