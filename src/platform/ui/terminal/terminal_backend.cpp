#include "platform/ui/terminal/terminal_backend.h"

#include <string>

namespace ui {

void TerminalBackend::ControlChanged(Window w, int id, Change change, std::string_view text,
                                     int) {
    if ((change == Change::ListAdd || change == Change::ListInsert) &&
        KindOf(w, id) == ControlKind::ListBox) {
        fprintf(out_, "  %.*s\n", static_cast<int>(text.size()), text.data());
        fflush(out_);
    }
}

void TerminalBackend::RunModalLoop(Window w) {
    const DialogTemplate* t = TemplateOf(w);
    fprintf(out_, "[dialog \"%s\" cannot be shown on a terminal: cancelled]\n",
            t ? t->caption.c_str() : "");
    EndDialog(w, 0);
}

Answer TerminalBackend::ShowMessageBox(Window, std::string_view text, std::string_view caption,
                                       BoxKind kind) {
    const char* label = kind == BoxKind::Error ? "error" : kind == BoxKind::Warning ? "warning" : "";
    fprintf(out_, "[%.*s%s%s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
            *label ? " " : "", label, static_cast<int>(text.size()), text.data());
    fflush(out_);
    if (kind == BoxKind::YesNo) return Answer::No;
    if (kind == BoxKind::YesNoCancel) return Answer::Cancel;
    return Answer::Ok;
}

bool TerminalBackend::ChooseFile(const FileChooser& chooser, std::string*) {
    fprintf(out_, "[file chooser \"%s\" cannot be shown on a terminal: cancelled]\n",
            chooser.title.c_str());
    return false;
}

bool TerminalBackend::BrowseForFolder(Window, const std::string& title, const std::string&,
                                      std::string*) {
    fprintf(out_, "[folder browser \"%s\" cannot be shown on a terminal: cancelled]\n",
            title.c_str());
    return false;
}

void TerminalBackend::Pump() {
    // A wait for a window's default button ends at once.
    for (Window w : Windows()) {
        if (IsModal(w)) continue;
        for (int id : ControlIds(w)) {
            if (KindOf(w, id) == ControlKind::DefaultButton && IsEnabled(w, id)) {
                fprintf(out_, "  [OK]\n");
                UserClick(w, id);
                return;
            }
        }
    }
}

}  // namespace ui
