#include "platform/ui/qt/qt_dialogs.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/ui/chooser_names.h"
#include "platform/ui/qt/qt_focus.h"
#include "platform/ui/qt/qt_text.h"

namespace ui::qt {
namespace {

bool g_nativeFileDialogs = true;

// How often, and how many times, a box asks for the keyboard until it has it.

// The title bar's icon, buttons and margins, in lines of the title font.
constexpr int kTitleBarRoom = 6;

QString FromPath(const std::string& path) {
    return QFile::decodeName(path.c_str());
}
std::string ToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The patterns of a filter, space separated, in Qt's form.
QString NormalPatterns(const QString& patterns) {
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    QStringList parts = patterns.split(separators, Qt::SkipEmptyParts);
    for (QString& p : parts)
        if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
    return parts.join(u' ');
}

// A message box is as wide as its text and buttons need, and the window manager cuts a longer
// caption short ("USB Korvane - Ma..."): the box is widened so that its whole caption shows, with
// room for the title bar's icon and buttons.
void FitCaption(QMessageBox& box) {
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const int wanted =
        metrics.horizontalAdvance(box.windowTitle()) + kTitleBarRoom * metrics.height();
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

Qt::WindowModality ModalityFor(const QWidget* owner) {
    return owner ? Qt::WindowModal : Qt::ApplicationModal;
}

// A file dialog that, given an extension (open choosers), opens a typed name without one by the
// name with the extension when no file has the name as typed. Qt's default suffix would always
// add it, so that an existing file named without an extension could not be opened.
class ChooserDialog : public QFileDialog {
  public:
    ChooserDialog(QWidget* owner, const QString& title, const QString& directory,
                  std::string extension)
        : QFileDialog(owner, title, directory), extension_(std::move(extension)) {}

    // The file the name completed with the extension stands for; empty when the dialog's own
    // choice stands.
    const std::string& Completed() const { return completed_; }

    void accept() override {
        completed_.clear();
        const QStringList files = selectedFiles();
        if (files.size() == 1) {
            const std::string typed = ToPath(files.front());
            const std::string opened = OpenedName(typed, extension_);
            std::error_code error;
            if (opened != typed && std::filesystem::is_regular_file(opened, error)) {
                completed_ = opened;
                QDialog::accept();
                return;
            }
        }
        // The dialog checks that the file exists and says so when it does not.
        QFileDialog::accept();
    }

  private:
    std::string extension_;
    std::string completed_;
};

}  // namespace

void SetNativeFileDialogs(bool native) {
    g_nativeFileDialogs = native;
}

QString NameFilter(const FileFilter& filter) {
    QString patterns = NormalPatterns(QString::fromUtf8(filter.pattern.c_str()));
    if (patterns.isEmpty()) patterns = QStringLiteral("*");
    QString description = QString::fromUtf8(filter.description.c_str()).trimmed();
    if (description.endsWith(u')')) {
        const qsizetype open = description.lastIndexOf(u'(');
        if (open >= 0) {
            QString inner = description.mid(open + 1, description.size() - open - 2);
            // Listed already, perhaps in capitals or with commas: shown once, in Qt's form.
            if (NormalPatterns(inner).compare(patterns, Qt::CaseInsensitive) == 0)
                description = description.left(open).trimmed();
        }
    }
    if (description.isEmpty()) return patterns;
    return description + QStringLiteral(" (") + patterns + u')';
}

QStringList NameFilters(const std::vector<FileFilter>& filters) {
    QStringList out;
    for (const FileFilter& f : filters) out << NameFilter(f);
    return out;
}

std::string WithDefaultSuffix(const std::string& path, const std::string& extension) {
    return SavedName(path, extension);
}

Answer ShowMessageBoxOn(QWidget* owner, std::string_view text, std::string_view caption,
                        BoxKind kind) {
    QMessageBox box(owner);
    box.setWindowModality(ModalityFor(owner));
    box.setWindowTitle(ToDisplay(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(ToDisplay(text));
    switch (kind) {
        case BoxKind::Error:
            box.setIcon(QMessageBox::Critical);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case BoxKind::Plain:
        case BoxKind::PlainError:
            box.setIcon(QMessageBox::NoIcon);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case BoxKind::Information:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case BoxKind::Warning:
            box.setIcon(QMessageBox::Warning);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case BoxKind::YesNo:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case BoxKind::YesNoCancel:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            break;
    }
    FitCaption(box);
    // The box takes the keyboard: Enter, Space and Escape answer it.
    if (!box.defaultButton()) box.setDefaultButton(QMessageBox::Ok);
    ClaimKeyboard(&box);
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Ok:
            return Answer::Ok;
        default:
            break;
    }
    // Closed without a button: the answer that does nothing.
    if (kind == BoxKind::YesNo) return Answer::No;
    if (kind == BoxKind::YesNoCancel) return Answer::Cancel;
    return Answer::Ok;
}

bool ChooseFileOn(QWidget* owner, const FileChooser& chooser, std::string* path) {
    ChooserDialog dialog(owner, ToDisplay(chooser.title), FromPath(chooser.startDirectory),
                         chooser.save ? std::string() : chooser.defaultExtension);
    // Options first: they decide which dialog the properties below apply to.
    dialog.setOption(QFileDialog::DontUseNativeDialog, !g_nativeFileDialogs);
    dialog.setWindowModality(ModalityFor(owner));
    if (chooser.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    const QStringList filters = NameFilters(chooser.filters);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.front());
    }
    // A saved name always gets the default extension when it has none; an open chooser adds it
    // only when no file has the name as typed (ChooserDialog), which Qt's suffix cannot do.
    if (chooser.save && !chooser.defaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromUtf8(chooser.defaultExtension.c_str()));
    if (dialog.exec() != QDialog::Accepted) return false;
    if (!dialog.Completed().empty()) {
        *path = dialog.Completed();
        return true;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return false;
    std::string chosen = ToPath(files.front());
    // Desktop dialogs do not all add the default suffix themselves.
    chosen = chooser.save ? SavedName(chosen, chooser.defaultExtension)
                          : OpenedName(chosen, chooser.defaultExtension);
    *path = chosen;
    return true;
}

bool BrowseForFolderOn(QWidget* owner, const std::string& title, const std::string& start,
                       std::string* path) {
    QFileDialog dialog(owner, ToDisplay(title), FromPath(start));
    dialog.setOption(QFileDialog::DontUseNativeDialog, !g_nativeFileDialogs);
    dialog.setWindowModality(ModalityFor(owner));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList dirs = dialog.selectedFiles();
    if (dirs.isEmpty() || dirs.front().isEmpty()) return false;
    *path = ToPath(dirs.front());
    return true;
}

}  // namespace ui::qt
