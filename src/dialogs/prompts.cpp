// The two question boxes and the file chooser call.
#include <string>

#include "dialogs/prompts.h"
#include "platform/sys/path.h"

using namespace ui;
using namespace prompt_ids;

// Read when the dialog starts, so a caller sets it before Prompt or PromptLong.
std::string PromptTitle;
std::string PromptResult;

namespace {

constexpr size_t kAnswerMax = 1023;

const DialogTemplate kShortPrompt{
    .resource = kShort,
    .caption = "Prompt",
    .w = 168,
    .h = 76,
    .font = "MS Sans Serif",
    .pointSize = 8,
    .style = kTitleBar | kSystemMenu,
    .controls =
        {
            {kQuestion, ControlKind::ReadOnlyText, "", 4, 4, 160, 32},
            {kAnswer, ControlKind::Edit, "", 4, 40, 160, 12, kBorder | kAutoHScroll},
            {kOk, ControlKind::DefaultButton, "&OK", 27, 58, 50, 14},
            {kCancel, ControlKind::Button, "&Cancel", 91, 58, 50, 14},
        },
};

const DialogTemplate kLongPrompt{
    .resource = kLong,
    .caption = "Prompt",
    .w = 200,
    .h = 153,
    .font = "MS Sans Serif",
    .pointSize = 8,
    .style = kTitleBar | kSystemMenu,
    .controls =
        {
            {kQuestion, ControlKind::ReadOnlyText, "", 4, 4, 192, 32},
            {kAnswer, ControlKind::MultiLineEdit, "", 4, 40, 192, 88,
             kBorder | kVScroll | kWantReturn},
            {kOk, ControlKind::DefaultButton, "&OK", 40, 134, 50, 14},
            {kCancel, ControlKind::Button, "&Cancel", 110, 134, 50, 14},
        },
};

// Line breaks of a multi-line answer are CR LF, whatever the window system hands over.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a bare LF gains a CR: "a\nb" becomes "a\r\nb", while an existing CR LF passes
        // through unchanged. The i == 0 test comes first because nothing precedes the first
        // character.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace

bool DLG_Prompt(Window window, const Message& message) {
    switch (message.kind) {
        case MsgKind::Init:
            SetText(window, kQuestion, PromptTitle);
            SetFocus(window, kAnswer);
            return true;
        case MsgKind::Command:
            if (message.notification != kClicked) return false;
            if (message.control == kOk) {
                std::string answer = GetText(window, kAnswer);
                if (TemplateOf(window)->resource == kLong) answer = WithCrLf(answer);
                // Cut after the CR LF conversion, so the added CRs count towards the limit: a
                // long-prompt answer of 1000 characters with 30 bare LFs grows to 1030 and loses
                // its last 7.
                if (answer.size() > kAnswerMax) answer.resize(kAnswerMax);
                PromptResult = answer;
                // An empty answer ends with the same 0 as Cancel, but only after PromptResult has
                // been overwritten.
                EndDialog(window, PromptResult.empty() ? 0 : 1);
                return true;
            }
            if (message.control == kCancel) {
                EndDialog(window, 0);
                return true;
            }
            return false;
        case MsgKind::Close:
            EndDialog(window, 0);
            return true;
        case MsgKind::Destroy:
            return true;
    }
    return false;
}

int Prompt(Window parent) {
    return RunModal(kShortPrompt, parent, DLG_Prompt) == 1 ? 1 : 0;
}

int PromptLong(Window parent) {
    return RunModal(kLongPrompt, parent, DLG_Prompt) == 1 ? 1 : 0;
}

// Null texts are passed to the chooser as empty strings, and name may be null, but path is written
// without a check and must point to a string.
int PromptFile(Window parent, const std::vector<FileFilter>& filter, std::string* path,
               std::string* name, const char* startDirectory, const char* title,
               const char* defaultExtension, int save) {
    path->clear();
    if (name) name->clear();
    FileChooser chooser;
    chooser.owner = parent;
    chooser.filters = filter;
    chooser.startDirectory = startDirectory ? startDirectory : "";
    chooser.title = title ? title : "";
    chooser.defaultExtension = defaultExtension ? defaultExtension : "";
    chooser.save = save != 0;
    if (!ChooseFile(chooser, path)) {
        // Drops whatever the chooser may have left in path, so a cancelled call hands back an
        // empty path along with the 0.
        path->clear();
        return 0;
    }
    if (name) {
        // The name is what remains of the path once the directory part reported by DirectoryOf is
        // cut from its front.
        const sys::PathStyle& style = sys::NativeStyle();
        *name = path->substr(sys::DirectoryOf(*path, style).size());
    }
    return 1;
}
