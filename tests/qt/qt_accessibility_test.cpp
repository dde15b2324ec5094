// The client's windows as assistive tools (screen readers, dictation, automation) see and use
// them: every control has a name of its own, and a text set or a box toggled through the
// accessibility interface is what the dialog takes.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <set>

#include "dialogs/plugin_selector.h"
#include "dialogs/prompts.h"
#include "dialogs/status_window.h"
#include "harness.h"
#include "qt_test_support.h"
#include "shell/shell_commands.h"
#include "state/catalogue.h"
#include "state/settings.h"

using namespace ui;
using namespace qt_test;
using ui::qt::ControlWidget;
using ui::qt::WindowWidget;

namespace {

// The resource under which WhenModal catches the dialog that CMD_OPTIONS opens.
constexpr int kOptions = 106;

class QtAccessibility : public QtTest {
  protected:
    // The test framework builds a new fixture for each test, so each one starts with its own
    // program directory. As a member of the derived class, it is built after the QtTest base and
    // destroyed before it.
    harness::Harness h;
};

// Uses EXPECT because the fatal ASSERT macros need a void function; a null result therefore
// reaches the caller, which has to check it. Qt owns the interface, so it must not be deleted.
QAccessibleInterface* Accessible(QWidget* widget) {
    QAccessibleInterface* a = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    EXPECT_NE(a, nullptr);
    return a;
}

// A missing interface gives an empty name, so the caller's comparison fails instead of the test
// crashing.
std::string NameOf(QWidget* widget) {
    QAccessibleInterface* a = Accessible(widget);
    return a ? a->text(QAccessible::Name).toStdString() : std::string();
}

// What a tool does: an action by its name (press, toggle) on a control.
void Act(Window w, int id, const QString& action) {
    QAccessibleInterface* a = Accessible(ControlWidget(w, id));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->actionInterface(), nullptr);
    // doAction returns nothing, so an action the control lacks has to be caught before the call. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(a->actionInterface()->actionNames().contains(action)) << id;
    a->actionInterface()->doAction(action);
}

// The status window is modeless, so the test looks at it directly between OpenStatus and
// CloseStatus, with no modal callback.
TEST_F(QtAccessibility, TheStatusWindowItsListAndItsProgressBarHaveNames) {
    OpenStatus(kNoWindow);
    ASSERT_NE(DlgStatus, kNoWindow);
    EXPECT_EQ(NameOf(WindowWidget(DlgStatus)), "USB Korvane status");
    EXPECT_EQ(NameOf(ControlWidget(DlgStatus, status_ids::kList)), "Status messages");
    EXPECT_EQ(NameOf(ControlWidget(DlgStatus, status_ids::kProgress)), "Upload/Download Progress");
    EXPECT_EQ(NameOf(ControlWidget(DlgStatus, status_ids::kOk)), "OK");
    CloseStatus();
}

TEST_F(QtAccessibility, SelectorListsAreNamedByTheirLabelsWhichAreTheirBuddies) {
    h.WriteCatalogue();
    ASSERT_TRUE(BuildCatalogue(h.PathOf("mappers.dat"), nullptr));
    // Registered before PromptPlugin, which does not return until the callback has ended the
    // dialog.
    WhenModal(plugin_ids::kResource, [](Window w) {
        QWidget* categories = ControlWidget(w, plugin_ids::kCategories);
        QWidget* plugins = ControlWidget(w, plugin_ids::kPlugins);
        EXPECT_EQ(NameOf(categories), "Category");
        EXPECT_EQ(NameOf(plugins), "Plugin");
        // Keyed by the label's visible text, which keeps the colon that the accessible name drops.
        // A label that is missing yields a null buddy and fails the comparison.
        std::map<QString, QWidget*> buddies;
        for (QLabel* label : WindowWidget(w)->findChildren<QLabel*>())
            buddies[label->text()] = label->buddy();
        EXPECT_EQ(buddies["Category:"], categories);
        EXPECT_EQ(buddies["Plugin:"], plugins);
        // Ends the dialog without a choice, which is why PromptPlugin is expected to return
        // nullptr.
        EndDialog(w, 0);
    });
    EXPECT_EQ(PromptPlugin(0), nullptr);
}

