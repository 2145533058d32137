#pragma once

#include "app/theme/style_tree.h"

#include <QPalette>
#include <QString>

namespace App {

// What the toolkit gets from a style tree: the root's "Palette" property becomes the application
// palette, every object with a selector one rule of the style sheet. All throw std::runtime_error
// for a tree they cannot express.

QPalette BuildPalette(const TStyleObject& ARoot);
// Images are referred to by their file names inside AImageFolder (see SaveStyleImages).
QString BuildStyleSheet(const TStyleObject& ARoot, const QString& AImageFolder);
// Writes every image of the tree as PNG into AFolder.
void SaveStyleImages(const TStyleObject& ARoot, const QString& AFolder);

} // namespace App
