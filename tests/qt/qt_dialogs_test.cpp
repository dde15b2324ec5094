// Message boxes and file choosers of the Qt backend.
#include <QAbstractButton>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <filesystem>
#include <fstream>

#include "platform/ui/qt/qt_dialogs.h"
#include "qt_test_support.h"

using namespace ui;
using namespace qt_test;
using ui::qt::WindowWidget;

namespace {

// Checks the Qt message boxes, file choosers and folder browser through the widgets they really
// show. Because the calls under test block until their dialog closes, each test first registers a
// handler with WhenShown, then makes the call. The handler inspects the widget and ends it with a
// click, an accept or a reject, which lets the call return an answer or a path for the test to
// compare. The filter and suffix rules are also tested as plain functions, without a dialog. The
// chooser tests share a fixture that makes a small directory of known files and removes it
// afterwards.
struct BoxCase {
    const char* name;
    BoxKind kind;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton press;
    Answer answer;
};

// YesNoCancel has two rows, so that the result is shown to follow the pressed button and not just
// the kind of box.
const BoxCase kBoxes[] = {
    {"Error", BoxKind::Error, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, Answer::Ok},
    {"Plain", BoxKind::Plain, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, Answer::Ok},
    {"Information", BoxKind::Information, QMessageBox::Information, QMessageBox::Ok,
     QMessageBox::Ok, Answer::Ok},
    {"Warning", BoxKind::Warning, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok,
     Answer::Ok},
    {"YesNo", BoxKind::YesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
     QMessageBox::No, Answer::No},
    {"YesNoCancel", BoxKind::YesNoCancel, QMessageBox::Question,
     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel, Answer::Cancel},
    {"YesNoCancelYes", BoxKind::YesNoCancel, QMessageBox::Question,
     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, Answer::Yes},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of BoxCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class MessageBoxTest : public QtTest, public testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxTest, HasTheKindsIconAndButtonsAndReturnsThePressedOne) {
    const BoxCase& c = GetParam();
    Window owner = Open({960, "Owner", 120, 40, "MS Sans Serif", 8, kTitleBar, {}});
    // Set by the handler and checked after the call, so a handler that did not run fails the test
    // instead of skipping its expectations unnoticed.
    bool seen = false;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->standardButtons(), c.buttons);
        EXPECT_EQ(box->windowTitle(), "USB Korvane");
        EXPECT_EQ(box->text(), "Line one\n<Line two>");
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->parentWidget(), WindowWidget(owner));
        ScreenshotWidget(box, std::string("box_") + c.name);
        // The click is what ends the box; without it the MessageBox call below would go on
        // waiting.
        box->button(c.press)->click();
    });
    // The \r\n must reach the widget as a single \n, and the angle brackets must show as typed,
    // which is why the handler also asks for the PlainText format.
    EXPECT_EQ(MessageBox(owner, "Line one\r\n<Line two>", "USB Korvane", c.kind), c.answer);
    EXPECT_TRUE(seen);
}

// The row's name becomes part of the test's name, so names must be unique and made of letters and
// digits: hence YesNoCancelYes beside YesNoCancel.
INSTANTIATE_TEST_SUITE_P(Qt, MessageBoxTest, testing::ValuesIn(kBoxes),
                         [](const testing::TestParamInfo<BoxCase>& i) { return i.param.name; });

using QtMessageBoxes = QtTest;

// The window manager cuts a caption longer than the box: a short question still shows the whole
// caption, with room for the title bar's icon and buttons.
TEST_F(QtMessageBoxes, AreWideEnoughForTheirWholeCaption) {
    for (const char* caption : {"USB Korvane - Make .NES", "USB Korvane - Make .UNIF"}) {
        int needed = 0, width = 0;
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            QFont bold = box->font();
            bold.setBold(true);
            QFontMetrics metrics(bold);
            // The caption is measured in bold, plus four line heights for the icon and buttons:
            // with a line height of 16, that is 64 pixels on top of the text.
            needed = metrics.horizontalAdvance(caption) + 4 * metrics.height();
            width = box->width();
            if (std::string(caption).find("NES") != std::string::npos)
                ScreenshotWidget(box, "message_box_caption");
            box->button(QMessageBox::Yes)->click();
        });
        // The question is much shorter than the captions, so a box sized by its text alone would
        // come out too narrow.
        EXPECT_EQ(MessageBox(kNoWindow, "4-screen VRAM?", caption, BoxKind::YesNo), Answer::Yes);
        EXPECT_GE(width, needed) << caption;
    }
}