// The answer field is named by the question; a text set through the interface is the answer.
TEST_F(QtAccessibility, PromptAnswerIsNamedByTheQuestionAndTakesATextSetByATool) {
    // The two cases cover both ways a tool can enter text: replacing the whole value, and
    // inserting at a position. The second also shows that the question's closing colon is not part
    // of the name.
    struct Case {
        const char* question;
        const char* name;
        std::function<void(QAccessibleInterface*)> set;
        const char* answer;
    } cases[] = {
        {"Choose a ROM filename (omit extension)", "Choose a ROM filename (omit extension)",
         [](QAccessibleInterface* a) { a->setText(QAccessible::Value, "dictated"); }, "dictated"},
        {"Enter mapper number:", "Enter mapper number",
         [](QAccessibleInterface* a) {
             // Inserting "4" at 0 and then "2" at 1 gives "42"; the second position counts the
             // character already there.
             ASSERT_NE(a->editableTextInterface(), nullptr);
             a->editableTextInterface()->insertText(0, "4");
             a->editableTextInterface()->insertText(1, "2");
         },
         "42"},
    };
    for (const Case& c : cases) {
        // The question travels in a global, so it has to be set before Prompt opens the dialog.
        PromptTitle = c.question;
        // Capturing c by reference works because Prompt runs the callback and returns before the
        // loop moves on.
        WhenModal(prompt_ids::kShort, [&](Window w) {
            auto* field = qobject_cast<QLineEdit*>(ControlWidget(w, prompt_ids::kAnswer));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(NameOf(field), c.name);
            c.set(Accessible(field));
            EXPECT_EQ(field->text().toStdString(), c.answer);
            Act(w, prompt_ids::kOk, QAccessibleActionInterface::pressAction());
        });
        EXPECT_EQ(Prompt(kNoWindow), 1) << c.question;
        EXPECT_EQ(PromptResult, c.answer);
    }
}

// Each "..." button of Options says what it browses for; a check box toggled and a field set
// through the interface are what OK stores.
TEST_F(QtAccessibility, OptionsNamesItsButtonsAndStoresWhatAToolChanged) {
    Path_MAIN = h.Dir();
    Path_PRG = h.Dir() + "Parts/";
    // The two flags start opposite to what is expected at the end, so each toggle has to show:
    // SaveCRC goes from 0 to 1 and SaveFiles from 1 to 0.
    SaveCRC = 0;
    SaveFiles = 1;
    WhenModal(kOptions, [](Window w) {
        const std::pair<int, const char*> buttons[] = {
            {1030, "Browse for the PRG data directory"},
            {1032, "Browse for the CHR data directory"},
            {1034, "Browse for the WRAM data directory"},
            {1036, "Browse for the NES files directory"},
            {1038, "Browse for the CRC info directory"},
            {1040, "Browse for the NSF files directory"},
            {1042, "Browse for the Plugins directory"},
            {1202, "Browse for the cartridge image"},
        };
        for (const auto& [id, name] : buttons) EXPECT_EQ(NameOf(ControlWidget(w, id)), name);
        EXPECT_EQ(NameOf(ControlWidget(w, 1029)), "PRG data");
        EXPECT_EQ(NameOf(ControlWidget(w, 1201)), "Cartridge");

        Act(w, 1027, QAccessibleActionInterface::toggleAction());  // Save CRC-32 on
        Act(w, 1028, QAccessibleActionInterface::toggleAction());  // Save PRG and CHR off
        // Set without a closing slash, while the stored path is expected to have one: "/srv/dumps"
        // becomes "/srv/dumps/".
        Accessible(ControlWidget(w, 1029))->setText(QAccessible::Value, "/srv/dumps");
        Act(w, 1, QAccessibleActionInterface::pressAction());
    });
    // The settings are compared only after the command has returned, so they show what OK stored
    // and not what the open dialog held.
    EXPECT_EQ(CMD_OPTIONS(), 1);
    EXPECT_EQ(SaveCRC, 1);
    EXPECT_EQ(SaveFiles, 0);
    EXPECT_EQ(Path_PRG, "/srv/dumps/");
}

}  // namespace
