// The plugin selector: categories of one type, their plugins, and the user-defined plugin file.
#include <cstdio>
#include <string>

#include "dialogs/plugin_selector.h"
#include "dialogs/prompts.h"
#include "platform/sys/path.h"
#include "state/catalogue.h"
#include "state/settings.h"

using namespace ui;
using namespace plugin_ids;

namespace {

// Selector state, kept for the whole run.
int Type = 0;
// Index into Plugins of the category shown; since Init adds one row per category, it is also the
// row in the category list.
int curcat = 0;
int curplug = 0;
PluginCategory* category = nullptr;
// The last confirmed choice: Confirm alone writes this pair, so a cancelled dialog leaves the
// remembered position as it was.
int lastcat = 0;
int lastplug = 0;

const DialogTemplate kSelectPlugin{
    .resource = kResource,
    .caption = "Select a plugin...",
    .w = 268,
    .h = 143,
    .font = "MS Sans Serif",
    .pointSize = 8,
    .style = kTitleBar | kSystemMenu,
    .controls =
        {
            {-1, ControlKind::Label, "Category:", 4, 4, 128, 8},
            {kCategories, ControlKind::ListBox, "", 4, 14, 128, 84,
             kBorder | kVScroll | kNotifySelection},
            {-1, ControlKind::Label, "Plugin:", 136, 4, 128, 8},
            {kPlugins, ControlKind::ListBox, "", 136, 14, 128, 84,
             kBorder | kVScroll | kNotifySelection | kNotifyDoubleClick},
            {kDescription, ControlKind::ReadOnlyText, "", 4, 100, 260, 24},
            {kOk, ControlKind::DefaultButton, "&OK", 74, 126, 50, 14},
            {kCancel, ControlKind::Button, "&Cancel", 144, 126, 50, 14},
        },
};

// curplug can lie outside the list, with an empty category or no row selected; the description is
// then blanked instead of indexing category->list.
void ShowDescription(Window w) {
    if (curplug < 0 || curplug >= PluginCount(category)) {
        SetText(w, kDescription, "");
        return;
    }
    const PluginInfo* p = category->list[curplug];
    char line[1100];
    snprintf(line, sizeof line, "%s (%i)", p->desc.c_str(), p->num);
    SetText(w, kDescription, line);
}

// Callers set curcat and curplug first. Other handlers read category, which is refreshed here, so
// a change of curcat must be followed by this call.
void ShowCategory(Window w) {
    category = Plugins[curcat];
    ListSelect(w, kCategories, curcat);
    ListClear(w, kPlugins);
    for (int i = 0; i < PluginCount(category); ++i) ListAdd(w, kPlugins, category->list[i]->name);
    ListSelect(w, kPlugins, curplug);
    ShowDescription(w);
}

// The first category of the given type from `from` on, going round after the last; -1 if none.
int NextCategoryOfType(int from, int type) {
    int n = CategoryCount();
    for (int k = 0; k < n; ++k) {
        // With 5 categories and from = 3 the order is 3, 4, 0, 1, 2; an empty catalogue skips the
        // loop, so there is no division by zero.
        int c = (from + k) % n;
        if (Plugins[c]->type == type) return c;
    }
    return -1;
}

// Serves OK and double-click alike. Without a valid row the dialog stays open after the message.
// The entry's address becomes the dialog result, which PromptPlugin casts back; 0 is left to mean
// no choice.
void Confirm(Window w) {
    int row = ListSelection(w, kPlugins);
    if (row < 0 || row >= PluginCount(category)) {
        MessageBox(w, "No plugin selected!", "USB Korvane", BoxKind::Error);
        return;
    }
    curplug = row;
    lastcat = curcat;
    lastplug = curplug;
    EndDialog(w, reinterpret_cast<intptr_t>(category->list[row]));
}

// The leading decimal number of an answer; 0 without digits.
int DecimalValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Held at one past the largest int, so further digits cannot overflow and the lowest int
        // stays reachable: "-99999999999" gives -2147483648, while "99999999999" is lowered to
        // 2147483647 below.
        if (value > 2147483647LL) value = 2147483648LL;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    return static_cast<int>(value);
}

