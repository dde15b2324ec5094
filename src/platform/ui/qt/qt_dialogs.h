// Message boxes, file choosers and the folder browser of the Qt backend.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui.h"

class QWidget;

namespace ui::qt {

Answer ShowMessageBoxOn(QWidget* owner, std::string_view text, std::string_view caption,
                        BoxKind kind);
bool ChooseFileOn(QWidget* owner, const FileChooser& chooser, std::string* path);
bool BrowseForFolderOn(QWidget* owner, const std::string& title, const std::string& start,
                       std::string* path);

// A filter pair as a Qt name filter, "Description (*.a *.b)": several patterns separated by ';'
// become space separated, "*.*" becomes "*" (on POSIX "*.*" would hide names without a dot), and
// a description that already ends with the patterns in brackets does not get them twice.
QString NameFilter(const FileFilter& filter);
QStringList NameFilters(const std::vector<FileFilter>& filters);
// A saved file's name gets the default extension when it has none (no dot in the name).
std::string WithDefaultSuffix(const std::string& path, const std::string& extension);

// Users get the desktop's own file dialogs; tests switch to Qt's widget dialogs to drive them.
void SetNativeFileDialogs(bool native);

}  // namespace ui::qt