// The pattern field decides the result. A pattern list in brackets at the end of the description
// is replaced by it, semicolons become spaces and *.* becomes *. Brackets that hold no pattern, as
// in "Text (plain)", stay, and an empty description leaves the bare pattern.
TEST(QtFileFilters, PairsBecomeQtNameFilters) {
    struct Row {
        FileFilter filter;
        const char* expected;
    } rows[] = {
        {{"USB Korvane Plugins (*.bin)", "*.bin"}, "USB Korvane Plugins (*.bin)"},
        {{"iNES ROM Images", "*.nes"}, "iNES ROM Images (*.nes)"},
        {{"ROM images (*.nes;*.unf)", "*.nes;*.unf"}, "ROM images (*.nes *.unf)"},
        {{"ROM images", "*.nes; *.unf"}, "ROM images (*.nes *.unf)"},
        {{"All Files (*.*)", "*.*"}, "All Files (*)"},
        {{"Text (plain)", "*.txt"}, "Text (plain) (*.txt)"},
        {{"UNIF Files (*.UNIF,*.UNF)", "*.unif;*.unf"}, "UNIF Files (*.unif *.unf)"},
        {{"PRG data (*.PRG)", "*.prg"}, "PRG data (*.prg)"},
        {{"", "*.asm"}, "*.asm"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ui::qt::NameFilter(r.filter).toStdString(), r.expected) << r.filter.description;
}

// Only the last part of the path counts: the dot in v1.0 does not stop listing from becoming
// listing.asm. A leading dot, as in .hidden, counts as a suffix, and an empty extension adds
// nothing, not even a dot.
TEST(QtFileFilters, DefaultSuffixGoesOnlyOnNamesWithoutOne) {
    struct Row {
        const char* path;
        const char* extension;
        const char* expected;
    } rows[] = {
        {"/t/listing", "asm", "/t/listing.asm"},
        {"/t/listing.txt", "asm", "/t/listing.txt"},
        {"/t/v1.0/listing", "asm", "/t/v1.0/listing.asm"},
        {"/t/listing", "", "/t/listing"},
        {"/t/.hidden", "asm", "/t/.hidden"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ui::qt::WithDefaultSuffix(r.path, r.extension), r.expected) << r.path;
}

// Types a name into a chooser's name field, as the user does. (selectFile leaves the field as it
// is while the field has the keyboard focus, which the shown chooser gives it sooner or later:
// a name chosen that way was lost now and then.)
void TypeName(QFileDialog* d, const QString& name) {
    // This is the object name inside Qt's own file dialog; a native system dialog has no such
    // child, and the check below would fail.
    auto* field = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(name);
}

void TypeAndAccept(QFileDialog* d, const QString& name) {
    TypeName(d, name);
    // QFileDialog makes accept() protected while QDialog has it public, hence the cast. The call
    // is virtual, so the file dialog's own checks of the name still run.
    static_cast<QDialog*>(d)->accept();
}

class QtFileChooser : public QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("korvane_qt_chooser_" + std::to_string(::getpid()));
        // Creates the parent directory too, so it has to come before the two files are written.
        std::filesystem::create_directories(dir_ / "sub");
        std::ofstream(dir_ / "old.asm") << "old";
        std::ofstream(dir_ / "plug.bin") << "plug";
    }
    void TearDown() override {
        QtTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::string Dir() const { return dir_.string(); }
    std::filesystem::path dir_;
};

TEST_F(QtFileChooser, SaveSelectsTheFirstFilterAddsTheSuffixAndNeverAsksToReplace) {
    Window owner = Open({961, "Owner", 120, 40, "MS Sans Serif", 8, kTitleBar, {}});
    // The last field selects saving (true) or opening (false), and "asm" is the suffix given to
    // names typed without one.
    FileChooser chooser{owner, {{"Assembly listing (*.asm)", "*.asm"}, {"All Files (*.*)", "*.*"}},
                        Dir(), "Save the listing",
                        "asm", true};
    // "old" becomes old.asm, which SetUp created, so this row is the one that would bring up a
    // question about replacing.
    struct Row {
        const char* typed;
        const char* expected;
    } rows[] = {{"listing", "listing.asm"}, {"old", "old.asm"}, {"notes.txt", "notes.txt"}};
    for (const Row& r : rows) {
        WhenShown<QFileDialog>([&](QFileDialog* d) {
            EXPECT_EQ(d->nameFilters(), QStringList({"Assembly listing (*.asm)", "All Files (*)"}));
            EXPECT_EQ(d->selectedNameFilter(), "Assembly listing (*.asm)");
            EXPECT_EQ(d->defaultSuffix(), "asm");
            EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
            EXPECT_EQ(d->windowTitle(), "Save the listing");
            EXPECT_EQ(d->parentWidget(), WindowWidget(owner));
            TypeAndAccept(d, r.typed);
        });
        NoMessageBox noQuestion;  // replacing old.asm must not ask
        std::string path;
        ASSERT_TRUE(ChooseFile(chooser, &path)) << r.typed;
        EXPECT_EQ(path, (dir_ / r.expected).string());
    }
}

TEST_F(QtFileChooser, OpenAcceptsOnlyAFileThatExists) {
    FileChooser chooser{kNoWindow, {{"USB Korvane Plugins (*.bin)", "*.bin"}},
                        Dir(),     "Select a plugin",
                        "bin",     false};
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(d->selectedNameFilter(), "USB Korvane Plugins (*.bin)");
        // A name that does not exist is refused and the chooser stays open.
        WhenShown<QMessageBox>([d](QMessageBox* box) {
            box->button(QMessageBox::Ok)->click();
            EXPECT_TRUE(d->isVisible());
            TypeAndAccept(d, "plug.bin");
        });
        // accept() brings up the refusal box from within this call, so the inner handler has to be
        // registered first. It closes the box and then accepts plug.bin in the same chooser.
        TypeAndAccept(d, "missing.bin");
    });
    std::string path;
    ASSERT_TRUE(ChooseFile(chooser, &path));
    EXPECT_EQ(path, (dir_ / "plug.bin").string());

    // A name typed without an extension is the file of that name when there is one (Disassemble
    // asks with "*", RAM Cart with "nes"), else the name with the default extension.
    std::ofstream(dir_ / "code") << "code";
    // With both code and code.bin present, typing "code" with the default "bin" must still open
    // code. For "plug" there is no file of that exact name, so plug.bin is opened.
    std::ofstream(dir_ / "code.bin") << "other";
    struct Row {
        const char* typed;
        const char* extension;
        const char* opened;
    } rows[] = {{"code", "*", "code"}, {"code", "bin", "code"}, {"plug", "bin", "plug.bin"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.typed) + " with " + r.extension);
        FileChooser any{kNoWindow,   {{"6502 Binary Data (*.*)", "*.*"}},
                        Dir(),       "Select code segment",
                        r.extension, false};
        WhenShown<QFileDialog>([&](QFileDialog* d) {
            // Lives until the handler ends and so covers the accept call, where a refusal would
            // appear.
            NoMessageBox noRefusal;
            TypeAndAccept(d, r.typed);
        });
        ASSERT_TRUE(ChooseFile(any, &path));
        EXPECT_EQ(path, (dir_ / r.opened).string());
    }

    // Neither the name as typed nor with the extension: refused, and the chooser stays open.
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        WhenShown<QMessageBox>([d](QMessageBox* box) {
            box->button(QMessageBox::Ok)->click();
            EXPECT_TRUE(d->isVisible());
            // Rejecting is the way out here, since no valid name follows; ChooseFile then returns
            // false.
            d->reject();
        });
        TypeAndAccept(d, "missing");
    });
    EXPECT_FALSE(ChooseFile(chooser, &path));

    // Cancel: false and no path.
    WhenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    // A leftover value shows that cancelling clears the path and does not merely leave it alone.
    path = "stale";
    EXPECT_FALSE(ChooseFile(chooser, &path));
    EXPECT_EQ(path, "");
}

TEST_F(QtFileChooser, FolderBrowserPicksADirectory) {
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(d->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(d->windowTitle(), "Select the output directory");
        // The name is relative to Dir(), the directory in which the browser starts.
        TypeAndAccept(d, "sub");
    });
    std::string path;
    ASSERT_TRUE(BrowseForFolder(kNoWindow, "Select the output directory", Dir(), &path));
    // Compared as paths, element by element, so a doubled separator would make no difference.
    EXPECT_EQ(std::filesystem::path(path), dir_ / "sub");
}

}  // namespace