// The chooser gives a full path and the plugin directory is stored as one; both are folded so
// that "." and ".." steps compare as the directories they name.
bool InPluginDirectory(const std::string& file) {
    const sys::PathStyle& style = sys::NativeStyle();
    std::string folder = sys::FullPath(sys::DirectoryOf(file, style), "", style);
    std::string plugins = sys::FullPath(Path_PLUG, "", style);
    sys::AddSeparator(folder, style);
    sys::AddSeparator(plugins, style);
    // Equal length plus a matching start means the same directory. A subfolder of the plugin
    // directory also starts with its path but is longer, so it is refused.
    return folder.size() == plugins.size() && sys::PathStartsWith(folder, plugins, style);
}

PluginInfo* UserDefinedPlugin() {
    PromptTitle = kAskInesMapper;
    custplug.num = Prompt(topHWnd) ? DecimalValue(PromptResult) : -1;
    if (custplug.num != 999) {
        PromptTitle = kAskUnifBoard;
        if (Prompt(topHWnd)) {
            custplug.name = PromptResult;
        } else if (custplug.num == -1) {
            custplug.num = 999;
        }
    }
    for (;;) {
        std::string path;
        if (!PromptFile(topHWnd, {{"USB Korvane Plugins (*.bin)", "*.bin"}}, &path, &custplug.file,
                        Path_PLUG.c_str(), kAskPluginFile, "bin", 0))
            return nullptr;
        // Only the bare name is kept, so the file must lie in the plugin directory itself.
        if (InPluginDirectory(path)) return &custplug;
        MessageBox(topHWnd, "Selected file is not located in Plugins directory!", "Select Plugin",
                   BoxKind::Error);
    }
}

}  // namespace

bool DLG_SelectPlugin(Window w, const Message& message) {
    switch (message.kind) {
        case MsgKind::Init: {
            Type = static_cast<int>(message.param);
            int n = CategoryCount();
            for (int c = 0; c < n; ++c)
                ListAdd(w, kCategories, Plugins[c]->type == Type ? Plugins[c]->name : "--------");
            // Dump plugins start at the first dump category; other types have theirs alone.
            int start = NextCategoryOfType(0, Type);
            if (start < 0) {
                MessageBox(w, "Unable to locate category - please update MAPPERS.DAT!", "Plugin",
                           BoxKind::Error);
                EndDialog(w, 0);
                return true;
            }
            if (Type != 0) Enable(w, kCategories, false);
            // The remembered position is reused only if its category has the requested type;
            // otherwise the dialog opens at the first matching category and its first plugin.
            if (lastcat >= 0 && lastcat < n && Plugins[lastcat]->type == Plugins[start]->type) {
                curcat = lastcat;
                curplug = lastplug;
            } else {
                curcat = start;
                curplug = 0;
            }
            ShowCategory(w);
            return true;
        }
        case MsgKind::Command:
            if (message.control == kCategories && message.notification == kSelectionChanged) {
                int row = ListSelection(w, kCategories);
                if (Type != 0 || row < 0 || row == curcat) return true;
                // A "--------" row belongs to another type, so a click there moves on to the next
                // category of type 0: with types 0, 1, 1, 0 a click on row 1 lands on 3. Init has
                // already found such a category, so the result is not -1.
                curcat = NextCategoryOfType(row, 0);
                curplug = 0;
                ShowCategory(w);
                return true;
            }
            if (message.control == kPlugins && message.notification == kSelectionChanged) {
                curplug = ListSelection(w, kPlugins);
                ShowDescription(w);
                return true;
            }
            if ((message.control == kPlugins && message.notification == kDoubleClicked) ||
                (message.control == kOk && message.notification == kClicked)) {
                Confirm(w);
                return true;
            }
            if (message.control == kCancel && message.notification == kClicked) {
                EndDialog(w, 0);
                return true;
            }
            return false;
        case MsgKind::Close:
            EndDialog(w, 0);
            return true;
        case MsgKind::Destroy:
            return true;
    }
    return false;
}

PluginInfo* PromptPlugin(int type) {
    intptr_t result = RunModal(kSelectPlugin, topHWnd, DLG_SelectPlugin, type);
    if (result == 0 || result == -1) return nullptr;
    PluginInfo* chosen = reinterpret_cast<PluginInfo*>(result);
    // Number 998 marks the catalogue entry that leads to the user-defined plugin; its questions
    // come after the selector has closed, and cancelling the file chooser there yields null as
    // well.
    if (chosen->num != 998) return chosen;
    return UserDefinedPlugin();
}
